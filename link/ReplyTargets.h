#pragma once

#include "link/protocol/AudioProcessor.h"

#include <QString>
#include <QtGlobal>

// What the reply decoding asks of the main window and its pages. The link
// layer knows no page class: the main window supplies an implementation that
// forwards each call to the page named in the comment, and tests supply one
// that records the calls. Every call runs in the GUI thread.
class ReplyTargets
{
public:
    virtual ~ReplyTargets() = default;

    // ---- main window ----
    virtual void updateOptionalTabs() = 0;           // Ui_Main::updateOptionalTabs
    virtual void unifyUpdateEmit() = 0;              // Ui_Main::SGL_UnifyUpdateEmit
    virtual void showDeviceMessage(const QString &text) = 0; // showMessage over the main window

    // ---- connection page (Ui_Uart_Network) ----
    virtual void appendStatusLine(const QString &line) = 0;
    virtual void setLinkStatusIcon(bool ok) = 0;
    virtual void clickActiveConnectButton() = 0;
    virtual void connectionAddFoundDevice(const QString &name, const QString &ip, const QString &mac,
                                          const QString &version) = 0;

    // ---- system page (Ui_System) and its administrator dialog ----
    virtual void systemAddFoundDevice(const QString &name, const QString &ip, const QString &mac,
                                      const QString &version) = 0;
    virtual void systemShowFirmwareVersion(quint32 port, quint32 kind, const QString &text) = 0;
    virtual void systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask,
                                        const QString &gateway) = 0;
    virtual void systemShowUartWriteResult(bool ok) = 0;
    virtual void systemSerialNumber(const QString &text) = 0;          // SGL_Update_SN
    virtual void systemDeviceName(const QString &text) = 0;            // SGL_Update_DeviceName
    virtual void systemFrontPanel(const QString &line1, const QString &line2) = 0;
    virtual void systemBoardAddressStatus(bool busy) = 0;              // SGL_Update_BoardAddressAdjustStatus
    virtual void systemAdminMessage(const QString &text) = 0;          // SGL_Update_AdminMessage
    virtual void systemOsdSyncStatus(quint8 mode, bool ok) = 0;        // SGL_Update_OSDSyncStatus
    virtual void systemDevCfgProgressInit(int min, int max) = 0;       // SGL_Update_DevCfg_ProgressBarInit
    virtual void systemDevCfgProgress(bool ok, quint32 index) = 0;     // SGL_Update_DevCfg_ProgressDisplay
    virtual void systemDevCfgStatus(quint8 status) = 0;                // SGL_Update_DevCfg_Status

    // ---- matrix page (Ui_Matrix) ----
    virtual void matrixRebuild() = 0;
    virtual void matrixRefreshPage(bool inputsChanged, bool outputsChanged) = 0;
    virtual void matrixRefreshExpandInputRow(bool relabel) = 0;
    virtual void matrixRequestRouteTable() = 0;
    virtual void matrixInEdidMode(quint32 input, int mode) = 0;        // SGL_Update_InEdidMode
    virtual void matrixEdidMessage(const QString &text) = 0;           // SGL_Update_EdidMessage
    virtual void matrixOutEdid(quint32 port, const QString &hexText, quint32 length) = 0; // SGL_Update_OutEdid

    // ---- signal page (Ui_SignalConfig) ----
    virtual void signalRebuildRows() = 0;
    virtual void signalReadAllPorts() = 0;
    virtual void signalRefreshPortRow(bool isInput, quint32 port) = 0;
    virtual void signalRefreshBindBoxes() = 0;
    virtual void signalRefreshMuteBox(quint32 port) = 0;
    virtual void signalRefreshFreezeBox(quint32 port) = 0;
    virtual void signalRefreshBlackBox(quint32 port) = 0;
    virtual void signalUpdateOutputMultiviewState(bool isInput, quint32 port) = 0;
    virtual void signalAllBind() = 0;                                  // SGL_Update_AllBind
    virtual void signalReportOn() = 0;                                 // SGL_Update_ReportOn
    virtual void signalIr() = 0;                                       // SGL_Update_IR
    virtual void signalNAdd1Backup() = 0;                              // SGL_Update_NAdd1Backup
    virtual void signalOutputRotate(quint32 port, quint32 rotation) = 0;
    virtual void signalUserResolution(quint32 port, quint32 width, quint32 height) = 0;
    virtual void signalOutputMode(quint32 port, quint32 mode) = 0;

    // ---- TV-wall page (Ui_TVWall) ----
    virtual void wallFillCombos() = 0;
    virtual void wallRequestTvWall() = 0;
    virtual void wallSetSize(quint32 rows, quint32 columns) = 0;
    virtual void wallUpdateContent() = 0;                              // SGL_UpdateContent_TvWall
    virtual void wallSendMultiPanelResolutions() = 0;

    // ---- OSD page (Ui_OSD) ----
    enum class OsdRefresh { Text, Status, Transparency, TextColor, BackgroundColor, Font, Position, Attributes };
    virtual void osdResetPage() = 0;
    virtual void osdRefresh(OsdRefresh what, quint32 port, bool output) = 0;

    // ---- multiview page (Ui_Multiview) ----
    enum class MultiviewRefresh { Resolution, Window, Geometry, Layer, Status };
    // window is -1 for Resolution.
    virtual void multiviewRefresh(MultiviewRefresh what, quint32 entry, int window) = 0;

    // ---- peripheral page (Ui_Peripheral) ----
    virtual void peripheralReadAllIoStates() = 0;
    virtual void peripheralUpdate(quint8 group, quint8 mask) = 0;      // 1 IO-IN, 2 IO-OUT, 3 relay

    // ---- audio page (Ui_AudioProcessor) ----
    virtual void audioReadMatrix() = 0;                                // SLT_BTN_ReadMatrix(true)
    virtual void audioReadAll() = 0;                                   // readAllAudio
    virtual void audioSyncIn7Source() = 0;
    virtual void audioRefresh(AudioRefresh what, int a, int b) = 0;

    // ---- preview page (Ui_Preview) ----
    virtual void previewFillSources() = 0;
    virtual void previewRequestSource() = 0;
    virtual void previewShowSource(quint32 source) = 0;
};
