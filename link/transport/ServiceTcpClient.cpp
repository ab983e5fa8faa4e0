#include "link/transport/ServiceTcpClient.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>

ServiceTcpClient::ServiceTcpClient(TransportQueues &q, QObject *parent)
    : QObject(parent), queues_(q), cycle_(q)
{
    cycle_.hooks.beforeSend = [this] { reconnectIfNeeded(); };
    cycle_.hooks.write = [this](const QByteArray &bytes) {
        if (tcpSocket_ && tcpSocket_->state() == QAbstractSocket::ConnectedState)
            tcpSocket_->write(bytes);
    };
    cycle_.hooks.sent = [this](const QByteArray &bytes) { emit SGL_UpdateSendData_TcpClient(bytes); };
    cycle_.hooks.received = [this] { emit SGL_UpdateRecvData_TcpClient(); };
    cycle_.hooks.timedOut = [this](const QByteArray &bytes) { emit SGL_WaitReplyTimeout_TcpClient(bytes); };
    cycle_.hooks.tryCheckSend = [this] { emit SGL_TryCheckSend(); };
}

ServiceTcpClient::~ServiceTcpClient()
{
    // Only reached once the thread has finished; its disconnect has run then.
    delete tcpSocket_;
    queues_.close();
}

void ServiceTcpClient::attachToThread(QThread *thread)
{
    moveToThread(thread);
    connect(thread, &QThread::finished, this, &ServiceTcpClient::SLT_SyncDisconnect_TcpClient,
            Qt::DirectConnection);
}

void ServiceTcpClient::SLT_MatchTimer_Timeout() { cycle_.matchTimeout(); }
void ServiceTcpClient::SLT_WaitTimer_Timeout() { cycle_.waitTimeout(); }

void ServiceTcpClient::SLT_SocketError(QAbstractSocket::SocketError error)
{
    lastError_.store(int(error));
}

void ServiceTcpClient::deleteLink()
{
    if (tcpSocket_) {
        tcpSocket_->disconnect(this);
        tcpSocket_->abort();
        delete tcpSocket_;
        tcpSocket_ = nullptr;
    }
    cycle_.stop();
}

bool ServiceTcpClient::connectSocket(int waitMs)
{
    const QHostAddress local(localIp_);
    if (!local.isNull())
        tcpSocket_->bind(local, 0);
    tcpSocket_->setProxy(QNetworkProxy::NoProxy);
    tcpSocket_->connectToHost(remoteIp_, quint16(remotePort_.trimmed().toUInt()), QIODevice::ReadWrite,
                             QAbstractSocket::IPv4Protocol);
    return tcpSocket_->waitForConnected(waitMs);
}

void ServiceTcpClient::SLT_SyncConnect_TcpClient(QString local, QString remote, QString port)
{
    if (connectedFlag_.load()) // a second connect on an open link changes nothing
        return;
    connectResult_ = 0;
    localIp_ = local;
    remoteIp_ = remote;
    remotePort_ = port;
    deleteLink();

    tcpSocket_ = new QTcpSocket;
    // A device that sends faster than the link frames is held back by TCP
    // itself instead of growing the socket's buffer without limit; each
    // read is then short, so a stop is seen at once.
    tcpSocket_->setReadBufferSize(kReadBufferBytes);
    connect(tcpSocket_, &QAbstractSocket::errorOccurred, this, &ServiceTcpClient::SLT_SocketError);
    connect(tcpSocket_, &QIODevice::readyRead, this, &ServiceTcpClient::SLT_RealRecvData_TcpClient);
    connect(this, &ServiceTcpClient::SGL_TryCheckSend, this, &ServiceTcpClient::SLT_RealSendData_TcpClient,
            Qt::UniqueConnection);

    connectResult_ = connectSocket(kConnectWaitMs) ? 1 : 0;
    if (!connectResult_) {
        deleteLink();
        queues_.close(); // nothing queued before a failed connect is sent later
        emit SGL_ConnectStatus_TcpClient(false, 5);
        return;
    }
    cycle_.start();
    connect(cycle_.matchTimer, &QTimer::timeout, this, &ServiceTcpClient::SLT_MatchTimer_Timeout);
    connect(cycle_.waitTimer, &QTimer::timeout, this, &ServiceTcpClient::SLT_WaitTimer_Timeout);
    queues_.open();
    framer_.reset();
    lastError_.store(kNoError);
    connectedFlag_.store(true);
    emit SGL_ConnectStatus_TcpClient(true, 0);
}

void ServiceTcpClient::reconnectIfNeeded()
{
    if (!connectResult_ || !tcpSocket_)
        return;
    if (tcpSocket_->state() == QAbstractSocket::ConnectedState && lastError_.load() == kNoError)
        return;
    // A new connection is a new byte stream: nothing of a half-received
    // frame of the old one may be joined to it.
    tcpSocket_->abort();
    framer_.reset();
    if (connectSocket(kReconnectWaitMs))
        lastError_.store(kNoError);
    else
        emit SGL_ReConnectStatus_TcpClient(false);
}

void ServiceTcpClient::SLT_SyncDisconnect_TcpClient()
{
    if (connectedFlag_.exchange(false) && tcpSocket_)
        tcpSocket_->disconnectFromHost();
    deleteLink();
    framer_.reset();
    queues_.close();
}

void ServiceTcpClient::SLT_RealSendData_TcpClient()
{
    cycle_.sendAttempt();
}

void ServiceTcpClient::SLT_RealRecvData_TcpClient()
{
    if (!connectedFlag_.load() || !tcpSocket_)
        return;
    const QByteArray chunk = tcpSocket_->readAll();
    SendCycle::Busy busy(cycle_);
    framer_.feed(reinterpret_cast<const quint8 *>(chunk.constData()), quint32(chunk.size()),
                [this](const quint8 *frame, quint32 n) { cycle_.handleFrame(frame, n); });
}
