/*
 * Turns the switcher's answers about the video wall, the multiview cards and the on-screen text
 * into fields of the shared device record, then tells the pages what changed. Length, port and
 * window checks come before the writes, so a rejected frame leaves the record as it was. Page
 * calls come after the writes, because the refresh calls carry a kind and indexes rather than the
 * new values. The multiview handlers share one lookup from output port to table entry, and the OSD
 * text and attribute handlers share one table that holds both the input and the output sides.
 */
#include "link/decode/ReplyDecoder.h"
#include "link/state/write/DeviceRecord.h"

#include "core/Conversions.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyPages.h"
#include "link/decode/ReplyFrame.h"

#include <algorithm>

using namespace decode;
#include <cstring>

using Osd = OsdReplies::OsdRefresh;
using Mv = MultiviewReplies::MultiviewRefresh;

// ---- wall, multiview, OSD ------------------------------------------------------------

void ReplyDecoder::wallLayoutReply(const ReplyFrame &f)
{
    // LEN is 3 header bytes plus 8 per cell, with at least one cell. A 2 x 2 wall has LEN 35: (35
    // - 3) / 8 = 4 cells, which must also equal the announced count and rows times columns.
    if (f.len <= 3 || (f.len - 3) % 8 != 0)
        return;
    const quint32 cells = f.u8(4);
    const quint32 rows = f.u8(5);
    const quint32 columns = f.u8(6);
    if (cells != rows * columns || quint32(f.len - 3) / 8 != cells)
        return;
    // Reset only after the whole frame has passed its checks, so a malformed answer keeps the
    // previous layout.
    record::resetWallCells();
    record::wallLayout.wallCellCount = cells;
    record::wallLayout.wallRows = rows;
    record::wallLayout.wallColumns = columns;
    for (quint32 c = 0; c < cells && c < DeviceLimits::kWallCells; ++c) {
        // With the payload at byte 4, the entries start at byte 7. In the 2 x 2 case cell 3 starts
        // at 31 and ends at 38, the last payload byte.
        const int e = 7 + 8 * int(c);
        const quint32 output = f.u8(e + 2);
        if (output >= kPorts)
            continue; // an output beyond the table: the cell keeps its default
        const quint8 flags = f.u8(e);
        // One array is indexed in two ways: cellOutput by wall position, the other fields by
        // output number. If cell 0 shows output 5, wallCells[0] gets the output number and
        // wallCells[5] gets the angle, bezels and input.
        record::wallLayout.wallCells[c].cellOutput = output;
        WallCellRecord &o = record::wallLayout.wallCells[output];
        // Bits 0 to 2 are single switches and bits 3 and 4 form the angle: flags 0x0B gives
        // spliced 1, syncLock 1, singleExit 0, screenAngle 1.
        o.spliced = flags & 0x01;
        o.syncLock = (flags >> 1) & 0x01;
        o.singleExit = (flags >> 2) & 0x01;
        o.screenAngle = (flags >> 3) & 0x03;
        o.topLeftCell = f.u8(e + 1);
        o.bezelLeft = f.u8(e + 3);
        o.bezelRight = f.u8(e + 4);
        o.bezelTop = f.u8(e + 5);
        o.bezelBottom = f.u8(e + 6);
        o.routedInput = f.u8(e + 7);
    }
    pages_.toWall().setWallSize(rows, columns);
    pages_.toWall().wallUpdateContent();
    pages_.toConnection().syncEvent(SyncEvent::TvWall, 0, false);
}

// Finds a card by its first output port only; another port of the same card gives -1. The count is
// capped to the table size before the scan, and if two entries name the same port the later one
// wins.
int ReplyDecoder::multiviewEntryFor(quint32 port) const
{
    if (port >= kPorts)
        return -1;
    const quint32 live = std::min(record::deviceState.multiviewCount, DeviceLimits::kMultiviewCards);
    int found = -1;
    for (quint32 e = 0; e < live; ++e) {
        if (record::deviceState.multiviewTable[e].firstOutputPort == port)
            found = int(e);
    }
    return found;
}

// Handles two layouts, told apart by the read-answer bit: the full card with its window list, or
// the state of a single window.
void ReplyDecoder::multiview(const ReplyFrame &f)
{
    if (!f.lenAtLeast(2))
        return;
    const int entry = multiviewEntryFor(f.u8(4));
    if (entry < 0)
        return;
    MultiviewRecord &m = record::deviceState.multiviewTable[entry];
    if (f.readAnswer()) {
        if (!f.lenAtLeast(6))
            return;
        const quint32 width = f.u16(6);
        const quint32 height = f.u16(8);
        // A size below 100 in either direction updates only the size: windows, count and audio
        // source stay, and no page is told.
        if (width < 100 || height < 100) {
            m.width = width;
            m.height = height;
            return;
        }
        if (!f.lenAtLeast(8))
            return;
        const quint8 windows = std::min<quint8>(f.u8(10), DeviceLimits::kMultiviewWindows);
        // Checked with the capped window count, before anything is stored. Two windows need LEN
        // 38, bytes 4 to 41, and the second entry runs from 27 to 41.
        if (!f.lenAtLeast(8 + 15 * windows))
            return;
        m.width = width;
        m.height = height;
        m.windowCount = windows;
        m.audioSource = f.u8(11);
        // Slots are filled in frame order; those past the new windowCount keep their old contents,
        // so readers must stop at the count.
        for (int k = 0; k < windows; ++k) {
            const int e = 12 + 15 * k;
            MultiviewWindow &w = m.windows[k];
            w.id = f.u8(e);
            w.status = f.u8(e + 1);
            w.layer = f.u8(e + 2);
            w.x = f.u16(e + 3);
            w.y = f.u16(e + 5);
            w.width = f.u16(e + 7);
            w.height = f.u16(e + 9);
            w.cropX = f.u8(e + 11);
            w.cropY = f.u8(e + 12);
            w.cropWidth = f.u8(e + 13);
            w.cropHeight = f.u8(e + 14);
        }
        pages_.toMultiview().multiviewRefresh(Mv::Resolution, quint32(entry), -1);
        pages_.toConnection().syncEvent(SyncEvent::Multiview, 0, false);
        return;
    }
    if (!f.lenAtLeast(18))
        return;
    const quint32 window = f.u8(7);
    if (window >= DeviceLimits::kMultiviewWindows)
        return;
    m.windowCount = std::min<quint8>(f.u8(6), DeviceLimits::kMultiviewWindows);
    MultiviewWindow &w = m.windows[window];
    w.status = f.u8(8);
    w.layer = f.u8(9);
    w.x = f.u16(10);
    w.y = f.u16(12);
    w.width = f.u16(14);
    w.height = f.u16(16);
    w.cropX = f.u8(18);
    w.cropY = f.u8(19);
    w.cropWidth = f.u8(20);
    w.cropHeight = f.u8(21);
    pages_.toMultiview().multiviewRefresh(Mv::Window, quint32(entry), int(window));
}

void ReplyDecoder::multiviewWindow(const ReplyFrame &f)
{
    // Each minimum reaches the last byte read: geometry ends at byte 15, crop at 11, layer and
    // status at 8.
    const int needed = f.cmd == Cmd::MultiviewGeometry ? 12 : f.cmd == Cmd::MultiviewCrop ? 8 : 5;
    if (!f.lenAtLeast(needed))
        return;
    const int entry = multiviewEntryFor(f.u8(4));
    if (entry < 0)
        return;
    MultiviewRecord &m = record::deviceState.multiviewTable[entry];
    const quint32 count = std::min<quint32>(f.u8(6), DeviceLimits::kMultiviewWindows);
    const quint32 window = f.u8(7);
    // The count is capped as in multiview(), so the two compare. A mismatch means the frame
    // describes another window arrangement than the recorded one: with 4 windows on record, a
    // frame announcing 2 is dropped.
    if (count != m.windowCount || window >= count)
        return;
    MultiviewWindow &w = m.windows[window];
    switch (f.cmd) {
    case Cmd::MultiviewGeometry: {
        const quint32 x = f.u16(8), y = f.u16(10), width = f.u16(12), height = f.u16(14);
        // An unchanged geometry causes no page refresh; layer and status below follow the same
        // rule.
        if (x == w.x && y == w.y && width == w.width && height == w.height)
            return;
        w.x = x;
        w.y = y;
        w.width = width;
        w.height = height;
        pages_.toMultiview().multiviewRefresh(Mv::Geometry, quint32(entry), int(window));
        return;
    }
    // Crop is stored silently; MultiviewRefresh has no kind for it.
    case Cmd::MultiviewCrop:
        w.cropX = f.u8(8);
        w.cropY = f.u8(9);
        w.cropWidth = f.u8(10);
        w.cropHeight = f.u8(11);
        return;
    case Cmd::MultiviewLayer:
        if (w.layer == f.u8(8))
            return;
        w.layer = f.u8(8);
        pages_.toMultiview().multiviewRefresh(Mv::Layer, quint32(entry), int(window));
        return;
    default: {
        // Any nonzero byte becomes 1, so a 5 arriving when 1 is stored counts as no change.
        const quint8 status = f.u8(8) != 0 ? 1 : 0;
        if (w.status == status)
            return;
        w.status = status;
        pages_.toMultiview().multiviewRefresh(Mv::Status, quint32(entry), int(window));
        return;
    }
    }
}

// Only the record is updated; no page is notified.
void ReplyDecoder::multiviewAudio(const ReplyFrame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const int entry = multiviewEntryFor(f.u8(4));
    if (entry >= 0)
        record::deviceState.multiviewTable[entry].audioSource = f.u8(6);
}

void ReplyDecoder::osdText(const ReplyFrame &f)
{
    // Long form: L (bytes 3-4) counts port, side and text.
    if (f.len < 2 || f.len - 2 > int(DeviceLimits::kOsdTextStoredMax))
        return;
    // The two-byte LEN moves the payload to byte 5, so port, side and text sit one byte later than
    // in the short form.
    const quint32 port = f.u8(5);
    if (port >= kPorts)
        return;
    const bool output = (f.u8(6) & 0x0F) != 0;
    OsdPortState &s = record::deviceState.osdPortStates[osdIndex(output, port)];
    const int textBytes = f.len - 2;
    // Only the received bytes are overwritten and no terminator is added, so the text must be read
    // by its stored length.
    if (const quint8 *text = f.span(7, textBytes))
        std::memcpy(s.text, text, size_t(textBytes));
    // The length is split into two bytes: 300 would be stored as 1 and 44.
    s.textLengthHigh = quint8(textBytes >> 8);
    s.textLengthLow = quint8(textBytes);
    pages_.toOsd().osdRefresh(Osd::Text, port, output);
    pages_.toConnection().syncEvent(SyncEvent::OsdContent, port, output);
}

// Byte 6 selects a single attribute, or 0xFF for the full set. Only the full set also adds a line
// to the synchronisation status list.
void ReplyDecoder::osdAttributes(const ReplyFrame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    const bool output = (f.u8(5) & 0x0F) != 0;
    OsdPortState &s = record::deviceState.osdPortStates[osdIndex(output, port)];
    const quint8 item = f.u8(6);
    switch (item) {
    case 0:
        // The first check reaches only the item byte. Each case checks its own fields, because a
        // byte past the payload reads as 0 and would be stored as a real value.
        if (!f.lenAtLeast(4))
            return;
        s.status = f.u8(7);
        pages_.toOsd().osdRefresh(Osd::Status, port, output);
        return;
    case 1:
        if (!f.lenAtLeast(4))
            return;
        s.transparency = f.u8(7);
        pages_.toOsd().osdRefresh(Osd::Transparency, port, output);
        return;
    case 2:
        if (!f.lenAtLeast(4))
            return;
        s.textColor = f.u8(7);
        pages_.toOsd().osdRefresh(Osd::TextColor, port, output);
        return;
    case 3:
        if (!f.lenAtLeast(4))
            return;
        s.backgroundColor = f.u8(7);
        pages_.toOsd().osdRefresh(Osd::BackgroundColor, port, output);
        return;
    case 4:
        if (!f.lenAtLeast(5))
            return;
        s.font = f.u8(7);
        s.fontSize = f.u8(8);
        pages_.toOsd().osdRefresh(Osd::Font, port, output);
        return;
    case 5:
        if (!f.lenAtLeast(10))
            return;
        s.positionMode = f.u8(7);
        s.horizontal = f.u8(8);
        s.vertical = f.u8(9);
        s.x = f.u16(10);
        s.y = f.u16(12);
        pages_.toOsd().osdRefresh(Osd::Position, port, output);
        return;
    case 0xFF:
        // The full set ends with y in bytes 18 and 19, hence LEN 16.
        if (!f.lenAtLeast(16))
            return;
        s.status = f.u8(7);
        s.transparency = f.u8(8);
        s.textColor = f.u8(9);
        s.backgroundColor = f.u8(10);
        s.font = f.u8(11);
        s.fontSize = f.u8(12);
        s.positionMode = f.u8(13);
        s.horizontal = f.u8(14);
        s.vertical = f.u8(15);
        s.x = f.u16(16);
        s.y = f.u16(18);
        pages_.toOsd().osdRefresh(Osd::Attributes, port, output);
        pages_.toConnection().syncEvent(SyncEvent::OsdAttributes, port, output);
        return;
    default:
        return;
    }
}

// Acts only while a command is outstanding in its slot. Clearing the slot makes a repeated answer
// do nothing, while an answer that is too short leaves the command outstanding.
void ReplyDecoder::osdLabels(const ReplyFrame &f)
{
    const int slot = actionSlot(Cmd::OsdLabels);
    if (outstanding_[slot].isEmpty() || !f.lenAtLeast(2))
        return;
    outstanding_[slot].clear();
    pages_.toSystem().systemOsdSyncStatus(f.u8(4), true);
}

