#pragma once

// Lets a test act as the switcher link without a switcher: a SwitcherLink of
// the test's own, connected through its real connect calls to a peer on this
// machine (a loopback TCP listener that never answers, or a pseudo-terminal
// for the serial link). Pages and builders then see the link state and the
// open queues exactly as with a device; nothing is ever sent: a second link
// without a transport, made after it, is the newest link, the one that a
// queued command wakes (SwitcherLink::wake), and it has nothing to send
// with. What was queued stays on the send list for the test to take. The
// state goes back to no link when the object goes.
//
// The link a window owns is left alone: its own connect would start the
// window's synchronisation. Make an ActingLink only while no other link is up.
// As with the one link of the program, ending any link (a window's included)
// ends the state and closes the switcher queues; become() brings them back.

#include "link/transport/LinkStatus.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>

class QTcpServer;
class SwitcherLink;

namespace linktest {

class ActingLink
{
public:
    // Connects as the given link (None: no link).
    explicit ActingLink(LinkState state = LinkState::Tcp);
    ~ActingLink();
    ActingLink(const ActingLink &) = delete;
    ActingLink &operator=(const ActingLink &) = delete;

    // Ends the link it acts as (its queues close, dropping what they held)
    // and connects as the given one, with empty queues.
    void become(LinkState state);

    SwitcherLink &link() { return *link_; }

private:
    void connectTcp();
    void connectSerial();

    std::unique_ptr<SwitcherLink> link_;
    std::unique_ptr<SwitcherLink> quiet_; // woken instead of link_
    std::unique_ptr<QTcpServer> peer_;
    int ptyMaster_ = -1;
};

// Whether the link's service thread of that name ("serial link", "tcp link",
// "module link") exists and runs.
bool linkThreadRuns(const SwitcherLink &link, const char *name);

} // namespace linktest

class ReplyPump;
class TransportQueues;
struct QueueNode;

namespace linktest {

// Puts a frame on a receive list as the link's transport does when it has
// read one (no wake-up: the caller decodes with decodeReceived).
void putReceived(TransportQueues &queues, const QByteArray &frame);

// Takes every entry off a receive list, oldest first, as the window's drain
// does slice by slice; write echoes are dropped unless withEchoes. Returns
// whether anything was taken.
bool takeAllReceived(TransportQueues &queues, std::deque<QueueNode> &out, bool withEchoes = false);

// Lets the pump decode what waits on the link's receive lists, slice after
// slice as the event loop would, until nothing is left.
void decodeReceived(ReplyPump &pump);

} // namespace linktest
