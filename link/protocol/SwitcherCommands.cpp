/*
 * Turns requests for the switcher into finished frames, each paired with a descriptor that says
 * which reply to wait for or how long to pause before the next command. A builder checks the
 * limits it knows, puts the variable bytes into a zeroed payload and hands that to buildRow, which
 * adds the fixed bytes of the command's table row, frames the result and derives the descriptor. A
 * refusal is an empty SwitcherBuilt, and nothing is queued or sent here. Several builders compare
 * their argument with the counts in the global deviceState, so those counts must be set first; a
 * count of 0 refuses every index. In the other direction, switcherFrameName searches the same rows
 * to name a frame.
 */
#include "link/protocol/SwitcherCommands.h"

#include "link/state/DeviceState.h"
#include "link/protocol/SwitcherFrame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 kRowGap = 0xFFFFFFFFu; // "use the row's gap"

// The rows' payload bounds are the builders' input bounds.
using namespace SwitcherBounds;
// These checks tie each row's limit to the arithmetic of its builder: here one leading byte plus
// an input/output pair per output. If the two drifted apart, buildRow would refuse the longest
// input the builder accepts, so a mismatch stops the build instead.
static_assert(switcherCommandRow(SwitcherCommand::SwitchToOutputs).maxPayload == 1 + 2 * kMaxSwitchOutputs, "");
static_assert(switcherCommandRow(SwitcherCommand::WriteTvWall).maxPayload == 5 + 8 * kMaxWallCells, "");
static_assert(switcherCommandRow(SwitcherCommand::WriteDeviceConfigPacket).maxPayload == 6 + kMaxConfigPacketBytes, "");
static_assert(switcherCommandRow(SwitcherCommand::WriteOsdTextOutput).maxPayload == 2 + kMaxOsdTextBytes, "");
static_assert(switcherCommandRow(SwitcherCommand::WriteOsdAttributes).maxPayload == 3 + kMaxOsdAttributeBytes, "");
static_assert(switcherCommandRow(SwitcherCommand::PeripheralFunction).maxPayload == 3 + kMaxPeripheralData, "");
static_assert(switcherCommandRow(SwitcherCommand::SetMultiPanelResolutions).maxPayload == 2 + 5 * kMaxMultiPanelOutputs, "");
static_assert(switcherCommandRow(SwitcherCommand::SetNetworkModuleAddress).maxPayload == kAddressPayloadMax, "");
static_assert(switcherCommandRow(SwitcherCommand::WriteSerialNumber).payloadLength == 2 + kNameBytes, "");
// Two leading bytes and two lines of 20 bytes, each with its closing zero: 2 + 2 * 21 = 44, the
// size of the payload arrays in the front-panel builders.
static_assert(switcherCommandRow(SwitcherCommand::WriteFrontPanelDisplay).payloadLength == 2 + 2 * (kFrontPanelLineBytes + 1), "");

// Writes the row's fixed bytes into the payload, frames it and gives it the
// row's descriptor. The caller has written the variable bytes into a buffer
// of at least `length` bytes, zero where nothing is set.
SwitcherBuilt buildRow(SwitcherCommand id, quint8 *payload, quint32 length, quint32 gapMs = kRowGap)
{
    const SwitcherCommandRow &row = switcherCommandRow(id);
    // A payloadLength of 0 marks a row of variable length, for which only maxPayload counts;
    // otherwise the length must match exactly.
    if (length > row.maxPayload || (row.payloadLength && length != row.payloadLength))
        return {};
    // The fixed bytes must end inside the payload. Many callers pass an array of exactly `length`
    // bytes, so the copy below would otherwise write past its end.
    if (row.fixedAt + row.fixedCount > length)
        return {};
    // The row's bytes replace whatever the caller put at these positions. That is why builders can
    // leave sub-codes and markers at 0, and why a variable byte must never share a position with a
    // fixed one.
    std::memcpy(payload + row.fixedAt, row.fixed, row.fixedCount);

    quint8 frame[SwitcherFrame::kMaxFrame];
    const quint32 n = buildSwitcherFrame(row.cmd, payload, length, frame);
    if (n == 0)
        return {};
    SwitcherBuilt built;
    // Has to follow the framing, because a row without a reply command takes its reply pattern
    // from the first bytes of the finished frame.
    built.descriptor = switcherDescriptor(row, frame, n, length);
    // A caller's gap counts only for a command that does not wait; a waiting one keeps the gap of
    // 0 set by switcherDescriptor.
    if (gapMs != kRowGap && !built.descriptor.waitReply)
        built.descriptor.gapMs = gapMs;
    // This constructor copies the bytes, so the result does not depend on the local frame array.
    built.frame = QByteArray(reinterpret_cast<const char *>(frame), int(n));
    return built;
}

// Keeps the low eight bits without complaint: 256 goes out as 0. Builders that do no range check
// of their own rely on the caller for values up to 255.
inline quint8 lo(quint32 v) { return quint8(v); }
// High byte first, the reverse of the network module's parameter block: 1920 (0x0780) becomes 07
// 80. Bits above the sixteenth are dropped.
inline void put16(quint8 *p, quint32 v)
{
    p[0] = quint8(v >> 8);
    p[1] = quint8(v);
}
// Reduces any non-zero value to 1, so that it fills exactly one bit or reads as a plain on/off
// byte.
inline quint8 flag(quint32 v) { return v ? 1 : 0; }

} // namespace

// Derives how the answer is recognised and timed. A wait time of 0 in the row means that no reply
// is awaited and the row's gap applies; any other value makes the command wait and sets the gap to
// 0.
CommandDescriptor switcherDescriptor(const SwitcherCommandRow &row, const quint8 *frame,
                                     quint32 frameLength, quint32 payloadLength)
{
    CommandDescriptor d;
    if (row.replyCommand) {
        // The answer carries a command byte of its own, so it is recognised by the two start bytes
        // and that code rather than by an echo of the request.
        const quint8 prefix[3] = {SwitcherFrame::kStart, SwitcherFrame::kStart, row.replyCommand};
        d.setPattern0(prefix, 3);
    } else {
        // The reply is expected to begin like the request. With kPrefixIsPayloadLength the payload
        // length doubles as the number of bytes compared: a payload of 4 compares the first four
        // frame bytes. The minimum below keeps the pattern inside the frame.
        const quint32 len = row.replyPrefix == kPrefixIsPayloadLength ? payloadLength : row.replyPrefix;
        d.setPattern0(frame, std::min(len, frameLength));
    }
    d.patternCount = 1;
    d.waitReply = row.waitMs ? 1 : 0;
    d.replyTimeoutMs = row.waitMs;
    d.gapMs = row.waitMs ? 0 : row.gapMs;
    d.reportTimeout = row.report ? 1 : 0;
    return d;
}

// The cases are generated from the code list, so a new entry there is named here without further
// work, and two entries with the same value fail to compile as duplicate cases. The texts are
// literals that stay valid for the whole run; an unlisted code gives nullptr.
const char *switcherCodeName(quint8 code)
{
    switch (code) {
#define MC_SWITCHER_CODE_NAME(name, value) \
    case value: \
        return #name;
        MC_SWITCHER_CODES(MC_SWITCHER_CODE_NAME)
#undef MC_SWITCHER_CODE_NAME
    }
    return nullptr;
}

// Finds the most specific name for a frame by comparing it with the command rows, and falls back
// to the name of its code. The result is nullptr when the start bytes are absent, the frame is
// shorter than three bytes or the code is unknown.
const char *switcherFrameName(const QByteArray &frame)
{
    const quint32 size = quint32(frame.size());
    const auto *b = reinterpret_cast<const quint8 *>(frame.constData());
    if (size < 3 || b[0] != SwitcherFrame::kStart || b[1] != SwitcherFrame::kStart)
        return nullptr;
    const quint8 code = b[2];
    // Payload as far as the frame holds one: after the head, before SUM and
    // the end bytes.
    const quint32 head = code == Cmd::OsdText ? 5 : 4;
    // The 3 stands for SUM and the two end bytes: a 9-byte frame with a head of 4 holds 9 - 4 - 3
    // = 2 payload bytes. A truncated frame counts as having none, which avoids an unsigned wrap.
    const quint32 payload = size >= head + 3 ? size - head - 3 : 0;
    // The row whose fixed bytes say most about the frame wins (a switch to
    // output FF is the switch to all outputs); rows that say as much and are
    // named apart leave only the code's name.
    const char *found = nullptr;
    // Starts below zero so that a row without fixed bytes, whose count is 0, can still be the
    // first match.
    int foundFixed = -1;
    bool alike = false;
    for (const SwitcherCommandRow &row : kSwitcherCommands) {
        // The bound on the fixed bytes is tested before they are compared, which keeps the
        // comparison inside the frame. A row with payloadLength 0 fits any length.
        if (row.cmd != code || (row.payloadLength && row.payloadLength != payload)
            || row.fixedAt + row.fixedCount > payload
            || !std::equal(row.fixed, row.fixed + row.fixedCount, b + head + row.fixedAt))
            continue;
        // A more specific row also clears the ambiguity left by weaker ones: two differently named
        // rows with one fixed byte no longer matter once a row with two matches.
        if (int(row.fixedCount) > foundFixed) {
            found = row.name;
            foundFixed = row.fixedCount;
            alike = false;
        } else if (int(row.fixedCount) == foundFixed && std::strcmp(found, row.name) != 0) {
            // Reached only after an earlier match, so found is not null. Rows that share one name
            // do not count as ambiguous.
            alike = true;
        }
    }
    return found && !alike ? found : switcherCodeName(code);
}

// ---------------------------------------------------------------------------
// Routing, scenes, identification, administration

SwitcherBuilt buildSwitch(quint32 input, quint32 output)
{
    quint8 p[2] = {lo(input), lo(output)};
    return buildRow(SwitcherCommand::Switch, p, sizeof p);
}

SwitcherBuilt buildSwitchToAllOutputs(quint32 input)
{
    // The 0 is a placeholder and not output 0: the row's fixed bytes overwrite it with the mark
    // for all outputs.
    quint8 p[2] = {lo(input), 0};
    return buildRow(SwitcherCommand::SwitchToAllOutputs, p, sizeof p);
}

// More than 127 outputs overflow the one-byte LEN; the device takes such frames
// by their end bytes, so they are sent as they are.
SwitcherBuilt buildSwitchToOutputs(quint32 input, const quint32 *outputs, quint32 count)
{
    // A count of 0 is accepted, even with a null pointer, and yields a payload of the leading byte
    // alone.
    if (count > SwitcherBounds::kMaxSwitchOutputs || (count && !outputs))
        return {};
    quint8 p[SwitcherBounds::kMaxPayload] = {};
    // Byte 0 stays free for the row and the pairs start at 1. Input 3 to outputs 5 and 7 gives 03
    // 05 03 07 from there, and n ends at 5.
    quint32 n = 1;
    for (quint32 i = 0; i < count; ++i) {
        p[n++] = lo(input);
        p[n++] = lo(outputs[i]);
    }
    return buildRow(SwitcherCommand::SwitchToOutputs, p, n);
}

SwitcherBuilt buildReadRouteTable()
{
    quint8 p[1] = {};
    return buildRow(SwitcherCommand::ReadRouteTable, p, sizeof p);
}

SwitcherBuilt buildSaveScene(quint32 scene)
{
    // Scenes count from 0, so with a sceneCount of 16 the last one accepted is 15. The limit is
    // the one held at the moment of the call.
    if (scene >= deviceState.sceneCount)
        return {};
    quint8 p[1] = {lo(scene)};
    return buildRow(SwitcherCommand::SaveScene, p, sizeof p);
}

SwitcherBuilt buildLoadScene(quint32 scene)
{
    if (scene >= deviceState.sceneCount)
        return {};
    quint8 p[1] = {lo(scene)};
    return buildRow(SwitcherCommand::LoadScene, p, sizeof p);
}

SwitcherBuilt buildIdentifyDevice()
{
    quint8 p[3] = {};
    return buildRow(SwitcherCommand::IdentifyDevice, p, sizeof p);
}

SwitcherBuilt buildSetProductScale(quint32 inputs, quint32 outputs)
{
    // The outputs go before the inputs on the wire, the reverse of the parameter order: 8 inputs
    // and 4 outputs put 04 in byte 1 and 08 in byte 2.
    quint8 p[3] = {0, lo(outputs), lo(inputs)};
    return buildRow(SwitcherCommand::SetProductScale, p, sizeof p);
}

SwitcherBuilt buildReadFirmwareVersion(quint32 port, quint32 kind)
{
    // Board selector bytes by position in the board list.
    static constexpr quint8 kSelectors[SwitcherBounds::kFirmwareKinds][2] = {
        {0x00, 0x00}, // Main
        {0x80, 0x01}, // KeyBoard
        {0x00, 0x44}, // Input: port first
        {0x00, 0x02}, // Output: port first
        {0x00, 0x05}, // Control
    };
    // Guards the table access below; kind is an index into the selectors, so their order must stay
    // that of the board list.
    if (kind >= SwitcherBounds::kFirmwareKinds)
        return {};
    quint8 p[9] = {};
    // Input and output boards are addressed by port, so the first column of their table rows is
    // not used. Port 5 with kind 3 gives 05 02, while kind 1 gives 80 01 whatever the port.
    p[0] = (kind == 2 || kind == 3) ? lo(port) : kSelectors[kind][0];
    p[1] = kSelectors[kind][1];
    return buildRow(SwitcherCommand::ReadFirmwareVersion, p, sizeof p);
}

SwitcherBuilt buildResetDevice()
{
    quint8 p[2] = {};
    return buildRow(SwitcherCommand::ResetDevice, p, sizeof p);
}

SwitcherBuilt buildBoardAddressAdjust()
{
    quint8 p[1] = {};
    return buildRow(SwitcherCommand::BoardAddressAdjust, p, sizeof p);
}

SwitcherBuilt buildReadDeviceConfig()
{
    quint8 p[2] = {};
    return buildRow(SwitcherCommand::ReadDeviceConfig, p, sizeof p);
}

SwitcherBuilt buildWriteDeviceConfigPacket(quint32 total, quint32 index, const quint8 *bytes, quint32 length)
{
    // index counts from 0 and must lie below total, which also refuses a total of 0. A packet
    // without data is allowed and then needs no pointer.
    if (length > SwitcherBounds::kMaxConfigPacketBytes || (length && !bytes)
        || total > DeviceLimits::kDeviceConfigMaxPackets || index >= total)
        return {};
    quint8 p[SwitcherBounds::kMaxPayload] = {};
    // Bytes 0 and 1 are left to the row; total and index follow high byte first, so a total of 300
    // is sent as 01 2C. The data starts at byte 6.
    put16(p + 2, total);
    put16(p + 4, index);
    if (length)
        std::memcpy(p + 6, bytes, length);
    return buildRow(SwitcherCommand::WriteDeviceConfigPacket, p, 6 + length);
}

static SwitcherBuilt readName(SwitcherCommand id)
{
    // A read carries the same 42-byte payload as a write, with the 40 name bytes left at zero.
    quint8 p[2 + SwitcherBounds::kNameBytes] = {};
    return buildRow(id, p, sizeof p);
}

// Exactly the first 40 bytes go out, however long the buffer is.
static SwitcherBuilt writeName(SwitcherCommand id, const quint8 *bytes, quint32 length)
{
    // A short buffer is refused rather than padded, because the copy below always reads the full
    // 40 bytes.
    if (!bytes || length < SwitcherBounds::kNameBytes)
        return {};
    quint8 p[2 + SwitcherBounds::kNameBytes] = {};
    std::memcpy(p + 2, bytes, SwitcherBounds::kNameBytes);
    return buildRow(id, p, sizeof p);
}

SwitcherBuilt buildReadSerialNumber() { return readName(SwitcherCommand::ReadSerialNumber); }
SwitcherBuilt buildReadDeviceName() { return readName(SwitcherCommand::ReadDeviceName); }
SwitcherBuilt buildWriteSerialNumber(const quint8 *bytes, quint32 length)
{
    return writeName(SwitcherCommand::WriteSerialNumber, bytes, length);
}
SwitcherBuilt buildWriteDeviceName(const quint8 *bytes, quint32 length)
{
    return writeName(SwitcherCommand::WriteDeviceName, bytes, length);
}

SwitcherBuilt buildReadFrontPanelDisplay()
{
    quint8 p[44] = {};
    return buildRow(SwitcherCommand::ReadFrontPanelDisplay, p, sizeof p);
}

// Each line field is 20 bytes followed by a 0x00. A shorter line is padded
// with zeros; only the given bytes of the caller's buffer are read.
SwitcherBuilt buildWriteFrontPanelDisplay(const quint8 *line1, quint32 length1, const quint8 *line2, quint32 length2)
{
    constexpr quint32 kLine = SwitcherBounds::kFrontPanelLineBytes;
    if (length1 > kLine || length2 > kLine || (length1 && !line1) || (length2 && !line2))
        return {};
    quint8 p[44] = {};
    if (length1)
        std::memcpy(p + 2, line1, length1);
    // The first line fills bytes 2 to 21 and byte 22 is its closing zero, so the second starts at
    // 2 + 20 + 1 = 23 and ends at 42. Byte 43 stays zero as its terminator.
    if (length2)
        std::memcpy(p + 2 + kLine + 1, line2, length2);
    return buildRow(SwitcherCommand::WriteFrontPanelDisplay, p, sizeof p);
}

SwitcherBuilt buildReadNetworkModuleOverUart()
{
    quint8 p[1] = {};
    return buildRow(SwitcherCommand::ReadNetworkModuleOverUart, p, sizeof p);
}

// ---------------------------------------------------------------------------
// Port signal, EDID, output

static SwitcherBuilt portAndValue(SwitcherCommand id, quint32 port, quint32 value, quint32 valueAt, quint32 length)
{
    // Shared form of the commands that take a port and at most one value. The array holds 8 bytes,
    // so a caller's length must not exceed that.
    quint8 p[8] = {};
    p[0] = lo(port);
    // A valueAt beyond the payload means that there is no value: the read commands pass 8, which
    // no length used here reaches. Setting format 2 on output 4 gives 04 00 02, before the row's
    // fixed bytes are added.
    if (valueAt < length)
        p[valueAt] = lo(value);
    return buildRow(id, p, length);
}

SwitcherBuilt buildReadInputInfo(quint32 input) { return portAndValue(SwitcherCommand::ReadInputInfo, input, 0, 8, 2); }
SwitcherBuilt buildReadOutputInfo(quint32 output)
{
    return portAndValue(SwitcherCommand::ReadOutputInfo, output, 0, 8, 2);
}
SwitcherBuilt buildSetInputType(quint32 input, quint32 type)
{
    return portAndValue(SwitcherCommand::SetInputType, input, type, 2, 4);
}
SwitcherBuilt buildSetOutputType(quint32 output, quint32 type)
{
    return portAndValue(SwitcherCommand::SetOutputType, output, type, 2, 4);
}
SwitcherBuilt buildSetOutputFormat(quint32 output, quint32 format)
{
    return portAndValue(SwitcherCommand::SetOutputFormat, output, format, 2, 3);
}
SwitcherBuilt buildSetInputAudioSelect(quint32 input, quint32 selection)
{
    return portAndValue(SwitcherCommand::SetInputAudioSelect, input, selection, 2, 3);
}

SwitcherBuilt buildReadInputEdidMode(quint32 input)
{
    // Inputs count from 0. Unlike the port-information commands, the EDID commands check the port
    // against the connected device's count.
    if (input >= deviceState.inputCount)
        return {};
    return portAndValue(SwitcherCommand::ReadInputEdidMode, input, 0, 8, 3);
}

SwitcherBuilt buildSetInputEdidMode(quint32 input, quint32 mode)
{
    if (input >= deviceState.inputCount)
        return {};
    return portAndValue(SwitcherCommand::SetInputEdidMode, input, mode, 2, 3);
}

// An offset past the last chunk would read or write beyond the 256-byte
// image, so it sends nothing.
SwitcherBuilt buildReadOutputEdidChunk(quint32 output, quint32 offset)
{
    if (output >= deviceState.outputCount || offset > DeviceLimits::kEdidLastChunkOffset)
        return {};
    // Three leading bytes and 16 data bytes. A read leaves the data at zero but keeps the length
    // of a write.
    quint8 p[19] = {};
    p[0] = lo(output);
    p[2] = quint8(offset);
    return buildRow(SwitcherCommand::ReadOutputEdidChunk, p, sizeof p);
}

SwitcherBuilt buildWriteInputEdidChunk(quint32 input, quint32 offset, const quint8 *edid, quint32 edidLength)
{
    const quint32 at = offset;
    // The offset is limited before the chunk size is added, so the sum cannot wrap: with 16-byte
    // chunks, an offset of 0xFFFFFFF0 would otherwise add up to 0 and pass the length test.
    if (input >= deviceState.inputCount || !edid || at > DeviceLimits::kEdidLastChunkOffset
        || at + DeviceLimits::kEdidChunkBytes > edidLength)
        return {};
    quint8 p[19] = {};
    p[0] = lo(input);
    p[2] = quint8(at);
    // edid points to the whole image and not to the chunk, so the same offset selects the source
    // bytes and is sent in byte 2. The payload has room for 16 bytes here, which bounds
    // kEdidChunkBytes.
    std::memcpy(p + 3, edid + at, DeviceLimits::kEdidChunkBytes);
    return buildRow(SwitcherCommand::WriteInputEdidChunk, p, sizeof p);
}

SwitcherBuilt buildReadInputBinds()
{
    quint8 p[12] = {};
    return buildRow(SwitcherCommand::ReadInputBinds, p, sizeof p);
}

// Bit k of byte i is the bind flag of input 8 i + k; inputs 0..79 only.
SwitcherBuilt buildWriteInputBinds(const InputBinds &binds)
{
    // Two leading bytes and ten flag bytes, enough for 80 inputs at eight to a byte.
    quint8 p[12] = {};
    for (quint32 in = 0; in < DeviceLimits::kBoundInputs; ++in) {
        // Flags are merged with OR because eight inputs share a byte. Input 13 falls in byte 2 + 1
        // = 3 at bit 5 and adds 0x20.
        if (binds[in])
            p[2 + in / 8] |= quint8(1u << (in % 8));
    }
    return buildRow(SwitcherCommand::WriteInputBinds, p, sizeof p);
}

SwitcherBuilt buildReadOutputMode(quint32 output)
{
    return portAndValue(SwitcherCommand::ReadOutputMode, output, 0, 8, 3);
}
SwitcherBuilt buildSetOutputMode(quint32 output, quint32 mode)
{
    return portAndValue(SwitcherCommand::SetOutputMode, output, mode, 2, 3);
}
SwitcherBuilt buildReadOutputRotate(quint32 output)
{
    return portAndValue(SwitcherCommand::ReadOutputRotate, output, 0, 8, 3);
}
SwitcherBuilt buildSetOutputRotate(quint32 output, quint32 rotation)
{
    return portAndValue(SwitcherCommand::SetOutputRotate, output, rotation, 2, 3);
}
SwitcherBuilt buildReadOutputResolution(quint32 output)
{
    return portAndValue(SwitcherCommand::ReadOutputResolution, output, 0, 8, 6);
}

SwitcherBuilt buildWriteOutputResolution(quint32 output, quint32 width, quint32 height)
{
    // Width and height follow high byte first from byte 2: 1920 by 1080 is sent as 07 80 04 38.
    quint8 p[6] = {};
    p[0] = lo(output);
    put16(p + 2, width);
    put16(p + 4, height);
    return buildRow(SwitcherCommand::WriteOutputResolution, p, sizeof p);
}

SwitcherBuilt buildSetOutputTestPattern(quint32 output, quint32 pattern, quint8 on)
{
    // Switching off sends pattern 0 whatever the caller passed, so the off command has one form
    // per output.
    quint8 p[3] = {lo(output), flag(on), on ? lo(pattern) : quint8(0)};
    return buildRow(SwitcherCommand::SetOutputTestPattern, p, sizeof p);
}

SwitcherBuilt buildSetNoSignalMode(quint8 inputSide, quint32 mode)
{
    // Byte 1 selects the side the mode applies to: 0x40 for inputs, 0x00 for outputs.
    quint8 p[3] = {0, quint8(inputSide ? 0x40 : 0x00), lo(mode)};
    return buildRow(SwitcherCommand::SetNoSignalMode, p, sizeof p);
}

SwitcherBuilt buildSetNPlus1Backup(quint32 input)
{
    quint8 p[1] = {lo(input)};
    return buildRow(SwitcherCommand::SetNPlus1Backup, p, sizeof p);
}

// 0x49 items: port or 0x00, sub-code, item, value.
static SwitcherBuilt switchItem(SwitcherCommand id, quint32 port, quint32 value)
{
    // The two zeros are the places of sub-code and item, which the row's fixed bytes fill; the id
    // alone therefore tells freeze from mute or black. The value is sent as its low byte and is
    // not reduced to 0 or 1.
    quint8 p[4] = {lo(port), 0, 0, lo(value)};
    return buildRow(id, p, sizeof p);
}

SwitcherBuilt buildReadAllBind() { return switchItem(SwitcherCommand::ReadAllBind, 0, 0); }
SwitcherBuilt buildReadReport() { return switchItem(SwitcherCommand::ReadReport, 0, 0); }
SwitcherBuilt buildReadIrSwitch() { return switchItem(SwitcherCommand::ReadIrSwitch, 0, 0); }
SwitcherBuilt buildReadNPlus1() { return switchItem(SwitcherCommand::ReadNPlus1, 0, 0); }
SwitcherBuilt buildSetAllBind(quint32 on) { return switchItem(SwitcherCommand::SetAllBind, 0, on); }
SwitcherBuilt buildSetReport(quint32 on) { return switchItem(SwitcherCommand::SetReport, 0, on); }
SwitcherBuilt buildSetIrSwitch(quint32 on) { return switchItem(SwitcherCommand::SetIrSwitch, 0, on); }
SwitcherBuilt buildSetNPlus1(quint32 on) { return switchItem(SwitcherCommand::SetNPlus1, 0, on); }
SwitcherBuilt buildSetOutputFreeze(quint32 output, quint32 on)
{
    return switchItem(SwitcherCommand::SetOutputFreeze, output, on);
}
SwitcherBuilt buildSetOutputAudioMute(quint32 output, quint32 on)
{
    return switchItem(SwitcherCommand::SetOutputAudioMute, output, on);
}
SwitcherBuilt buildSetOutputBlack(quint32 output, quint32 on)
{
    return switchItem(SwitcherCommand::SetOutputBlack, output, on);
}

// ---------------------------------------------------------------------------
// Wall, multiview, OSD, preview, peripheral

namespace {

// The output shown in a cell, and the record of that output's splice values.
struct WallCellOutput
{
    quint32 output;
    // A reference into the layout passed to wallOutputOf, so this object must not outlive that
    // layout.
    const WallCellRecord &rec;
};

WallCellOutput wallOutputOf(const WallLayout &wall, quint32 cell)
{
    // Two lookups: the cell gives its output number, and that number then indexes the same array
    // to find the splice record. If cell 0 shows output 5, the values come from wallCells[5] and
    // not from wallCells[0].
    const quint32 x = wall.wallCells[wallIndex(cell)].cellOutput;
    return {x, wall.wallCells[wallIndex(x)]};
}

// Screen angle is a two-bit field of the wall entry.
quint8 angleOf(const WallCellRecord &r) { return std::min<quint8>(r.screenAngle, 3); }

} // namespace

SwitcherBuilt buildReadTvWall()
{
    quint8 p[5] = {};
    return buildRow(SwitcherCommand::ReadTvWall, p, sizeof p);
}

// Layouts of more than 31 cells overflow the one-byte LEN; the device takes
// them as they are.
SwitcherBuilt buildWriteTvWall(const WallLayout &wall, quint32 count)
{
    // count alone decides how many cell records follow; the cell count in the payload's head is
    // taken from the layout.
    if (count > SwitcherBounds::kMaxWallCells)
        return {};
    quint8 p[SwitcherBounds::kMaxPayload] = {};
    p[2] = lo(wall.wallCellCount);
    p[3] = lo(wall.wallRows);
    p[4] = lo(wall.wallColumns);
    // Each cell takes eight bytes after the five-byte head, so cell 2 starts at byte 21. 31 cells
    // make 253 bytes and 32 make 261, which no longer fits one byte.
    quint32 n = 5;
    for (quint32 c = 0; c < count; ++c) {
        const WallCellOutput w = wallOutputOf(wall, c);
        const WallCellRecord &r = w.rec;
        const bool single = r.singleExit != 0;
        // Packs the flags from bit 0 upwards as spliced, sync lock and single exit, with the angle
        // in bits 3 and 4. Angle 2 with sync lock and splice set and no single exit gives ((2 * 2
        // + 0) * 2 + 1) * 2 + 1 = 19, or 0x13. The limit in angleOf keeps the angle from spilling
        // into bit 5.
        p[n++] = quint8(((angleOf(r) * 2 + flag(r.singleExit)) * 2 + flag(r.syncLock)) * 2 + flag(r.spliced));
        p[n++] = lo(r.topLeftCell);
        p[n++] = lo(w.output);
        // A single-exit output is sent without bezel compensation: its stored values stay in the
        // record, but zeros go out.
        p[n++] = single ? 0 : lo(r.bezelLeft);
        p[n++] = single ? 0 : lo(r.bezelRight);
        p[n++] = single ? 0 : lo(r.bezelTop);
        p[n++] = single ? 0 : lo(r.bezelBottom);
        p[n++] = lo(r.routedInput);
    }
    return buildRow(SwitcherCommand::WriteTvWall, p, n);
}

SwitcherBuilt buildSetSplicePosition(const WallLayout &wall, quint32 cell)
{
    const WallCellOutput w = wallOutputOf(wall, cell);
    quint8 p[6] = {lo(w.output)};
    // For a single-exit output the splice size and position stay zero from the initialiser.
    if (!w.rec.singleExit) {
        p[2] = lo(w.rec.spliceRows);
        p[3] = lo(w.rec.spliceColumns);
        p[4] = lo(w.rec.spliceRowPosition);
        p[5] = lo(w.rec.spliceColumnPosition);
    }
    return buildRow(SwitcherCommand::SetSplicePosition, p, sizeof p);
}

SwitcherBuilt buildSetBezel(const WallLayout &wall, quint32 cell)
{
    const WallCellOutput w = wallOutputOf(wall, cell);
    quint8 p[6] = {lo(w.output), 0, lo(w.rec.bezelLeft), lo(w.rec.bezelRight), lo(w.rec.bezelTop),
                   lo(w.rec.bezelBottom)};
    return buildRow(SwitcherCommand::SetBezel, p, sizeof p);
}

SwitcherBuilt buildSetScreenAngle(const WallLayout &wall, quint32 cell)
{
    const WallCellOutput w = wallOutputOf(wall, cell);
    quint8 p[3] = {lo(w.output), 0, angleOf(w.rec)};
    return buildRow(SwitcherCommand::SetScreenAngle, p, sizeof p);
}

SwitcherBuilt buildSetSyncLock(const WallLayout &wall, quint32 cell)
{
    const WallCellOutput w = wallOutputOf(wall, cell);
    quint8 p[3] = {lo(w.output), 0, w.rec.syncLock};
    return buildRow(SwitcherCommand::SetSyncLock, p, sizeof p);
}

SwitcherBuilt buildSetMultiPanelResolutions(const PanelResolution *panels, quint8 count)
{
    if (count > SwitcherBounds::kMaxMultiPanelOutputs || (count && !panels))
        return {};
    quint8 p[SwitcherBounds::kMaxPayload] = {};
    // Bytes 0 and 1 are left to the row; each panel then takes five bytes.
    quint32 n = 2;
    for (quint32 i = 0; i < count; ++i) {
        // Outputs count from 0 in the program and from 1 in this command. Output 2 at 1920 by 1080
        // becomes 03 07 80 04 38.
        p[n++] = quint8(panels[i].output + 1);
        put16(p + n, panels[i].width);
        put16(p + n + 2, panels[i].height);
        n += 4;
    }
    return buildRow(SwitcherCommand::SetMultiPanelResolutions, p, n);
}

namespace {

// Every multiview command addresses the card by its first output; a free
// entry (255) or one beyond the device's outputs sends nothing.
const MultiviewRecord *liveMultiview(quint32 entry)
{
    const MultiviewRecord &m = multiviewEntry(entry);
    // The single comparison covers both cases: with 16 outputs, a free entry fails because 255 is
    // not below 16. Callers must test for null before they use the record.
    return m.firstOutputPort < deviceState.outputCount ? &m : nullptr;
}

} // namespace

SwitcherBuilt buildReadMultiview(quint32 entry)
{
    const MultiviewRecord *m = liveMultiview(entry);
    if (!m)
        return {};
    quint8 p[2] = {lo(m->firstOutputPort)};
    return buildRow(SwitcherCommand::ReadMultiview, p, sizeof p);
}

SwitcherBuilt buildSetMultiviewWindow(quint32 entry, quint8 windowCount, quint32 window, const MultiviewWindow &w)
{
    const MultiviewRecord *m = liveMultiview(entry);
    if (!m)
        return {};
    // The window's state is sent as a whole: status and layer in bytes 4 and 5, four 16-bit
    // geometry values in bytes 6 to 13, and the crop as single bytes in 14 to 17.
    quint8 p[18] = {lo(m->firstOutputPort), 0, windowCount, lo(window), w.status, w.layer};
    put16(p + 6, w.x);
    put16(p + 8, w.y);
    put16(p + 10, w.width);
    put16(p + 12, w.height);
    p[14] = w.cropX;
    p[15] = w.cropY;
    p[16] = w.cropWidth;
    p[17] = w.cropHeight;
    return buildRow(SwitcherCommand::SetMultiviewWindow, p, sizeof p);
}

SwitcherBuilt buildSetMultiviewWindowGeometry(quint32 entry, quint8 windowCount, quint32 window,
                                              const MultiviewWindow &w)
{
    const MultiviewRecord *m = liveMultiview(entry);
    if (!m)
        return {};
    // Without status and layer the geometry moves up to byte 4, two places earlier than in the
    // full window command, so the offsets of the two cannot be exchanged.
    quint8 p[12] = {lo(m->firstOutputPort), 0, windowCount, lo(window)};
    put16(p + 4, w.x);
    put16(p + 6, w.y);
    put16(p + 8, w.width);
    put16(p + 10, w.height);
    return buildRow(SwitcherCommand::SetMultiviewWindowGeometry, p, sizeof p);
}

SwitcherBuilt buildSetMultiviewWindowLayer(quint32 entry, quint8 windowCount, quint32 window, quint8 layer)
{
    const MultiviewRecord *m = liveMultiview(entry);
    if (!m)
        return {};
    quint8 p[5] = {lo(m->firstOutputPort), 0, windowCount, lo(window), layer};
    return buildRow(SwitcherCommand::SetMultiviewWindowLayer, p, sizeof p);
}

SwitcherBuilt buildSetMultiviewWindowStatus(quint32 entry, quint8 windowCount, quint32 window, quint8 status)
{
    const MultiviewRecord *m = liveMultiview(entry);
    if (!m)
        return {};
    quint8 p[5] = {lo(m->firstOutputPort), 0, windowCount, lo(window), status};
    return buildRow(SwitcherCommand::SetMultiviewWindowStatus, p, sizeof p);
}

SwitcherBuilt buildSetMultiviewAudio(quint32 entry, quint8 audioSource)
{
    const MultiviewRecord *m = liveMultiview(entry);
    if (!m)
        return {};
    quint8 p[3] = {lo(m->firstOutputPort), 0, audioSource};
    return buildRow(SwitcherCommand::SetMultiviewAudio, p, sizeof p);
}

static constexpr quint32 kAllPorts = 255;

SwitcherBuilt buildReadOsdText(quint32 port, quint8 outputSide)
{
    quint8 p[2] = {lo(port)};
    // The side is expressed by the choice of row; this builder itself writes only the port.
    return buildRow(outputSide ? SwitcherCommand::ReadOsdTextOutput : SwitcherCommand::ReadOsdTextInput, p,
                    sizeof p);
}

SwitcherBuilt buildWriteOsdText(quint32 port, quint8 outputSide, const quint8 *text, quint32 length)
{
    // An empty text is accepted and sends the port and side bytes alone.
    if (length > SwitcherBounds::kMaxOsdTextBytes || (length && !text))
        return {};
    quint8 p[SwitcherBounds::kMaxPayload] = {};
    p[0] = lo(port);
    p[1] = flag(outputSide);
    if (length)
        std::memcpy(p + 2, text, length);
    // The low byte is compared because that is what goes out in byte 0. A port argument of 511
    // therefore also takes the all-ports row, matching the 255 in the frame.
    const SwitcherCommand id = lo(port) == kAllPorts
        ? SwitcherCommand::WriteOsdTextAllPorts
        : (outputSide ? SwitcherCommand::WriteOsdTextOutput : SwitcherCommand::WriteOsdTextInput);
    return buildRow(id, p, 2 + length);
}

SwitcherBuilt buildReadOsdAttributes(quint32 port, quint8 outputSide)
{
    // Bit 7 marks the read: 0x80 for an input and 0x81 for an output, where the write puts 0 or 1
    // in the same byte.
    quint8 p[16] = {lo(port), quint8(0x80 + flag(outputSide))};
    return buildRow(SwitcherCommand::ReadOsdAttributes, p, sizeof p);
}

SwitcherBuilt buildWriteOsdAttributes(quint32 port, quint8 outputSide, const quint8 *attributes, quint32 length)
{
    // A missing or too short attribute block is refused and not filled up. Accepted bytes start at
    // payload byte 3, and byte 2 is left to the row.
    if (!attributes || length < SwitcherBounds::kMinOsdAttributeBytes
        || length > SwitcherBounds::kMaxOsdAttributeBytes)
        return {};
    quint8 p[SwitcherBounds::kMaxPayload] = {};
    p[0] = lo(port);
    p[1] = flag(outputSide);
    std::memcpy(p + 3, attributes, length);
    const SwitcherCommand id =
        lo(port) == kAllPorts ? SwitcherCommand::WriteOsdAttributesAllPorts : SwitcherCommand::WriteOsdAttributes;
    return buildRow(id, p, 3 + length);
}

SwitcherBuilt buildSetOsdStatus(quint32 port, quint8 outputSide, quint32 status)
{
    quint8 p[4] = {lo(port), flag(outputSide), 0, lo(status)};
    return buildRow(SwitcherCommand::SetOsdStatus, p, sizeof p);
}

SwitcherBuilt buildOsdLabelResetOrSync(quint8 mode, quint32 value)
{
    quint8 p[2] = {mode, lo(value)};
    // Mode 0 takes the reset row, and every other mode takes the sync row.
    return buildRow(mode == 0 ? SwitcherCommand::OsdLabelReset : SwitcherCommand::OsdLabelSync, p, sizeof p);
}

SwitcherBuilt buildReadPreviewSource()
{
    quint8 p[3] = {};
    return buildRow(SwitcherCommand::ReadPreviewSource, p, sizeof p);
}

SwitcherBuilt buildSetPreviewSource(quint32 source)
{
    quint8 p[3] = {};
    // The source is a 16-bit number in bytes 1 and 2, so values above 255 are kept; source 258 is
    // sent as 01 02.
    put16(p + 1, source);
    return buildRow(SwitcherCommand::SetPreviewSource, p, sizeof p);
}

// Function 0 is a serial data line that does not wait: the next line follows
// after the operator's delay. Functions 1 to 3 (I/O inputs, I/O outputs,
// relays) wait for the device's answer.
SwitcherBuilt buildPeripheralPort(quint32 port, quint8 byte1, quint8 function, const quint8 *data, quint8 length,
                       quint32 gapMs)
{
    if (length > SwitcherBounds::kMaxPeripheralData || (length && !data))
        return {};
    quint8 p[3 + SwitcherBounds::kMaxPeripheralData] = {lo(port), byte1, function};
    if (length)
        std::memcpy(p + 3, data, length);
    // gapMs has an effect only on this path; the waiting functions below ignore it. The length
    // adds the three leading bytes to the data, so 5 data bytes make a payload of 8.
    if (function == 0)
        return buildRow(SwitcherCommand::PeripheralSerialData, p, 3u + length, gapMs);
    return buildRow(SwitcherCommand::PeripheralFunction, p, 3u + length);
}
