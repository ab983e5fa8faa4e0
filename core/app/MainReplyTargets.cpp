/*
 * Passes news on to the main window `w` and its pages: a call here becomes a direct call on a
 * page, an emitted page signal, or nothing when a selector matches no case. No result is kept or
 * returned, so the state lives in the window, the pages and whatever they read. The page is
 * fetched anew on each call and used at once, so it must exist by then. Three dispatchers take an
 * enumerator and one a group number to pick the page method, and those with signed indexes turn
 * negative ones into 0 first.
 */
#include "core/app/MainReplyTargets.h"

#include "core/app/AppMessages.h"
#include "core/app/Ui_Main.h"
#include "decoder/ui/Ui_Preview.h"
#include "pages/connection/Ui_System.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_SignalConfig.h"
#include "pages/peripheral/Ui_AudioProcessor.h"
#include "pages/peripheral/Ui_Peripheral.h"
#include "pages/wall/Ui_Multiview.h"
#include "pages/wall/Ui_OSD.h"
#include "pages/wall/Ui_TVWall.h"

void MainReplyTargets::updateOptionalTabs() { w.updateOptionalTabs(); }
// Emits the window's own signal from outside the class. Whoever is connected to it reacts; with no
// connection the call has no effect, unlike the direct calls around it.
void MainReplyTargets::unifyUpdateEmit() { emit w.SGL_UnifyUpdateEmit(); }
void MainReplyTargets::showDeviceMessage(const QString &text) { showAppMessage(text, &w); }

void MainReplyTargets::appendStatusLine(const QString &line) { w.connectionPage()->appendStatusLine(line); }
void MainReplyTargets::setLinkStatusIcon(bool ok) { w.connectionPage()->setLinkStatusIcon(ok); }
void MainReplyTargets::clickActiveConnectButton() { w.connectionPage()->clickActiveConnectButton(); }
// The same four values in the same order as systemAddFoundDevice(), but for the connection page.
// Neither method fills the other page's list, so a device meant for both needs both calls.
void MainReplyTargets::connectionAddFoundDevice(const QString &name, const QString &ip, const QString &mac,
                                                const QString &version)
{
    w.connectionPage()->addFoundDevice(name, ip, mac, version);
}

void MainReplyTargets::systemAddFoundDevice(const QString &name, const QString &ip, const QString &mac,
                                            const QString &version)
{
    w.systemPage()->addFoundDevice(name, ip, mac, version);
}
// Both `port` and `kind` are quint32, so the compiler accepts them swapped; the port comes first
// here and in the page's method.
void MainReplyTargets::systemShowFirmwareVersion(quint32 port, quint32 kind, const QString &text)
{
    w.systemPage()->showFirmwareVersion(port, kind, text);
}
void MainReplyTargets::systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask,
                                              const QString &gateway)
{
    w.systemPage()->showUartIpConfig(ipType, ip, mask, gateway);
}
void MainReplyTargets::systemShowUartWriteResult(bool ok) { w.systemPage()->showUartWriteResult(ok); }
// From here the system page is mostly reached through its signals instead of its methods. The
// value travels as the signal's argument, so a connected slot needs no lookup to show it.
void MainReplyTargets::systemSerialNumber(const QString &text) { emit w.systemPage()->SGL_Update_SN(text); }
void MainReplyTargets::systemDeviceName(const QString &text) { emit w.systemPage()->SGL_Update_DeviceName(text); }
void MainReplyTargets::systemFrontPanel(const QString &line1, const QString &line2)
{
    emit w.systemPage()->SGL_Update_FrontPanelDispaly(line1, line2);
}
void MainReplyTargets::systemBoardAddressStatus(bool busy)
{
    emit w.systemPage()->SGL_Update_BoardAddressAdjustStatus(busy);
}
void MainReplyTargets::systemAdminMessage(const QString &text) { emit w.systemPage()->SGL_Update_AdminMessage(text); }
// The flag comes last here but first in systemDevCfgProgress(). Since bool and the integer types
// convert to each other silently, a call with the two arguments swapped still compiles.
void MainReplyTargets::systemOsdSyncStatus(quint8 mode, bool ok)
{
    emit w.systemPage()->SGL_Update_OSDSyncStatus(mode, ok);
}
void MainReplyTargets::systemDevCfgProgressInit(int min, int max)
{
    emit w.systemPage()->SGL_Update_DevCfg_ProgressBarInit(min, max);
}
void MainReplyTargets::systemDevCfgProgress(bool ok, quint32 index)
{
    emit w.systemPage()->SGL_Update_DevCfg_ProgressDisplay(ok, index);
}
void MainReplyTargets::systemDevCfgStatus(quint8 status) { emit w.systemPage()->SGL_Update_DevCfg_Status(status); }

void MainReplyTargets::matrixRebuild() { w.matrixPage()->rebuildMatrix(); }
// The two flags are independent and handed on as they are. The page method is called even when
// both are false, so what to skip is decided there.
void MainReplyTargets::matrixRefreshPage(bool inputsChanged, bool outputsChanged)
{
    w.matrixPage()->refreshMatrixPage(inputsChanged, outputsChanged);
}
void MainReplyTargets::matrixRefreshExpandInputRow(bool relabel) { w.matrixPage()->refreshExpandInputRow(relabel); }
void MainReplyTargets::matrixRequestRouteTable() { w.matrixPage()->requestRouteTable(); }
void MainReplyTargets::matrixInEdidMode(quint32 input, int mode) { emit w.matrixPage()->SGL_Update_InEdidMode(input, mode); }
void MainReplyTargets::matrixEdidMessage(const QString &text) { emit w.matrixPage()->SGL_Update_EdidMessage(text); }
// The text and its length are passed on as given; neither is derived from the other here, so the
// caller has to supply a matching pair.
void MainReplyTargets::matrixOutEdid(quint32 port, const QString &hexText, quint32 length)
{
    emit w.matrixPage()->SGL_Update_OutEdid(port, hexText, length);
}

void MainReplyTargets::signalRebuildRows() { w.signalConfigPage()->rebuildSignalRows(); }
void MainReplyTargets::signalReadAllPorts() { w.signalConfigPage()->readAllPorts(); }
// A row is named by side and number together: input 3 and output 3 are different rows, so `port`
// alone is not enough.
void MainReplyTargets::signalRefreshPortRow(bool isInput, quint32 port)
{
    w.signalConfigPage()->refreshPortRow(isInput, port);
}
void MainReplyTargets::signalRefreshBindBoxes() { w.signalConfigPage()->refreshBindBoxes(); }
// Only the port is passed, as for the freeze and black boxes below, not the new state. The page
// has to find that state itself, so it must be up to date before this call.
void MainReplyTargets::signalRefreshMuteBox(quint32 port) { w.signalConfigPage()->refreshMuteBox(port); }
void MainReplyTargets::signalRefreshFreezeBox(quint32 port) { w.signalConfigPage()->refreshFreezeBox(port); }
void MainReplyTargets::signalRefreshBlackBox(quint32 port) { w.signalConfigPage()->refreshBlackBox(port); }
void MainReplyTargets::signalUpdateOutputMultiviewState(bool isInput, quint32 port)
{
    w.signalConfigPage()->updateOutputMultiviewState(isInput, port);
}
// This signal and the next three carry no arguments: a slot learns that something changed but not
// what, and must get the values elsewhere.
void MainReplyTargets::signalAllBind() { emit w.signalConfigPage()->SGL_Update_AllBind(); }
void MainReplyTargets::signalReportOn() { emit w.signalConfigPage()->SGL_Update_ReportOn(); }
void MainReplyTargets::signalIr() { emit w.signalConfigPage()->SGL_Update_IR(); }
void MainReplyTargets::signalNAdd1Backup() { emit w.signalConfigPage()->SGL_Update_NAdd1Backup(); }
// Here the new value goes along with the port, as it does for the user resolution and output mode
// below, in contrast to the box refreshes above.
void MainReplyTargets::signalOutputRotate(quint32 port, quint32 rotation)
{
    emit w.signalConfigPage()->SGL_Update_OutputRotate(port, rotation);
}
void MainReplyTargets::signalUserResolution(quint32 port, quint32 width, quint32 height)
{
    emit w.signalConfigPage()->SGL_Update_UserResolution(port, width, height);
}
void MainReplyTargets::signalOutputMode(quint32 port, quint32 mode)
{
    emit w.signalConfigPage()->SGL_Update_OutputMode(port, mode);
}

void MainReplyTargets::wallFillCombos() { w.tvWallPage()->fillWallCombos(); }
void MainReplyTargets::wallRequestTvWall() { w.tvWallPage()->requestTvWall(); }
// Rows come before columns. Both are quint32, so a 2 by 3 wall passed as (3, 2) compiles and
// reaches the page as three rows of two.
void MainReplyTargets::wallSetSize(quint32 rows, quint32 columns) { w.tvWallPage()->setWallSize(rows, columns); }
void MainReplyTargets::wallUpdateContent() { emit w.tvWallPage()->SGL_UpdateContent_TvWall(); }
void MainReplyTargets::wallSendMultiPanelResolutions() { w.tvWallPage()->sendMultiPanelResolutions(); }

void MainReplyTargets::osdResetPage() { w.osdPage()->resetPage(); }
// Tells the page which item of which port changed, with `output` giving the side. The new text,
// colour or position is not part of the call, so it must be in place where the page looks before
// this runs.
void MainReplyTargets::osdRefresh(OsdRefresh what, quint32 port, bool output)
{
    Ui_OSD *osd = w.osdPage();
    // There is no default: a new enumerator without a case here would refresh nothing.
    switch (what) {
    case OsdRefresh::Text: osd->refreshText(port, output); break;
    case OsdRefresh::Status: osd->refreshStatus(port, output); break;
    case OsdRefresh::Transparency: osd->refreshTransparency(port, output); break;
    case OsdRefresh::TextColor: osd->refreshTextColor(port, output); break;
    case OsdRefresh::BackgroundColor: osd->refreshBackgroundColor(port, output); break;
    case OsdRefresh::Font: osd->refreshFont(port, output); break;
    case OsdRefresh::Position: osd->refreshPosition(port, output); break;
    case OsdRefresh::Attributes: osd->refreshAttributes(port, output); break;
    }
}

void MainReplyTargets::multiviewRefresh(MultiviewRefresh what, quint32 entry, int window)
{
    Ui_Multiview *mv = w.multiviewPage();
    // A negative index becomes 0, so -1 with Window, Geometry, Layer or Status acts on window 0. A
    // bare conversion would turn -1 into 4294967295.
    const quint32 win = window < 0 ? 0 : quint32(window);
    switch (what) {
    // The resolution belongs to the entry as a whole, so the window index is not used in this
    // case.
    case MultiviewRefresh::Resolution: mv->updateMultiviewResolution(entry); break;
    case MultiviewRefresh::Window: mv->refreshWindowFromTable(entry, win); break;
    case MultiviewRefresh::Geometry: mv->updateWindowGeometry(entry, win); break;
    case MultiviewRefresh::Layer: mv->updateWindowLayer(entry, win); break;
    case MultiviewRefresh::Status: mv->updateWindowStatus(entry, win); break;
    }
}

void MainReplyTargets::peripheralReadAllIoStates() { w.peripheralPage()->readAllIoStates(); }
void MainReplyTargets::peripheralUpdate(quint8 group, quint8 mask)
{
    Ui_Peripheral *p = w.peripheralPage();
    // The group is a plain number, not an enumerator, so any quint8 can arrive. Group 2 with mask
    // 5 calls updateIoOutStates(5), while group 0 or 4 changes nothing.
    switch (group) {
    case 1: p->updateIoInStates(mask); break;
    case 2: p->updateIoOutStates(mask); break;
    case 3: p->updateRelayStates(mask); break;
    default: break;
    }
}

// Runs the page's slot as an ordinary function with true as its argument; no button is clicked and
// no signal is involved.
void MainReplyTargets::audioReadMatrix() { w.audioProcessorPage()->SLT_BTN_ReadMatrix(true); }
void MainReplyTargets::audioReadAll() { w.audioProcessorPage()->readAllAudio(); }
void MainReplyTargets::audioSyncIn7Source() { w.audioProcessorPage()->syncIn7Source(); }
// How many of `a` and `b` count depends on `what`: MatrixPoint uses both, the single-channel kinds
// only `a`, and the whole-page kinds neither.
void MainReplyTargets::audioRefresh(AudioRefresh what, int a, int b)
{
    Ui_AudioProcessor *p = w.audioProcessorPage();
    // The page takes channel numbers modulo its row counts; the decoder
    // never reports a negative one for these.
    const quint32 ua = a < 0 ? 0 : quint32(a);
    // Without this, -1 would become 4294967295, which modulo eight rows, for example, is 7: the
    // last row would be refreshed instead of the first. Outside MatrixPoint the result is not
    // used, so InputVolume with a = 3, b = -1 simply refreshes input 3.
    const quint32 ub = b < 0 ? 0 : quint32(b);
    switch (what) {
    // Listed on purpose as a valid value that leaves the page as it is.
    case AudioRefresh::None: break;
    case AudioRefresh::InputVolume: p->refreshInputVolume(ua); break;
    case AudioRefresh::InputMute: p->refreshInputMute(ua); break;
    case AudioRefresh::InputSensitivity: p->refreshInputSensitivity(ua); break;
    case AudioRefresh::InputPhantom: p->refreshInputPhantom(ua); break;
    case AudioRefresh::OutputVolume: p->refreshOutputVolume(ua); break;
    case AudioRefresh::OutputMute: p->refreshOutputMute(ua); break;
    case AudioRefresh::MatrixPoint: p->refreshMatrixPoint(ua, ub); break;
    case AudioRefresh::AllInputs: p->refreshAllInputs(); break;
    case AudioRefresh::AllOutputs: p->refreshAllOutputs(); break;
    case AudioRefresh::MatrixButtons: p->refreshMatrixButtons(); break;
    // Ends in the same page method as audioReadAll(), so a change to that method affects both ways
    // in.
    case AudioRefresh::ReadAllAudio: p->readAllAudio(); break;
    }
}

void MainReplyTargets::previewFillSources() { w.previewPage()->fillPreviewSources(); }
void MainReplyTargets::previewRequestSource() { w.previewPage()->requestPreviewSource(); }
// `source` goes to the page without a range check here, so a number the page does not know has to
// be handled there.
void MainReplyTargets::previewShowSource(quint32 source) { w.previewPage()->showPreviewSource(source); }
