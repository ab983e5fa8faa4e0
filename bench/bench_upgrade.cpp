// Firmware upgrade throughput: a 64 MB image to the simulated box over
// loopback, against the stop-and-wait bound of the protocol. Every segment
// carries 10240 data bytes and waits for its answer, so no sender can beat
// 10240 bytes per round trip; the round trip is measured first with the
// same segments prepared in memory and pushed by a bare send-and-read loop.
#include "decoder/net/RawTcpSocket.h"
#include "decoder/net/UpdateClient.h"

#include "BenchShort.h"
#include "EventWait.h"
#include "SimFirmwareImage.h"
#include "SimUpgradeServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Four modules of 16 MiB, best of five; a short run sends one module of
// 2 MiB once.
int kModules = 4;
int kModuleBytes = 16 << 20;
int kRuns = 5;

// Seconds per segment round trip of a bare loop: the segments of the image
// built beforehand, then send, read the answer, next.
double measureRoundTrip(sim::SimUpgradeServer &box, const FirmwareImage &image, const QByteArray &file)
{
    QVector<QByteArray> messages;
    for (int i = 0; i < image.modules.size(); ++i) {
        const FirmwareModule &m = image.modules[i];
        for (quint32 j = 0; j < segmentCount(m.dataSize); ++j) {
            QByteArray msg;
            const int n = int(segmentBytes(m.dataSize, j));
            buildModuleSegment(image.format, i, m, j, file.constData() + m.dataOffset + qint64(j) * kSegmentDataSize,
                               n, msg);
            messages << msg;
        }
    }
    std::atomic<bool> done{false};
    double seconds = -1;
    std::thread client([&] {
        RawTcpSocket s;
        char answer[kUpgradeHeadSize];
        const QByteArray query = buildQueryVersion();
        const QByteArray start = buildStartUpgrade(image);
        if (s.setTarget(QStringLiteral("127.0.0.1"), box.port()) && s.connectWithTimeout(1000)
            && s.sendAll(query.constData(), query.size()).ok() && s.recvExact(answer, sizeof answer, 2000).ok()
            && s.sendAll(start.constData(), start.size()).ok() && s.recvExact(answer, sizeof answer, 2000).ok()) {
            QElapsedTimer t;
            t.start();
            bool ok = true;
            for (const QByteArray &msg : messages) {
                if (!s.sendAll(msg.constData(), msg.size()).ok() || !s.recvExact(answer, sizeof answer, 5000).ok()) {
                    ok = false;
                    break;
                }
            }
            if (ok)
                seconds = double(t.nsecsElapsed()) / 1e9 / messages.size();
        }
        s.close();
        done = true;
    });
    waitFor([&] { return done.load(); }, 120000);
    client.join();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (bench::shortMode(argc, argv)) {
        kModules = 1;
        kModuleBytes = 2 << 20;
        kRuns = 1;
    }
    sim::SimUpgradeConfig config;
    config.keepData = false;
    sim::SimUpgradeServer box(config);
    if (!box.listen(QHostAddress::LocalHost, 0)) {
        std::printf("cannot listen on 127.0.0.1\n");
        return 1;
    }

    QVector<sim::SimImageModule> modules;
    for (int i = 0; i < kModules; ++i)
        modules.append({"module", sim::patternBytes(kModuleBytes, quint32(i + 1)), quint32(i)});
    const QByteArray bytes = sim::makeFirmwareImage2("hw", "dev", "sw", modules);
    modules.clear();
    QTemporaryDir dir;
    const QString path = dir.filePath("image.bin");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::printf("cannot write the image\n");
            return 1;
        }
    }
    const FirmwareImage image = parseFirmwareImage(bytes);
    const double mb = double(bytes.size()) / (1 << 20);
    const int segments = int(segmentCount(kModuleBytes)) * kModules;

    // Bound and upgrade take turns, so that a busy machine slows both
    // alike; the best of each counts.
    double bestRtt = 1e9;
    double bestSeconds = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        box.clearRecord();
        const double rtt = measureRoundTrip(box, image, bytes);
        if (rtt > 0 && rtt < bestRtt)
            bestRtt = rtt;

        box.clearRecord();
        UpdateClient client;
        client.setServer(QStringLiteral("127.0.0.1"), box.port());
        client.setFile(path);
        bool finished = false;
        bool ok = false;
        QObject::connect(&client, &UpdateClient::updateResultSignal, [&](const UpgradeResult &res) {
            if (res.final) {
                finished = true;
                ok = res.succeeded();
            }
        });
        QElapsedTimer t;
        t.start();
        client.start();
        waitFor([&] { return finished; }, 300000);
        const double s = double(t.nsecsElapsed()) / 1e9;
        if (!ok || !box.record().complete) {
            std::printf("upgrade run %d failed\n", r);
            return 1;
        }
        bestSeconds = qMin(bestSeconds, s);
    }
    // The bound for the whole image: its segments one round trip each.
    const double boundSeconds = bestRtt * segments;
    const double boundMBs = mb / boundSeconds;
    const double mbs = mb / bestSeconds;

    std::printf("image: %.1f MB, %d segments of %d bytes\n", mb, segments, kSegmentDataSize);
    std::printf("segment round trip (bare loop, best of %d): %.1f us\n", kRuns, bestRtt * 1e6);
    std::printf("stop-and-wait bound: %.1f MB/s (%.3f s for the image)\n", boundMBs, boundSeconds);
    std::printf("upgrade (best of %d): %.3f s, %.1f MB/s = %.1f%% of the bound\n", kRuns, bestSeconds, mbs,
                100.0 * mbs / boundMBs);
    return bench::finish(bestRtt < 1e9 && bestSeconds < 1e9);
}
