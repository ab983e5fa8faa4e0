#pragma once

#include "link/transport/CommandQueue.h"

#include <QByteArray>
#include <QTimer>

#include <functional>

// The command cycle every transport shares: one command in flight at a time.
// A send attempt takes the oldest queued command, pauses 50 ms (a single-shot
// timer, so the thread keeps framing received bytes meanwhile), writes it
// (unless its sender withdrew it during the pause),
// then either waits for a reply that begins with one of the command's
// expected prefixes (up to its reply time-out) or waits its gap. A match,
// the end of the gap or the time-out lets the next command go. Every
// received frame, matching or not, goes on the receive list (unless the list
// is full); the owner is told only when it was empty.
//
// The cycle lives in its transport's thread; the owning service forwards its
// slots here and turns the hooks into its own signals.
class SendCycle
{
public:
    // The switcher drops a command written within 50 ms of the previous one.
    static constexpr int kPauseBeforeWriteMs = 50;

    struct Hooks
    {
        std::function<void()> beforeSend;                 // e.g. the TCP reconnect check
        std::function<void(const QByteArray &)> write;     // put the bytes on the link
        std::function<void(const QByteArray &)> sent;      // echo of the written bytes
        std::function<void()> received;                    // a frame went on the empty receive list
        std::function<void(const QByteArray &)> timedOut;  // unanswered command that asked for a report
        std::function<void()> tryCheckSend;                // the command in flight is finished
    };

    explicit SendCycle(TransportQueues &queues) : q_(queues) {}
    ~SendCycle();
    SendCycle(const SendCycle &) = delete;
    SendCycle &operator=(const SendCycle &) = delete;

    Hooks hooks;

    // Link is open: makes the timers in the calling (transport) thread and
    // enters Idle. The caller connects matchTimer and waitTimer to its slots.
    void start();
    // Link is closed: stops and deletes the timers, forgets the command
    // waiting for its pause, leaves every state.
    void stop();

    // A send attempt. Inside a running send or receive handler it is only
    // noted and made when that handler has finished, so a handler is never
    // re-entered (the TCP reconnect check must not run in the middle of a chunk).
    void sendAttempt();
    // One complete received frame (or datagram), in the transport thread.
    void handleFrame(const quint8 *frame, quint32 length);
    void matchTimeout();
    void waitTimeout();

    // Marks a handler as running for its scope; pending send attempts are
    // made when the outermost one ends.
    class Busy
    {
    public:
        explicit Busy(SendCycle &c) : c_(c) { ++c_.busyDepth_; }
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
    private:
        SendCycle &c_;
    };

    // Whether a received frame matches the descriptor's expected prefixes.
    static bool matches(const CommandDescriptor &d, const quint8 *frame, quint32 length);

    TransportQueues &queues() { return q_; }
    bool isConnected() const { return connected_; }
    bool isIdle() const { return connected_ && !pausing_ && !matchActive_ && !waitActive_; }

    QTimer *matchTimer = nullptr;
    QTimer *waitTimer = nullptr;

private:
    void sendNextCommand();
    void pauseOver();
    void forgetCommand();   // leaves every state, drops the pending command
    void endMatch();
    void commandFinished(); // tells the owner the next command may go

    TransportQueues &q_;
    QTimer *pauseTimer_ = nullptr;
    QueueNode pending_;          // taken off the send list, written when the pause ends
    QByteArray lastSentFrame_;   // bytes of the command in flight when it reports a time-out
    bool connected_ = false;
    bool matchActive_ = false;
    bool waitActive_ = false;
    bool pausing_ = false;
    bool sendRequested_ = false;
    int busyDepth_ = 0;
};
