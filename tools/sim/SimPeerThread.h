#pragma once
// SimPeerThread: runs one simulated peer (SimSwitcher, SimNetworkModule) in a
// thread of its own, for tests and benchmarks whose own thread blocks.
//
//     SimPeerThread<SimSwitcher> peer(SimDeviceModel::make(160, 160));
//     const quint16 port = peer.call([](SimSwitcher &s) { s.listenTcp(); return s.tcpPort(); });
//     ... the program connects to 127.0.0.1:port ...
//     peer->frames();   // the locking accessors may be used from here directly
//
// call() runs a function in the peer's thread and waits for its result; use
// it for everything that is not a locking accessor (links, sendRaw, ...).
// The destructor deletes the peer in its thread and stops the thread.

#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace sim {

template <class Peer>
class SimPeerThread {
public:
    template <class... Args>
    explicit SimPeerThread(Args &&...args)
        : peer_(new Peer(std::forward<Args>(args)...)), context_(new QObject)
    {
        peer_->moveToThread(&thread_);
        context_->moveToThread(&thread_);
        thread_.start();
    }
    ~SimPeerThread()
    {
        Peer *p = peer_;
        peer_ = nullptr;
        QMetaObject::invokeMethod(context_, [p]() { delete p; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        delete context_;  // its thread has finished
    }
    SimPeerThread(const SimPeerThread &) = delete;
    SimPeerThread &operator=(const SimPeerThread &) = delete;

    Peer *operator->() const { return peer_; }
    Peer &peer() const { return *peer_; }
    QThread &thread() { return thread_; }

    template <class F>
    auto call(F &&f) -> decltype(f(std::declval<Peer &>()))
    {
        using R = decltype(f(std::declval<Peer &>()));
        Peer *p = peer_;
        if constexpr (std::is_void<R>::value) {
            QMetaObject::invokeMethod(context_, [&f, p]() { f(*p); }, Qt::BlockingQueuedConnection);
        } else {
            R result{};
            QMetaObject::invokeMethod(context_, [&f, p, &result]() { result = f(*p); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    QThread thread_;
    Peer *peer_;
    QObject *context_;
};

}  // namespace sim
