#include <QtTest>

#include "tests/support/ActingLink.h"
#include "link/transport/SwitcherSend.h"
#include "tests/support/LinkTestKit.h"

using namespace linktest;

namespace {
QByteArray hex(const char *t) { return QByteArray::fromHex(QByteArray(t)); }

void queueFrame(const QByteArray &frame, const CommandDescriptor &d)
{
    queueSwitcherCommand(reinterpret_cast<const quint8 *>(frame.constData()), quint32(frame.size()), d);
}

bool connectTcp(SwitcherLink &link, LoopbackPeer &peer)
{
    QSignalSpy result(&link, &SwitcherLink::tcpConnectResult);
    link.connectTcp(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    return result.wait(3000) && result.first().at(0).toBool();
}
}

// The link owner: a fresh service per connection, only live links asked to
// send, and nothing reported for a link that is gone.
class tst_SwitcherLink : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(!tcpClientQueues.isOpen());
        QVERIFY(!serialPortQueues.isOpen());
    }

    void freshServicePerConnection()
    {
        LoopbackPeer peer;
        QVERIFY(peer.listen());
        SwitcherLink link;
        QCOMPARE(link.state(), LinkState::None);
        QVERIFY(!linktest::linkThreadRuns(link, "tcp link") && !linktest::linkThreadRuns(link, "serial link") && !link.isModuleRunning());
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(connectTcp(link, peer));
            QCOMPARE(link.state(), LinkState::Tcp);
            QCOMPARE(int(LinkStatus::state()), 2);
            QVERIFY(linktest::linkThreadRuns(link, "tcp link"));
            QVERIFY(!linktest::linkThreadRuns(link, "serial link"));
            queueFrame(switcherFrame(Cmd::ReadRouteTable, hex("00")), withGap(0));
            link.requestSend();
            QTRY_COMPARE(peer.arrivals.count(), round);
            QCOMPARE(peer.connections, round);
            link.disconnectLink();
            QCOMPARE(link.state(), LinkState::None);
            QVERIFY(!linktest::linkThreadRuns(link, "tcp link"));
            QVERIFY(!tcpClientQueues.isOpen());
        }
        // A second connect while a link is up changes nothing.
        QVERIFY(connectTcp(link, peer));
        link.connectSerial(QStringLiteral("/nonexistent"), "115200", "8", "0", "1", "0");
        QCOMPARE(link.state(), LinkState::Tcp);
        QVERIFY(!linktest::linkThreadRuns(link, "serial link"));
        link.disconnectLink();
    }

    // Send requests reach only links that are up: without a link there is
    // no switcher service to post to, and the module link gets its own.
    void sendRequestsOnlyToLiveLinks()
    {
        SwitcherLink link;
        for (int i = 0; i < 1000; ++i)
            link.requestSend();
        QVERIFY(!linktest::linkThreadRuns(link, "tcp link"));
        QVERIFY(!linktest::linkThreadRuns(link, "serial link"));
        QVERIFY(!link.isModuleRunning());

        LoopbackPeer peer;
        QVERIFY(peer.listen());
        QVERIFY(connectTcp(link, peer));
        link.startModuleLink();
        QTRY_VERIFY(link.isModuleRunning());
        QSignalSpy sent(&link, &SwitcherLink::frameSent);
        queueFrame(switcherFrame(Cmd::ReadRouteTable, hex("00")), withGap(0));
        for (int i = 0; i < 100; ++i)
            link.requestSend();
        QTRY_COMPARE(peer.arrivals.count(), 1);
        QVERIFY(!linktest::linkThreadRuns(link, "serial link"));
        QCOMPARE(sent.count(), 1);
        link.disconnectLink();
    }

    // Queueing a command wakes the link: nobody calls requestSend, and every
    // frame of a burst leaves, in the order it was queued, whichever entry
    // queued it.
    void queueingWakesTheLink_data()
    {
        QTest::addColumn<int>("commands");
        QTest::addColumn<bool>("raw");
        QTest::newRow("one command") << 1 << false;
        QTest::newRow("a burst of commands") << 20 << false;
        QTest::newRow("raw frames") << 5 << true;
    }

    void queueingWakesTheLink()
    {
        QFETCH(int, commands);
        QFETCH(bool, raw);
        LoopbackPeer peer;
        QVERIFY(peer.listen());
        SwitcherLink link;
        QVERIFY(connectTcp(link, peer));
        QList<QByteArray> queued;
        for (int i = 0; i < commands; ++i) {
            const QByteArray frame = switcherFrame(Cmd::ReadRouteTable, QByteArray(1, char(i)));
            queued.append(frame);
            if (raw)
                QVERIFY(SwitcherLink::queueRawFrame(frame));
            else
                queueFrame(frame, withGap(0));
        }
        QTRY_COMPARE_WITH_TIMEOUT(peer.arrivals.count(), commands, 5000 + commands * 200);
        QList<QByteArray> arrived;
        for (const Stamped &s : peer.arrivals.items())
            arrived.append(s.bytes);
        QCOMPARE(arrived, queued);
        link.disconnectLink();
    }

    // A reply time-out already on its way when the link is disconnected is
    // not reported: no stale "Unable to communicate" box for a gone link.
    void timeoutOfGoneLinkIsDropped_data()
    {
        QTest::addColumn<bool>("disconnectFirst");
        QTest::addColumn<int>("reports");
        QTest::newRow("link still up") << false << 1;
        QTest::newRow("disconnected meanwhile") << true << 0;
    }

    void timeoutOfGoneLinkIsDropped()
    {
        QFETCH(bool, disconnectFirst);
        QFETCH(int, reports);
        LoopbackPeer peer; // never answers
        QVERIFY(peer.listen());
        SwitcherLink link;
        QVERIFY(connectTcp(link, peer));
        QSignalSpy timedOut(&link, &SwitcherLink::replyTimedOut);
        queueFrame(switcherFrame(Cmd::IdentifyDevice, hex("000000")), awaiting(hex("7b7b95"), 50, true));
        link.requestSend();
        // The GUI thread is busy while the service times out and posts its report.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 1500 && peer.arrivals.count() == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QCOMPARE(peer.arrivals.count(), 1);
        QThread::msleep(400);
        if (disconnectFirst)
            link.disconnectLink();
        QTest::qWait(300);
        QCOMPARE(timedOut.count(), reports);
        link.disconnectLink();
    }

    // Builders are pure: the frame and its descriptor come back whether or
    // not a link is up; only the submit step needs one.
    void buildersArePureSubmitNeedsALink()
    {
        const SwitcherBuilt built = buildSwitch(1, 2);
        QVERIFY(built.ok());
        QCOMPARE(built.frame, switcherFrame(Cmd::Switch, hex("0102")));
        QCOMPARE(built.descriptor.replyTimeoutMs, 2000u);
        QCOMPARE(built.descriptor.pattern0.left(int(built.descriptor.len0)), hex("7b7b11"));
        QVERIFY(!submitSwitcherCommand(built));
        QVERIFY(!cmdSwitch(1, 2));
        QVERIFY(!buildWriteSerialNumber(nullptr, 0).ok()); // the guard refuses
        QVERIFY(!submitSwitcherCommand(SwitcherBuilt()));

        LoopbackPeer peer;
        QVERIFY(peer.listen());
        SwitcherLink link;
        QVERIFY(connectTcp(link, peer));
        QVERIFY(submitSwitcherCommand(built));
        QCOMPARE(tcpClientQueues.sendCount(), 1);
        link.disconnectLink();
    }

    // A connect result that arrives after its link was given up is dropped.
    void connectResultOfGoneLinkIsDropped()
    {
        LoopbackPeer peer;
        QVERIFY(peer.listen());
        SwitcherLink link;
        QSignalSpy result(&link, &SwitcherLink::tcpConnectResult);
        link.connectTcp(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), QString::number(peer.port()));
        QTRY_VERIFY(linktest::linkThreadRuns(link, "tcp link"));
        QThread::msleep(300); // the result is posted meanwhile
        link.disconnectLink();
        QTest::qWait(200);
        QCOMPARE(result.count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_SwitcherLink)
#include "tst_switcher_link.moc"
