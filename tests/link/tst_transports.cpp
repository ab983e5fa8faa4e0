/*
 * Runs the serial and TCP transports on their own, the first against a pseudo-terminal and the
 * second against a loopback peer. A test connects, queues frames together with the reply or gap
 * each has to wait for, and posts a send request; the outcome is read at the far end and from what
 * the rig recorded. The service works in another thread, so results are waited for and not read
 * straight after a request. A failed connect or a stopped thread must close the queues and drop
 * what they hold, and several tests depend on that.
 */
#include <QtTest>

#include "tests/support/ActingLink.h"
#include "tests/support/LinkTestKit.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace linktest;

namespace {
// Turns hex text into bytes: "7b7b95" gives the three bytes 7b, 7b and 95.
QByteArray hex(const char *t) { return QByteArray::fromHex(QByteArray(t)); }

// A serial port transport with its own queues in its own thread.
class SerialRig : public QObject
{
public:
    // The connections are made before the thread starts, so no signal is missed. Writes, time-outs
    // and receive signals are handled directly in the emitting thread, which keeps their time
    // stamps free of delays in the test's event loop. The statuses go to the rig itself, in the
    // test's thread, so a plain list is enough for them.
    SerialRig()
    {
        service.attachToThread(&thread);
        connect(&service, &ServiceSerialPort::SGL_UpdateSendData_SerialPort, &service,
                [this](const QByteArray &b) { writes.add(b); }, Qt::DirectConnection);
        connect(&service, &ServiceSerialPort::SGL_WaitReplyTimeout_SerialPort, &service,
                [this](const QByteArray &b) { timeouts.add(b); }, Qt::DirectConnection);
        connect(&service, &ServiceSerialPort::SGL_UpdateRecvData_SerialPort, &service,
                [this] { ++receiveSignals; }, Qt::DirectConnection);
        connect(&service, &ServiceSerialPort::SGL_ConnectStatus_SerialPort, this,
                [this](bool ok, int code) { statuses << qMakePair(ok, code); });
        thread.start();
    }
    // Stops the thread before any member is destroyed, as the service may still be running in it.
    ~SerialRig() override { stopTransportThread(thread); }

    // Posts the open request and returns at once. The outcome turns up later as an entry in
    // statuses, so a test has to wait for it.
    void open(const QString &name)
    {
        QMetaObject::invokeMethod(&service, "SLT_SyncConnect_SerialPort", Qt::QueuedConnection,
                                  Q_ARG(QString, name), Q_ARG(QString, QStringLiteral("115200")),
                                  Q_ARG(QString, QStringLiteral("8")), Q_ARG(QString, QStringLiteral("0")),
                                  Q_ARG(QString, QStringLiteral("1")), Q_ARG(QString, QStringLiteral("0")));
    }
    void kick() { QMetaObject::invokeMethod(&service, "SLT_RealSendData_SerialPort", Qt::QueuedConnection); }

    // Declared ahead of the service, which is built on a reference to it: members are destroyed in
    // reverse order, so the queues outlive the service.
    TransportQueues queues;
    QThread thread;
    ServiceSerialPort service{queues};
    StampLog writes;
    StampLog timeouts;
    // Atomic because it is raised in the service's thread and read in the test's.
    std::atomic<int> receiveSignals{0};
    QList<QPair<bool, int>> statuses;
};

// The far end of a pseudo-terminal: the transport opens the slave side.
struct PtyPair
{
    // Stays -1 until a terminal is opened, which is how the destructor knows that there is nothing
    // to close.
    int master = -1;
    QString slavePath;
    bool open()
    {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process. The
        // slave side can be opened only after grantpt and unlockpt have succeeded.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        const char *name = ptsname(master);
        if (!name)
            return false;
        // Copied at once, since ptsname may return a static buffer that a later call overwrites.
        slavePath = QString::fromLocal8Bit(name);
        return true;
    }
    ~PtyPair()
    {
        if (master >= 0)
            ::close(master);
    }
    // Collects what the transport wrote until `count` bytes arrived.
    QByteArray read(int count, int timeoutMs = 3000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < count && t.elapsed() < timeoutMs) {
            // Keeps the test's own events running while it waits, so queued statuses still get
            // delivered.
            QCoreApplication::processEvents();
            pollfd p{master, POLLIN, 0};
            // Waits at most 10 ms per round, so the time limit is checked often. A read takes
            // whatever is there: the result can be longer than count, and it is shorter when the
            // time runs out.
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, int(n));
            }
        }
        return got;
    }
    // A short write counts as a failure too. QVERIFY leaves just this helper, so the calling test
    // goes on after the failure is recorded.
    void write(const QByteArray &b) { QVERIFY(::write(master, b.constData(), size_t(b.size())) == b.size()); }
};
}

class tst_Transports : public QObject
{
    Q_OBJECT
private slots:
    void serialOpensAndAnswers_data();
    void serialOpensAndAnswers();
    void serialOpenFailure_data();
    void serialOpenFailure();
    void serialPeerGoneIsRecorded();
    void slowThreadIsWaitedFor();

    void tcpConnectAndExchange();
    void tcpRefusedConnectDropsEarlierCommands();
    void tcpPeerDropsAndNextSendReconnects();
    void tcpFailedReconnectReportedPerSend();
    void tcpDisconnectDropsQueuedCommands();
};

void tst_Transports::serialOpensAndAnswers_data()
{
    QTest::addColumn<bool>("fullPath");
    QTest::newRow("full /dev/pts path") << true;
    QTest::newRow("name below /dev") << false;
}

void tst_Transports::serialOpensAndAnswers()
{
    QFETCH(bool, fullPath);
    PtyPair pty;
    if (!pty.open())
        QSKIP("no pseudo-terminals on this machine");
    SerialRig rig;
    // The second row cuts off the five characters of "/dev/": "/dev/pts/3" becomes "pts/3", and
    // the transport has to find the device from that.
    rig.open(fullPath ? pty.slavePath : pty.slavePath.mid(int(strlen("/dev/"))));
    QTRY_COMPARE(rig.statuses.size(), 1);
    QCOMPARE(rig.statuses.first(), qMakePair(true, 0));
    QVERIFY(rig.service.isConnected());

    const QByteArray a = switcherFrame(0x95, hex("000000"));
    const QByteArray b = switcherFrame(0x12, hex("00"));
    // The first command holds back the second until its reply comes or 2000 ms have passed. That b
    // arrives soon after the answer proves that the answer ended the wait.
    queueCommand(rig.queues, a, awaiting(hex("7b7b95"), 2000, true));
    queueCommand(rig.queues, b, withGap(0));
    rig.kick();
    QCOMPARE(pty.read(a.size()), a);
    // The answer arrives in pieces, with noise in front, and ends the wait.
    const QByteArray answer = switcherFrame(0x95, hex("01000408081000"));
    pty.write(hex("00ff") + answer.left(3));
    QTest::qWait(20);
    pty.write(answer.mid(3));
    QCOMPARE(pty.read(b.size()), b);
    const auto w = rig.writes.items();
    QCOMPARE(w.size(), 2);
    QVERIFY(w[1].ns - w[0].ns < qint64(1900) * 1000000); // well before the 2000 ms time-out
    // The answer was written in two pieces but is announced once, as a whole frame. The two noise
    // bytes in front must not show up in the stored data.
    QTRY_COMPARE(rig.receiveSignals.load(), 1);
    std::deque<QueueNode> got;
    QVERIFY(linktest::takeAllReceived(rig.queues, got));
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got.front().data, answer);
    QCOMPARE(rig.timeouts.count(), 0);

    // No disconnect is requested here: the end of the thread alone has to close the port and the
    // queues.
    rig.thread.quit();
    QVERIFY(rig.thread.wait(2000));
    QVERIFY(!rig.service.isConnected());
    QVERIFY(!rig.queues.isOpen());
}

void tst_Transports::serialOpenFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing full path") << QStringLiteral("/dev/no-such-serial-port-mc");
    QTest::newRow("missing plain name") << QStringLiteral("ttyNoSuchPortMc");
    QTest::newRow("empty name") << QString();
}

void tst_Transports::serialOpenFailure()
{
    QFETCH(QString, name);
    SerialRig rig;
    // Opened by hand so that a command is already waiting when the open attempt fails.
    rig.queues.open();
    queueCommand(rig.queues, switcherFrame(0x12, hex("00")), withGap(0));
    rig.open(name);
    QTRY_COMPARE(rig.statuses.size(), 1);
    // A missing path, a missing plain name and an empty name all have to end in this same status.
    QCOMPARE(rig.statuses.first(), qMakePair(false, 3));
    QVERIFY(!rig.service.isConnected());
    QVERIFY(!rig.queues.isOpen()); // what was queued before is never sent
}

void tst_Transports::serialPeerGoneIsRecorded()
{
    // Kept on the heap so that the far end can be closed in the middle of the test by deleting it.
    auto *pty = new PtyPair;
    if (!pty->open())
        QSKIP("no pseudo-terminals on this machine");
    SerialRig rig;
    rig.open(pty->slavePath);
    QTRY_COMPARE(rig.statuses.size(), 1);
    QCOMPARE(rig.statuses.first(), qMakePair(true, 0));
    // 255 is what the service holds before any error; the wait below looks for a change from it.
    QCOMPARE(rig.service.lastErrorCode(), 255);
    delete pty; // the far end goes away: the error is kept, the link stays up
    QTRY_VERIFY(rig.service.lastErrorCode() != 255);
    QVERIFY(rig.service.isConnected());
    // A command then ends by its time-out.
    queueCommand(rig.queues, switcherFrame(0x12, hex("00")), awaiting(hex("7b7b11"), 100, true));
    rig.kick();
    QTRY_COMPARE(rig.timeouts.count(), 1);
}

void tst_Transports::slowThreadIsWaitedFor()
{
    QThread thread;
    QObject worker;
    worker.moveToThread(&thread);
    std::atomic<bool> done{false};
    thread.start();
    QMetaObject::invokeMethod(&worker, [&] {
        QThread::msleep(300); // a blocking connect, a slow device
        done = true;
    }, Qt::QueuedConnection);
    // Gives the worker time to enter its 300 ms sleep, so the stop request meets a busy thread.
    QTest::qWait(20);
    // The 50 ms limit is overrun on purpose. The false result reports the delay, but the call must
    // not return before the thread has ended, or a caller could destroy objects that are still in
    // use.
    QVERIFY(!stopTransportThread(thread, 50)); // slower than its wait...
    QVERIFY(done.load());                       // ...yet really finished on return
    QVERIFY(thread.isFinished());
}

void tst_Transports::tcpConnectAndExchange()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    TcpRig rig;
    rig.connectTo(peer.port());
    QTRY_COMPARE(rig.statuses.size(), 1);
    QCOMPARE(rig.statuses.first(), qMakePair(true, 0));
    QCOMPARE(rig.service.lastErrorCode(), int(ServiceTcpClient::kNoError));
    // The peer answers with code 0x11, and the pattern 7b7b11 waits for that code, not for the
    // 0x12 that was sent.
    peer.reply = [](const QByteArray &) { return switcherFrame(0x11, QByteArray(4, 0)); };
    queueCommand(rig.queues, switcherFrame(0x12, hex("00")), awaiting(hex("7b7b11"), 2000, true));
    rig.kick();
    QTRY_COMPARE(rig.receiveSignals.load(), 1);
    QCOMPARE(peer.connections, 1);
}

void tst_Transports::tcpRefusedConnectDropsEarlierCommands()
{
    LoopbackPeer closed;
    // The port lies outside the range from which the system picks local ports. Once it is closed,
    // no outgoing connection is given it by chance, and the connect is reliably refused.
    QVERIFY(closed.listenBelowEphemeralRange());
    const quint16 port = closed.port();
    closed.stopListening();

    TcpRig rig;
    rig.queues.open();
    const QByteArray early = switcherFrame(0x12, hex("00"));
    queueCommand(rig.queues, early, withGap(0));
    rig.connectTo(port);
    QTRY_COMPARE(rig.statuses.size(), 1);
    QCOMPARE(rig.statuses.first(), qMakePair(false, 5));
    QVERIFY(!rig.service.isConnected());
    QVERIFY(!rig.queues.isOpen());

    // A later successful connect does not send what was queued before.
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    rig.connectTo(peer.port());
    QTRY_COMPARE(rig.statuses.size(), 2);
    QCOMPARE(rig.statuses.last(), qMakePair(true, 0));
    // The link is up now, so this request would send the early command if the queue still held it.
    rig.kick();
    QTest::qWait(200);
    QCOMPARE(peer.arrivals.count(), 0);
}

void tst_Transports::tcpPeerDropsAndNextSendReconnects()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    TcpRig rig;
    rig.connectTo(peer.port());
    QTRY_COMPARE(rig.statuses.size(), 1);
    QTRY_COMPARE(peer.connections, 1);

    // Half a frame, then the link drops: the rest of that frame must not be
    // joined to what the new connection brings.
    const QByteArray old = switcherFrame(0x11, QByteArray(20, 1));
    peer.sendToClients(old.left(10));
    // Time for the half frame to be read before the connection is dropped.
    QTest::qWait(50);
    peer.dropClients();
    // The drop has to be noticed before the next send, or the command could still be written to
    // the old connection.
    QTRY_VERIFY(rig.service.lastErrorCode() != ServiceTcpClient::kNoError);

    const QByteArray fresh = switcherFrame(0x11, QByteArray(4, 2));
    // The answer on the new connection starts with the missing rest of the old frame. If the first
    // 10 bytes were kept across the drop, the two parts would make a whole frame and two frames
    // would be received instead of one.
    peer.reply = [&](const QByteArray &) { return old.mid(10) + fresh; };
    const QByteArray cmd = switcherFrame(0x12, hex("00"));
    queueCommand(rig.queues, cmd, awaiting(hex("7b7b11"), 2000, true));
    rig.kick();
    // The test does not ask for a new connection; the send request alone has to bring it about.
    QTRY_COMPARE(peer.connections, 2);
    QTRY_COMPARE(peer.arrivals.count(), 1);
    QCOMPARE(peer.arrivals.items().first().bytes, cmd);
    QTRY_COMPARE(rig.receiveSignals.load(), 1);
    QTest::qWait(50);
    std::deque<QueueNode> got;
    QVERIFY(linktest::takeAllReceived(rig.queues, got));
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got.front().data, fresh);
    QCOMPARE(rig.service.lastErrorCode(), int(ServiceTcpClient::kNoError));
    // A reconnect that succeeds is not reported and just clears the last error. The next test
    // covers one that fails.
    QVERIFY(rig.reconnectResults.isEmpty());
    QCOMPARE(rig.timeouts.count(), 0);
}

void tst_Transports::tcpFailedReconnectReportedPerSend()
{
    LoopbackPeer peer;
    QVERIFY(peer.listenBelowEphemeralRange());
    TcpRig rig;
    rig.connectTo(peer.port());
    QTRY_COMPARE(rig.statuses.size(), 1);
    QTRY_COMPARE(peer.connections, 1);
    // Listening stops before the client is dropped, so a reconnect attempt cannot find the port
    // still open.
    peer.stopListening();
    peer.dropClients();
    QTRY_VERIFY(rig.service.lastErrorCode() != ServiceTcpClient::kNoError);

    queueCommand(rig.queues, switcherFrame(0x12, hex("00")), awaiting(hex("7b7b11"), 300, true));
    rig.kick();
    QTRY_COMPARE(rig.reconnectResults.size(), 1);
    QCOMPARE(rig.reconnectResults.first(), false);
    // The command written nowhere still ends by its time-out.
    QTRY_COMPARE(rig.timeouts.count(), 1);
    // The send attempt that follows the time-out may try again by itself;
    // once that has settled, every further send attempt reports one more
    // failed reconnect.
    QTest::qWait(300);
    const int before = rig.reconnectResults.size();
    rig.kick();
    QTRY_COMPARE(rig.reconnectResults.size(), before + 1);
    for (bool ok : rig.reconnectResults)
        QCOMPARE(ok, false);
}

void tst_Transports::tcpDisconnectDropsQueuedCommands()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    TcpRig rig;
    rig.connectTo(peer.port());
    QTRY_COMPARE(rig.statuses.size(), 1);
    QList<QByteArray> cmds;
    for (int i = 0; i < 3; ++i) {
        cmds << switcherFrame(0x02, QByteArray(1, char(i)));
        // The gap of 3000 ms after each command lets the first one out and keeps the other two in
        // the queue until the stop below.
        queueCommand(rig.queues, cmds.last(), withGap(3000));
    }
    rig.kick();
    QTRY_COMPARE(peer.arrivals.count(), 1);
    rig.stop();
    QVERIFY(!rig.service.isConnected());
    QVERIFY(!rig.queues.isOpen());
    QCOMPARE(rig.queues.sendCount(), 0);
    QTRY_COMPARE(peer.connections, 1);

    rig.restart();
    rig.connectTo(peer.port());
    QTRY_COMPARE(rig.statuses.size(), 2);
    QCOMPARE(rig.statuses.last(), qMakePair(true, 0));
    const QByteArray next = switcherFrame(0x12, hex("00"));
    queueCommand(rig.queues, next, withGap(0));
    rig.kick();
    QTRY_COMPARE(peer.arrivals.count(), 2);
    // Commands leave in queue order, so one left over from the first link would arrive ahead of
    // next and take its place in the list. The extra wait catches one that comes after it.
    QTest::qWait(600);
    const auto arrived = peer.arrivals.items();
    QCOMPARE(arrived.size(), 2);
    QCOMPARE(arrived[0].bytes, cmds[0]);
    QCOMPARE(arrived[1].bytes, next);
}

QTEST_GUILESS_MAIN(tst_Transports)
#include "tst_transports.moc"
