#pragma once

#include "link/protocol/SwitcherCommands.h"
#include "link/state/DeviceState.h"
#include "core/FrameReader.h"

#include <QByteArray>
#include <QtGlobal>

// One received switcher frame as the reply handlers see it. Every read goes
// through a FrameReader over bytes [0, payloadEnd): the start bytes, the code,
// LEN and the payload LEN announces, never the checksum or the end bytes and
// never past what arrived. A byte outside reads as 0; handlers check
// lenAtLeast() before they rely on a field.
struct ReplyFrame
{
    static constexpr quint8 kReadAnswer = 0x80; // sub-code bit 7: the answer to a read
    static constexpr quint8 kInputSide = 0x40;  // sub-code bit 6: the input side

    ReplyFrame(const QByteArray &whole, quint8 code, int length, int start)
        : bytes(whole), reader(reinterpret_cast<const quint8 *>(whole.constData()), start + length), cmd(code),
          len(length), payloadStart(start)
    {
    }

    const QByteArray &bytes; // the frame as received, for comparisons with a sent frame
    FrameReader reader;
    quint8 cmd = 0;
    int len = 0;          // LEN (two bytes for Cmd::OsdText)
    int payloadStart = 4;

    int payloadEnd() const { return payloadStart + len; }
    // The payload holds frame byte `last` (and everything before it).
    bool covers(int last) const { return last >= payloadStart && last < payloadEnd(); }
    // LEN is at least n.
    bool lenAtLeast(int n) const { return len >= n; }
    quint8 u8(int i) const
    {
        quint8 v = 0;
        reader.peek(i, v);
        return v;
    }
    quint32 u16(int i) const { return quint32(u8(i)) << 8 | u8(i + 1); }
    quint8 sub() const { return u8(5); }
    bool readAnswer() const { return sub() & kReadAnswer; }
    bool inputSide() const { return sub() & kInputSide; }
    // n bytes from frame byte `at`, or nullptr when they are not all inside
    // the payload.
    const quint8 *span(int at, int n) const
    {
        FrameReader r = reader;
        if (at < payloadStart || !r.seek(at) || !r.has(n))
            return nullptr;
        return reinterpret_cast<const quint8 *>(bytes.constData()) + at;
    }
};

namespace decode {

constexpr quint32 kPorts = DeviceLimits::kPorts;

// The three commands whose answer makes the program act (a message, a
// disconnect), in the order of ReplyDecoder::outstanding_.
constexpr quint8 kActionCommands[] = {Cmd::BoardAddressAdjust, Cmd::OsdLabels, Cmd::NetworkModuleAddress};

inline int actionSlot(quint8 cmd)
{
    for (int i = 0; i < 3; ++i) {
        if (kActionCommands[i] == cmd)
            return i;
    }
    return -1;
}

} // namespace decode
