/*
 * Builds switcher and network-module frames and cuts a received byte stream into frames and noise.
 * feed() appends each chunk to buf_ and its clock time to times_, one entry per byte, and parse()
 * removes finished units from the front of both, so the two must stay the same length. Bytes that
 * may still become a frame stay buffered for the next call. When waitingOnLongCut() is true after
 * feed(), the caller decides how long to wait and then calls settle(), which runs the same parser
 * without waiting for longer cuts.
 */
#include "SimFrames.h"

#include <cstdlib>

namespace sim {

namespace {

// Commands whose payload can outgrow the one-byte LEN (wall layout, the
// multi-panel list and the multi-output switch); senders put the low 8 bits.
bool mayHaveTruncatedLength(quint8 cmd)
{
    return cmd == 0x40 || cmd == 0x93 || cmd == 0x94;
}

// The cast matters where char is signed: without it a byte such as 0xB3 would be negative and
// never equal kAudioStart.
quint8 at(const QByteArray &b, int i) { return quint8(b.at(i)); }

// Length of an audio-processor request starting at buf[0], 0 when more bytes
// are needed to tell, -1 when the bytes cannot start a request.
int audioRequestLength(const QByteArray &buf)
{
    if (buf.size() < 4)
        return 0;
    const quint8 cls = at(buf, 1);
    const quint8 op = at(buf, 3);
    if ((cls == 0x13 || cls == 0x15) && op == 0x00)
        return 6;
    if (cls == 0x21 && op == 0x00)
        return 12;
    if (cls == 0x22 && op == 0x01) {
        if (buf.size() < 8)
            return 0;
        const quint8 group = at(buf, 4);
        // The range is inclusive and may run either way: bytes 5 and 6 of 3 and 1 give n = 3, and
        // so a request of 8 + 2 * 3 = 14 bytes.
        const int n = std::abs(int(at(buf, 6)) - int(at(buf, 5))) + 1;
        if (group == 1 || group == 2)
            return 8 + 2 * n;
        if (group == 3)
            return 8;
        return -1;
    }
    return -1;
}

}  // namespace

quint8 switcherChecksum(const QByteArray &frame, int checksumPos)
{
    unsigned sum = 0;
    for (int i = 0; i < frame.size(); ++i)
        if (i != checksumPos)
            sum += quint8(frame.at(i));
    return quint8(sum & 0xFF);
}

QByteArray switcherFrame(quint8 cmd, const QByteArray &payload)
{
    QByteArray f;
    f.reserve(payload.size() + 8);
    f.append(char(kStart)).append(char(kStart)).append(char(cmd));
    if (cmd == 0x88)
        f.append(char((payload.size() >> 8) & 0xFF));
    // A 300-byte payload (0x12C) is sent with LEN 0x2C; the splitter finds the real end by trying
    // longer cuts.
    f.append(char(payload.size() & 0xFF));
    f.append(payload);
    const int sumPos = f.size();
    // The end bytes go in before the sum is taken because they count in it. Command 0x01 without
    // payload gives 7B 7B 01 00 F1 7D 7D: the other bytes add up to 0x1F1.
    f.append(char(0)).append(char(kEnd)).append(char(kEnd));
    f[sumPos] = char(switcherChecksum(f, sumPos));
    return f;
}

QByteArray networkModuleFrame(quint8 cmd, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(0xFF)).append(char((payload.size() + 1) & 0xFF)).append(char(cmd)).append(payload);
    unsigned sum = 0;
    // Starts at 1 because the leading FF is not summed; command 0x01 without payload gives FF 01
    // 01 02.
    for (int i = 1; i < f.size(); ++i)
        sum += quint8(f.at(i));
    f.append(char(sum & 0xFF));
    return f;
}

void SimFrameSplitter::clear()
{
    buf_.clear();
    times_.clear();
    waitingLong_ = false;
}

QVector<SimFrame> SimFrameSplitter::feed(const QByteArray &chunk, qint64 nowNs)
{
    buf_.append(chunk);
    for (int i = 0; i < chunk.size(); ++i)
        times_.append(nowNs);
    return parse(false, nowNs);
}

QVector<SimFrame> SimFrameSplitter::settle(qint64 nowNs)
{
    return parse(true, nowNs);
}

QVector<SimFrame> SimFrameSplitter::parse(bool settled, qint64 nowNs)
{
    QVector<SimFrame> out;
    SimFrame noise;
    // Neighbouring noise bytes are gathered into one unit, which goes out before the next frame to
    // keep stream order. The run is local to one parse() call, so noise spread over two chunks
    // gives two units.
    auto flushNoise = [&]() {
        if (!noise.bytes.isEmpty()) {
            noise.kind = SimFrame::Noise;
            out.append(noise);
            noise = SimFrame();
        }
    };
    auto addNoise = [&](int n) {
        if (noise.bytes.isEmpty())
            noise.firstByteNs = times_.value(0, nowNs);
        noise.bytes.append(buf_.left(n));
        noise.arrivalNs = times_.value(n - 1, nowNs);
        buf_.remove(0, n);
        times_.remove(0, n);
    };
    auto take = [&](int n, SimFrame f) {
        flushNoise();
        f.bytes = buf_.left(n);
        f.firstByteNs = times_.value(0, nowNs);
        f.arrivalNs = times_.value(n - 1, nowNs);
        buf_.remove(0, n);
        times_.remove(0, n);
        out.append(f);
    };

    waitingLong_ = false;
    while (!buf_.isEmpty()) {
        const quint8 b0 = at(buf_, 0);
        if (b0 == kStart) {
            if (buf_.size() < 2)
                break;
            if (at(buf_, 1) != kStart) {
                // Drops one byte only, since the next one may itself start a frame.
                addNoise(1);
                continue;
            }
            if (buf_.size() < 4)
                break;
            const quint8 cmd = at(buf_, 2);
            const int header = cmd == 0x88 ? 5 : 4;
            if (buf_.size() < header)
                break;
            const int len = cmd == 0x88 ? (at(buf_, 3) << 8 | at(buf_, 4)) : at(buf_, 3);
            const int plain = len + header + 3;
            // Only 0x88 with its 16-bit LEN can get here; a one-byte LEN gives at most 255 + 7 =
            // 262. Without the limit, stray bytes could hold up the stream for about 64 KiB.
            if (plain > kMaxFrameBytes) {
                addNoise(1);
                continue;
            }
            // For 0x93 with LEN 0x2C the cuts are 51, 307, 563 and so on up to 1843; 307 fits a
            // 300-byte payload.
            QVector<int> cuts{plain};
            if (mayHaveTruncatedLength(cmd))
                for (int c = plain + 256; c <= kMaxFrameBytes; c += 256)
                    cuts.append(c);

            auto endsAt = [&](int n) {
                return buf_.size() >= n && at(buf_, n - 2) == kEnd && at(buf_, n - 1) == kEnd;
            };
            auto sumOk = [&](int n) {
                return at(buf_, n - 3) == switcherChecksum(buf_.left(n), n - 3);
            };
            auto makeFrame = [&](int n, bool valid) {
                SimFrame f;
                f.kind = SimFrame::Switcher;
                f.command = cmd;
                f.declaredLength = len;
                f.checksumValid = valid;
                f.wildcardChecksum = !valid && at(buf_, n - 3) == 0x99;
                f.payload = buf_.mid(header, n - header - 3);
                return f;
            };

            if (buf_.size() < plain)
                break;  // an ordinary frame still arriving
            int found = 0;
            bool wait = false;
            for (int n : cuts) {
                // The cuts ascend, so none after this one can fit either. Unless settled, the
                // frame may still be growing.
                if (buf_.size() < n) {
                    if (!settled)
                        wait = true;
                    break;
                }
                if (endsAt(n) && sumOk(n)) {
                    found = n;
                    break;
                }
            }
            if (found) {
                take(found, makeFrame(found, true));
                continue;
            }
            if (wait) {
                waitingLong_ = true;
                break;
            }
            // Reached when no cut has a matching checksum, so a bad frame is always delivered at
            // the length LEN gives.
            if (endsAt(plain)) {
                take(plain, makeFrame(plain, false));
                continue;
            }
            addNoise(1);
            continue;
        }
        if (b0 == kAudioStart) {
            const int n = audioRequestLength(buf_);
            if (n < 0) {
                addNoise(1);
                continue;
            }
            if (n == 0 || buf_.size() < n)
                break;
            SimFrame f;
            f.kind = SimFrame::Audio;
            f.command = at(buf_, 1);
            f.checksumValid = true;
            // Audio requests are measured by audioRequestLength(), so this is the whole request
            // length, not a LEN byte.
            f.declaredLength = n;
            f.payload = buf_.mid(4, n - 4);
            take(n, f);
            continue;
        }
        addNoise(1);
    }
    flushNoise();
    return out;
}

}  // namespace sim
