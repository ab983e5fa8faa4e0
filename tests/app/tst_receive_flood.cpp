// A switcher that floods the link with valid frames: the receive list stays
// bounded, the window keeps serving its events, and a Disconnect or a
// termination request is honoured within a second. The flood comes from a
// loopback TCP peer through the real TCP transport, the window's drain and
// the reply decoder. Hosts flooding the decoder boxes' ports during a
// search do not keep a termination request from ending the program.
#include <QElapsedTimer>
#include "link/state/write/DeviceRecord.h"
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include <csignal>

#include "tests/support/ActingLink.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "decoder/net/JsonChannel.h"
#include "decoder/net/SearchThread.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/ui/Ui_Preview.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/FloodPeer.h"
#include "tests/support/Termination.h"
#include "tests/support/UdpFlood.h"
#include "tests/support/VethPair.h"

#include <QProcess>

#include <sched.h>
#include <unistd.h>

namespace {

constexpr int kFloodMs = 3000;
// What the operator may wait for a Disconnect or a termination to take effect.
constexpr qint64 kHonouredWithinMs = 1000;

// A program ending on request under the boxes' floods may take this long.
constexpr qint64 kEndedWithinMs = 2000;
const char *const kBoxFloodChild = "MC_RECEIVE_FLOOD_BOX_CHILD";
// Datagrams per flooding host: several seconds' worth, and an end even if
// the program never stops reading.
constexpr quint64 kFloodCount = 3000000;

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
        record::resetDeviceState();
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
        QTRY_VERIFY(requested.isValid() && int(LinkStatus::state()) == 0);
        honouredMs = requested.elapsed();
        QVERIFY2(honouredMs < kHonouredWithinMs, qPrintable(QString::number(honouredMs)));
        qInfo("flood: %llu listed, %llu dropped, largest list %d, disconnect in %lld ms", listed, (unsigned long long)tcpClientQueues.droppedTotal(), watch.largest, honouredMs);
        QVERIFY(!linktest::linkThreadRuns(window.link(), "tcp link"));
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
        QCOMPARE(termination::execUntilTerminated(requested), 0);
        window.reset();
        const qint64 honouredMs = requested.elapsed();
        QVERIFY2(honouredMs < kHonouredWithinMs, qPrintable(QString::number(honouredMs)));
        QCOMPARE(int(LinkStatus::state()), 0);
        peer.stop();
    }

    // SIGTERM ends the program within two seconds while four hosts flood
    // the JSON port and, during a search, the search port with made-up
    // boxes. A termination request is served once per process, so this
    // runs in a child, in a network namespace of its own with one usable
    // interface (a veth pair) for the search.
    void terminationUnderBoxFlood()
    {
        if (qEnvironmentVariableIsEmpty(kBoxFloodChild)) {
            if (::geteuid() != 0)
                QSKIP("needs root to make its own network namespace (CI runs as root)");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kBoxFloodChild), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("terminationUnderBoxFlood")});
            if (!child.waitForFinished(60000)) {
                child.kill();
                child.waitForFinished(5000);
                QFAIL("the program under the flood did not end");
            }
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        if (::unshare(CLONE_NEWNET) != 0)
            QSKIP("network namespaces are not available here");
        for (const char *cmd : {"ip link set lo up", "ip link add mcF0 type veth peer name mcF1", "ip link set mcF1 up",
                                "ip addr add 10.66.0.1/24 brd + dev mcF0", "ip link set mcF0 up"})
            QVERIFY2(nettest::runQuietly(QString::fromLatin1(cmd)) == 0, cmd);
        QTRY_VERIFY(nettest::runQuietly(QStringLiteral("ip link show mcF0 | grep -q LOWER_UP")) == 0);

        installTerminationHandler();
        auto window = std::make_unique<Ui_Main>();
        auto *preview = window->findChild<Ui_Preview *>();
        QVERIFY(preview);
        auto *search = preview->findChild<SearchThread *>();
        auto *json = preview->findChild<JsonChannel *>();
        QVERIFY(search && json);
        preview->searchip();
        QVERIFY(search->isSearching());
        QVERIFY(search->broadcastSocketCount() > 0);

        auto searchReply = [](quint64 n) {
            QByteArray m = packetHeaderBytes(0x6599, 465) + QByteArray(465, '\0');
            const QByteArray ip = QStringLiteral("10.%1.%2.%3").arg(n / 62500 % 250 + 1).arg(n / 250 % 250).arg(n % 250 + 1).toLatin1();
            m.replace(34, ip.size(), ip);
            m[28] = 3;
            return m;
        };
        auto jsonReply = [](quint64 n) {
            return QStringLiteral(R"({"cmd":"getviinfo","fps":30,"height":%1,"width":1920})").arg(n % 16384 + 1).toUtf8();
        };
        floodtest::UdpFlood flood;
        flood.start({{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1"), 6004, jsonReply},
                     {QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.1"), 6004, jsonReply},
                     {QStringLiteral("127.0.0.4"), QStringLiteral("10.66.0.1"), 8805, searchReply},
                     {QStringLiteral("127.0.0.5"), QStringLiteral("10.66.0.1"), 8805, searchReply}},
                    kFloodCount, 0);
        QTest::qWait(500);

        QElapsedTimer requested;
        QCOMPARE(termination::execUntilTerminated(requested), 0);
        const quint64 jsonRead = json->readTotal(), searchRead = search->readTotal();
        window.reset();
        const qint64 endedMs = requested.elapsed();
        flood.stop();
        qInfo("box flood: %llu sent, %llu read on the JSON port, %llu on the search sockets; ended in %lld ms",
              (unsigned long long)flood.sent(), (unsigned long long)jsonRead, (unsigned long long)searchRead,
              (long long)endedMs);
        QCOMPARE(flood.failed(), 0);
        QVERIFY(jsonRead > 0);
        QVERIFY(searchRead > 0);
        QVERIFY2(endedMs < kEndedWithinMs, qPrintable(QString::number(endedMs)));
    }
};

QTEST_MAIN(tst_ReceiveFlood)
#include "tst_receive_flood.moc"
