#pragma once

#include "link/transport/CommandQueue.h"
#include "link/transport/Framer.h"
#include "link/transport/SendCycle.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <atomic>

class QTcpSocket;
class QThread;

// The switcher over TCP. Lives in its own thread: the socket and the timers
// are made by the connect slot, in that thread, and deleted by the disconnect
// slot, which runs when the thread finishes. A lost connection is made again
// before the next send.
class ServiceTcpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectWaitMs = 500;
    static constexpr int kReconnectWaitMs = 1000;
    static constexpr int kNoError = 255;
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    explicit ServiceTcpClient(TransportQueues &queues = tcpClientQueues, QObject *parent = nullptr);
    ~ServiceTcpClient() override;

    // Moves the service into its thread and runs the disconnect when the
    // thread finishes (directly, in that thread).
    void attachToThread(QThread *thread);

    bool isConnected() const { return connectedFlag_.load(); }
    int lastErrorCode() const { return lastError_.load(); }

signals:
    void SGL_TryCheckSend();
    void SGL_UpdateRecvData_TcpClient();
    void SGL_UpdateSendData_TcpClient(QByteArray bytes);
    void SGL_ConnectStatus_TcpClient(bool ok, int code);
    void SGL_ReConnectStatus_TcpClient(bool ok);
    void SGL_WaitReplyTimeout_TcpClient(QByteArray bytes);

public slots:
    void SLT_MatchTimer_Timeout();
    void SLT_WaitTimer_Timeout();
    void SLT_SocketError(QAbstractSocket::SocketError error);
    // Local IPv4 address to bind to (empty: any), the switcher's IPv4
    // address and its TCP port, as texts.
    void SLT_SyncConnect_TcpClient(QString localIp, QString remoteIp, QString remotePort);
    void SLT_SyncDisconnect_TcpClient();
    void SLT_RealSendData_TcpClient();
    void SLT_RealRecvData_TcpClient();

private:
    void reconnectIfNeeded();
    bool connectSocket(int waitMs);
    void deleteLink();

    TransportQueues &queues_;
    SendCycle cycle_;
    Framer framer_;
    QTcpSocket *tcpSocket_ = nullptr;
    quint8 connectResult_ = 0;
    std::atomic<bool> connectedFlag_{false};
    std::atomic<int> lastError_{kNoError};
    QString localIp_;
    QString remoteIp_;
    QString remotePort_;
};
