#include "app/Ui_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

#include "core/AppPaths.h"
#include "core/Conversions.h"
#include "core/ui/MessageBoxes.h"
#include "core/Settings.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"
#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "pages/ReplyTexts.h"
#include "app/LanguageCombo.h"
#include "decoder/ui/Ui_Preview.h"
#include "link/decode/ReplyPump.h"
#include "link/transport/LinkStatus.h"
#include "link/state/DeviceState.h"
#include "link/transport/SwitcherSend.h"
#include "link/protocol/NetworkModule.h"
#include "link/transport/SwitcherLink.h"
#include "pages/connection/ModuleSearch.h"
#include "pages/connection/Ui_Debug.h"
#include "pages/connection/Ui_System.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_SignalConfig.h"
#include "pages/peripheral/Ui_AudioProcessor.h"
#include "pages/peripheral/Ui_Peripheral.h"
#include "pages/wall/Ui_Multiview.h"
#include "pages/wall/Ui_OSD.h"
#include "pages/wall/Ui_TVWall.h"

namespace {

bool switchOn(const QString &value) { return value == QLatin1String("1"); }

QSize screenBox()
{
    QSize size(1920, 1080);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        size = screen->geometry().size();
    return QSize(qMin(size.width(), 1920), qMin(size.height(), 1080));
}

// Pages that react to the link going up or down have SLT_ConnectStatus.
template <class Page, class = void>
struct TakesLinkStatus : std::false_type
{
};
template <class Page>
struct TakesLinkStatus<Page, std::void_t<decltype(&Page::SLT_ConnectStatus)>> : std::true_type
{
};

// Tab pages re-apply their texts on a language switch.
template <class Page, class = void>
struct HasPageTexts : std::false_type
{
};
template <class Page>
struct HasPageTexts<Page, std::void_t<decltype(std::declval<Page &>().applyLanguageTexts(false, true))>>
    : std::true_type
{
};

} // namespace

template <class Page>
Page *Ui_Main::addPage(Page *page, const QString *tabText, const QString *tabSwitch, TabNeeds needs)
{
    PageRow row{page, tabText, tabSwitch, needs, {}, {}};
    if constexpr (TakesLinkStatus<Page>::value)
        row.wire = [this, page] { connect(link_, &SwitcherLink::linkStatusChanged, page, &Page::SLT_ConnectStatus); };
    if constexpr (HasPageTexts<Page>::value)
        row.applyTexts = [page] { page->applyLanguageTexts(false, true); };
    pages_.append(row);
    return page;
}

Ui_Main::Ui_Main(SwitcherLink *link, QWidget *parent) : MyFramelessWindow(parent)
{
    if (!link) {
        ownLink_ = std::make_unique<SwitcherLink>();
        link = ownLink_.get();
    }
    link_ = link;

    content_ = new QWidget(this);
    addContentWidget(content_);

    tabs_ = new QTabWidget(content_);
    tabs_->setObjectName(QStringLiteral("mainTabs"));
    tabs_->setAutoFillBackground(true);
    layout_ = new QGridLayout(content_);
    languageCombo_ = new QComboBox(content_);
    languageCombo_->setObjectName(QStringLiteral("languageCombo"));
    languageCombo_->setView(new QListView(languageCombo_));
    stopSyncButton_ = new QPushButton(content_);
    stopSyncButton_->setObjectName(QStringLiteral("stopSyncButton"));

    // The Connect and System pages are two views of the one module search.
    moduleSearch_ = new ModuleSearch(this);
    moduleSearch_->setObjectName(QStringLiteral("moduleSearch"));
    // The pages in tab order; the debug console is a window, not a tab.
    uartNetwork_ = addPage(new Ui_Uart_Network(*link_, *moduleSearch_), &Ui_Uart_Network_AppName, nullptr);
    matrix_ = addPage(new Ui_Matrix(), &Ui_Matrix_AppName, &Key_UI_Matrix);
    signalConfig_ = addPage(new Ui_SignalConfig(), &Ui_SignalConfig_AppName, &Key_UI_SignalConfig);
    tvWall_ = addPage(new Ui_TVWall(), &Ui_TV_Wall_AppName, &Key_UI_TV_Wall);
    system_ = addPage(new Ui_System(*moduleSearch_), &Ui_System_AppName, &Key_UI_System);
    osd_ = addPage(new Ui_OSD(), &Ui_OSD_AppName, &Key_UI_OSD, TabNeeds::Osd);
    multiview_ = addPage(new Ui_Multiview(), &Ui_Multiview_AppName, &Key_UI_Multiview);
    peripheral_ = addPage(new Ui_Peripheral(), &Ui_Peripheral_AppName, &Key_UI_Peripheral);
    audioProcessor_ = addPage(new Ui_AudioProcessor(), &Ui_AudioProcessor_AppName, &Key_UI_AudioProcessor,
                              TabNeeds::AudioProcessor);
    preview_ = addPage(new Ui_Preview(), &Ui_Preview_AppName, &Key_UI_Preview, TabNeeds::ExpandInput);
    debug_ = addPage(new Ui_Debug(), nullptr, nullptr);

    setGeometry(openingGeometry(screenBox(), QRect(), QSize()));

    setTitleIcon(programPath(QStringLiteral("/APP/Image/mainui_logo.png")));
    placeCornerWidgets();

    applyLanguageTexts(true);

    layout_->addWidget(tabs_);
    layout_->setContentsMargins(0, 0, 0, 0);

    wireConnections();
    setOperatorAccount(account_);

    // Each page takes the replies that concern it.
    ReplyPages pages;
    pages.main = this;
    pages.connection = uartNetwork_;
    pages.system = system_;
    pages.matrix = matrix_;
    pages.signal = signalConfig_;
    pages.wall = tvWall_;
    pages.multiview = multiview_;
    pages.osd = osd_;
    pages.peripheral = peripheral_;
    pages.audio = audioProcessor_;
    pages.preview = preview_;
    pages.module = moduleSearch_;
    replyDecoder_ = new ReplyDecoder(pages, {}, this);
    replyDecoder_->setObjectName(QStringLiteral("replyDecoder"));
    replyPump_ = new ReplyPump(*link_, *replyDecoder_, this);
    replyPump_->setObjectName(QStringLiteral("replyPump"));
    connect(replyPump_, &ReplyPump::switcherFrameReceived, this, &Ui_Main::SGL_DEBUG_SHOW_RecvText);
    connect(replyPump_, &ReplyPump::moduleDatagramReceived, this, &Ui_Main::SGL_DEBUG_SHOW_ModuleRecvText);
    // The switcher links report their writes on the receive lists, so that
    // a reply is never decoded before its command is known to be sent.
    link_->setSentEchoes(true);
    // An exit not asked through the window (SIGTERM) names the boxes too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Ui_Main::stopUpgradesForExit);
}

Ui_Main::~Ui_Main()
{
    link_->setSentEchoes(false);
    // Page order; the pages' destructors stop their threads and wait for
    // them. The scroll areas that held them go with the window.
    for (const PageRow &row : pages_)
        delete row.page;
}

// Stop Sync and the language list sit at the right end of the tab bar as
// its corner widget, so that the tabs never run under them: on a narrow
// window the bar scrolls its tabs instead.
void Ui_Main::placeCornerWidgets()
{
    auto *corner = new QWidget(tabs_);
    corner->setObjectName(QStringLiteral("tabCorner"));
    auto *row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    stopSyncButton_->setParent(corner);
    languageCombo_->setParent(corner);
    stopSyncButton_->setFixedSize(100, 30);
    // Pressed while synchronisation is stopped: the stop holds until the
    // link is given up, which clears it.
    stopSyncButton_->setCheckable(true);
    languageCombo_->setFixedSize(140, 30);
    row->addWidget(stopSyncButton_);
    row->addWidget(languageCombo_);
    tabs_->setCornerWidget(corner, Qt::TopRightCorner);
    tabs_->tabBar()->setUsesScrollButtons(true);
    tabs_->tabBar()->setElideMode(Qt::ElideNone);
}

void Ui_Main::insertPageTab(int index, QWidget *page, const QString &text)
{
    QWidget *&tab = pageTabs_[page];
    if (!tab) {
        // A page keeps its size (its minimum at least); a window smaller
        // than that scrolls the page instead of cutting it off.
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("pageScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(page);
        page->setAutoFillBackground(false);
        tab = scroll;
    }
    tabs_->insertTab(index, tab, text);
}

int Ui_Main::tabIndexOf(QWidget *page) const
{
    QWidget *tab = pageTabs_.value(page);
    return tab ? tabs_->indexOf(tab) : -1;
}

void Ui_Main::applyLanguageTexts(bool build)
{
    setTitleText(Ui_Main_AppName);
    fillLanguageCombo(languageCombo_, build);

    // The Connect page (always shown) keeps its module list over a
    // language switch.
    uartNetwork_->applyLanguageTexts(false, !build);
    if (build)
        tabs_->clear();
    int index = 0;
    for (const PageRow &row : pages_) {
        if (!row.tabText || (row.tabSwitch && !switchOn(*row.tabSwitch)))
            continue;
        if (build)
            insertPageTab(index++, row.page, *row.tabText);
        else if (const int at = tabIndexOf(row.page); at >= 0)
            tabs_->setTabText(at, *row.tabText);
    }
    stopSyncButton_->setText(S_StopSync);
}

QRect Ui_Main::openingGeometry(const QSize &screenSize, const QRect &available, const QSize &needed)
{
    const QSize box = screenSize.boundedTo(QSize(1920, 1080));
    const int width = box.width() * 30 / 40;
    const int height = box.height() * 16 / 20;
    if ((needed.width() <= width && needed.height() <= height) || available.isEmpty())
        return QRect((box.width() - width) / 2, (box.height() - height) / 2, width, height);
    // The usual size would cut off the tab row or a page: the window grows to
    // what they need, as far as the screen's available area allows, and
    // stands in the middle of that area.
    const QSize grown = QSize(qMax(width, needed.width()), qMax(height, needed.height())).boundedTo(available.size());
    return QRect(available.x() + (available.width() - grown.width()) / 2,
                 available.y() + (available.height() - grown.height()) / 2, grown.width(), grown.height());
}

int Ui_Main::tabRowWidth() const
{
    tabs_->ensurePolished();
    QTabBar *bar = tabs_->tabBar();
    bar->ensurePolished();
    // Every tab at its full width, whether or not the bar scrolls now.
    const int tabs = bar->sizeHint().width();
    const QWidget *corner = tabs_->cornerWidget(Qt::TopRightCorner);
    // The window's side borders and the tab frame's own margin.
    constexpr int kSlack = 16;
    return tabs + (corner ? corner->sizeHint().width() : 0) + kSlack;
}

void Ui_Main::showOnScreen()
{
    // The window's own border and the tab row above the pages.
    constexpr int kSlack = 16;
    // The widest and tallest of the pages that need the most room: a full
    // Matrix page and the Preview page's form.
    const QSize page = Ui_Matrix::largestPageSize().expandedTo(preview_->naturalSize());
    const QSize needed(qMax(tabRowWidth(), page.width() + kSlack),
                       kTitleBarHeight + tabs_->tabBar()->sizeHint().height() + page.height() + kSlack);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(openingGeometry(screen->geometry().size(), screen->availableGeometry(), needed));
    show();
}

void Ui_Main::applyDirectStartTexts()
{
    applyLanguageTexts(false);
    preview_->applyLanguageTexts(false, true);
}

void Ui_Main::updateOptionalTabs()
{
    updateOptionalTabsFor(deviceState.osdSupported != 0, deviceState.audioProcessorCount != 0,
                          deviceState.expandInputCount != 0);
}

void Ui_Main::updateOptionalTabsFor(bool osdSupported, bool audioProcessor, bool expandInput)
{
    for (const PageRow &row : pages_) {
        bool present = true;
        switch (row.needs) {
        case TabNeeds::Nothing:
            continue;
        case TabNeeds::Osd:
            present = osdSupported;
            break;
        case TabNeeds::AudioProcessor:
            present = audioProcessor;
            break;
        case TabNeeds::ExpandInput:
            present = expandInput;
            break;
        }
        if (!row.tabText || (row.tabSwitch && !switchOn(*row.tabSwitch)))
            continue;
        const int index = tabIndexOf(row.page);
        if (present && index < 0)
            insertPageTab(tabs_->count(), row.page, *row.tabText);
        else if (!present && index >= 0)
            tabs_->removeTab(index);
    }
}

QStringList Ui_Main::tabTexts() const
{
    QStringList texts;
    for (int i = 0; i < tabs_->count(); ++i)
        texts << tabs_->tabText(i);
    return texts;
}

void Ui_Main::setOperatorAccount(OperatorAccount account)
{
    account_ = account;
    system_->setAdminAllowed(isAdministrator());
    tvWall_->setAdminAllowed(isAdministrator());
}

void Ui_Main::wireConnections()
{
    connect(this, &Ui_Main::SGL_SETUP_UI_DEBUG, debug_, &Ui_Debug::SLT_SETUP_UI_DEBUG);
    connect(this, &Ui_Main::SGL_DEBUG_SHOW_RecvText, debug_, &Ui_Debug::SLT_Sync_Show_Recv);
    connect(this, &Ui_Main::SGL_DEBUG_SHOW_ModuleRecvText, debug_, &Ui_Debug::SLT_Sync_Show_ModuleRecv);
    connect(this, &Ui_Main::SGL_DEBUG_SHOW_SendText, debug_, &Ui_Debug::SLT_Sync_Show_Send);
    connect(tabs_, &QTabWidget::tabBarClicked, this, &Ui_Main::SLT_GetFocus_tabBar);
    connect(languageCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Ui_Main::SLT_LanguageIndexChanged);
    connect(stopSyncButton_, &QPushButton::clicked, this, &Ui_Main::SLT_StopSync);

    // Frames of a link that went down must not be decoded any more.
    connect(link_, &SwitcherLink::linkStatusChanged, this, &Ui_Main::onLinkStatus);
    // The link tells each page when it has really opened, and a link that
    // goes down clears what each page showed of the old device.
    for (const PageRow &row : pages_)
        if (row.wire)
            row.wire();
    connect(system_, &Ui_System::SGL_AutoTriggerDisconnect, this, &Ui_Main::SLT_AutoTriggerDisconnect);

    // The link wakes itself for every command queued, and hands back
    // writes for the debug echo and reply time-outs (received frames go to
    // the reply pump).
    connect(link_, &SwitcherLink::frameSent, this, &Ui_Main::SLT_UnifyUpdateSend);
    connect(link_, &SwitcherLink::replyTimedOut, this, &Ui_Main::SLT_WaitReplyTimeoutMessage);

    connect(signalConfig_, &Ui_SignalConfig::SGL_UpdateSelect_MV, this, &Ui_Main::SLT_UpdateSelect_MV);
    connect(matrix_, &Ui_Matrix::SGL_Refresh_DispalyWindowList, multiview_,
            &Ui_Multiview::SLT_Refresh_DispalyWindowList);
    connect(signalConfig_, &Ui_SignalConfig::SGL_JudgeMutex_MVAndSplicing, tvWall_,
            &Ui_TVWall::SLT_JudgeMutex_MVAndSplicing);
    // Jobs that the lost link stopped (scene polling, Loop Send) say so in
    // the Connect tab's status log.
    connect(matrix_, &Ui_Matrix::SGL_StatusLine, uartNetwork_, &Ui_Uart_Network::appendStatusLine);
    connect(peripheral_, &Ui_Peripheral::SGL_StatusLine, uartNetwork_, &Ui_Uart_Network::appendStatusLine);
}

void Ui_Main::onLinkStatus(bool connected)
{
    stopSyncButton_->setChecked(stopSyncRequested != 0);
    if (!connected)
        replyPump_->linkDown();
}

void Ui_Main::SLT_GetFocus_tabBar(int index)
{
    if (index < 0)
        return;
    if (auto *scroll = qobject_cast<QScrollArea *>(tabs_->widget(index))) {
        if (QWidget *page = scroll->widget())
            page->setFocus(Qt::OtherFocusReason);
    }
}

void Ui_Main::SLT_SETUP_UI_MAIN()
{
    applyLanguageTexts(false);
    SLT_ReloadUILanguage(languageCombo_->currentText());
    showOnScreen();
}

void Ui_Main::SLT_LanguageIndexChanged(int index)
{
    if (index < 0)
        return;
    SLT_ReloadUILanguage(languageCombo_->itemText(index));
}

void Ui_Main::SLT_ReloadUILanguage(QString language)
{
    qCDebug(lcApp) << "language switch: save";
    saveSettingsAndLanguage();
    if (language == ScomboBox_LanguageSelect[0])
        Key_LanguageIsEnglish = QStringLiteral("1");
    else if (language == ScomboBox_LanguageSelect[1])
        Key_LanguageIsEnglish = QStringLiteral("0");
    qCDebug(lcApp) << "language switch: reload" << Key_LanguageIsEnglish;
    loadSettingsAndLanguage(true);
    applyLanguageTexts(false);
    applyPageTexts();
    qCDebug(lcApp) << "language switch: identify";
    uartNetwork_->identifyDevice();
}

void Ui_Main::applyPageTexts()
{
    // The switched-on optional pages (the Connect page's texts went with
    // the window's own).
    for (const PageRow &row : pages_) {
        if (!row.tabSwitch || !switchOn(*row.tabSwitch))
            continue;
        qCDebug(lcApp) << "language switch: texts" << qPrintable(row.page->objectName());
        if (row.applyTexts)
            row.applyTexts();
    }
}

void Ui_Main::SLT_StopSync(bool)
{
    stopSynchronisation();
    // A second click does not start synchronisation again.
    stopSyncButton_->setChecked(true);
}

void Ui_Main::SLT_UpdateSelect_MV()
{
    multiview_->refreshMultiviewList();
}

void Ui_Main::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_Z && LinkStatus::isConnected()
        && isAdministrator())
        emit SGL_SETUP_UI_DEBUG();
    MyFramelessWindow::keyPressEvent(event);
}

void Ui_Main::closeEvent(QCloseEvent *event)
{
    // A box whose upgrade stops half-way is left half-written: the operator
    // decides, and a careless Return keeps everything running.
    const QStringList upgrading = preview_->upgradingBoxes();
    if (!upgrading.isEmpty()
        && !askYesNo(M_Up_AskQuit + QStringLiteral("\r\n") + upgrading.join(QStringLiteral("\r\n")), this,
                     DefaultAnswer::No)) {
        event->ignore();
        return;
    }
    stopUpgradesForExit();
    event->accept();
    QCoreApplication::exit(0);
}

void Ui_Main::stopUpgradesForExit()
{
    const QStringList left = preview_->stopUpgrades();
    if (!left.isEmpty())
        reportStatusWarning(M_Up_LeftMidUpgrade + QStringLiteral(": ") + left.join(QStringLiteral(", ")));
}

// ---- link side --------------------------------------------------------------

void Ui_Main::SLT_UnifyUpdateSend(QByteArray frame)
{
    // Only the debug echo: the reply decoder learns of switcher writes from
    // the receive lists, in order with the replies.
    emit SGL_DEBUG_SHOW_SendText(frame);
}

// LED multi-panel: every resolution of the splice is in; the link sends them
// as one list.
void Ui_Main::sendMultiPanelResolutions()
{
    sendMultiPanelBatch();
}

void Ui_Main::showDeviceMessage(DeviceMessage message) { showAppMessage(deviceMessageText(message), this); }

void Ui_Main::SLT_AutoTriggerDisconnect()
{
    uartNetwork_->clickActiveConnectButton();
}

void Ui_Main::SLT_WaitReplyTimeoutMessage(QByteArray frame)
{
    // The decoder tells the pages concerned (and drops the link when the
    // command calls for it); what is left is the box.
    const TimeoutOutcome outcome = replyDecoder_->commandTimedOut(frame);
    if (outcome.message == DeviceMessage::None)
        return;
    // Module datagrams carry the module login: their dump masks it.
    reportMessage(deviceMessageText(outcome.message) + QStringLiteral("\r\n") + Ui_Debug::dumpText(frame));
}

void Ui_Main::reportMessage(const QString &text)
{
    if ((showingMessage_ && text == shownMessage_)
        || std::find(pendingMessages_.begin(), pendingMessages_.end(), text) != pendingMessages_.end())
        return;
    pendingMessages_.push_back(text);
    if (showingMessage_)
        return;
    showingMessage_ = true;
    while (!pendingMessages_.empty()) {
        shownMessage_ = pendingMessages_.front();
        pendingMessages_.pop_front();
        // A command sent from a dialog (scene polling, EDID) fails while the
        // operator works there: the box opens over that window.
        QWidget *owner = QApplication::activeWindow();
        if (!owner || qobject_cast<QMessageBox *>(owner))
            owner = this;
        showAppMessage(shownMessage_, owner);
    }
    shownMessage_.clear();
    showingMessage_ = false;
}
