/*
 * Finds boxes on the local networks and carries small control messages to them. startSearch opens
 * sockets on the usable interfaces, starts a SearchHandoff loop in a thread of its own and sends
 * the search message. Replies come through read to handle, which queues new boxes in the shared
 * state; the loop takes them out and hands them back as queued signals. Other kinds of reply are
 * emitted straight from handle. The sockets outlast the loop, so queries and settings can still be
 * sent until stopSearch or the next startSearch closes them.
 */
#include "decoder/net/SearchThread.h"
#include "decoder/protocol/DecoderLog.h"

#include "decoder/net/DatagramReader.h"
#include "decoder/protocol/BoxHelpers.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace boxmsg;

namespace {
// Also the longest a loop sleeps before it looks at the running flag again, should a wake-up be
// missed.
constexpr int kWaitStepMs = 50;
// The loop ends after this many empty waits in a row: about four seconds
// after the last reply.
constexpr int kIdleSteps = 80;
// 8 MiB, asked for on each search socket, leaves room for many boxes answering at the same moment.
constexpr int kReceiveBufferBytes = 8388608;
// How often waiting queries are looked at: a few boxes each time.
constexpr int kQueryTickMs = 20;
const QHostAddress kBroadcastAll(QHostAddress::Broadcast);
} // namespace

// Runs in the handoff thread and ends when running is cleared or the search has gone idle. Only
// waits that time out with an empty queue count as idle, and each node handed over sets the count
// back to 0. 80 steps of 50 ms make 4000 ms, and the step after that ends the loop.
void SearchHandoff::run()
{
    int idle = 0;
    while (state_->running.load()) {
        SearchNode node;
        {
            QMutexLocker lock(&state_->mutex);
            if (state_->queue.isEmpty()) {
                const bool woken = state_->wake.wait(&state_->mutex, kWaitStepMs);
                if (!woken && state_->queue.isEmpty()) {
                    if (++idle > kIdleSteps)
                        break;
                    continue;
                }
                // A wake-up with nothing queued is what stopSearch causes: going round again
                // brings the loop to the running check.
                if (state_->queue.isEmpty())
                    continue;
            }
            node = state_->queue.takeFirst();
        }
        // Emitted after the lock is released, so handle can go on queueing replies meanwhile.
        emit nodeReady(node);
        idle = 0;
    }
    qCDebug(lcBoxNet) << "search thread exit --->";
    // Cleared before the signal goes out, so that a receiver of searchFinish which starts the next
    // search is not turned away by startSearch.
    state_->running.store(0);
    emit loopEnded();
}

SearchThread::SearchThread(QObject *parent)
    : QObject(parent), state_(std::make_shared<SearchHandoffState>()),
      dropped_(new CountLog(QStringLiteral("search sockets: %1 datagram(s) dropped"), this))
{
    registerBoxMessageTypes();
    queryTimer_.setInterval(kQueryTickMs);
    connect(&queryTimer_, &QTimer::timeout, this, &SearchThread::sendWaitingQueries);
    queryClock_.start();
}

quint64 SearchThread::droppedTotal() const { return dropped_->total(); }

SearchThread::~SearchThread()
{
    qCDebug(lcBoxNet) << "SearchThread::~SearchThread()";
    stopSearch();
}

// Gives one entry per IPv4 address, so an interface with two addresses appears twice. All four
// flags are required together, and addresses without a broadcast address are left out.
QList<SearchThread::UsableInterface> SearchThread::usableInterfaces()
{
    QList<UsableInterface> out;
    const auto needed = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanBroadcast
                        | QNetworkInterface::CanMulticast;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if ((flags & needed) != needed || (flags & QNetworkInterface::IsLoopBack))
            continue;
        if (iface.humanReadableName().contains(QLatin1String("VMware")))
            continue;
        for (const QNetworkAddressEntry &e : iface.addressEntries()) {
            if (e.broadcast().isNull() || e.ip().protocol() != QAbstractSocket::IPv4Protocol
                || e.ip() == QHostAddress(QHostAddress::LocalHost))
                continue;
            out.append({iface, e});
            qCDebug(lcBoxNet) << "humanReadableName: " << iface.humanReadableName();
            qCDebug(lcBoxNet) << "hardwareAddress: " << iface.hardwareAddress();
            qCDebug(lcBoxNet) << "name: " << iface.name();
            qCDebug(lcBoxNet) << e.ip().toString();
        }
    }
    return out;
}

// running must be 0 before this is called, as it is in both callers. quit ends only the thread's
// event loop, not SearchHandoff::run, and the wait has no time limit, so with running still set
// the caller would block until the search went idle.
void SearchThread::waitForHandoff()
{
    if (handoffThread_) {
        handoffThread_->quit(); // the loop, if any, ends within one wait step
        handoffThread_->wait();
        delete handoffThread_.data();
    }
}

// mode is a set of bits: 1 searches by multicast, 2 by broadcast, 3 by both. False means that a
// search is still going on, which lasts until its loop has gone idle or stopSearch was called.
// True means that the loop was started; failures to open a socket or to send are only logged.
bool SearchThread::startSearch(int mode)
{
    if (state_->running.load())
        return false;
    // The previous loop has cleared `running` but its thread may still be
    // ending; never let two loops share the queue.
    waitForHandoff();
    closeSockets();
    // Set only after the old thread has ended: that loop's last act is to store 0 here, which
    // would otherwise stop the new run at once.
    state_->running.store(1);
    seen_.clear();
    interfaces_ = usableInterfaces();
    ownAddresses_.clear();
    // Kept so that handle can tell this machine's own messages from those of others.
    for (const UsableInterface &u : qAsConst(interfaces_))
        ownAddresses_.insert(u.entry.ip().toIPv4Address());
    openSockets(mode);

    auto *thread = new QThread;
    auto *worker = new SearchHandoff(state_);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &SearchHandoff::run);
    // What a finished run still has in the GUI thread's queue belongs to no
    // search any more: only the current run's boxes and end reach the page.
    const quint64 run = ++run_;
    connect(worker, &SearchHandoff::nodeReady, this, [this, run](const SearchNode &node) {
        if (run == run_)
            emit signalGetNode(node);
    }, Qt::QueuedConnection);
    connect(worker, &SearchHandoff::loopEnded, this, [this, run] {
        if (run == run_)
            emit searchFinish();
    }, Qt::QueuedConnection);
    // Direct: the GUI thread may be the one waiting for this thread to end.
    connect(worker, &SearchHandoff::loopEnded, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    handoffThread_ = thread;
    thread->start();

    const QByteArray search = buildSearch(quint32(QDateTime::currentSecsSinceEpoch()));
    if (mode & 3) {
        {
            QMutexLocker lock(&state_->mutex);
            state_->queue.clear();
        }
        if (mode & 1) {
            for (QUdpSocket *s : qAsConst(multicast_)) {
                if (s->writeDatagram(search, QHostAddress(QLatin1String(kMulticastGroup)), kMulticastPort)
                    < search.size())
                    qCDebug(lcBoxNet) << "SearchThread send Multcast error";
                else
                    qCDebug(lcBoxNet) << "SearchThread send Multcast success";
            }
        }
        if (mode & 2) {
            for (QUdpSocket *s : qAsConst(broadcast_)) {
                if (s->writeDatagram(search, kBroadcastAll, kBroadcastPort) < search.size())
                    qCDebug(lcBoxNet) << "SearchThread send Broadcast error";
                else
                    qCDebug(lcBoxNet) << "SearchThread send Broadcast success";
            }
        }
    }
    return true;
}

// A socket that cannot be bound or joined is logged and left out while the others carry on, so the
// lists may end up shorter than the interface list or empty. The share flags let these sockets
// bind the same port side by side.
void SearchThread::openSockets(int mode)
{
    const auto share = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    if (mode & 1) {
        for (const UsableInterface &u : qAsConst(interfaces_)) {
            auto *s = new QUdpSocket(this);
            if (!s->bind(QHostAddress::AnyIPv4, kMulticastPort, share)) {
                qCDebug(lcBoxNet) << "Multicast bind failed for interface:" << u.iface.humanReadableName() << "Error:"
                         << s->errorString();
                delete s;
                continue;
            }
            s->setMulticastInterface(u.iface);
            // Joining needs a socket that is already bound, so this cannot move above the bind.
            if (!s->joinMulticastGroup(QHostAddress(QLatin1String(kMulticastGroup)), u.iface)) {
                qCDebug(lcBoxNet) << "Failed to join multicast group for interface:" << u.iface.humanReadableName();
                delete s;
                continue;
            }
            s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
            // With loopback off, the queries sent to the group from here are not delivered back to
            // this machine.
            s->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
            read(s, false);
            multicast_.append(s);
        }
    }
    if (mode & 2) {
        for (const UsableInterface &u : qAsConst(interfaces_)) {
            for (const QNetworkAddressEntry &e : u.iface.addressEntries()) {
                if (e.broadcast().isNull() || e.ip().protocol() != QAbstractSocket::IPv4Protocol
                    || e.ip() == QHostAddress(QHostAddress::LocalHost))
                    continue;
                auto *s = new QUdpSocket(this);
                // Binding to the interface's own address gives the broadcasts sent from this
                // socket that source address, so boxes see where to answer.
                if (!s->bind(e.ip(), kBroadcastPort, share)) {
                    qCDebug(lcBoxNet) << "Broadcast bind failed for interface:" << u.iface.humanReadableName()
                             << "IP:" << e.ip().toString() << "Error:" << s->errorString();
                    delete s;
                    continue;
                }
                s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
                s->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
                read(s, true);
                broadcast_.append(s);
            }
        }
        if (!broadcast_.isEmpty()) {
            // On Linux a socket bound to one unicast address does not get datagrams sent to the
            // broadcast address, so one more socket bound to any address receives those. It is
            // kept out of broadcast_ because it only listens: sendRequest does not send from it.
            auto *s = new QUdpSocket(this);
            if (s->bind(QHostAddress::AnyIPv4, kBroadcastPort, share)) {
                s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
                read(s, true);
                broadcastReceiver_ = s;
            } else {
                qCDebug(lcBoxNet) << "Broadcast bind failed for interface:" << "any" << "Error:" << s->errorString();
                delete s;
            }
        }
    }
}

// The order matters: the run number goes up first so that late signals are ignored, running is
// cleared before the wake-up so that the woken loop sees it, and the sockets go last. As the run
// number has changed, a search stopped here does not emit searchFinish.
void SearchThread::stopSearch()
{
    ++run_;
    state_->running.store(0);
    state_->wake.wakeAll();
    waitForHandoff();
    closeSockets();
}

void SearchThread::closeSockets()
{
    auto drop = [](QUdpSocket *s) {
        s->abort();
        delete s; // and its reader with it
    };
    for (QUdpSocket *s : qAsConst(multicast_))
        drop(s);
    for (QUdpSocket *s : qAsConst(broadcast_))
        drop(s);
    if (broadcastReceiver_)
        drop(broadcastReceiver_);
    broadcastReceiver_ = nullptr;
    multicast_.clear();
    broadcast_.clear();
    // Waiting queries belong to the sockets just closed, so they are dropped and not sent in the
    // next search.
    waitingQueries_.clear();
    queryTimer_.stop();
}

// viaBroadcast is fixed per socket, as the datagram itself does not tell which way it came. The
// flag travels with the box, so that later messages can take the same way.
void SearchThread::read(QUdpSocket *socket, bool viaBroadcast)
{
    // Only an IPv4 sender can be a box; nothing else is even decoded.
    new DatagramReader(
        socket,
        [this](const QHostAddress &sender) {
            // Counted before the check, so the total includes senders that are then refused.
            ++read_;
            bool ok = false;
            sender.toIPv4Address(&ok);
            return ok;
        },
        [this, viaBroadcast](const QByteArray &datagram, const QHostAddress &sender) {
            handle(datagram, sender, viaBroadcast);
        },
        dropped_);
}

// Sorts a decoded reply by kind. Only search replies need a running search; the other kinds are
// passed on for as long as the sockets are open.
void SearchThread::handle(const QByteArray &datagram, const QHostAddress &sender, bool viaBroadcast)
{
    BoxReply r = decodeBoxReply(datagram);
    switch (r.kind) {
    case BoxReply::Search:
        // The address becomes the target of every later message and of the
        // stream URL: anything but a plain IPv4 address is no box.
        if (!state_->running.load() || !isValidIPv4(QString::fromLatin1(r.search.ip))) {
            dropped_->add();
            return;
        }
        r.search.viaBroadcast = viaBroadcast ? 1 : 0;
        {
            // A box answers once per kind of socket; repeats and replies
            // beyond the bound are not handed over.
            const QByteArray key = QByteArray(r.search.ip) + (viaBroadcast ? 'b' : 'm');
            // A box heard both ways has two keys, one ending in b and one in m, and so is handed
            // over twice with different viaBroadcast values. Repeats return before the bound is
            // tested and do not count as dropped.
            if (seen_.contains(key))
                return;
            if (seen_.size() >= kMaxSearchReplies) {
                dropped_->add();
                return;
            }
            // seen_ is emptied only when a search starts, so its bound also limits how many nodes
            // one run can put into the queue.
            seen_.insert(key);
        }
        {
            QMutexLocker lock(&state_->mutex);
            state_->queue.append(r.search);
        }
        state_->wake.wakeAll();
        break;
    case BoxReply::VoAttr: {
        bool ok = false;
        const quint32 from = sender.toIPv4Address(&ok);
        // The address inside the reply must be the one it was sent from, otherwise one machine
        // could report values for another. Going through the 32-bit value makes an IPv6-mapped
        // sender compare equal to its plain form.
        if (ok && QHostAddress(from) == QHostAddress(QString::fromLatin1(r.attr.ip)))
            emit signalGetVoAttr(r.attr);
        else
            dropped_->add();
        break;
    }
    case BoxReply::ViAttr:
        emit signalGetViAttr(r.attr);
        break;
    case BoxReply::VencAttr:
        emit signalGetVencAttr(r.venc);
        break;
    case BoxReply::ViState:
        emit signalViStateResp(QString::fromLatin1(r.viState.ip), QString::fromLatin1(r.viState.mac),
                               r.viState.chn, r.viState.state);
        break;
    case BoxReply::UserDef:
        emit siganleGetUserDefInfo(QString::fromLatin1(r.userDef.ip), QString::fromLatin1(r.userDef.mac),
                                   r.userDef.info);
        break;
    case BoxReply::None: {
        // The program's own requests, heard back on the broadcast port, are
        // no news.
        bool ok = false;
        // ok is not looked at because read has already let only IPv4 senders through.
        if (!ownAddresses_.contains(sender.toIPv4Address(&ok)))
            dropped_->add();
        break;
    }
    }
}

// A token bucket: the time since the last call is turned into tokens, and one query costs one
// token. Fractions are kept, so if the rate were 10 per second, a 20 ms tick would add 0.2 and
// about every fifth tick would send. The cap at kQueryBurst keeps a long pause from saving up a
// flood.
bool SearchThread::takeQueryToken()
{
    const qint64 nowMs = queryClock_.elapsed();
    static_assert(kQueriedBoxesPerSecond > 0, "a rate");
    queryTokens_ = qMin<double>(kQueryBurst, queryTokens_ + double(nowMs) * kQueriedBoxesPerSecond / 1000.0);
    // Restarted even when no token is given, since the time up to now has already been credited.
    queryClock_.restart();
    if (queryTokens_ < 1.0)
        return false;
    queryTokens_ -= 1.0;
    return true;
}

// Sends at once only when nothing is waiting, so a new query cannot overtake older ones. One token
// covers both messages to the box. Repeated calls for the same box are not merged, and once
// kMaxBoxes are waiting further ones are counted as dropped.
void SearchThread::queryBox(const QByteArray &mac, const QByteArray &ip, bool viaBroadcast)
{
    if (waitingQueries_.isEmpty() && takeQueryToken()) {
        sendVoAttrQuery(mac, ip, viaBroadcast);
        sendViStateQuery(mac, ip, viaBroadcast);
        return;
    }
    if (waitingQueries_.size() >= kMaxBoxes) {
        dropped_->add();
        return;
    }
    waitingQueries_.append({mac, ip, viaBroadcast});
    if (!queryTimer_.isActive())
        queryTimer_.start();
}

void SearchThread::sendWaitingQueries()
{
    // The list is tested first so that no token is spent when there is nothing to send.
    while (!waitingQueries_.isEmpty() && takeQueryToken()) {
        const Query q = waitingQueries_.takeFirst();
        sendVoAttrQuery(q.mac, q.ip, q.viaBroadcast);
        sendViStateQuery(q.mac, q.ip, q.viaBroadcast);
    }
    // Stopped when idle; queryBox starts the timer again with the next query that has to wait.
    if (waitingQueries_.isEmpty())
        queryTimer_.stop();
}

// Goes out from every socket of the chosen kind to the group or broadcast address, never to one
// box's own address. With no socket of that kind open, nothing is sent and nothing is reported, so
// a search with the matching mode bit must have been started first.
void SearchThread::sendRequest(const QByteArray &message, quint16 port, bool viaBroadcast)
{
    if (!viaBroadcast) {
        for (QUdpSocket *s : qAsConst(multicast_))
            if (s->writeDatagram(message, QHostAddress(QLatin1String(kMulticastGroup)), port) < message.size())
                qCDebug(lcBoxNet) << "SearchThread send error";
    } else {
        for (QUdpSocket *s : qAsConst(broadcast_))
            s->writeDatagram(message, kBroadcastAll, port);
    }
}

// mac comes before ip here, while the build function takes ip first. Both are byte arrays, so
// swapping them would compile without a complaint.
void SearchThread::sendVoAttrQuery(const QByteArray &mac, const QByteArray &ip, bool viaBroadcast)
{
    sendRequest(buildQueryVoAttr(ip, mac), viaBroadcast ? kBroadcastPort : kMulticastPort, viaBroadcast);
}

void SearchThread::sendViStateQuery(const QByteArray &mac, const QByteArray &ip, bool viaBroadcast)
{
    sendRequest(buildQueryViState(ip, mac), viaBroadcast ? kBroadcastPort : kMulticastPort, viaBroadcast);
}

void SearchThread::sendSetVoResolution(const QByteArray &mac, const QByteArray &ip, quint32 width, quint32 height,
                                       quint32 rate, bool viaBroadcast)
{
    sendRequest(buildSetVoResolution(ip, mac, width, height, rate), viaBroadcast ? kBroadcastPort : kMulticastPort,
                viaBroadcast);
}

// Unlike the other senders here, this one takes ip before mac.
void SearchThread::sendSetUserDefInfo(const QByteArray &ip, const QByteArray &mac, const UserDefInfo &info,
                                      bool viaBroadcast)
{
    sendRequest(buildSetUserDefInfo(ip, mac, info), viaBroadcast ? kBroadcastPort : kMulticastPort, viaBroadcast);
}

// The box is named by its mac alone, as the addresses passed are the new settings. Both ways use
// the same port, unlike the other requests, whose port depends on viaBroadcast.
void SearchThread::sendSetNetwork(const QByteArray &mac, const QByteArray &newIp, const QByteArray &newMask,
                                  const QByteArray &newGateway, const QByteArray &furtherAddress, bool viaBroadcast)
{
    sendRequest(buildSetNetwork(mac, newIp, newMask, newGateway, furtherAddress), kNetworkSettingPort, viaBroadcast);
}
