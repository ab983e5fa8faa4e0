// Send-cycle overhead: N commands that the simulated switcher answers at
// once take N x 50 ms (the pause before every write) plus how much?
//
// The transport signals only when its receive list goes from empty to
// non-empty, as it does for the main window; the benchmark therefore takes
// every answer off the list, as the window does, and counts what it took.
#include "link/transport/ServiceSerialPort.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceUdp.h"
#include "link/transport/SwitcherLink.h"

#include <QThread>

#include "BenchShort.h"
#include "EventWait.h"
#include "SimSwitcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <deque>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    sim::SimSwitcher sw(sim::SimDeviceModel::make(16, 16));
    if (!sw.listenTcp()) {
        std::printf("cannot listen on 127.0.0.1\n");
        return 1;
    }
    TransportQueues queues;
    QThread thread;
    ServiceTcpClient service(queues);
    service.attachToThread(&thread);
    std::atomic<bool> connected{false};
    // Answers taken off the receive list (write echoes are not answers).
    int received = 0;
    std::deque<QueueNode> taken;
    auto drain = [&] {
        bool more = true;
        while (more) {
            more = false;
            taken.clear();
            queues.tryTakeReceived(taken, 256, more);
            for (const QueueNode &node : taken) {
                if (!node.sentEcho)
                    ++received;
            }
        }
    };
    QObject::connect(&service, &ServiceTcpClient::SGL_UpdateRecvData_TcpClient, &app, drain, Qt::QueuedConnection);
    QObject::connect(&service, &ServiceTcpClient::SGL_ConnectStatus_TcpClient, &service,
                     [&](bool ok, int) { connected = ok; }, Qt::DirectConnection);
    thread.start();
    QMetaObject::invokeMethod(&service, "SLT_SyncConnect_TcpClient", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("127.0.0.1")), Q_ARG(QString, QStringLiteral("127.0.0.1")),
                              Q_ARG(QString, QString::number(sw.tcpPort())));
    if (!waitFor([&] { return connected.load(); }, 3000)) {
        std::printf("no connection\n");
        return 1;
    }

    const QByteArray readRoutes = QByteArray::fromHex("7b7b120100037d7d");
    CommandDescriptor d;
    d.setPattern0(reinterpret_cast<const quint8 *>("\x7b\x7b\x11"), 3);
    d.waitReply = 1;
    d.replyTimeoutMs = 2000;
    d.reportTimeout = 1;
    const bool brief = bench::shortMode(argc, argv);
    bool complete = true;
    for (int n : {10, 40, 100}) {
        if (brief && n > 40)
            break;
        drain();
        received = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            queues.enqueue(TransportQueues::List::Send, reinterpret_cast<const quint8 *>(readRoutes.constData()),
                           quint32(readRoutes.size()), &d, 0);
        QMetaObject::invokeMethod(&service, "SLT_RealSendData_TcpClient", Qt::QueuedConnection);
        if (!waitFor([&] { drain(); return received >= n; }, n * 1000)) {
            std::printf("N=%d: only %d answers\n", n, received);
            complete = false;
            continue;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const double floor = n * 50.0;
        std::printf("N=%3d: %8.1f ms, N x 50 ms = %6.0f ms, overhead %6.1f ms (%.2f ms per command), ratio %.3f\n",
                    n, ms, floor, ms - floor, (ms - floor) / n, ms / floor);
    }
    stopTransportThread(thread);
    return bench::finish(complete);
}
