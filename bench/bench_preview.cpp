// The live preview of a 1080p30 H.264 stream from a real RTSP server on
// loopback: CPU time per picture of the player thread plus the page's
// drawing, split by stage (reading, decoding, conversion with scaling, the
// GUI's drawing), pictures delivered and dropped, time to the first picture
// and resident memory over the run; then, in the same run and on the same
// stream, the CPU time per picture of ffmpeg decoding to nothing, and the
// ratio.
//
// --full-size has the player hand over pictures at the stream's size and
// the GUI scale them, as the page did before it told the player the size it
// shows pictures at: the two ways side by side on one machine.
//
//   bench_preview [--seconds 60] [--width 1920 --height 1080 --fps 30] [--full-size] [--no-ffmpeg] [--short]
//
// A short run plays 4 s per player unless --seconds says otherwise.
#include "decoder/media/playThread.h"

#include "BenchShort.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QMutex>
#include <QVector>

#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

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

int main(int argc, char **argv)
{
    // Pixmaps need a GUI; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool fullSize = args.contains(QStringLiteral("--full-size"));
    const int seconds = arg(args, QStringLiteral("--seconds"), bench::shortMode(argc, argv) ? 4 : 60);
    const int width = arg(args, QStringLiteral("--width"), 1920);
    const int height = arg(args, QStringLiteral("--height"), 1080);
    const int fps = arg(args, QStringLiteral("--fps"), 30);
    qputenv("QT_LOGGING_RULES", "*.debug=false");

    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MC_SOURCE_DIR "/tools/rtsp-server/rtsp_server.py"), QStringLiteral("--address"),
                  QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                  QStringLiteral("--width"), QString::number(width), QStringLiteral("--height"),
                  QString::number(height), QStringLiteral("--fps"), QString::number(fps), QStringLiteral("--bitrate"),
                  QStringLiteral("8000")});
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains("ready") && server.state() != QProcess::NotRunning; ++i) {
        server.waitForReadyRead(200);
        out += server.readAllStandardOutput();
    }
    if (!out.contains("ready")) {
        std::fprintf(stderr, "the RTSP server did not start (scripts/deps installs GStreamer)\n");
        return 1;
    }
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/ch0/2").arg(port);
    std::printf("stream %dx%d@%d H.264 8000 kbit/s, %d s per player\n", width, height, fps, seconds);

    // Our player, with the page's work per picture: take it, make it the
    // pixmap of the 720x576 video label (718x574 inside its border) and
    // draw that as the label does.
    RtpWatch watch;
    const bool watching = watch.start();
    QVector<double> latencyMs;
    playThread player;
    const QSize area(718, 574);
    if (!fullSize)
        player.setPictureSize(area);
    QImage window(720, 576, QImage::Format_RGB32); // stands in for the window's backing store
    quint64 paintNs = 0;
    quint64 shown = 0;
    qint64 firstMs = -1;
    double cpuAtFirst = 0;
    QElapsedTimer clock;
    QObject::connect(&player, &playThread::frameReady, &app, [&] {
        const quint64 before = threadCpuNs();
        QImage image = player.takeFrame();
        if (image.isNull())
            return;
        const QPixmap pixmap = fullSize ? QPixmap::fromImage(image).scaled(area, Qt::KeepAspectRatio,
                                                                           Qt::FastTransformation)
                                        : QPixmap::fromImage(std::move(image));
        {
            QPainter painter(&window);
            painter.drawPixmap((window.width() - pixmap.width()) / 2, (window.height() - pixmap.height()) / 2,
                               pixmap);
        }
        if (firstMs >= 0)
            paintNs += threadCpuNs() - before;
        if (watching) {
            const qint64 at = nowNs();
            const qint64 end = watch.lastEndBefore(at);
            if (end > 0)
                latencyMs << double(at - end) / 1e6;
        }
        if (firstMs < 0) {
            firstMs = clock.elapsed();
            cpuAtFirst = cpuSeconds();
        }
        ++shown;
    });
    QVector<long> memory;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] { memory << residentKb(); });
    sampler.start(1000);
    clock.start();
    player.startVideo(url);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpuAtFirst;
    const quint64 shownAtEnd = shown;
    const quint64 decoded = player.decodedFrames();
    const preview::StageTimes stages = player.stageTimes();
    player.stopVideo();
    player.wait();
    sampler.stop();
    const double playedSeconds = seconds - firstMs / 1000.0;
    const double ourMsPerFrame = shownAtEnd ? 1000.0 * cpu / double(shownAtEnd) : 0;
    std::printf("player: first picture after %lld ms; %llu decoded, %llu shown, %llu dropped (%.1f shown/s)\n",
                static_cast<long long>(firstMs), static_cast<unsigned long long>(decoded),
                static_cast<unsigned long long>(shownAtEnd), static_cast<unsigned long long>(player.droppedFrames()),
                shownAtEnd / playedSeconds);
    std::printf("player (%s): CPU %.2f ms per picture (%.1f %% of one core)\n",
                fullSize ? "full-size pictures scaled by the GUI" : "pictures scaled to the label by the player",
                ourMsPerFrame, 100.0 * cpu / playedSeconds);
    if (stages.pictures > 0 && shownAtEnd > 0) {
        const double n = double(stages.pictures);
        std::printf("player stages, CPU ms per picture: read %.2f, decode %.2f, convert and scale %.2f, "
                    "GUI pixmap and draw %.2f\n",
                    stages.readNs / n / 1e6, stages.decodeNs / n / 1e6, stages.convertNs / n / 1e6,
                    paintNs / double(shownAtEnd) / 1e6);
    }
    if (latencyMs.size() > 10) {
        std::sort(latencyMs.begin(), latencyMs.end());
        auto at = [&](double q) { return latencyMs.at(qMin(latencyMs.size() - 1, int(q * latencyMs.size()))); };
        std::printf("latency, last packet of a picture to the picture scaled in the GUI thread: median %.1f ms, "
                    "90 %% %.1f ms, 99 %% %.1f ms (valid while below one frame interval, %.1f ms)\n",
                    at(0.5), at(0.9), at(0.99), 1000.0 / fps);
    } else {
        std::printf("latency: not measured (needs root for a packet socket on loopback)\n");
    }
    if (!memory.isEmpty()) {
        long peak = 0;
        for (long kb : memory)
            peak = qMax(peak, kb);
        const int mid = memory.size() / 2;
        std::printf("memory: resident %ld kB after 1 s, %ld kB at half time, %ld kB at the end, peak %ld kB\n",
                    memory.first(), memory.at(mid), memory.last(), peak);
    }

    if (!args.contains(QStringLiteral("--no-ffmpeg")) && !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        // FFmpeg decoding the same stream to nothing: the cost of decoding
        // alone, the floor for any player. Its CPU counts from the end of
        // its first second, so its set-up is left out as ours is.
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                QStringLiteral("error"), QStringLiteral("-an"), QStringLiteral("-i"), url,
                                                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        if (ffmpeg.waitForStarted(5000)) {
            QThread::sleep(1);
            const double start = processCpuSeconds(ffmpeg.processId());
            const double span = qMax(1.0, playedSeconds);
            QThread::msleep(ulong(span * 1000));
            const double end = processCpuSeconds(ffmpeg.processId());
            ffmpeg.kill();
            ffmpeg.waitForFinished(3000);
            if (start >= 0 && end >= start) {
                const double frames = span * fps;
                const double theirs = 1000.0 * (end - start) / frames;
                std::printf("ffmpeg -f null: CPU %.2f ms per picture (%.1f %% of one core, at %d pictures/s)\n",
                            theirs, 100.0 * (end - start) / span, fps);
                std::printf("ratio (player / ffmpeg -f null): %.2f\n", theirs > 0 ? ourMsPerFrame / theirs : 0.0);
            }
        } else {
            std::printf("ffmpeg did not start\n");
        }
    }
    server.terminate();
    server.waitForFinished(5000);
    return bench::finish(shownAtEnd > 0);
}
