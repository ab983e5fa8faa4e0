#pragma once

#include <QtGlobal>

#include <type_traits>

// Everything the switcher reported about itself. The reply decoders fill these
// records, the command builders read stored values and counts from them and the
// pages refresh from them. They live in the GUI thread only: no locks.
//
// Every index into one of these fixed-size tables goes through the limit
// helpers below: an index at or beyond the table size addresses the last
// entry. A reply naming port 200 therefore updates record 159, never memory
// outside the table.

namespace DeviceLimits {
constexpr quint32 kPorts = 160;               // inputs, outputs, route table
constexpr quint32 kStartPorts = 16;           // inputs and outputs before the first identification
constexpr quint32 kScenes = 30;
constexpr quint32 kMultiviewEntries = 80;     // 0..39 cards, 40..79 scratch half
constexpr quint32 kMultiviewCards = 40;
constexpr quint32 kMultiviewWindows = 4;
constexpr quint32 kOsdEntries = 320;          // outputs at port, inputs at 160 + port
constexpr quint32 kOsdTextBytes = 898;
constexpr quint32 kOsdTextStoredMax = 800;    // the most the OSD text ever holds
constexpr quint32 kWallCells = 160;
constexpr quint32 kDeviceConfigBytes = 1048576;
constexpr quint32 kDeviceConfigPacketBytes = 240;
constexpr quint32 kDeviceConfigMaxPackets = 65535; // the packet count travels in 16 bits
constexpr quint32 kScenePollingGroups = 10;
constexpr quint32 kEdidBytes = 256;
constexpr quint32 kEdidChunkBytes = 16;
constexpr quint32 kEdidLastChunkOffset = kEdidBytes - kEdidChunkBytes; // 0xF0
constexpr quint32 kMultiPanelOutputs = 160;
constexpr quint32 kAudioInputs = 7;
constexpr quint32 kAudioOutputs = 6;
constexpr quint32 kAudioCrosspoints = kAudioInputs * kAudioOutputs; // 42
constexpr qint32 kAudioSensitivityMax = 8;
constexpr quint32 kBoundInputs = 80;          // inputs carried by the bind table command
constexpr quint32 kFreeMultiviewPort = 255;   // firstOutputPort / cardType of a free entry
}

// Index of entry i in a table of n entries, limited to the last entry.
constexpr quint32 limitIndex(quint32 i, quint32 n) { return i < n ? i : n - 1; }
constexpr quint32 portIndex(quint32 port) { return limitIndex(port, DeviceLimits::kPorts); }
constexpr quint32 multiviewIndex(quint32 e) { return limitIndex(e, DeviceLimits::kMultiviewEntries); }
constexpr quint32 windowIndex(quint32 w) { return limitIndex(w, DeviceLimits::kMultiviewWindows); }
constexpr quint32 wallIndex(quint32 c) { return limitIndex(c, DeviceLimits::kWallCells); }
// OSD record of a port: outputs at 0..159, inputs at 160..319. The port is
// limited first, so an output port never lands in the input half.
constexpr quint32 osdIndex(bool outputSide, quint32 port)
{
    return outputSide ? portIndex(port) : DeviceLimits::kPorts + portIndex(port);
}
// An audio input sensitivity reported by the device, limited to 0..8.
constexpr qint32 limitSensitivity(qint32 v)
{
    return v < 0 ? 0 : (v > DeviceLimits::kAudioSensitivityMax ? DeviceLimits::kAudioSensitivityMax : v);
}

struct InputPortState
{
    quint32 boardKind;
    quint32 inputType;
    quint32 signalWidth;       // 0: no signal
    quint32 signalHeight;
    quint8 signalInterlaced;
    quint32 signalRate;
    quint32 secondWidth;
    quint32 secondHeight;
    quint8 secondInterlaced;
    quint32 secondRate;
    quint32 inputFormat;
    quint32 audioSelect;
    quint8 bind;
    quint32 edidMode;
};

struct OutputPortState
{
    enum : quint32 { FlagCanShowOsd = 0x01, FlagMultiview = 0x02 };
    quint32 boardKind;
    quint32 flags;
    quint32 outputType;
    quint32 signalWidth;
    quint32 signalHeight;
    quint8 signalInterlaced;
    quint32 signalRate;
    quint32 formatIndex;
    quint32 rotation;
    quint8 mute;
    quint8 freeze;
    quint8 black;
    quint32 outputMode;        // 0 normal, otherwise multiview
    quint32 userWidth;         // held only while a multi-panel batch runs
    quint32 userHeight;
};

struct ExpandInputCard
{
    quint32 inputNumber;       // the input number by which routeTable names the card
    quint32 feedOutputPort;    // the output that feeds the card
    quint32 previewSource;     // 16 bits used
};

struct AudioInputState
{
    float volumeDb;
    quint8 mute;
    quint8 phantom;
    qint32 sensitivity;        // 0..8
};

struct AudioOutputState
{
    float volumeDb;
    quint8 mute;
};

struct AudioCard
{
    quint32 in7FeedOutputPort;
    quint8 presetLoadPending;
    qint32 audioMatrix[DeviceLimits::kAudioCrosspoints]; // input i to output j at i + 7 * j
    AudioInputState audioInputs[DeviceLimits::kAudioInputs];
    AudioOutputState audioOutputs[DeviceLimits::kAudioOutputs];
};

struct MultiviewWindow
{
    quint8 id;
    quint8 status;             // 0 off, 1 on
    quint8 layer;
    quint32 x, y, width, height;
    quint8 cropX, cropY, cropWidth, cropHeight; // percent of the source
};

struct MultiviewRecord
{
    quint32 cardType;          // 1, 4 or 9; 255 a free entry
    quint32 firstOutputPort;   // 255 none
    quint32 width, height;
    quint32 minWindowSize;     // width / 20
    quint8 windowCount;        // 0..4
    quint8 audioSource;        // 0 mute, 1..4 window 1..4
    MultiviewWindow windows[DeviceLimits::kMultiviewWindows];
};

struct OsdPortState
{
    quint8 status;             // 0 OFF, 1 Label, 2 Subtitle
    quint32 transparency;
    quint8 textColor;
    quint8 backgroundColor;
    quint8 font;
    quint8 fontSize;
    quint8 positionMode;       // 0 relative, otherwise absolute
    quint8 horizontal;
    quint8 vertical;
    quint32 x, y;
    quint8 text[DeviceLimits::kOsdTextBytes]; // GBK, at most 800 bytes stored
    quint8 textLengthHigh;
    quint8 textLengthLow;
};

// One scene-polling group exactly as it sits in baseSP.bin (34 bytes).
struct ScenePollingGroup
{
    quint8 members[DeviceLimits::kScenes]; // scene + 1 when in the group, 0 when not
    quint8 pollingSeconds[4];              // big-endian

    quint32 seconds() const
    {
        return quint32(pollingSeconds[0]) << 24 | quint32(pollingSeconds[1]) << 16
            | quint32(pollingSeconds[2]) << 8 | pollingSeconds[3];
    }
    void setSeconds(quint32 s)
    {
        pollingSeconds[0] = quint8(s >> 24);
        pollingSeconds[1] = quint8(s >> 16);
        pollingSeconds[2] = quint8(s >> 8);
        pollingSeconds[3] = quint8(s);
    }
};
static_assert(sizeof(ScenePollingGroup) == 34, "baseSP.bin holds 34 bytes per group");

struct DeviceState
{
    quint32 inputCount;        // at most 160; 0 until the identification reply sets it
    quint32 outputCount;       // at most 160
    quint32 maxInputCount;
    quint32 maxOutputCount;
    quint32 sceneCount;        // at most 30
    quint32 deviceCapabilities[4]; // element 0 equal to 0: the device has OSD
    quint8 allBindOn;
    quint8 reportOn;
    quint8 irOn;
    quint8 nAdd1BackupOn;
    quint32 expandInputCount;  // 0 or 1
    quint32 audioProcessorCount; // 0 or 1
    quint32 multiviewCount;    // live entries at the head of multiviewTable, 0..40
    quint8 osdSupported;
    InputPortState inputPortStates[DeviceLimits::kPorts];
    OutputPortState outputPortStates[DeviceLimits::kPorts];
    ExpandInputCard expandInputCard;
    AudioCard audioCard;
    MultiviewRecord multiviewTable[DeviceLimits::kMultiviewEntries];
    OsdPortState osdPortStates[DeviceLimits::kOsdEntries];
    quint8 deviceConfigState;  // 1 reading, 2 importing, 4 done, 0x80 failed
    quint32 deviceConfigTotal;
    quint32 deviceConfigIndex;
    quint8 deviceConfigBuffer[DeviceLimits::kDeviceConfigBytes]; // packet k at k * 240
    quint32 deviceConfigSize;
    ScenePollingGroup scenePollingGroups[DeviceLimits::kScenePollingGroups];
};

struct CellRect
{
    qint32 x, y, width, height;
};

// Used two ways: by cell number for the cell's own fields (cellRect,
// cellOutput) and by output number for that output's splice fields.
struct WallCellRecord
{
    CellRect cellRect;         // by cell
    quint8 spliced;            // by output
    quint8 singleExit;
    CellRect singleExitFrame;
    quint32 routedInput;
    quint32 cellOutput;        // by cell
    quint32 bezelLeft, bezelRight, bezelTop, bezelBottom;
    CellRect spliceFrame;
    quint32 topLeftCell;
    quint32 spliceRowPosition, spliceColumnPosition; // 1-based
    quint32 spliceRows, spliceColumns;
    quint8 syncLock;
    quint8 screenAngle;        // 0..3
};

struct WallLayout
{
    quint32 wallRows;
    quint32 wallColumns;
    quint32 wallCellCount;     // rows x columns
    WallCellRecord wallCells[DeviceLimits::kWallCells];
};

static_assert(std::is_trivially_copyable<DeviceState>::value, "DeviceState is cleared bytewise");
static_assert(std::is_trivially_copyable<WallLayout>::value, "WallLayout is cleared bytewise");

// What the rest of the program sees of the record: read-only views. Only the
// reply decoders and the link write it, through link/state/write/DeviceRecord.h
// (namespace record), which no page, window or decoder-box window may include
// (cmake/layers.txt).
extern const DeviceState &deviceState;
extern const WallLayout &wallLayout;
extern const quint32 (&routeTable)[DeviceLimits::kPorts];

// EDID transfer (shared with the EDID dialog and the EDID reply decoder).
struct EdidTransferRecord
{
    quint8 buffer[DeviceLimits::kEdidBytes];     // image being written
    quint8 readBuffer[DeviceLimits::kEdidBytes]; // image being read
    quint8 readOffset;  // offset of the next 16-byte chunk
    quint8 writeOffset;
    quint8 readBusy;
    quint8 writeBusy;
};

// Multi-panel batch: the outputs whose user-defined resolution is collected.
struct MultiPanelBatchRecord
{
    quint8 outputs[DeviceLimits::kMultiPanelOutputs];
    quint8 count;
    quint8 replies;
    quint8 busy;
};

// Where a connection's synchronisation stands.
struct SyncFlagsRecord
{
    quint8 identified;        // the first identification answer was taken
    quint8 stopRequested;     // Stop Sync pressed
    quint8 multiviewListFilled;
};

static_assert(std::is_trivially_copyable<EdidTransferRecord>::value, "cleared bytewise");
static_assert(std::is_trivially_copyable<MultiPanelBatchRecord>::value, "cleared bytewise");
static_assert(std::is_trivially_copyable<SyncFlagsRecord>::value, "cleared bytewise");

extern const EdidTransferRecord &edidTransfer;
extern const MultiPanelBatchRecord &multiPanelBatch;
extern const SyncFlagsRecord &syncFlags;

// The names the rest of the program reads, kept as references into the records.
extern const quint8 (&edidBuffer)[DeviceLimits::kEdidBytes];
extern const quint8 (&edidReadBuffer)[DeviceLimits::kEdidBytes];
extern const quint8 &edidReadOffset;
extern const quint8 &edidWriteOffset;
extern const quint8 &edidReadBusy;
extern const quint8 &edidWriteBusy;
extern const quint8 (&multiPanelOutputs)[DeviceLimits::kMultiPanelOutputs];
extern const quint8 &multiPanelCount;
extern const quint8 &multiPanelReplies;
extern const quint8 &multiPanelBusy;

extern const quint8 &deviceIdentified;
extern const quint8 &stopSyncRequested;
extern const quint8 &multiviewListFilled;

// Limited accessors: each limits its index to the last entry of its table.
// Outside this file, an index taken from a frame, a file or the operator is
// used either through one of these or right after a check against the
// table's size that returns early (the reply decoder checks every port and
// entry it reads before it writes a record); a loop bounded by a table's own
// size indexes it directly. The writers' own accessors, of the same names,
// are in namespace record.
const InputPortState &inputPort(quint32 port);
const OutputPortState &outputPort(quint32 port);
const MultiviewRecord &multiviewEntry(quint32 entry);
const MultiviewWindow &multiviewWindow(quint32 entry, quint32 window);
const OsdPortState &osdPort(bool outputSide, quint32 port);
const WallCellRecord &wallCell(quint32 index);
quint32 routedInputOf(quint32 output);
const ScenePollingGroup &scenePollingGroup(quint32 group);
qint32 audioCrosspoint(quint32 input, quint32 output);
const AudioInputState &audioInput(quint32 input);
const AudioOutputState &audioOutput(quint32 output);

// Cell i shows output i, everything else 0, wall size 0 x 0: a page's own
// copy of a wall (the record's wall: record::resetWallCells).
void resetWallCells(WallLayout &wall);
// Board kinds whose four-output groups can show a multiview.
constexpr bool isMultiviewBoard(quint32 kind) { return kind == 1 || kind == 4 || kind == 9; }
// true when any of the first outputCount outputs can show OSD.
bool anyOutputHasOsd();

