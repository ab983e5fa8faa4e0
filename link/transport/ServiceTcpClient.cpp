#include "link/transport/ServiceTcpClient.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>

ServiceTcpClient::ServiceTcpClient(TransportQueues &q, QObject *parent)
    : QObject(parent), queues(q), cycle(q)
{
    cycle.hooks.beforeSend = [this] { reconnectIfNeeded(); };
    cycle.hooks.write = [this](const QByteArray &bytes) {
        if (tcpSocket && tcpSocket->state() == QAbstractSocket::ConnectedState)
            tcpSocket->write(bytes);
    };
    cycle.hooks.sent = [this](const QByteArray &bytes) { emit SGL_UpdateSendData_TcpClient(bytes); };
    cycle.hooks.received = [this] { emit SGL_UpdateRecvData_TcpClient(); };
    cycle.hooks.timedOut = [this](const QByteArray &bytes) { emit SGL_WaitReplyTimeout_TcpClient(bytes); };
    cycle.hooks.tryCheckSend = [this] { emit SGL_TryCheckSend(); };
}

ServiceTcpClient::~ServiceTcpClient()
{
    // Only reached once the thread has finished; its disconnect has run then.
    delete tcpSocket;
    queues.close();
}

void ServiceTcpClient::attachToThread(QThread *thread)
{
    moveToThread(thread);
    connect(thread, &QThread::finished, this, &ServiceTcpClient::SLT_SyncDisconnect_TcpClient,
            Qt::DirectConnection);
}

void ServiceTcpClient::SLT_MatchTimer_Timeout() { cycle.matchTimeout(); }
void ServiceTcpClient::SLT_WaitTimer_Timeout() { cycle.waitTimeout(); }

void ServiceTcpClient::SLT_SocketError(QAbstractSocket::SocketError error)
{
    lastError.store(int(error));
}

void ServiceTcpClient::deleteLink()
{
    if (tcpSocket) {
        tcpSocket->disconnect(this);
        tcpSocket->abort();
        delete tcpSocket;
        tcpSocket = nullptr;
    }
    cycle.stop();
}

bool ServiceTcpClient::connectSocket(int waitMs)
{
    const QHostAddress local(localIp);
    if (!local.isNull())
        tcpSocket->bind(local, 0);
    tcpSocket->setProxy(QNetworkProxy::NoProxy);
    tcpSocket->connectToHost(remoteIp, quint16(remotePort.trimmed().toUInt()), QIODevice::ReadWrite,
                             QAbstractSocket::IPv4Protocol);
    return tcpSocket->waitForConnected(waitMs);
}

void ServiceTcpClient::SLT_SyncConnect_TcpClient(QString local, QString remote, QString port)
{
    if (connectedFlag.load()) // a second connect on an open link changes nothing
        return;
    connectResult = 0;
    localIp = local;
    remoteIp = remote;
    remotePort = port;
    deleteLink();

    tcpSocket = new QTcpSocket;
    // A device that sends faster than the link frames is held back by TCP
    // itself instead of growing the socket's buffer without limit; each
    // read is then short, so a stop is seen at once.
    tcpSocket->setReadBufferSize(kReadBufferBytes);
    connect(tcpSocket, &QAbstractSocket::errorOccurred, this, &ServiceTcpClient::SLT_SocketError);
    connect(tcpSocket, &QIODevice::readyRead, this, &ServiceTcpClient::SLT_RealRecvData_TcpClient);
    connect(this, &ServiceTcpClient::SGL_TryCheckSend, this, &ServiceTcpClient::SLT_RealSendData_TcpClient,
            Qt::UniqueConnection);

    connectResult = connectSocket(kConnectWaitMs) ? 1 : 0;
    if (!connectResult) {
        deleteLink();
        queues.close(); // nothing queued before a failed connect is sent later
        emit SGL_ConnectStatus_TcpClient(false, 5);
        return;
    }
    cycle.start();
    connect(cycle.matchTimer, &QTimer::timeout, this, &ServiceTcpClient::SLT_MatchTimer_Timeout);
    connect(cycle.waitTimer, &QTimer::timeout, this, &ServiceTcpClient::SLT_WaitTimer_Timeout);
    queues.open();
    framer.reset();
    lastError.store(kNoError);
    connectedFlag.store(true);
    emit SGL_ConnectStatus_TcpClient(true, 0);
}

void ServiceTcpClient::reconnectIfNeeded()
{
    if (!connectResult || !tcpSocket)
        return;
    if (tcpSocket->state() == QAbstractSocket::ConnectedState && lastError.load() == kNoError)
        return;
    // A new connection is a new byte stream: nothing of a half-received
    // frame of the old one may be joined to it.
    tcpSocket->abort();
    framer.reset();
    if (connectSocket(kReconnectWaitMs))
        lastError.store(kNoError);
    else
        emit SGL_ReConnectStatus_TcpClient(false);
}

void ServiceTcpClient::SLT_SyncDisconnect_TcpClient()
{
    if (connectedFlag.exchange(false) && tcpSocket)
        tcpSocket->disconnectFromHost();
    deleteLink();
    framer.reset();
    queues.close();
}

void ServiceTcpClient::SLT_RealSendData_TcpClient()
{
    cycle.sendAttempt();
}

void ServiceTcpClient::SLT_RealRecvData_TcpClient()
{
    if (!connectedFlag.load() || !tcpSocket)
        return;
    const QByteArray chunk = tcpSocket->readAll();
    SendCycle::Busy busy(cycle);
    framer.feed(reinterpret_cast<const quint8 *>(chunk.constData()), quint32(chunk.size()),
                [this](const quint8 *frame, quint32 n) { cycle.handleFrame(frame, n); });
}
