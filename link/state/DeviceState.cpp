/*
 * Holds the one copy of the device's state and gives it two faces. Functions in namespace record
 * change it through mutable references, while the global names below are const references and
 * accessors onto the same storage, so a reader sees a write at once. Index clamping sits in the
 * record accessors, and the global ones forward to them. Most of the remaining logic resets parts
 * of the state or keeps the multiview table packed, with its live entries at the head and
 * multiviewCount equal to their number.
 */
#include "link/state/DeviceState.h"
#include "link/state/write/DeviceRecord.h"

#include <algorithm>
#include <cstring>

namespace record {

DeviceState deviceState;
WallLayout wallLayout;
quint32 routeTable[DeviceLimits::kPorts];

EdidTransferRecord edidTransfer;
MultiPanelBatchRecord multiPanelBatch;
SyncFlagsRecord syncFlags;

// resetDeviceState zeroes these counts, so it has to run before this call for the start values to
// survive. The maximum counts are left alone.
void setStartCounts()
{
    deviceState.inputCount = DeviceLimits::kStartPorts;
    deviceState.outputCount = DeviceLimits::kStartPorts;
}

// Taking a reference keeps an array's full type: for routeTable, sizeof v covers all 160 entries
// instead of one pointer.
template <typename T>
static void zero(T &v)
{
    static_assert(std::is_trivially_copyable<T>::value, "only plain records are cleared bytewise");
    std::memset(static_cast<void *>(&v), 0, sizeof v);
}

// Clamping hides a bad index instead of reporting it: a write through port 200 lands in record
// 159. A caller that must not touch the last record has to check the range first.
InputPortState &inputPort(quint32 port) { return deviceState.inputPortStates[portIndex(port)]; }
OutputPortState &outputPort(quint32 port) { return deviceState.outputPortStates[portIndex(port)]; }
MultiviewRecord &multiviewEntry(quint32 entry) { return deviceState.multiviewTable[multiviewIndex(entry)]; }
MultiviewWindow &multiviewWindow(quint32 entry, quint32 window)
{
    return multiviewEntry(entry).windows[windowIndex(window)];
}
OsdPortState &osdPort(bool outputSide, quint32 port)
{
    return deviceState.osdPortStates[osdIndex(outputSide, port)];
}
WallCellRecord &wallCell(quint32 index) { return wallLayout.wallCells[wallIndex(index)]; }
quint32 &routedInputOf(quint32 output) { return routeTable[portIndex(output)]; }
ScenePollingGroup &scenePollingGroup(quint32 group)
{
    return deviceState.scenePollingGroups[limitIndex(group, DeviceLimits::kScenePollingGroups)];
}
qint32 &audioCrosspoint(quint32 input, quint32 output)
{
    const quint32 i = limitIndex(input, DeviceLimits::kAudioInputs);
    const quint32 j = limitIndex(output, DeviceLimits::kAudioOutputs);
    // The input varies fastest: input 2 to output 3 is 2 + 7 * 3 = 23, and the last crosspoint is
    // 6 + 7 * 5 = 41. Both indexes are limited before they are combined, so an oversized input
    // cannot spill into the next output's row.
    return deviceState.audioCard.audioMatrix[i + DeviceLimits::kAudioInputs * j];
}
AudioInputState &audioInput(quint32 input)
{
    return deviceState.audioCard.audioInputs[limitIndex(input, DeviceLimits::kAudioInputs)];
}
AudioOutputState &audioOutput(quint32 output)
{
    return deviceState.audioCard.audioOutputs[limitIndex(output, DeviceLimits::kAudioOutputs)];
}

// Counts are cut to the table sizes here, so loops that run up to a stored count stay inside the
// tables.
void setDeviceCounts(quint32 inputs, quint32 outputs, quint32 maxInputs, quint32 maxOutputs,
                     quint32 scenes)
{
    deviceState.inputCount = std::min(inputs, DeviceLimits::kPorts);
    deviceState.outputCount = std::min(outputs, DeviceLimits::kPorts);
    deviceState.maxInputCount = std::min(maxInputs, DeviceLimits::kPorts);
    deviceState.maxOutputCount = std::min(maxOutputs, DeviceLimits::kPorts);
    deviceState.sceneCount = std::min(scenes, DeviceLimits::kScenes);
}

// The EDID transfer and the multi-panel batch are not touched. Zeroed multiview entries carry
// firstOutputPort 0, which names output 0 and not a free entry; resetMultiviewTable writes the 255
// marker.
void resetDeviceState()
{
    zero(syncFlags);
    zero(deviceState);
    zero(wallLayout);
    zero(routeTable);
}

// Stored device data and stopRequested keep their values; just these two progress flags go back to
// 0.
void forgetIdentification()
{
    syncFlags.identified = 0;
    syncFlags.multiviewListFilled = 0;
}

// Frees entries 0 to 39 and leaves the scratch half untouched, which updateMultiviewEntries relies
// on while it compacts the table. Pass false to keep multiviewCount.
void resetMultiviewTable(bool resetCount)
{
    for (quint32 e = 0; e < DeviceLimits::kMultiviewCards; ++e) {
        MultiviewRecord &m = deviceState.multiviewTable[e];
        zero(m);
        m.cardType = DeviceLimits::kFreeMultiviewPort;
        m.firstOutputPort = DeviceLimits::kFreeMultiviewPort;
        m.width = 3840;
        m.height = 2160;
        // Follows the default width: 3840 / 20 = 192.
        m.minWindowSize = m.width / 20;
        for (quint32 k = 0; k < DeviceLimits::kMultiviewWindows; ++k) {
            MultiviewWindow &w = m.windows[k];
            w.id = quint8(k);
            w.layer = quint8(k);
            // Crop sizes are percentages, so 100 by 100 at offset 0 shows the whole source.
            w.cropWidth = 100;
            w.cropHeight = 100;
        }
    }
    if (resetCount)
        deviceState.multiviewCount = 0;
}

void resetAudioStates(bool inputs)
{
    if (inputs)
        zero(deviceState.audioCard.audioInputs);
    else
        zero(deviceState.audioCard.audioOutputs);
}

void resetAudioMatrix()
{
    zero(deviceState.audioCard.audioMatrix);
}

// The bind setting outlives a port reset, so it is saved around the bytewise clear.
static void clearInput(InputPortState &s)
{
    const quint8 keptBind = s.bind;
    zero(s);
    s.bind = keptBind;
}

void resetPortStates(bool input, quint8 port)
{
    // 255 selects the whole side. Other values go through the clamping accessor, so 200 would
    // clear port 159.
    if (port == 255) {
        for (quint32 p = 0; p < DeviceLimits::kPorts; ++p) {
            if (input)
                clearInput(deviceState.inputPortStates[p]);
            else
                zero(deviceState.outputPortStates[p]);
        }
        return;
    }
    if (input)
        clearInput(inputPort(port));
    else
        zero(outputPort(port));
}


void resetWallCells() { ::resetWallCells(wallLayout); }

void copyMultiviewEntry(quint32 dest, quint32 src)
{
    // Out-of-range entries are refused, not clamped, since clamping would overwrite entry 79.
    if (dest >= DeviceLimits::kMultiviewEntries || src >= DeviceLimits::kMultiviewEntries)
        return;
    deviceState.multiviewTable[dest] = deviceState.multiviewTable[src];
}

// Duplicates are not filtered out. The limit of 160 also keeps the quint8 counter from wrapping.
bool appendMultiPanelOutput(quint8 output)
{
    if (multiPanelCount >= DeviceLimits::kMultiPanelOutputs)
        return false;
    multiPanelOutputs[multiPanelCount++] = output;
    return true;
}

void linkWentDown()
{
    // The images stay: the EDID dialog shows the last one read.
    edidTransfer.readBusy = 0;
    edidTransfer.writeBusy = 0;
    zero(multiPanelBatch);
}

// Brings the table in line with one output's multiview flag. Returns true when an entry was added
// or removed, and false when nothing changed or just the card type was refreshed.
bool updateMultiviewEntries(quint32 output)
{
    using DeviceLimits::kFreeMultiviewPort;
    using DeviceLimits::kMultiviewCards;
    const OutputPortState &state = outputPort(output);
    // The accessor has already clamped the index, so an output of 160 reads record 159 and is
    // turned away here by the range test. Groups start at multiples of four, so output 6 is
    // rejected too.
    if (!isMultiviewBoard(state.boardKind) || output % 4 != 0 || output >= DeviceLimits::kPorts)
        return false;
    quint32 &count = deviceState.multiviewCount;
    count = std::min(count, kMultiviewCards);

    if (state.flags & OutputPortState::FlagMultiview) {
        for (quint32 e = 0; e < count; ++e) {
            MultiviewRecord &entry = multiviewEntry(e);
            if (entry.firstOutputPort == output) {
                entry.cardType = state.boardKind;
                return false;
            }
        }
        // One entry per group of four outputs: 40 hold every group of the
        // largest device, so a full table has no group left to add.
        if (count >= kMultiviewCards)
            return false;
        // The first slot past the live entries is the next free one, because removal leaves no
        // gaps.
        MultiviewRecord &entry = multiviewEntry(count);
        entry.cardType = state.boardKind;
        entry.firstOutputPort = output;
        ++count;
        return true;
    }

    bool removed = false;
    // Scans all 40 card slots, not just the first count, so a stray entry for this output is freed
    // as well.
    for (quint32 e = 0; e < kMultiviewCards; ++e) {
        MultiviewRecord &entry = multiviewEntry(e);
        if (entry.firstOutputPort != output)
            continue;
        entry.cardType = kFreeMultiviewPort;
        entry.firstOutputPort = kFreeMultiviewPort;
        // The count is unsigned, and decrementing it at 0 would wrap.
        if (count > 0)
            --count;
        removed = true;
    }
    if (!removed)
        return false;
    // Close the gap: the live entries move up in their order, through the
    // scratch half of the table.
    for (quint32 e = 0; e < kMultiviewCards; ++e)
        copyMultiviewEntry(kMultiviewCards + e, e);
    // The copy must be complete before this wipes the card half. The count is kept because it
    // bounds the refill below.
    resetMultiviewTable(false);
    quint32 filled = 0;
    for (quint32 e = 0; e < kMultiviewCards && filled < count; ++e) {
        // With outputs 0, 4 and 8 listed and 4 removed, the scratch half holds 0, 255, 8. The free
        // entry is skipped and the card half becomes 0, 8 with a count of 2.
        if (multiviewEntry(kMultiviewCards + e).firstOutputPort != kFreeMultiviewPort)
            copyMultiviewEntry(filled++, kMultiviewCards + e);
    }
    return true;
}

} // namespace record

// The read-only views of the record.
const DeviceState &deviceState = record::deviceState;
// These references bind to objects with static storage and are constant-initialized, so they are
// usable even while other globals are being constructed.
const WallLayout &wallLayout = record::wallLayout;
const quint32 (&routeTable)[DeviceLimits::kPorts] = record::routeTable;
const EdidTransferRecord &edidTransfer = record::edidTransfer;
const MultiPanelBatchRecord &multiPanelBatch = record::multiPanelBatch;
const SyncFlagsRecord &syncFlags = record::syncFlags;
// Array references keep the length in the type, so sizeof edidBuffer is 256.
const quint8 (&edidBuffer)[DeviceLimits::kEdidBytes] = record::edidTransfer.buffer;
const quint8 (&edidReadBuffer)[DeviceLimits::kEdidBytes] = record::edidTransfer.readBuffer;
const quint8 &edidReadOffset = record::edidTransfer.readOffset;
const quint8 &edidWriteOffset = record::edidTransfer.writeOffset;
const quint8 &edidReadBusy = record::edidTransfer.readBusy;
const quint8 &edidWriteBusy = record::edidTransfer.writeBusy;
const quint8 (&multiPanelOutputs)[DeviceLimits::kMultiPanelOutputs] = record::multiPanelBatch.outputs;
const quint8 &multiPanelCount = record::multiPanelBatch.count;
const quint8 &multiPanelReplies = record::multiPanelBatch.replies;
const quint8 &multiPanelBusy = record::multiPanelBatch.busy;
const quint8 &deviceIdentified = record::syncFlags.identified;
const quint8 &stopSyncRequested = record::syncFlags.stopRequested;
const quint8 &multiviewListFilled = record::syncFlags.multiviewListFilled;

const InputPortState &inputPort(quint32 port) { return record::inputPort(port); }
const OutputPortState &outputPort(quint32 port) { return record::outputPort(port); }
const MultiviewRecord &multiviewEntry(quint32 entry) { return record::multiviewEntry(entry); }
const MultiviewWindow &multiviewWindow(quint32 entry, quint32 window) { return record::multiviewWindow(entry, window); }
const OsdPortState &osdPort(bool outputSide, quint32 port) { return record::osdPort(outputSide, port); }
const WallCellRecord &wallCell(quint32 index) { return record::wallCell(index); }
// Returned by value, unlike the record version, whose reference lets the caller change the route.
quint32 routedInputOf(quint32 output) { return record::routedInputOf(output); }
const ScenePollingGroup &scenePollingGroup(quint32 group) { return record::scenePollingGroup(group); }
qint32 audioCrosspoint(quint32 input, quint32 output) { return record::audioCrosspoint(input, output); }
const AudioInputState &audioInput(quint32 input) { return record::audioInput(input); }
const AudioOutputState &audioOutput(quint32 output) { return record::audioOutput(output); }

void resetWallCells(WallLayout &wall)
{
    // Resets all 160 cells whatever the wall's current size.
    for (quint32 i = 0; i < DeviceLimits::kWallCells; ++i) {
        WallCellRecord &c = wall.wallCells[i];
        record::zero(c);
        c.cellOutput = i;
    }
    wall.wallRows = 0;
    wall.wallColumns = 0;
    wall.wallCellCount = 0;
}

bool anyOutputHasOsd()
{
    // Flags beyond the current output count are ignored, and with a count of 0 the answer is
    // false.
    const quint32 n = std::min(deviceState.outputCount, DeviceLimits::kPorts);
    for (quint32 p = 0; p < n; ++p) {
        if (deviceState.outputPortStates[p].flags & OutputPortState::FlagCanShowOsd)
            return true;
    }
    return false;
}
