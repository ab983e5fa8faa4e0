#pragma once

#include "link/protocol/AudioProcessor.h"
#include "link/protocol/NetworkModule.h"

#include <QString>
#include <QtGlobal>

// What the reply decoding (switcher frames and network-module datagrams) asks
// of the main window and its pages, one small interface per page. Each page class implements its own; the main window
// hands the decoder a ReplyPages with a pointer to each (tests hand it a
// recorder). A call a page does not override does nothing, and a page that is
// absent (null pointer) is skipped. Every call runs in the GUI thread.

// A message of the device's answers (or of their absence); the page that
// shows it words it.
enum class DeviceMessage {
    None,
    MachineNotMatch,      // the identification answer is too short
    BoardAddressAdjusted,
    BoardAddressFailed,
    EdidWritten,
    ReadDeviceFailed,     // the identification got no answer
    CommunicationFailed,  // another command got no answer
};

// Ui_Main itself.
class MainReplies
{
public:
    virtual ~MainReplies() = default;
    virtual void updateOptionalTabs() {}
    virtual void showDeviceMessage(DeviceMessage message) { Q_UNUSED(message) }
    // Every resolution of a multi-panel batch is in: the main window hands
    // the list to the link (sendMultiPanelBatch).
    virtual void sendMultiPanelResolutions() {}
};

// What the synchronisation reports to the status list of the connection page;
// the page words the line.
enum class SyncEvent {
    Matrix,           // route table
    InputPort,        // port information of an input
    OutputPort,       // port information of an output
    InputBinds,
    OutputFreeze,
    OutputMute,
    OutputBlack,
    TvWall,
    Multiview,
    OsdContent,       // OSD text of a port (input or output side)
    OsdAttributes,
};

// Ui_Uart_Network.
class ConnectionReplies
{
public:
    virtual ~ConnectionReplies() = default;
    // port and output matter for the events that name a port.
    virtual void syncEvent(SyncEvent kind, quint32 port, bool output) { Q_UNUSED(kind) Q_UNUSED(port) Q_UNUSED(output) }
    virtual void audioSyncEvent(AudioSyncLine line) { Q_UNUSED(line) }
    virtual void setLinkStatusIcon(bool ok) { Q_UNUSED(ok) }
    virtual void clickActiveConnectButton() {}
};

// ModuleSearch: the one module list behind the Connect and System pages.
class ModuleReplies
{
public:
    virtual ~ModuleReplies() = default;
    // A module answered the search, or the switcher's serial read named one.
    virtual void moduleFound(const FoundModule &module) { Q_UNUSED(module) }
    // The parameter block of the module whose parameters were asked for.
    virtual void moduleConfigRead(const NetworkModuleConfig &block) { Q_UNUSED(block) }
};

// Ui_System and its administrator dialog.
class SystemReplies
{
public:
    virtual ~SystemReplies() = default;
    virtual void showFirmwareVersion(quint32 port, quint32 kind, const QString &text)
    {
        Q_UNUSED(port) Q_UNUSED(kind) Q_UNUSED(text)
    }
    virtual void systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask, const QString &gateway)
    {
        Q_UNUSED(ipType) Q_UNUSED(ip) Q_UNUSED(mask) Q_UNUSED(gateway)
    }
    virtual void showUartWriteResult(bool ok) { Q_UNUSED(ok) }
    virtual void systemSerialNumber(const QString &text) { Q_UNUSED(text) }        // SGL_Update_SN
    virtual void systemDeviceName(const QString &text) { Q_UNUSED(text) }          // SGL_Update_DeviceName
    virtual void systemFrontPanel(const QString &line1, const QString &line2) { Q_UNUSED(line1) Q_UNUSED(line2) }
    virtual void systemBoardAddressStatus(bool busy) { Q_UNUSED(busy) }            // SGL_Update_BoardAddressAdjustStatus
    virtual void systemAdminMessage(DeviceMessage message) { Q_UNUSED(message) }   // SGL_Update_AdminMessage
    virtual void systemOsdSyncStatus(quint8 mode, bool ok) { Q_UNUSED(mode) Q_UNUSED(ok) } // SGL_Update_OSDSyncStatus
    virtual void systemDevCfgProgressInit(int min, int max) { Q_UNUSED(min) Q_UNUSED(max) }
    virtual void systemDevCfgProgress(bool ok, quint32 index) { Q_UNUSED(ok) Q_UNUSED(index) }
    virtual void systemDevCfgStatus(quint8 status) { Q_UNUSED(status) }            // SGL_Update_DevCfg_Status
    virtual void showNetworkModuleAck(quint8 command, bool ok) { Q_UNUSED(command) Q_UNUSED(ok) }
    // The link's device identified itself: its counts are in the device
    // state (the administrator dialog's product scale follows them).
    virtual void systemDeviceIdentified() {}
};

// Ui_Matrix (and its EDID dialog).
class MatrixReplies
{
public:
    virtual ~MatrixReplies() = default;
    virtual void rebuildMatrix() {}
    virtual void matrixRefreshPage(bool inputsChanged, bool outputsChanged) { Q_UNUSED(inputsChanged) Q_UNUSED(outputsChanged) }
    virtual void refreshExpandInputRow(bool relabel) { Q_UNUSED(relabel) }
    virtual void requestRouteTable() {}
    virtual void matrixInEdidMode(quint32 input, int mode) { Q_UNUSED(input) Q_UNUSED(mode) }  // SGL_Update_InEdidMode
    virtual void matrixEdidMessage(DeviceMessage message) { Q_UNUSED(message) }                // SGL_Update_EdidMessage
    virtual void matrixOutEdid(quint32 port, const QString &hexText, quint32 length)           // SGL_Update_OutEdid
    {
        Q_UNUSED(port) Q_UNUSED(hexText) Q_UNUSED(length)
    }
};

// Ui_SignalConfig.
class SignalReplies
{
public:
    virtual ~SignalReplies() = default;
    virtual void rebuildSignalRows() {}
    virtual void readAllPorts() {}
    virtual void refreshPortRow(bool isInput, quint32 port) { Q_UNUSED(isInput) Q_UNUSED(port) }
    virtual void refreshBindBoxes() {}
    virtual void refreshMuteBox(quint32 port) { Q_UNUSED(port) }
    virtual void refreshFreezeBox(quint32 port) { Q_UNUSED(port) }
    virtual void refreshBlackBox(quint32 port) { Q_UNUSED(port) }
    virtual void updateOutputMultiviewState(bool isInput, quint32 port) { Q_UNUSED(isInput) Q_UNUSED(port) }
    // A multiview card came or went (SGL_UpdateSelect_MV).
    virtual void multiviewCardsChanged() {}
    virtual void signalAllBind() {}      // SGL_Update_AllBind
    virtual void signalReportOn() {}     // SGL_Update_ReportOn
    virtual void signalIr() {}           // SGL_Update_IR
    virtual void signalNAdd1Backup() {}  // SGL_Update_NAdd1Backup
    virtual void signalOutputRotate(quint32 port, quint32 rotation) { Q_UNUSED(port) Q_UNUSED(rotation) }
    virtual void signalUserResolution(quint32 port, quint32 width, quint32 height)
    {
        Q_UNUSED(port) Q_UNUSED(width) Q_UNUSED(height)
    }
    virtual void signalOutputMode(quint32 port, quint32 mode) { Q_UNUSED(port) Q_UNUSED(mode) }
};

// Ui_TVWall.
class WallReplies
{
public:
    virtual ~WallReplies() = default;
    virtual void fillWallCombos() {}
    virtual void requestTvWall() {}
    virtual void setWallSize(quint32 rows, quint32 columns) { Q_UNUSED(rows) Q_UNUSED(columns) }
    virtual void wallUpdateContent() {}  // SGL_UpdateContent_TvWall
    // The route table changed (a switch from any page, a scene, a reset).
    virtual void wallRoutesChanged() {}
};

// Ui_Multiview.
class MultiviewReplies
{
public:
    enum class MultiviewRefresh { Resolution, Window, Geometry, Layer, Status };
    virtual ~MultiviewReplies() = default;
    // window is -1 for Resolution.
    virtual void multiviewRefresh(MultiviewRefresh what, quint32 entry, int window)
    {
        Q_UNUSED(what) Q_UNUSED(entry) Q_UNUSED(window)
    }
};

// Ui_OSD.
class OsdReplies
{
public:
    enum class OsdRefresh { Text, Status, Transparency, TextColor, BackgroundColor, Font, Position, Attributes };
    virtual ~OsdReplies() = default;
    virtual void resetPage() {}
    virtual void osdRefresh(OsdRefresh what, quint32 port, bool output) { Q_UNUSED(what) Q_UNUSED(port) Q_UNUSED(output) }
};

// Ui_Peripheral.
class PeripheralReplies
{
public:
    virtual ~PeripheralReplies() = default;
    virtual void readAllIoStates() {}
    // The identification gave the device's port counts (also under Stop Sync).
    virtual void peripheralPortCounts() {}
    virtual void peripheralUpdate(quint8 group, quint8 mask) { Q_UNUSED(group) Q_UNUSED(mask) } // 1 IO-IN, 2 IO-OUT, 3 relay
};

// Ui_AudioProcessor.
class AudioReplies
{
public:
    virtual ~AudioReplies() = default;
    virtual void audioReadMatrix() {}    // the crosspoints read again
    virtual void readAllAudio() {}
    virtual void syncIn7Source() {}
    virtual void audioRefresh(AudioRefresh what, int a, int b) { Q_UNUSED(what) Q_UNUSED(a) Q_UNUSED(b) }
};

// Ui_Preview.
class PreviewReplies
{
public:
    virtual ~PreviewReplies() = default;
    virtual void fillPreviewSources() {}
    virtual void requestPreviewSource() {}
    virtual void showPreviewSource(quint32 source) { Q_UNUSED(source) }
};

namespace decode {
// Stand-ins for an absent page: they take every call and do nothing.
inline MainReplies noMain;
inline ConnectionReplies noConnection;
inline SystemReplies noSystem;
inline MatrixReplies noMatrix;
inline SignalReplies noSignal;
inline WallReplies noWall;
inline MultiviewReplies noMultiview;
inline OsdReplies noOsd;
inline PeripheralReplies noPeripheral;
inline AudioReplies noAudio;
inline PreviewReplies noPreview;
inline ModuleReplies noModule;
} // namespace decode

// The pages the decoder reports to; a null pointer: that page is absent.
struct ReplyPages
{
    MainReplies *main = nullptr;
    ConnectionReplies *connection = nullptr;
    SystemReplies *system = nullptr;
    MatrixReplies *matrix = nullptr;
    SignalReplies *signal = nullptr;
    WallReplies *wall = nullptr;
    MultiviewReplies *multiview = nullptr;
    OsdReplies *osd = nullptr;
    PeripheralReplies *peripheral = nullptr;
    AudioReplies *audio = nullptr;
    PreviewReplies *preview = nullptr;
    ModuleReplies *module = nullptr;

    MainReplies &toMain() const { return main ? *main : decode::noMain; }
    ConnectionReplies &toConnection() const { return connection ? *connection : decode::noConnection; }
    SystemReplies &toSystem() const { return system ? *system : decode::noSystem; }
    MatrixReplies &toMatrix() const { return matrix ? *matrix : decode::noMatrix; }
    SignalReplies &toSignal() const { return signal ? *signal : decode::noSignal; }
    WallReplies &toWall() const { return wall ? *wall : decode::noWall; }
    MultiviewReplies &toMultiview() const { return multiview ? *multiview : decode::noMultiview; }
    OsdReplies &toOsd() const { return osd ? *osd : decode::noOsd; }
    PeripheralReplies &toPeripheral() const { return peripheral ? *peripheral : decode::noPeripheral; }
    AudioReplies &toAudio() const { return audio ? *audio : decode::noAudio; }
    PreviewReplies &toPreview() const { return preview ? *preview : decode::noPreview; }
    ModuleReplies &toModule() const { return module ? *module : decode::noModule; }
};
