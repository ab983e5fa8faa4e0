// The Signal Config tab's tables without widgets: what each board kind
// offers in every box of a row, the format lists, the timing texts, the
// paging of one side, the further settings' rotation and pattern lists, and
// how the multiview entries follow the outputs' multiview flags.

#include "link/state/DeviceState.h"
#include "link/state/write/DeviceRecord.h"
#include "pages/matrix/SignalRows.h"

#include <QtTest>

using namespace signalrows;

namespace {

// The check for an empty text matters because QString::split on an empty string returns a list
// with one empty entry. Rows for kinds without formats or rotations compare against a list of size
// 0, so "" has to become an empty list. The pointer is read at once and must not be null.
QStringList split(const char *texts)
{
    return texts[0] ? QString::fromLatin1(texts).split(QLatin1Char(',')) : QStringList();
}

// Order is part of the expectation here, as the position of a text is the format number: 0 is
// 4096x2160p60, 21 is USER and 22 is AUTO, which formatBox checks by number. Inserting or moving a
// text shifts the meaning of each number after it.
const char kF23[] = "4096x2160p60,4096x2160p50,3840x2160p60,3840x2160p50,3840x2160p30,3840x2160p25,"
                    "3440x1440p60,2560x1600p60,2560x1440p60,1920x1200p60,1920x1080p60,1920x1080p50,"
                    "1920x1080p30,1680x1050p60,1600x1200p60,1360x768p60,1280x1024p60,1280x768p60,"
                    "1280x720p60,1280x720p50,1024x768p60,USER,AUTO";
// 14 entries, so AUTO is format 13 here and 22 in the longest list. A format number therefore
// means nothing without the kind and type that pick the list.
const char kF14[] = "1920x1200p60,1920x1080p60,1920x1080p50,1920x1080p30,1680x1050p60,1600x1200p60,"
                    "1360x768p60,1280x1024p60,1280x768p60,1280x720p60,1280x720p50,1024x768p60,USER,AUTO";
// The 14 entries above with two 3840x2160 formats put in front, which moves the shared ones up by
// two: 1920x1200p60 is 2 instead of 0, and AUTO is 15.
const char kF16[] = "3840x2160p30,3840x2160p25,1920x1200p60,1920x1080p60,1920x1080p50,1920x1080p30,"
                    "1680x1050p60,1600x1200p60,1360x768p60,1280x1024p60,1280x768p60,1280x720p60,"
                    "1280x720p50,1024x768p60,USER,AUTO";
// The same order as the 16 entry list, but ending before USER and AUTO, so numbers 0 to 13 mean
// the same in both.
const char kF14N[] = "3840x2160p30,3840x2160p25,1920x1200p60,1920x1080p60,1920x1080p50,1920x1080p30,"
                     "1680x1050p60,1600x1200p60,1360x768p60,1280x1024p60,1280x768p60,1280x720p60,"
                     "1280x720p50,1024x768p60";
// The interlaced formats sit between the progressive ones rather than at the end, so 1920x1080p50
// is number 3 here and number 2 in the list of 12.
const char kF14I[] = "1920x1200p60,1920x1080p60,1920x1080i60,1920x1080p50,1920x1080i50,1920x1080p30,"
                     "1680x1050p60,1600x1200p60,1360x768p60,1280x1024p60,1280x768p60,1280x720p60,"
                     "1280x720p50,1024x768p60";
const char kF12[] = "1920x1200p60,1920x1080p60,1920x1080p50,1920x1080p30,1680x1050p60,1600x1200p60,"
                    "1360x768p60,1280x1024p60,1280x768p60,1280x720p60,1280x720p50,1024x768p60";
// Just the 60 Hz formats of the list of 12. Dropping 1920x1080p50 and p30 moves 1680x1050p60 from
// number 4 to number 2.
const char kF9[] = "1920x1200p60,1920x1080p60,1680x1050p60,1600x1200p60,1360x768p60,1280x1024p60,"
                   "1280x768p60,1280x720p60,1024x768p60";
const char kF7[] = "1920x1080p60,1920x1080i60,1920x1080p50,1920x1080i50,1920x1080p30,1280x720p60,1280x720p50";
// Differs from the list of 7 by lacking 1920x1080p30, so 1280x720p60 is number 4 here and 5 there.
const char kF6[] = "1920x1080p60,1920x1080i60,1920x1080p50,1920x1080i50,1280x720p60,1280x720p50";
const char kF2[] = "PAL,NTSC";

} // namespace

// Qt Test finds the private slots through the meta object and runs them in the order declared. A
// slot whose name ends in _data is not a test itself: it fills the table, and the slot of the same
// name without the suffix then runs once for each row.
class tst_SignalRows : public QObject
{
    Q_OBJECT
private slots:
    void typeNames();
    void inputType_data();
    void inputType();
    void outputType_data();
    void outputType();
    void audioSelect_data();
    void audioSelect();
    void formatLists_data();
    void formatLists();
    void formatBox_data();
    void formatBox();
    void timing_data();
    void timing();
    void paging_data();
    void paging();
    void rowOfPort();
    void furtherSettingsLists_data();
    void furtherSettingsLists();
    void multiviewEntries();
    void multiviewTableNeverOverflows();
};

void tst_SignalRows::typeNames()
{
    // The position of a name is its type number, from Fiber as 0 to HDMI-2.2 as 9. The other
    // tables in these tests use those numbers, for example 3 for DVI, 6 for VGA and 7 for HDMI.
    const QStringList names = split("Fiber,SDI,HDBST,DVI,CVBS,YPbPr,VGA,HDMI,HDMI-1.4,HDMI-2.2");
    for (int t = 0; t < names.size(); ++t) {
        QCOMPARE(typeName(quint32(t)), names.at(t));
        QCOMPARE(typeOfName(names.at(t)), t);
    }
    // 10 is the first number past the names and 255 the largest a byte can hold. Both give the
    // placeholder, and the placeholder does not lead back to a number, so the two functions are
    // inverse just for 0 to 9.
    QCOMPARE(typeName(10), QString("???"));
    QCOMPARE(typeName(255), QString("???"));
    QCOMPARE(typeOfName("???"), -1);
}

void tst_SignalRows::inputType_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    // The selection is an index into the list, not a type number: VGA is type 6, and 6 stands
    // second in 3,6,5,4, so index 1 is expected.
    QTest::newRow("kind 4, VGA") << 4u << 6u << "DVI,VGA,YPbPr,CVBS" << "3,6,5,4" << 1 << true;
    QTest::newRow("kind 4, CVBS") << 4u << 4u << "DVI,VGA,YPbPr,CVBS" << "3,6,5,4" << 3 << true;
    // A type missing from the list falls back to the first entry and leaves the box enabled, so
    // the box then shows DVI although the record holds HDMI.
    QTest::newRow("kind 4, HDMI not listed") << 4u << 7u << "DVI,VGA,YPbPr,CVBS" << "3,6,5,4" << 0 << true;
    QTest::newRow("kind 5, YPbPr") << 5u << 5u << "VGA,YPbPr,CVBS" << "6,5,4" << 1 << true;
    QTest::newRow("kind 5, DVI not listed") << 5u << 3u << "VGA,YPbPr,CVBS" << "6,5,4" << 0 << true;
    // These kinds have one fixed entry in a disabled box. It follows the reported type, and the
    // value stays that type even when it has no name, as with type 10.
    for (quint32 kind : {0u, 1u, 2u, 3u, 6u, 7u}) {
        QTest::addRow("kind %u, HDMI", kind) << kind << 7u << "HDMI" << "7" << 0 << false;
        QTest::addRow("kind %u, type 10", kind) << kind << 10u << "???" << "10" << 0 << false;
    }
    QTest::newRow("kind 0, Fiber") << 0u << 0u << "Fiber" << "0" << 0 << false;
    // From kind 8 on the kind itself is unknown, so the reported type is ignored: type 7 gives the
    // placeholder and the value 0, not HDMI and 7.
    QTest::newRow("kind 8") << 8u << 7u << "???" << "0" << 0 << false;
    QTest::newRow("kind 255") << 255u << 0u << "???" << "0" << 0 << false;
}

void tst_SignalRows::inputType()
{
    QFETCH(quint32, kind);
    QFETCH(quint32, type);
    QFETCH(QString, entries);
    QFETCH(QString, values);
    QFETCH(int, selected);
    QFETCH(bool, enabled);
    const Choices c = inputTypeChoices(kind, type);
    QCOMPARE(c.entries, entries.split(','));
    // The values are joined into one text so that a row can state them as a plain string and a
    // failure prints both lists whole.
    QStringList v;
    for (quint32 n : c.values)
        v << QString::number(n);
    QCOMPARE(v.join(','), values);
    QCOMPARE(c.selected, selected);
    QCOMPARE(c.enabled, enabled);
}

void tst_SignalRows::outputType_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    // The four entries are not in type order. HDMI-2.2 is type 9 and stands at index 3, while VGA
    // is not offered and falls back to index 0.
    for (quint32 kind : {0u, 1u}) {
        QTest::addRow("kind %u, HDMI-2.2", kind) << kind << 9u << "HDMI,DVI,HDMI-1.4,HDMI-2.2" << 3 << true;
        QTest::addRow("kind %u, VGA not listed", kind) << kind << 6u << "HDMI,DVI,HDMI-1.4,HDMI-2.2" << 0 << true;
    }
    for (quint32 kind : {3u, 10u, 12u, 14u})
        QTest::addRow("kind %u, DVI", kind) << kind << 3u << "HDMI,DVI" << 1 << true;
    QTest::newRow("kind 7, YPbPr") << 7u << 5u << "HDMI,DVI,VGA,YPbPr,CVBS" << 3 << true;
    QTest::newRow("kind 8, CVBS") << 8u << 4u << "VGA,YPbPr,CVBS" << 2 << true;
    QTest::newRow("kind 8, HDMI not listed") << 8u << 7u << "VGA,YPbPr,CVBS" << 0 << true;
    // The outputs of these kinds cannot be switched: one entry named after the reported type,
    // disabled, with the placeholder for a type such as 200 that has no name.
    for (quint32 kind : {2u, 4u, 5u, 6u, 9u, 11u, 13u}) {
        QTest::addRow("kind %u, SDI", kind) << kind << 1u << "SDI" << 0 << false;
        QTest::addRow("kind %u, type 200", kind) << kind << 200u << "???" << 0 << false;
    }
    // Known output kinds end at 14, whereas known input kinds end at 7. The same kind number
    // therefore means different things on the two sides: kind 8 is unknown as an input but offers
    // three types as an output.
    QTest::newRow("kind 15") << 15u << 7u << "???" << 0 << false;
    QTest::newRow("kind 255") << 255u << 7u << "???" << 0 << false;
}

void tst_SignalRows::outputType()
{
    QFETCH(quint32, kind);
    QFETCH(quint32, type);
    QFETCH(QString, entries);
    QFETCH(int, selected);
    QFETCH(bool, enabled);
    const Choices c = outputTypeChoices(kind, type);
    QCOMPARE(c.entries, entries.split(','));
    // Entries and values are parallel lists. A size mismatch has to stop the test here, before the
    // loop below reads both by the same index.
    QCOMPARE(c.values.size(), c.entries.size());
    QCOMPARE(c.selected, selected);
    QCOMPARE(c.enabled, enabled);
    // The number each entry stands for is the type of its name.
    if (enabled) {
        // Limited to enabled boxes because a disabled one may hold the placeholder, for which
        // typeOfName gives -1 and no type number could match.
        for (int i = 0; i < c.entries.size(); ++i)
            QCOMPARE(int(c.values.at(i)), typeOfName(c.entries.at(i)));
    }
}

void tst_SignalRows::audioSelect_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<quint32>("audio");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    // The reported source is 1 here, yet index 0 is expected: with a single entry the source plays
    // no part.
    QTest::newRow("kind 3") << 3u << 7u << 1u << "Embedded" << 0 << false;
    QTest::newRow("kind 6") << 6u << 0u << 0u << "Embedded" << 0 << false;
    // For these two kinds the signal type decides. CVBS, YPbPr and VGA (4, 5, 6) leave just L/R,
    // even with source 0, while DVI offers both sources and lets the reported one select.
    for (quint32 kind : {4u, 5u}) {
        for (quint32 type : {4u, 5u, 6u})
            QTest::addRow("kind %u, analogue type %u", kind, type) << kind << type << 0u << "L/R" << 0 << false;
        QTest::addRow("kind %u, DVI, L/R", kind) << kind << 3u << 1u << "Embedded,L/R" << 1 << true;
    }
    QTest::newRow("kind 1, embedded") << 1u << 7u << 0u << "Embedded,L/R" << 0 << true;
    QTest::newRow("kind 7, L/R") << 7u << 7u << 1u << "Embedded,L/R" << 1 << true;
    // An unknown kind gets both sources and an enabled box, unlike the type boxes, which show a
    // disabled placeholder in that case.
    QTest::newRow("kind 200") << 200u << 7u << 1u << "Embedded,L/R" << 1 << true;
    // A source past the two entries selects nothing, -1, instead of falling back to the first
    // entry as the type boxes do.
    QTest::newRow("source 7 is no entry") << 2u << 7u << 7u << "Embedded,L/R" << -1 << true;
}

void tst_SignalRows::audioSelect()
{
    QFETCH(quint32, kind);
    QFETCH(quint32, type);
    QFETCH(quint32, audio);
    QFETCH(QString, entries);
    QFETCH(int, selected);
    QFETCH(bool, enabled);
    // The two labels are passed in by the caller, so the expected texts in the rows have to match
    // these arguments.
    const Choices c = audioSelectChoices(kind, type, audio, "Embedded", "L/R");
    QCOMPARE(c.entries, entries.split(','));
    QCOMPARE(c.selected, selected);
    QCOMPARE(c.enabled, enabled);
}

void tst_SignalRows::formatLists_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("list");
    // Type 7 is only a filler in the rows outside kinds 7 and 8. For those two kinds the type
    // chooses the list.
    for (quint32 kind : {0u, 1u, 2u, 4u, 9u})
        QTest::addRow("kind %u", kind) << kind << 7u << kF23;
    for (quint32 kind : {3u, 5u})
        QTest::addRow("kind %u", kind) << kind << 7u << kF14;
    for (quint32 kind : {12u, 13u})
        QTest::addRow("kind %u", kind) << kind << 7u << kF16;
    QTest::newRow("kind 6") << 6u << 7u << kF7;
    QTest::newRow("kind 10") << 10u << 7u << kF12;
    QTest::newRow("kind 11") << 11u << 7u << kF9;
    QTest::newRow("kind 14") << 14u << 7u << kF14N;
    QTest::newRow("kind 7 DVI") << 7u << 3u << kF14I;
    QTest::newRow("kind 7 HDMI") << 7u << 7u << kF14I;
    QTest::newRow("kind 7 CVBS") << 7u << 4u << kF2;
    QTest::newRow("kind 7 YPbPr") << 7u << 5u << kF6;
    QTest::newRow("kind 7 VGA") << 7u << 6u << kF9;
    // A type these analogue capable kinds do not offer as a format source gives an empty list, not
    // the list of some other type.
    QTest::newRow("kind 7 SDI") << 7u << 1u << "";
    QTest::newRow("kind 8 CVBS") << 8u << 4u << kF2;
    QTest::newRow("kind 8 YPbPr") << 8u << 5u << kF6;
    QTest::newRow("kind 8 VGA") << 8u << 6u << kF9;
    QTest::newRow("kind 8 HDMI") << 8u << 7u << "";
    QTest::newRow("kind 8 DVI") << 8u << 3u << "";
    QTest::newRow("kind 15") << 15u << 7u << "";
    QTest::newRow("kind 255") << 255u << 7u << "";
}

void tst_SignalRows::formatLists()
{
    QFETCH(quint32, kind);
    QFETCH(quint32, type);
    QFETCH(QString, list);
    QCOMPARE(formatList(kind, type), split(list.toLatin1().constData()));
}

void tst_SignalRows::formatBox_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<quint32>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown"); // empty: nothing chosen
    QTest::newRow("kind 7 YPbPr, 3") << 7u << 5u << 3u << 6 << "1920x1080i50";
    // The list has six entries, 0 to 5. With format 6 the box is left empty altogether, instead of
    // showing the six entries with none selected.
    QTest::newRow("kind 7 YPbPr, 6 is past the list") << 7u << 5u << 6u << 0 << "";
    QTest::newRow("kind 3, 13") << 3u << 7u << 13u << 14 << "AUTO";
    QTest::newRow("kind 3, no signal") << 3u << 7u << 255u << 1 << "No-Signal";
    // Format 255 is answered before a list is needed: kind 15 has no formats, yet it still gets
    // the one No-Signal entry.
    QTest::newRow("kind 15, no signal") << 15u << 7u << 255u << 1 << "No-Signal";
    QTest::newRow("kind 1, USER") << 1u << 7u << 21u << 23 << "USER";
    QTest::newRow("kind 1, AUTO") << 1u << 7u << 22u << 23 << "AUTO";
    QTest::newRow("kind 1, 23 is past the list") << 1u << 7u << 23u << 0 << "";
    QTest::newRow("kind 15 has no list") << 15u << 7u << 0u << 0 << "";
    QTest::newRow("kind 8 HDMI has no list") << 8u << 7u << 0u << 0 << "";
    QTest::newRow("kind 8 CVBS, NTSC") << 8u << 4u << 1u << 2 << "NTSC";
}

void tst_SignalRows::formatBox()
{
    QFETCH(quint32, kind);
    QFETCH(quint32, type);
    QFETCH(quint32, format);
    QFETCH(int, count);
    QFETCH(QString, shown);
    const Choices c = outputFormatChoices(kind, type, format, "No-Signal");
    QCOMPARE(c.entries.size(), count);
    QCOMPARE(c.values.size(), count);
    if (shown.isEmpty()) {
        QCOMPARE(c.selected, -1);
    } else {
        QVERIFY(c.selected >= 0 && c.selected < count);
        QCOMPARE(c.entries.at(c.selected), shown);
        // The value kept for the selected entry must be the format itself. That includes 255,
        // where the index is 0 but the value stays 255.
        QCOMPARE(c.values.at(c.selected), format);
    }
}

void tst_SignalRows::timing_data()
{
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("progressive") << 1920u << 1080u << false << 60u << "1920x1080p60";
    QTest::newRow("interlaced") << 1920u << 1080u << true << 50u << "1920x1080i50";
    // Each of the three numbers is set to zero on its own in these rows, since one zero is enough
    // to turn the whole text into No-Signal.
    QTest::newRow("rate 0") << 1920u << 1080u << false << 0u << "No-Signal";
    QTest::newRow("width 0") << 0u << 1080u << false << 60u << "No-Signal";
    QTest::newRow("height 0") << 1920u << 0u << false << 60u << "No-Signal";
    QTest::newRow("largest") << 65535u << 65535u << false << 255u << "65535x65535p255";
}

void tst_SignalRows::timing()
{
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFETCH(bool, interlaced);
    QFETCH(quint32, rate);
    QFETCH(QString, text);
    QCOMPARE(timingText(width, height, interlaced, rate, "No-Signal"), text);
}

void tst_SignalRows::paging_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<quint32>("page");
    QTest::addColumn<quint32>("last");
    QTest::addColumn<quint32>("clamped");
    QTest::addColumn<quint32>("built");
    QTest::addColumn<quint32>("shown");
    // With no ports the last page must be 0. Working it out as (count - 1) / 16 in unsigned
    // numbers would wrap around at count 0.
    QTest::newRow("no ports") << 0u << 0u << 0u << 0u << 0u << 0u;
    QTest::newRow("4 ports") << 4u << 0u << 0u << 0u << 4u << 4u;
    QTest::newRow("16 ports") << 16u << 0u << 0u << 0u << 16u << 16u;
    QTest::newRow("17 ports, page 1") << 17u << 1u << 1u << 1u << 16u << 1u;
    QTest::newRow("40 ports, page 0") << 40u << 0u << 2u << 0u << 16u << 16u;
    // A page holds 16 rows, so 40 ports fill pages 0 to 2. The last page shows 40 - 2 * 16 = 8 of
    // the 16 rows built.
    QTest::newRow("40 ports, page 2") << 40u << 2u << 2u << 2u << 16u << 8u;
    QTest::newRow("40 ports, page 3 clamps") << 40u << 3u << 2u << 2u << 16u << 8u;
    // The port count can shrink while a later page is open. Page 2 of a 16 port side has to drop
    // to page 0, or no row would be shown.
    QTest::newRow("16 ports after page 2") << 16u << 2u << 0u << 0u << 16u << 16u;
    QTest::newRow("160 ports, page 9") << 160u << 9u << 9u << 9u << 16u << 16u;
}

void tst_SignalRows::paging()
{
    QFETCH(quint32, count);
    QFETCH(quint32, page);
    QFETCH(quint32, last);
    QFETCH(quint32, clamped);
    QFETCH(quint32, built);
    QFETCH(quint32, shown);
    QCOMPARE(lastPage(count), last);
    QCOMPARE(clampPage(page, count), clamped);
    QCOMPARE(rowsBuilt(count), built);
    // rowsShown is given the clamped page, not the requested one, so the order is clampPage first
    // and then rowsShown.
    QCOMPARE(rowsShown(count, clamped), shown);
}

void tst_SignalRows::rowOfPort()
{
    // The namespace is spelled out because the test slot has the same name and would hide the
    // function inside this class.
    QCOMPARE(signalrows::rowOfPort(0, 0, 40), 0);
    QCOMPARE(signalrows::rowOfPort(15, 0, 40), 15);
    QCOMPARE(signalrows::rowOfPort(16, 0, 40), -1);
    // Page 2 starts at port 32, so port 39 is row 7. Port 40 would be row 8 but lies past the
    // count, and port 31 belongs to page 1, so both give -1.
    QCOMPARE(signalrows::rowOfPort(39, 2, 40), 7);
    QCOMPARE(signalrows::rowOfPort(40, 2, 40), -1);
    QCOMPARE(signalrows::rowOfPort(31, 2, 40), -1);
    QCOMPARE(portOfRow(7, 2), 39u);
    // Partners are an even port and the odd one after it, so the relation works both ways: 4 gives
    // 5 and 5 gives 4.
    QCOMPARE(bindPartner(4), 5u);
    QCOMPARE(bindPartner(5), 4u);
    QCOMPARE(bindPartner(79), 78u);
}

void tst_SignalRows::furtherSettingsLists_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<QString>("rotations");
    QTest::addColumn<int>("patterns");
    QTest::newRow("kind 0") << 0u << "0,90,180" << 8;
    QTest::newRow("kind 2") << 2u << "0,90,180" << 8;
    for (quint32 kind : {1u, 4u, 9u})
        QTest::addRow("kind %u", kind) << kind << "0,180,H-Mirror,V-Mirror" << 16;
    // An empty text means no rotation is offered, while the test patterns remain. An unknown kind
    // differs by its pattern count of -1.
    for (quint32 kind : {3u, 5u, 6u, 7u, 8u, 10u, 14u})
        QTest::addRow("kind %u", kind) << kind << "" << 16;
    QTest::newRow("kind 15") << 15u << "" << -1;
    QTest::newRow("kind 255") << 255u << "" << -1;
}

void tst_SignalRows::furtherSettingsLists()
{
    QFETCH(quint32, kind);
    QFETCH(QString, rotations);
    QFETCH(int, patterns);
    QCOMPARE(rotationChoices(kind), split(rotations.toLatin1().constData()));
    QCOMPARE(testPatternCount(kind), patterns);
}

void tst_SignalRows::multiviewEntries()
{
    // The tests work on one record shared by the whole program, so it is reset before use and
    // again at the end. Without that, entries or flags left by one test would change the counts in
    // another.
    record::resetDeviceState();
    record::resetMultiviewTable(true);
    for (quint32 o : {0u, 4u, 8u, 12u})
        record::outputPort(o).boardKind = 1;
    record::outputPort(5).boardKind = 1;
    record::outputPort(16).boardKind = 2;
    // Changes the multiview bit and keeps the other flags. The cast makes the complement an
    // unsigned 32 bit mask.
    auto setFlag = [](quint32 o, bool on) {
        OutputPortState &s = record::outputPort(o);
        s.flags = on ? (s.flags | OutputPortState::FlagMultiview) : (s.flags & ~quint32(OutputPortState::FlagMultiview));
    };

    setFlag(4, true);
    QVERIFY(record::updateMultiviewEntries(4));
    QCOMPARE(record::deviceState.multiviewCount, 1u);
    QCOMPARE(record::multiviewEntry(0).firstOutputPort, 4u);
    QCOMPARE(record::multiviewEntry(0).cardType, 1u);
    // A second refresh of the same output adds nothing; its card type follows.
    record::outputPort(4).boardKind = 9;
    // The return value tells whether an entry was added or removed. A changed card type alone is
    // written into the entry but still returns false.
    QVERIFY(!record::updateMultiviewEntries(4));
    QCOMPARE(record::deviceState.multiviewCount, 1u);
    QCOMPARE(record::multiviewEntry(0).cardType, 9u);
    // Port 5 and a board of another kind never head an entry.
    setFlag(5, true);
    // Port 5 has a fitting board kind, so it is its position that rules it out: the ports that get
    // entries here are multiples of four. Port 16 below is the opposite case, a fitting position
    // with kind 2.
    QVERIFY(!record::updateMultiviewEntries(5));
    setFlag(16, true);
    QVERIFY(!record::updateMultiviewEntries(16));
    QCOMPARE(record::deviceState.multiviewCount, 1u);

    // Output 0 comes last on purpose. Entries keep the order in which they were added, 4, 8, 12,
    // 0, and are not sorted by port.
    for (quint32 o : {8u, 12u, 0u}) {
        setFlag(o, true);
        QVERIFY(record::updateMultiviewEntries(o));
    }
    QCOMPARE(record::deviceState.multiviewCount, 4u);
    // Clearing the flag of output 8 removes its entry; the later ones move up.
    setFlag(8, false);
    QVERIFY(record::updateMultiviewEntries(8));
    QCOMPARE(record::deviceState.multiviewCount, 3u);
    QCOMPARE(record::multiviewEntry(0).firstOutputPort, 4u);
    QCOMPARE(record::multiviewEntry(1).firstOutputPort, 12u);
    QCOMPARE(record::multiviewEntry(2).firstOutputPort, 0u);
    // The slot freed at the end must be set back to 255 in both fields, or the old last entry,
    // output 0, would stand in the table twice.
    QCOMPARE(record::multiviewEntry(3).firstOutputPort, 255u);
    QCOMPARE(record::multiviewEntry(3).cardType, 255u);
    // Clearing it again changes nothing.
    QVERIFY(!record::updateMultiviewEntries(8));
    QCOMPARE(record::deviceState.multiviewCount, 3u);
    record::resetDeviceState();
}

void tst_SignalRows::multiviewTableNeverOverflows()
{
    record::resetDeviceState();
    record::resetMultiviewTable(true);
    // 160 outputs in steps of four give exactly 40 entries, which fills the table to its last
    // slot.
    for (quint32 o = 0; o < 160; o += 4) {
        record::outputPort(o).boardKind = 4;
        record::outputPort(o).flags = OutputPortState::FlagMultiview;
        QVERIFY(record::updateMultiviewEntries(o));
    }
    QCOMPARE(record::deviceState.multiviewCount, 40u);
    // A count the table cannot hold (a corrupted state) stays at 40.
    record::deviceState.multiviewCount = 200;
    // The removal has to limit the count to 40 before it moves entries up. 40 less one gives the
    // 39 expected below, whereas working from 200 would leave 199 and reach past the table.
    record::outputPort(0).flags = 0;
    QVERIFY(record::updateMultiviewEntries(0));
    QCOMPARE(record::deviceState.multiviewCount, 39u);
    QCOMPARE(record::multiviewEntry(0).firstOutputPort, 4u);
    // Each entry has moved up by one, so slot 38 now holds what was in slot 39: 39 * 4 = 156.
    QCOMPARE(record::multiviewEntry(38).firstOutputPort, 156u);
    record::resetDeviceState();
}

// This main creates no application object, which is enough as long as the tested functions need
// neither widgets nor an event loop.
QTEST_APPLESS_MAIN(tst_SignalRows)
#include "tst_signal_rows.moc"
