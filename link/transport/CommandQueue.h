#pragma once

#include "link/protocol/CommandDescriptor.h"
#include "link/transport/LinkStatus.h"

#include <QByteArray>
#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <deque>

// One queued frame with its descriptor (received frames carry a raw one).
struct QueueNode
{
    QByteArray data;
    CommandDescriptor descriptor;
    // On a receive list: the echo of a frame the transport wrote, not a
    // received frame (see TransportQueues::setSentEchoes).
    bool sentEcho = false;
    // Who queued the command (newCommandOrigin), so that it can take back
    // what has not left yet; 0 for a command nobody takes back.
    quint32 origin = 0;
};

// A new number for a sender that may take its commands back (withdraw); never 0.
quint32 newCommandOrigin();

// The queues of one transport. The GUI thread appends to the send list and
// takes frames off the receive list; the transport thread does the opposite.
// Each list has its own lock and its own open flag, changed under that lock,
// so no list is used once its record is closed. No thread ever holds both locks.
//
// The receive list is bounded: a device that sends faster than the GUI
// decodes must not grow it without limit. Received frames beyond the bound
// are dropped and counted. Write echoes are always kept (there is one per
// written command, and the send cycle writes at most one every 50 ms).
//
// The transport wakes the GUI only for the first entry after the GUI last
// emptied the receive list: while entries wait, the GUI keeps taking them by
// itself until the list is empty, so a flood costs one wake-up, not one per
// frame.
class TransportQueues
{
public:
    enum class List { Send, Receive };

    // Received frames the list holds at most (about 8 MiB of the largest
    // frames); far above what a device answering one command at a time sends.
    static constexpr int kMaxReceivedFrames = 4096;

    // Opens both lists empty and clears the transport's own state.
    // Opening an open record changes nothing. Returns whether it is open.
    bool open();
    // Closes both lists, dropping every queued command and unread frame.
    void close();
    bool isOpen() const { return ready_.load(); }

    // Appends a copy of the bytes with a copy of the descriptor (or a raw
    // descriptor with gapMs when none is given). Blocks for the list's lock.
    // Drops empty input and anything appended while the record is closed;
    // drops and counts a received frame that finds the receive list full.
    // wake, when given, tells whether the GUI must be woken: the frame went
    // on an empty receive list (always false for the send list).
    void enqueue(List list, const quint8 *bytes, quint32 size,
                 const CommandDescriptor *descriptor, quint32 gapMs, bool *wake = nullptr,
                 quint32 origin = 0);

    // GUI side: takes back every command of that origin that has not been
    // written yet, those still on the send list and the one the transport
    // has taken and not yet written. Returns how many it took back.
    int withdraw(quint32 origin);

    // Transport side: takes the oldest command without waiting for the lock.
    // Returns false when the lock is busy, the list is empty or closed.
    bool tryTakeSend(QueueNode &out);
    // Transport side: writes the command taken last with write (under the
    // send lock, so a withdraw is either before it or after the write), or
    // nothing when it was withdrawn meanwhile. Returns whether it wrote.
    template <class Write>
    bool writeTaken(Write &&write)
    {
        QMutexLocker l(&sendLock_);
        const bool wanted = !takenWithdrawn_;
        takenOrigin_ = 0;
        takenWithdrawn_ = false;
        if (wanted)
            write();
        return wanted;
    }
    // GUI side, one slice of a drain: detaches at most max entries (frames
    // and echoes, oldest first) without waiting for the lock. Returns how
    // many it took; more says whether the caller must come back (entries
    // were left, or the lock was busy): no wake-up follows until the list
    // has been emptied once.
    int tryTakeReceived(std::deque<QueueNode> &out, int max, bool &more);

    // Received frames dropped because the list was full, since the last call
    // (GUI side; the count restarts at zero).
    quint64 takeDroppedCount() { return dropped_.exchange(0); }
    // Frames put on the receive list since the record was made (echoes not
    // counted), and frames dropped in all; for diagnostics and benchmarks.
    quint64 receivedTotal() const { return receivedTotal_.load(); }
    quint64 droppedTotal() const { return droppedTotal_.load(); }

    // When on, the transport also puts the echo of every frame it writes on
    // the receive list. Writes and replies then reach the GUI in the order
    // they happened, even when the GUI falls behind: a reply is never decoded
    // before the command it answers is known to have been sent.
    void setSentEchoes(bool on) { sentEchoes_.store(on); }
    // Transport side: appends the echo of a written frame when echoes are on;
    // returns whether it did. wake as for enqueue.
    bool noteSent(const QByteArray &frame, bool *wake = nullptr);

    int sendCount();
    int receiveCount();

    // Transport-thread state: descriptor of the command in flight. Only the
    // transport thread touches it.
    CommandDescriptor current;

private:
    QMutex sendLock_;
    QMutex recvLock_;
    std::deque<QueueNode> sendList_;
    std::deque<QueueNode> recvList_;
    int recvFrames_ = 0;        // received frames on recvList_ (echoes not counted)
    bool recvWoken_ = false;    // a wake-up went out and the list was not emptied since
    bool sendOpen_ = false;
    quint32 takenOrigin_ = 0;     // origin of the command taken and not yet written
    bool takenWithdrawn_ = false; // that command was withdrawn
    bool recvOpen_ = false;
    std::atomic<bool> ready_{false};
    std::atomic<bool> sentEchoes_{false};
    std::atomic<quint64> dropped_{0};
    std::atomic<quint64> receivedTotal_{0};
    std::atomic<quint64> droppedTotal_{0};

    // Under recvLock_: empties the list and forgets that a wake-up went out.
    void clearReceived();
    // Under recvLock_, after an append: whether this append must wake the GUI.
    bool wakeAfterAppend();
};

extern TransportQueues serialPortQueues;
extern TransportQueues tcpClientQueues;
extern TransportQueues udpQueues;

// The one map from a link to its queues: the send and receive lists that
// carry the switcher commands of that link (none for LinkState::None).
TransportQueues *switcherQueuesFor(LinkState state);
// The queues of the link that carries switcher commands now, or none.
TransportQueues *activeSwitcherQueues();

constexpr quint32 kMaxFrameBytes = 2048;

// Entry of every switcher and audio-processor command builder: the frame goes
// to the send list of the active link's queues (TCP client or serial port),
// nowhere without a link. Frames of 0 or more than 2048 bytes are dropped.
// Returns whether the frame was queued on an open send list. A queued frame
// wakes the link (SwitcherLink::wake): the caller needs to ask nobody to send.
// origin, when not 0, lets the sender withdraw what is still queued
// (withdrawSwitcherCommands).
bool queueSwitcherCommand(const quint8 *frame, quint32 length, const CommandDescriptor &descriptor,
                          quint32 origin = 0);
// Takes back the commands of that origin on both switcher links that have not
// been written yet. Returns how many.
int withdrawSwitcherCommands(quint32 origin);
// Entry of every network-module command builder: always the UDP queue; wakes
// the link as queueSwitcherCommand does.
void queueNetworkModuleCommand(const quint8 *frame, quint32 length, const CommandDescriptor &descriptor);
