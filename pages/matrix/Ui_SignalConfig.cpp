#include "pages/matrix/Ui_SignalConfig.h"

#include "link/state/DeviceState.h"
#include "link/protocol/SwitcherCommands.h"

// The signal rows and the further-settings dialog come with the page's form.

Ui_SignalConfig::Ui_SignalConfig() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_SignalConfig"));
}

void Ui_SignalConfig::applyLanguageTexts(bool firstTime, bool keepContents)
{
    // Both true only re-labels; either false also rebuilds parts of the
    // page, which the form does once it exists.
    Q_UNUSED(firstTime);
    Q_UNUSED(keepContents);
}

void Ui_SignalConfig::rebuildSignalRows() {}
// The read pass after identification. Each command is followed by the send
// relay so the device answers port by port, in this order: every input, the
// input binds, then every output. The multiview list is emptied first
// because the output answers rebuild it.
void Ui_SignalConfig::readAllPorts()
{
    const quint32 inputs = deviceState.inputCount;
    for (quint32 i = 0; i < inputs; ++i) {
        cmdReadInputInfo(i);
        emit SGL_UpdateEmit();
    }
    cmdReadInputBinds();
    emit SGL_UpdateEmit();
    resetMultiviewTable(true);
    const quint32 outputs = deviceState.outputCount;
    for (quint32 o = 0; o < outputs; ++o) {
        cmdReadOutputInfo(o);
        emit SGL_UpdateEmit();
    }
}
void Ui_SignalConfig::refreshPortRow(bool isInput, quint32 port) { Q_UNUSED(isInput); Q_UNUSED(port); }
void Ui_SignalConfig::refreshBindBoxes() {}
void Ui_SignalConfig::refreshMuteBox(quint32 port) { Q_UNUSED(port); }
void Ui_SignalConfig::refreshFreezeBox(quint32 port) { Q_UNUSED(port); }
void Ui_SignalConfig::refreshBlackBox(quint32 port) { Q_UNUSED(port); }
void Ui_SignalConfig::updateOutputMultiviewState(bool isInput, quint32 port) { Q_UNUSED(isInput); Q_UNUSED(port); }

void Ui_SignalConfig::SLT_BTN_ReadAllInput(bool) {}
void Ui_SignalConfig::SLT_BTN_ReadAllOutput(bool) {}
void Ui_SignalConfig::SLT_I_Read(bool) {}
void Ui_SignalConfig::SLT_O_Read(bool) {}
void Ui_SignalConfig::SLT_I_Bind() {}

// ---- replies of the switcher ----------------------------------------------------

void Ui_SignalConfig::signalRebuildRows() { rebuildSignalRows(); }

void Ui_SignalConfig::signalReadAllPorts() { readAllPorts(); }

void Ui_SignalConfig::signalRefreshPortRow(bool isInput, quint32 port)
{
    refreshPortRow(isInput, port);
}

void Ui_SignalConfig::signalRefreshBindBoxes() { refreshBindBoxes(); }

void Ui_SignalConfig::signalRefreshMuteBox(quint32 port) { refreshMuteBox(port); }

void Ui_SignalConfig::signalRefreshFreezeBox(quint32 port) { refreshFreezeBox(port); }

void Ui_SignalConfig::signalRefreshBlackBox(quint32 port) { refreshBlackBox(port); }

void Ui_SignalConfig::signalUpdateOutputMultiviewState(bool isInput, quint32 port)
{
    updateOutputMultiviewState(isInput, port);
}

void Ui_SignalConfig::signalAllBind() { emit SGL_Update_AllBind(); }

void Ui_SignalConfig::signalReportOn() { emit SGL_Update_ReportOn(); }

void Ui_SignalConfig::signalIr() { emit SGL_Update_IR(); }

void Ui_SignalConfig::signalNAdd1Backup() { emit SGL_Update_NAdd1Backup(); }

void Ui_SignalConfig::signalOutputRotate(quint32 port, quint32 rotation)
{
    emit SGL_Update_OutputRotate(port, rotation);
}

void Ui_SignalConfig::signalUserResolution(quint32 port, quint32 width, quint32 height)
{
    emit SGL_Update_UserResolution(port, width, height);
}

void Ui_SignalConfig::signalOutputMode(quint32 port, quint32 mode)
{
    emit SGL_Update_OutputMode(port, mode);
}
