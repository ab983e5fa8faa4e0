// Identification and synchronisation against the simulated switcher, over
// the real TCP transport: the pages' read steps queue the commands the pages
// queue, and the switcher must see them in the order the identification
// reply sets off.
#include <QtTest>
#include "link/state/write/DeviceRecord.h"

#include "tests/support/ActingLink.h"
#include "link/protocol/AudioProcessor.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/SwitcherSend.h"
#include "link/transport/ServiceSerialPort.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceUdp.h"
#include "link/transport/SwitcherLink.h"

#include <QThread>
#include "tests/support/SyncOrder.h"
#include "tests/support/SyncReplyTargets.h"

#include "SimSwitcher.h"

#include <functional>
#include <memory>

using synctest::expectedOrder;

// The service runs in its own thread, while the decoder, the targets and the simulated switcher
// work in the test's thread. The data goes round in a loop: a queued command is sent after a kick,
// the switcher's answer is taken by drain(), and decoding it makes the targets queue the next
// commands. The record state and tcpClientQueues are global and outlast a test, so both init() and
// cleanup() put the record state back.
class tst_SyncWithSim : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();
    void synchronises_data();
    void synchronises();
    void stopSyncStopsTheReadPass();

private:
    void connectTo(sim::SimSwitcher &sw);
    void drain();

    QThread thread;
    std::unique_ptr<ServiceTcpClient> service;
    std::unique_ptr<SyncTargets> targets;
    std::unique_ptr<ReplyDecoder> decoder;
    QList<QByteArray> timeouts;
};

void tst_SyncWithSim::init()
{
    record::resetDeviceState();
    record::linkWentDown();
    timeouts.clear();
    // Built on the global tcpClientQueues, the same queues that drain() empties and that the last
    // test checks for leftovers.
    service = std::make_unique<ServiceTcpClient>(tcpClientQueues);
    service->attachToThread(&thread);
    targets = std::make_unique<SyncTargets>();
    decoder = std::make_unique<ReplyDecoder>(*targets);
    // Posted rather than called, so the sending runs in the thread the service was attached to and
    // the decoder does not block while it handles a reply.
    targets->kick = [this] {
        QMetaObject::invokeMethod(service.get(), "SLT_RealSendData_TcpClient", Qt::QueuedConnection);
    };
    // With the test object as receiver, these handlers run in the test's thread although the
    // service emits in its own. The decoder is thus used from one thread and needs no lock.
    connect(service.get(), &ServiceTcpClient::SGL_UpdateRecvData_TcpClient, this, &tst_SyncWithSim::drain);
    connect(service.get(), &ServiceTcpClient::SGL_UpdateSendData_TcpClient, this,
            [this](const QByteArray &f) { decoder->commandSent(f); });
    connect(service.get(), &ServiceTcpClient::SGL_WaitReplyTimeout_TcpClient, this, [this](const QByteArray &f) {
        timeouts << f;
        decoder->commandTimedOut(f);
    });
    // As the connection page does: identify once the link is up.
    connect(service.get(), &ServiceTcpClient::SGL_ConnectStatus_TcpClient, this, [this](bool ok, int) {
        if (!ok)
            return;
        // The command is queued before the kick, so the send step has something to find when it
        // runs.
        cmdIdentifyDevice();
        targets->kick();
    });
    thread.start();
}

void tst_SyncWithSim::cleanup()
{
    // The thread has to end first, because the service must not be destroyed while one of its
    // slots may still run. The decoder goes before the targets, since it was built on a reference
    // to them.
    stopTransportThread(thread);
    acting.become(LinkState::None);
    service.reset();
    decoder.reset();
    targets.reset();
    record::resetDeviceState();
    record::linkWentDown();
}

void tst_SyncWithSim::connectTo(sim::SimSwitcher &sw)
{
    // Set before the connect is posted, so the TCP state already stands when the connect result
    // queues the identify command.
    acting.become(LinkState::Tcp);
    QMetaObject::invokeMethod(service.get(), "SLT_SyncConnect_TcpClient", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("127.0.0.1")), Q_ARG(QString, QStringLiteral("127.0.0.1")),
                              Q_ARG(QString, QString::number(sw.tcpPort())));
}

void tst_SyncWithSim::drain()
{
    std::deque<QueueNode> frames;
    if (!linktest::takeAllReceived(tcpClientQueues, frames))
        return;
    // One call may hold several frames. They are decoded in the order they were received, which
    // the order of the page steps depends on.
    for (const QueueNode &n : frames)
        decoder->decodeDeviceReply(n.data);
}

void tst_SyncWithSim::synchronises_data()
{
    synctest::addSyncRows();
}

void tst_SyncWithSim::synchronises()
{
    QFETCH(int, ports);
    QFETCH(bool, cards);
    sim::SimDeviceModel model = synctest::syncModel(ports, cards);
    // Gives the outputs differing sources, so a shifted or swapped table is noticed. With 16
    // ports, output 0 gets (0 + 3) % 16 = 3, output 1 gets 10 and output 2 gets 17 % 16 = 1.
    for (int o = 0; o < ports; ++o)
        model.routes[o] = quint8((o * 7 + 3) % ports);
    // One input and the last output get a value of their own. The checks below read the same
    // indexes, so a state stored one place off fails.
    model.inputPorts[2].width = 1280;
    model.outputPorts[ports - 1].black = 1;
    sim::SimSwitcher sw(model);
    QVERIFY(sw.listenTcp());
    connectTo(sw);

    const QStringList expected = expectedOrder(ports, ports, cards, cards);
    // Reaching the expected number of frames is the sign that the pass is over. The order is
    // compared later, when the list is read again, so a surplus frame that came meanwhile fails
    // there too.
    QTRY_COMPARE_WITH_TIMEOUT(sw.frames().size(), expected.size(), 60000);
    // The last answer is decoded too.
    QTRY_VERIFY_WITH_TIMEOUT(targets->calls.last().startsWith(cards ? "showPreviewSource" : "peripheralUpdate(3"),
                             5000);
    QCOMPARE(synctest::tokens(sw.frames()), expected);
    QVERIFY(timeouts.isEmpty());

    QCOMPARE(record::deviceState.inputCount, quint32(ports));
    QCOMPARE(record::deviceState.outputCount, quint32(ports));
    QCOMPARE(record::deviceState.expandInputCount, quint32(cards ? 1 : 0));
    QCOMPARE(record::deviceState.audioProcessorCount, quint32(cards ? 1 : 0));
    if (cards) {
        QCOMPARE(record::deviceState.expandInputCard.inputNumber, 160u);
        QCOMPARE(record::deviceState.expandInputCard.feedOutputPort, 159u);
        QCOMPARE(record::deviceState.audioCard.in7FeedOutputPort, 7u);
    }
    // The same formula that filled the model, now read back from what the replies stored.
    for (int o = 0; o < ports; ++o)
        QCOMPARE(record::routeTable[o], quint32((o * 7 + 3) % ports));
    QCOMPARE(record::deviceState.inputPortStates[2].signalWidth, 1280u);
    QCOMPARE(record::deviceState.outputPortStates[ports - 1].black, quint8(1));
    QCOMPARE(record::wallLayout.wallRows, 1u);

    // The page steps in their order, each once.
    QStringList steps;
    // Drops the calls named here and keeps the rest in call order. A call that is not on this list
    // lands in steps, so a new or repeated page step breaks the comparison.
    for (const QString &c : targets->calls) {
        if (!c.startsWith("appendStatusLine") && !c.startsWith("refresh") && !c.startsWith("updateOutputMultiviewState")
            && !c.startsWith("matrixRefresh") && !c.startsWith("peripheralUpdate") && !c.startsWith("audioRefresh")
            && !c.startsWith("syncIn7Source") && !c.startsWith("setWallSize") && !c.startsWith("wallUpdate")
            && !c.startsWith("wallRoutes")
            && !c.startsWith("showPreviewSource"))
            steps << c;
    }
    // Without cards there are 8 steps up to the page reset and 4 read steps, 12 in all. With cards
    // one step is added between them and three at the end, which makes 16.
    QStringList expectedSteps{"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()",
                              "peripheralPortCounts()", "rebuildMatrix()", "rebuildSignalRows()", "fillWallCombos()", "resetPage()"};
    if (cards)
        expectedSteps << "fillPreviewSources()";
    expectedSteps << "requestRouteTable()" << "readAllPorts()" << "requestTvWall()"
                  << "readAllIoStates()";
    if (cards)
        expectedSteps << "audioReadMatrix()" << "readAllAudio()" << "requestPreviewSource()";
    QCOMPARE(steps, expectedSteps);
    const QStringList lines = targets->named("appendStatusLine");
    QVERIFY(lines.contains("appendStatusLine(Sync Matrix Message.)"));
    QVERIFY(lines.contains(QStringLiteral("appendStatusLine(Sync Output-%1 Message.)").arg(ports)));
    QVERIFY(lines.contains("appendStatusLine(Sync TV Wall Message.)"));
}

void tst_SyncWithSim::stopSyncStopsTheReadPass()
{
    sim::SimSwitcher sw(sim::SimDeviceModel::make(16, 16));
    QVERIFY(sw.listenTcp());
    // Set before the connect is posted, so the flag stands before the identification reply can be
    // decoded. The reply itself is still stored; just the reads that would follow it are held
    // back.
    record::stopSyncRequested = 1;
    connectTo(sw);
    QTRY_COMPARE(record::deviceIdentified, quint8(1));
    QTRY_VERIFY(targets->calls.contains("updateOptionalTabs()"));
    QCOMPARE(record::deviceState.inputCount, 16u);
    // Nothing follows the identification.
    QTest::qWait(400);
    // The one frame is the identify command. The empty send queue checked below shows that further
    // reads were not queued either, rather than queued and left unsent.
    QCOMPARE(sw.frames().size(), 1);
    QCOMPARE(targets->calls, QStringList({"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()", "peripheralPortCounts()"}));
    QCOMPARE(tcpClientQueues.sendCount(), 0);
}

QTEST_GUILESS_MAIN(tst_SyncWithSim)
#include "tst_sync_with_sim.moc"
