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
