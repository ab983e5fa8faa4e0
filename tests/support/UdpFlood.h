#pragma once

// Hosts flooding UDP ports: each sender is a thread with a socket bound to a
// source address of its own, sending the datagrams its generator makes to
// one address and port, until stopped or until it sent its count. Plain
// POSIX sockets, so the senders need no event loop and never wait for the
// program under test. Only for loopback and the tests' own namespaces.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace floodtest {

class UdpFlood
{
public:
    // The n-th datagram (from 0) of one sender.
    using Make = std::function<QByteArray(quint64 n)>;

    struct Sender
    {
        QString from; // IPv4 source address
        QString to;   // IPv4 destination address
        quint16 port;
        Make make;
    };

    // Each sender sends `count` datagrams (0: until stop), resting
    // `pauseUs` microseconds after every `burst` of them (0: never).
    void start(const std::vector<Sender> &senders, quint64 count = 0, int burst = 64, int pauseUs = 100)
    {
        stop();
        sent_.clear();
        stop_.store(false);
        for (const Sender &s : senders) {
            auto *slot = new std::atomic<quint64>(0);
            sent_.emplace_back(slot);
            threads_.emplace_back([this, s, count, burst, pauseUs, slot] { run(s, count, burst, pauseUs, *slot); });
        }
    }

    void stop()
    {
        stop_.store(true);
        for (std::thread &t : threads_)
            t.join();
        threads_.clear();
    }

    // Datagrams handed to the kernel so far, by all senders.
    quint64 sent() const
    {
        quint64 n = 0;
        for (const auto &s : sent_)
            n += s->load();
        return n;
    }

    // Senders that could not make their socket.
    int failed() const { return failed_.load(); }

    ~UdpFlood() { stop(); }

private:
    static bool address(const QString &ip, quint16 port, sockaddr_in &out)
    {
        out = {};
        out.sin_family = AF_INET;
        out.sin_port = htons(port);
        return ::inet_pton(AF_INET, ip.toLatin1().constData(), &out.sin_addr) == 1;
    }

    void run(const Sender &s, quint64 count, int burst, int pauseUs, std::atomic<quint64> &sent)
    {
        sockaddr_in from, to;
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0 || !address(s.from, 0, from) || !address(s.to, s.port, to)
            || ::bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0) {
            if (fd >= 0)
                ::close(fd);
            failed_.fetch_add(1);
            return;
        }
        for (quint64 n = 0; !stop_.load() && (count == 0 || n < count); ++n) {
            const QByteArray d = s.make(n);
            if (::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
                == d.size())
                sent.fetch_add(1);
            if (burst > 0 && pauseUs > 0 && (n + 1) % quint64(burst) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        }
        ::close(fd);
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> failed_{0};
    std::vector<std::unique_ptr<std::atomic<quint64>>> sent_;
    std::vector<std::thread> threads_;
};

} // namespace floodtest
