#pragma once
// Wire-level helpers of the test peers: frame building and a streaming frame
// splitter for the switcher's two frame formats.
//
// Written apart from the program's own link code on purpose: the simulator
// checks the program's frames with its own reading of the byte layout, so a
// mistake on one side shows up as a failure on the other.

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

namespace sim {

constexpr quint8 kStart = 0x7B;
constexpr quint8 kEnd = 0x7D;
constexpr quint8 kAudioStart = 0xB3;
constexpr int kMaxFrameBytes = 2048;

// Low byte of the sum of every byte of a switcher frame except the checksum.
quint8 switcherChecksum(const QByteArray &frame, int checksumPos);

// 7B 7B CMD LEN [payload] SUM 7D 7D; LEN is two bytes (high first) for 0x88
// and the low 8 bits of the payload length for every other command.
QByteArray switcherFrame(quint8 cmd, const QByteArray &payload);

// Network-module request/answer framing: FF, (payload length + 1) low byte,
// CMD, payload, low byte of the sum of LEN, CMD and payload.
QByteArray networkModuleFrame(quint8 cmd, const QByteArray &payload);

// One unit cut from the incoming byte stream.
struct SimFrame {
    enum Kind { Switcher, Audio, Noise };
    Kind kind = Noise;
    QByteArray bytes;        // the whole frame (or the run of noise bytes)
    qint64 firstByteNs = 0;  // clock time of the read that brought byte 0
    qint64 arrivalNs = 0;    // clock time of the read that completed the frame
    bool checksumValid = false;  // switcher: SUM matched; audio: always true; noise: false
    bool wildcardChecksum = false;  // SUM byte was 0x99 and did not match the sum
    quint8 command = 0;      // switcher CMD, or the audio class byte
    int declaredLength = 0;  // LEN as sent (16 bits for 0x88)
    QByteArray payload;      // switcher payload bytes (as framed), audio: bytes 4..end
};

// Splits a byte stream into switcher frames, audio-processor frames and runs
// of noise, whatever the chunking. A switcher frame is cut at the length its
// LEN gives. For the three commands whose payload may exceed 255 bytes while
// LEN only carries the low 8 bits (0x40, 0x93, 0x94), longer cuts of LEN +
// 256k bytes are also tried: the first with end bytes 7D 7D and a matching
// checksum wins. A frame whose end bytes sit where LEN says but whose checksum
// is wrong is delivered with checksumValid false; a start whose end bytes are
// not where LEN says is noise (one byte), and the search goes on from the
// next byte.
class SimFrameSplitter {
public:
    // Feeds one received chunk; `nowNs` is the clock time of the read.
    // Returns the units completed by it, in stream order.
    QVector<SimFrame> feed(const QByteArray &chunk, qint64 nowNs);
    // True when a long-payload frame waits for bytes that may never come;
    // calling settle() then gives up on the longer cuts.
    bool waitingOnLongCut() const { return waitingLong_; }
    QVector<SimFrame> settle(qint64 nowNs);
    int buffered() const { return buf_.size(); }
    void clear();

private:
    QVector<SimFrame> parse(bool settled, qint64 nowNs);
    QByteArray buf_;
    QVector<qint64> times_;  // arrival time per buffered byte
    bool waitingLong_ = false;
};

}  // namespace sim
