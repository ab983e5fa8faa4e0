#include "link/transport/ServiceUdp.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QThread>
#include <QUdpSocket>

ServiceUdp::ServiceUdp(TransportQueues &q, QObject *parent) : QObject(parent), queues(q), cycle(q)
{
    cycle.hooks.write = [this](const QByteArray &bytes) { writeDatagrams(bytes); };
    cycle.hooks.sent = [this](const QByteArray &bytes) { emit SGL_UpdateSendData_Udp(bytes); };
    cycle.hooks.received = [this] { emit SGL_UpdateRecvData_Udp(); };
    cycle.hooks.timedOut = [this](const QByteArray &bytes) { emit SGL_WaitReplyTimeout_Udp(bytes); };
    cycle.hooks.tryCheckSend = [this] { emit SGL_TryCheckSend(); };
    // Network-module commands may be queued from start-up on.
    queues.open();
}

ServiceUdp::~ServiceUdp()
{
    // Only reached once the thread has finished; its disconnect has run then.
    for (const auto &s : sockets)
        delete s.data();
    queues.close();
}

void ServiceUdp::attachToThread(QThread *thread)
{
    moveToThread(thread);
    connect(thread, &QThread::finished, this, &ServiceUdp::SLT_SyncDisconnect_Udp, Qt::DirectConnection);
}

void ServiceUdp::SLT_MatchTimer_Timeout() { cycle.matchTimeout(); }
void ServiceUdp::SLT_WaitTimer_Timeout() { cycle.waitTimeout(); }

void ServiceUdp::SLT_SyncConnect_Udp()
{
    if (connectedFlag.load())
        return;
    cycle.start();
    connect(cycle.matchTimer, &QTimer::timeout, this, &ServiceUdp::SLT_MatchTimer_Timeout);
    connect(cycle.waitTimer, &QTimer::timeout, this, &ServiceUdp::SLT_WaitTimer_Timeout);
    queues.open();
    destination = QStringLiteral("255.255.255.255");
    socketsReadyFlag.store(false);
    connectedFlag.store(true);
}

void ServiceUdp::collectLocalAddresses(bool broadcast, const QString &moduleAddress)
{
    localAddresses.clear();
    localInterfaces.clear();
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
            localAddresses << ip.toString();
            localInterfaces << iface.index();
        }
    }
    destination = broadcast ? QStringLiteral("255.255.255.255") : moduleAddress;
}

void ServiceUdp::dropSockets()
{
    // A socket may be in use by a handler further up the stack: it is
    // detached now and deleted once control is back in the event loop.
    for (const auto &s : sockets) {
        if (!s)
            continue;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    sockets.clear();
    boundPortNumber.store(0);
}

void ServiceUdp::SLT_Startover_Udp(bool broadcast, QString moduleAddress)
{
    collectLocalAddresses(broadcast, moduleAddress);
    dropSockets();
    disconnect(this, &ServiceUdp::SGL_TryCheckSend, this, &ServiceUdp::SLT_RealSendData_Udp);
    socketsReadyFlag.store(false);

    auto *socket = new QUdpSocket;
    connect(socket, &QUdpSocket::readyRead, this, &ServiceUdp::SLT_RealRecvData_Udp);
    if (socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        sockets << socket;
        boundPortNumber.store(socket->localPort());
    } else {
        qDebug() << "IP:" << QHostAddress(QHostAddress::AnyIPv4).toString() << "bind fail";
        delete socket;
    }

    socketsReadyFlag.store(true);
    connect(this, &ServiceUdp::SGL_TryCheckSend, this, &ServiceUdp::SLT_RealSendData_Udp, Qt::UniqueConnection);
}

void ServiceUdp::writeDatagrams(const QByteArray &bytes)
{
    const QHostAddress to(destination);
    for (const auto &s : sockets) {
        if (!s)
            continue;
        // One datagram per usable local address, each leaving through the
        // interface that owns that address.
        for (int i = 0; i < localAddresses.size(); ++i) {
            QNetworkDatagram datagram(bytes, to, kModulePort);
            datagram.setInterfaceIndex(uint(localInterfaces.at(i)));
            datagram.setSender(QHostAddress(localAddresses.at(i)));
            s->writeDatagram(datagram);
        }
    }
}

void ServiceUdp::SLT_SyncDisconnect_Udp()
{
    if (!connectedFlag.exchange(false))
        return;
    if (socketsReadyFlag.exchange(false)) {
        for (const auto &s : sockets) {
            if (!s)
                continue;
            s->disconnect(this);
            s->abort();
            s->close();
        }
        dropSockets();
    }
    cycle.stop();
    queues.close();
}

void ServiceUdp::SLT_RealSendData_Udp()
{
    cycle.sendAttempt();
}

void ServiceUdp::handleDatagram(const QByteArray &datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxDatagram)
        return;
    cycle.handleFrame(reinterpret_cast<const quint8 *>(datagram.constData()), quint32(datagram.size()));
}

void ServiceUdp::SLT_RealRecvData_Udp()
{
    if (!connectedFlag.load())
        return;
    SendCycle::Busy busy(cycle);
    const auto current = sockets; // a start-over may not run meanwhile, but stay safe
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
