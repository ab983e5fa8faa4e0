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

class ModuleSearch;
class QComboBox;
class QGridLayout;
class QPushButton;
class QTabWidget;
class ReplyPump;
class SwitcherLink;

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
// through the pages, relays send requests to the switcher link and reply
// time-outs from it to the pages. Received frames reach the pages through the
// window's reply pump (a child object named "replyPump") and reply decoder
// ("replyDecoder").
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

    // Opens the window on the primary screen: at the size its construction
    // gave it when that holds the tab row and the largest page, otherwise
    // over the screen's whole available area, so that no tab hides behind
    // the scroll arrows and the pages' controls are in view.
    void showOnScreen();
    // The width the tab row needs to show every tab at once, with Stop Sync
    // and the language list at its end.
    int tabRowWidth() const;
    // The window's place when it opens: the constructor's size and place on
    // a screen of screenSize (the smaller of it and 1920 x 1080, three
    // quarters wide, four fifths high, centred) when needed fits in that
    // size, else the available area.
    static QRect openingGeometry(const QSize &screenSize, const QRect &available, const QSize &needed);

    // Adds or removes the OSD, Audio Processor and Preview tabs by the
    // capabilities the switcher reported.
    void updateOptionalTabs() override;
    // The rest of what the reply decoding asks of the window itself.
    void sendMultiPanelResolutions() override;
    void showDeviceMessage(DeviceMessage message) override;
    void updateOptionalTabsFor(bool osdSupported, bool audioProcessor, bool expandInput);

    void setOperatorAccount(OperatorAccount account);
    bool isAdministrator() const { return account_ == OperatorAccount::Administrator; }

    SwitcherLink &link() const { return *link_; }

    // The Connect page, for start-up (it takes the status warnings). The
    // other pages are found by their class, the tab widget, language list
    // and Stop Sync button by their object names ("mainTabs",
    // "languageCombo", "stopSyncButton").
    Ui_Uart_Network *connectionPage() const { return uartNetwork_; }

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

public slots:
    void SLT_GetFocus_tabBar(int index);
    void SLT_WaitReplyTimeoutMessage(QByteArray frame);
    void SLT_AutoTriggerDisconnect();
    void SLT_SETUP_UI_MAIN();
    void SLT_ReloadUILanguage(QString language);
    void SLT_StopSync(bool checked);
    void SLT_UnifyUpdateSend(QByteArray frame);
    void SLT_UpdateSelect_MV();

private slots:
    void SLT_LanguageIndexChanged(int index);
    void onLinkStatus(bool connected);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Stops the running upgrades and names their boxes in the status log.
    void stopUpgradesForExit();
    void placeCornerWidgets();
    // Inserts the page as a tab, inside a scroll area of its own.
    void insertPageTab(int index, QWidget *page, const QString &text);
    void wireConnections();
    void applyPageTexts();
    // Boxes are shown one at a time in the order they were raised, each over
    // the window the operator works in. A message that is open or waiting
    // already is not queued again: a silent device reports the same time-out
    // at every repeat, and the operator reads it once, not in a pile.
    void reportMessage(const QString &text);

    // What the switcher must report before a tab shows.
    enum class TabNeeds { Nothing, Osd, AudioProcessor, ExpandInput };
    // One row per page: the window builds, wires, re-texts, shows and
    // deletes every page from its row alone, in the order of the rows (the
    // tab order). Adding a tab is adding a row (addPage in the constructor).
    struct PageRow
    {
        QWidget *page;
        const QString *tabText;   // UI text of the tab; none: not a tab
        const QString *tabSwitch; // setting that shows the tab when exactly "1"; none: always shown
        TabNeeds needs;
        // Relays the page's send requests to the link and the link status
        // to the page (when it takes it).
        std::function<void()> wire;
        // The page's texts after a language switch.
        std::function<void()> applyTexts;
    };
    template <class Page>
    Page *addPage(Page *page, const QString *tabText, const QString *tabSwitch, TabNeeds needs = TabNeeds::Nothing);
    QList<PageRow> pages_;

    QWidget *content_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QGridLayout *layout_ = nullptr;
    QComboBox *languageCombo_ = nullptr;
    QPushButton *stopSyncButton_ = nullptr;
    // Page -> the scroll area that is its tab.
    QHash<QWidget *, QWidget *> pageTabs_;

    ModuleSearch *moduleSearch_ = nullptr;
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

    std::deque<QString> pendingMessages_;
    bool showingMessage_ = false;
    QString shownMessage_; // the box open now


    std::unique_ptr<SwitcherLink> ownLink_;
    SwitcherLink *link_ = nullptr;
    ReplyDecoder *replyDecoder_ = nullptr;
    ReplyPump *replyPump_ = nullptr;
};
