// The live preview of a 1080p30 H.264 stream from a real RTSP server on
// loopback, shown in a real window as the Preview page shows it, with
// `ffmpeg -rtsp_transport tcp -i URL -f null -` decoding the same stream
// beside it at the same time. Over the same span it prints the CPU time per
// picture of the whole process (every thread: the player, the GUI's
// drawing, Qt's own threads) and of ffmpeg (from its own /proc entry), and
// their ratio; then the player's stages (reading, decoding, conversion and
// scaling) and the GUI thread, pictures delivered and dropped, time to the
// first picture and resident memory. Last, the window is minimised for a
// while: the stream is still read and decoded, nothing is converted or
// drawn, and the CPU per picture of that span is printed too. Then how
// faithful the shown picture is: a still 1920x1080 picture of thin coloured
// lines (BT.709, as a box's HD stream) is played and shown at the page's
// size and at 1000 pixels wide; printed are the share of its line pixels
// that come out grey or black and the PSNR against an area scale of the
// picture, beside the same for the whole picture converted and then scaled
// nearest-pixel (by Qt's fast scaling).
//
//   bench_preview [--seconds 30] [--width 1920 --height 1080 --fps 30] [--ffmpeg-threads N] [--latency] [--short]
//
// A real window needs an X server (scripts/bench-short runs this one under
// xvfb-run); on the offscreen platform the figures leave out the drawing
// to a screen and say so. --ffmpeg-threads gives ffmpeg's decoder that many
// threads (its own choice otherwise: one per core). A short run measures
// 3 s shown and 1 s minimised.
#include "decoder/media/playThread.h"
#include "decoder/ui/PictureLabel.h"

#include "BenchShort.h"
#include "EventWait.h"
#include "tests/support/ThinLinePicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// CPU seconds (user + system) of another process, from /proc.
double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Watches the loopback interface (root only) and notes when the last RTP
// packet of each picture (marker bit set, payload type 96) arrives: the
// moment the whole picture has reached the machine.
class RtpWatch
{
public:
    bool start()
    {
        fd_ = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
        if (fd_ < 0)
            return false;
        thread_ = std::thread([this] { loop(); });
        return true;
    }
    ~RtpWatch()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The newest picture end at or before `t`, or -1.
    qint64 lastEndBefore(qint64 t)
    {
        QMutexLocker l(&m_);
        for (int i = ends_.size() - 1; i >= 0; --i)
            if (ends_[i] <= t)
                return ends_[i];
        return -1;
    }

private:
    void loop()
    {
        unsigned char buf[2048];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            const qint64 at = nowNs();
            if (n < 28 + 12 || buf[9] != 17) // IPv4 + UDP + RTP header
                continue;
            const int ipLen = (buf[0] & 0x0F) * 4;
            const unsigned char *rtp = buf + ipLen + 8;
            if (ipLen + 8 + 12 > n || (rtp[0] >> 6) != 2 || rtp[1] != (0x80 | 96))
                continue;
            QMutexLocker l(&m_);
            ends_ << at;
        }
    }
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    QMutex m_;
    QVector<qint64> ends_;
};

quint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return quint64(t.tv_sec) * 1000000000ull + quint64(t.tv_nsec);
}

int arg(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

// CPU seconds and pictures of both sides at one moment.
struct Sample
{
    double ourCpu = 0, guiCpu = 0, theirCpu = -1;
    quint64 ourPictures = 0, shown = 0, converted = 0;
    qint64 theirPictures = -1;
    preview::StageTimes stages;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool shortRun = bench::shortMode(argc, argv);
    const int seconds = arg(args, QStringLiteral("--seconds"), shortRun ? 3 : 30);
    const int hiddenSeconds = shortRun ? 1 : qMax(3, seconds / 3);
    const int width = arg(args, QStringLiteral("--width"), 1920);
    const int height = arg(args, QStringLiteral("--height"), 1080);
    const int fps = arg(args, QStringLiteral("--fps"), 30);
    const int ffmpegThreads = arg(args, QStringLiteral("--ffmpeg-threads"), 0);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const bool realWindow = QGuiApplication::platformName() != QLatin1String("offscreen")
                            && QGuiApplication::platformName() != QLatin1String("minimal");

    // The RTSP server on a free loopback port; its stream's address, or
    // empty when it did not start.
    const auto startServer = [&](QProcess &server, const QStringList &more) {
        quint16 port = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral(MC_SOURCE_DIR "/tools/rtsp-server/rtsp_server.py"),
                                 QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                 QString::number(port), QStringLiteral("--fps"), QString::number(fps),
                                 QStringLiteral("--bitrate"), QStringLiteral("8000")}
                         + more);
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains("ready") && server.state() != QProcess::NotRunning; ++i) {
            server.waitForReadyRead(200);
            out += server.readAllStandardOutput();
        }
        return out.contains("ready") ? QStringLiteral("rtsp://127.0.0.1:%1/ch0/2").arg(port) : QString();
    };
    QProcess server;
    const QString url = startServer(server, {QStringLiteral("--width"), QString::number(width),
                                             QStringLiteral("--height"), QString::number(height)});
    if (url.isEmpty()) {
        std::fprintf(stderr, "the RTSP server did not start (scripts/deps installs GStreamer)\n");
        return 1;
    }
    std::printf("stream %dx%d@%d H.264 8000 kbit/s; %d s shown, %d s minimised; window: %s\n", width, height, fps,
                seconds, hiddenSeconds,
                realWindow ? qPrintable(QGuiApplication::platformName())
                           : "none (offscreen platform: drawing to a screen left out)");

    // The page's picture area: 720x576 with its border, in a window of its
    // own, fed as the page feeds it.
    QWidget window;
    window.resize(740, 596);
    auto *picture = new PictureLabel(&window);
    picture->setStyleSheet(QStringLiteral("QLabel { border: 1px solid black; }"));
    picture->setGeometry(10, 10, 720, 576);
    playThread player;
    player.setPictureSize(picture->contentsRect().size());
    QObject::connect(picture, &PictureLabel::shownChanged, &player, &playThread::setPicturesWanted);

    // The packet watch is a thread of this process reading every packet on
    // loopback: its CPU would count as the player's, so it runs on request.
    RtpWatch watch;
    const bool watching = args.contains(QStringLiteral("--latency")) && watch.start();
    QVector<double> latencyMs;
    quint64 shown = 0;
    QImage lastShown;
    qint64 firstMs = -1;
    QElapsedTimer clock;
    QObject::connect(&player, &playThread::frameReady, &app, [&] {
        QImage image = player.takeFrame();
        if (image.isNull())
            return;
        lastShown = image;
        picture->setPicture(std::move(image));
        if (watching) {
            const qint64 at = nowNs();
            const qint64 end = watch.lastEndBefore(at);
            if (end > 0)
                latencyMs << double(at - end) / 1e6;
        }
        if (firstMs < 0)
            firstMs = clock.elapsed();
        ++shown;
    });

    // ffmpeg decoding the same stream to nothing, started with the player.
    QProcess ffmpeg;
    qint64 theirFrames = -1;
    const bool withFfmpeg = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
    QStringList ffArgs;
    if (withFfmpeg) {
        ffArgs = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-nostats"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                              QStringLiteral("-stats_period"), QStringLiteral("0.1")};
        if (ffmpegThreads > 0)
            ffArgs << QStringLiteral("-threads") << QString::number(ffmpegThreads);
        ffArgs << QStringLiteral("-rtsp_transport") << QStringLiteral("tcp") << QStringLiteral("-i") << url
               << QStringLiteral("-an") << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
        QObject::connect(&ffmpeg, &QProcess::readyReadStandardOutput, &app, [&] {
            while (ffmpeg.canReadLine()) {
                const QByteArray line = ffmpeg.readLine().trimmed();
                if (line.startsWith("frame="))
                    theirFrames = line.mid(6).toLongLong();
            }
        });

    }
    const auto sample = [&] {
        Sample s;
        s.ourCpu = cpuSeconds();
        s.guiCpu = double(threadCpuNs()) / 1e9;
        s.ourPictures = player.decodedFrames();
        s.converted = player.stageTimes().converted;
        s.shown = shown;
        s.stages = player.stageTimes();
        if (withFfmpeg) {
            ffmpeg.waitForReadyRead(0);
            s.theirCpu = processCpuSeconds(ffmpeg.processId());
            s.theirPictures = theirFrames;
        }
        return s;
    };

    QVector<long> memory;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] { memory << residentKb(); });
    sampler.start(1000);
    window.show();
    clock.start();
    player.startVideo(url);
    // Both sides start; the span is measured once both have played a second.
    // A span with nothing to look at: no check timer that would wake the GUI
    // thread and count as the player's cost.
    const auto run = [&](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // ffmpeg joins once the player plays: the test server trips over two
    // clients that set the stream up at the same moment.
    bool started = waitFor([&] { return firstMs >= 0; }, 20000);
    if (withFfmpeg) {
        ffmpeg.start(QStringLiteral("ffmpeg"), ffArgs);
        started = started && waitFor([&] { return theirFrames > 0; }, 20000);
    }
    run(1000);
    const Sample a = sample();
    run(seconds * 1000);
    const Sample b = sample();
    window.showMinimized();
    run(300); // the window goes; then the minimised span
    const Sample c = sample();
    run(hiddenSeconds * 1000);
    const Sample d = sample();
    window.showNormal();
    player.stopVideo();
    player.wait();
    sampler.stop();
    if (withFfmpeg) {
        ffmpeg.kill();
        ffmpeg.waitForFinished(3000);
    }

    const auto perPicture = [](double cpu, double pictures) { return pictures > 0 ? 1000.0 * cpu / pictures : 0.0; };
    const double ours = perPicture(b.ourCpu - a.ourCpu, double(b.ourPictures - a.ourPictures));
    const double theirs = a.theirCpu >= 0 && b.theirPictures > a.theirPictures
                              ? perPicture(b.theirCpu - a.theirCpu, double(b.theirPictures - a.theirPictures))
                              : 0.0;
    const double span = seconds;
    std::printf("player: first picture after %lld ms; over %d s: %llu decoded, %llu shown, %llu dropped (%.1f shown/s)\n",
                static_cast<long long>(firstMs), seconds,
                static_cast<unsigned long long>(b.ourPictures - a.ourPictures),
                static_cast<unsigned long long>(b.shown - a.shown),
                static_cast<unsigned long long>(player.droppedFrames()), double(b.shown - a.shown) / span);
    std::printf("whole process: CPU %.2f ms per picture (%.1f %% of one core)\n", ours,
                100.0 * (b.ourCpu - a.ourCpu) / span);
    if (theirs > 0) {
        std::printf("ffmpeg -rtsp_transport tcp -f null%s beside it: CPU %.2f ms per picture (%.1f %% of one core, "
                    "%lld pictures)\n",
                    ffmpegThreads > 0 ? qPrintable(QStringLiteral(" -threads %1").arg(ffmpegThreads)) : "", theirs,
                    100.0 * (b.theirCpu - a.theirCpu) / span, static_cast<long long>(b.theirPictures - a.theirPictures));
        std::printf("ratio (whole process / ffmpeg -f null): %.2f\n", ours / theirs);
    } else {
        std::printf("ffmpeg: not measured (%s)\n", withFfmpeg ? "it decoded nothing" : "not installed");
    }
    // Every stage per decoded picture, so that they add up to the whole.
    const double decodedN = double(b.ourPictures - a.ourPictures);
    if (decodedN > 0) {
        const double read = double(b.stages.readNs - a.stages.readNs) / decodedN / 1e6;
        const double decode = double(b.stages.decodeNs - a.stages.decodeNs) / decodedN / 1e6;
        const double convert = double(b.stages.convertNs - a.stages.convertNs) / decodedN / 1e6;
        const double gui = 1000.0 * (b.guiCpu - a.guiCpu) / decodedN;
        std::printf("stages, CPU ms per picture: read %.2f, decode %.2f, convert and scale %.2f, GUI thread %.2f, "
                    "other threads %.2f\n",
                    read, decode, convert, gui, qMax(0.0, ours - read - decode - convert - gui));
    }
    const double hiddenOurs = perPicture(d.ourCpu - c.ourCpu, double(d.ourPictures - c.ourPictures));
    const double hiddenTheirs = c.theirCpu >= 0 && d.theirPictures > c.theirPictures
                                    ? perPicture(d.theirCpu - c.theirCpu, double(d.theirPictures - c.theirPictures))
                                    : 0.0;
    std::printf("minimised %d s: %llu decoded, %llu converted, %llu shown; whole process CPU %.2f ms per picture",
                hiddenSeconds, static_cast<unsigned long long>(d.ourPictures - c.ourPictures),
                static_cast<unsigned long long>(d.converted - c.converted),
                static_cast<unsigned long long>(d.shown - c.shown), hiddenOurs);
    if (hiddenTheirs > 0)
        std::printf(", ffmpeg %.2f, ratio %.2f", hiddenTheirs, hiddenOurs / hiddenTheirs);
    std::printf("\n");
    if (latencyMs.size() > 10) {
        std::sort(latencyMs.begin(), latencyMs.end());
        auto at = [&](double q) { return latencyMs.at(qMin(latencyMs.size() - 1, int(q * latencyMs.size()))); };
        std::printf("latency, last packet of a picture to the picture in the GUI thread: median %.1f ms, "
                    "90 %% %.1f ms, 99 %% %.1f ms (valid while below one frame interval, %.1f ms)\n",
                    at(0.5), at(0.9), at(0.99), 1000.0 / fps);
    } else {
        std::printf("latency: not measured (--latency measures it, as root, and adds its packet watch to the "
                    "process's CPU)\n");
    }
    if (!memory.isEmpty()) {
        long peak = 0;
        for (long kb : memory)
            peak = qMax(peak, kb);
        const int mid = memory.size() / 2;
        std::printf("memory: resident %ld kB after 1 s, %ld kB at half time, %ld kB at the end, peak %ld kB\n",
                    memory.first(), memory.at(mid), memory.last(), peak);
    }
    server.terminate();
    server.waitForFinished(5000);

    // The still picture of thin lines, shown by the same player.
    const QSize pictureSize(1920, 1080);
    const QImage original = thinlines::picture(pictureSize);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.png"));
    QProcess stillServer;
    const QString stillUrl = original.save(file) ? startServer(stillServer, {QStringLiteral("--picture"), file})
                                                 : QString();
    bool measured = false;
    if (!stillUrl.isEmpty()) {
        // A picture of `size` after a few more (the encoder's first pictures
        // of a still are its roughest).
        const auto shownAt = [&](const QSize &area, const QSize &size) {
            player.setPictureSize(area);
            const quint64 from = shown;
            return waitFor([&] { return shown >= from + 5 && lastShown.size() == size; }, 20000) ? lastShown
                                                                                                 : QImage();
        };
        player.startVideo(stillUrl);
        const QImage whole = shownAt(QSize(), pictureSize);
        const QSize pageArea = picture->contentsRect().size();
        const QSize pageShown = pictureSize.scaled(pageArea, Qt::KeepAspectRatio);
        measured = !whole.isNull();
        for (const auto &[area, size] : {std::pair{pageArea, QSize(pageShown.width() & ~1, pageShown.height() & ~1)},
                                         std::pair{QSize(1000, 600), QSize(1000, 562)}}) {
            const QImage ours = shownAt(area, size);
            if (ours.isNull() || whole.isNull()) {
                measured = false;
                break;
            }
            const thinlines::Fidelity f = thinlines::measure(ours, original);
            const thinlines::Fidelity plain = thinlines::measure(
                whole.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation), original);
            std::printf("fidelity, still 1920x1080 picture of thin coloured lines shown at %dx%d: %.1f %% of line "
                        "pixels grey or black, PSNR %.2f dB against an area scale; converted whole then scaled "
                        "nearest-pixel: %.1f %%, %.2f dB\n",
                        size.width(), size.height(), 100 * f.lostShare, f.psnr, 100 * plain.lostShare, plain.psnr);
        }
        player.stopVideo();
        player.wait();
        stillServer.terminate();
        stillServer.waitForFinished(5000);
    }
    if (!measured)
        std::printf("fidelity: not measured (the still picture's stream did not play)\n");
    return bench::finish(started && b.shown > a.shown && (!withFfmpeg || theirs > 0) && measured);
}
