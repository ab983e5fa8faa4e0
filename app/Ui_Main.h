#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

#include "core/ui/FramelessWindow.h"
#include "link/decode/ReplyDecoder.h"

class QComboBox;
class QGridLayout;
class QPushButton;
class QTabWidget;
class SwitcherLink;
class TransportQueues;
struct QueueNode;

class Ui_Uart_Network;
class Ui_Matrix;
class Ui_SignalConfig;
class Ui_TVWall;
class Ui_System;
class Ui_OSD;
class Ui_Multiview;
class Ui_Peripheral;
class Ui_AudioProcessor;
class Ui_Preview;
class Ui_Debug;
class ReplyDecoder;

// Who is operating the program. The hidden service keys (raw debug console,
// the System page's Admin button, the TV wall's service entries) are for the
// administrator only; a start without login counts as administrator.
enum class OperatorAccount { Administrator = 0, User = 1 };

// The main window: owns the eleven pages, keeps the tab set in line with the
// tab switches and the device's capabilities, carries the language switch
// through the pages, relays send requests to the switcher link and takes
// received frames and reply time-outs from it back to the pages.
class Ui_Main : public MyFramelessWindow, public MainReplies
{
    Q_OBJECT
public:
    // The window uses the link it is handed; without one it makes its own.
    explicit Ui_Main(SwitcherLink *link = nullptr, QWidget *parent = nullptr);
    ~Ui_Main() override;

    // build true: language entries and the tab set; false: re-apply texts
    // and the language selection.
    void applyLanguageTexts(bool build);
    // A start without login: the window's texts and those of the decoder-box
    // dialogs, which otherwise only a language switch applies.
    void applyDirectStartTexts();

    // Adds or removes the OSD, Audio Processor and Preview tabs by the
    // capabilities the switcher reported.
    void updateOptionalTabs() override;
    // The rest of what the reply decoding asks of the window itself.
    void unifyUpdateEmit() override;
    void showDeviceMessage(DeviceMessage message) override;
    void updateOptionalTabsFor(bool osdSupported, bool audioProcessor, bool expandInput);

    void setOperatorAccount(OperatorAccount account);
    OperatorAccount operatorAccount() const { return account_; }
    bool isAdministrator() const { return account_ == OperatorAccount::Administrator; }

    // Takes every frame off one receive list and hands it, echoed, to the
    // reply decoding in arrival order (in slices, like the link's frames).
    void drainReceiveQueue(TransportQueues &queues, ReplyOrigin origin);

    // The reply decoding works in slices of about this long, then lets the
    // event loop run (input, timers, a disconnect, a termination request)
    // before it goes on with what is left.
    static constexpr int kDrainSliceMs = 8;
    // A slice decodes at least this many frames, however slow they are.
    static constexpr int kDrainMinFrames = 32;
    // Frames taken off a receive list at a time.
    static constexpr int kDrainBatch = 256;

    SwitcherLink &link() const { return *link_; }

    // Pages, for the reply decoding.
    Ui_Uart_Network *connectionPage() const { return uartNetwork_; }
    Ui_Matrix *matrixPage() const { return matrix_; }
    Ui_SignalConfig *signalConfigPage() const { return signalConfig_; }
    Ui_TVWall *tvWallPage() const { return tvWall_; }
    Ui_System *systemPage() const { return system_; }
    Ui_OSD *osdPage() const { return osd_; }
    Ui_Multiview *multiviewPage() const { return multiview_; }
    Ui_Peripheral *peripheralPage() const { return peripheral_; }
    Ui_AudioProcessor *audioProcessorPage() const { return audioProcessor_; }
    Ui_Preview *previewPage() const { return preview_; }
    Ui_Debug *debugConsole() const { return debug_; }
    ReplyDecoder *replyDecoder() const { return replyDecoder_.get(); }
    QTabWidget *tabWidget() const { return tabs_; }
    QComboBox *languageCombo() const { return languageCombo_; }
    QPushButton *stopSyncButton() const { return stopSyncButton_; }

    // The texts of the tabs in their current order.
    QStringList tabTexts() const;
    // The tab that shows the page (each page scrolls inside its own tab),
    // or -1 when the page is not a tab.
    int tabIndexOf(QWidget *page) const;

signals:
    void SGL_SETUP_UI_DEBUG();
    void SGL_DEBUG_SHOW_RecvText(QByteArray frame);
    // A datagram received from a network module: its login bytes are masked.
    void SGL_DEBUG_SHOW_ModuleRecvText(QByteArray datagram);
    void SGL_DEBUG_SHOW_SendText(QByteArray frame);
    void SGL_UnifyUpdateEmit();

public slots:
    void SLT_GetFocus_tabBar(int index);
    void SLT_WaitReplyTimeoutMessage(QByteArray frame);
    void SLT_AutoTriggerDisconnect();
    void SLT_SETUP_UI_MAIN();
    void SLT_ReloadUILanguage(QString language);
    void SLT_StopSync(bool checked);
    void SLT_UnifyUpdateRecv();
    void SLT_UpdateRecv_NetworkModule();
    void SLT_UnifyUpdateSend(QByteArray frame);
    void SLT_UpdateSelect_MV();

private slots:
    void SLT_LanguageIndexChanged(int index);
    void onLinkStatus(bool connected);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct PendingFrame
    {
        ReplyOrigin origin;
        quint64 linkEpoch;
        QByteArray bytes;
        bool sentEcho; // the echo of a written command, not a reply
    };

    void placeCornerWidgets();
    // Inserts the page as a tab, inside a scroll area of its own.
    void insertPageTab(int index, QWidget *page, const QString &text);
    void wireConnections();
    void applyPageTexts();
    void decodeFrame(const PendingFrame &frame);
    // Boxes are shown one at a time in the order they were raised.
    void reportMessage(const QString &text);

    // Page order: creation, tab set, text re-application and deletion.
    struct PageSlot
    {
        QWidget *page;
        const QString *tabText;   // UI text of the tab
        const QString *tabSwitch; // setting that shows the tab when exactly "1"
    };
    QList<PageSlot> optionalPages() const;

    QWidget *content_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QGridLayout *layout_ = nullptr;
    QComboBox *languageCombo_ = nullptr;
    QPushButton *stopSyncButton_ = nullptr;
    // Page -> the scroll area that is its tab.
    QHash<QWidget *, QWidget *> pageTabs_;

    Ui_Uart_Network *uartNetwork_ = nullptr;
    Ui_Matrix *matrix_ = nullptr;
    Ui_SignalConfig *signalConfig_ = nullptr;
    Ui_TVWall *tvWall_ = nullptr;
    Ui_System *system_ = nullptr;
    Ui_OSD *osd_ = nullptr;
    Ui_Multiview *multiview_ = nullptr;
    Ui_Peripheral *peripheral_ = nullptr;
    Ui_AudioProcessor *audioProcessor_ = nullptr;
    Ui_Preview *preview_ = nullptr;
    Ui_Debug *debug_ = nullptr;

    OperatorAccount account_ = OperatorAccount::User;

    // Frames detached from a receive list wait here until decoded, so that a
    // box opened while decoding never lets newer frames overtake older ones.
    // At most a batch per list is detached at a time: the rest waits on the
    // bounded receive lists.
    std::deque<PendingFrame> pendingFrames_;
    void queueTaken(std::deque<QueueNode> &taken, ReplyOrigin origin);
    // Decodes for one slice (sliced) or until nothing waits; a slice comes
    // back through the event loop while frames wait.
    void drain(bool sliced = true);
    // Detaches the next batch of the switcher and module lists; returns
    // whether frames were left on them.
    bool takeLinkFrames();
    void scheduleDrain();
    bool draining_ = false;
    bool drainScheduled_ = false;
    // Counts switcher links that went down; frames of an older link are dropped.
    quint64 linkEpoch_ = 0;

    std::deque<QString> pendingMessages_;
    bool showingMessage_ = false;


    std::unique_ptr<SwitcherLink> ownLink_;
    SwitcherLink *link_ = nullptr;
    std::unique_ptr<ReplyDecoder> replyDecoder_;
};
