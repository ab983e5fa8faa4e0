/*
 * Takes the next command off the active switcher link's send list, and splits a built switcher
 * frame into command, length field, payload and checksum. A frame with wrong markers or a
 * disagreeing length is refused.
 */
#include "link/transport/QueuedCommand.h"

#include "link/protocol/SwitcherFrame.h"

bool takeQueuedSwitcherCommand(QueueNode &out)
{
    TransportQueues *q = activeSwitcherQueues();
    return q && q->tryTakeSend(out);
}

bool readSwitcherFrame(const QByteArray &frame, SwitcherFrameView &out)
{
    using namespace SwitcherFrame;
    const quint32 size = quint32(frame.size());
    if (size < 7 || size > kMaxFrame)
        return false;
    const auto *b = reinterpret_cast<const quint8 *>(frame.constData());
    if (b[0] != kStart || b[1] != kStart || b[size - 2] != kEnd || b[size - 1] != kEnd)
        return false;
    const quint8 cmd = b[2];
    const quint32 head = cmd == Cmd::OsdText ? 5 : 4;
    // Seven bytes pass the first test, but OsdText has a two-byte length and needs at least eight.
    if (size < head + 3)
        return false;
    const quint32 payloadLength = size - head - 3;
    const quint32 lengthField = cmd == Cmd::OsdText ? (quint32(b[3]) << 8 | b[4]) : b[3];
    // A one-byte field holds only the low byte: a 300-byte payload must carry 44.
    const quint32 mask = cmd == Cmd::OsdText ? 0xFFFFu : 0xFFu;
    if (lengthField != (payloadLength & mask))
        return false;
    quint32 sum = 0;
    // The sum takes in the markers and skips only itself; a mismatch is reported, not refused.
    for (quint32 i = 0; i < size; ++i) {
        if (i != size - 3)
            sum += b[i];
    }
    out.command = cmd;
    out.lengthField = lengthField;
    out.payload = frame.mid(int(head), int(payloadLength));
    out.checksum = b[size - 3];
    out.checksumValid = quint8(sum) == out.checksum;
    return true;
}
