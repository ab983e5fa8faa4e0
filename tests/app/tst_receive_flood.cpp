// A switcher that floods the link with valid frames: the receive list stays
// bounded, the window keeps serving its events, and a Disconnect or a
// termination request is honoured within a second. The flood comes from a
// loopback TCP peer through the real TCP transport, the window's drain and
// the reply decoder.
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include <csignal>

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/FloodPeer.h"

namespace {

constexpr int kFloodMs = 3000;
// What the operator may wait for a Disconnect or a termination to take effect.
constexpr qint64 kHonouredWithinMs = 1000;

QByteArray frame(quint8 mask) { return FloodPeer::ioStateFrames(mask + 1).right(FloodPeer::kIoStateFrameBytes); }

void put(TransportQueues &q, const QByteArray &bytes, bool *wake)
{
    q.enqueue(TransportQueues::List::Receive, reinterpret_cast<const quint8 *>(bytes.constData()),
              quint32(bytes.size()), nullptr, 0, wake);
}

// The largest number of entries the switcher link's receive list held,
// looked at every few milliseconds of the GUI thread.
struct ListWatch
{
    QTimer timer;
    int largest = 0;
    explicit ListWatch(TransportQueues &q)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &q] { largest = qMax(largest, q.receiveCount()); });
        timer.start(5);
    }
};

} // namespace

class tst_ReceiveFlood : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QStringList messages;

    // Connects the window's link to a flooding peer and lets it flood.
    void startFlood(Ui_Main &window, FloodPeer &peer)
    {
        QVERIFY(peer.listen());
        window.link().connectTcp(QString(), QStringLiteral("127.0.0.1"), QString::number(peer.port()));
        QTRY_VERIFY(peer.connected());
        QTRY_VERIFY(tcpClientQueues.receivedTotal() > 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        setAppMessageSink([this](const QString &text, QWidget *) { messages << text; });
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
    }

    void init()
    {
        messages.clear();
        resetDeviceState();
    }

    // The receive list on its own: the bound, the count of what it dropped,
    // and one wake-up per empty-to-non-empty change.
    void receiveListBoundAndWakeUps()
    {
        TransportQueues q;
        q.open();
        q.setSentEchoes(true);
        bool wake = false;
        put(q, frame(0), &wake);
        QVERIFY(wake); // onto an empty list
        put(q, frame(1), &wake);
        QVERIFY(!wake); // the GUI has not emptied the list yet
        QVERIFY(q.noteSent(frame(2), &wake));
        QVERIFY(!wake);

        std::deque<QueueNode> got;
        bool more = false;
        QCOMPARE(q.tryTakeReceived(got, 2, more), 2);
        QVERIFY(more); // one left: the taker comes back by itself
        put(q, frame(3), &wake);
        QVERIFY(!wake);
        QCOMPARE(q.tryTakeReceived(got, 10, more), 2);
        QVERIFY(!more);
        QCOMPARE(int(got.size()), 4);
        QVERIFY(got[2].sentEcho);
        QCOMPARE(got[3].data, frame(3));
        put(q, frame(4), &wake);
        QVERIFY(wake); // emptied, so the next frame wakes again

        // Full: further frames are dropped and counted, echoes still kept.
        for (int i = 1; i < TransportQueues::kMaxReceivedFrames; ++i)
            put(q, frame(quint8(i)), &wake);
        QCOMPARE(q.receiveCount(), TransportQueues::kMaxReceivedFrames);
        QCOMPARE(q.takeDroppedCount(), quint64(0));
        put(q, frame(5), &wake);
        put(q, frame(6), &wake);
        QVERIFY(!wake);
        QVERIFY(q.noteSent(frame(7)));
        QCOMPARE(q.receiveCount(), TransportQueues::kMaxReceivedFrames + 1);
        QCOMPARE(q.takeDroppedCount(), quint64(2));
        QCOMPARE(q.takeDroppedCount(), quint64(0));
        QCOMPARE(q.droppedTotal(), quint64(2));
        // Taking one frame makes room for one.
        got.clear();
        QCOMPARE(q.tryTakeReceived(got, 1, more), 1);
        put(q, frame(8), &wake);
        put(q, frame(9), &wake);
        QCOMPARE(q.droppedTotal(), quint64(3));
        q.close();
        QCOMPARE(q.receiveCount(), 0);
    }

    void floodStaysBoundedAndDisconnects()
    {
        Ui_Main window;
        Ui_Uart_Network *page = window.connectionPage();
        FloodPeer peer(FloodPeer::ioStateFrames(256));
        ListWatch watch(tcpClientQueues);
        startFlood(window, peer);

        // The window keeps serving its own timers while it decodes.
        QElapsedTimer flood;
        flood.start();
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(100);
        QTest::qWait(kFloodMs);
        QVERIFY2(ticks >= kFloodMs / 100 / 2, qPrintable(QString::number(ticks)));

        const quint64 listed = tcpClientQueues.receivedTotal();
        QVERIFY(peer.bytesWritten() > 1000 * FloodPeer::kIoStateFrameBytes);
        QVERIFY(listed > 1000);
        // Echoes of the few commands written ride above the bound.
        QVERIFY2(watch.largest <= TransportQueues::kMaxReceivedFrames + 16, qPrintable(QString::number(watch.largest)));
        // Whatever was dropped is in the status log, once a second at most.
        if (tcpClientQueues.droppedTotal() > 0) {
            QTRY_VERIFY(page->statusText().contains(SMSG_Error_DataOverflow));
            const int lines = page->statusText().count(SMSG_Error_DataOverflow);
            QVERIFY2(lines <= flood.elapsed() / SwitcherLink::kDropReportMs + 1, qPrintable(QString::number(lines)));
        }

        // Disconnect, as the button does, requested while the flood goes on.
        QElapsedTimer requested;
        qint64 honouredMs = -1;
        QTimer::singleShot(0, page, [&] {
            requested.start();
            page->clickActiveConnectButton();
        });
        QTRY_VERIFY(requested.isValid() && activeTransport.load() == 0);
        honouredMs = requested.elapsed();
        QVERIFY2(honouredMs < kHonouredWithinMs, qPrintable(QString::number(honouredMs)));
        qInfo("flood: %llu listed, %llu dropped, largest list %d, disconnect in %lld ms", listed, (unsigned long long)tcpClientQueues.droppedTotal(), watch.largest, honouredMs);
        QVERIFY(!window.link().isTcpRunning());
        QCOMPARE(tcpClientQueues.receiveCount(), 0);
        peer.stop();
    }

    // SIGTERM ends the event loop within a second under the same flood, and
    // the link is down when the window has gone.
    void terminationUnderFlood()
    {
        installTerminationHandler();
        auto window = std::make_unique<Ui_Main>();
        FloodPeer peer(FloodPeer::ioStateFrames(256));
        startFlood(*window, peer);
        QTest::qWait(500);

        QElapsedTimer requested;
        QTimer::singleShot(200, [&] {
            requested.start();
            ::kill(::getpid(), SIGTERM);
        });
        QTimer hang; // a hang fails the test instead of stalling it
        hang.setSingleShot(true);
        connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        hang.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        hang.stop();
        window.reset();
        const qint64 honouredMs = requested.elapsed();
        QVERIFY2(honouredMs < kHonouredWithinMs, qPrintable(QString::number(honouredMs)));
        QCOMPARE(activeTransport.load(), 0);
        peer.stop();
    }
};

QTEST_MAIN(tst_ReceiveFlood)
#include "tst_receive_flood.moc"
