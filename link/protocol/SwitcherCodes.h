#pragma once

#include <QtGlobal>

// The command byte (the third frame byte) of every switcher command the
// program sends and of every reply it decodes, the reply-only codes included
// (0x11 the route table, 0x9E the multiview crop, 0xA3 the output-mode list,
// 0xFF a command the device refused). Each code is named once, here: the
// table rows, the builders and the reply decoder use the Cmd:: constants, and
// the debug console shows the same name (switcherCodeName).
#define MC_SWITCHER_CODES(X) \
    X(Switch,                0x01) \
    X(SaveScene,             0x02) \
    X(LoadScene,             0x03) \
    X(RouteTable,            0x11) \
    X(ReadRouteTable,        0x12) \
    X(BoardAddressAdjust,    0x20) \
    X(PeripheralPort,        0x33) \
    X(DeviceConfig,          0x35) \
    X(MultiPanelResolutions, 0x40) \
    X(FrontPanelDisplay,     0x44) \
    X(InputBinds,            0x45) \
    X(DeviceNameRecord,      0x47) \
    X(Switches,              0x49) \
    X(PortInfo,              0x7F) \
    X(OsdText,               0x88) \
    X(OsdAttributes,         0x89) \
    X(OsdLabels,             0x8A) \
    X(ScreenAngle,           0x8F) \
    X(SplicePosition,        0x90) \
    X(Bezel,                 0x91) \
    X(SyncLock,              0x92) \
    X(TvWall,                0x93) \
    X(SwitchToOutputs,       0x94) \
    X(IdentifyDevice,        0x95) \
    X(FirmwareVersion,       0x96) \
    X(NetworkModuleOverUart, 0x9A) \
    X(NetworkModuleAddress,  0x9B) \
    X(Multiview,             0x9C) \
    X(MultiviewGeometry,     0x9D) \
    X(MultiviewCrop,         0x9E) \
    X(MultiviewLayer,        0x9F) \
    X(MultiviewStatus,       0xA0) \
    X(OutputMode,            0xA1) \
    X(MultiviewAudio,        0xA2) \
    X(OutputModeList,        0xA3) \
    X(OutputResolution,      0xA4) \
    X(ResetDevice,           0xAA) \
    X(PortType,              0xB0) \
    X(OutputFormat,          0xB1) \
    X(EdidChunk,             0xB8) \
    X(OutputRotate,          0xBA) \
    X(NPlus1Backup,          0xBE) \
    X(InputEdidMode,         0xC2) \
    X(PreviewSource,         0xC3) \
    X(InputAudioSelect,      0xC4) \
    X(NoSignalMode,          0xD7) \
    X(TestPattern,           0xD8) \
    X(CommandFailure,        0xFF)

namespace Cmd {
#define MC_SWITCHER_CODE_CONSTANT(name, code) constexpr quint8 name = code;
MC_SWITCHER_CODES(MC_SWITCHER_CODE_CONSTANT)
#undef MC_SWITCHER_CODE_CONSTANT
} // namespace Cmd
