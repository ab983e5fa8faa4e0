/*
 * Copies what the switcher reports about routes, ports and signals into the device state, then
 * tells the pages to show it. Handlers check the length and any port that indexes a table first,
 * store next and call the pages last, so a page that reads the state finds the new values. Offsets
 * count from the start of the frame, and the payload begins at byte 4, so a payload of n bytes
 * ends at byte n + 3. Output changes that can affect multiview finish in outputMultiviewState.
 * EDID, failure and configuration replies go straight to the exchange objects, which keep their
 * own progress.
 */
#include "link/decode/ReplyDecoder.h"
#include "link/state/write/DeviceRecord.h"

#include "core/Conversions.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyPages.h"
#include "link/decode/ReplyFrame.h"

#include <algorithm>

using namespace decode;

// Routing, port information and types, binds and switches, output modes and
// resolutions, rotation, EDID mode, preview source, peripheral IO; the EDID
// and configuration transfers are in Transfers.cpp.

// ---- routing, ports, signal ------------------------------------------------------

void ReplyDecoder::routeTableReply(const ReplyFrame &f)
{
    // A longer reply is cut at the table size. A shorter one updates only the ports it covers:
    // with a length of 8, entries 8 and up keep their old routes.
    const int n = std::min<int>(f.len, int(kPorts));
    for (int i = 0; i < n; ++i) {
        record::routeTable[i] = f.u8(4 + i);
        // The wall layout holds its own copy of the route, which must change together with
        // routeTable.
        record::wallLayout.wallCells[i].routedInput = f.u8(4 + i);
    }
    pages_.toMatrix().matrixRefreshPage(true, true);
    pages_.toMatrix().refreshExpandInputRow(true);
    pages_.toWall().wallRoutesChanged();
    if (record::deviceState.audioProcessorCount == 1)
        pages_.toAudio().syncIn7Source();
    pages_.toConnection().syncEvent(SyncEvent::Matrix, 0, false);
}

void ReplyDecoder::portInformation(const ReplyFrame &f)
{
    // Length 22 reaches byte 25, beyond the last offset used on either side. Answers that are not
    // read answers leave the record unchanged.
    if (!f.lenAtLeast(22) || !f.readAnswer())
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    // The two sides have different layouts after byte 6: the type is at byte 8 for an input but at
    // byte 9 for an output, and the width at 11 or 10.
    if (f.inputSide()) {
        InputPortState &s = record::deviceState.inputPortStates[port];
        s.boardKind = f.u8(6);
        s.inputType = f.u8(8);
        s.audioSelect = f.u8(10);
        s.signalWidth = f.u16(11);
        s.signalHeight = f.u16(13);
        // The sense is inverted: a frame byte of 0 is stored as interlaced, any other value as not
        // interlaced.
        s.signalInterlaced = f.u8(15) == 0 ? 1 : 0;
        s.signalRate = f.u8(16);
        s.secondWidth = f.u16(17);
        s.secondHeight = f.u16(19);
        s.secondInterlaced = f.u8(21) == 0 ? 1 : 0;
        s.secondRate = f.u8(22);
        pages_.toSignal().refreshPortRow(true, port);
        pages_.toConnection().syncEvent(SyncEvent::InputPort, port, false);
        return;
    }
    OutputPortState &s = record::deviceState.outputPortStates[port];
    s.boardKind = f.u8(6);
    s.flags = f.u8(7);
    s.outputType = f.u8(9);
    s.signalWidth = f.u16(10);
    s.signalHeight = f.u16(12);
    s.signalInterlaced = f.u8(14) == 0 ? 1 : 0;
    s.signalRate = f.u8(15);
    s.formatIndex = f.u8(16);
    s.mute = f.u8(17);
    s.freeze = f.u8(18);
    s.black = f.u8(19);
    pages_.toSignal().refreshPortRow(false, port);
    pages_.toConnection().syncEvent(SyncEvent::OutputPort, port, true);
    // Must follow the storing of s.flags, since the multiview card table is derived from the
    // output's flag.
    outputMultiviewState(port);
}

void ReplyDecoder::inputBinds(const ReplyFrame &f)
{
    if (!f.lenAtLeast(2))
        return;
    // Two payload bytes come before the bit map, which starts at byte 6 with the lowest bit first.
    // Bit 3 of byte 8 has j = 2 and k = 3 and so belongs to input 19. Bits beyond the port table
    // are skipped, and inputs the map does not reach keep their state.
    const int bytes = f.len - 2;
    for (int j = 0; j < bytes; ++j) {
        const quint8 b = f.u8(6 + j);
        for (int k = 0; k < 8; ++k) {
            const int input = 8 * j + k;
            if (input < int(kPorts))
                record::deviceState.inputPortStates[input].bind = (b >> k) & 1;
        }
    }
    pages_.toSignal().refreshBindBoxes();
    pages_.toConnection().syncEvent(SyncEvent::InputBinds, 0, false);
}

void ReplyDecoder::switches(const ReplyFrame &f)
{
    if (!f.lenAtLeast(4))
        return;
    const quint32 port = f.u8(4);
    const quint8 item = f.u8(6);
    const quint8 value = f.u8(7);
    // Items 3, 5 and 7 index the output table, so only they need a valid port; the other items
    // apply to the whole device and ignore it.
    const bool outputItem = item == 3 || item == 5 || item == 7;
    if (item < 1 || item > 7 || (outputItem && port >= kPorts))
        return;
    // The value is stored whatever kind of answer brought it, but only a read answer is logged as
    // a synchronisation step.
    auto logOutput = [&](SyncEvent event) {
        if (f.readAnswer())
            pages_.toConnection().syncEvent(event, port, true);
    };
    switch (item) {
    case 1: record::deviceState.allBindOn = value; pages_.toSignal().signalAllBind(); break;
    case 2: record::deviceState.reportOn = value; pages_.toSignal().signalReportOn(); break;
    case 3:
        record::deviceState.outputPortStates[port].freeze = value;
        pages_.toSignal().refreshFreezeBox(port);
        logOutput(SyncEvent::OutputFreeze);
        break;
    case 4: record::deviceState.irOn = value; pages_.toSignal().signalIr(); break;
    case 5:
        record::deviceState.outputPortStates[port].mute = value;
        pages_.toSignal().refreshMuteBox(port);
        logOutput(SyncEvent::OutputMute);
        break;
    case 6: record::deviceState.nAdd1BackupOn = value; pages_.toSignal().signalNAdd1Backup(); break;
    case 7:
        record::deviceState.outputPortStates[port].black = value;
        pages_.toSignal().refreshBlackBox(port);
        logOutput(SyncEvent::OutputBlack);
        break;
    default: break;
    }
}

// Stores one output's mode and, for the first output of a group of four, carries it over to the
// group. Mode 2 on port 4 sets the multiview flag on outputs 4 to 7, while a mode for port 5
// changes only that output's own mode. Reaching port + 3 relies on kPorts being a multiple of
// four.
void ReplyDecoder::outputMode(quint32 port, quint32 mode)
{
    if (port >= kPorts)
        return;
    record::deviceState.outputPortStates[port].outputMode = mode;
    pages_.toSignal().signalOutputMode(port, mode);
    if (port % 4 != 0)
        return;
    // A multiview card occupies the four outputs of a group: they follow the
    // first output's mode and format.
    const OutputPortState &head = record::deviceState.outputPortStates[port];
    for (quint32 i = 0; i < 4; ++i) {
        OutputPortState &o = record::deviceState.outputPortStates[port + i];
        // The loop changes flags and formats but not outputMode, so this test gives the same
        // result for all four outputs.
        if (head.outputMode != 0) {
            o.flags |= OutputPortState::FlagMultiview;
            if (i > 0)
                o.formatIndex = head.formatIndex;
        } else {
            o.flags &= ~quint32(OutputPortState::FlagMultiview);
        }
        pages_.toSignal().refreshPortRow(false, port + i);
        outputMultiviewState(port + i);
    }
}

void ReplyDecoder::outputModeReply(const ReplyFrame &f)
{
    if (f.lenAtLeast(3))
        outputMode(f.u8(4), f.u8(6));
}

void ReplyDecoder::outputModeList(const ReplyFrame &f)
{
    // The payload is a list of port and mode pairs. Integer division ignores an odd last byte: a
    // length of 5 gives two pairs, read from bytes 4 to 7.
    const int pairs = f.len / 2;
    for (int i = 0; i < pairs; ++i)
        outputMode(f.u8(4 + 2 * i), f.u8(5 + 2 * i));
}

void ReplyDecoder::userResolution(const ReplyFrame &f)
{
    if (!f.lenAtLeast(6) || f.inputSide())
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    const quint32 width = f.u16(6);
    const quint32 height = f.u16(8);
    pages_.toSignal().signalUserResolution(port, width, height);
    // The batch hears only of output replies whose port passed the range check.
    multiPanel_.onReply(port, width, height);
}

void ReplyDecoder::portType(const ReplyFrame &f)
{
    if (!f.lenAtLeast(4))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    if (f.inputSide()) {
        // Here the type comes before the board kind, the reverse of their order in
        // portInformation.
        record::deviceState.inputPortStates[port].inputType = f.u8(6);
        record::deviceState.inputPortStates[port].boardKind = f.u8(7);
        pages_.toSignal().refreshPortRow(true, port);
        return;
    }
    record::deviceState.outputPortStates[port].outputType = f.u8(6);
    record::deviceState.outputPortStates[port].boardKind = f.u8(7);
    pages_.toSignal().refreshPortRow(false, port);
    outputMultiviewState(port);
}

void ReplyDecoder::portFormat(const ReplyFrame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    if (f.inputSide()) {
        record::deviceState.inputPortStates[port].inputFormat = f.u8(6);
        pages_.toSignal().refreshPortRow(true, port);
        return;
    }
    record::deviceState.outputPortStates[port].formatIndex = f.u8(6);
    pages_.toSignal().refreshPortRow(false, port);
    outputMultiviewState(port);
}

void ReplyDecoder::outputRotation(const ReplyFrame &f)
{
    // Only a read answer changes the stored rotation, whereas inputEdidMode takes its value from
    // any answer that is long enough.
    if (!f.lenAtLeast(3) || !f.readAnswer())
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    record::deviceState.outputPortStates[port].rotation = f.u8(6);
    pages_.toSignal().signalOutputRotate(port, f.u8(6));
}

void ReplyDecoder::inputEdidMode(const ReplyFrame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    record::deviceState.inputPortStates[port].edidMode = f.u8(6);
    pages_.toMatrix().matrixInEdidMode(port, f.u8(6));
}

void ReplyDecoder::previewSource(const ReplyFrame &f)
{
    if (!f.lenAtLeast(3))
        return;
    // The source is a 16-bit value in bytes 5 and 6, which is why three payload bytes are
    // required; it is stored without a range check.
    record::deviceState.expandInputCard.previewSource = f.u16(5);
    pages_.toPreview().showPreviewSource(record::deviceState.expandInputCard.previewSource);
}

// ---- EDID and configuration transfers --------------------------------------------

void ReplyDecoder::edidChunk(const ReplyFrame &f) { edid_.onReply(f); }

// Failure replies reach the EDID transfer alone; other waiting commands are not ended by them
// here.
void ReplyDecoder::commandFailure(const ReplyFrame &f) { edid_.onFailure(f); }

void ReplyDecoder::deviceConfig(const ReplyFrame &f) { config_.onReply(f); }

void ReplyDecoder::peripheral(const ReplyFrame &f)
{
    if (!f.lenAtLeast(4))
        return;
    const quint8 sub = f.u8(5);
    const quint8 group = f.u8(6);
    // Both sub-codes are handled alike, and the group must be 1 to 3. The value goes straight to
    // the page without being stored in the device state.
    if ((sub != 0x80 && sub != 0x00) || group < 1 || group > 3)
        return;
    pages_.toPeripheral().peripheralUpdate(group, f.u8(7));
}

// The card table follows the output's multiview flag before the signal page
// enables the output's format box.
void ReplyDecoder::outputMultiviewState(quint32 port)
{
    // The cards are announced only when the table really changed. The call after it is
    // unconditional, because a new type or format can matter to the page even when the table stays
    // the same.
    if (record::updateMultiviewEntries(port))
        pages_.toSignal().multiviewCardsChanged();
    pages_.toSignal().updateOutputMultiviewState(false, port);
}
