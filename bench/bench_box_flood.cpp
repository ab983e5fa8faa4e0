// Hosts flooding the decoder boxes' ports: four loopback senders, two at the
// JSON port (one from the selected box's address, answering with formats
// that are all new, one from another address) and two at the search port
// during a search (made-up boxes, each with an address of its own), into
// the Preview page (shown, offscreen) through its real sockets. Reports the
// datagrams read per second, those the program dropped and those the kernel
// dropped because the window was reading its slices, the peak memory, the
// longest stall of the GUI thread (the worst lateness of a 10 ms timer) and
// what the page kept.
//
//     bench_box_flood [seconds] [--short]
//
// seconds: how long the flood lasts (10 when not given). --short (or
// MC_BENCH_SHORT=1 in the environment): two seconds, for CI.
//
// It runs in a network namespace of its own (root, or an unprivileged user
// namespace), with loopback and a veth pair as its only interfaces, so the
// search never reaches a real network.
#include "decoder/net/JsonChannel.h"
#include "decoder/net/SearchThread.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/ui/Ui_Preview.h"
#include "tests/support/UdpFlood.h"

#include "BenchShort.h"
#include "EventWait.h"
#include "FloodMeters.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

const char *const kSearchIp = "10.66.0.1";

bool writeFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Leaves for a network namespace of its own, before any thread is started.
// Empty on success, else why not.
QString ownNetwork()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return QStringLiteral("no user and network namespace can be made here");
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
            || !writeFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            return QStringLiteral("the user namespace cannot be mapped");
    } else if (::unshare(CLONE_NEWNET) != 0) {
        return QStringLiteral("no network namespace can be made here");
    }
    const QString setup = QStringLiteral("ip link set lo up && ip link add bfA0 type veth peer name bfA1 && "
                                         "ip link set bfA1 up && ip addr add %1/24 brd + dev bfA0 && "
                                         "ip link set bfA0 up")
                              .arg(QLatin1String(kSearchIp));
    if (std::system(qPrintable(setup + QStringLiteral(" >/dev/null 2>&1"))) != 0)
        return QStringLiteral("the namespace's interfaces cannot be set up (the ip tool, veth)");
    for (int i = 0; i < 250; ++i) {
        if (std::system("ip link show bfA0 | grep -q LOWER_UP") == 0)
            return QString();
        ::usleep(20000);
    }
    return QStringLiteral("the veth pair did not come up");
}

SearchNode boxNode(const char *ip)
{
    SearchNode n;
    std::memset(&n, 0, sizeof n);
    qstrncpy(n.ip, ip, sizeof n.ip);
    qstrncpy(n.mac, "00:11:22:33:44:55", sizeof n.mac);
    qstrncpy(n.mask, "255.0.0.0", sizeof n.mask);
    qstrncpy(n.gateway, "127.0.0.254", sizeof n.gateway);
    n.devType = 3;
    n.linkSpeed = 3;
    return n;
}

QByteArray searchReply(quint64 n)
{
    QByteArray m = packetHeaderBytes(0x6599, 465) + QByteArray(465, '\0');
    const QByteArray ip =
        QStringLiteral("10.%1.%2.%3").arg(n / 62500 % 250 + 1).arg(n / 250 % 250).arg(n % 250 + 1).toLatin1();
    m.replace(34, ip.size(), ip);
    m[28] = 3;
    return m;
}

QByteArray formatReply(quint64 n)
{
    // Every reply a format not seen before, alternately for both lists.
    const quint64 k = n / 2 % 16384 + 1;
    if (n % 2)
        return QStringLiteral(R"({"cmd":"getviinfo","fps":30,"height":%1,"width":1920})").arg(k).toUtf8();
    return QStringLiteral(R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000,"fps":30,"height":%1,"width":1280}]})")
        .arg(k)
        .toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 10;
    const bool shortRun = bench::shortMode(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.toInt() > 0)
            seconds = a.toInt();
    }
    if (shortRun)
        seconds = 2;
    // Before the application object: no thread may run yet.
    const QString why = ownNetwork();
    if (!why.isEmpty())
        return bench::skip(qPrintable(why));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page's debug lines are not what is measured.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);

    Ui_Preview page;
    page.show();
    auto *search = page.findChild<SearchThread *>();
    auto *json = page.findChild<JsonChannel *>();
    auto *encOut = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncOut"));
    auto *encIn = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncIn"));
    if (!search || !json || !encOut || !encIn) {
        std::fprintf(stderr, "the page's parts are not where expected\n");
        return 1;
    }
    page.searchip();
    if (search->broadcastSocketCount() == 0) {
        std::fprintf(stderr, "the search opened no broadcast socket\n");
        return 1;
    }
    // The box on 127.0.0.1 is found and selected while the search runs.
    page.onsearchreturn(boxNode("127.0.0.1"));
    VoAttrNode attr;
    std::memset(&attr, 0, sizeof attr);
    qstrncpy(attr.ip, "127.0.0.1", sizeof attr.ip);
    attr.width = 1920;
    attr.height = 1080;
    attr.rate = 60;
    page.onvoreturn(attr);
    page.onfinish();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
    if (!list || list->count() != 1) {
        std::fprintf(stderr, "the box did not get its row\n");
        return 1;
    }
    page.onitemclick(list->item(0));
    waitFor([] { return false; }, 200);
    const long baseKiB = statusKiB("VmRSS");

    StallMeter stall;
    stall.start();
    const quint64 jsonAtStart = json->readTotal(), searchAtStart = search->readTotal();
    const quint64 refusedAtStart = json->refusedTotal(), droppedAtStart = search->droppedTotal();
    floodtest::UdpFlood flood;
    const QString loopback = QStringLiteral("127.0.0.1"), searchIp = QLatin1String(kSearchIp);
    flood.start({{QStringLiteral("127.0.0.1"), loopback, 6004, formatReply},
                 {QStringLiteral("127.0.0.2"), loopback, 6004, formatReply},
                 {QStringLiteral("127.0.0.3"), searchIp, 8805, searchReply},
                 {QStringLiteral("127.0.0.4"), searchIp, 8805, [](quint64 n) { return searchReply(n + 5000000); }}},
                0, 0);
    QElapsedTimer run;
    run.start();
    waitFor([] { return false; }, seconds * 1000);
    flood.stop();
    const double elapsedS = double(run.nsecsElapsed()) / 1e6 / 1000.0;
    const quint64 sent = flood.sent();
    // What was still waiting in the sockets is read within a few turns.
    waitFor([] { return false; }, 300);
    stall.timer.stop();

    const quint64 jsonRead = json->readTotal() - jsonAtStart;
    const quint64 searchRead = search->readTotal() - searchAtStart;
    const quint64 refused = json->refusedTotal() - refusedAtStart;
    const quint64 dropped = search->droppedTotal() - droppedAtStart;
    const quint64 read = jsonRead + searchRead;

    // From the request until the search has ended and its sockets are shut.
    QElapsedTimer stop;
    stop.start();
    search->stopSearch();
    const qint64 stopMs = stop.elapsed();

    std::printf("flood of %.1f s by 4 loopback senders (2 at the JSON port, 2 at the search port), page shown%s\n",
                elapsedS, shortRun ? ", short run" : "");
    std::printf("  datagrams sent               %12llu  (%9.0f /s)\n", (unsigned long long)sent, double(sent) / elapsedS);
    std::printf("  datagrams read               %12llu  (%9.0f /s; JSON %llu, search %llu)\n", (unsigned long long)read,
                double(read) / elapsedS, (unsigned long long)jsonRead, (unsigned long long)searchRead);
    std::printf("  dropped by the program       %12llu  (JSON from other senders %llu, search %llu)\n",
                (unsigned long long)(refused + dropped), (unsigned long long)refused, (unsigned long long)dropped);
    std::printf("  dropped by the kernel        %12llu  (sent but never read: full sockets)\n",
                (unsigned long long)(sent > read ? sent - read : 0));
    std::printf("  kept: %d boxes (bound %d), ENC-Out %d and ENC-In %d entries (at most %d added each)\n",
                int(page.boxes().size()), Ui_Preview::kMaxBoxes, encOut->count(), encIn->count(),
                Ui_Preview::kMaxAddedFormats);
    std::printf("  memory: before %ld KiB, peak (VmHWM) %ld KiB, now %ld KiB\n", baseKiB, statusKiB("VmHWM"),
                statusKiB("VmRSS"));
    std::printf("  longest GUI stall (10 ms timer lateness) %.1f ms over %lld ticks (target under 100 ms)\n",
                double(stall.worstNs) / 1e6, (long long)stall.ticks);
    std::printf("  stopping the search took %lld ms\n", (long long)stopMs);
    return bench::finish(jsonRead > 0 && searchRead > 0);
}
