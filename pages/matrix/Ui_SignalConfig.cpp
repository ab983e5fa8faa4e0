#include "pages/matrix/Ui_SignalConfig.h"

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
void Ui_SignalConfig::readAllPorts() {}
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
