#pragma once

#include "link/protocol/SwitcherCodes.h"

#include <QtGlobal>

// Switcher frame: 7B 7B CMD LEN payload SUM 7D 7D. LEN is the low 8 bits of
// the payload length, except for the OSD text command 0x88 whose length is two
// bytes, high first. SUM is the low byte of the sum of every other frame byte.
namespace SwitcherFrame {
constexpr quint8 kStart = 0x7B;
constexpr quint8 kEnd = 0x7D;
constexpr quint8 kWildcardChecksum = 0x99; // receivers accept it whatever the sum
constexpr quint32 kMaxFrame = 2048;

constexpr quint32 overhead(quint8 cmd) { return cmd == Cmd::OsdText ? 8u : 7u; }
}

// Writes the frame for cmd and payload into out (at least 2048 bytes) and
// returns its length; returns 0 and writes nothing when it would exceed 2048 bytes.
quint32 buildSwitcherFrame(quint8 cmd, const quint8 *payload, quint32 payloadLen, quint8 *out);
