// Framer throughput on a stream like the answers to a full synchronisation:
// route table, port information and EDID chunks for 160 ports, OSD texts,
// multiview tables, audio-processor answers and a little line noise.
#include "link/transport/Framer.h"
#include "link/protocol/SwitcherFrame.h"

#include "BenchShort.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {
// Builds the frame in a 2048-byte scratch buffer and copies out only the bytes written.
// buildSwitcherFrame is not told the buffer's size, so a larger payload needs a larger buffer; the
// longest one here is 202 bytes.
QByteArray frame(quint8 cmd, const QByteArray &payload)
{
    std::vector<quint8> out(2048);
    const quint32 n = buildSwitcherFrame(cmd, reinterpret_cast<const quint8 *>(payload.constData()),
                                         quint32(payload.size()), out.data());
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(n));
}

// Byte i is seed + 13 * i, cut to eight bits: seed 2 gives 2, 15, 28. The data is the same on
// every run, so the figures stay comparable.
QByteArray bytes(int n, int seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i * 13);
    return b;
}

// Sets `frames` to the number of add() calls: 2 + 160 * 21 + 80 + 3 = 3445.
QByteArray fullSyncStream(int &frames)
{
    QByteArray s;
    frames = 0;
    auto add = [&](const QByteArray &f) { s += f; ++frames; };
    add(frame(0x95, bytes(20, 1)));
    add(frame(0x11, bytes(160, 2)));
    for (int port = 0; port < 160; ++port) {
        add(frame(0x7F, QByteArray(1, char(port)) + bytes(38, port)));
        add(frame(0xB0, QByteArray(1, char(port)) + bytes(3, port)));
        add(frame(0xB1, QByteArray(1, char(port)) + bytes(4, port)));
        for (int chunk = 0; chunk < 16; ++chunk)
            add(frame(0xB8, QByteArray(1, char(port)) + char(0x80) + char(chunk * 16) + bytes(16, chunk)));
        add(frame(0x88, QByteArray(1, char(port)) + char(0x81) + bytes(200, port)));
        add(frame(0x89, QByteArray(1, char(port)) + bytes(13, port)));
        // Appended past add(), so the noise of ports 0, 8, ... 152 is not counted; the totals
        // match only if the framer drops it and still finds the next frame.
        if (port % 8 == 0)
            s += QByteArray::fromHex("00fe7d");
    }
    for (int i = 0; i < 80; ++i)
        add(frame(0x9C, QByteArray(1, char(i)) + bytes(60, i)));
    // These three are laid out by hand, without buildSwitcherFrame, and each counts as one frame.
    add(QByteArray::fromHex("b32200e103000501") + bytes(48, 0));
    add(QByteArray::fromHex("b32200e102000601") + bytes(14, 0));
    add(QByteArray::fromHex("b32200e101000501") + bytes(12, 0));
    return s;
}
}

int main(int argc, char **argv)
{
    // A short run frames 2 MiB instead of 32.
    const int streamBytes = (bench::shortMode(argc, argv) ? 2 : 32) * 1024 * 1024;
    int framesPerSync = 0;
    const QByteArray sync = fullSyncStream(framesPerSync);
    QByteArray stream;
    int expected = 0;
    // Whole syncs only, so the stream never ends inside a frame and may run past streamBytes.
    while (stream.size() < streamBytes) {
        stream += sync;
        expected += framesPerSync;
    }
    std::printf("stream: %d bytes, %d frames (one sync: %d bytes, %d frames)\n", stream.size(), expected,
                sync.size(), framesPerSync);
    const auto *data = reinterpret_cast<const quint8 *>(stream.constData());
    bool complete = true;
    // One byte per feed splits frames at every position, while 65536 hands over many at once. A
    // new Framer for each size keeps leftovers of one pass out of the next.
    for (int chunk : {1, 64, 1460, 65536}) {
        Framer f;
        quint64 framed = 0;
        quint64 bytesOut = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < stream.size(); i += chunk) {
            const int n = qMin(chunk, stream.size() - i);
            f.feed(data + i, quint32(n), [&](const quint8 *, quint32 len) {
                ++framed;
                bytesOut += len;
            });
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        std::printf("chunk %6d bytes: %8.1f MB/s, %llu frames%s\n", chunk, stream.size() / s / 1e6,
                    static_cast<unsigned long long>(framed), framed == quint64(expected) ? "" : "  (MISMATCH)");
        // One mismatch at any size fails the whole run.
        complete = complete && framed == quint64(expected);
    }
    return bench::finish(complete);
}
