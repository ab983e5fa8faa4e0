#pragma once

#include "link/transport/CommandQueue.h"

#include <QByteArray>
#include <QtGlobal>

// Reading a queued switcher command back, for tests and benchmarks: taking
// the oldest command off the active link's send list, and splitting a frame
// into its fields.

// Takes the oldest command queued on the active switcher link.
bool takeQueuedSwitcherCommand(QueueNode &out);

struct SwitcherFrameView
{
    quint8 command = 0;
    quint32 lengthField = 0;   // LEN as sent (low 8 bits, or 16 bits for 0x88)
    QByteArray payload;        // everything between LEN and SUM
    quint8 checksum = 0;       // SUM as sent
    bool checksumValid = false;
};

// Splits a complete frame. The payload is taken from the frame's own size, so
// frames whose one-byte LEN holds only the low 8 bits of a longer payload
// read back whole; LEN must agree with that size in its low bits. Returns
// false for anything that is not one well-formed frame.
bool readSwitcherFrame(const QByteArray &frame, SwitcherFrameView &out);
