/*
 * Holds the commands and received frames of the serial, TCP and UDP transports and passes them
 * between the GUI and transport threads. Commands enter through queueSwitcherCommand, which picks
 * the queues by link state, or queueNetworkModuleCommand, which uses the UDP ones; the transport
 * detaches them with tryTakeSend, and replies return through enqueue and tryTakeReceived. A queue
 * must be opened before it accepts entries, and a taken command can be withdrawn until it is
 * written.
 */
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"

#include <algorithm>

TransportQueues serialPortQueues;
TransportQueues tcpClientQueues;
TransportQueues udpQueues;

// Network-module commands may be queued from start-up on, before the module
// link runs.
static const bool udpQueuesOpenAtStart = udpQueues.open();

bool TransportQueues::open()
{
    if (ready_.load())
        return true;
    {
        QMutexLocker l(&sendLock_);
        sendList_.clear();
        sendOpen_ = true;
        takenOrigin_ = 0;
        takenWithdrawn_ = false;
    }
    {
        QMutexLocker l(&recvLock_);
        clearReceived();
        recvOpen_ = true;
    }
    current = CommandDescriptor();
    ready_.store(true);
    return true;
}

void TransportQueues::close()
{
    if (!ready_.load())
        return;
    // Cleared first, so queueSwitcherCommand turns new callers away at once; an enqueue already
    // past that test is stopped by the list's own open flag, read under its lock.
    ready_.store(false);
    {
        QMutexLocker l(&sendLock_);
        sendOpen_ = false;
        sendList_.clear();
    }
    {
        QMutexLocker l(&recvLock_);
        recvOpen_ = false;
        clearReceived();
    }
    current = CommandDescriptor();
}

void TransportQueues::clearReceived()
{
    recvList_.clear();
    recvFrames_ = 0;
    // Left true, this flag would keep the first frame after reopening from waking the GUI.
    recvWoken_ = false;
}

bool TransportQueues::wakeAfterAppend()
{
    if (recvWoken_)
        return false;
    recvWoken_ = true;
    return true;
}

quint32 newCommandOrigin()
{
    static std::atomic<quint32> last{0};
    quint32 n = ++last;
    // After 4294967295 the counter wraps to 0, the mark for commands nobody takes back, so that
    // value is skipped and 1 follows.
    while (n == 0)
        n = ++last;
    return n;
}

void TransportQueues::enqueue(List list, const quint8 *bytes, quint32 size,
                              const CommandDescriptor *descriptor, quint32 gapMs, bool *wake,
                              quint32 origin)
{
    if (wake)
        *wake = false;
    if (!bytes || size == 0)
        return;
    const QByteArray data(reinterpret_cast<const char *>(bytes), int(size));
    if (list == List::Send) {
        QueueNode node;
        node.data = data;
        node.descriptor = descriptor ? *descriptor : CommandDescriptor::raw(gapMs);
        node.origin = origin;
        QMutexLocker l(&sendLock_);
        if (sendOpen_)
            sendList_.push_back(std::move(node));
        return;
    }
    QMutexLocker l(&recvLock_);
    if (!recvOpen_)
        return;
    // recvFrames_ leaves out echoes, so the list itself may grow past 4096 entries: with 4096
    // frames and 10 echoes it holds 4106 and refuses the next frame.
    if (recvFrames_ >= kMaxReceivedFrames) {
        dropped_.fetch_add(1);
        droppedTotal_.fetch_add(1);
        return;
    }
    recvList_.push_back({data, descriptor ? *descriptor : CommandDescriptor::raw(gapMs), false});
    ++recvFrames_;
    receivedTotal_.fetch_add(1);
    const bool w = wakeAfterAppend();
    if (wake)
        *wake = w;
}

bool TransportQueues::tryTakeSend(QueueNode &out)
{
    if (!sendLock_.tryLock())
        return false;
    bool taken = false;
    if (sendOpen_ && !sendList_.empty()) {
        out = std::move(sendList_.front());
        sendList_.pop_front();
        // Recorded under the same lock as the removal, so withdraw finds the command either on the
        // list or here, never in between.
        takenOrigin_ = out.origin;
        takenWithdrawn_ = false;
        taken = true;
    }
    sendLock_.unlock();
    return taken;
}

int TransportQueues::withdraw(quint32 origin)
{
    if (origin == 0)
        return 0;
    QMutexLocker l(&sendLock_);
    const auto from = std::remove_if(sendList_.begin(), sendList_.end(),
                                     [origin](const QueueNode &n) { return n.origin == origin; });
    int taken = int(sendList_.end() - from);
    sendList_.erase(from, sendList_.end());
    // The taken command is off the list, so it is only marked, and writeTaken then skips it. Two
    // queued and one taken give 3; a second call gives 0 because the mark is already set.
    if (takenOrigin_ == origin && !takenWithdrawn_) {
        takenWithdrawn_ = true;
        ++taken;
    }
    return taken;
}

int TransportQueues::tryTakeReceived(std::deque<QueueNode> &out, int max, bool &more)
{
    if (!recvLock_.tryLock()) {
        // The list was not looked at, so the caller is told to come back; while recvWoken_ is set,
        // no new wake-up would bring it here.
        more = true;
        return 0;
    }
    int taken = 0;
    if (recvOpen_) {
        while (taken < max && !recvList_.empty()) {
            QueueNode &n = recvList_.front();
            if (!n.sentEcho)
                --recvFrames_;
            out.push_back(std::move(n));
            recvList_.pop_front();
            ++taken;
        }
        if (recvList_.empty())
            recvWoken_ = false; // the next frame wakes the GUI again
    }
    more = recvOpen_ && !recvList_.empty();
    recvLock_.unlock();
    return taken;
}

bool TransportQueues::noteSent(const QByteArray &frame, bool *wake)
{
    if (wake)
        *wake = false;
    if (!sentEchoes_.load() || frame.isEmpty())
        return false;
    QueueNode node;
    node.data = frame;
    // Marked so that tryTakeReceived does not lower recvFrames_ for an entry that never raised it.
    node.sentEcho = true;
    QMutexLocker l(&recvLock_);
    if (!recvOpen_)
        return false;
    recvList_.push_back(std::move(node));
    const bool w = wakeAfterAppend();
    if (wake)
        *wake = w;
    return true;
}

int TransportQueues::sendCount()
{
    QMutexLocker l(&sendLock_);
    return int(sendList_.size());
}

int TransportQueues::receiveCount()
{
    QMutexLocker l(&recvLock_);
    return int(recvList_.size());
}

TransportQueues *switcherQueuesFor(LinkState state)
{
    switch (state) {
    case LinkState::Tcp:
        return &tcpClientQueues;
    case LinkState::Serial:
        return &serialPortQueues;
    case LinkState::None:
        break;
    }
    return nullptr;
}

TransportQueues *activeSwitcherQueues() { return switcherQueuesFor(LinkStatus::state()); }

bool queueSwitcherCommand(const quint8 *frame, quint32 length, const CommandDescriptor &descriptor,
                          quint32 origin)
{
    if (!frame || length == 0 || length > kMaxFrameBytes)
        return false;
    TransportQueues *q = activeSwitcherQueues();
    if (!q || !q->isOpen())
        return false;
    q->enqueue(TransportQueues::List::Send, frame, length, &descriptor, 0, nullptr, origin);
    SwitcherLink::wake();
    return true;
}

int withdrawSwitcherCommands(quint32 origin)
{
    // Both lists are searched because the active link may have changed since the command was
    // queued; one counter numbers the origins for both.
    return serialPortQueues.withdraw(origin) + tcpClientQueues.withdraw(origin);
}

void queueNetworkModuleCommand(const quint8 *frame, quint32 length, const CommandDescriptor &descriptor)
{
    if (!frame || length == 0 || length > kMaxFrameBytes)
        return;
    udpQueues.enqueue(TransportQueues::List::Send, frame, length, &descriptor, 0);
    SwitcherLink::wake();
}
