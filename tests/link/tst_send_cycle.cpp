/*
 * Runs queued commands over a loopback connection and checks, from time stamps, when the link
 * writes each one. A test tells the peer what to answer, queues commands with descriptors that
 * give a gap or a reply to await, then kicks the rig. Time stamps of the writes on the sending
 * side are compared with the frames that arrived at the peer, the reported timeouts and the
 * receive list. The reply rule and its delay have to be set before the kick, since the first
 * command may be answered straight after it.
 */
#include <QtTest>

#include "tests/support/ActingLink.h"
#include "tests/support/LinkTestKit.h"

using namespace linktest;

namespace {
QByteArray hex(const char *t) { return QByteArray::fromHex(QByteArray(t)); }
// Nanoseconds in a millisecond: the stamps are in nanoseconds, the limits in the tests in
// milliseconds.
constexpr qint64 kMs = 1000000;

// Every write follows the previous one by at least the 50 ms pause.
bool gapsAtLeast50ms(const QList<Stamped> &writes, QString *why)
{
    for (int i = 1; i < writes.size(); ++i) {
        const qint64 gap = writes[i].ns - writes[i - 1].ns;
        if (gap < 50 * kMs) {
            *why = QStringLiteral("writes %1 and %2 only %3 us apart").arg(i - 1).arg(i).arg(gap / 1000);
            return false;
        }
    }
    return true;
}
}

// Qt Test runs init and cleanup around every test function and every data row, so each row starts
// with its own peer, connection and empty records. A private slot would be run as a test, which is
// why connectRig is declared outside the slots. The slots ending in _data supply the rows of the
// test with the same name.
class tst_SendCycle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void replyEndsWait_data();
    void replyEndsWait();
    void gapKeptWhenNoReplyAwaited();
    void timeoutDropsOnceAndReportsWhenAsked_data();
    void timeoutDropsOnceAndReportsWhenAsked();
    void oneCommandInFlight();
    void lateReplyIsReceivedButChangesNothing();
    void sentEchoesPrecedeTheirReplies();
    void withdrawnCommandsNeverLeave();

private:
    void connectRig();
    LoopbackPeer *peer = nullptr;
    TcpRig *rig = nullptr;
};

// A failed listen returns before a rig exists; the pointer is then still null, which delete
// accepts.
void tst_SendCycle::init()
{
    peer = new LoopbackPeer;
    QVERIFY(peer->listen());
    rig = new TcpRig;
    connectRig();
}

void tst_SendCycle::cleanup()
{
    delete rig;
    rig = nullptr;
    delete peer;
    peer = nullptr;
}

// A failed check returns from this helper only, not from its caller. init calls it last, so
// nothing there runs on after a failed connect.
void tst_SendCycle::connectRig()
{
    rig->connectTo(peer->port());
    QTRY_COMPARE(rig->statuses.size(), 1);
    QCOMPARE(rig->statuses.first(), qMakePair(true, 0));
}

void tst_SendCycle::replyEndsWait_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<bool>("acceptAny");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("endsWait");

    // The prefix covers the two start bytes, the command 0x49, the length 4 and three of the four
    // payload bytes. The payload 05300301 therefore matches whatever its last byte is, while
    // 05300401 fails on the last byte compared, 04 against 03.
    const QByteArray freezePrefix = hex("7b7b490405300" "3");
    QTest::newRow("route table answers a switch") << hex("7b7b11") << false
                                                  << switcherFrame(0x11, QByteArray(160, 1)) << true;
    QTest::newRow("whole prefix, longer frame") << freezePrefix << false << switcherFrame(0x49, hex("05300301")) << true;
    QTest::newRow("near miss in the last prefix byte") << freezePrefix << false << switcherFrame(0x49, hex("05300401")) << false;
    QTest::newRow("other command") << hex("7b7b11") << false << switcherFrame(0x01, hex("0203")) << false;
    // These frames have another layout, without the 7b7b start. The first ten bytes of the
    // acknowledgement equal the prefix and the two after it are not compared; in the next row the
    // ninth byte is 01 instead of 00.
    QTest::newRow("audio acknowledgement") << hex("b32100e02b0101000000") << false << hex("b32100e02b010100000018fc") << true;
    QTest::newRow("audio ack of another channel") << hex("b32100e02b0101000000") << false << hex("b32100e02b010100010018fc") << false;
    // The prefix of twenty zeros matches neither frame, so under acceptAny only the length tells
    // these two rows apart.
    QTest::newRow("any reply, long enough") << QByteArray(20, 0) << true << switcherFrame(0x7F, QByteArray(20, 5)) << true;
    QTest::newRow("any reply, too short") << QByteArray(20, 0) << true << switcherFrame(0x7F, QByteArray(4, 5)) << false;
}

void tst_SendCycle::replyEndsWait()
{
    QFETCH(QByteArray, prefix);
    QFETCH(bool, acceptAny);
    QFETCH(QByteArray, reply);
    QFETCH(bool, endsWait);

    constexpr quint32 kTimeoutMs = 1000;
    const QByteArray a = switcherFrame(0x12, hex("00"));
    const QByteArray b = switcherFrame(0x96, hex("0001"));
    // Only the first command is answered, so the receive list ends up with exactly one frame in
    // every row.
    peer->reply = [&](const QByteArray &f) { return f == a ? reply : QByteArray(); };
    CommandDescriptor d = awaiting(prefix, kTimeoutMs, true);
    d.acceptAnyReply = acceptAny ? 1 : 0;
    queueCommand(rig->queues, a, d);
    queueCommand(rig->queues, b, withGap(0));
    rig->kick();

    QTRY_COMPARE_WITH_TIMEOUT(peer->arrivals.count(), 2, 5000);
    const auto writes = rig->writes.items();
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes[0].bytes, a);
    QCOMPARE(writes[1].bytes, b);
    const qint64 gap = writes[1].ns - writes[0].ns;
    QString why;
    QVERIFY2(gapsAtLeast50ms(writes, &why), qPrintable(why));
    // A matching reply lets the second command go before the 1000 ms timeout is up. Otherwise the
    // full timeout passes and the 50 ms pause comes on top, so the gap is at least 1050 ms.
    if (endsWait)
        QVERIFY2(gap < qint64(kTimeoutMs) * kMs, qPrintable(QString::number(gap / kMs)));
    else
        QVERIFY2(gap >= qint64(kTimeoutMs + 50) * kMs, qPrintable(QString::number(gap / kMs)));
    QCOMPARE(rig->timeouts.count(), endsWait ? 0 : 1);
    // The reply, matching or not, is on the receive list for the decoders.
    QTRY_COMPARE(rig->queues.receiveCount(), 1);
    std::deque<QueueNode> received;
    QVERIFY(linktest::takeAllReceived(rig->queues, received));
    QCOMPARE(received.front().data, reply);
}

void tst_SendCycle::gapKeptWhenNoReplyAwaited()
{
    const QByteArray a = switcherFrame(0x02, hex("00"));
    const QByteArray b = switcherFrame(0x44, hex("0001"));
    const QByteArray c = switcherFrame(0x47, hex("0000"));
    // A reply to a command that does not wait does not shorten its gap.
    peer->reply = [&](const QByteArray &f) { return f == a ? f : QByteArray(); };
    queueCommand(rig->queues, a, withGap(300));
    queueCommand(rig->queues, b, withGap(0)); // raw console command
    queueCommand(rig->queues, c, withGap(0));
    rig->kick();
    QTRY_COMPARE_WITH_TIMEOUT(peer->arrivals.count(), 3, 5000);
    const auto w = rig->writes.items();
    QCOMPARE(w.size(), 3);
    // The 300 ms gap of the first command and the 50 ms pause add up: 300 + 50 = 350.
    QVERIFY(w[1].ns - w[0].ns >= 350 * kMs);
    QString why;
    QVERIFY2(gapsAtLeast50ms(w, &why), qPrintable(why));
    QVERIFY2(w[2].ns - w[1].ns < 1000 * kMs, "a gap of 0 lets the next command go after its own pause");
}

void tst_SendCycle::timeoutDropsOnceAndReportsWhenAsked_data()
{
    QTest::addColumn<bool>("report");
    QTest::newRow("reported") << true;
    QTest::newRow("silent") << false;
}

void tst_SendCycle::timeoutDropsOnceAndReportsWhenAsked()
{
    QFETCH(bool, report);
    const QByteArray a = switcherFrame(0x95, hex("000000"));
    const QByteArray b = switcherFrame(0x96, hex("0001"));
    // The peer has no reply rule here, so the wait can end only by its 200 ms timeout. The second
    // command awaits nothing and cannot add a timeout of its own.
    queueCommand(rig->queues, a, awaiting(hex("7b7b95"), 200, report));
    queueCommand(rig->queues, b, withGap(0));
    rig->kick();
    QTRY_COMPARE_WITH_TIMEOUT(peer->arrivals.count(), 2, 5000);
    // Longer than the 250 ms of one timeout and pause, so a retry on the same timing would show up
    // as a third arrival.
    QTest::qWait(400); // no retry comes later
    const auto arrived = peer->arrivals.items();
    QCOMPARE(arrived.size(), 2);
    QCOMPARE(arrived[0].bytes, a);
    QCOMPARE(arrived[1].bytes, b);
    const auto w = rig->writes.items();
    QVERIFY(w[1].ns - w[0].ns >= 250 * kMs);
    const auto t = rig->timeouts.items();
    QCOMPARE(t.size(), report ? 1 : 0);
    if (report)
        QCOMPARE(t.first().bytes, a);
}

void tst_SendCycle::oneCommandInFlight()
{
    peer->replyDelayMs = 150;
    // Byte 4 is the first payload byte, after two start bytes, command and length. Each reply thus
    // carries the number of its command, yet all four match the same awaited prefix.
    peer->reply = [](const QByteArray &f) { return switcherFrame(0x11, f.mid(4, 1)); };
    QList<QByteArray> commands;
    for (int i = 0; i < 4; ++i) {
        commands << switcherFrame(0x01, QByteArray(1, char(i)) + char(0xFF));
        queueCommand(rig->queues, commands.last(), awaiting(hex("7b7b11"), 2000, true));
    }
    for (int i = 0; i < 20; ++i) // relays while a command is in flight do nothing
        rig->kick();
    QTRY_COMPARE_WITH_TIMEOUT(peer->arrivals.count(), 4, 10000);
    const auto arrived = peer->arrivals.items();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(arrived[i].bytes, commands[i]);
    const auto w = rig->writes.items();
    QCOMPARE(w.size(), 4);
    for (int i = 1; i < 4; ++i) {
        // The next command waits for the reply (150 ms) and its own pause.
        QVERIFY2(w[i].ns - w[i - 1].ns >= 200 * kMs, qPrintable(QString::number((w[i].ns - w[i - 1].ns) / kMs)));
        // At the peer only the reply delay of 150 ms is required; the added pause is checked on
        // the sender's stamps above.
        QVERIFY(arrived[i].ns - arrived[i - 1].ns >= 150 * kMs);
    }
    // Four replies on the list; nobody took them, so one wake-up only.
    QTRY_COMPARE(rig->queues.receiveCount(), 4);
    QCOMPARE(rig->receiveSignals.load(), 1);
    QCOMPARE(rig->timeouts.count(), 0);
}

// The first command times out at 100 ms and the second is written at about 150 ms. The reply to
// the first comes at about 300 ms, inside the second one's wait of 500 ms. It starts with 7b7b11,
// not 7b7b95, so it must not end that wait, and both timeouts are reported.
void tst_SendCycle::lateReplyIsReceivedButChangesNothing()
{
    const QByteArray a = switcherFrame(0x12, hex("00"));
    const QByteArray b = switcherFrame(0x95, hex("000000"));
    peer->replyDelayMs = 300;
    peer->reply = [&](const QByteArray &f) { return f == a ? switcherFrame(0x11, QByteArray(8, 2)) : QByteArray(); };
    queueCommand(rig->queues, a, awaiting(hex("7b7b11"), 100, true));
    queueCommand(rig->queues, b, awaiting(hex("7b7b95"), 500, true));
    rig->kick();
    QTRY_COMPARE_WITH_TIMEOUT(rig->timeouts.count(), 2, 5000);
    QCOMPARE(rig->timeouts.items()[0].bytes, a);
    QCOMPARE(rig->timeouts.items()[1].bytes, b);
    QCOMPARE(rig->receiveSignals.load(), 1);
    QCOMPARE(rig->queues.receiveCount(), 1);
}

// With echoes on, every write is noted on the receive list before any reply
// to it can be, so the GUI sees writes and replies in the order they happened.
void tst_SendCycle::sentEchoesPrecedeTheirReplies()
{
    rig->queues.setSentEchoes(true);
    const QByteArray a = switcherFrame(0x12, hex("00"));
    const QByteArray reply = switcherFrame(0x11, QByteArray(16, 1));
    const QByteArray b = switcherFrame(0x02, hex("01"));
    peer->reply = [&](const QByteArray &f) { return f == a ? reply : QByteArray(); };
    queueCommand(rig->queues, a, awaiting(hex("7b7b11"), 1000, true));
    queueCommand(rig->queues, b, withGap(0));
    rig->kick();
    QTRY_COMPARE_WITH_TIMEOUT(peer->arrivals.count(), 2, 5000);
    // Three entries: the echo of the first write, its reply and the echo of the second write,
    // which gets no reply.
    QTRY_COMPARE(rig->queues.receiveCount(), 3);

    std::deque<QueueNode> got;
    QVERIFY(linktest::takeAllReceived(rig->queues, got, true));
    QCOMPARE(got.size(), size_t(3));
    QVERIFY(got[0].sentEcho);
    QCOMPARE(got[0].data, a);
    QVERIFY(!got[1].sentEcho);
    QCOMPARE(got[1].data, reply);
    QVERIFY(got[2].sentEcho);
    QCOMPARE(got[2].data, b);

    // Readers that want frames only never see the echoes.
    rig->queues.noteSent(a);
    rig->queues.enqueue(TransportQueues::List::Receive, reinterpret_cast<const quint8 *>(reply.constData()),
                        quint32(reply.size()), nullptr, 0);
    // Emptied so that the count below covers this take alone.
    got.clear();
    QVERIFY(linktest::takeAllReceived(rig->queues, got));
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got.front().data, reply);
    rig->queues.setSentEchoes(false);
}

// A sender takes back what it queued and the link has not written: the
// commands still on the send list and the one the transport has taken and
// is pausing before. None of them reaches the wire; what others queued goes.
void tst_SendCycle::withdrawnCommandsNeverLeave()
{
    // Marks this sender's commands; those of the others are queued with origin 0.
    const quint32 origin = newCommandOrigin();
    const auto enqueue = [&](const QByteArray &f, const CommandDescriptor &d, quint32 from) {
        rig->queues.enqueue(TransportQueues::List::Send, reinterpret_cast<const quint8 *>(f.constData()),
                            quint32(f.size()), &d, 0, nullptr, from);
    };
    // The taken command: withdrawn between the take and the write.
    const QByteArray recall = switcherFrame(0x03, hex("01"));
    enqueue(recall, withGap(1000), origin);
    // The test takes the command itself, in the transport's place and before any kick, which holds
    // it between take and write for as long as the checks need.
    QueueNode taken;
    QVERIFY(rig->queues.tryTakeSend(taken));
    QCOMPARE(rig->queues.withdraw(origin), 1);
    bool wrote = false;
    QVERIFY(!rig->queues.writeTaken([&] { wrote = true; }));
    QVERIFY(!wrote);
    // The command was counted by the first withdraw, so a second one finds nothing.
    QCOMPARE(rig->queues.withdraw(origin), 0);

    // Queued commands behind one that waits for its reply.
    const QByteArray waiting = switcherFrame(0x95, hex("000000"));
    const QByteArray read = switcherFrame(0x12, hex("00"));
    const QByteArray other = switcherFrame(0x96, hex("0001"));
    // Nothing answers this command, so its 3000 ms wait keeps the three behind it on the send list
    // while two of them are withdrawn. The remaining one follows after about 3050 ms, within the
    // 5000 ms allowed below.
    enqueue(waiting, awaiting(hex("7b7b95"), 3000, false), 0);
    enqueue(recall, withGap(0), origin);
    enqueue(other, withGap(0), 0);
    enqueue(read, withGap(0), origin);
    rig->kick();
    QTRY_COMPARE_WITH_TIMEOUT(peer->arrivals.count(), 1, 5000);
    QCOMPARE(rig->queues.withdraw(origin), 2);
    QTRY_COMPARE_WITH_TIMEOUT(peer->arrivals.count(), 2, 5000);
    QTRY_COMPARE(rig->queues.sendCount(), 0);
    const auto arrived = peer->arrivals.items();
    QCOMPARE(arrived.size(), 2);
    QCOMPARE(arrived[0].bytes, waiting);
    QCOMPARE(arrived[1].bytes, other);
}

// No GUI is needed, but the QTRY checks and qWait need the application object's event loop.
QTEST_GUILESS_MAIN(tst_SendCycle)
#include "tst_send_cycle.moc"
