/*
 * Turns what the reply decoder finds in device replies into calls on the main window's pages.
 * Ui_Main creates this object in its constructor, builds its ReplyDecoder on it and owns both. A
 * received frame goes from Ui_Main's drain loop into the decoder, and the results come back to the
 * window through these overrides. A call that opens a message box runs a nested event loop, so
 * more frames can arrive before it returns; Ui_Main queues those behind the current one.
 */
#pragma once

#include "link/ReplyTargets.h"

// A forward declaration is enough, because the header needs no more than a reference to the
// window.
class Ui_Main;

// The reply decoding's calls, forwarded to the main window and its pages.
class MainReplyTargets : public ReplyTargets
{
public:
    // The window passes itself in from its own constructor, after it has created its pages, so
    // they exist before the decoder can make a call.
    explicit MainReplyTargets(Ui_Main &window) : w(window) {}

    // Carries no argument: Ui_Main's method of this name reads deviceState, so the decoded counts
    // must be stored there before this call.
    void updateOptionalTabs() override;
    void unifyUpdateEmit() override;
    void showDeviceMessage(const QString &text) override;

    void appendStatusLine(const QString &line) override;
    // On an identification timeout Ui_Main sets this icon to false on the connection page itself,
    // without passing through here.
    void setLinkStatusIcon(bool ok) override;
    void clickActiveConnectButton() override;
    void connectionAddFoundDevice(const QString &name, const QString &ip, const QString &mac,
                                  const QString &version) override;

    void systemAddFoundDevice(const QString &name, const QString &ip, const QString &mac,
                              const QString &version) override;
    void systemShowFirmwareVersion(quint32 port, quint32 kind, const QString &text) override;
    void systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask,
                                const QString &gateway) override;
    void systemShowUartWriteResult(bool ok) override;
    void systemSerialNumber(const QString &text) override;
    void systemDeviceName(const QString &text) override;
    void systemFrontPanel(const QString &line1, const QString &line2) override;
    void systemBoardAddressStatus(bool busy) override;
    void systemAdminMessage(const QString &text) override;
    void systemOsdSyncStatus(quint8 mode, bool ok) override;
    void systemDevCfgProgressInit(int min, int max) override;
    void systemDevCfgProgress(bool ok, quint32 index) override;
    void systemDevCfgStatus(quint8 status) override;

    void matrixRebuild() override;
    void matrixRefreshPage(bool inputsChanged, bool outputsChanged) override;
    void matrixRefreshExpandInputRow(bool relabel) override;
    void matrixRequestRouteTable() override;
    void matrixInEdidMode(quint32 input, int mode) override;
    void matrixEdidMessage(const QString &text) override;
    void matrixOutEdid(quint32 port, const QString &hexText, quint32 length) override;

    void signalRebuildRows() override;
    void signalReadAllPorts() override;
    void signalRefreshPortRow(bool isInput, quint32 port) override;
    void signalRefreshBindBoxes() override;
    void signalRefreshMuteBox(quint32 port) override;
    void signalRefreshFreezeBox(quint32 port) override;
    void signalRefreshBlackBox(quint32 port) override;
    void signalUpdateOutputMultiviewState(bool isInput, quint32 port) override;
    void signalAllBind() override;
    void signalReportOn() override;
    void signalIr() override;
    void signalNAdd1Backup() override;
    void signalOutputRotate(quint32 port, quint32 rotation) override;
    void signalUserResolution(quint32 port, quint32 width, quint32 height) override;
    void signalOutputMode(quint32 port, quint32 mode) override;

    void wallFillCombos() override;
    void wallRequestTvWall() override;
    void wallSetSize(quint32 rows, quint32 columns) override;
    void wallUpdateContent() override;
    void wallSendMultiPanelResolutions() override;

    void osdResetPage() override;
    void osdRefresh(OsdRefresh what, quint32 port, bool output) override;
    void multiviewRefresh(MultiviewRefresh what, quint32 entry, int window) override;

    void peripheralReadAllIoStates() override;
    void peripheralUpdate(quint8 group, quint8 mask) override;

    void audioReadMatrix() override;
    void audioReadAll() override;
    void audioSyncIn7Source() override;
    void audioRefresh(AudioRefresh what, int a, int b) override;

    void previewFillSources() override;
    void previewRequestSource() override;
    void previewShowSource(quint32 source) override;

private:
    // Not owned. The window holds this object in a unique_ptr, so the reference stays valid for as
    // long as the object exists.
    Ui_Main &w;
};
