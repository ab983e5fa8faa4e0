#pragma once

#include "link/state/DeviceState.h"

// The writable device record and the functions that change it. Only the
// reply decoders (link/decode) and the link (link/transport) include this:
// they write what the switcher reported, start and end the multi-step
// exchanges, and empty the record when the link ends. Pages, the main window
// and the decoder-box windows see the record through the read-only views of
// DeviceState.h; cmake/layers.txt keeps this folder out of their reach.
namespace record {

extern DeviceState deviceState;
extern WallLayout wallLayout;
extern quint32 routeTable[DeviceLimits::kPorts];
extern EdidTransferRecord edidTransfer;
extern MultiPanelBatchRecord multiPanelBatch;
extern SyncFlagsRecord syncFlags;

inline quint8 (&edidBuffer)[DeviceLimits::kEdidBytes] = edidTransfer.buffer;
inline quint8 (&edidReadBuffer)[DeviceLimits::kEdidBytes] = edidTransfer.readBuffer;
inline quint8 &edidReadOffset = edidTransfer.readOffset;
inline quint8 &edidWriteOffset = edidTransfer.writeOffset;
inline quint8 &edidReadBusy = edidTransfer.readBusy;
inline quint8 &edidWriteBusy = edidTransfer.writeBusy;
inline quint8 (&multiPanelOutputs)[DeviceLimits::kMultiPanelOutputs] = multiPanelBatch.outputs;
inline quint8 &multiPanelCount = multiPanelBatch.count;
inline quint8 &multiPanelReplies = multiPanelBatch.replies;
inline quint8 &multiPanelBusy = multiPanelBatch.busy;
inline quint8 &deviceIdentified = syncFlags.identified;
inline quint8 &stopSyncRequested = syncFlags.stopRequested;
inline quint8 &multiviewListFilled = syncFlags.multiviewListFilled;

// The limited accessors (DeviceState.h), writable.
InputPortState &inputPort(quint32 port);
OutputPortState &outputPort(quint32 port);
MultiviewRecord &multiviewEntry(quint32 entry);
MultiviewWindow &multiviewWindow(quint32 entry, quint32 window);
OsdPortState &osdPort(bool outputSide, quint32 port);
WallCellRecord &wallCell(quint32 index);
quint32 &routedInputOf(quint32 output);
ScenePollingGroup &scenePollingGroup(quint32 group);
qint32 &audioCrosspoint(quint32 input, quint32 output);
AudioInputState &audioInput(quint32 input);
AudioOutputState &audioOutput(quint32 output);

// Adds an output to the batch list; false when the list is full.
bool appendMultiPanelOutput(quint8 output);

// Stores the counts of an identification reply, each limited to what the
// tables hold (ports 160, scenes 30).
void setDeviceCounts(quint32 inputs, quint32 outputs, quint32 maxInputs, quint32 maxOutputs,
                     quint32 scenes);

// Before the first identification the pages are laid out for 16 inputs and
// 16 outputs: the link sets these counts when it is made, before the pages.
void setStartCounts();

// Clears every DeviceState field, the wall layout, the route table and the
// flags deviceIdentified, stopSyncRequested and multiviewListFilled. Leaves
// the EDID transfer and the multi-panel batch alone.
void resetDeviceState();
// The device changed under the link (a factory reset): its next
// identification answer counts as the first of a connection, so the pages
// rebuild and read everything again, the multiview list included. Stop Sync
// stays as it was pressed.
void forgetIdentification();
// Entries 0..39 take their defaults; 40..79 (the compaction scratch half) stay.
void resetMultiviewTable(bool resetCount);
// true: the seven audio inputs become 0; false: the six audio outputs.
void resetAudioStates(bool inputs);
void resetAudioMatrix();
// port 255: every record of that side; otherwise that record (limited to 159).
// Input records keep their bind flag.
void resetPortStates(bool input, quint8 port);
// The record's wall: cell i shows output i, everything else 0, size 0 x 0.
void resetWallCells();
// Copies entry src onto dest when both are below 80; otherwise nothing.
void copyMultiviewEntry(quint32 dest, quint32 src);
// Keeps multiviewTable in step with an output's multiview flag after the
// reply decoder stored its port information, type, format or mode. Only
// outputs of a multiview board at a multiple of 4 take part. A card that
// goes closes its gap: the live entries move up in their order through the
// scratch half. Returns true when an entry was added or removed (the
// multiview page must refresh its list).
bool updateMultiviewEntries(quint32 output);

// The link went down (operator disconnect or a dropped connection): no reply
// will come for a running EDID transfer or multi-panel batch, so both are
// ended here. (The network-module list stays, see ModuleSearch.) Called by
// SwitcherLink::closeLink together with resetDeviceState.
void linkWentDown();

} // namespace record
