#pragma once

// A misbehaving switcher on loopback TCP: once a client connects, it writes
// the same valid frames again and again, as fast as the client takes them,
// until it is stopped. It never reads. Plain POSIX sockets in a thread of
// its own, so the flood goes on while the program's GUI thread is busy.
//
//     FloodPeer peer(FloodPeer::ioStateFrames(64));
//     QVERIFY(peer.listen());
//     ... the program connects to 127.0.0.1:peer.port() ...
//     peer.stop();

#include <QByteArray>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

class FloodPeer
{
public:
    explicit FloodPeer(QByteArray block) : block_(std::move(block)) {}
    ~FloodPeer() { stop(); }
    FloodPeer(const FloodPeer &) = delete;
    FloodPeer &operator=(const FloodPeer &) = delete;

    // Peripheral I/O state answers (command 0x33: group 1, the input states),
    // `count` of them with masks counting up, each with its correct checksum.
    // A switcher sends them unasked; they need no identification first.
    static QByteArray ioStateFrames(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            QByteArray f = QByteArray::fromHex("7b7b3304008001");
            f.append(char(i & 0xFF));
            quint32 sum = 0;
            for (char c : f)
                sum += quint8(c);
            sum += 0x7D + 0x7D;
            f.append(char(sum & 0xFF)).append(QByteArray::fromHex("7d7d"));
            out += f;
        }
        return out;
    }
    static constexpr int kIoStateFrameBytes = 11;

    bool listen()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0)
            return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        stopFlag_.store(true);
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }

    quint16 port() const { return port_; }
    bool connected() const { return connected_.load(); }
    quint64 bytesWritten() const { return written_.load(); }

private:
    // Waits up to 50 ms for the descriptor; false when stopped meanwhile.
    bool ready(int fd, short events)
    {
        pollfd p{fd, events, 0};
        while (!stopFlag_.load()) {
            const int n = ::poll(&p, 1, 50);
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    void run()
    {
        if (!ready(listener_, POLLIN))
            return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        connected_.store(true);
        int at = 0;
        while (ready(fd, POLLOUT)) {
            const ssize_t n = ::send(fd, block_.constData() + at, size_t(block_.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                break; // the client went away
            }
            written_.fetch_add(quint64(n));
            at = (at + int(n)) % block_.size();
        }
        ::close(fd);
    }

    QByteArray block_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> connected_{false};
    std::atomic<quint64> written_{0};
};
