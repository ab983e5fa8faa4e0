#pragma once

// Joins this thread's network namespace to the one of thread `farTid` with a
// veth pair: nearName gets subnet.1, farName (moved into the far namespace)
// subnet.2, both /24 with broadcast addresses; loopback comes up on both
// sides. Empty on success, else the command that failed.

#include <QString>
#include <QStringList>

#include <cstdlib>

namespace nettest {

inline int runQuietly(const QString &cmd) { return ::system(qPrintable(cmd + QStringLiteral(" >/dev/null 2>&1"))); }

inline QString makeVethPair(long farTid, const QString &nearName, const QString &farName, const QString &nearIp,
                            const QString &farIp)
{
    const QString ns = QStringLiteral("/proc/%1/ns/net").arg(farTid);
    const QStringList setup = {
        QStringLiteral("ip link set lo up"),
        QStringLiteral("ip link add %1 type veth peer name %2").arg(nearName, farName),
        QStringLiteral("ip link set %1 netns %2").arg(farName).arg(farTid),
        QStringLiteral("ip addr add %1/24 brd + dev %2").arg(nearIp, nearName),
        QStringLiteral("ip link set %1 up").arg(nearName),
        QStringLiteral("nsenter --net=%1 ip link set lo up").arg(ns),
        QStringLiteral("nsenter --net=%1 ip addr add %2/24 brd + dev %3").arg(ns, farIp, farName),
        QStringLiteral("nsenter --net=%1 ip link set %2 up").arg(ns, farName),
    };
    for (const QString &cmd : setup)
        if (runQuietly(cmd) != 0)
            return QStringLiteral("cannot set up the test network (%1)").arg(cmd);
    return QString();
}

} // namespace nettest
