// The blocking TCP client against real loopback peers: a listener in a
// thread of its own, a refusing port, a listener whose accept queue is full
// (the connect then hangs in SYN_SENT without any routing tricks), a peer
// that resets, and a peer that stops reading.
#include "decoder/net/RawTcpSocket.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A loopback listening socket on an ephemeral port.
struct Listener
{
    int fd = -1;
    quint16 port = 0;
    explicit Listener(int backlog = 8)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd, backlog);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    int acceptOne() const { return ::accept(fd, nullptr, nullptr); }
};

// A loopback port nobody listens on: bound, then closed.
quint16 closedPort()
{
    Listener l;
    return l.port;
}

QByteArray readAll(int fd)
{
    QByteArray out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return out;
        out.append(buf, int(n));
    }
}

QByteArray pattern(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((quint32(i) * 131u + quint32(i) / 251u) & 0xffu);
    return b;
}

} // namespace

class tst_RawTcpSocket : public QObject
{
    Q_OBJECT
private slots:
    void sendAllDelivers_data();
    void sendAllDelivers();
    void refusedFailsFast();
    void unansweredConnectTimesOut();
    void abortEndsPendingConnect();
    void badHostFails();
    void reconnectAfterFailure();
    void peerResetIsAnErrorNotALength();
    void stalledPeerEndsSendAtTimeout();
    void recvExactReadsAcrossPieces();
    void recvExactDeadlineAndPeerClose();
    void waitsAndSingleCalls();
    void keepAliveAndIdempotentClose();
};

void tst_RawTcpSocket::sendAllDelivers_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("head") << 88;
    QTest::newRow("8 MiB, many kernel pieces") << 8 * 1024 * 1024;
}

void tst_RawTcpSocket::sendAllDelivers()
{
    QFETCH(int, size);
    Listener l;
    QByteArray received;
    std::thread peer([&] {
        const int c = l.acceptOne();
        received = readAll(c);
        ::close(c);
    });
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(1000));
    QVERIFY(s.isConnected());
    const QByteArray data = pattern(size);
    const TransferResult r = s.sendAll(data.constData(), data.size());
    QVERIFY(r.ok());
    QCOMPARE(r.bytes, qint64(size));
    QCOMPARE(r.error, 0);
    QCOMPARE(s.close(), 0);
    peer.join();
    QCOMPARE(received.size(), size);
    QVERIFY(received == data);
}

void tst_RawTcpSocket::refusedFailsFast()
{
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", closedPort()));
    QElapsedTimer t;
    t.start();
    QVERIFY(!s.connectWithTimeout(5000));
    QVERIFY(t.elapsed() < 2500); // well before the time-out, not after it
    QCOMPARE(s.lastError(), ECONNREFUSED);
    QVERIFY(!s.isConnected());
    QVERIFY(!s.isOpen());
}

void tst_RawTcpSocket::unansweredConnectTimesOut()
{
    // A listener that never accepts: once its accept queue is full, the
    // kernel drops further SYNs and the next connect stays pending.
    Listener l(0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(l.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(f, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(f);
    }
    QTest::qWait(100);
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QElapsedTimer t;
    t.start();
    QVERIFY(!s.connectWithTimeout(500));
    QVERIFY(t.elapsed() >= 450);
    QCOMPARE(s.lastError(), ETIMEDOUT);
    QVERIFY(!s.isOpen());
    for (int f : fillers)
        ::close(f);
}

void tst_RawTcpSocket::abortEndsPendingConnect()
{
    Listener l(0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(l.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(f, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(f);
    }
    QTest::qWait(100);
    std::atomic<bool> stop{false};
    RawTcpSocket s;
    s.setAbortFlag(&stop);
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    QElapsedTimer t;
    t.start();
    QVERIFY(!s.connectWithTimeout(20000));
    raiser.join();
    QVERIFY(t.elapsed() < 10000);
    QCOMPARE(s.lastError(), ECANCELED);
    for (int f : fillers)
        ::close(f);
}

void tst_RawTcpSocket::badHostFails()
{
    for (const char *host : {"", "300.1.1.1", "box.local", "127.0.0.1 "}) {
        RawTcpSocket s;
        QVERIFY(s.setTarget(QString::fromLatin1(host), 9720));
        QVERIFY2(!s.connectWithTimeout(200), host);
        QVERIFY(!s.isOpen());
    }
    RawTcpSocket never;
    QVERIFY(!never.connectWithTimeout(100)); // no setTarget: nothing to connect
}

void tst_RawTcpSocket::reconnectAfterFailure()
{
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", closedPort()));
    QVERIFY(!s.connectWithTimeout(500));
    Listener l;
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(500));
    QCOMPARE(s.port(), l.port);
    QCOMPARE(s.host(), QString("127.0.0.1"));
    s.close();
}

void tst_RawTcpSocket::peerResetIsAnErrorNotALength()
{
    Listener l;
    std::thread peer([&] {
        const int c = l.acceptOne();
        linger lg{1, 0}; // close with RST
        ::setsockopt(c, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        ::close(c);
    });
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(1000));
    peer.join();
    QTest::qWait(50);
    const QByteArray data = pattern(4 * 1024 * 1024);
    const TransferResult r = s.sendAll(data.constData(), data.size());
    QVERIFY(!r.ok());
    QCOMPARE(r.status, TransferResult::Failed);
    QVERIFY2(r.error == ECONNRESET || r.error == EPIPE, qPrintable(QString::number(r.error)));
    QVERIFY(r.bytes < data.size());
    s.close();
}

void tst_RawTcpSocket::stalledPeerEndsSendAtTimeout()
{
    // The peer accepts but never reads: once both kernel buffers are full the
    // send must end with TimedOut rather than spin or block for good.
    Listener l;
    int held = -1;
    std::thread peer([&] { held = l.acceptOne(); });
    RawTcpSocket s;
    s.setSendTimeoutMs(300);
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(1000));
    peer.join();
    const QByteArray data = pattern(64 * 1024 * 1024);
    const TransferResult r = s.sendAll(data.constData(), data.size());
    QCOMPARE(r.status, TransferResult::TimedOut);
    QCOMPARE(r.error, ETIMEDOUT);
    QVERIFY(r.bytes > 0 && r.bytes < data.size());
    s.close();
    ::close(held);
}

void tst_RawTcpSocket::recvExactReadsAcrossPieces()
{
    Listener l;
    const QByteArray data = pattern(300000);
    std::thread peer([&] {
        const int c = l.acceptOne();
        for (int at = 0; at < data.size(); at += 7000) {
            ::send(c, data.constData() + at, size_t(qMin(7000, data.size() - at)), MSG_NOSIGNAL);
            if (at % 70000 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(c);
    });
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(1000));
    QByteArray got(data.size(), '\0');
    const TransferResult r = s.recvExact(got.data(), got.size(), 5000);
    QVERIFY(r.ok());
    QCOMPARE(r.bytes, qint64(data.size()));
    QVERIFY(got == data);
    peer.join();
    s.close();
}

void tst_RawTcpSocket::recvExactDeadlineAndPeerClose()
{
    Listener l;
    int held = -1;
    std::thread peer([&] {
        held = l.acceptOne();
        ::send(held, "abc", 3, MSG_NOSIGNAL);
    });
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(1000));
    peer.join();
    char buf[8];
    QElapsedTimer t;
    t.start();
    TransferResult r = s.recvExact(buf, 8, 300);
    QCOMPARE(r.status, TransferResult::TimedOut);
    QCOMPARE(r.bytes, qint64(3));
    QVERIFY(t.elapsed() >= 250);

    ::send(held, "de", 2, MSG_NOSIGNAL);
    ::close(held);
    r = s.recvExact(buf, 8, 2000);
    QCOMPARE(r.status, TransferResult::PeerClosed);
    QCOMPARE(r.bytes, qint64(2));
    QCOMPARE(QByteArray(buf, 2), QByteArray("de"));
    s.close();
}

void tst_RawTcpSocket::waitsAndSingleCalls()
{
    Listener l;
    int c = -1;
    std::thread peer([&] { c = l.acceptOne(); });
    RawTcpSocket s;
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(1000));
    peer.join();
    QVERIFY(s.waitWritable(500));
    QVERIFY(!s.waitReadable(100)); // nothing sent yet: a time-out, still connected
    QVERIFY(s.isConnected());
    QCOMPARE(s.rawSend("ping", 4), 4);
    char buf[4];
    QCOMPARE(int(::recv(c, buf, 4, MSG_WAITALL)), 4);
    ::send(c, "pong", 4, MSG_NOSIGNAL);
    QVERIFY(s.waitReadable(1000));
    QCOMPARE(s.recv(buf, 4), 4);
    QCOMPARE(QByteArray(buf, 4), QByteArray("pong"));
    ::close(c);
    QVERIFY(s.waitReadable(1000)); // the close is readable
    QCOMPARE(s.recv(buf, 4), 0);
    s.close();
    QVERIFY(!s.waitReadable(10)); // no socket: a failure, not a hang
    QCOMPARE(s.rawSend("x", 1), -1);
    QCOMPARE(s.recv(buf, 1), -1);
}

void tst_RawTcpSocket::keepAliveAndIdempotentClose()
{
    Listener l;
    RawTcpSocket s;
    QCOMPARE(s.setKeepAlive(true), -1); // no socket yet
    QVERIFY(s.setTarget("127.0.0.1", l.port));
    QVERIFY(s.connectWithTimeout(1000));
    QCOMPARE(s.setKeepAlive(true), 0);
    QCOMPARE(s.setKeepAlive(false), 0);
    QCOMPARE(s.receiveBufferSize(), 102400);
    QCOMPARE(s.close(), 0);
    QCOMPARE(s.close(), 0);
    QVERIFY(!s.isConnected());
    const TransferResult r = s.sendAll("x", 1);
    QCOMPARE(r.status, TransferResult::Failed);
    QCOMPARE(r.error, EBADF);
}

QTEST_GUILESS_MAIN(tst_RawTcpSocket)
#include "tst_raw_tcp_socket.moc"
