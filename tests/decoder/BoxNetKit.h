#pragma once

// A private network for the decoder-box tests: the calling thread (and every
// thread and process it starts later) leaves for a network namespace of its
// own; the simulated box (every service of one, SimWholeBox) runs in a
// thread that leaves for a second one, joined to the first by a veth pair
// (near .1, box .2). Multicast and broadcast stay inside; nothing reaches
// the host's networks.

#include "SimWholeBox.h"
#include "SimPeerThread.h"
#include "tests/support/VethPair.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace boxtest {

using nettest::runQuietly;

class FarBox
{
public:
    // Empty on success, else why the network could not be made.
    QString setUp(const QString &subnet, const QString &nearName, const QString &farName,
                  SimDecoderBox::Config config = SimDecoderBox::Config(),
                  const sim::SimUpgradeConfig &upgrade = sim::SimUpgradeConfig())
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to make its own network namespaces (CI runs as root)");
        if (runQuietly(QStringLiteral("ip -V")) != 0)
            return QStringLiteral("the ip tool is missing");
        if (::unshare(CLONE_NEWNET) != 0)
            return QStringLiteral("network namespaces are not available here");
        nearIp = subnet + QStringLiteral(".1");
        boxIp = subnet + QStringLiteral(".2");
        config.ip = boxIp;
        SimWholeBox::Config whole;
        whole.box = config;
        whole.upgrade = upgrade;
        peer.reset(new sim::SimPeerThread<SimWholeBox>(whole));
        tid = peer->call([](SimWholeBox &) -> long {
            return ::unshare(CLONE_NEWNET) == 0 ? long(::syscall(SYS_gettid)) : -1L;
        });
        if (tid <= 0)
            return QStringLiteral("cannot make the box's network namespace");
        ns = QStringLiteral("/proc/%1/ns/net").arg(tid);
        const QString net = nettest::makeVethPair(tid, nearName, farName, nearIp, boxIp);
        if (!net.isEmpty())
            return net;
        // Both ends must carry the link before the interfaces count as running.
        QElapsedTimer t;
        t.start();
        while (runQuietly(QStringLiteral("ip link show %1 | grep -q LOWER_UP").arg(nearName)) != 0 && t.elapsed() < 5000)
            QThread::msleep(20);
        QString why;
        const bool ok = peer->call([&why](SimWholeBox &b) { return b.start(&why); });
        if (!ok)
            return QStringLiteral("the simulated box cannot start: ") + why;
        return QString();
    }

    // Starts the RTSP test stream inside the box's namespace, on its address.
    QString startStream(int width = 640, int height = 360)
    {
        const QString server = QStringLiteral(MC_SOURCE_DIR "/tools/rtsp-server/rtsp_server.py");
        if (QStandardPaths::findExecutable(QStringLiteral("nsenter")).isEmpty())
            return QStringLiteral("nsenter is missing");
        stream.reset(new QProcess);
        stream->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stream->start(QStringLiteral("nsenter"),
                      {QStringLiteral("--net=") + ns, QStringLiteral("/usr/bin/python3"), server,
                       QStringLiteral("--address"), boxIp, QStringLiteral("--port"), QStringLiteral("8554"),
                       QStringLiteral("--width"), QString::number(width), QStringLiteral("--height"),
                       QString::number(height)});
        if (!stream->waitForStarted(5000))
            return QStringLiteral("cannot start the RTSP server");
        QElapsedTimer t;
        t.start();
        while (!stream->readAllStandardOutput().contains("ready")) {
            if (stream->state() == QProcess::NotRunning || t.elapsed() > 15000)
                return QStringLiteral("the RTSP server did not come up (scripts/deps installs GStreamer)");
            stream->waitForReadyRead(200);
        }
        return QString();
    }

    void stopStream()
    {
        if (!stream)
            return;
        stream->terminate();
        if (!stream->waitForFinished(5000)) {
            stream->kill();
            stream->waitForFinished(2000);
        }
        stream.reset();
    }

    ~FarBox() { stopStream(); }

    // The discovery and JSON part; its accessors lock. The upload and
    // upgrade parts are reached in the box's thread, through peer->call.
    SimDecoderBox &box() { return peer->peer().box(); }

    std::unique_ptr<sim::SimPeerThread<SimWholeBox>> peer;
    std::unique_ptr<QProcess> stream;
    QString nearIp, boxIp, ns;
    long tid = -1;
};

} // namespace boxtest
