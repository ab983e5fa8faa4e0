#pragma once

#include "link/decode/ReplyPages.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Signal Config" tab: one row per input and per output, 16 of each at a
// time, paged by the arrow buttons; every change is sent at once and the
// switcher's replies refresh the rows. What a row offers depends on the
// board kind its port reported (SignalRows). The page also keeps the
// multiview entries in step with the outputs' multiview flags and opens the
// further settings dialog, relaying the replies it needs.
class Ui_SignalConfig : public QWidget, public SignalReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (SignalReplies) ----
    void signalAllBind() override;
    void signalReportOn() override;
    void signalIr() override;
    void signalNAdd1Backup() override;
    void signalOutputRotate(quint32 port, quint32 rotation) override;
    void signalUserResolution(quint32 port, quint32 width, quint32 height) override;
    void signalOutputMode(quint32 port, quint32 mode) override;

    Ui_SignalConfig();
    ~Ui_SignalConfig() override;

    // Sets every caption and refreshes both pages of rows; keepContents
    // false also rebuilds the rows for the device's counts.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void buildSignalRows(quint32 inputs, quint32 outputs);
    void rebuildSignalRows() override;
    void readAllPorts() override;
    void refreshSignalPage(bool inputs, bool outputs);
    void refreshPortRow(bool isInput, quint32 port) override;
    void fillPortRow(bool isInput, quint32 port, quint32 row);
    void refreshBindBoxes() override;
    void refreshMuteBox(quint32 port) override;
    void refreshFreezeBox(quint32 port) override;
    void refreshBlackBox(quint32 port) override;
    void updateOutputMultiviewState(bool isInput, quint32 port) override;
    void multiviewCardsChanged() override;

    // Read-only view of the page state, for the window and for tests.
    quint32 inputPage() const { return signalInputPage; }
    quint32 outputPage() const { return signalOutputPage; }
    quint32 inputRows() const { return signalInputRows; }
    quint32 outputRows() const { return signalOutputRows; }

signals:
    void SGL_UpdateSelect_MV();
    void SGL_JudgeMutex_MVAndSplicing(uint port);
    void SGL_Update_AllBind();
    void SGL_Update_ReportOn();
    void SGL_Update_IR();
    void SGL_Update_NAdd1Backup();
    void SGL_Update_OutputRotate(uint port, uint rotation);
    void SGL_Update_UserResolution(uint port, uint width, uint height);
    void SGL_Update_OutputMode(uint port, uint mode);
    // The link went down: open More dialogs drop the device's values.
    void SGL_LinkDown();
    // The port rows were built for new counts, or an output row learnt its
    // board: open More dialogs follow with their port lists.
    void SGL_PortsChanged();

public slots:
    // Link down: the port rows of the old device go; the next
    // identification builds them again.
    void SLT_ConnectStatus(bool connected);
    void SLT_I_InputType(int index);
    void SLT_I_AudioSelect(int index);
    void SLT_I_Bind(bool checked);
    void SLT_I_Read(bool checked = false);
    void SLT_I_Up(bool checked = false);
    void SLT_I_Down(bool checked = false);
    void SLT_O_OutputType(int index);
    void SLT_O_OutputFormat(int index);
    void SLT_O_AudioMute(bool checked);
    void SLT_O_Freeze(bool checked);
    void SLT_O_Black(bool checked);
    void SLT_O_Read(bool checked = false);
    void SLT_O_Up(bool checked = false);
    void SLT_O_Down(bool checked = false);
    void SLT_BTN_ReadAllInput(bool checked = false);
    void SLT_BTN_ReadAllOutput(bool checked = false);
    void SLT_BTN_MoreWin(bool checked = false);

private:
    struct InputRow
    {
        QLabel *port = nullptr;
        QComboBox *type = nullptr;
        QLineEdit *timing = nullptr;
        QLineEdit *secondTiming = nullptr;
        QComboBox *audio = nullptr;
        QCheckBox *bind = nullptr;
        QPushButton *read = nullptr;
        QList<QWidget *> widgets() const;
    };
    struct OutputRow
    {
        QLabel *port = nullptr;
        QComboBox *type = nullptr;
        QLineEdit *timing = nullptr;
        QComboBox *format = nullptr;
        QCheckBox *mute = nullptr;
        QCheckBox *freeze = nullptr;
        QCheckBox *black = nullptr;
        QPushButton *read = nullptr;
        QList<QWidget *> widgets() const;
    };

    void buildUi();
    void deleteSignalRows();
    void layoutPage();
    void clampPages();
    void clearInputRow(const InputRow &row);
    void clearOutputRow(const OutputRow &row);
    void showInputRow(quint32 row, quint32 port);
    void showOutputRow(quint32 row, quint32 port);
    // The row a loop-made widget belongs to (its "row" property), or -1.
    int senderRow() const;
    // The row showing input or output `port` on the current page, or -1.
    int inputRowOf(quint32 port) const;
    int outputRowOf(quint32 port) const;
    void setOutputSwitch(int row, bool checked, quint32 item);

    // Page state.
    quint32 signalInputPage = 0;
    quint32 signalOutputPage = 0;
    quint32 signalInputRows = 0;
    quint32 signalOutputRows = 0;
    bool signalRowsBuilt = false;

    // Widgets.
    QGroupBox *inputGroup = nullptr;
    QGroupBox *outputGroup = nullptr;
    QList<QLabel *> inputHeaders;
    QList<QLabel *> outputHeaders;
    QPushButton *inputUp = nullptr;
    QPushButton *inputDown = nullptr;
    QPushButton *outputUp = nullptr;
    QPushButton *outputDown = nullptr;
    QPushButton *readAllInput = nullptr;
    QPushButton *readAllOutput = nullptr;
    QPushButton *moreButton = nullptr;
    QList<InputRow> inputRowWidgets;
    QList<OutputRow> outputRowWidgets;
};
