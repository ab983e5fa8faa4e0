#include "link/transport/SendCycle.h"

#include <algorithm>
#include <climits>
#include <cstring>

SendCycle::~SendCycle()
{
    delete matchTimer;
    delete waitTimer;
    delete pauseTimer;
}

void SendCycle::start()
{
    if (!matchTimer) {
        matchTimer = new QTimer;
        matchTimer->setSingleShot(true);
        matchTimer->setTimerType(Qt::PreciseTimer);
    }
    if (!waitTimer) {
        waitTimer = new QTimer;
        waitTimer->setSingleShot(true);
        waitTimer->setTimerType(Qt::PreciseTimer);
    }
    if (!pauseTimer) {
        pauseTimer = new QTimer;
        pauseTimer->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the pause is a minimum.
        pauseTimer->setTimerType(Qt::PreciseTimer);
        pauseTimer->setInterval(kPauseBeforeWriteMs);
        QObject::connect(pauseTimer, &QTimer::timeout, pauseTimer, [this] { pauseOver(); });
    }
    matchTimer->stop();
    waitTimer->stop();
    pauseTimer->stop();
    forgetCommand();
    connected = true;
}

void SendCycle::stop()
{
    connected = false;
    if (matchTimer && matchTimer->isActive())
        matchTimer->stop();
    else if (waitTimer && waitTimer->isActive())
        waitTimer->stop();
    delete matchTimer;
    delete waitTimer;
    delete pauseTimer;
    matchTimer = nullptr;
    waitTimer = nullptr;
    pauseTimer = nullptr;
    forgetCommand();
}

void SendCycle::forgetCommand()
{
    pending = QueueNode();
    lastSentFrame.clear();
    matchActive = false;
    waitActive = false;
    pausing = false;
    sendRequested = false;
}

SendCycle::Busy::~Busy()
{
    if (--c_.busyDepth == 0 && c_.sendRequested) {
        c_.sendRequested = false;
        c_.sendAttempt();
    }
}

void SendCycle::sendAttempt()
{
    if (busyDepth > 0) {
        sendRequested = true;
        return;
    }
    Busy busy(*this);
    if (!connected)
        return;
    if (hooks.beforeSend)
        hooks.beforeSend();
    sendNextCommand();
}

void SendCycle::sendNextCommand()
{
    if (!isIdle() || !pauseTimer)
        return;
    // The GUI thread holds the lock only while appending, and every append
    // is followed by a send relay that makes a new attempt.
    QueueNode node;
    if (!q.tryTakeSend(node))
        return;
    pending = std::move(node);
    pausing = true;
    pauseTimer->start();
}

void SendCycle::pauseOver()
{
    Busy busy(*this);
    pausing = false;
    QueueNode node = std::move(pending);
    pending = QueueNode();
    if (!connected || !matchTimer || !waitTimer)
        return;
    q.current = node.descriptor;
    if (hooks.write)
        hooks.write(node.data);
    if (hooks.sent)
        hooks.sent(node.data);
    // The echo goes on the receive list ahead of any reply to it; the GUI is
    // woken (unless it still has frames to take) so that it learns of the
    // write even when no reply follows.
    bool wake = false;
    if (q.noteSent(node.data, &wake) && wake && hooks.received)
        hooks.received();
    if (q.current.reportTimeout == 1 && q.current.waitReply == 1)
        lastSentFrame = node.data;
    else
        lastSentFrame.clear();
    if (q.current.waitReply == 1) {
        matchActive = true;
        matchTimer->start(int(std::min<quint32>(q.current.replyTimeoutMs, INT_MAX)));
    } else {
        waitActive = true;
        waitTimer->start(int(std::min<quint32>(q.current.gapMs, INT_MAX)));
    }
}

bool SendCycle::matches(const CommandDescriptor &d, const quint8 *frame, quint32 length)
{
    if (d.waitReply != 1)
        return false;
    const quint32 count = std::min<quint32>(d.patternCount, 2);
    for (quint32 j = 0; j < count; ++j) {
        const QByteArray &p = j == 0 ? d.pattern0 : d.pattern1;
        const quint32 len = j == 0 ? d.len0 : d.len1;
        if (length < len)
            continue;
        if (d.acceptAnyReply == 1)
            return true;
        // A prefix longer than the bytes it holds can never be seen in full.
        if (len > quint32(p.size()))
            continue;
        if (len == 0 || std::memcmp(frame, p.constData(), len) == 0)
            return true;
    }
    return false;
}

void SendCycle::handleFrame(const quint8 *frame, quint32 length)
{
    Busy busy(*this);
    // A frame dropped because the GUI is far behind still ends the wait of
    // the command it answers.
    bool wake = false;
    q.enqueue(TransportQueues::List::Receive, frame, length, nullptr, 0, &wake);
    if (matches(q.current, frame, length) && matchActive) {
        endMatch();
        commandFinished();
    }
    if (wake && hooks.received)
        hooks.received();
}

void SendCycle::matchTimeout()
{
    Busy busy(*this);
    if (!connected)
        return;
    if (matchActive) {
        endMatch();
        if (!lastSentFrame.isEmpty() && hooks.timedOut)
            hooks.timedOut(QByteArray(lastSentFrame.constData(), lastSentFrame.size()));
    }
    commandFinished();
}

void SendCycle::waitTimeout()
{
    Busy busy(*this);
    if (!connected)
        return;
    if (waitActive) {
        waitActive = false;
        waitTimer->stop();
    }
    commandFinished();
}

// The reply the command in flight waited for has come, or will not come now.
void SendCycle::endMatch()
{
    matchTimer->stop();
    matchActive = false;
    q.current.waitReply = 0;
}

void SendCycle::commandFinished()
{
    if (hooks.tryCheckSend)
        hooks.tryCheckSend();
}
