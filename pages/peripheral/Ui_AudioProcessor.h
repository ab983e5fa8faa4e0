#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

// The "Audio Processor" tab: crosspoints, levels, mutes, phantom power,
// sensitivity and presets of the attached audio processor.
class Ui_AudioProcessor : public QWidget, public AudioReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (AudioReplies) ----
    void audioReadMatrix() override;
    void audioReadAll() override;
    void audioSyncIn7Source() override;
    void audioRefresh(AudioRefresh what, int a, int b) override;

    Ui_AudioProcessor();

    // The second argument is ignored.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void readAllAudio();
    void syncIn7Source();
    void refreshInputVolume(quint32 input);
    void refreshInputMute(quint32 input);
    void refreshInputPhantom(quint32 input);
    void refreshInputSensitivity(quint32 input);
    void refreshOutputVolume(quint32 output);
    void refreshOutputMute(quint32 output);
    void refreshMatrixPoint(quint32 input, quint32 output);
    void refreshAllInputs();
    void refreshAllOutputs();
    void refreshMatrixButtons();

signals:
    void SGL_UpdateEmit();

public slots:
    void SLT_BTN_ReadMatrix(bool checked = false);
    void SLT_BTN_ReadAllInput(bool checked = false);
    void SLT_BTN_ReadAllOutput(bool checked = false);
    void SLT_BTN_SwitchMatrix(bool checked = false);
    void SLT_SetLoadLayout(int preset);
    void SLT_SetSaveLayout(int layout);
    void SLT_Input_lineEditVolume();
    void SLT_Input_sliderVolume(int value);
    void SLT_Output_lineEditVolume();
    void SLT_Output_sliderVolume(int value);
    void SLT_I_Rename();
    void SLT_O_Rename();
    void SLT_ACSourceSelect_Rename();
};
