// Decoding speed of a full synchronisation: the replies a 160x160 switcher
// with expand-input and audio cards sends after its identification (recorded
// once from the simulated switcher), decoded again and again from a cleared
// device state. Prints replies per second and the time per synchronisation.
#include "link/transport/CommandQueue.h"
#include "link/state/write/DeviceRecord.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/SwitcherSend.h"
#include "tests/support/SyncReplyTargets.h"

#include "BenchShort.h"
#include "SimSwitcher.h"
#include "tests/support/ActingLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Runs the synchronisation against the simulator's device model without a
// link: each queued command is answered at once and the answers are decoded,
// which queues the next commands. Returns the answers in arrival order.
QVector<QByteArray> recordSync(sim::SimSwitcher &sw, linktest::ActingLink &acting)
{
    SyncTargets targets;
    targets.record = false;
    ReplyDecoder decoder(targets);
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    cmdIdentifyDevice();
    QVector<QByteArray> replies;
    QueueNode node;
    sim::SimFrameSplitter splitter;
    while (tcpClientQueues.tryTakeSend(node)) {
        for (const sim::SimFrame &unit : splitter.feed(node.data, 0)) {
            for (const QByteArray &answer : sw.answer(unit)) {
                replies << answer;
                decoder.decodeDeviceReply(answer);
            }
        }
    }
    return replies;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // bench_decode_sync [rounds] [--short]: 2000 rounds, 100 in a short run.
    int rounds = bench::shortMode(argc, argv) ? 100 : 2000;
    for (int i = 1; i < argc; ++i) {
        if (atoi(argv[i]) > 0)
            rounds = atoi(argv[i]);
    }

    sim::SimDeviceModel model = sim::SimDeviceModel::make(160, 160);
    model.expandCards.append({160, 159});
    model.audioCardIn7Feed.append(7);
    for (int o = 0; o < 160; o += 8)
        model.addMultiviewCard(o);
    sim::SimSwitcher sw(model);
    linktest::ActingLink acting;
    const QVector<QByteArray> replies = recordSync(sw, acting);
    qint64 bytes = 0;
    for (const QByteArray &r : replies)
        bytes += r.size();

    RecordingReplyTargets targets;
    targets.record = false;
    ReplyDecoder decoder(targets);
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        record::resetDeviceState();
        for (const QByteArray &r : replies)
            decoder.decodeDeviceReply(r);
    }
    const qint64 ns = timer.nsecsElapsed();
    const double perSyncUs = double(ns) / rounds / 1000.0;
    const double repliesPerSecond = double(replies.size()) * rounds / (double(ns) / 1e9);
    std::printf("replies per synchronisation: %d (%lld bytes)\n", replies.size(), static_cast<long long>(bytes));
    std::printf("rounds: %d\n", rounds);
    std::printf("time per full synchronisation: %.1f us (including clearing the 1 MiB device state)\n", perSyncUs);
    std::printf("replies per second: %.0f\n", repliesPerSecond);
    return bench::finish(replies.size() > 300);
}
