#pragma once

// Two simulated network modules on the far side of a veth pair, in network
// namespaces the test makes for itself: the calling thread leaves for a
// namespace of its own (as must every thread and window that talks to the
// modules, so make this first), the modules run in a thread that leaves for
// a second one. Module A answers by unicast, module B by broadcast as well.
// Both take the login this installation sends by default. Header-only.

#include "ConnectTestKit.h"

#include "SimNetworkModule.h"
#include "SimPeerThread.h"

#include <memory>

namespace moduletest {

inline sim::SimNetworkModuleConfig moduleA()
{
    sim::SimNetworkModuleConfig c;
    c.mac = QByteArray::fromHex("001A2B3C4D5E");
    c.name = "Module-A";
    c.ip = QHostAddress(QStringLiteral("10.79.1.20"));
    c.user = "admin";
    c.password = "admin";
    return c;
}

inline sim::SimNetworkModuleConfig moduleB()
{
    sim::SimNetworkModuleConfig c = moduleA();
    c.mac = QByteArray::fromHex("001A2B3C4D99");
    c.name = "Module-B";
    c.ip = QHostAddress(QStringLiteral("10.79.1.30"));
    c.packLength = 512;
    return c;
}

class FarModules
{
public:
    ~FarModules()
    {
        if (peer)
            peer->call([this](sim::SimNetworkModule &) { delete second; });
    }

    // Empty on success, else why the network could not be made.
    QString setUp(const QString &subnet, const QString &nearName, const QString &farName)
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to make its own network namespaces (CI runs as root)");
        if (nettest::runQuietly(QStringLiteral("ip -V")) != 0)
            return QStringLiteral("the ip tool is missing");
        if (::unshare(CLONE_NEWNET) != 0)
            return QStringLiteral("network namespaces are not available here");
        peer.reset(new sim::SimPeerThread<sim::SimNetworkModule>(moduleA()));
        const long tid = peer->call([](sim::SimNetworkModule &) -> long {
            return ::unshare(CLONE_NEWNET) == 0 ? long(::syscall(SYS_gettid)) : -1L;
        });
        if (tid <= 0)
            return QStringLiteral("cannot make the modules' network namespace");
        const QString net = nettest::makeVethPair(tid, nearName, farName, subnet + QStringLiteral(".1"),
                                                  subnet + QStringLiteral(".2"));
        if (!net.isEmpty())
            return net;
        const bool bound = peer->call([this, subnet](sim::SimNetworkModule &a) {
            second = new sim::SimNetworkModule(moduleB());
            second->setAnswerByBroadcast(true, QHostAddress(subnet + QStringLiteral(".255")));
            return a.bind() && second->bind();
        });
        if (!bound)
            return QStringLiteral("the simulated modules cannot bind port 1901");
        return QString();
    }

    // Both modules back to their first settings, their records emptied.
    void reset()
    {
        peer->call([this](sim::SimNetworkModule &a) {
            a.setConfig(moduleA());
            a.clearRecords();
            second->setConfig(moduleB());
            second->clearRecords();
        });
    }

    sim::SimNetworkModule *a() const { return &peer->peer(); }
    sim::SimNetworkModule *b() const { return second; }

    std::unique_ptr<sim::SimPeerThread<sim::SimNetworkModule>> peer;
    sim::SimNetworkModule *second = nullptr; // lives in the peer's thread
};

} // namespace moduletest
