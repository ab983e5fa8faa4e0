#pragma once

#include "link/decode/ReplyPages.h"

#include <QList>
#include <QWidget>

class MyComboBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The "Audio Processor" tab: crosspoints, levels, mutes, phantom power,
// sensitivity and presets of the attached audio processor.
//
// An operator's change goes to the card as the page's controls show it (a
// button asks for the opposite of what it shows); the card record and the
// buttons, sliders and selectors change only when the card's acknowledgement
// or read answer comes back through the reply decoder.
class Ui_AudioProcessor : public QWidget, public AudioReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (AudioReplies) ----
    void audioReadMatrix() override;
    void audioRefresh(AudioRefresh what, int a, int b) override;

    Ui_AudioProcessor();
    ~Ui_AudioProcessor() override;

    // The second argument is ignored.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void readAllAudio() override;
    void syncIn7Source() override;
    void clearMatrixButtons();
    // Channel numbers beyond the card are ignored.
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

public slots:
    // Link down: the card's values are shown disabled, the crosspoints
    // cleared, until the next link reads them again.
    void SLT_ConnectStatus(bool connected);
    void SLT_BTN_ReadMatrix(bool checked = false);
    void SLT_BTN_ReadAllInput(bool checked = false);
    void SLT_BTN_ReadAllOutput(bool checked = false);
    void SLT_BTN_SwitchMatrix(bool checked = false);
    void SLT_SetLoadLayout(int preset);
    void SLT_SetSaveLayout(int layout);
    void SLT_AutoAddSource();
    void SLT_SetAudioCard_IN7Source(int entry);
    void SLT_Input_lineEditVolume();
    void SLT_Input_sliderVolume();
    void SLT_Input_Mute();
    void SLT_Input_Phantom();
    void SLT_Input_Sensitivity(int level);
    void SLT_Output_lineEditVolume();
    void SLT_Output_sliderVolume();
    void SLT_Output_Mute();
    void SLT_I_Rename();
    void SLT_O_Rename();
    void SLT_ACSourceSelect_Rename();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setDeviceValuesEnabled(bool enabled);
    // The reads behind the Read buttons; the identification runs them too.
    void readMatrix();
    void readInputs();
    void readOutputs();
    bool linkUp_ = true; // the tab shows only once a device with the card is identified
    // One channel strip; inputs use every widget, outputs not the phantom
    // button and the sensitivity selector.
    struct Strip
    {
        QLabel *name = nullptr;
        QLabel *number = nullptr;
        QSlider *slider = nullptr;
        QLineEdit *volume = nullptr;
        QPushButton *mute = nullptr;
        QPushButton *phantom = nullptr;
        QComboBox *sensitivity = nullptr;
    };

    void buildUi();
    void buildChannelWidgets();
    void deleteChannelWidgets();
    void buildStrips(QGroupBox *group, QList<Strip> &strips, int count, bool inputs);
    // The strips show nothing the card reported: slider at 0 dB, mute and
    // phantom off; the field and the level read 0.0 dB and the first level
    // while a read is on its way, and stay empty while no device is there.
    void clearStrips(const QList<Strip> &strips, bool readPending);
    void fillSourceList();
    void fillPresetLists();
    void openRename(int kind, quint32 index, const QString &current);
    void closeRename();
    void showVolume(const Strip &s, float db);
    int channelOf(QObject *sender, int count) const;

    QGroupBox *matrixGroup_ = nullptr;
    QPushButton *readButton_ = nullptr;
    QFrame *in7Frame_ = nullptr;
    QLineEdit *in7Caption_ = nullptr;
    MyComboBox *in7Source_ = nullptr;
    QGroupBox *layoutGroup_ = nullptr;
    QLabel *saveLabel_ = nullptr;
    QLabel *loadLabel_ = nullptr;
    QLabel *layoutNameLabel_ = nullptr;
    QComboBox *saveCombo_ = nullptr;
    QComboBox *loadCombo_ = nullptr;
    QLineEdit *presetName_ = nullptr;
    QGroupBox *renameGroup_ = nullptr;
    QLabel *renameLabel_ = nullptr;
    QLineEdit *renameEdit_ = nullptr;
    QGroupBox *inputGroup_ = nullptr;
    QGroupBox *outputGroup_ = nullptr;
    QList<QLabel *> inputColumnLabels_;
    QList<QLabel *> outputColumnLabels_;
    QPushButton *readAllInput_ = nullptr;
    QPushButton *readAllOutput_ = nullptr;

    // corner, 7 input names, 7 input numbers, 6 output names, 6 output numbers
    QList<QLabel *> matrixLabels_;
    QList<QLabel *> matrixInputNames_;
    QList<QLabel *> matrixOutputNames_;
    QList<QPushButton *> crosspoints_;
    QList<Strip> inputs_;
    QList<Strip> outputs_;

    quint32 renameInputIndex_ = 0;
    quint32 renameOutputIndex_ = 0;
    bool audioWidgetsBuilt_ = false;
};
