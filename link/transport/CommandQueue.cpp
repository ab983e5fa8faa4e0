#include "link/transport/CommandQueue.h"

#include <algorithm>

TransportQueues serialPortQueues;
TransportQueues tcpClientQueues;
TransportQueues udpQueues;
std::atomic<int> activeTransport{0};

// Network-module commands may be queued from start-up on, before the module
// link runs.
static const bool udpQueuesOpenAtStart = udpQueues.open();

CommandDescriptor CommandDescriptor::raw(quint32 gapMs)
{
    CommandDescriptor d;
    d.gapMs = gapMs;
    return d;
}

static QByteArray boundedPattern(const quint8 *data, quint32 len)
{
    if (!data)
        return QByteArray();
    const int n = int(std::min<quint32>(len, CommandDescriptor::kMaxPattern));
    return QByteArray(reinterpret_cast<const char *>(data), n);
}

void CommandDescriptor::setPattern0(const quint8 *data, quint32 len)
{
    pattern0 = boundedPattern(data, len);
    len0 = quint32(pattern0.size());
    patternCount = std::max<quint32>(patternCount, 1);
}

void CommandDescriptor::setPattern1(const quint8 *data, quint32 len)
{
    pattern1 = boundedPattern(data, len);
    len1 = quint32(pattern1.size());
    patternCount = 2;
}

bool CommandDescriptor::operator==(const CommandDescriptor &o) const
{
    return pattern0 == o.pattern0 && pattern1 == o.pattern1 && len0 == o.len0 && len1 == o.len1
        && patternCount == o.patternCount && waitReply == o.waitReply
        && acceptAnyReply == o.acceptAnyReply && gapMs == o.gapMs
        && replyTimeoutMs == o.replyTimeoutMs && reportTimeout == o.reportTimeout;
}

bool TransportQueues::open()
{
    if (ready.load())
        return true;
    {
        QMutexLocker l(&sendLock);
        sendList.clear();
        sendOpen = true;
    }
    {
        QMutexLocker l(&recvLock);
        clearReceived();
        recvOpen = true;
    }
    current = CommandDescriptor();
    ready.store(true);
    return true;
}

void TransportQueues::close()
{
    if (!ready.load())
        return;
    ready.store(false);
    {
        QMutexLocker l(&sendLock);
        sendOpen = false;
        sendList.clear();
    }
    {
        QMutexLocker l(&recvLock);
        recvOpen = false;
        clearReceived();
    }
    current = CommandDescriptor();
}

void TransportQueues::clearReceived()
{
    recvList.clear();
    recvFrames = 0;
    recvWoken = false;
}

bool TransportQueues::wakeAfterAppend()
{
    if (recvWoken)
        return false;
    recvWoken = true;
    return true;
}

void TransportQueues::enqueue(List list, const quint8 *bytes, quint32 size,
                              const CommandDescriptor *descriptor, quint32 gapMs, bool *wake)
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
        QMutexLocker l(&sendLock);
        if (sendOpen)
            sendList.push_back(std::move(node));
        return;
    }
    QMutexLocker l(&recvLock);
    if (!recvOpen)
        return;
    if (recvFrames >= kMaxReceivedFrames) {
        dropped.fetch_add(1);
        droppedTotal_.fetch_add(1);
        return;
    }
    recvList.push_back({data, descriptor ? *descriptor : CommandDescriptor::raw(gapMs), false});
    ++recvFrames;
    receivedTotal_.fetch_add(1);
    const bool w = wakeAfterAppend();
    if (wake)
        *wake = w;
}

bool TransportQueues::tryTakeSend(QueueNode &out)
{
    if (!sendLock.tryLock())
        return false;
    bool taken = false;
    if (sendOpen && !sendList.empty()) {
        out = std::move(sendList.front());
        sendList.pop_front();
        taken = true;
    }
    sendLock.unlock();
    return taken;
}

bool TransportQueues::takeReceived(std::deque<QueueNode> &out, bool withEchoes)
{
    // Waits for the lock: a missed take would leave the list non-empty, and
    // no wake-up follows until it has been emptied. The transport holds the
    // lock only for an append.
    recvLock.lock();
    bool taken = false;
    if (recvOpen) {
        for (auto &n : recvList) {
            if (n.sentEcho && !withEchoes)
                continue;
            out.push_back(std::move(n));
            taken = true;
        }
        clearReceived();
    }
    recvLock.unlock();
    return taken;
}

int TransportQueues::tryTakeReceived(std::deque<QueueNode> &out, int max, bool &more)
{
    if (!recvLock.tryLock()) {
        more = true;
        return 0;
    }
    int taken = 0;
    if (recvOpen) {
        while (taken < max && !recvList.empty()) {
            QueueNode &n = recvList.front();
            if (!n.sentEcho)
                --recvFrames;
            out.push_back(std::move(n));
            recvList.pop_front();
            ++taken;
        }
        if (recvList.empty())
            recvWoken = false; // the next frame wakes the GUI again
    }
    more = recvOpen && !recvList.empty();
    recvLock.unlock();
    return taken;
}

bool TransportQueues::tryTakeAllReceived(std::deque<QueueNode> &out)
{
    return takeReceived(out, false);
}

bool TransportQueues::tryTakeAllReceivedWithEchoes(std::deque<QueueNode> &out)
{
    return takeReceived(out, true);
}

bool TransportQueues::noteSent(const QByteArray &frame, bool *wake)
{
    if (wake)
        *wake = false;
    if (!sentEchoes.load() || frame.isEmpty())
        return false;
    QueueNode node;
    node.data = frame;
    node.sentEcho = true;
    QMutexLocker l(&recvLock);
    if (!recvOpen)
        return false;
    recvList.push_back(std::move(node));
    const bool w = wakeAfterAppend();
    if (wake)
        *wake = w;
    return true;
}

int TransportQueues::sendCount()
{
    QMutexLocker l(&sendLock);
    return int(sendList.size());
}

int TransportQueues::receiveCount()
{
    QMutexLocker l(&recvLock);
    return int(recvList.size());
}

bool openTransportQueues(TransportQueues &q) { return q.open(); }
void closeTransportQueues(TransportQueues &q) { q.close(); }

void enqueueBytes(TransportQueues &q, TransportQueues::List list, const quint8 *bytes, quint32 size,
                  const CommandDescriptor *descriptor, quint32 gapMs)
{
    q.enqueue(list, bytes, size, descriptor, gapMs);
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

bool queueSwitcherCommand(const quint8 *frame, quint32 length, const CommandDescriptor &descriptor)
{
    if (!frame || length == 0 || length > kMaxFrameBytes)
        return false;
    TransportQueues *q = activeSwitcherQueues();
    if (!q || !q->isOpen())
        return false;
    q->enqueue(TransportQueues::List::Send, frame, length, &descriptor, 0);
    return true;
}

void queueNetworkModuleCommand(const quint8 *frame, quint32 length, const CommandDescriptor &descriptor)
{
    if (!frame || length == 0 || length > kMaxFrameBytes)
        return;
    udpQueues.enqueue(TransportQueues::List::Send, frame, length, &descriptor, 0);
}
