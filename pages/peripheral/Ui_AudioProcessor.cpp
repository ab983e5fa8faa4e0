#include "pages/peripheral/Ui_AudioProcessor.h"

#include "link/protocol/AudioProcessor.h"
#include "link/state/DeviceState.h"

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

// The whole card: crosspoints, then the inputs, then the outputs.
void Ui_AudioProcessor::readAllAudio()
{
    SLT_BTN_ReadMatrix(true);
    SLT_BTN_ReadAllInput(true);
    SLT_BTN_ReadAllOutput(true);
}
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
// Each read clears the records it reads first, so a value the card does not
// answer shows as cleared rather than stale.
void Ui_AudioProcessor::SLT_BTN_ReadMatrix(bool)
{
    resetAudioMatrix();
    cmdAudioReadMatrix();
    emit SGL_UpdateEmit();
}

void Ui_AudioProcessor::SLT_BTN_ReadAllInput(bool)
{
    resetAudioStates(true);
    for (auto read : {cmdAudioReadInputVolumes, cmdAudioReadInputMutes, cmdAudioReadInputPhantoms,
                      cmdAudioReadInputSensitivities}) {
        read();
        emit SGL_UpdateEmit();
    }
}

void Ui_AudioProcessor::SLT_BTN_ReadAllOutput(bool)
{
    resetAudioStates(false);
    for (auto read : {cmdAudioReadOutputVolumes, cmdAudioReadOutputMutes}) {
        read();
        emit SGL_UpdateEmit();
    }
}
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

// ---- replies of the switcher ----------------------------------------------------

void Ui_AudioProcessor::audioReadMatrix() { SLT_BTN_ReadMatrix(true); }

void Ui_AudioProcessor::audioReadAll() { readAllAudio(); }

void Ui_AudioProcessor::audioSyncIn7Source() { syncIn7Source(); }

void Ui_AudioProcessor::audioRefresh(AudioRefresh what, int a, int b)
{
    // The page takes channel numbers modulo its row counts; the decoder
    // never reports a negative one for these.
    const quint32 ua = a < 0 ? 0 : quint32(a);
    const quint32 ub = b < 0 ? 0 : quint32(b);
    switch (what) {
    case AudioRefresh::None: break;
    case AudioRefresh::InputVolume: refreshInputVolume(ua); break;
    case AudioRefresh::InputMute: refreshInputMute(ua); break;
    case AudioRefresh::InputSensitivity: refreshInputSensitivity(ua); break;
    case AudioRefresh::InputPhantom: refreshInputPhantom(ua); break;
    case AudioRefresh::OutputVolume: refreshOutputVolume(ua); break;
    case AudioRefresh::OutputMute: refreshOutputMute(ua); break;
    case AudioRefresh::MatrixPoint: refreshMatrixPoint(ua, ub); break;
    case AudioRefresh::AllInputs: refreshAllInputs(); break;
    case AudioRefresh::AllOutputs: refreshAllOutputs(); break;
    case AudioRefresh::MatrixButtons: refreshMatrixButtons(); break;
    case AudioRefresh::ReadAllAudio: readAllAudio(); break;
    }
}
