// The network-module transport against a simulated module on the far side
// of two veth pairs. Everything runs in network namespaces this test makes
// for itself, so no datagram, broadcast or not, reaches the host's networks.
#include <QtTest>

#include "tests/support/ActingLink.h"
#include "tests/support/LinkTestKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <thread>

using namespace linktest;

namespace {
// Drives the UDP transport service on its own thread against a peer thread that plays the module,
// the two joined by two veth pairs. A command goes into the shared queues, a queued call makes the
// service send it, and the peer records each datagram and replies as the current `answer` callback
// decides. The cases then check the peer's records, the receive queue, and the counts of receive
// signals and timeouts. Set-up order matters: namespaces come first, then links and addresses,
// then the peer's bind, and the service thread last.
QByteArray hex(const char *t) { return QByteArray::fromHex(QByteArray(t)); }

// Returns zero only when the command succeeds. The shell is a child of the calling thread and so
// works in that thread's network namespace.
int run(const QString &cmd)
{
    return ::system(qPrintable(cmd + QStringLiteral(" >/dev/null 2>&1")));
}

// A network module bound to 0.0.0.0:1901 in a namespace of its own; it
// records every datagram and answers as `answer` says, by unicast to the
// sender and/or by broadcast out of the interface it came in on.
class ModulePeer
{
public:
    struct Received
    {
        QByteArray payload;
        QString from;
        QString to;
        int ifindex = 0;
    };
    struct Answer
    {
        QByteArray unicast;   // empty: none
        QByteArray broadcast; // empty: none
        bool sendEmptyAndOversized = false;
    };
    // Called on the worker thread after the datagram has been recorded. When it holds no function,
    // datagrams are recorded and nothing is sent back.
    std::function<Answer(const Received &)> answer;

    // Starts the thread, which leaves for a new network namespace.
    bool start()
    {
        std::promise<long> ready;
        auto f = ready.get_future();
        // The thread gets the promise by reference, so start() has to stay in f.get() until loop()
        // reports. By then the thread is already in its new namespace, or has failed and given -1.
        worker = std::thread([this, &ready] { loop(ready); });
        tid = f.get();
        return tid > 0;
    }
    void stop()
    {
        // Also ends the wait for bindNow, so a peer that was never told to bind can still be
        // joined. The joinable() test lets the destructor call this again after cleanupTestCase().
        stopping = true;
        if (worker.joinable())
            worker.join();
    }
    ~ModulePeer() { stop(); }
    // Linux resolves a thread id under /proc too. The path is good only while the worker thread
    // lives.
    QString nsPath() const { return QStringLiteral("/proc/%1/ns/net").arg(tid); }
    QList<Received> received() const
    {
        QMutexLocker l(&m);
        return got;
    }
    bool listening() const { return bound.load(); }
    // Set by the test once the peer's interfaces are up; until then loop() opens no socket.
    std::atomic<bool> bindNow{false};

private:
    void loop(std::promise<long> &ready)
    {
        // unshare() moves only the calling thread. It has to precede socket(), because a socket
        // belongs for life to the namespace it was created in.
        if (::unshare(CLONE_NEWNET) != 0) {
            ready.set_value(-1);
            return;
        }
        // The thread id, not the process id: /proc entries for the process would lead to the main
        // thread's namespace.
        ready.set_value(long(::syscall(SYS_gettid)));
        while (!bindNow && !stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(1901);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = ::bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0;
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            // The 20 ms limit bounds how long stop() waits, since a quiet socket still returns
            // here to look at `stopping`.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            char control[256];
            sockaddr_in from{};
            iovec iov{buf, sizeof buf};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(fd, &msg, 0);
            // Only a negative result is skipped; zero is a valid empty datagram and is recorded
            // with an empty payload.
            if (n < 0)
                continue;
            Received r;
            r.payload = QByteArray(buf, int(n));
            r.from = QString::fromLatin1(inet_ntoa(from.sin_addr));
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    // Copied out because control data need not be aligned for an in_pktinfo.
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    r.ifindex = info.ipi_ifindex;
                    r.to = QString::fromLatin1(inet_ntoa(info.ipi_addr));
                }
            }
            {
                // The lock covers only the append, so received() is not held up while `answer`
                // runs and replies are sent.
                QMutexLocker l(&m);
                got << r;
            }
            if (!answer)
                continue;
            const Answer a = answer(r);
            // The unwanted datagrams go out before the proper answer, so a receiver that stumbles
            // over them would miss what follows.
            if (a.sendEmptyAndOversized) {
                ::sendto(fd, buf, 0, 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
                const QByteArray big(3000, char(0xFF));
                ::sendto(fd, big.constData(), size_t(big.size()), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
            }
            if (!a.unicast.isEmpty())
                ::sendto(fd, a.unicast.constData(), size_t(a.unicast.size()), 0,
                         reinterpret_cast<sockaddr *>(&from), sizeof from);
            if (!a.broadcast.isEmpty()) {
                // Keeps the sender's port and changes only the address, so the broadcast reaches
                // the port the command came from.
                sockaddr_in all = from;
                all.sin_addr.s_addr = htonl(INADDR_BROADCAST);
                char out[CMSG_SPACE(sizeof(in_pktinfo))] = {};
                iovec oiov{const_cast<char *>(a.broadcast.constData()), size_t(a.broadcast.size())};
                msghdr om{};
                om.msg_name = &all;
                om.msg_namelen = sizeof all;
                om.msg_iov = &oiov;
                om.msg_iovlen = 1;
                om.msg_control = out;
                om.msg_controllen = sizeof out;
                cmsghdr *c = CMSG_FIRSTHDR(&om);
                c->cmsg_level = IPPROTO_IP;
                c->cmsg_type = IP_PKTINFO;
                // CMSG_LEN leaves out the trailing padding, which the buffer size from CMSG_SPACE
                // includes.
                c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
                in_pktinfo info{};
                // Pins the broadcast to the link the command arrived on; otherwise the routing
                // table would have to choose an interface for 255.255.255.255.
                info.ipi_ifindex = r.ifindex;
                std::memcpy(CMSG_DATA(c), &info, sizeof info);
                ::sendmsg(fd, &om, 0);
            }
        }
        ::close(fd);
    }

    std::thread worker;
    long tid = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> bound{false};
    // Guards `got`, which the worker fills and the test thread reads; mutable so that the const
    // received() can lock it.
    mutable QMutex m;
    QList<Received> got;
};

// Gives 36 bytes: the two-byte ff24 head and 34 copies of the tag. Different tags let a test tell
// which answer arrived.
QByteArray searchAnswer(char tag)
{
    QByteArray a = hex("ff24");
    a += QByteArray(34, tag);
    return a;
}
} // namespace

// Qt Test runs the cases in the order declared here, with init() and cleanup() around each. The
// peer and the service live through all of them, so the peer's record keeps growing while the
// queues and counters are emptied for each case.
class tst_UdpNetns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneDatagramPerLocalAddress();
    void unicastAndBroadcastAnswersBothArrive();
    void emptyAndOversizedDatagramsIgnored();
    void parameterReadWaitsForWholeBlock();
    void secondStartoverReplacesSocket();
    void cleanupTestCase();

private:
    void startover();
    QStringList usedAddresses();

    ModulePeer peer;
    TransportQueues queues;
    QThread thread;
    // Has no parent and is deleted by hand, after the thread it lives on has stopped.
    ServiceUdp *service = nullptr;
    StampLog timeouts;
    // Atomic because the direct connection raises it on the thread that emits the signal, while
    // the test thread reads it.
    std::atomic<int> receiveSignals{0};
    // Becomes true only once the peer is listening; until then init() skips the case.
    bool ready = false;
};

void tst_UdpNetns::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("UDP transport test needs root to make its own network namespaces; skipped");
    if (run(QStringLiteral("ip -V")) != 0)
        QSKIP("the ip tool is missing; UDP transport test skipped");
    // From here on this thread (and every thread and process it starts) is
    // in a namespace of its own; the host's interfaces are out of reach.
    if (::unshare(CLONE_NEWNET) != 0)
        QSKIP("network namespaces are not available here; UDP transport test skipped");
    // Started after this thread's own unshare(): a new thread begins in its creator's namespace,
    // then leaves for another.
    if (!peer.start())
        QSKIP("cannot make the module's network namespace; UDP transport test skipped");
    const QString ns = peer.nsPath();
    const QStringList setup = {
        QStringLiteral("ip link set lo up"),
        QStringLiteral("ip link add mcA0 type veth peer name mcB0"),
        QStringLiteral("ip link add mcA1 type veth peer name mcB1"),
        QStringLiteral("ip link set mcB0 netns %1").arg(peer.nsPath().section('/', 2, 2)),
        QStringLiteral("ip link set mcB1 netns %1").arg(peer.nsPath().section('/', 2, 2)),
        QStringLiteral("ip addr add 10.77.1.1/24 brd + dev mcA0"),
        QStringLiteral("ip addr add 10.77.2.1/24 brd + dev mcA1"),
        QStringLiteral("ip link set mcA0 up"),
        QStringLiteral("ip link set mcA1 up"),
        QStringLiteral("nsenter --net=%1 ip link set lo up").arg(ns),
        QStringLiteral("nsenter --net=%1 ip addr add 10.77.1.2/24 brd + dev mcB0").arg(ns),
        QStringLiteral("nsenter --net=%1 ip addr add 10.77.2.2/24 brd + dev mcB1").arg(ns),
        QStringLiteral("nsenter --net=%1 ip link set mcB0 up").arg(ns),
        QStringLiteral("nsenter --net=%1 ip link set mcB1 up").arg(ns),
    };
    for (const QString &cmd : setup)
        if (run(cmd) != 0)
            QSKIP(qPrintable(QStringLiteral("cannot set up the test network (%1); UDP transport test skipped").arg(cmd)));
    peer.bindNow = true;
    QTRY_VERIFY(peer.listening());
    ready = true;

    // The service's thread is started from this one and inherits its namespace, so its sockets see
    // only lo and the two mcA interfaces. The signals are connected before the start so that none
    // is missed.
    service = new ServiceUdp(queues);
    service->attachToThread(&thread);
    connect(service, &ServiceUdp::SGL_WaitReplyTimeout_Udp, service,
            [this](const QByteArray &b) { timeouts.add(b); }, Qt::DirectConnection);
    connect(service, &ServiceUdp::SGL_UpdateRecvData_Udp, service, [this] { ++receiveSignals; },
            Qt::DirectConnection);
    thread.start();
    QMetaObject::invokeMethod(service, "SLT_SyncConnect_Udp", Qt::QueuedConnection);
}

void tst_UdpNetns::init()
{
    if (!ready)
        QSKIP("no test network");
    // Comes before the clearing, so anything that arrives while the socket is being replaced is
    // dropped too.
    startover();
    timeouts.clear();
    receiveSignals = 0;
    std::deque<QueueNode> drop;
    linktest::takeAllReceived(queues, drop);
}

void tst_UdpNetns::cleanup()
{
    // Let the command in flight end before the next case.
    QTest::qWait(50);
}

void tst_UdpNetns::cleanupTestCase()
{
    // Null when initTestCase() skipped before creating it.
    if (service) {
        stopTransportThread(thread);
        QVERIFY(!service->isConnected());
        delete service;
    }
    peer.stop();
}

void tst_UdpNetns::startover()
{
    // Queued, so the slot runs on the service's own thread; the test thread then polls for the
    // result.
    QMetaObject::invokeMethod(service, "SLT_Startover_Udp", Qt::QueuedConnection, Q_ARG(bool, true),
                              Q_ARG(QString, QStringLiteral("192.168.0.247")));
    QTRY_VERIFY(service->areSocketsReady() && service->boundPort() != 0);
}

QStringList tst_UdpNetns::usedAddresses()
{
    QStringList out;
    // Blocks until the service's thread has run the lambda, which is why writing to the local
    // `out` by reference works. Calling this from that thread would deadlock.
    QMetaObject::invokeMethod(service, [&] { out = service->usedLocalAddresses(); }, Qt::BlockingQueuedConnection);
    return out;
}

void tst_UdpNetns::oneDatagramPerLocalAddress()
{
    QCOMPARE(usedAddresses(), (QStringList{QStringLiteral("10.77.1.1"), QStringLiteral("10.77.2.1")}));
    // The peer's record covers all cases so far, so only the growth from here counts.
    const int before = peer.received().size();
    peer.answer = [](const ModulePeer::Received &r) {
        ModulePeer::Answer a;
        // Only one of the two datagrams gets an answer, which makes exactly one receive signal the
        // expected result.
        if (r.from == QLatin1String("10.77.1.1"))
            a.unicast = searchAnswer(1);
        return a;
    };
    const QByteArray search = hex("ff0101" "02");
    queueCommand(queues, search, awaiting(hex("ff24"), 1000, true));
    QMetaObject::invokeMethod(service, "SLT_RealSendData_Udp", Qt::QueuedConnection);
    QTRY_COMPARE(peer.received().size(), before + 2);
    const auto got = peer.received().mid(before);
    QSet<QString> senders;
    QSet<int> interfaces;
    for (const auto &r : got) {
        QCOMPARE(r.payload, search);
        QCOMPARE(r.to, QStringLiteral("255.255.255.255"));
        senders << r.from;
        interfaces << r.ifindex;
    }
    QCOMPARE(senders, (QSet<QString>{QStringLiteral("10.77.1.1"), QStringLiteral("10.77.2.1")}));
    // Two distinct indexes show that each copy travelled over its own veth pair.
    QCOMPARE(interfaces.size(), 2);
    QTRY_COMPARE(receiveSignals.load(), 1);
    // Longer than the 1000 given to awaiting(), so a timeout still pending would have fired by
    // now.
    QTest::qWait(1100);
    QCOMPARE(timeouts.count(), 0); // the answer ended the wait
}

void tst_UdpNetns::unicastAndBroadcastAnswersBothArrive()
{
    peer.answer = [](const ModulePeer::Received &r) {
        ModulePeer::Answer a;
        const char tag = r.from == QLatin1String("10.77.1.1") ? 1 : 2;
        a.unicast = searchAnswer(tag);
        a.broadcast = searchAnswer(char(tag + 10));
        return a;
    };
    queueCommand(queues, hex("ff010102"), awaiting(hex("ff24"), 1000, true));
    QMetaObject::invokeMethod(service, "SLT_RealSendData_Udp", Qt::QueuedConnection);
    QTRY_COMPARE(queues.receiveCount(), 4);
    QCOMPARE(receiveSignals.load(), 1); // one wake-up while nobody empties the list
    QTest::qWait(100);
    std::deque<QueueNode> got;
    QVERIFY(linktest::takeAllReceived(queues, got));
    // A set, because the order of arrival across two links is not fixed.
    QSet<QByteArray> answers;
    for (const auto &n : got)
        answers << n.data;
    QCOMPARE(answers, (QSet<QByteArray>{searchAnswer(1), searchAnswer(2), searchAnswer(11), searchAnswer(12)}));
}

void tst_UdpNetns::emptyAndOversizedDatagramsIgnored()
{
    peer.answer = [](const ModulePeer::Received &r) {
        ModulePeer::Answer a;
        if (r.from == QLatin1String("10.77.1.1")) {
            a.sendEmptyAndOversized = true;
            a.unicast = hex("ff010400");
        }
        return a;
    };
    queueCommand(queues, hex("ff0105aa"), awaiting(hex("ff0104"), 1000, true));
    QMetaObject::invokeMethod(service, "SLT_RealSendData_Udp", Qt::QueuedConnection);
    QTRY_COMPARE(receiveSignals.load(), 1);
    QTest::qWait(100);
    std::deque<QueueNode> got;
    QVERIFY(linktest::takeAllReceived(queues, got));
    // Three datagrams were sent back, empty, 3000 bytes and four bytes, and only the last may be
    // queued.
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got.front().data, hex("ff010400"));
    QCOMPARE(receiveSignals.load(), 1);
}

void tst_UdpNetns::parameterReadWaitsForWholeBlock()
{
    // The parameter read takes any datagram of at least 130 bytes; a search
    // answer meanwhile is decoded but does not end its wait.
    peer.answer = [](const ModulePeer::Received &r) {
        ModulePeer::Answer a;
        if (r.from == QLatin1String("10.77.1.1"))
            a.unicast = searchAnswer(3);
        return a;
    };
    // The 36-byte search answer is shorter than the 130 bytes awaited, so the first read must time
    // out although the datagram raises a receive signal.
    CommandDescriptor d = awaiting(QByteArray(130, 0), 300, true);
    d.acceptAnyReply = 1;
    const QByteArray read = hex("ff0b03") + QByteArray(10, 1);
    queueCommand(queues, read, d);
    QMetaObject::invokeMethod(service, "SLT_RealSendData_Udp", Qt::QueuedConnection);
    QTRY_COMPARE(timeouts.count(), 1);
    QCOMPARE(timeouts.items().first().bytes, read);
    QCOMPARE(receiveSignals.load(), 1);
    std::deque<QueueNode> taken; // as the GUI does: the next datagram wakes it again
    QVERIFY(linktest::takeAllReceived(queues, taken));

    peer.answer = [](const ModulePeer::Received &r) {
        ModulePeer::Answer a;
        if (r.from == QLatin1String("10.77.2.1"))
            a.broadcast = QByteArray(130, 7);
        return a;
    };
    queueCommand(queues, read, d);
    QMetaObject::invokeMethod(service, "SLT_RealSendData_Udp", Qt::QueuedConnection);
    QTRY_COMPARE(receiveSignals.load(), 2);
    // Outlasts the 300 given to awaiting(), so the count staying at 1 shows the second read did
    // not time out.
    QTest::qWait(400);
    QCOMPARE(timeouts.count(), 1);
}

void tst_UdpNetns::secondStartoverReplacesSocket()
{
    // init() has already done one startover, so the socket is replaced twice more here.
    startover();
    startover();
    const int before = peer.received().size();
    peer.answer = nullptr;
    queueCommand(queues, hex("ff0101" "02"), withGap(0));
    QMetaObject::invokeMethod(service, "SLT_RealSendData_Udp", Qt::QueuedConnection);
    QTRY_COMPARE(peer.received().size(), before + 2);
    // The check above passes as soon as two datagrams are in. This pause lets late extras show,
    // such as copies from an earlier socket still in use.
    QTest::qWait(150);
    QCOMPARE(peer.received().size(), before + 2);
}

// Runs without a GUI application, so no display is needed, yet still provides the event loop that
// the QTRY checks spin.
QTEST_GUILESS_MAIN(tst_UdpNetns)
#include "tst_udp_netns.moc"
