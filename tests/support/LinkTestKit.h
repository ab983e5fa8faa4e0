#pragma once

// Shared pieces of the link tests: a loopback switcher peer, time-stamped
// logs filled from the transport threads, and rigs that run one transport
// service in a thread of its own.

#include "link/transport/CommandQueue.h"
#include "link/transport/Framer.h"
#include "link/transport/ServiceSerialPort.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceUdp.h"
#include "link/transport/SwitcherLink.h"

#include <QThread>

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <functional>

namespace linktest {

// Nanoseconds on one monotonic clock shared by every thread of the test.
qint64 nowNs();

struct Stamped
{
    QByteArray bytes;
    qint64 ns = 0;
};

// Filled from any thread, read from the test thread.
class StampLog
{
public:
    void add(const QByteArray &bytes);
    QList<Stamped> items() const;
    int count() const;
    void clear();

private:
    mutable QMutex m;
    QList<Stamped> list;
};

QByteArray switcherFrame(quint8 cmd, const QByteArray &payload);
CommandDescriptor awaiting(const QByteArray &prefix, quint32 timeoutMs, bool report);
CommandDescriptor withGap(quint32 gapMs);
void queueCommand(TransportQueues &q, const QByteArray &frame, const CommandDescriptor &d);

// A switcher on 127.0.0.1: cuts the commands it receives into frames,
// records each with its arrival time and answers as `reply` says, after
// `replyDelayMs`. Lives in the test thread.
class LoopbackPeer : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<QByteArray(const QByteArray &frame)>;

    LoopbackPeer();
    ~LoopbackPeer() override;
    bool listen(quint16 port = 0);
    // Listens on a port below the system's ephemeral range, so that a
    // connect to it once closed is refused and can never meet itself (a
    // client may get a just-closed ephemeral port as its own source port).
    bool listenBelowEphemeralRange();
    quint16 port() const { return server.serverPort(); }
    void stopListening() { server.close(); }
    void dropClients();
    void sendToClients(const QByteArray &bytes);

    Reply reply;
    int replyDelayMs = 0;
    StampLog arrivals;
    int connections = 0;

private:
    void onConnection();
    void onData(QTcpSocket *s);

    QTcpServer server;
    QList<QPointer<QTcpSocket>> clients;
    Framer framer;
};

// A TCP client transport with its own queues in its own thread.
class TcpRig : public QObject
{
    Q_OBJECT
public:
    TcpRig();
    ~TcpRig() override;

    void connectTo(quint16 port, const QString &remote = QStringLiteral("127.0.0.1"),
                   const QString &local = QStringLiteral("127.0.0.1"));
    void kick(); // the main window's send relay
    void stop() { stopTransportThread(thread); }
    void restart() { thread.start(); }

    TransportQueues queues;
    QThread thread;
    ServiceTcpClient service{queues};
    StampLog writes;
    StampLog timeouts;
    std::atomic<int> receiveSignals{0};
    QList<QPair<bool, int>> statuses;   // connect results, in the test thread
    QList<bool> reconnectResults;       // in the test thread
};

} // namespace linktest
