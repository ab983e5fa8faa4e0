// A switcher flooding the link: a loopback TCP peer writes valid peripheral
// I/O state frames as fast as the program takes them, into the whole main
// window (shown, offscreen) through the real TCP transport, drain and reply
// decoding. Reports the peak memory of the process, the frames decoded per
// second, the frames dropped at the bounded receive list, the longest stall
// of the GUI thread (the worst lateness of a 10 ms timer) and how long the
// Disconnect took at the end.
//
//     bench_flood [seconds] [--console] [--short]
//
// seconds: how long the flood lasts (20 when not given, 2 in a short run).
// --console: the debug console is open during the flood, showing the
// received frames.
#include "tests/support/WindowParts.h"
#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"
#include "pages/connection/Ui_Debug.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "tests/support/FloodPeer.h"

#include "BenchShort.h"
#include "EventWait.h"
#include "FloodMeters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = bench::shortMode(argc, argv) ? 2 : 20;
    bool console = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--console")
            console = true;
        else if (a.toInt() > 0)
            seconds = a.toInt();
    }
    saveSettingsOnExit = false;
    // The identification goes unanswered: its message is counted, not shown
    // in a box that would wait for a click.
    int messages = 0;
    setAppMessageSink([&messages](const QString &, QWidget *) { ++messages; });
    if (QFile::exists(programPath(QStringLiteral("/APP/ConfigFile/config.ini"))))
        loadSettingsAndLanguage(false);
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));

    Ui_Main window;
    window.setOperatorAccount(OperatorAccount::Administrator);
    window.show();
    if (console)
        apptest::pageOf<Ui_Debug>(window)->SLT_SETUP_UI_DEBUG();
    QApplication::processEvents();
    const long baseKiB = statusKiB("VmRSS");

    FloodPeer peer(FloodPeer::ioStateFrames(256));
    if (!peer.listen()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    window.link().connectTcp(QString(), QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    if (!waitFor([&] { return peer.connected() && tcpClientQueues.receivedTotal() > 0; }, 5000)) {
        std::fprintf(stderr, "the link did not come up\n");
        return 1;
    }

    StallMeter stall;
    stall.start();
    const quint64 listedAtStart = tcpClientQueues.receivedTotal();
    const quint64 droppedAtStart = tcpClientQueues.droppedTotal();
    const quint64 bytesAtStart = peer.bytesWritten();
    QElapsedTimer run;
    run.start();
    int largestList = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { largestList = qMax(largestList, tcpClientQueues.receiveCount()); });
    watch.start(5);
    waitFor([] { return false; }, seconds * 1000);
    const double elapsedS = double(run.nsecsElapsed()) / 1e9;
    // Frames put on the list and not waiting there any more have been taken
    // by the window (at most one batch of them may still wait to be decoded).
    const quint64 decoded = tcpClientQueues.receivedTotal() - listedAtStart - quint64(tcpClientQueues.receiveCount());
    const quint64 dropped = tcpClientQueues.droppedTotal() - droppedAtStart;
    const double offered = double(peer.bytesWritten() - bytesAtStart) / FloodPeer::kIoStateFrameBytes;

    // From the request (a queued click) until the link is down.
    QElapsedTimer disconnect;
    qint64 disconnectMs = -1;
    disconnect.start();
    QTimer::singleShot(0, &window, [&] {
        window.connectionPage()->clickActiveConnectButton();
        disconnectMs = disconnect.elapsed();
    });
    waitFor([&] { return disconnectMs >= 0; }, 10000);
    stall.timer.stop();
    peer.stop();

    std::printf("flood of %.1f s, peripheral I/O state frames of %d bytes, window shown%s\n", elapsedS,
                FloodPeer::kIoStateFrameBytes, console ? ", debug console open" : "");
    std::printf("  frames the peer wrote        %12.0f  (%9.0f /s, %.1f MB/s)\n", offered, offered / elapsedS,
                offered * FloodPeer::kIoStateFrameBytes / elapsedS / 1e6);
    std::printf("  frames decoded               %12llu  (%9.0f /s)\n", (unsigned long long)decoded,
                double(decoded) / elapsedS);
    std::printf("  frames dropped (list full)   %12llu  (%9.0f /s)\n", (unsigned long long)dropped,
                double(dropped) / elapsedS);
    std::printf("  largest receive list         %12d  (bound %d)\n", largestList, TransportQueues::kMaxReceivedFrames);
    std::printf("  memory: before %ld KiB, peak (VmHWM) %ld KiB, now %ld KiB\n", baseKiB, statusKiB("VmHWM"),
                statusKiB("VmRSS"));
    std::printf("  longest GUI stall (10 ms timer lateness) %.1f ms over %lld ticks\n", double(stall.worstNs) / 1e6,
                (long long)stall.ticks);
    std::printf("  Disconnect took %lld ms; %d message(s) for the operator\n", (long long)disconnectMs, messages);
    std::fflush(stdout);
    return bench::finish(decoded > 0 && disconnectMs >= 0);
}
