#pragma once

#include "core/ui/FramelessWindow.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The further output settings: the device-wide switches (all bind, report,
// IR remote, N+1 backup), what an output shows without a signal, and per
// output its rotation, test pattern, user-defined resolution and the
// normal/multiview mode of a group of four. Every control sends one command
// at once; the replies arrive through the Signal Config page's update
// signals. The port lists follow the device: after a reconnect they offer
// the new device's ports.
class Ui_More : public MyFramelessDialog
{
    Q_OBJECT
public:
    explicit Ui_More(QWidget *parent = nullptr);

    // Asks the device for everything the dialog shows.
    void readMoreSettings();

signals:
    void SGL_JudgeMutex_MVAndSplicing(uint port);

public slots:
    // Told when the Signal Config page goes away; the dialog keeps nothing of it.
    void SLT_CloseMyDialog();
    void SLT_BTN_AllBindOn(bool checked = false);
    void SLT_BTN_AllBindOff(bool checked = false);
    void SLT_BTN_ReportOn(bool checked = false);
    void SLT_BTN_ReportOff(bool checked = false);
    void SLT_BTN_IR_On(bool checked = false);
    void SLT_BTN_IR_Off(bool checked = false);
    void SLT_BTN_NAdd1_On(bool checked = false);
    void SLT_BTN_NAdd1_Off(bool checked = false);
    void SLT_NAdd1_Backup(int index);
    void SLT_InputNoSignal_OutputMode(int index);
    void SLT_OutputNoSignal_OutputMode(int index);
    void SLT_Output_Port(int index);
    void SLT_Output_Rotate(int index);
    void SLT_Output_TestPattern(int index);
    void SLT_Output_ResPort(int index);
    void SLT_Output_MVPort(int index);
    void SLT_Output_OutputMode(int mode);
    void SLT_WriteRes();
    void SLT_ReadRes();

    // The link went down: the device's values leave the dialog.
    void SLT_LinkDown();
    // The device's ports changed (a device identified itself, a port
    // reported its board): the port lists offer its ports.
    void SLT_PortsChanged();
    void SLT_Update_AllBind();
    void SLT_Update_ReportOn();
    void SLT_Update_IR();
    void SLT_Update_NAdd1Backup();
    void SLT_Update_OutputRotate(uint port, uint rotation);
    void SLT_Update_UserResolution(uint port, uint width, uint height);
    void SLT_Update_OutputMode(uint port, uint mode);

private:
    // A device switch (bind, report, IR, N+1) sent only while linked.
    void sendSwitch(bool (*command)(quint32), quint32 on);
    void fillOutputChoices(quint32 output);
    quint32 chosenOutput() const;
    quint32 resolutionOutput() const;
    // -1 when the multiview port box has no entry.
    int multiviewOutput() const;
    void enableUserResolutionFor(quint32 output, quint32 mode);

    QPushButton *allBindOn = nullptr;
    QPushButton *allBindOff = nullptr;
    QPushButton *reportOn = nullptr;
    QPushButton *reportOff = nullptr;
    QPushButton *irOn = nullptr;
    QPushButton *irOff = nullptr;
    QPushButton *nAdd1On = nullptr;
    QPushButton *nAdd1Off = nullptr;
    QComboBox *backupBox = nullptr;
    QComboBox *inputNoSignalBox = nullptr;
    QComboBox *outputNoSignalBox = nullptr;
    QComboBox *portBox = nullptr;
    QComboBox *rotateBox = nullptr;
    QComboBox *patternBox = nullptr;
    QGroupBox *resolutionGroup = nullptr;
    QComboBox *resPortBox = nullptr;
    QLineEdit *widthEdit = nullptr;
    QLineEdit *heightEdit = nullptr;
    QPushButton *writeRes = nullptr;
    QPushButton *readRes = nullptr;
    QComboBox *mvPortBox = nullptr;
    QComboBox *modeBox = nullptr;
    // The board kind the rotation and pattern lists were made for.
    static constexpr quint32 kNoChoices = 0xFFFFFFFFu;
    quint32 choicesKind_ = kNoChoices;
};
