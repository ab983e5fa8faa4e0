/*
 * Brings up a real link against a peer on the same machine and offers helpers to put frames on the
 * receive lists, take them off and have them decoded. The constructor and become() both end in
 * connectTcp or connectSerial, which start the connection and wait for its result signal. The
 * listener and the pseudo-terminal are made on first use and kept for later changes of state.
 * Whatever goes wrong during setup ends the whole process through giveUp, so a constructed object
 * is in the state that was asked for.
 */
#include "tests/support/ActingLink.h"

#include "link/decode/ReplyPump.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace linktest {

namespace {
// Longest wait, in milliseconds, for the result signal of either kind of connection.
constexpr int kConnectWaitMs = 10000;

[[noreturn]] void giveUp(const char *what)
{
    // A test that believes it has a link when it has none proves nothing.
    std::fprintf(stderr, "ActingLink: %s\n", what);
    // Ends the process, because a failed check inside a helper would only leave the helper and let
    // the test run on.
    std::abort();
}
} // namespace

ActingLink::ActingLink(LinkState state)
{
    // Checked before any link is made, since the state is shared by the whole program and become()
    // would disturb the other link.
    if (LinkStatus::state() != LinkState::None)
        giveUp("another link is up");
    link_ = std::make_unique<SwitcherLink>();
    // Has to be made after link_ to be the newest one.
    quiet_ = std::make_unique<SwitcherLink>();
    become(state);
}

// Both links go before the listener and the terminal, so the other end still exists while link_
// shuts down. The descriptor is -1 if the serial link was never used.
ActingLink::~ActingLink()
{
    quiet_.reset();
    link_.reset();
    peer_.reset();
    if (ptyMaster_ >= 0)
        ::close(ptyMaster_);
}

void ActingLink::become(LinkState state)
{
    link_->disconnectLink();
    switch (state) {
    case LinkState::Tcp:
        connectTcp();
        break;
    case LinkState::Serial:
        connectSerial();
        break;
    case LinkState::None:
        break;
    }
}

void ActingLink::connectTcp()
{
    if (!peer_) {
        peer_ = std::make_unique<QTcpServer>();
        // Port 0 lets the system pick a free one, which serverPort() reports below, so tests
        // running side by side do not collide.
        if (!peer_->listen(QHostAddress::LocalHost, 0))
            giveUp("no loopback listener");
        // Takes each connection off the listener (which stops accepting
        // after a few untaken ones); only the newest stays open.
        QObject::connect(peer_.get(), &QTcpServer::newConnection, peer_.get(), [peer = peer_.get()] {
            QTcpSocket *newest = nullptr;
            while (QTcpSocket *s = peer->nextPendingConnection())
                newest = s;
            for (QTcpSocket *s : peer->findChildren<QTcpSocket *>())
                if (s != newest)
                    s->deleteLater();
        });
    }
    QSignalSpy result(link_.get(), &SwitcherLink::tcpConnectResult);
    link_->connectTcp(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"),
                      QString::number(peer_->serverPort()));
    // Waiting runs the event loop, in which the listener also takes the connection. Both a timeout
    // and a result of false count as failure.
    if (!result.wait(kConnectWaitMs) || !result.first().at(0).toBool())
        giveUp("the TCP link to the loopback peer did not come up");
}

void ActingLink::connectSerial()
{
    if (ptyMaster_ < 0) {
        ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side can be opened only after grantpt and unlockpt have succeeded on the
        // master.
        if (ptyMaster_ < 0 || grantpt(ptyMaster_) != 0 || unlockpt(ptyMaster_) != 0)
            giveUp("no pseudo-terminal");
    }
    const char *slave = ptsname(ptyMaster_);
    if (!slave)
        giveUp("no pseudo-terminal");
    QSignalSpy result(link_.get(), &SwitcherLink::serialConnectResult);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied into a
    // QString right here.
    link_->connectSerial(QString::fromLocal8Bit(slave), QStringLiteral("115200"), QStringLiteral("8"),
                         QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"));
    if (!result.wait(kConnectWaitMs) || !result.first().at(0).toBool())
        giveUp("the serial link to the pseudo-terminal did not come up");
}

bool linkThreadRuns(const SwitcherLink &link, const char *name)
{
    // A stopped thread may still wait for its deletion beside a newer one.
    for (const QThread *thread : link.findChildren<QThread *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        if (thread->isRunning())
            return true;
    return false;
}

} // namespace linktest

namespace linktest {

void putReceived(TransportQueues &queues, const QByteArray &frame)
{
    queues.enqueue(TransportQueues::List::Receive, reinterpret_cast<const quint8 *>(frame.constData()),
                   quint32(frame.size()), nullptr, 0);
}

// Appends to out without clearing it. If only write echoes were waiting and withEchoes is false,
// they are gone from the list and the result is still false.
bool takeAllReceived(TransportQueues &queues, std::deque<QueueNode> &out, bool withEchoes)
{
    bool taken = false;
    bool more = true;
    for (int tries = 0; more && tries < 100000; ++tries) {
        std::deque<QueueNode> slice;
        queues.tryTakeReceived(slice, TransportQueues::kMaxReceivedFrames, more);
        for (QueueNode &node : slice) {
            if (node.sentEcho && !withEchoes)
                continue;
            out.push_back(std::move(node));
            taken = true;
        }
    }
    return taken;
}

void decodeReceived(ReplyPump &pump)
{
    // Work can wait in three places: in the pump itself, on the active switcher's list, which is
    // absent without a link, and on the UDP list.
    const auto waiting = [&pump] {
        TransportQueues *switcher = activeSwitcherQueues();
        return pump.pendingCount() > 0 || (switcher && switcher->receiveCount() > 0)
               || udpQueues.receiveCount() > 0;
    };
    // A drain that makes no progress (called inside a box its decoding
    // opened) ends the loop after a bound instead of spinning for ever.
    for (int slices = 0; slices < 100000 && waiting(); ++slices)
        pump.drain();
}

} // namespace linktest
