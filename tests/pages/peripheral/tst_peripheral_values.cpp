// The pure parts of the peripheral and audio pages: the bytes of one command
// line, which lines a group send takes in which order, the group send's
// steps and pauses, and the audio page's value mappings.

#include "pages/peripheral/AudioValues.h"
#include "pages/peripheral/CmdLineSend.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace cmdline;
using namespace audiovalues;

// QtTest keeps its data columns in variants, so the type of the "expected" column in
// groupOrder_data() has to be known to Qt's type system.
Q_DECLARE_METATYPE(QVector<quint32>)

class tst_PeripheralValues : public QObject
{
    Q_OBJECT
private slots:
    void portAndTypeBytes_data();
    void portAndTypeBytes();
    void filePorts_data();
    void filePorts();
    void convertText_data();
    void convertText();
    void commandDataStartsWithTheBaudByte();
    void groupOrder_data();
    void groupOrder();
    void pauseAfter_data();
    void pauseAfter();
    void sequenceSendsInOrderThenFinishes();
    void loopRestartsFromTheFirstEntry();
    void emptyLoopDoesNotRestart();
    void stopAfterCurrentEndsAtTheNextStep();

    void volumeText_data();
    void volumeText();
    void sliderAndField_data();
    void sliderAndField();
    void crosspoints_data();
    void crosspoints();
    void sensitivityTexts();
    void in7Source_data();
    void in7Source();
    void in7SyncEntry_data();
    void in7SyncEntry();
    void feedOutputOnlyBelowTheOutputCount_data();
    void feedOutputOnlyBelowTheOutputCount();
};

// The port here is a number from 1, with 0 for "All", unlike the list index used in the page's
// test. The byte sent is one less, so input 8 becomes 0x07. An expected -1 means that the line
// must not be sent.
void tst_PeripheralValues::portAndTypeBytes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("portByte");
    QTest::addColumn<int>("typeByte");
    // 8 inputs, 4 outputs; port: the one the line names, 0 "All".
    QTest::newRow("peripheral") << 0 << 0 << 0x00 << 0x00;
    // A peripheral line has no port, so a number left over from another type must not reach the
    // byte.
    QTest::newRow("peripheral ignores a port") << 0 << 3 << 0x00 << 0x00;
    QTest::newRow("input 1") << 1 << 1 << 0x00 << 0x41;
    QTest::newRow("input 8") << 1 << 8 << 0x07 << 0x41;
    QTest::newRow("input All") << 1 << 0 << 0xFF << 0x41;
    // Nine is the value "All" has in a file for 8 inputs. As a line's port it must not be taken
    // for "All", so it's refused like any port past the count.
    QTest::newRow("input 9 of 8: not sent") << 1 << 9 << -1 << 0x41;
    QTest::newRow("input 12 of 8: not sent") << 1 << 12 << -1 << 0x41;
    QTest::newRow("output 3") << 2 << 3 << 0x02 << 0x02;
    QTest::newRow("output All") << 2 << 0 << 0xFF << 0x02;
    QTest::newRow("output 5 of 4: not sent") << 2 << 5 << -1 << 0x02;
    // A type outside the known three gets the same two zero bytes as a peripheral line, whatever
    // the port.
    QTest::newRow("unknown type") << 5 << 2 << 0x00 << 0x00;
}

void tst_PeripheralValues::portAndTypeBytes()
{
    QFETCH(int, type);
    QFETCH(int, port);
    QFETCH(int, portByte);
    QFETCH(int, typeByte);
    // The fetched local variables have the same names as the functions under test, so the calls
    // need the namespace in front.
    QCOMPARE(cmdline::portByte(type, quint32(port), 8, 4), portByte);
    QCOMPARE(int(cmdline::typeByte(type)), typeByte);
}

// Each row is used in both directions, so every pair has to be a true round trip.
void tst_PeripheralValues::filePorts_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("filePort");
    // "All" is the port count + 1 of the device the file is written and read on.
    QTest::newRow("port 1 of 16") << 1 << 16 << 1;
    QTest::newRow("port 16 of 16") << 16 << 16 << 16;
    QTest::newRow("All of 16") << 0 << 16 << 17;
    QTest::newRow("All of 8") << 0 << 8 << 9;
    // With no device the count is 0, so "All" is written as 0 + 1 = 1 and read back under the same
    // count as "All".
    QTest::newRow("All, no device") << 0 << 0 << 1;
    // A number past "All", which is 9 here, isn't bent to fit. It stays 12, so a file from a
    // larger device keeps its port.
    QTest::newRow("port 12 the device lacks") << 12 << 8 << 12;
}

void tst_PeripheralValues::filePorts()
{
    QFETCH(int, port);
    QFETCH(int, count);
    QFETCH(int, filePort);
    QCOMPARE(int(cmdline::entryToFilePort(quint32(port), quint32(count))), filePort);
    QCOMPARE(int(cmdline::filePortToEntry(quint32(filePort), quint32(count))), port);
}

// The limit of 250 counts the bytes that come out, not the characters typed: 500 hex digits still
// pass, while 251 letters don't. Failing rows have an empty byte column because no bytes are
// expected of them.
void tst_PeripheralValues::convertText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("check");
    QTest::addColumn<QByteArray>("bytes");
    const int ok = int(DataCheck::Ok), format = int(DataCheck::FormatError), overflow = int(DataCheck::Overflow);
    QTest::newRow("hex pairs") << "7B 7B" << true << ok << QByteArray("\x7B\x7B");
    QTest::newRow("hex without blanks") << "7b7b" << true << ok << QByteArray("\x7B\x7B");
    QTest::newRow("hex lone digit") << "7B 7" << true << format << QByteArray();
    QTest::newRow("empty") << "" << false << format << QByteArray();
    QTest::newRow("escapes") << "ON\\r\\n" << false << ok << QByteArray("ON\r\n");
    // A character that has no Latin-1 byte can't be sent as one, so it's a format error and isn't
    // replaced by something else.
    QTest::newRow("outside Latin-1") << QString::fromUtf8("\u4e2d") << false << format << QByteArray();
    QTest::newRow("250 bytes") << QString(250, 'A') << false << ok << QByteArray(250, 'A');
    QTest::newRow("251 bytes") << QString(251, 'A') << false << overflow << QByteArray();
    QTest::newRow("250 hex bytes") << QString("AA").repeated(250) << true << ok << QByteArray(250, '\xAA');
}

void tst_PeripheralValues::convertText()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(int, check);
    QFETCH(QByteArray, bytes);
    // Starts with a marker text so the test can see that a refused conversion leaves the caller's
    // buffer alone. Only a successful one may overwrite it.
    QByteArray out("untouched");
    QCOMPARE(int(cmdline::convertText(text, hex, out)), check);
    QCOMPARE(out, check == int(DataCheck::Ok) ? bytes : QByteArray("untouched"));
}

void tst_PeripheralValues::commandDataStartsWithTheBaudByte()
{
    // The literal is split because "\x04AB" would be read as a single hex escape swallowing the A
    // and the B.
    QCOMPARE(commandData(4, QByteArray("AB")), QByteArray("\x04" "AB"));
    // The baud byte comes on top of the 250 bytes of text, so the result may be 251 long.
    QCOMPARE(commandData(0, QByteArray(250, 'x')).size(), 251);
}

// The expected values are line numbers from 1, sorted by order, with equal orders kept in line
// order. A line takes part only with a command, an order from 1 to 99 and a delay of one to five
// digits.
void tst_PeripheralValues::groupOrder_data()
{
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("delays");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QVector<quint32>>("expected");
    // Valid fillers for the columns a row isn't about, so that a skipped line has just one reason.
    const QStringList d3 = {"10", "10", "10"}, c3 = {"a", "b", "c"};
    QTest::newRow("orders 2 1 2") << QStringList{"2", "1", "2"} << d3 << c3 << QVector<quint32>{2, 1, 3};
    QTest::newRow("line order") << QStringList{"1", "2", "3"} << d3 << c3 << QVector<quint32>{1, 2, 3};
    QTest::newRow("order 0 skipped") << QStringList{"0", "1", "2"} << d3 << c3 << QVector<quint32>{2, 3};
    QTest::newRow("order 100 skipped") << QStringList{"100", "1", "2"} << d3 << c3 << QVector<quint32>{2, 3};
    QTest::newRow("empty order skipped") << QStringList{"", "1", "2"} << d3 << c3 << QVector<quint32>{2, 3};
    QTest::newRow("letter in order skipped") << QStringList{"1a", "1", "2"} << d3 << c3 << QVector<quint32>{2, 3};
    QTest::newRow("99 is the last order") << QStringList{"99", "98", "1"} << d3 << c3 << QVector<quint32>{3, 2, 1};
    QTest::newRow("six-digit delay skipped") << QStringList{"1", "2", "3"} << QStringList{"100000", "0", "99999"} << c3
                                             << QVector<quint32>{2, 3};
    QTest::newRow("empty delay skipped") << QStringList{"1", "2", "3"} << QStringList{"", "5", "5"} << c3
                                         << QVector<quint32>{2, 3};
    QTest::newRow("empty command skipped") << QStringList{"1", "2", "3"} << d3 << QStringList{"a", "", "c"}
                                           << QVector<quint32>{1, 3};
    QTest::newRow("nothing qualifies") << QStringList{"0", "0", "0"} << d3 << c3 << QVector<quint32>{};
}

void tst_PeripheralValues::groupOrder()
{
    QFETCH(QStringList, orders);
    QFETCH(QStringList, delays);
    QFETCH(QStringList, commands);
    QFETCH(QVector<quint32>, expected);
    // The place in this list gives the line number, so index 0 comes back as 1.
    QVector<Candidate> lines;
    for (int i = 0; i < orders.size(); ++i)
        lines.append({commands.at(i), false, orders.at(i), delays.at(i)});
    QCOMPARE(cmdline::groupOrder(lines), expected);
}

// The pause is the delay but at least 50 ms. 49 and 50 both give 50, and text that isn't a number
// counts like 0, so the timer never gets an interval below one link cycle.
void tst_PeripheralValues::pauseAfter_data()
{
    QTest::addColumn<QString>("delay");
    QTest::addColumn<quint32>("pause");
    QTest::newRow("1000") << "1000" << 1000u;
    QTest::newRow("0 is one link cycle") << "0" << 50u;
    QTest::newRow("49") << "49" << 50u;
    QTest::newRow("50") << "50" << 50u;
    QTest::newRow("no number") << "abc" << 50u;
    QTest::newRow("empty") << "" << 50u;
    QTest::newRow("99999") << "99999" << 99999u;
}

void tst_PeripheralValues::pauseAfter()
{
    QFETCH(QString, delay);
    QFETCH(quint32, pause);
    QCOMPARE(cmdline::pauseAfter(delay), pause);
}

namespace {
using Step = GroupSequence::Step;
QString describe(const Step &s)
{
    const char *kinds[] = {"idle", "send", "restart", "finished"};
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(kinds[s.kind])).arg(s.line).arg(s.previous);
}
} // namespace

void tst_PeripheralValues::sequenceSendsInOrderThenFinishes()
{
    GroupSequence seq;
    // Asking for a step before start() does no harm and reports idle.
    QCOMPARE(describe(seq.step()), QString("idle 0 0"));
    seq.start({2, 1, 3});
    QStringList steps;
    for (int i = 0; i < 5; ++i)
        steps << describe(seq.step());
    QCOMPARE(steps, (QStringList{"send 2 0", "send 1 2", "send 3 1", "finished 0 3", "idle 0 0"}));
    QVERIFY(!seq.running());
}

// A restart is a step of its own: it sends nothing, names the last line as the previous one, and
// the next send begins with no previous line. Seven steps cover two full rounds and the start of a
// third.
void tst_PeripheralValues::loopRestartsFromTheFirstEntry()
{
    GroupSequence seq;
    seq.setLoop(true);
    seq.start({4, 1});
    QStringList steps;
    for (int i = 0; i < 7; ++i)
        steps << describe(seq.step());
    QCOMPARE(steps, (QStringList{"send 4 0", "send 1 4", "restart 0 1", "send 4 0", "send 1 4", "restart 0 1",
                                 "send 4 0"}));
}

// A loop over no line would restart at once, again and again.
void tst_PeripheralValues::emptyLoopDoesNotRestart()
{
    GroupSequence seq;
    seq.setLoop(true);
    seq.start({});
    // The finish also ends the run although the loop is still set, as the idle step after it
    // shows.
    QCOMPARE(describe(seq.step()), QString("finished 0 0"));
    QCOMPARE(describe(seq.step()), QString("idle 0 0"));
}

void tst_PeripheralValues::stopAfterCurrentEndsAtTheNextStep()
{
    GroupSequence seq;
    seq.setLoop(true);
    seq.start({1, 2, 3});
    QCOMPARE(describe(seq.step()), QString("send 1 0"));
    seq.stopAfterCurrent();
    QVERIFY(!seq.loop());
    QCOMPARE(describe(seq.step()), QString("finished 0 1"));
    QVERIFY(!seq.running());
}

// Accepted volumes run from -72 to 12 dB with both ends included.
void tst_PeripheralValues::volumeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<float>("db");
    QTest::newRow("12") << "12" << true << 12.0f;
    QTest::newRow("-72") << "-72" << true << -72.0f;
    QTest::newRow("-5.5") << "-5.5" << true << -5.5f;
    QTest::newRow("12.5") << "12.5" << false << 0.0f;
    QTest::newRow("-72.1") << "-72.1" << false << 0.0f;
    // Every comparison with a NaN is false, so a plain check for too low or too high would let it
    // through. It needs a refusal of its own.
    QTest::newRow("nan") << "nan" << false << 0.0f;
    QTest::newRow("inf") << "inf" << false << 0.0f;
    QTest::newRow("-inf") << "-inf" << false << 0.0f;
    QTest::newRow("empty") << "" << false << 0.0f;
    QTest::newRow("letters") << "abc" << false << 0.0f;
}

void tst_PeripheralValues::volumeText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(float, db);
    // Lies outside the accepted range, so it can't be mistaken for a parsed value. It has to
    // survive a refused text.
    float out = 99.0f;
    QCOMPARE(parseVolumeText(text, out), accepted);
    QCOMPARE(out, accepted ? db : 99.0f);
}

// The slider takes whole steps and is held between -72 and 12, while the field shows the value as
// reported with one decimal. 300 therefore puts the slider at 12 but still reads "300.0".
void tst_PeripheralValues::sliderAndField_data()
{
    QTest::addColumn<float>("db");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("field");
    QTest::newRow("-5") << -5.0f << -5 << "-5.0";
    QTest::newRow("-0.5 truncates toward zero") << -0.5f << 0 << "-0.5";
    QTest::newRow("-10.5") << -10.5f << -10 << "-10.5";
    QTest::newRow("11.9") << 11.9f << 11 << "11.9";
    QTest::newRow("beyond +12") << 300.0f << 12 << "300.0";
    QTest::newRow("beyond -72") << -327.68f << -72 << "-327.7";
    // Converting a NaN to an integer isn't defined in C++, so the slider needs a fixed position
    // for it, here 0.
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0 << "nan";
}

void tst_PeripheralValues::sliderAndField()
{
    QFETCH(float, db);
    QFETCH(int, slider);
    QFETCH(QString, field);
    QCOMPARE(sliderPosition(db), slider);
    // Qualified because this class has a test function of the same name, which would hide the one
    // under test.
    QCOMPARE(audiovalues::volumeText(db), field);
}

// The index counts through seven inputs for each of six outputs: output * 7 + input. So 8 is 1 * 7
// + 1 and 41 is 5 * 7 + 6, the last of the 42 crosspoints.
void tst_PeripheralValues::crosspoints_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("input");
    QTest::addColumn<quint32>("output");
    QTest::newRow("0") << 0 << true << 0u << 0u;
    QTest::newRow("8: IN2 to OUT2") << 8 << true << 1u << 1u;
    QTest::newRow("41") << 41 << true << 6u << 5u;
    QTest::newRow("42") << 42 << false << 0u << 0u;
    QTest::newRow("-1") << -1 << false << 0u << 0u;
}

void tst_PeripheralValues::crosspoints()
{
    QFETCH(int, n);
    QFETCH(bool, valid);
    QFETCH(quint32, input);
    QFETCH(quint32, output);
    quint32 i = 0, o = 0;
    QCOMPARE(crosspointOf(n, i, o), valid);
    if (valid) {
        QCOMPARE(i, input);
        QCOMPARE(o, output);
        // The way back must give the same index, which ties the two functions to one layout.
        QCOMPARE(crosspointIndex(i, o), n);
    }
}

// The valid indexes are 0 to 8. The first text starts with a blank, which belongs to it and must
// be kept in comparisons.
void tst_PeripheralValues::sensitivityTexts()
{
    QCOMPARE(QLatin1String(kSensitivityTexts[0]), QLatin1String(" 0dB"));
    QCOMPARE(QLatin1String(kSensitivityTexts[8]), QLatin1String("48dB"));
    QVERIFY(validSensitivity(0));
    QVERIFY(validSensitivity(8));
    QVERIFY(!validSensitivity(9));
    QVERIFY(!validSensitivity(-1));
}

void tst_PeripheralValues::in7Source_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("input");
    // 8 inputs, one expand input listed as switcher input 12.
    QTest::newRow("first") << 0 << true << 0u;
    QTest::newRow("last input") << 7 << true << 7u;
    QTest::newRow("expand") << 8 << true << 12u;
    QTest::newRow("beyond") << 9 << false << 0u;
    // -1 is what a Qt combo box reports when nothing is chosen.
    QTest::newRow("none") << -1 << false << 0u;
}

void tst_PeripheralValues::in7Source()
{
    QFETCH(int, entry);
    QFETCH(bool, valid);
    QFETCH(quint32, input);
    const SourceList list{8, 1, 12};
    quint32 out = 0;
    QCOMPARE(sourceInputOf(entry, list, out), valid);
    // The output is compared only for valid entries, so nothing is promised here about its value
    // after a refusal.
    if (valid)
        QCOMPARE(out, input);
}

// The reverse of the test above: from the routed input back to the list entry, with -1 when the
// list has no such input. Input 12 is entry 8 as long as an expand input exists. Input 10 lies
// between the two ranges and matches neither.
void tst_PeripheralValues::in7SyncEntry_data()
{
    QTest::addColumn<quint32>("routed");
    QTest::addColumn<int>("expandCount");
    QTest::addColumn<int>("entry");
    QTest::newRow("input 3") << 3u << 1 << 3;
    QTest::newRow("expand card input") << 12u << 1 << 8;
    QTest::newRow("other input beyond") << 10u << 1 << -1;
    QTest::newRow("expand input without a card") << 12u << 0 << -1;
    QTest::newRow("no input") << 0xFFu << 1 << -1;
}

void tst_PeripheralValues::in7SyncEntry()
{
    QFETCH(quint32, routed);
    QFETCH(int, expandCount);
    QFETCH(int, entry);
    QCOMPARE(sourceEntryOf(routed, SourceList{8, quint32(expandCount), 12}), entry);
}

// Sixteen outputs are numbered 0 to 15, so the count itself is the first number refused.
void tst_PeripheralValues::feedOutputOnlyBelowTheOutputCount_data()
{
    QTest::addColumn<quint32>("feed");
    QTest::addColumn<bool>("usable");
    QTest::newRow("0") << 0u << true;
    QTest::newRow("last output") << 15u << true;
    QTest::newRow("output count") << 16u << false;
    QTest::newRow("255 would be every output") << 255u << false;
}

void tst_PeripheralValues::feedOutputOnlyBelowTheOutputCount()
{
    QFETCH(quint32, feed);
    QFETCH(bool, usable);
    QCOMPARE(feedOutputUsable(feed, 16), usable);
}

// No application object is created: the functions tested here are plain calculations that need
// neither widgets nor an event loop.
QTEST_APPLESS_MAIN(tst_PeripheralValues)
#include "tst_peripheral_values.moc"
