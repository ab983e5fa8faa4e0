#pragma once

#include "link/transport/CommandQueue.h"
#include "link/transport/SendCycle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>

class QThread;
class QUdpSocket;

// The switcher's network module over UDP: every command is sent to port 1901
// of the destination (the broadcast address), once through each usable local
// IPv4 address; every datagram that comes back is one reply frame.
//
// On Linux a socket bound to one interface address does not see broadcast
// datagrams, so one socket bound to the any-IPv4 address carries all of
// them: each datagram names the interface and the local address it leaves
// from, and unicast and broadcast answers both arrive on it.
class ServiceUdp : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kModulePort = 1901;
    static constexpr int kMaxDatagram = 2048;
    // Datagrams read in one go; more waiting are read in the next round of
    // the thread's event loop, so that a flood never keeps it from a stop.
    static constexpr int kDatagramsPerRead = 256;

    explicit ServiceUdp(TransportQueues &queues = udpQueues, QObject *parent = nullptr);
    ~ServiceUdp() override;

    // Moves the service into its thread and runs the disconnect when the
    // thread finishes (directly, in that thread).
    void attachToThread(QThread *thread);

    bool isConnected() const { return connectedFlag_.load(); }
    bool areSocketsReady() const { return socketsReadyFlag_.load(); }
    // The addresses of the last start-over; read it from the service's thread
    // or once that thread has finished.
    QStringList usedLocalAddresses() const { return localAddresses_; }
    quint16 boundPort() const { return boundPortNumber_.load(); }

signals:
    void SGL_TryCheckSend();
    void SGL_UpdateRecvData_Udp();
    void SGL_UpdateSendData_Udp(QByteArray bytes);
    void SGL_WaitReplyTimeout_Udp(QByteArray bytes);

public slots:
    void SLT_MatchTimer_Timeout();
    void SLT_WaitTimer_Timeout();
    // The caller names the address (the module search holds the one the
    // program uses); broadcasting ignores it.
    void SLT_Startover_Udp(bool broadcast, QString moduleAddress);
    void SLT_SyncConnect_Udp();
    void SLT_SyncDisconnect_Udp();
    void SLT_RealSendData_Udp();
    void SLT_RealRecvData_Udp();

private:
    void collectLocalAddresses(bool broadcast, const QString &moduleAddress);
    void handleDatagram(const QByteArray &datagram);
    void writeDatagrams(const QByteArray &bytes);
    void dropSockets();

    TransportQueues &queues_;
    SendCycle cycle_;
    QStringList localAddresses_;       // usable local IPv4 addresses, in interface order
    QList<int> localInterfaces_;       // interface index of each of them
    QList<QPointer<QUdpSocket>> sockets_;
    QString destination = QStringLiteral("255.255.255.255");
    std::atomic<bool> connectedFlag_{false};
    std::atomic<bool> socketsReadyFlag_{false};
    std::atomic<quint16> boundPortNumber_{0};
};
