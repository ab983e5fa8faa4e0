#include "pages/peripheral/Ui_AudioProcessor.h"

// The channel strips, crosspoint buttons and preset lists come with the
// page's form.

Ui_AudioProcessor::Ui_AudioProcessor() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_AudioProcessor"));
}

void Ui_AudioProcessor::applyLanguageTexts(bool firstTime, bool)
{
    Q_UNUSED(firstTime);
}

void Ui_AudioProcessor::readAllAudio() {}
void Ui_AudioProcessor::syncIn7Source() {}
void Ui_AudioProcessor::refreshInputVolume(quint32) {}
void Ui_AudioProcessor::refreshInputMute(quint32) {}
void Ui_AudioProcessor::refreshInputPhantom(quint32) {}
void Ui_AudioProcessor::refreshInputSensitivity(quint32) {}
void Ui_AudioProcessor::refreshOutputVolume(quint32) {}
void Ui_AudioProcessor::refreshOutputMute(quint32) {}
void Ui_AudioProcessor::refreshMatrixPoint(quint32, quint32) {}
void Ui_AudioProcessor::refreshAllInputs() {}
void Ui_AudioProcessor::refreshAllOutputs() {}
void Ui_AudioProcessor::refreshMatrixButtons() {}
void Ui_AudioProcessor::SLT_BTN_ReadMatrix(bool) {}
void Ui_AudioProcessor::SLT_BTN_SwitchMatrix(bool) {}
void Ui_AudioProcessor::SLT_SetLoadLayout(int) {}
void Ui_AudioProcessor::SLT_SetSaveLayout(int) {}
void Ui_AudioProcessor::SLT_Input_lineEditVolume() {}
void Ui_AudioProcessor::SLT_Input_sliderVolume(int) {}
void Ui_AudioProcessor::SLT_Output_lineEditVolume() {}
void Ui_AudioProcessor::SLT_Output_sliderVolume(int) {}
void Ui_AudioProcessor::SLT_I_Rename() {}
void Ui_AudioProcessor::SLT_O_Rename() {}
void Ui_AudioProcessor::SLT_ACSourceSelect_Rename() {}
