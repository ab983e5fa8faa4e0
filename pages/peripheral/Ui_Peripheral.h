#pragma once

#include "link/decode/ReplyPages.h"
#include "pages/peripheral/CmdLineSend.h"

#include <QList>
#include <QWidget>

class MyComboBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
struct UserCmdLine;

// The "Peripheral" tab: I/O and relay lines and the user command lines.
class Ui_Peripheral : public QWidget, public PeripheralReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (PeripheralReplies) ----
    void peripheralUpdate(quint8 group, quint8 mask) override;

    Ui_Peripheral();
    ~Ui_Peripheral() override;

    // Both arguments are ignored.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void readAllIoStates() override;
    // A device identified itself: every port list offers its ports; a line
    // naming a port it lacks keeps that port, shown as not on the device.
    void peripheralPortCounts() override;
    void updateIoInStates(quint8 mask);
    void updateIoOutStates(quint8 mask);
    void updateRelayStates(quint8 mask);

    int lineCount() const { return typeCombos_.size(); }

signals:
    // A line for the Connect tab's status log.
    void SGL_StatusLine(const QString &line);

public slots:
    // Link down: the states read from the device are shown disabled until
    // the next link reads them again, and a group send or Loop Send ends
    // (Loop Send unticked, with one status line): no later link resumes it.
    void SLT_ConnectStatus(bool connected);
    void SLT_IO_IN_Read();
    void SLT_IO_OUT_Read();
    void SLT_IO_OUT_Write();
    void SLT_Relay_Read();
    void SLT_Relay_Write();
    void SLT_AutoAddCmdNum();
    void SLT_SetCmdLineNum(int index);
    void SLT_LoopSend(bool checked);
    void SLT_ConfigImport();
    void SLT_ConfigExport();
    void SLT_Peripheral(int index);
    void SLT_PortChosen();
    void SLT_SingleSend();
    void SLT_Edit();
    void SLT_GroupSend();
    void SLT_EditNote();
    void SLT_SendTimer_Timeout();

private:
    // One group of four channels with a pair of radio buttons each.
    struct ChannelGroup
    {
        QGroupBox *box = nullptr;
        QLabel *numbers[4] = {};
        QRadioButton *high[4] = {};
        QRadioButton *low[4] = {};
        QButtonGroup *pairs[4] = {};
        QPushButton *read = nullptr;
        QPushButton *write = nullptr;
    };

    void buildUi();
    void buildChannelGroup(ChannelGroup &g, const char *name, QWidget *anchor, bool writable);
    void buildCmdRows(int lines);
    void deleteCmdRows();
    void sizeCmdGroup(int lines);
    // keepPort: the port the line names (cmdline::kAllEntry for "All"), chosen
    // again in the new list.
    void fillPortList(int line, int typeIndex, quint32 keepPort = cmdline::kAllEntry);
    quint32 portCountOf(int typeIndex) const;
    // The port the line names (cmdline::kAllEntry for "All" or none chosen).
    quint32 chosenPort(int line) const;
    // Marks a line whose port the device lacks; drops such an entry from a
    // line that names another.
    void markPortOnDevice(int line);
    // quiet: a data error is not shown (the group send passes over the line).
    void sendCmdLine(int line, quint32 gapMs, bool quiet = false);
    void showChannelStates(ChannelGroup &g, quint8 mask);
    quint8 channelMask(const ChannelGroup &g) const;
    int shownLineCount() const;
    int rowOf(QObject *sender) const;
    void setSendMark(quint32 line, bool on);
    void stopGroupSend();
    void closeNoteEditor();
    QVector<UserCmdLine> rowsAsFileLines() const;
    void applyFileLines(const QVector<UserCmdLine> &lines);

    ChannelGroup ioIn_, ioOut_, relay_;
    QGroupBox *cmdGroup_ = nullptr;
    QLabel *lineCountLabel_ = nullptr;
    MyComboBox *lineCountCombo_ = nullptr;
    QCheckBox *loopSend_ = nullptr;
    QPushButton *importButton_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QLabel *noteLabel_ = nullptr;
    QLineEdit *noteEdit_ = nullptr;

    // The rows, in line order; header labels and the group-send button apart.
    QList<QLabel *> headers_;
    QList<QComboBox *> typeCombos_;
    QList<QComboBox *> portCombos_;
    QList<QComboBox *> baudCombos_;
    QList<QCheckBox *> hexBoxes_;
    QList<QLineEdit *> cmdEdits_;
    QList<QPushButton *> sendButtons_;
    QList<QPushButton *> editButtons_;
    QList<QLineEdit *> orderEdits_;
    QList<QLineEdit *> delayEdits_;
    QPushButton *groupSendButton_ = nullptr;

    QTimer *sendTimer_ = nullptr;
    cmdline::GroupSequence sequence_;
    quint32 noteEditLine_ = 0;
};
