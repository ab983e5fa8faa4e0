// The transports against the simulated switcher, over TCP and over its
// pseudo-terminal: real answers, split and coalesced answers, silence.
#include <QtTest>

#include "tests/support/ActingLink.h"
#include "tests/support/LinkTestKit.h"

#include "SimSwitcher.h"

using namespace linktest;

namespace {
QByteArray hex(const char *t) { return QByteArray::fromHex(QByteArray(t)); }
// Nanoseconds in a millisecond. The simulator stamps frames in nanoseconds, while the limits in
// the tests are written in milliseconds.
constexpr qint64 kMs = 1000000;

const QByteArray kIdentify = hex("7b7b9503000000887d7d");
const QByteArray kReadRoutes = hex("7b7b120100037d7d");

// Queues one identify and two route reads, each awaiting a reply, so a complete run leaves three
// answers in the receive list. The caller still has to wake the transport, by kick() or by the
// send slot.
void queueSyncStart(TransportQueues &q)
{
    queueCommand(q, kIdentify, awaiting(hex("7b7b95"), 1000, true));
    queueCommand(q, kReadRoutes, awaiting(hex("7b7b11"), 2000, true));
    queueCommand(q, kReadRoutes, awaiting(hex("7b7b11"), 2000, true));
}

// Measures from the end of one frame to the first byte of the next and wants at least 49 ms
// between them. With fewer than two frames the loop checks nothing, so tcpAnswers() compares the
// frame count first. A failed check returns from this helper, not from the test that called it.
void checkArrivalGaps(const QVector<sim::SimRecord> &frames)
{
    for (int i = 1; i < frames.size(); ++i)
        QVERIFY2(frames[i].firstByteNs - frames[i - 1].arrivalNs >= 49 * kMs,
                 qPrintable(QStringLiteral("frames %1 and %2 arrived %3 us apart").arg(i - 1).arg(i)
                                .arg((frames[i].firstByteNs - frames[i - 1].arrivalNs) / 1000)));
}
}

class tst_LinkWithSim : public QObject
{
    Q_OBJECT
private slots:
    void tcpAnswers_data();
    void tcpAnswers();
    void tcpSilenceTimesOut();
    void serialThroughSimPty();
};

void tst_LinkWithSim::tcpAnswers_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("normal") << 0;
    QTest::newRow("answers split into bytes") << 1;
    QTest::newRow("0x99 checksum") << 2;
}

void tst_LinkWithSim::tcpAnswers()
{
    QFETCH(int, mode);
    sim::SimSwitcher sw(sim::SimDeviceModel::make(16, 16));
    QVERIFY(sw.listenTcp());
    // Answers cut into single bytes: the transport may have to join several reads before the
    // awaited start, such as 7b 7b 95, can be matched.
    if (mode == 1)
        sw.setDefaultBehaviour(sim::SimBehaviour::split(1));
    if (mode == 2) {
        sim::SimBehaviour b;
        b.checksum = sim::SimBehaviour::Checksum::Wildcard99;
        sw.setDefaultBehaviour(b);
    }
    TcpRig rig;
    rig.connectTo(sw.tcpPort());
    QTRY_COMPARE(rig.statuses.size(), 1);
    QCOMPARE(rig.statuses.first(), qMakePair(true, 0));
    queueSyncStart(rig.queues);
    rig.kick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.queues.receiveCount(), 3, 5000);
    QCOMPARE(rig.receiveSignals.load(), 1); // one wake-up while nobody empties the list
    const auto frames = sw.frames();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0].bytes, kIdentify);
    QCOMPARE(frames[1].bytes, kReadRoutes);
    checkArrivalGaps(frames);
    std::deque<QueueNode> got;
    // Taken out only at this point, because the single wake-up checked above holds for a list that
    // nobody has emptied yet.
    QVERIFY(linktest::takeAllReceived(rig.queues, got));
    QCOMPARE(int(got.size()), 3);
    QVERIFY(got[0].data.startsWith(hex("7b7b95")));
    QVERIFY(got[1].data.startsWith(hex("7b7b11")));
    QCOMPARE(rig.timeouts.count(), 0);
}

void tst_LinkWithSim::tcpSilenceTimesOut()
{
    sim::SimSwitcher sw(sim::SimDeviceModel::make(16, 16));
    QVERIFY(sw.listenTcp());
    // 0x95 is the third byte of kIdentify, so the identify stays unanswered while the route read
    // behind it still gets its reply.
    sw.setBehaviour(0x95, sim::SimBehaviour::silentReply());
    TcpRig rig;
    rig.connectTo(sw.tcpPort());
    QTRY_COMPARE(rig.statuses.size(), 1);
    queueCommand(rig.queues, kIdentify, awaiting(hex("7b7b95"), 300, true));
    queueCommand(rig.queues, kReadRoutes, awaiting(hex("7b7b11"), 2000, true));
    rig.kick();
    // The one wake-up comes from the answered route read. By then the identify has run into its
    // timeout, so the timeout list can be checked without another wait.
    QTRY_COMPARE_WITH_TIMEOUT(rig.receiveSignals.load(), 1, 5000);
    QCOMPARE(rig.timeouts.count(), 1);
    QCOMPARE(rig.timeouts.items().first().bytes, kIdentify);
    const auto frames = sw.frames();
    QCOMPARE(frames.size(), 2);
    // The read may not overtake the silent identify: it waits out the 300 ms reply timeout and
    // then at least 40 ms more, hence 340.
    QVERIFY(frames[1].firstByteNs - frames[0].arrivalNs >= 340 * kMs);
}

void tst_LinkWithSim::serialThroughSimPty()
{
    sim::SimSwitcher sw(sim::SimDeviceModel::make(16, 16));
    if (!sw.openPty())
        QSKIP("no pseudo-terminals on this machine");
    TransportQueues queues;
    QThread thread;
    ServiceSerialPort service(queues);
    service.attachToThread(&thread);
    std::atomic<int> received{0};
    // A direct connection runs the lambda in the thread that emits, which is why the counter is
    // atomic.
    connect(&service, &ServiceSerialPort::SGL_UpdateRecvData_SerialPort, &service, [&] { ++received; },
            Qt::DirectConnection);
    QList<QPair<bool, int>> statuses;
    // With the test object as context, a status emitted in the service's thread is delivered
    // through this thread's event loop. The plain list is therefore touched by one thread only,
    // and QTRY_COMPARE keeps the loop running until it fills.
    connect(&service, &ServiceSerialPort::SGL_ConnectStatus_SerialPort, this,
            [&](bool ok, int code) { statuses << qMakePair(ok, code); });
    thread.start();
    // Queued, so that the slot runs in the service's own thread and not in the test's.
    QMetaObject::invokeMethod(&service, "SLT_SyncConnect_SerialPort", Qt::QueuedConnection,
                              Q_ARG(QString, sw.ptyPath()), Q_ARG(QString, QStringLiteral("115200")),
                              Q_ARG(QString, QStringLiteral("8")), Q_ARG(QString, QStringLiteral("0")),
                              Q_ARG(QString, QStringLiteral("1")), Q_ARG(QString, QStringLiteral("0")));
    QTRY_COMPARE(statuses.size(), 1);
    QCOMPARE(statuses.first(), qMakePair(true, 0));
    queueSyncStart(queues);
    QMetaObject::invokeMethod(&service, "SLT_RealSendData_SerialPort", Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(queues.receiveCount(), 3, 5000);
    QCOMPARE(received.load(), 1); // one wake-up while nobody empties the list
    checkArrivalGaps(sw.frames());
    // The thread has to end before the locals go out of scope: destroying a running QThread aborts
    // the program, and the lambdas refer to these locals.
    QVERIFY(stopTransportThread(thread));
}

QTEST_GUILESS_MAIN(tst_LinkWithSim)
#include "tst_link_with_sim.moc"
