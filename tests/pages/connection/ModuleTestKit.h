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
        using connecttest::run;
        if (::geteuid() != 0)
            return QStringLiteral("needs root to make its own network namespaces (CI runs as root)");
        if (run(QStringLiteral("ip -V")) != 0)
            return QStringLiteral("the ip tool is missing");
        if (::unshare(CLONE_NEWNET) != 0)
            return QStringLiteral("network namespaces are not available here");
        peer.reset(new sim::SimPeerThread<sim::SimNetworkModule>(moduleA()));
        const long tid = peer->call([](sim::SimNetworkModule &) -> long {
            return ::unshare(CLONE_NEWNET) == 0 ? long(::syscall(SYS_gettid)) : -1L;
        });
        if (tid <= 0)
            return QStringLiteral("cannot make the modules' network namespace");
        const QString ns = QStringLiteral("/proc/%1/ns/net").arg(tid);
        const QStringList setup = {
            QStringLiteral("ip link set lo up"),
            QStringLiteral("ip link add %1 type veth peer name %2").arg(nearName, farName),
            QStringLiteral("ip link set %1 netns %2").arg(farName).arg(tid),
            QStringLiteral("ip addr add %1.1/24 brd + dev %2").arg(subnet, nearName),
            QStringLiteral("ip link set %1 up").arg(nearName),
            QStringLiteral("nsenter --net=%1 ip link set lo up").arg(ns),
            QStringLiteral("nsenter --net=%1 ip addr add %2.2/24 brd + dev %3").arg(ns, subnet, farName),
            QStringLiteral("nsenter --net=%1 ip link set %2 up").arg(ns, farName),
        };
        for (const QString &cmd : setup)
            if (run(cmd) != 0)
                return QStringLiteral("cannot set up the test network (%1)").arg(cmd);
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
