/*
 * Lays out one frame in the caller's buffer, then sums it while the checksum slot still holds zero
 * and fills that slot last.
 */
#include "link/protocol/SwitcherFrame.h"

#include <cstring>

quint32 buildSwitcherFrame(quint8 cmd, const quint8 *payload, quint32 payloadLen, quint8 *out)
{
    using namespace SwitcherFrame;
    const quint32 total = payloadLen + overhead(cmd);
    // payloadLen is tested by itself because adding the overhead can wrap: 0xFFFFFFFF + 7 gives a
    // total of 6.
    if (!out || payloadLen > kMaxFrame || total > kMaxFrame || (payloadLen && !payload))
        return 0;
    quint32 i = 0;
    out[i++] = kStart;
    out[i++] = kStart;
    out[i++] = cmd;
    if (cmd == Cmd::OsdText)
        out[i++] = quint8(payloadLen >> 8);
    out[i++] = quint8(payloadLen);
    if (payloadLen)
        std::memcpy(out + i, payload, payloadLen);
    i += payloadLen;
    const quint32 sumPos = i;
    out[i++] = 0;
    out[i++] = kEnd;
    out[i++] = kEnd;
    quint32 sum = 0;
    for (quint32 k = 0; k < total; ++k)
        sum += out[k];
    out[sumPos] = quint8(sum);
    return total;
}
