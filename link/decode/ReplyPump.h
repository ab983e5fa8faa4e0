#pragma once

#include "link/decode/ReplyDecoder.h"

#include <QByteArray>
#include <QObject>

#include <deque>

class SwitcherLink;
struct QueueNode;

// Carries received frames from the link's receive lists to the reply decoder,
// in arrival order, without ever freezing the window: frames are taken off
// the lists a batch at a time and decoded in slices of about kDrainSliceMs,
// the event loop runs between two slices.
//
// Frames taken off a list wait on the pump's own pending list until decoded,
// so that a box opened while decoding (a nested event loop that may call the
// pump again) never lets newer frames overtake older ones: a call that comes
// in while a drain runs does nothing, the running drain goes on with them.
//
// Every switcher link that goes down (linkDown) starts a new link epoch;
// switcher frames taken under an older epoch are dropped, not decoded.
// Module datagrams are not bound to the switcher link.
//
// The echo of a written command (TransportQueues::setSentEchoes) is handed to
// the decoder as a sent command, in its place between the replies.
//
// One pump per main window, in the GUI thread; it needs no widget.
class ReplyPump : public QObject
{
    Q_OBJECT
public:
    ReplyPump(SwitcherLink &link, ReplyDecoder &decoder, QObject *parent = nullptr);

    // The reply decoding works in slices of about this long, then lets the
    // event loop run (input, timers, a disconnect, a termination request)
    // before it goes on with what is left.
    static constexpr int kDrainSliceMs = 8;
    // A slice decodes at least this many frames, however slow they are.
    static constexpr int kDrainMinFrames = 32;
    // Frames taken off a receive list at a time.
    static constexpr int kDrainBatch = 256;

    ReplyDecoder &decoder() const { return decoder_; }

    // Decodes one slice of what waits (pending frames first, then the link's
    // switcher and module lists); a further slice comes back through the
    // event loop while frames wait. The link's frame signals land here.
    void drain();

    // The switcher link went down: its frames not yet decoded are dropped and
    // the decoder forgets what it was waiting for.
    void linkDown();
    quint64 linkEpoch() const { return linkEpoch_; }
    // Frames taken off the lists and not yet decoded.
    int pendingCount() const { return int(pendingFrames_.size()); }

signals:
    // For the debug echo: each received switcher frame and module datagram,
    // as it is decoded.
    void switcherFrameReceived(QByteArray frame);
    void moduleDatagramReceived(QByteArray datagram);

private:
    struct PendingFrame
    {
        ReplyOrigin origin;
        quint64 linkEpoch;
        QByteArray bytes;
        bool sentEcho; // the echo of a written command, not a reply
    };

    void queueTaken(std::deque<QueueNode> &taken, ReplyOrigin origin);
    // Decodes for one slice.
    void run();
    // Detaches the next batch of the switcher and module lists; returns
    // whether frames were left on them.
    bool takeLinkFrames();
    void scheduleDrain();
    void decode(const PendingFrame &frame);

    SwitcherLink &link_;
    ReplyDecoder &decoder_;
    // At most a batch per list is detached at a time: the rest waits on the
    // bounded receive lists.
    std::deque<PendingFrame> pendingFrames_;
    bool draining_ = false;
    bool drainScheduled_ = false;
    // Counts switcher links that went down.
    quint64 linkEpoch_ = 0;
};
