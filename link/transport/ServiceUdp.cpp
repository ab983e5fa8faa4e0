#include "link/transport/ServiceUdp.h"

#include "link/transport/LinkLog.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QThread>
#include <QUdpSocket>

ServiceUdp::ServiceUdp(TransportQueues &q, QObject *parent) : QObject(parent), queues_(q), cycle_(q)
{
    cycle_.hooks.write = [this](const QByteArray &bytes) { writeDatagrams(bytes); };
    cycle_.hooks.sent = [this](const QByteArray &bytes) { emit SGL_UpdateSendData_Udp(bytes); };
    cycle_.hooks.received = [this] { emit SGL_UpdateRecvData_Udp(); };
    cycle_.hooks.timedOut = [this](const QByteArray &bytes) { emit SGL_WaitReplyTimeout_Udp(bytes); };
    cycle_.hooks.tryCheckSend = [this] { emit SGL_TryCheckSend(); };
    // Network-module commands may be queued from start-up on.
    queues_.open();
}

ServiceUdp::~ServiceUdp()
{
    // Only reached once the thread has finished; its disconnect has run then.
    for (const auto &s : sockets_)
        delete s.data();
    queues_.close();
}

void ServiceUdp::attachToThread(QThread *thread)
{
    moveToThread(thread);
    connect(thread, &QThread::finished, this, &ServiceUdp::SLT_SyncDisconnect_Udp, Qt::DirectConnection);
}

void ServiceUdp::SLT_MatchTimer_Timeout() { cycle_.matchTimeout(); }
void ServiceUdp::SLT_WaitTimer_Timeout() { cycle_.waitTimeout(); }

void ServiceUdp::SLT_SyncConnect_Udp()
{
    if (connectedFlag_.load())
        return;
    cycle_.start();
    connect(cycle_.matchTimer, &QTimer::timeout, this, &ServiceUdp::SLT_MatchTimer_Timeout);
    connect(cycle_.waitTimer, &QTimer::timeout, this, &ServiceUdp::SLT_WaitTimer_Timeout);
    queues_.open();
    destination = QStringLiteral("255.255.255.255");
    socketsReadyFlag_.store(false);
    connectedFlag_.store(true);
}

void ServiceUdp::collectLocalAddresses(bool broadcast, const QString &moduleAddress)
{
    localAddresses_.clear();
    localInterfaces_.clear();
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // Linux gives the loopback address a broadcast address of its own;
        // neither it nor a point-to-point link can reach a module.
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)
            || !iface.flags().testFlag(QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // Point-to-point links and loopback have no broadcast address.
            if (ip.toString().isEmpty() || entry.netmask().toString().isEmpty()
                || entry.broadcast().toString().isEmpty())
                continue;
            localAddresses_ << ip.toString();
            localInterfaces_ << iface.index();
        }
    }
    destination = broadcast ? QStringLiteral("255.255.255.255") : moduleAddress;
}

void ServiceUdp::dropSockets()
{
    // A socket may be in use by a handler further up the stack: it is
    // detached now and deleted once control is back in the event loop.
    for (const auto &s : sockets_) {
        if (!s)
            continue;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    sockets_.clear();
    boundPortNumber_.store(0);
}

void ServiceUdp::SLT_Startover_Udp(bool broadcast, QString moduleAddress)
{
    collectLocalAddresses(broadcast, moduleAddress);
    dropSockets();
    disconnect(this, &ServiceUdp::SGL_TryCheckSend, this, &ServiceUdp::SLT_RealSendData_Udp);
    socketsReadyFlag_.store(false);

    auto *socket = new QUdpSocket;
    connect(socket, &QUdpSocket::readyRead, this, &ServiceUdp::SLT_RealRecvData_Udp);
    if (socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        sockets_ << socket;
        boundPortNumber_.store(socket->localPort());
    } else {
        qCDebug(lcLink) << "IP:" << QHostAddress(QHostAddress::AnyIPv4).toString() << "bind fail";
        delete socket;
    }

    socketsReadyFlag_.store(true);
    connect(this, &ServiceUdp::SGL_TryCheckSend, this, &ServiceUdp::SLT_RealSendData_Udp, Qt::UniqueConnection);
}

void ServiceUdp::writeDatagrams(const QByteArray &bytes)
{
    const QHostAddress to(destination);
    for (const auto &s : sockets_) {
        if (!s)
            continue;
        // One datagram per usable local address, each leaving through the
        // interface that owns that address.
        for (int i = 0; i < localAddresses_.size(); ++i) {
            QNetworkDatagram datagram(bytes, to, kModulePort);
            datagram.setInterfaceIndex(uint(localInterfaces_.at(i)));
            datagram.setSender(QHostAddress(localAddresses_.at(i)));
            s->writeDatagram(datagram);
        }
    }
}

void ServiceUdp::SLT_SyncDisconnect_Udp()
{
    if (!connectedFlag_.exchange(false))
        return;
    if (socketsReadyFlag_.exchange(false)) {
        for (const auto &s : sockets_) {
            if (!s)
                continue;
            s->disconnect(this);
            s->abort();
            s->close();
        }
        dropSockets();
    }
    cycle_.stop();
    queues_.close();
}

void ServiceUdp::SLT_RealSendData_Udp()
{
    cycle_.sendAttempt();
}

void ServiceUdp::handleDatagram(const QByteArray &datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxDatagram)
        return;
    cycle_.handleFrame(reinterpret_cast<const quint8 *>(datagram.constData()), quint32(datagram.size()));
}

void ServiceUdp::SLT_RealRecvData_Udp()
{
    if (!connectedFlag_.load())
        return;
    SendCycle::Busy busy(cycle_);
    const auto current = sockets_; // a start-over may not run meanwhile, but stay safe
    bool more = false;
    for (const auto &s : current) {
        for (int n = 0; s && s->hasPendingDatagrams(); ++n) {
            if (n == kDatagramsPerRead) {
                more = true;
                break;
            }
            // Read whole; a datagram too large for a reply is read and dropped.
            const QNetworkDatagram datagram = s->receiveDatagram();
            handleDatagram(datagram.data());
        }
    }
    if (more)
        QMetaObject::invokeMethod(this, &ServiceUdp::SLT_RealRecvData_Udp, Qt::QueuedConnection);
}
