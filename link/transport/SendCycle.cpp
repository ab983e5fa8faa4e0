#include "link/transport/SendCycle.h"

#include <algorithm>
#include <climits>
#include <cstring>

SendCycle::~SendCycle()
{
    delete matchTimer;
    delete waitTimer;
    delete pauseTimer_;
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
    if (!pauseTimer_) {
        pauseTimer_ = new QTimer;
        pauseTimer_->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the pause is a minimum.
        pauseTimer_->setTimerType(Qt::PreciseTimer);
        pauseTimer_->setInterval(kPauseBeforeWriteMs);
        QObject::connect(pauseTimer_, &QTimer::timeout, pauseTimer_, [this] { pauseOver(); });
    }
    matchTimer->stop();
    waitTimer->stop();
    pauseTimer_->stop();
    forgetCommand();
    connected_ = true;
}

void SendCycle::stop()
{
    connected_ = false;
    if (matchTimer && matchTimer->isActive())
        matchTimer->stop();
    else if (waitTimer && waitTimer->isActive())
        waitTimer->stop();
    delete matchTimer;
    delete waitTimer;
    delete pauseTimer_;
    matchTimer = nullptr;
    waitTimer = nullptr;
    pauseTimer_ = nullptr;
    forgetCommand();
}

void SendCycle::forgetCommand()
{
    pending_ = QueueNode();
    lastSentFrame_.clear();
    matchActive_ = false;
    waitActive_ = false;
    pausing_ = false;
    sendRequested_ = false;
}

SendCycle::Busy::~Busy()
{
    if (--c_.busyDepth_ == 0 && c_.sendRequested_) {
        c_.sendRequested_ = false;
        c_.sendAttempt();
    }
}

void SendCycle::sendAttempt()
{
    if (busyDepth_ > 0) {
        sendRequested_ = true;
        return;
    }
    Busy busy(*this);
    if (!connected_)
        return;
    if (hooks.beforeSend)
        hooks.beforeSend();
    sendNextCommand();
}

void SendCycle::sendNextCommand()
{
    if (!isIdle() || !pauseTimer_)
        return;
    // The GUI thread holds the lock only while appending, and every append
    // wakes the link (SwitcherLink::wake), which makes a new attempt.
    QueueNode node;
    if (!q_.tryTakeSend(node))
        return;
    pending_ = std::move(node);
    pausing_ = true;
    pauseTimer_->start();
}

void SendCycle::pauseOver()
{
    Busy busy(*this);
    pausing_ = false;
    QueueNode node = std::move(pending_);
    pending_ = QueueNode();
    if (!connected_ || !matchTimer || !waitTimer)
        return;
    // The sender may have taken the command back during the pause: then
    // nothing leaves, and the next command may go.
    const bool written = q_.writeTaken([&] {
        if (hooks.write)
            hooks.write(node.data);
    });
    if (!written) {
        commandFinished();
        return;
    }
    q_.current = node.descriptor;
    if (hooks.sent)
        hooks.sent(node.data);
    // The echo goes on the receive list ahead of any reply to it; the GUI is
    // woken (unless it still has frames to take) so that it learns of the
    // write even when no reply follows.
    bool wake = false;
    if (q_.noteSent(node.data, &wake) && wake && hooks.received)
        hooks.received();
    if (q_.current.reportTimeout == 1 && q_.current.waitReply == 1)
        lastSentFrame_ = node.data;
    else
        lastSentFrame_.clear();
    if (q_.current.waitReply == 1) {
        matchActive_ = true;
        matchTimer->start(int(std::min<quint32>(q_.current.replyTimeoutMs, INT_MAX)));
    } else {
        waitActive_ = true;
        waitTimer->start(int(std::min<quint32>(q_.current.gapMs, INT_MAX)));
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
    q_.enqueue(TransportQueues::List::Receive, frame, length, nullptr, 0, &wake);
    if (matches(q_.current, frame, length) && matchActive_) {
        endMatch();
        commandFinished();
    }
    if (wake && hooks.received)
        hooks.received();
}

void SendCycle::matchTimeout()
{
    Busy busy(*this);
    if (!connected_)
        return;
    if (matchActive_) {
        endMatch();
        if (!lastSentFrame_.isEmpty() && hooks.timedOut)
            hooks.timedOut(QByteArray(lastSentFrame_.constData(), lastSentFrame_.size()));
    }
    commandFinished();
}

void SendCycle::waitTimeout()
{
    Busy busy(*this);
    if (!connected_)
        return;
    if (waitActive_) {
        waitActive_ = false;
        waitTimer->stop();
    }
    commandFinished();
}

// The reply the command in flight waited for has come, or will not come now.
void SendCycle::endMatch()
{
    matchTimer->stop();
    matchActive_ = false;
    q_.current.waitReply = 0;
}

void SendCycle::commandFinished()
{
    if (hooks.tryCheckSend)
        hooks.tryCheckSend();
}
