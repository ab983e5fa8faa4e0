#pragma once

#include <QtGlobal>

#include <functional>

// Cuts a received byte stream into complete frames, whatever the chunking:
// switcher frames (7B 7B CMD LEN[..] data SUM 7D 7D, with the two-byte length
// of command 0x88 and the 0x99 checksum that is always accepted) and
// audio-processor acknowledgements and read answers (B3 class xx E0|E1 ...),
// whose length follows from their class, kind, group and channel bytes.
// Bytes between frames are skipped. A frame in progress is dropped by a byte
// that does not fit it, or when it would grow past 2048 bytes; the offending
// byte is discarded too. Nothing is reported: a lost reply shows up as the
// time-out of the command that awaited it.
//
// The framer is a plain object with no thread of its own; each transport owns
// one and feeds it from its own thread.
class Framer
{
public:
    static constexpr quint32 kMaxFrame = 2048;

    // Called once per complete frame, in stream order. The bytes are valid
    // only during the call, and the handler must not feed the same framer.
    using FrameHandler = std::function<void(const quint8 *frame, quint32 length)>;

    enum class State : quint8 {
        Idle,
        SecondStart,
        Command,
        LengthHigh,
        LengthLow,
        Data,
        Checksum,
        FirstEnd,
        SecondEnd,
        AudioClass,
        AudioByte2,
        AudioKind,
        AudioAck,
        AudioGroup,
        AudioFirst,
        AudioLast,
        AudioParameter,
        AudioValues,
    };

    // Frames every byte of the chunk. The handler may be empty (frames are
    // then counted only).
    void feed(const quint8 *bytes, quint32 size, const FrameHandler &onFrame);
    // Forgets the frame in progress (a new link starts a new stream).
    void reset();

    State state() const { return state_; }
    quint32 heldBytes() const { return len_; }
    quint64 framesDropped() const { return dropped_; }

private:
    void store(quint8 b) { buf_[len_++] = b; }
    void drop();

    State state_ = State::Idle;
    quint32 dataCount_ = 0;
    quint32 frameSum_ = 0;
    quint8 audioClass_ = 0;
    quint8 audioGroup_ = 0;
    quint32 len_ = 0;
    quint64 dropped_ = 0;
    quint8 buf_[kMaxFrame] = {};
};
