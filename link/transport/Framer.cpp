/*
 * Cuts a byte stream into switcher frames and audio-processor frames with a state machine that
 * takes one byte per step. The start byte selects the path: switcher frames run through a length
 * field, a checksum and two end bytes, while audio frames get their length from class, kind and
 * index range. State persists between feed calls, so a frame may arrive in pieces, and reset is
 * needed before a new stream so that an unfinished frame is not continued.
 */
#include "link/transport/Framer.h"

#include "link/protocol/SwitcherFrame.h"

namespace {
constexpr quint8 kAudioStart = 0xB3;
constexpr quint8 kAudioAck = 0xE0;
constexpr quint8 kAudioData = 0xE1;
// The checksum is tested before the two end bytes arrive; their sum is added.
constexpr quint32 kEndBytesSum = SwitcherFrame::kEnd + SwitcherFrame::kEnd;

bool isAudioClass(quint8 b) { return b == 0x13 || b == 0x15 || b == 0x21 || b == 0x22; }
}

void Framer::reset()
{
    state_ = State::Idle;
    dataCount_ = 0;
    frameSum_ = 0;
    audioClass_ = 0;
    audioGroup_ = 0;
    len_ = 0;
}

void Framer::drop()
{
    ++dropped_;
    len_ = 0;
    state_ = State::Idle;
}

void Framer::feed(const quint8 *bytes, quint32 size, const FrameHandler &onFrame)
{
    if (!bytes)
        return;
    for (quint32 i = 0; i < size; ++i) {
        const quint8 b = bytes[i];

        if (state_ == State::Idle) {
            if (b == SwitcherFrame::kStart) {
                len_ = 0;
                frameSum_ = b;
                dataCount_ = 0;
                store(b);
                state_ = State::SecondStart;
            } else if (b == kAudioStart) {
                len_ = 0;
                store(b);
                state_ = State::AudioClass;
            }
            continue;
        }

        // Only the per-frame limit applies: a frame that would grow past it
        // is lost, the stream goes on.
        if (len_ >= kMaxFrame) {
            drop();
            continue;
        }

        bool complete = false;
        switch (state_) {
        case State::Idle:
            break;
        case State::SecondStart:
            if (b != SwitcherFrame::kStart) {
                drop();
                continue;
            }
            frameSum_ += b;
            store(b);
            state_ = State::Command;
            break;
        case State::Command:
            frameSum_ += b;
            store(b);
            // OsdText carries a two-byte length; the other commands go straight to the low byte,
            // with the high part still 0 from the start byte.
            state_ = b == Cmd::OsdText ? State::LengthHigh : State::LengthLow;
            break;
        case State::LengthHigh:
            // High byte 0x01 and low byte 0x2C give 256 + 44 = 300 data bytes.
            dataCount_ = quint32(b) * 256;
            frameSum_ += b;
            store(b);
            state_ = State::LengthLow;
            break;
        case State::LengthLow:
            dataCount_ += b;
            frameSum_ += b;
            store(b);
            // A frame without data must skip State::Data, which takes a byte before it tests the
            // count.
            state_ = dataCount_ > 0 ? State::Data : State::Checksum;
            break;
        case State::Data:
            frameSum_ += b;
            store(b);
            if (--dataCount_ == 0)
                state_ = State::Checksum;
            break;
        case State::Checksum:
            // Only the low eight bits are compared: a sum of 0x2A7, end bytes included, needs 0xA7
            // here. The wildcard value passes whatever the sum.
            if (b != quint8(frameSum_ + kEndBytesSum) && b != SwitcherFrame::kWildcardChecksum) {
                drop();
                continue;
            }
            store(b);
            state_ = State::FirstEnd;
            break;
        case State::FirstEnd:
            if (b != SwitcherFrame::kEnd) {
                drop();
                continue;
            }
            store(b);
            state_ = State::SecondEnd;
            break;
        case State::SecondEnd:
            if (b != SwitcherFrame::kEnd) {
                drop();
                continue;
            }
            complete = true;
            break;
        case State::AudioClass:
            if (!isAudioClass(b)) {
                drop();
                continue;
            }
            audioClass_ = b;
            store(b);
            state_ = State::AudioByte2;
            break;
        case State::AudioByte2:
            store(b);
            state_ = State::AudioKind;
            break;
        case State::AudioKind:
            if (b == kAudioAck) {
                // Bytes still to come after the kind byte: the whole frame is 6 bytes long for
                // classes 0x13 and 0x15, and 12 for 0x21 and 0x22.
                dataCount_ = (audioClass_ == 0x13 || audioClass_ == 0x15) ? 2 : 8;
                store(b);
                state_ = State::AudioAck;
            } else if (b == kAudioData) {
                store(b);
                state_ = State::AudioGroup;
            } else {
                drop();
                continue;
            }
            break;
        case State::AudioAck:
            if (--dataCount_ == 0)
                complete = true;
            else
                store(b);
            break;
        case State::AudioGroup:
            audioGroup_ = b;
            store(b);
            state_ = State::AudioFirst;
            break;
        case State::AudioFirst:
            // Holds the first index until the last one arrives; only then does it become a byte
            // count.
            dataCount_ = b;
            store(b);
            state_ = State::AudioLast;
            break;
        case State::AudioLast: {
            if (audioGroup_ < 1 || audioGroup_ > 3) {
                drop();
                continue;
            }
            const quint32 first = dataCount_;
            // The range may run either way and both ends count: 1 to 6 and 6 to 1 give k = 6.
            // Groups 1 and 2 then expect 2 * 6 + 1 = 13 more bytes and group 3 expects 8 * 6 + 1 =
            // 49, the extra one being the parameter byte.
            const quint32 k = (b > first ? b - first : first - b) + 1;
            dataCount_ = (audioGroup_ == 3 ? 8 * k : 2 * k) + 1;
            store(b);
            state_ = State::AudioParameter;
            break;
        }
        case State::AudioParameter:
            --dataCount_;
            store(b);
            state_ = State::AudioValues;
            break;
        case State::AudioValues:
            if (--dataCount_ == 0)
                complete = true;
            else
                store(b);
            break;
        }

        if (complete) {
            // The cases above leave the frame's last byte to this store, so storing it there as
            // well would double it.
            store(b);
            const quint32 n = len_;
            // State and length are cleared before the call, so the handler finds the framer ready
            // for a new frame. Later frames reuse buf_, so the handler must copy what it wants to
            // keep.
            state_ = State::Idle;
            len_ = 0;
            if (onFrame)
                onFrame(buf_, n);
        }
    }
}
