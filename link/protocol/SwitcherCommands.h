#pragma once

#include "link/protocol/CommandDescriptor.h"
#include "link/protocol/SwitcherCodes.h"
#include "link/state/DeviceState.h"

#include <QString>
#include <array>
#include <QtGlobal>

// Builders of every switcher command. A build* builder queues nothing and
// writes nothing: it forms the payload from its arguments - the values the
// page wants sent - and returns the frame with its descriptor, or nothing
// when its guard or its payload bound refuses the input. What it reads of the
// device state is only what the device reported: the port and scene counts
// of its guards and the first output that addresses a multiview card.
// Sending a built command is link/transport/SwitcherSend.h.
//
// What each command is on the wire - code, fixed payload bytes, how much of
// the frame the reply must repeat, wait or gap, and whether a missing reply is
// reported - is one row of kSwitcherCommands. The builders, the debug
// console's frame names and the tests read the same rows. The simulator in
// tools/ includes no program code: it is written from the same byte tables on
// its own, and tst_sim_crosscheck holds the two against each other.

enum class SwitcherCommand : quint8 {
    // routing, scenes, identification, administration
    Switch, SwitchToAllOutputs, SwitchToOutputs, ReadRouteTable,
    SaveScene, LoadScene,
    IdentifyDevice, SetProductScale, ReadFirmwareVersion, ResetDevice, BoardAddressAdjust,
    ReadDeviceConfig, WriteDeviceConfigPacket,
    ReadSerialNumber, ReadDeviceName, WriteSerialNumber, WriteDeviceName,
    ReadFrontPanelDisplay, WriteFrontPanelDisplay,
    ReadNetworkModuleOverUart, SetNetworkModuleAddress,
    // port signal, EDID, output
    ReadInputInfo, ReadOutputInfo, SetInputType, SetOutputType, SetOutputFormat,
    SetInputAudioSelect,
    ReadInputEdidMode, SetInputEdidMode, ReadOutputEdidChunk, WriteInputEdidChunk,
    ReadInputBinds, WriteInputBinds,
    ReadOutputMode, SetOutputMode, ReadOutputRotate, SetOutputRotate,
    ReadOutputResolution, WriteOutputResolution, SetOutputTestPattern, SetNoSignalMode,
    SetNPlus1Backup,
    ReadAllBind, ReadReport, ReadIrSwitch, ReadNPlus1,
    SetAllBind, SetReport, SetIrSwitch, SetNPlus1,
    SetOutputFreeze, SetOutputAudioMute, SetOutputBlack,
    // wall, multiview, OSD, preview, peripheral
    ReadTvWall, WriteTvWall, SetSplicePosition, SetBezel, SetScreenAngle, SetSyncLock,
    SetMultiPanelResolutions,
    ReadMultiview, SetMultiviewWindow, SetMultiviewWindowGeometry, SetMultiviewWindowLayer,
    SetMultiviewWindowStatus, SetMultiviewAudio,
    ReadOsdTextOutput, ReadOsdTextInput,
    WriteOsdTextOutput, WriteOsdTextInput, WriteOsdTextAllPorts,
    ReadOsdAttributes, WriteOsdAttributes, WriteOsdAttributesAllPorts, SetOsdStatus,
    OsdLabelReset, OsdLabelSync,
    ReadPreviewSource, SetPreviewSource,
    PeripheralSerialData, PeripheralFunction,
    Count
};

// The name of a wire code ("RouteTable"), or nullptr for a code the program
// neither sends nor decodes.
const char *switcherCodeName(quint8 code);

// replyPrefix value meaning: the reply repeats the first L bytes of the frame,
// L being the payload length (the network-module address command only).
constexpr quint16 kPrefixIsPayloadLength = 0xFFFF;

struct SwitcherCommandRow
{
    SwitcherCommand id;
    const char *name;      // the builder's name, shown with a sent frame in the debug console
    quint8 cmd;
    quint16 payloadLength; // fixed payload length; 0 when the arguments decide it
    quint16 maxPayload;    // payload bound: larger inputs queue nothing
    quint8 fixedAt;        // payload offset of the fixed bytes
    quint8 fixedCount;
    quint8 fixed[3];       // fixed payload bytes; every other unset payload byte is 0
    quint16 replyPrefix;   // the reply starts with this many bytes of the frame
    quint8 replyCommand;   // non-zero: the reply is 7B 7B replyCommand instead
    quint32 waitMs;        // > 0: wait this long for the reply; 0: pause gapMs
    quint32 gapMs;
    bool report;           // a missing reply is shown to the operator
};

// Payload bounds. The frame holds at most 2048 bytes: 2041 payload bytes, or
// 2040 for the OSD text command with its two length bytes.
namespace SwitcherBounds {
constexpr quint32 kMaxPayload = 2041;
constexpr quint32 kMaxSwitchOutputs = 1020;     // 1 + 2 x 1020 = 2041
constexpr quint32 kMaxWallCells = 254;          // 5 + 8 x 254 = 2037
constexpr quint32 kMaxConfigPacketBytes = 2035; // 6 + 2035 = 2041
constexpr quint32 kMaxOsdTextBytes = 2038;      // 2 + 2038 = 2040
constexpr quint32 kMaxOsdAttributeBytes = 2038; // 3 + 2038 = 2041
constexpr quint32 kMinOsdAttributeBytes = 13;
constexpr quint32 kMaxPeripheralData = 252;     // 3 + 252 = 255, LEN 0xFF
constexpr quint32 kNameBytes = 40;              // serial number and device name
constexpr quint32 kFrontPanelLineBytes = 20;
constexpr quint32 kMaxMultiPanelOutputs = 160;  // the size of the batch list
constexpr quint32 kAddressPayloadMax = 63;      // "AT+WANN=STATIC," + 3 x 15 + 2 commas + CR
constexpr quint32 kFirmwareKinds = 5;
}

// clang-format off
inline constexpr SwitcherCommandRow kSwitcherCommands[] = {
//  id                                           name                              cmd                        len   max   at n  fixed             prefix            rcmd  wait    gap  report
    {SwitcherCommand::Switch,                    "cmdSwitch",                      Cmd::Switch,                  2,    2,  0,0, {},                 3, Cmd::RouteTable, 2000,    0, true},
    {SwitcherCommand::SwitchToAllOutputs,        "cmdSwitchToAllOutputs",          Cmd::Switch,                  2,    2,  1,1, {0xFF},             3, Cmd::RouteTable, 2000,    0, true},
    {SwitcherCommand::SwitchToOutputs,           "cmdSwitchToOutputs",             Cmd::SwitchToOutputs,         0, 2041,  0,1, {0x01},             3, Cmd::RouteTable, 2000,    0, true},
    {SwitcherCommand::ReadRouteTable,            "cmdReadRouteTable",              Cmd::ReadRouteTable,          1,    1,  0,1, {0x00},             3, Cmd::RouteTable, 2000,    0, true},
    {SwitcherCommand::SaveScene,                 "cmdSaveScene",                   Cmd::SaveScene,               1,    1,  0,0, {},                 3,               0,    0, 1000, true},
    {SwitcherCommand::LoadScene,                 "cmdLoadScene",                   Cmd::LoadScene,               1,    1,  0,0, {},                 3,               0,    0, 1000, true},
    {SwitcherCommand::IdentifyDevice,            "cmdIdentifyDevice",              Cmd::IdentifyDevice,          3,    3,  0,3, {0x00,0x00,0x00},   3,               0, 1000,    0, true},
    {SwitcherCommand::SetProductScale,           "cmdSetProductScale",             Cmd::IdentifyDevice,          3,    3,  0,1, {0x01},             4,               0, 1000,    0, true},
    {SwitcherCommand::ReadFirmwareVersion,       "cmdReadFirmwareVersion",         Cmd::FirmwareVersion,         9,    9,  0,0, {},                 6,               0, 2000,    0, true},
    {SwitcherCommand::ResetDevice,               "cmdResetDevice",                 Cmd::ResetDevice,             2,    2,  0,2, {0x01,0x01},        3,               0,    0, 1000, true},
    {SwitcherCommand::BoardAddressAdjust,        "cmdBoardAddressAdjust",          Cmd::BoardAddressAdjust,      1,    1,  0,1, {0x01},             4,               0, 3000,    0, true},
    {SwitcherCommand::ReadDeviceConfig,          "cmdReadDeviceConfig",            Cmd::DeviceConfig,            2,    2,  0,2, {0x00,0x80},        3,               0, 2000,    0, true},
    {SwitcherCommand::WriteDeviceConfigPacket,   "cmdWriteDeviceConfigPacket",     Cmd::DeviceConfig,            0, 2041,  0,2, {0x00,0x00},        3,               0, 2000,    0, true},
    {SwitcherCommand::ReadSerialNumber,          "cmdReadSerialNumber",            Cmd::DeviceNameRecord,       42,   42,  0,2, {0x00,0x80},        6,               0, 1000,    0, true},
    {SwitcherCommand::ReadDeviceName,            "cmdReadDeviceName",              Cmd::DeviceNameRecord,       42,   42,  0,2, {0x00,0x81},        6,               0, 1000,    0, true},
    {SwitcherCommand::WriteSerialNumber,         "cmdWriteSerialNumber",           Cmd::DeviceNameRecord,       42,   42,  0,2, {0x00,0x00},        6,               0,    0,  300, false},
    {SwitcherCommand::WriteDeviceName,           "cmdWriteDeviceName",             Cmd::DeviceNameRecord,       42,   42,  0,2, {0x00,0x01},        6,               0,    0,  300, false},
    {SwitcherCommand::ReadFrontPanelDisplay,     "cmdReadFrontPanelDisplay",       Cmd::FrontPanelDisplay,      44,   44,  0,2, {0x00,0x81},        5,               0, 1000,    0, true},
    {SwitcherCommand::WriteFrontPanelDisplay,    "cmdWriteFrontPanelDisplay",      Cmd::FrontPanelDisplay,      44,   44,  0,2, {0x00,0x01},        6,               0,    0,  300, false},
    {SwitcherCommand::ReadNetworkModuleOverUart, "cmdReadNetworkModuleOverUart",   Cmd::NetworkModuleOverUart,   1,    1,  0,1, {0x00},             3,               0, 2000,    0, true},
    {SwitcherCommand::SetNetworkModuleAddress,   "cmdSetNetworkModuleAddress",     Cmd::NetworkModuleAddress,    0,   63,  0,0, {}, kPrefixIsPayloadLength, 0, 2000,    0, true},

    {SwitcherCommand::ReadInputInfo,             "cmdReadInputInfo",               Cmd::PortInfo,                2,    2,  1,1, {0xC0},             3,               0, 2000,    0, false},
    {SwitcherCommand::ReadOutputInfo,            "cmdReadOutputInfo",              Cmd::PortInfo,                2,    2,  1,1, {0x80},             3,               0, 2000,    0, false},
    {SwitcherCommand::SetInputType,              "cmdSetInputType",                Cmd::PortType,                4,    4,  1,1, {0x60},             6,               0, 2000,    0, true},
    {SwitcherCommand::SetOutputType,             "cmdSetOutputType",               Cmd::PortType,                4,    4,  1,1, {0x00},             6,               0, 2000,    0, true},
    {SwitcherCommand::SetOutputFormat,           "cmdSetOutputFormat",             Cmd::OutputFormat,            3,    3,  1,1, {0x00},             6,               0, 2000,    0, true},
    {SwitcherCommand::SetInputAudioSelect,       "cmdSetInputAudioSelect",         Cmd::InputAudioSelect,        3,    3,  1,1, {0x40},             6,               0, 2000,    0, true},
    {SwitcherCommand::ReadInputEdidMode,         "cmdReadInputEdidMode",           Cmd::InputEdidMode,           3,    3,  1,2, {0xC0,0x00},        6,               0, 1000,    0, false},
    {SwitcherCommand::SetInputEdidMode,          "cmdSetInputEdidMode",            Cmd::InputEdidMode,           3,    3,  1,1, {0x40},             6,               0, 1000,    0, false},
    {SwitcherCommand::ReadOutputEdidChunk,       "cmdReadOutputEdidChunk",         Cmd::EdidChunk,              19,   19,  1,1, {0x80},             7,               0, 1000,    0, true},
    {SwitcherCommand::WriteInputEdidChunk,       "cmdWriteInputEdidChunk",         Cmd::EdidChunk,              19,   19,  1,1, {0x40},             7,               0, 1000,    0, true},
    {SwitcherCommand::ReadInputBinds,            "cmdReadInputBinds",              Cmd::InputBinds,             12,   12,  0,2, {0x00,0xF0},        6,               0, 2000,    0, true},
    {SwitcherCommand::WriteInputBinds,           "cmdWriteInputBinds",             Cmd::InputBinds,             12,   12,  0,2, {0x00,0x70},        6,               0, 2000,    0, true},
    {SwitcherCommand::ReadOutputMode,            "cmdReadOutputMode",              Cmd::OutputMode,              3,    3,  1,2, {0x80,0x00},        6,               0, 3000,    0, false},
    {SwitcherCommand::SetOutputMode,             "cmdSetOutputMode",               Cmd::OutputMode,              3,    3,  1,1, {0x00},             6,               0, 3000,    0, false},
    {SwitcherCommand::ReadOutputRotate,          "cmdReadOutputRotate",            Cmd::OutputRotate,            3,    3,  1,2, {0x80,0x00},        6,               0, 2000,    0, false},
    {SwitcherCommand::SetOutputRotate,           "cmdSetOutputRotate",             Cmd::OutputRotate,            3,    3,  1,1, {0x00},             6,               0, 2000,    0, false},
    {SwitcherCommand::ReadOutputResolution,      "cmdReadOutputResolution",        Cmd::OutputResolution,        6,    6,  1,1, {0x80},             6,               0, 2000,    0, false},
    {SwitcherCommand::WriteOutputResolution,     "cmdWriteOutputResolution",       Cmd::OutputResolution,        6,    6,  1,1, {0x00},             6,               0, 2000,    0, false},
    {SwitcherCommand::SetOutputTestPattern,      "cmdSetOutputTestPattern",        Cmd::TestPattern,             3,    3,  0,0, {},                 6,               0, 2000,    0, false},
    {SwitcherCommand::SetNoSignalMode,           "cmdSetNoSignalMode",             Cmd::NoSignalMode,            3,    3,  0,1, {0xFF},             6,               0, 2000,    0, false},
    {SwitcherCommand::SetNPlus1Backup,           "cmdSetNPlus1Backup",             Cmd::NPlus1Backup,            1,    1,  0,0, {},                 4,               0, 2000,    0, false},
    {SwitcherCommand::ReadAllBind,               "cmdReadAllBind",                 Cmd::Switches,                4,    4,  0,3, {0x00,0xF0,0x01},   7,               0,  800,    0, false},
    {SwitcherCommand::ReadReport,                "cmdReadReport",                  Cmd::Switches,                4,    4,  0,3, {0x00,0xF0,0x02},   7,               0,  800,    0, false},
    {SwitcherCommand::ReadIrSwitch,              "cmdReadIrSwitch",                Cmd::Switches,                4,    4,  0,3, {0x00,0xA0,0x04},   7,               0,  800,    0, false},
    {SwitcherCommand::ReadNPlus1,                "cmdReadNPlus1",                  Cmd::Switches,                4,    4,  0,3, {0x00,0xF0,0x06},   7,               0,  800,    0, false},
    {SwitcherCommand::SetAllBind,                "cmdSetAllBind",                  Cmd::Switches,                4,    4,  0,3, {0x00,0x70,0x01},   7,               0, 2000,    0, false},
    {SwitcherCommand::SetReport,                 "cmdSetReport",                   Cmd::Switches,                4,    4,  0,3, {0x00,0x70,0x02},   7,               0, 2000,    0, false},
    {SwitcherCommand::SetIrSwitch,               "cmdSetIrSwitch",                 Cmd::Switches,                4,    4,  0,3, {0x00,0x20,0x04},   7,               0, 2000,    0, false},
    {SwitcherCommand::SetNPlus1,                 "cmdSetNPlus1",                   Cmd::Switches,                4,    4,  0,3, {0x00,0x70,0x06},   7,               0, 2000,    0, false},
    {SwitcherCommand::SetOutputFreeze,           "cmdSetOutputFreeze",             Cmd::Switches,                4,    4,  1,2, {0x30,0x03},        7,               0,  800,    0, false},
    {SwitcherCommand::SetOutputAudioMute,        "cmdSetOutputAudioMute",          Cmd::Switches,                4,    4,  1,2, {0x30,0x05},        7,               0,  800,    0, false},
    {SwitcherCommand::SetOutputBlack,            "cmdSetOutputBlack",              Cmd::Switches,                4,    4,  1,2, {0x30,0x07},        7,               0,  800,    0, false},

    {SwitcherCommand::ReadTvWall,                "cmdReadTvWall",                  Cmd::TvWall,                  5,    5,  0,2, {0x00,0x80},        3,               0, 2000,    0, true},
    {SwitcherCommand::WriteTvWall,               "cmdWriteTvWall",                 Cmd::TvWall,                  0, 2037,  0,2, {0x00,0x00},        3,               0,    0,  300, true},
    {SwitcherCommand::SetSplicePosition,         "cmdSetSplicePosition",           Cmd::SplicePosition,          6,    6,  1,1, {0x00},             3,               0,    0,  300, true},
    {SwitcherCommand::SetBezel,                  "cmdSetBezel",                    Cmd::Bezel,                   6,    6,  1,1, {0x00},             3,               0,    0,  300, true},
    {SwitcherCommand::SetScreenAngle,            "cmdSetScreenAngle",              Cmd::ScreenAngle,             3,    3,  1,1, {0x00},             3,               0,    0,  300, true},
    {SwitcherCommand::SetSyncLock,               "cmdSetSyncLock",                 Cmd::SyncLock,                3,    3,  1,1, {0x00},             3,               0,    0,  300, true},
    {SwitcherCommand::SetMultiPanelResolutions,  "cmdSetMultiPanelResolutions",    Cmd::MultiPanelResolutions,   0,  802,  0,2, {0xFF,0x00},        3,               0,    0,  300, true},
    {SwitcherCommand::ReadMultiview,             "cmdReadMultiview",               Cmd::Multiview,               2,    2,  1,1, {0x80},             3,               0, 2000,    0, true},
    {SwitcherCommand::SetMultiviewWindow,        "cmdSetMultiviewWindow",          Cmd::Multiview,              18,   18,  1,1, {0x00},             3,               0, 2000,    0, true},
    {SwitcherCommand::SetMultiviewWindowGeometry,"cmdSetMultiviewWindowGeometry",  Cmd::MultiviewGeometry,      12,   12,  1,1, {0x00},             6,               0, 2000,    0, true},
    {SwitcherCommand::SetMultiviewWindowLayer,   "cmdSetMultiviewWindowLayer",     Cmd::MultiviewLayer,          5,    5,  1,1, {0x00},             6,               0, 2000,    0, true},
    {SwitcherCommand::SetMultiviewWindowStatus,  "cmdSetMultiviewWindowStatus",    Cmd::MultiviewStatus,         5,    5,  1,1, {0x00},             6,               0, 2000,    0, true},
    {SwitcherCommand::SetMultiviewAudio,         "cmdSetMultiviewAudio",           Cmd::MultiviewAudio,          3,    3,  1,1, {0x00},             6,               0, 2000,    0, true},
    {SwitcherCommand::ReadOsdTextOutput,         "cmdReadOsdText",                 Cmd::OsdText,                 2,    2,  1,1, {0x81},             3,               0, 5000,    0, true},
    {SwitcherCommand::ReadOsdTextInput,          "cmdReadOsdText",                 Cmd::OsdText,                 2,    2,  1,1, {0x80},             3,               0, 2000,    0, true},
    {SwitcherCommand::WriteOsdTextOutput,        "cmdWriteOsdText",                Cmd::OsdText,                 0, 2040,  1,1, {0x01},             7,               0, 5000,    0, true},
    {SwitcherCommand::WriteOsdTextInput,         "cmdWriteOsdText",                Cmd::OsdText,                 0, 2040,  1,1, {0x00},             7,               0, 2000,    0, true},
    {SwitcherCommand::WriteOsdTextAllPorts,      "cmdWriteOsdText",                Cmd::OsdText,                 0, 2040,  0,1, {0xFF},             7,               0,    0, 1000, false},
    {SwitcherCommand::ReadOsdAttributes,         "cmdReadOsdAttributes",           Cmd::OsdAttributes,          16,   16,  2,1, {0xFF},             7,               0, 2000,    0, true},
    {SwitcherCommand::WriteOsdAttributes,        "cmdWriteOsdAttributes",          Cmd::OsdAttributes,           0, 2041,  2,1, {0xFF},             7,               0, 2000,    0, true},
    {SwitcherCommand::WriteOsdAttributesAllPorts,"cmdWriteOsdAttributes",          Cmd::OsdAttributes,           0, 2041,  2,1, {0xFF},             7,               0,    0, 1000, false},
    {SwitcherCommand::SetOsdStatus,              "cmdSetOsdStatus",                Cmd::OsdAttributes,           4,    4,  2,1, {0x00},             7,               0, 3000,    0, true},
    {SwitcherCommand::OsdLabelReset,             "cmdOsdLabelResetOrSync",         Cmd::OsdLabels,               2,    2,  0,1, {0x00},             6,               0, 1500,    0, true},
    {SwitcherCommand::OsdLabelSync,              "cmdOsdLabelResetOrSync",         Cmd::OsdLabels,               2,    2,  0,0, {},                 6,               0,120000,    0, true},
    {SwitcherCommand::ReadPreviewSource,         "cmdReadPreviewSource",           Cmd::PreviewSource,           3,    3,  0,3, {0x00,0x00,0x00},   4,               0, 2000,    0, true},
    {SwitcherCommand::SetPreviewSource,          "cmdSetPreviewSource",            Cmd::PreviewSource,           3,    3,  0,1, {0x01},             4,               0, 2000,    0, true},
    {SwitcherCommand::PeripheralSerialData,      "cmdPeripheralPort",              Cmd::PeripheralPort,          0,  255,  2,1, {0x00},             3,               0,    0,    0, true},
    {SwitcherCommand::PeripheralFunction,        "cmdPeripheralPort",              Cmd::PeripheralPort,          0,  255,  0,0, {},                 3,               0, 2000,    0, true},
};
// clang-format on

static_assert(sizeof(kSwitcherCommands) / sizeof(kSwitcherCommands[0]) == size_t(SwitcherCommand::Count),
              "one row per command");

constexpr bool switcherRowsInOrder()
{
    for (size_t i = 0; i < size_t(SwitcherCommand::Count); ++i) {
        const SwitcherCommandRow &r = kSwitcherCommands[i];
        if (size_t(r.id) != i || r.maxPayload > SwitcherBounds::kMaxPayload
            || (r.payloadLength && r.payloadLength != r.maxPayload) || r.fixedCount > 3
            || r.fixedAt + r.fixedCount > r.maxPayload || (r.waitMs && r.gapMs))
            return false;
    }
    return true;
}
static_assert(switcherRowsInOrder(), "rows are indexed by their id and consistent");

constexpr const SwitcherCommandRow &switcherCommandRow(SwitcherCommand id)
{
    return kSwitcherCommands[size_t(id)];
}

// The name a sent frame is shown with (debug console): the name of the
// command row that makes such a frame - its code, its fixed payload bytes and,
// for a fixed-length command, its payload length - when every row that matches
// has that name; otherwise the wire code's name. nullptr for anything that is
// not a switcher frame (shorter than its head, or not starting 7B 7B) or for a
// code the program does not know.
const char *switcherFrameName(const QByteArray &frame);

// The descriptor a row gives a frame: one expected-reply prefix (the row's
// reply command, or the first replyPrefix bytes of the frame), then either a
// wait or a gap. gapOverride replaces the row's gap (serial data lines carry
// the operator's delay).
CommandDescriptor switcherDescriptor(const SwitcherCommandRow &row, const quint8 *frame,
                                     quint32 frameLength, quint32 payloadLength);

// ---- routing, scenes, identification, administration ----
SwitcherBuilt buildSwitch(quint32 input, quint32 output);
SwitcherBuilt buildSwitchToAllOutputs(quint32 input);
SwitcherBuilt buildSwitchToOutputs(quint32 input, const quint32 *outputs, quint32 count);
SwitcherBuilt buildReadRouteTable();
SwitcherBuilt buildSaveScene(quint32 scene);
SwitcherBuilt buildLoadScene(quint32 scene);
SwitcherBuilt buildIdentifyDevice();
SwitcherBuilt buildSetProductScale(quint32 inputs, quint32 outputs);
SwitcherBuilt buildReadFirmwareVersion(quint32 port, quint32 kind);
SwitcherBuilt buildResetDevice();
SwitcherBuilt buildBoardAddressAdjust();
SwitcherBuilt buildReadDeviceConfig();
SwitcherBuilt buildWriteDeviceConfigPacket(quint32 total, quint32 index, const quint8 *bytes, quint32 length);
SwitcherBuilt buildReadSerialNumber();
SwitcherBuilt buildReadDeviceName();
SwitcherBuilt buildWriteSerialNumber(const quint8 *bytes, quint32 length);
SwitcherBuilt buildWriteDeviceName(const quint8 *bytes, quint32 length);
SwitcherBuilt buildReadFrontPanelDisplay();
SwitcherBuilt buildWriteFrontPanelDisplay(const quint8 *line1, quint32 length1, const quint8 *line2, quint32 length2);
SwitcherBuilt buildReadNetworkModuleOverUart();
// The three addresses must be dotted IPv4 texts; they are sent rebuilt as
// plain dotted quads, so nothing the operator types reaches the AT command.
SwitcherBuilt buildSetNetworkModuleAddress(quint8 isStatic, const QString &ip, const QString &mask,
                                           const QString &gateway);

// ---- port signal, EDID, output ----
SwitcherBuilt buildReadInputInfo(quint32 input);
SwitcherBuilt buildReadOutputInfo(quint32 output);
SwitcherBuilt buildSetInputType(quint32 input, quint32 type);
SwitcherBuilt buildSetOutputType(quint32 output, quint32 type);
SwitcherBuilt buildSetOutputFormat(quint32 output, quint32 format);
SwitcherBuilt buildSetInputAudioSelect(quint32 input, quint32 selection);
SwitcherBuilt buildReadInputEdidMode(quint32 input);
SwitcherBuilt buildSetInputEdidMode(quint32 input, quint32 mode);
SwitcherBuilt buildReadOutputEdidChunk(quint32 output, quint32 offset);
// The 16 bytes of the image from offset on.
SwitcherBuilt buildWriteInputEdidChunk(quint32 input, quint32 offset, const quint8 *edid, quint32 edidLength);
SwitcherBuilt buildReadInputBinds();
// The bind flag of each input the command carries (not 0: bound).
using InputBinds = std::array<quint8, DeviceLimits::kBoundInputs>;
SwitcherBuilt buildWriteInputBinds(const InputBinds &binds);
SwitcherBuilt buildReadOutputMode(quint32 output);
SwitcherBuilt buildSetOutputMode(quint32 output, quint32 mode);
SwitcherBuilt buildReadOutputRotate(quint32 output);
SwitcherBuilt buildSetOutputRotate(quint32 output, quint32 rotation);
SwitcherBuilt buildReadOutputResolution(quint32 output);
SwitcherBuilt buildWriteOutputResolution(quint32 output, quint32 width, quint32 height);
SwitcherBuilt buildSetOutputTestPattern(quint32 output, quint32 pattern, quint8 on);
SwitcherBuilt buildSetNoSignalMode(quint8 inputSide, quint32 mode);
SwitcherBuilt buildSetNPlus1Backup(quint32 input);
SwitcherBuilt buildReadAllBind();
SwitcherBuilt buildReadReport();
SwitcherBuilt buildReadIrSwitch();
SwitcherBuilt buildReadNPlus1();
SwitcherBuilt buildSetAllBind(quint32 on);
SwitcherBuilt buildSetReport(quint32 on);
SwitcherBuilt buildSetIrSwitch(quint32 on);
SwitcherBuilt buildSetNPlus1(quint32 on);
SwitcherBuilt buildSetOutputFreeze(quint32 output, quint32 on);
SwitcherBuilt buildSetOutputAudioMute(quint32 output, quint32 on);
SwitcherBuilt buildSetOutputBlack(quint32 output, quint32 on);

// ---- wall, multiview, OSD, preview, peripheral ----
SwitcherBuilt buildReadTvWall();
// The wall builders send the wall they are given (the grid's, as the
// operator set it): cells 0 .. count - 1, or one cell's output and its
// splice values. Cells and outputs at 160 and above read record 159.
SwitcherBuilt buildWriteTvWall(const WallLayout &wall, quint32 count);
SwitcherBuilt buildSetSplicePosition(const WallLayout &wall, quint32 cell);
SwitcherBuilt buildSetBezel(const WallLayout &wall, quint32 cell);
SwitcherBuilt buildSetScreenAngle(const WallLayout &wall, quint32 cell);
SwitcherBuilt buildSetSyncLock(const WallLayout &wall, quint32 cell);
// One output of an LED multi-panel splice with the resolution it reported.
struct PanelResolution
{
    quint8 output;
    quint16 width;
    quint16 height;
};
// Output numbers go out as output + 1. Lists of more than 50 outputs
// overflow the one-byte LEN and are sent as they are.
SwitcherBuilt buildSetMultiPanelResolutions(const PanelResolution *panels, quint8 count);
SwitcherBuilt buildReadMultiview(quint32 entry);
// The multiview builders address the card by the entry's first output as the
// device reported it (a free entry, or one beyond the device's outputs, sends
// nothing); the window count and the window's values are the caller's.
SwitcherBuilt buildSetMultiviewWindow(quint32 entry, quint8 windowCount, quint32 window,
                                      const MultiviewWindow &values);
SwitcherBuilt buildSetMultiviewWindowGeometry(quint32 entry, quint8 windowCount, quint32 window,
                                              const MultiviewWindow &values);
SwitcherBuilt buildSetMultiviewWindowLayer(quint32 entry, quint8 windowCount, quint32 window, quint8 layer);
SwitcherBuilt buildSetMultiviewWindowStatus(quint32 entry, quint8 windowCount, quint32 window, quint8 status);
SwitcherBuilt buildSetMultiviewAudio(quint32 entry, quint8 audioSource);
SwitcherBuilt buildReadOsdText(quint32 port, quint8 outputSide);
SwitcherBuilt buildWriteOsdText(quint32 port, quint8 outputSide, const quint8 *text, quint32 length);
SwitcherBuilt buildReadOsdAttributes(quint32 port, quint8 outputSide);
SwitcherBuilt buildWriteOsdAttributes(quint32 port, quint8 outputSide, const quint8 *attributes, quint32 length);
SwitcherBuilt buildSetOsdStatus(quint32 port, quint8 outputSide, quint32 status);
SwitcherBuilt buildOsdLabelResetOrSync(quint8 mode, quint32 value);
SwitcherBuilt buildReadPreviewSource();
SwitcherBuilt buildSetPreviewSource(quint32 source);
SwitcherBuilt buildPeripheralPort(quint32 port, quint8 byte1, quint8 function, const quint8 *data, quint8 length,
                                  quint32 gapMs);
