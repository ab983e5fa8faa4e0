// The Signal Config page against the simulated switcher with boards of every
// kind: what each row shows after the read-back that follows identification,
// the exact frame each control queues and how the answer comes back into the
// row, paging on a 40 x 40 device and back to a 16 x 16 one, bind pairs, and
// the multiview entries that follow the outputs' multiview flags.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SignalTestKit.h"

#include "core/UiTexts.h"
#include "pages/matrix/Ui_More.h"
#include "tests/support/MessageBoxDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace signaltest;
using sim::SimDeviceModel;
using sim::SimSwitcher;

namespace {

// Finds a row's widget by its object name, prefix plus row number. The row counts from 0 within
// the page now shown, so on page 2 row 7 stands for port index 39 (2 * 16 + 7). The result is null
// when no such row exists or when the widget is not a W, and some tests use that null to prove a
// row is absent.
template <class W>
W *cell(Ui_SignalConfig &page, const char *prefix, int row)
{
    return page.findChild<W *>(QLatin1String(prefix) + QString::number(row));
}

} // namespace

// Drives one Ui_SignalConfig against a simulated switcher, with no main window around it. A test
// usually syncs the page with a device model, operates a control, and then either takes the queued
// frames with takeFrames() to compare them, or passes them to the simulator with deliver() and
// looks at the row its answers refill. The link state, the command queue and the device record are
// shared by the whole program, so init() and cleanup() bring them back to a known state around
// each test.
class tst_SignalPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();

    void startsWithSixteenRowsASide();
    // Qt Test pairs a _data slot with its test by name, so the two have to be renamed together.
    // init() and cleanup() run again for each data row, which gives every row a new page.
    void inputRowsByBoardKind_data();
    void inputRowsByBoardKind();
    void outputRowsByBoardKind_data();
    void outputRowsByBoardKind();
    void eachControlQueuesItsFrame_data();
    void eachControlQueuesItsFrame();
    void answersComeBackIntoTheRow();
    void readOneAndAll();
    void pagingFortyThenSixteen();
    void bindPairsAndTheirLimit();
    void multiviewEntriesFollowTheFlags();
    void moreNeedsALink();
    void languageSwitchRelabels();

private:
    // Brings page and record to the state that the data tables describe: row r of the page is
    // entry r of kMixedInputs and kMixedOutputs.
    void syncMixed() { syncWith(page(), device, mixedModel(16, 16), others); }
    Ui_SignalConfig &page() { return *page_; }

    // Lives as long as the test object, so a model edited in one test is still there in the next.
    // Tests that use the device therefore start by syncing it with a model of their own.
    SimSwitcher device;
    RecordingReplyTargets others;
    // Held by pointer so that init() can build the page after the record is set up and cleanup()
    // can destroy it before the record is reset.
    std::unique_ptr<Ui_SignalConfig> page_;
};

void tst_SignalPage::init()
{
    // Closing first makes the queue start out closed even if it was left open, so the open that
    // follows begins from the same state for each test.
    tcpClientQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    // The counts the program starts with, before any identification.
    record::deviceState.inputCount = DeviceLimits::kStartPorts;
    // The counts are written after the reset and before the page is built, so the constructor
    // finds 16 x 16 and not what the reset or an earlier test left.
    record::deviceState.outputCount = DeviceLimits::kStartPorts;
    others.clear();
    page_ = std::make_unique<Ui_SignalConfig>();
}

// Runs after a failed check too, since QCOMPARE and QVERIFY only leave the test function. It
// therefore has to cope with a test that stopped halfway, with frames still queued or a dialog
// still open.
void tst_SignalPage::cleanup()
{
    // The page goes first, while the queue and the record it works with are still in place.
    page_.reset();
    // The result is dropped on purpose: frames left in the queue would otherwise show up in the
    // next test's exact comparison.
    takeFrames();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    // moreNeedsALink() leaves its dialog open, and this removes it. The dialogs are collected
    // first and held in QPointers because deleting one widget may delete another in the list; that
    // entry then turns null, and deleting null does nothing.
    QList<QPointer<QWidget>> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Ui_More *>(w))
            dialogs.append(w);
    }
    for (const QPointer<QWidget> &w : dialogs)
        delete w.data();
}

// Looks at the page as constructed, without any sync, so the row count comes from the start values
// that init() put in the record.
void tst_SignalPage::startsWithSixteenRowsASide()
{
    QCOMPARE(page().inputRows(), 16u);
    QCOMPARE(page().outputRows(), 16u);
    QCOMPARE(record::deviceState.inputCount, 16u);
    QVERIFY(cell<QComboBox>(page(), "SignalConfig-InputType-I", 15));
    // Rows count from 0, so 15 is the last of sixteen and 16 must not exist.
    QVERIFY(!cell<QComboBox>(page(), "SignalConfig-InputType-I", 16));
    QVERIFY(cell<QPushButton>(page(), "SignalConfig-Read-O", 15));
    QCOMPARE(cell<QPushButton>(page(), "SignalConfig-Read-O", 15)->text(), S_ReadWrite[0]);
    QCOMPARE(cell<QLabel>(page(), "SignalConfig-Port-O", 15)->text(), QString("16"));
    QVERIFY(!cell<QLineEdit>(page(), "SignalConfig-Timing-I", 0)->isEnabled());
    // init() builds the page without showing it, and the child of an unshown widget is not
    // visible. isVisible() would thus be false for every button here, while isHidden() still tells
    // which ones were hidden themselves. With 16 ports a side there is nothing to page to.
    QVERIFY(page().findChild<QPushButton *>("inputUp")->isHidden());
    QVERIFY(page().findChild<QPushButton *>("outputDown")->isHidden());
    // Sizes of the form: groups 644 and 682 wide, rows 30 apart.
    QCOMPARE(page().findChild<QGroupBox *>("inputGroup")->geometry(), QRect(4, 4, 644, 16 * 30 + 50));
    // The input group ends at x = 4 + 644 = 648, which leaves 5 pixels before this one. Both are
    // 16 * 30 + 50 = 530 high.
    QCOMPARE(page().findChild<QGroupBox *>("outputGroup")->geometry(), QRect(653, 4, 682, 16 * 30 + 50));
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 1)->geometry().y()
                 - cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 0)->geometry().y(), 30);
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 0)->size(), QSize(144, 26));
    // The page asks for the room its form uses.
    QCOMPARE(page().minimumSize(), QSize(653 + 682 + 4, 4 + 16 * 30 + 50 + 10 + 26 + 4));
}

// One line per input of the mixed model; row is its index. types and audios are the expected list
// entries joined with "|", in list order, so a changed order fails as well as a missing entry.
// second is the second timing field.
void tst_SignalPage::inputRowsByBoardKind_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("typeEnabled");
    QTest::addColumn<QString>("audios");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<bool>("audioEnabled");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("bind");
    const QString both = "Embedded|L/R";
    QTest::newRow("kind 0") << 0 << "HDMI" << "HDMI" << false << both << "Embedded" << true << "1920x1080p60" << "3840x2160p30" << false;
    QTest::newRow("kind 1") << 1 << "SDI" << "SDI" << false << both << "L/R" << true << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("kind 2") << 2 << "HDBST" << "HDBST" << false << both << "Embedded" << true << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("kind 3") << 3 << "DVI" << "DVI" << false << "Embedded" << "Embedded" << false << "No-Signal" << "No-Signal" << false;
    // With VGA the sound can come from L/R only, so the audio list shrinks to one entry and is
    // disabled; the same board set to DVI, on the next line, offers both sources.
    QTest::newRow("kind 4 VGA") << 4 << "DVI|VGA|YPbPr|CVBS" << "VGA" << true << "L/R" << "L/R" << false << "1920x1080p60" << "No-Signal" << true;
    QTest::newRow("kind 4 DVI") << 5 << "DVI|VGA|YPbPr|CVBS" << "DVI" << true << both << "Embedded" << true << "1920x1080p60" << "No-Signal" << true;
    // The port's type is DVI, which a kind 5 list lacks, so the type box stands on its first
    // entry, VGA. The audio list still follows the real type: it offers both sources as for DVI,
    // not the single L/R that a true VGA input gets.
    QTest::newRow("kind 5 DVI unlisted") << 6 << "VGA|YPbPr|CVBS" << "VGA" << true << both << "Embedded" << true << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("kind 5 CVBS") << 7 << "VGA|YPbPr|CVBS" << "CVBS" << true << "L/R" << "L/R" << false << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("kind 6") << 8 << "Fiber" << "Fiber" << false << "Embedded" << "Embedded" << false << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("kind 7") << 9 << "HDMI" << "HDMI" << false << both << "L/R" << true << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("kind 8") << 10 << "???" << "???" << false << both << "Embedded" << true << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("kind 200") << 11 << "???" << "???" << false << both << "Embedded" << true << "1920x1080p60" << "No-Signal" << false;
    QTest::newRow("type 11 has no name") << 12 << "???" << "???" << false << both << "Embedded" << true << "1920x1080p60" << "No-Signal" << false;
    // A source without an entry leaves the box with no current text, but its list stays complete
    // and enabled so that a valid source can be chosen.
    QTest::newRow("audio source 7 is no entry") << 15 << "HDMI" << "HDMI" << false << both << "" << true << "1920x1080p60" << "No-Signal" << false;
}

void tst_SignalPage::inputRowsByBoardKind()
{
    QFETCH(int, row);
    QFETCH(QString, types);
    QFETCH(QString, type);
    QFETCH(bool, typeEnabled);
    QFETCH(QString, audios);
    QFETCH(QString, audio);
    QFETCH(bool, audioEnabled);
    QFETCH(QString, timing);
    QFETCH(QString, second);
    QFETCH(bool, bind);
    syncMixed();
    // Checking the record before the widgets tells a port answer that was decoded wrongly from a
    // row that was drawn wrongly.
    QCOMPARE(record::deviceState.inputPortStates[row].boardKind, quint32(kMixedInputs[row].kind));
    auto *typeBox = cell<QComboBox>(page(), "SignalConfig-InputType-I", row);
    auto *audioBox = cell<QComboBox>(page(), "SignalConfig-AudioSelect-I", row);
    QCOMPARE(entries(typeBox).join('|'), types);
    QCOMPARE(typeBox->currentText(), type);
    QCOMPARE(typeBox->isEnabled(), typeEnabled);
    QCOMPARE(entries(audioBox).join('|'), audios);
    QCOMPARE(audioBox->currentText(), audio);
    QCOMPARE(audioBox->isEnabled(), audioEnabled);
    QCOMPARE(cell<QLineEdit>(page(), "SignalConfig-Timing-I", row)->text(), timing);
    QCOMPARE(cell<QLineEdit>(page(), "SignalConfig-SecondTiming-I", row)->text(), second);
    QCOMPARE(cell<QCheckBox>(page(), "SignalConfig-Bind-I", row)->isChecked(), bind);
    QCOMPARE(cell<QLabel>(page(), "SignalConfig-Port-I", row)->text(), QString::number(row + 1));
}

// One line per output of the mixed model. The long lists are checked by their length and current
// entry only. switches packs three check boxes into one string: "100" is muted, "010" frozen,
// "001" black.
void tst_SignalPage::outputRowsByBoardKind_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("typeCount");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("typeEnabled");
    QTest::addColumn<int>("formatCount");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QString>("switches"); // mute, freeze, black
    QTest::newRow("kind 0") << 0 << 4 << "HDMI-2.2" << true << 23 << "1920x1080p60" << "1920x1080p60" << "000";
    QTest::newRow("kind 1") << 1 << 4 << "HDMI" << true << 23 << "AUTO" << "1920x1080p60" << "100";
    // An output without a signal gets a list with the single entry No-Signal in place of the
    // formats of its board.
    QTest::newRow("kind 2, no signal") << 2 << 1 << "SDI" << false << 1 << "No-Signal" << "No-Signal" << "000";
    QTest::newRow("kind 3") << 3 << 2 << "DVI" << true << 14 << "AUTO" << "1920x1080p60" << "010";
    QTest::newRow("kind 4") << 4 << 1 << "HDMI" << false << 23 << "USER" << "1920x1080p60" << "000";
    QTest::newRow("kind 5") << 5 << 1 << "HDMI" << false << 14 << "1920x1200p60" << "1920x1080p60" << "001";
    QTest::newRow("kind 6") << 6 << 1 << "Fiber" << false << 7 << "1280x720p50" << "1920x1080p60" << "000";
    QTest::newRow("kind 7 YPbPr") << 7 << 5 << "YPbPr" << true << 6 << "1920x1080i50" << "1920x1080i60" << "000";
    QTest::newRow("kind 8 CVBS") << 8 << 3 << "CVBS" << true << 2 << "NTSC" << "1920x1080p60" << "000";
    QTest::newRow("kind 9") << 9 << 1 << "HDMI" << false << 23 << "1920x1200p60" << "1920x1080p60" << "000";
    QTest::newRow("kind 10") << 10 << 2 << "HDMI" << true << 12 << "1024x768p60" << "1920x1080p60" << "000";
    QTest::newRow("kind 11") << 11 << 1 << "DVI" << false << 9 << "1024x768p60" << "1920x1080p60" << "000";
    QTest::newRow("kind 12") << 12 << 2 << "DVI" << true << 16 << "AUTO" << "1920x1080p60" << "000";
    QTest::newRow("kind 13, type 12") << 13 << 1 << "???" << false << 16 << "3840x2160p30" << "1920x1080p60" << "000";
    QTest::newRow("kind 14") << 14 << 2 << "HDMI" << true << 14 << "1024x768p60" << "1920x1080p60" << "000";
    QTest::newRow("kind 15 has no list") << 15 << 1 << "???" << false << 0 << "" << "1920x1080p60" << "000";
}

void tst_SignalPage::outputRowsByBoardKind()
{
    QFETCH(int, row);
    QFETCH(int, typeCount);
    QFETCH(QString, type);
    QFETCH(bool, typeEnabled);
    QFETCH(int, formatCount);
    QFETCH(QString, format);
    QFETCH(QString, timing);
    QFETCH(QString, switches);
    syncMixed();
    QCOMPARE(record::deviceState.outputPortStates[row].boardKind, quint32(kMixedOutputs[row].kind));
    auto *typeBox = cell<QComboBox>(page(), "SignalConfig-OutputType-O", row);
    auto *formatBox = cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", row);
    QCOMPARE(typeBox->count(), typeCount);
    QCOMPARE(typeBox->currentText(), type);
    QCOMPARE(typeBox->isEnabled(), typeEnabled);
    QCOMPARE(formatBox->count(), formatCount);
    QCOMPARE(formatBox->currentText(), format);
    // The box stays enabled even where the list is empty (kind 15) or holds just No-Signal. What
    // disables it is the multiview flag, see multiviewEntriesFollowTheFlags().
    QVERIFY(formatBox->isEnabled());
    QCOMPARE(cell<QLineEdit>(page(), "SignalConfig-Timing-O", row)->text(), timing);
    // isChecked() gives a bool, which QString::number() writes as 0 or 1, so the three joined
    // digits match the table's string.
    const QString shown = QString::number(cell<QCheckBox>(page(), "SignalConfig-AudioMute-O", row)->isChecked())
        + QString::number(cell<QCheckBox>(page(), "SignalConfig-Freeze-O", row)->isChecked())
        + QString::number(cell<QCheckBox>(page(), "SignalConfig-Black-O", row)->isChecked());
    QCOMPARE(shown, switches);
}

// widget is the full object name, and frames is the complete list expected, in order. Where a port
// read follows the type command it must stay behind it, or the device would answer with the old
// type.
void tst_SignalPage::eachControlQueuesItsFrame_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("index"); // entry chosen; -1 a click
    QTest::addColumn<QList<QByteArray>>("frames");
    using L = QList<QByteArray>;
    // The frame carries a type code, not the list index. Entry 2 of the kind 4 list is YPbPr and
    // goes out as 5; on kind 5, whose list lacks DVI, entry 0 is VGA and goes out as 6.
    QTest::newRow("input type on kind 4 reads the port back")
        << "SignalConfig-InputType-I4" << 2 << L{frame(0xB0, bytes({4, 0x60, 5, 0})), frame(0x7F, bytes({4, 0xC0}))};
    QTest::newRow("input type on kind 5 reads the port back")
        << "SignalConfig-InputType-I7" << 0 << L{frame(0xB0, bytes({7, 0x60, 6, 0})), frame(0x7F, bytes({7, 0xC0}))};
    QTest::newRow("output type on kind 0")
        << "SignalConfig-OutputType-O0" << 1 << L{frame(0xB0, bytes({0, 0x00, 3, 0}))};
    QTest::newRow("output type on kind 7 reads the port back")
        << "SignalConfig-OutputType-O7" << 2 << L{frame(0xB0, bytes({7, 0x00, 6, 0})), frame(0x7F, bytes({7, 0x80}))};
    QTest::newRow("output type on kind 8 reads the port back")
        << "SignalConfig-OutputType-O8" << 1 << L{frame(0xB0, bytes({8, 0x00, 5, 0})), frame(0x7F, bytes({8, 0x80}))};
    QTest::newRow("output type on kind 14")
        << "SignalConfig-OutputType-O14" << 1 << L{frame(0xB0, bytes({14, 0x00, 3, 0}))};
    // Unlike a type, a format goes out as its list index: entry 5 is sent as 5, and entry 22, the
    // last of the 23 on output 0, as 22.
    QTest::newRow("output format") << "SignalConfig-OutputFormat-O3" << 5 << L{frame(0xB1, bytes({3, 0, 5}))};
    QTest::newRow("output format AUTO") << "SignalConfig-OutputFormat-O0" << 22 << L{frame(0xB1, bytes({0, 0, 22}))};
    // Output 2 has No-Signal as its one entry. Its index 0 is no format, so sending it as one
    // would set a format nobody chose.
    QTest::newRow("No-Signal sends nothing") << "SignalConfig-OutputFormat-O2" << 0 << L{};
    QTest::newRow("audio select") << "SignalConfig-AudioSelect-I0" << 1 << L{frame(0xC4, bytes({0, 0x40, 1}))};
    // The last byte is the new state of the box, not a toggle: output 6 starts unmuted and sends
    // 1, output 1 starts muted and sends 0.
    QTest::newRow("mute") << "SignalConfig-AudioMute-O6" << -1 << L{frame(0x49, bytes({6, 0x30, 5, 1}))};
    QTest::newRow("unmute") << "SignalConfig-AudioMute-O1" << -1 << L{frame(0x49, bytes({1, 0x30, 5, 0}))};
    QTest::newRow("freeze") << "SignalConfig-Freeze-O6" << -1 << L{frame(0x49, bytes({6, 0x30, 3, 1}))};
    QTest::newRow("black") << "SignalConfig-Black-O6" << -1 << L{frame(0x49, bytes({6, 0x30, 7, 1}))};
    // Inputs 4 and 5 are bound: clearing 5 clears the pair.
    QTest::newRow("bind") << "SignalConfig-Bind-I5" << -1 << L{frame(0x45, bytes({0, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))};
    // The frame carries the binds of the whole device as a bit mask, one bit per input index, not
    // just the change. The new pair 0 and 1 gives 0x03, the pair 4 and 5 already bound in the
    // mixed model gives 0x30, together 0x33. Leaving out the old pair would unbind it.
    QTest::newRow("bind a new pair") << "SignalConfig-Bind-I0" << -1
                                     << L{frame(0x45, bytes({0, 0x70, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0}))};
    QTest::newRow("read input") << "SignalConfig-Read-I3" << -1 << L{frame(0x7F, bytes({3, 0xC0}))};
    QTest::newRow("read output") << "SignalConfig-Read-O5" << -1 << L{frame(0x7F, bytes({5, 0x80}))};
}

// The frames are taken and not delivered, so this checks what the control queues, before any
// answer. The comparison covers the whole queue: an extra frame fails it, as would one left over
// from the sync.
void tst_SignalPage::eachControlQueuesItsFrame()
{
    QFETCH(QString, widget);
    QFETCH(int, index);
    QFETCH(QList<QByteArray>, frames);
    syncMixed();
    QVERIFY(operate(page().findChild<QWidget *>(widget), index));
    QCOMPARE(takeFrames(), frames);
}

// The device's answers refresh the row: a kind-4 input turned to CVBS takes
// its sound from L/R; a kind-7 output turned to VGA offers the VGA formats.
void tst_SignalPage::answersComeBackIntoTheRow()
{
    syncMixed();
    choose(cell<QComboBox>(page(), "SignalConfig-InputType-I", 5), 3); // CVBS
    // The type command is followed by a read of the port, and its answer is what refills the audio
    // box checked below.
    deliver(page(), device, others);
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-InputType-I", 5)->currentText(), QString("CVBS"));
    auto *audio = cell<QComboBox>(page(), "SignalConfig-AudioSelect-I", 5);
    QCOMPARE(entries(audio), QStringList{"L/R"});
    QVERIFY(!audio->isEnabled());

    choose(cell<QComboBox>(page(), "SignalConfig-OutputType-O", 7), 2); // VGA
    deliver(page(), device, others);
    auto *format = cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 7);
    // With YPbPr this output had six formats, so the list depends on the type as well as on the
    // board kind.
    QCOMPARE(format->count(), 9);
    QCOMPARE(format->currentText(), QString("1920x1200p60"));

    cell<QCheckBox>(page(), "SignalConfig-Freeze-O", 6)->click();
    deliver(page(), device, others);
    // The same value has to stand in three places: the simulated device, the record, and the check
    // box.
    QCOMPARE(device.model().outputPorts[6].freeze, quint8(1));
    QCOMPARE(record::deviceState.outputPortStates[6].freeze, quint8(1));
    QVERIFY(cell<QCheckBox>(page(), "SignalConfig-Freeze-O", 6)->isChecked());

    choose(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 3), 4);
    deliver(page(), device, others);
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 3)->currentText(), QString("1680x1050p60"));
}

void tst_SignalPage::readOneAndAll()
{
    syncMixed();
    // A read clears the row until the answer fills it again; without an
    // answer it stays empty.
    cell<QPushButton>(page(), "SignalConfig-Read-O", 3)->click();
    // Taking the frame in place of delivering it leaves the read unanswered, so the cleared row
    // can be examined.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x7F, bytes({3, 0x80}))});
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 3)->count(), 0);
    QVERIFY(!cell<QCheckBox>(page(), "SignalConfig-Freeze-O", 3)->isChecked());
    // The click clears the port in the record too, not just the widgets. This output had kind 3
    // before.
    QCOMPARE(record::deviceState.outputPortStates[3].boardKind, 0u);
    cell<QPushButton>(page(), "SignalConfig-Read-O", 3)->click();
    deliver(page(), device, others);
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 3)->currentText(), QString("AUTO"));

    // Read All Input keeps the binds and reads every input in order.
    page().findChild<QPushButton *>("readAllInput")->click();
    QCOMPARE(record::deviceState.inputPortStates[4].boardKind, 0u);
    // The button sends just the sixteen port reads and no 0x45 bind frame, so binds cleared here
    // would not be asked for again.
    QCOMPARE(record::deviceState.inputPortStates[4].bind, quint8(1));
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-InputType-I", 4)->count(), 0);
    const QList<QByteArray> sent = deliver(page(), device, others);
    QCOMPARE(sent.size(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(sent.at(i), frame(0x7F, bytes({quint32(i), 0xC0})));
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-InputType-I", 4)->currentText(), QString("VGA"));

    // Read All Output empties the multiview entries first.
    record::deviceState.multiviewCount = 1;
    // The entry is planted by hand so that there is something to clear. The two checks after the
    // click run before any delivery, which shows that the click empties the list and not the
    // answers. 255 marks an entry as unused.
    record::multiviewEntry(0).firstOutputPort = 4;
    page().findChild<QPushButton *>("readAllOutput")->click();
    QCOMPARE(record::deviceState.multiviewCount, 0u);
    QCOMPARE(record::multiviewEntry(0).firstOutputPort, 255u);
    const QList<QByteArray> outputs = deliver(page(), device, others);
    QCOMPARE(outputs.size(), 16);
    QCOMPARE(outputs.last(), frame(0x7F, bytes({15, 0x80})));
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputType-O", 7)->currentText(), QString("YPbPr"));
}

// Forty ports make three pages: 0 and 1 with sixteen rows and 2 with eight, for ports 33 to 40.
// The port behind a row is page * 16 + row.
void tst_SignalPage::pagingFortyThenSixteen()
{
    SimDeviceModel forty = mixedModel(40, 40);
    // Port 39 of each side: a kind-7 output with YPbPr and format 6, past its list.
    forty.outputPorts[39].boardKind = 7;
    forty.outputPorts[39].outputType = 5;
    forty.outputPorts[39].formatIndex = 6;
    forty.inputPorts[34].boardKind = 4;
    forty.inputPorts[34].inputType = 3;
    const QList<QByteArray> sent = syncWith(page(), device, forty, others);
    QCOMPARE(record::deviceState.inputCount, 40u);
    // The sync asks for the binds once for the whole device, not per port. Reading them uses 0xF0
    // where setting them uses 0x70.
    QCOMPARE(sent.count(frame(0x45, bytes({0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))), 1);
    // These button pointers are used until the end of the test, across two changes of device size,
    // so the page has to keep the paging buttons when it lays itself out anew. Row widgets are
    // looked up again through cell().
    auto *inDown = page().findChild<QPushButton *>("inputDown");
    auto *inUp = page().findChild<QPushButton *>("inputUp");
    auto *outDown = page().findChild<QPushButton *>("outputDown");
    QVERIFY(!inDown->isHidden());
    QVERIFY(!outDown->isHidden());

    inUp->click(); // page 0: nothing
    QCOMPARE(page().inputPage(), 0u);
    for (int i = 0; i < 3; ++i)
        inDown->click(); // the third stays on page 2
    QCOMPARE(page().inputPage(), 2u);
    for (int r = 0; r < 16; ++r) {
        auto *label = cell<QLabel>(page(), "SignalConfig-Port-I", r);
        QCOMPARE(!label->isHidden(), r < 8);
        QCOMPARE(!cell<QComboBox>(page(), "SignalConfig-InputType-I", r)->isHidden(), r < 8);
        if (r < 8)
            QCOMPARE(label->text(), QString::number(33 + r));
    }
    // Row 2 of page 2 is input 35 (index 34): kind 4, DVI.
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-InputType-I", 2)->currentText(), QString("DVI"));
    choose(cell<QComboBox>(page(), "SignalConfig-AudioSelect-I", 2), 0);
    // Row 2 on page 2 has to address port 34 (2 * 16 + 2). A control that sent its row number
    // would change input 3 instead.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xC4, bytes({34, 0x40, 0}))});
    // The output side pages on its own.
    QCOMPARE(page().outputPage(), 0u);
    outDown->click();
    outDown->click();
    QCOMPARE(page().outputPage(), 2u);
    QCOMPARE(cell<QLabel>(page(), "SignalConfig-Port-O", 7)->text(), QString("40"));
    // Row 7 is output index 39. Its YPbPr list has the six entries 0 to 5, so format 6 has no
    // entry, and the box is left empty instead of showing a format the output does not have.
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 7)->count(), 0);
    cell<QPushButton>(page(), "SignalConfig-Read-O", 7)->click();
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x7F, bytes({39, 0x80}))});
    page().findChild<QPushButton *>("outputUp")->click();
    QCOMPARE(page().outputPage(), 1u);
    QCOMPARE(cell<QLabel>(page(), "SignalConfig-Port-O", 0)->text(), QString("17"));

    // A 16 x 16 device next: both sides back on their only page.
    syncWith(page(), device, mixedModel(16, 16), others);
    // The inputs stood on page 2 and the outputs on page 1, which sixteen ports do not have.
    // Staying there would leave the rows pointing past the last port.
    QCOMPARE(page().inputPage(), 0u);
    QCOMPARE(page().outputPage(), 0u);
    QVERIFY(inDown->isHidden());
    QVERIFY(outDown->isHidden());
    // Rows 8 to 15 of the input side were hidden on the short last page and have to come back.
    for (int r = 0; r < 16; ++r) {
        QVERIFY(!cell<QLabel>(page(), "SignalConfig-Port-I", r)->isHidden());
        QCOMPARE(cell<QLabel>(page(), "SignalConfig-Port-I", r)->text(), QString::number(r + 1));
    }
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-InputType-I", 4)->currentText(), QString("VGA"));

    // A 4 x 20 device: four input rows, two output pages.
    syncWith(page(), device, SimDeviceModel::make(4, 20), others);
    QCOMPARE(page().inputRows(), 4u);
    // A side with fewer than sixteen ports has fewer rows, not hidden ones: the fifth row is gone,
    // and the group shrinks to 4 * 30 + 50 = 170.
    QVERIFY(!cell<QComboBox>(page(), "SignalConfig-InputType-I", 4));
    QCOMPARE(page().findChild<QGroupBox *>("inputGroup")->height(), 4 * 30 + 50);
    QVERIFY(!outDown->isHidden());
}

void tst_SignalPage::bindPairsAndTheirLimit()
{
    // With 96 inputs there are six pages, and the last lies wholly beyond the 80 inputs that the
    // ten mask bytes of the bind frame can hold.
    SimDeviceModel model = SimDeviceModel::make(96, 16);
    syncWith(page(), device, model, others);
    auto *bind4 = cell<QCheckBox>(page(), "SignalConfig-Bind-I", 4);
    auto *bind5 = cell<QCheckBox>(page(), "SignalConfig-Bind-I", 5);
    bind4->click();
    QVERIFY(bind5->isChecked());
    // Ticking one half binds both: indexes 4 and 5 are bits 4 and 5 of the first mask byte, 0x30.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x45, bytes({0, 0x70, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0}))});
    bind5->click(); // input 6 unbinds 5 too
    QVERIFY(!bind4->isChecked());
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x45, bytes({0, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))});

    // The device binds 78 and 79; its answer is shown on the page holding them.
    device.editModel([](SimDeviceModel &m) { m.inputPorts[78].bind = m.inputPorts[79].bind = true; });
    // editModel() changes the simulator without a frame, so the page learns of the new binds only
    // by asking for them.
    cmdReadInputBinds();
    deliver(page(), device, others);
    auto *down = page().findChild<QPushButton *>("inputDown");
    for (int i = 0; i < 4; ++i)
        down->click();
    QCOMPARE(page().inputPage(), 4u);
    // Page 4 starts at index 64, so rows 14 and 15 are 78 and 79, the last two bits of the mask.
    // Row 15 must still be enabled, which pins the limit exactly between 79 and 80.
    QVERIFY(cell<QCheckBox>(page(), "SignalConfig-Bind-I", 14)->isChecked());
    QVERIFY(cell<QCheckBox>(page(), "SignalConfig-Bind-I", 15)->isChecked());
    QVERIFY(cell<QCheckBox>(page(), "SignalConfig-Bind-I", 15)->isEnabled());
    // Inputs 81 and above are not carried by the bind command.
    down->click();
    QCOMPARE(page().inputPage(), 5u);
    for (int r = 0; r < 16; ++r)
        QVERIFY(!cell<QCheckBox>(page(), "SignalConfig-Bind-I", r)->isEnabled());
}

void tst_SignalPage::multiviewEntriesFollowTheFlags()
{
    // Outputs 0..7 on a multiview board; the group of output 4 shows a
    // multiview, output 5 carries the flag too but heads no group.
    SimDeviceModel model = SimDeviceModel::make(16, 16);
    // Outputs 0 to 7 get board kind 1, outputs 8 to 15 kind 2.
    model.setBoardKinds({}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2});
    for (int o = 4; o < 8; ++o)
        model.outputPorts[o].flags = 0x02;
    model.outputPorts[8].flags = 0x02; // a board of kind 2: never an entry
    // The spy is set up before the sync because the signal counted below is sent while the answers
    // are being taken in.
    QSignalSpy select(&page(), &Ui_SignalConfig::SGL_UpdateSelect_MV);
    syncWith(page(), device, model, others);
    QCOMPARE(record::deviceState.multiviewCount, 1u);
    QCOMPARE(record::multiviewEntry(0).firstOutputPort, 4u);
    QCOMPARE(select.count(), 1);
    for (int r = 0; r < 16; ++r) {
        // The flag has two separate effects. It disables the format box of any output that carries
        // it, including output 8, but only output 4, which heads a group on a kind 1 board, gets
        // an entry.
        const bool multiview = (r >= 4 && r < 9);
        QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", r)->isEnabled(), !multiview);
    }
    // A second read of output 4 adds nothing.
    cell<QPushButton>(page(), "SignalConfig-Read-O", 4)->click();
    deliver(page(), device, others);
    // Reading the port brings the same flag in again; the existing entry must be recognised, or
    // the list would grow with each read and signal a change that did not happen.
    QCOMPARE(record::deviceState.multiviewCount, 1u);
    QCOMPARE(select.count(), 1);

    // Output 0 becomes a multiview too, then output 4 goes back to normal:
    // its entry goes and output 0's moves up.
    cmdSetOutputMode(0, 1);
    deliver(page(), device, others);
    QCOMPARE(record::deviceState.multiviewCount, 2u);
    QCOMPARE(select.count(), 2);
    // The mode belongs to the group, so setting it on output 0 takes the format choice from output
    // 1 as well.
    QVERIFY(!cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 1)->isEnabled());
    cmdSetOutputMode(4, 0);
    deliver(page(), device, others);
    QCOMPARE(record::deviceState.multiviewCount, 1u);
    // The entries stay packed from index 0: output 0 had the second entry and moves into the
    // first, and the freed one is marked unused with 255. Removing an entry signals the change
    // just as adding one does.
    QCOMPARE(record::multiviewEntry(0).firstOutputPort, 0u);
    QCOMPARE(record::multiviewEntry(1).firstOutputPort, 255u);
    QCOMPARE(select.count(), 3);
    QVERIFY(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 5)->isEnabled());
}

void tst_SignalPage::moreNeedsALink()
{
    syncMixed();
    // The link is dropped after the sync, which needs it, so the missing link is the one thing
    // that can keep the dialog from opening.
    acting.become(LinkState::None);
    {
        // Without a link: nothing opens, and a box says why.
        MessageBoxDriver boxes;
        // The answer is queued before the click because a modal box would hold click() until it is
        // answered.
        boxes.queueAnswer(MessageBoxDriver::Ok);
        page().findChild<QPushButton *>("moreButton")->click();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<Ui_More *>(w));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
    }
    acting.become(LinkState::Tcp);
    page().findChild<QPushButton *>("moreButton")->click();
    int open = 0;
    // Counts the visible dialogs to prove that the click opened exactly one. It is left open for
    // cleanup() to delete.
    for (QWidget *w : QApplication::topLevelWidgets())
        open += qobject_cast<Ui_More *>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(open, 1);
    // It reads what it shows at once.
    // It reads what it shows at once: four switches, the rotation, the user
    // resolution and the mode of the group of output 5 (a kind-4 board).
    QCOMPARE(takeFrames().size(), 7);
}

// The language switch sets every caption and refreshes the rows it keeps.
void tst_SignalPage::languageSwitchRelabels()
{
    syncMixed();
    // The captions are variables shared by the whole test program. They are saved in this order
    // and put back by index at the end, because other tests compare with them.
    const QString saved[] = {S_Port, S_ReadWrite[0], S_NoSignal, SpushButton_More, ScomboBox_I_AudioSelect[1]};
    S_Port = "Anschluss";
    S_ReadWrite[0] = "Lesen";
    S_NoSignal = "Kein Signal";
    SpushButton_More = "Mehr";
    ScomboBox_I_AudioSelect[1] = "L/R analog";
    page().applyLanguageTexts(false, true);
    int portHeaders = 0;
    for (QLabel *label : page().findChildren<QLabel *>())
        portHeaders += label->text() == "Anschluss" ? 1 : 0;
    // One port heading above the inputs and one above the outputs.
    QCOMPARE(portHeaders, 2);
    QCOMPARE(cell<QPushButton>(page(), "SignalConfig-Read-I", 9)->text(), QString("Lesen"));
    QCOMPARE(page().findChild<QPushButton *>("moreButton")->text(), QString("Mehr"));
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-OutputFormat-O", 2)->currentText(), QString("Kein Signal"));
    QCOMPARE(cell<QLineEdit>(page(), "SignalConfig-Timing-I", 3)->text(), QString("Kein Signal"));
    // Both lists of this row are filled again with the new words, yet the selection has to
    // survive: the source is still L/R under its new name, and the type is still VGA.
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-AudioSelect-I", 4)->currentText(), QString("L/R analog"));
    QCOMPARE(cell<QComboBox>(page(), "SignalConfig-InputType-I", 4)->currentText(), QString("VGA"));
    QCOMPARE(page().inputRows(), 16u);
    QCOMPARE(takeFrames(), QList<QByteArray>{}); // nothing is read again
    S_Port = saved[0];
    S_ReadWrite[0] = saved[1];
    S_NoSignal = saved[2];
    SpushButton_More = saved[3];
    ScomboBox_I_AudioSelect[1] = saved[4];
}

QTEST_MAIN(tst_SignalPage)
#include "tst_signal_page.moc"
