/*
 * Pairs a TCP client transport running in its own thread with a loopback peer in the test thread,
 * and stamps both sides from one clock so that writes and arrivals can be compared. A test queues
 * a command and kicks the rig; the peer cuts what arrives into frames, logs them and may answer
 * through `reply`. Connect results reach the test thread through its event loop.
 */
#include "tests/support/LinkTestKit.h"

#include "link/protocol/SwitcherFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace linktest {

qint64 nowNs()
{
    // Initialised once even if several threads call first together, so all stamps count from the
    // same start.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

void StampLog::add(const QByteArray &bytes)
{
    // Taken before the lock, so waiting for the mutex does not make the stamp late; two threads
    // may therefore append slightly out of time order.
    const qint64 t = nowNs();
    QMutexLocker l(&m);
    list.append({bytes, t});
}

QList<Stamped> StampLog::items() const
{
    QMutexLocker l(&m);
    return list;
}

int StampLog::count() const
{
    QMutexLocker l(&m);
    return list.size();
}

void StampLog::clear()
{
    QMutexLocker l(&m);
    list.clear();
}

QByteArray switcherFrame(quint8 cmd, const QByteArray &payload)
{
    std::vector<quint8> out(2048);
    const quint32 n = buildSwitcherFrame(cmd, reinterpret_cast<const quint8 *>(payload.constData()),
                                         quint32(payload.size()), out.data());
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(n));
}

CommandDescriptor awaiting(const QByteArray &prefix, quint32 timeoutMs, bool report)
{
    CommandDescriptor d;
    d.setPattern0(reinterpret_cast<const quint8 *>(prefix.constData()), quint32(prefix.size()));
    d.waitReply = 1;
    d.replyTimeoutMs = timeoutMs;
    d.reportTimeout = report ? 1 : 0;
    return d;
}

CommandDescriptor withGap(quint32 gapMs)
{
    CommandDescriptor d;
    d.patternCount = 1;
    d.gapMs = gapMs;
    return d;
}

void queueCommand(TransportQueues &q, const QByteArray &frame, const CommandDescriptor &d)
{
    q.enqueue(TransportQueues::List::Send, reinterpret_cast<const quint8 *>(frame.constData()),
              quint32(frame.size()), &d, 0);
}

LoopbackPeer::LoopbackPeer()
{
    connect(&server, &QTcpServer::newConnection, this, &LoopbackPeer::onConnection);
}

LoopbackPeer::~LoopbackPeer()
{
    dropClients();
}

bool LoopbackPeer::listen(quint16 port)
{
    return server.listen(QHostAddress(QHostAddress::LocalHost), port);
}

bool LoopbackPeer::listenBelowEphemeralRange()
{
    // Linux hands out 32768..60999 by default; start at a per-process
    // place so parallel test programs do not race for the same ports.
    const quint16 first = quint16(20000 + (QCoreApplication::applicationPid() * 37) % 10000);
    // Process id 1234 gives 45658 % 10000 = 5658, a start at 25658. Even the highest start, 29999,
    // leaves 2001 ports to try.
    for (quint16 p = first; p < 32000; ++p)
        if (listen(p))
            return true;
    return false;
}

void LoopbackPeer::dropClients()
{
    for (const auto &c : clients) {
        if (c) {
            c->abort();
            // Deletion waits for the event loop, so a `reply` that drops the clients does not
            // destroy the socket onData is still using.
            c->deleteLater();
        }
    }
    clients.clear();
}

void LoopbackPeer::sendToClients(const QByteArray &bytes)
{
    for (const auto &c : clients)
        if (c)
            c->write(bytes);
}

void LoopbackPeer::onConnection()
{
    while (QTcpSocket *s = server.nextPendingConnection()) {
        ++connections;
        clients << s;
        // The clients share one framer, and a new connection discards a half-received frame, so
        // only one client should be sending at a time.
        framer.reset();
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
    }
}

void LoopbackPeer::onData(QTcpSocket *s)
{
    const QByteArray chunk = s->readAll();
    QList<QByteArray> frames;
    framer.feed(reinterpret_cast<const quint8 *>(chunk.constData()), quint32(chunk.size()),
                [&](const quint8 *f, quint32 n) { frames << QByteArray(reinterpret_cast<const char *>(f), int(n)); });
    for (const QByteArray &f : frames) {
        arrivals.add(f);
        if (!reply)
            continue;
        const QByteArray answer = reply(f);
        if (answer.isEmpty())
            continue;
        // The socket may be deleted during the delay; the pointer is then null and the answer is
        // dropped.
        QPointer<QTcpSocket> target(s);
        if (replyDelayMs <= 0)
            s->write(answer);
        else
            QTimer::singleShot(replyDelayMs, this, [target, answer] {
                if (target)
                    target->write(answer);
            });
    }
}

TcpRig::TcpRig()
{
    service.attachToThread(&thread);
    // A direct connection runs the lambda in the emitting thread, so the stamp has no event-loop
    // delay.
    connect(&service, &ServiceTcpClient::SGL_UpdateSendData_TcpClient, &service,
            [this](const QByteArray &b) { writes.add(b); }, Qt::DirectConnection);
    connect(&service, &ServiceTcpClient::SGL_WaitReplyTimeout_TcpClient, &service,
            [this](const QByteArray &b) { timeouts.add(b); }, Qt::DirectConnection);
    connect(&service, &ServiceTcpClient::SGL_UpdateRecvData_TcpClient, &service,
            [this] { ++receiveSignals; }, Qt::DirectConnection);
    // With the rig as context, signals from the transport thread are queued to the rig's thread,
    // so the plain lists need no lock.
    connect(&service, &ServiceTcpClient::SGL_ConnectStatus_TcpClient, this,
            [this](bool ok, int code) { statuses << qMakePair(ok, code); });
    connect(&service, &ServiceTcpClient::SGL_ReConnectStatus_TcpClient, this,
            [this](bool ok) { reconnectResults << ok; });
    thread.start();
}

TcpRig::~TcpRig()
{
    // The thread has to end before the members go: the logs its lambdas write to are declared
    // after the service and destroyed before it.
    stopTransportThread(thread);
}

void TcpRig::connectTo(quint16 port, const QString &remote, const QString &local)
{
    // The slot is looked up by name at run time, so name and argument types must match it; the
    // local address goes before the remote one here.
    QMetaObject::invokeMethod(&service, "SLT_SyncConnect_TcpClient", Qt::QueuedConnection,
                              Q_ARG(QString, local), Q_ARG(QString, remote), Q_ARG(QString, QString::number(port)));
}

void TcpRig::kick()
{
    QMetaObject::invokeMethod(&service, "SLT_RealSendData_TcpClient", Qt::QueuedConnection);
}

} // namespace linktest
