#include "link/decode/ReplyPump.h"

#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"

#include <QElapsedTimer>
#include <QTimer>

ReplyPump::ReplyPump(SwitcherLink &link, ReplyDecoder &decoder, QObject *parent)
    : QObject(parent), link_(link), decoder_(decoder)
{
    connect(&link_, &SwitcherLink::switcherFramesReady, this, &ReplyPump::drain);
    connect(&link_, &SwitcherLink::moduleFramesReady, this, &ReplyPump::drain);
}

void ReplyPump::drain() { run(); }

void ReplyPump::linkDown()
{
    ++linkEpoch_;
    decoder_.linkDown();
}

void ReplyPump::queueTaken(std::deque<QueueNode> &taken, ReplyOrigin origin)
{
    for (QueueNode &node : taken)
        pendingFrames_.push_back({origin, linkEpoch_, std::move(node.data), node.sentEcho});
}

bool ReplyPump::takeLinkFrames()
{
    std::deque<QueueNode> taken;
    bool switcherMore = false;
    bool moduleMore = false;
    link_.takeSwitcherFrames(taken, kDrainBatch, switcherMore);
    queueTaken(taken, ReplyOrigin::Switcher);
    taken.clear();
    link_.takeModuleFrames(taken, kDrainBatch, moduleMore);
    queueTaken(taken, ReplyOrigin::NetworkModule);
    return switcherMore || moduleMore;
}

void ReplyPump::scheduleDrain()
{
    if (drainScheduled_)
        return;
    drainScheduled_ = true;
    // A queued call, not a loop: input, timers and a termination request
    // are served between two slices.
    QTimer::singleShot(0, this, [this] {
        drainScheduled_ = false;
        drain();
    });
}

void ReplyPump::run()
{
    // A box opened by a decoder runs a nested event loop that may land here
    // again: newer frames then wait on their lists, behind the older ones.
    if (draining_)
        return;
    draining_ = true;
    QElapsedTimer slice;
    slice.start();
    bool more = false;
    for (int decoded = 0; decoded < kDrainMinFrames || slice.elapsed() < kDrainSliceMs; ++decoded) {
        if (pendingFrames_.empty()) {
            more = takeLinkFrames();
            if (pendingFrames_.empty())
                break;
        }
        const PendingFrame frame = std::move(pendingFrames_.front());
        pendingFrames_.pop_front();
        if (frame.origin == ReplyOrigin::Switcher && frame.linkEpoch != linkEpoch_)
            continue; // its link has gone down meanwhile
        if (frame.sentEcho) {
            // Known in write order, ahead of the reply it may get.
            decoder_.commandSent(frame.bytes);
            continue;
        }
        decode(frame);
    }
    draining_ = false;
    if (more || !pendingFrames_.empty())
        scheduleDrain();
}

void ReplyPump::decode(const PendingFrame &frame)
{
    if (frame.origin == ReplyOrigin::NetworkModule) {
        emit moduleDatagramReceived(frame.bytes);
        decoder_.decodeModuleReply(frame.bytes);
    } else {
        emit switcherFrameReceived(frame.bytes);
        decoder_.decodeDeviceReply(frame.bytes);
    }
}
