/*
 * Builds the main window and joins its pages to the three transports. Commands from the pages are
 * relayed into one signal that TCP, UDP and serial services all receive; received frames are
 * detached from the transport queues, put in one pending list and decoded strictly one after
 * another. The link epoch marks frames of a link that has gone down, so they are dropped unread.
 * Message boxes can run nested event loops, so both the frame list and the message list have a
 * guard that leaves the work to the outermost call. Settings strings decide which optional tabs
 * exist, and a language switch saves, reloads and relabels them.
 */
#include "core/app/Ui_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include "core/AppPaths.h"
#include "core/Conversions.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "core/app/AppLog.h"
#include "core/app/AppMessages.h"
#include "core/app/LanguageCombo.h"
#include "core/app/MainReplyTargets.h"
#include "core/app/Startup.h"
#include "decoder/ui/Ui_Preview.h"
#include "link/CommandQueue.h"
#include "link/DeviceState.h"
#include "link/NetworkModule.h"
#include "link/Transports.h"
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

// Every identification and product-scale frame starts with these bytes; a
// timed-out one means the device did not identify itself.
const QByteArray kIdentificationPattern = QByteArray::fromHex("7b7b95");

// These codes are compared with byte 2 of a timed-out frame to choose which page or busy flag is
// affected.
constexpr quint8 kCmdBoardAddressAdjust = 0x20;
constexpr quint8 kCmdDeviceConfig = 0x35;
constexpr quint8 kCmdOsdLabels = 0x8A;
constexpr quint8 kCmdEdidChunk = 0xB8;

// Exactly "1" means on; an empty string, "true" or " 1" counts as off.
bool switchOn(const QString &value) { return value == QLatin1String("1"); }

// Gives the area used to size the window, at most 1920 by 1080. A 3840x2160 screen yields
// 1920x1080, while 1366x768 stays as it is.
QSize screenBox()
{
    // Fallback for when Qt reports no primary screen.
    QSize size(1920, 1080);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        size = screen->geometry().size();
    return QSize(qMin(size.width(), 1920), qMin(size.height(), 1080));
}

} // namespace

// The order matters: pages first, then size and texts, then connections, and the reply decoder
// last, when everything it can reach exists.
Ui_Main::Ui_Main(QWidget *parent) : MyFramelessWindow(parent)
{
    content_ = new QWidget(this);
    addContentWidget(content_);

    tabs_ = new QTabWidget(content_);
    tabs_->setAutoFillBackground(true);
    layout_ = new QGridLayout(content_);
    // Created after tabs_ under the same parent, so the combo box and the button stack above the
    // tab widget. They are not in the layout; placeCornerWidgets positions them.
    languageCombo_ = new QComboBox(content_);
    languageCombo_->setView(new QListView(languageCombo_));
    stopSyncButton_ = new QPushButton(content_);

    // The pages are made without a parent, and one whose tab is off stays without one. That is why
    // the destructor deletes each of them by hand.
    uartNetwork_ = new Ui_Uart_Network();
    matrix_ = new Ui_Matrix();
    signalConfig_ = new Ui_SignalConfig();
    tvWall_ = new Ui_TVWall();
    system_ = new Ui_System();
    osd_ = new Ui_OSD();
    multiview_ = new Ui_Multiview();
    peripheral_ = new Ui_Peripheral();
    audioProcessor_ = new Ui_AudioProcessor();
    preview_ = new Ui_Preview();
    debug_ = new Ui_Debug();

    const QSize box = screenBox();
    // Three quarters of the width and four fifths of the height, centred in the capped box:
    // 1920x1080 gives a window of 1440x864 at (240, 108).
    const int width = box.width() * 30 / 40;
    const int height = box.height() * 16 / 20;
    resize(width, height);
    move((box.width() - width) / 2, (box.height() - height) / 2);

    setTitleIcon(programPath(QStringLiteral("/APP/Image/mainui_logo.png")));
    placeCornerWidgets();

    // Runs before wireConnections, so an index change while the combo box is being filled cannot
    // start a language reload.
    applyLanguageTexts(true);

    layout_->addWidget(tabs_);
    layout_->setContentsMargins(0, 0, 0, 0);

    wireConnections();
    setOperatorAccount(account_);

    // The decoder is built on the targets object, so that one must come first.
    replyTargets_ = std::make_unique<MainReplyTargets>(*this);
    replyDecoder_ = std::make_unique<ReplyDecoder>(*replyTargets_);
    registerReplyDecoder(this, replyDecoder_.get());
    // The switcher links report their writes on the receive lists, so that
    // a reply is never decoded before its command is known to be sent.
    serialPortQueues.setSentEchoes(true);
    tcpClientQueues.setSentEchoes(true);
}

Ui_Main::~Ui_Main()
{
    // Withdraws the decoder while it still exists; the unique_ptr members are destroyed only after
    // this body has run.
    registerReplyDecoder(this, nullptr);
    serialPortQueues.setSentEchoes(false);
    tcpClientQueues.setSentEchoes(false);
    // Saved while the pages are still alive, before the deletes below.
    saveSettingsOnceAtExit();
    // Page order; deleting a page that is a tab removes the tab. The pages'
    // destructors stop their threads and wait for them.
    delete uartNetwork_;
    delete matrix_;
    delete signalConfig_;
    delete tvWall_;
    delete system_;
    delete osd_;
    delete multiview_;
    delete peripheral_;
    delete audioProcessor_;
    delete preview_;
    delete debug_;
}

// One row per page that can be switched off, in tab order. The rows hold pointers to the strings,
// so each use reads the current language text and switch value. The connection page is absent
// because it is always tab 0, and the debug page because it is never a tab.
QList<Ui_Main::PageSlot> Ui_Main::optionalPages() const
{
    return {
        {matrix_, &Ui_Matrix_AppName, &Key_UI_Matrix},
        {signalConfig_, &Ui_SignalConfig_AppName, &Key_UI_SignalConfig},
        {tvWall_, &Ui_TV_Wall_AppName, &Key_UI_TV_Wall},
        {system_, &Ui_System_AppName, &Key_UI_System},
        {osd_, &Ui_OSD_AppName, &Key_UI_OSD},
        {multiview_, &Ui_Multiview_AppName, &Key_UI_Multiview},
        {peripheral_, &Ui_Peripheral_AppName, &Key_UI_Peripheral},
        {audioProcessor_, &Ui_AudioProcessor_AppName, &Key_UI_AudioProcessor},
        {preview_, &Ui_Preview_AppName, &Key_UI_Preview},
    };
}

// Fixed positions at the right edge: with a width of 1440 the combo box starts at x 1300 and the
// button at x 1200.
void Ui_Main::placeCornerWidgets()
{
    languageCombo_->setGeometry(width() - 140, 0, 140, 30);
    stopSyncButton_->setGeometry(languageCombo_->x() - 100, languageCombo_->y(), 100, 30);
}

// With build set, the tab bar is emptied and filled again from the switches. Without it, only the
// texts change, so the tabs keep their places and the selected one stays selected.
void Ui_Main::applyLanguageTexts(bool build)
{
    setTitleText(Ui_Main_AppName);
    fillLanguageCombo(languageCombo_, build);

    if (build) {
        // QTabWidget::clear removes the pages without deleting them, so they can be inserted
        // again.
        tabs_->clear();
        tabs_->insertTab(0, uartNetwork_, Ui_Uart_Network_AppName);
        uartNetwork_->applyLanguageTexts(false, false);
        // Advances only when a tab is inserted, so a page that is switched off leaves no gap.
        int index = 1;
        for (const PageSlot &slot : optionalPages()) {
            if (switchOn(*slot.tabSwitch))
                tabs_->insertTab(index++, slot.page, *slot.tabText);
        }
        stopSyncButton_->setText(S_StopSync);
        return;
    }

    tabs_->setTabText(0, Ui_Uart_Network_AppName);
    uartNetwork_->applyLanguageTexts(false, true);
    for (const PageSlot &slot : optionalPages()) {
        if (!switchOn(*slot.tabSwitch))
            continue;
        // A page can be switched on and still have no tab, because updateOptionalTabsFor removes
        // those the device does not support; indexOf then gives -1.
        const int index = tabs_->indexOf(slot.page);
        if (index >= 0)
            tabs_->setTabText(index, *slot.tabText);
    }
    stopSyncButton_->setText(S_StopSync);
}

// Relabels the window and tabs without reloading settings or identifying the device. The preview
// page gets its texts even if its tab is switched off.
void Ui_Main::applyDirectStartTexts()
{
    applyLanguageTexts(false);
    preview_->applyLanguageTexts(false, true);
}

void Ui_Main::updateOptionalTabs()
{
    // Reduces the device state to three yes-or-no answers; any count other than zero means
    // present.
    updateOptionalTabsFor(deviceState.osdSupported != 0, deviceState.audioProcessorCount != 0,
                          deviceState.expandInputCount != 0);
}

// Makes the three device-dependent tabs match what is present. The settings switch comes first: a
// page switched off there is neither added nor removed. Repeating a call with the same values
// changes nothing.
void Ui_Main::updateOptionalTabsFor(bool osdSupported, bool audioProcessor, bool expandInput)
{
    const struct
    {
        QWidget *page;
        const QString *tabText;
        const QString *tabSwitch;
        bool present;
    } rows[] = {
        {osd_, &Ui_OSD_AppName, &Key_UI_OSD, osdSupported},
        {audioProcessor_, &Ui_AudioProcessor_AppName, &Key_UI_AudioProcessor, audioProcessor},
        {preview_, &Ui_Preview_AppName, &Key_UI_Preview, expandInput},
    };
    for (const auto &row : rows) {
        if (!switchOn(*row.tabSwitch))
            continue;
        const int index = tabs_->indexOf(row.page);
        // A returning tab goes to the end, not back to its place in optionalPages. removeTab
        // leaves the page itself alive, so its state survives until it is inserted again.
        if (row.present && index < 0)
            tabs_->insertTab(tabs_->count(), row.page, *row.tabText);
        else if (!row.present && index >= 0)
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
    // Stored before the pages are told, since isAdministrator() is asked without an argument.
    account_ = account;
    system_->setAdminAllowed(isAdministrator());
    tvWall_->setAdminAllowed(isAdministrator());
}

// Called once from the constructor; a second call would connect everything twice and send each
// command twice.
void Ui_Main::wireConnections()
{
    connect(this, &Ui_Main::SGL_SETUP_UI_DEBUG, debug_, &Ui_Debug::SLT_SETUP_UI_DEBUG);
    connect(this, &Ui_Main::SGL_DEBUG_SHOW_RecvText, debug_, &Ui_Debug::SLT_Sync_Show_Recv);
    connect(this, &Ui_Main::SGL_DEBUG_SHOW_SendText, debug_, &Ui_Debug::SLT_Sync_Show_Send);
    connect(tabs_, &QTabWidget::tabBarClicked, this, &Ui_Main::SLT_GetFocus_tabBar);
    connect(languageCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Ui_Main::SLT_LanguageIndexChanged);
    connect(stopSyncButton_, &QPushButton::clicked, this, &Ui_Main::SLT_StopSync);

    // Signal-to-signal relays: a page emits its frame without knowing about transports, and this
    // window emits it again as its own. A new page that sends commands needs a line here.
    connect(uartNetwork_, &Ui_Uart_Network::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(matrix_, &Ui_Matrix::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(signalConfig_, &Ui_SignalConfig::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(tvWall_, &Ui_TVWall::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(system_, &Ui_System::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(osd_, &Ui_OSD::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(multiview_, &Ui_Multiview::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(peripheral_, &Ui_Peripheral::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(audioProcessor_, &Ui_AudioProcessor::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(preview_, &Ui_Preview::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(debug_, &Ui_Debug::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);
    connect(system_, &Ui_System::SGL_AutoTriggerDisconnect, this, &Ui_Main::SLT_AutoTriggerDisconnect);

    // Rows 19 to 30: the three transports, queued into their threads.
    connect(this, &Ui_Main::SGL_UnifyUpdateEmit, &tcpClientService, &ServiceTcpClient::SLT_RealSendData_TcpClient);
    connect(&tcpClientService, &ServiceTcpClient::SGL_UpdateRecvData_TcpClient, this, &Ui_Main::SLT_UnifyUpdateRecv);
    connect(&tcpClientService, &ServiceTcpClient::SGL_UpdateSendData_TcpClient, this, &Ui_Main::SLT_UnifyUpdateSend);
    connect(&tcpClientService, &ServiceTcpClient::SGL_WaitReplyTimeout_TcpClient, this,
            &Ui_Main::SLT_WaitReplyTimeoutMessage);
    connect(this, &Ui_Main::SGL_UnifyUpdateEmit, &udpService, &ServiceUdp::SLT_RealSendData_Udp);
    // Datagrams have their own slot, because they are decoded as network-module replies whichever
    // transport is active.
    connect(&udpService, &ServiceUdp::SGL_UpdateRecvData_Udp, this, &Ui_Main::SLT_UpdateRecv_NetworkModule);
    connect(&udpService, &ServiceUdp::SGL_UpdateSendData_Udp, this, &Ui_Main::SLT_UnifyUpdateSend);
    connect(&udpService, &ServiceUdp::SGL_WaitReplyTimeout_Udp, this, &Ui_Main::SLT_WaitReplyTimeoutMessage);
    connect(this, &Ui_Main::SGL_UnifyUpdateEmit, &serialPortService, &ServiceSerialPort::SLT_RealSendData_SerialPort);
    connect(&serialPortService, &ServiceSerialPort::SGL_UpdateRecvData_SerialPort, this,
            &Ui_Main::SLT_UnifyUpdateRecv);
    connect(&serialPortService, &ServiceSerialPort::SGL_UpdateSendData_SerialPort, this,
            &Ui_Main::SLT_UnifyUpdateSend);
    connect(&serialPortService, &ServiceSerialPort::SGL_WaitReplyTimeout_SerialPort, this,
            &Ui_Main::SLT_WaitReplyTimeoutMessage);

    connect(uartNetwork_, &Ui_Uart_Network::SGL_ClearFoundDevice, system_, &Ui_System::SLT_ClearFoundDevice);
    connect(system_, &Ui_System::SGL_ClearFoundDevice, uartNetwork_, &Ui_Uart_Network::SLT_ClearFoundDevice);
    connect(uartNetwork_, &Ui_Uart_Network::SGL_ReadSelectedDevice, system_, &Ui_System::SLT_ReadSelectedDevice);
    connect(system_, &Ui_System::SGL_ReadSelectedDevice, uartNetwork_, &Ui_Uart_Network::SLT_ReadSelectedDevice);
    // Direct slots run in the order they were connected, so both pages learn of the status before
    // onLinkStatus and the matrix page do.
    connect(uartNetwork_, &Ui_Uart_Network::SGL_ConnectStatus, system_, &Ui_System::SLT_ConnectStatus);
    connect(uartNetwork_, &Ui_Uart_Network::SGL_ConnectStatus, uartNetwork_, &Ui_Uart_Network::SLT_ConnectStatus);
    connect(signalConfig_, &Ui_SignalConfig::SGL_UpdateSelect_MV, this, &Ui_Main::SLT_UpdateSelect_MV);
    connect(matrix_, &Ui_Matrix::SGL_Refresh_DispalyWindowList, multiview_,
            &Ui_Multiview::SLT_Refresh_DispalyWindowList);
    connect(signalConfig_, &Ui_SignalConfig::SGL_JudgeMutex_MVAndSplicing, tvWall_,
            &Ui_TVWall::SLT_JudgeMutex_MVAndSplicing);

    // What the network-module decoding found reaches both pages that list
    // modules; a write it acknowledged queues the save, which must be sent.
    NetworkModuleNotifier &module = networkModuleNotifier();
    connect(&module, &NetworkModuleNotifier::SGL_FoundDevice, uartNetwork_, &Ui_Uart_Network::addFoundDevice);
    connect(&module, &NetworkModuleNotifier::SGL_FoundDevice, system_, &Ui_System::addFoundDevice);
    connect(&module, &NetworkModuleNotifier::SGL_ShowNetworkModuleConfig, uartNetwork_,
            &Ui_Uart_Network::showNetworkModuleConfig);
    connect(&module, &NetworkModuleNotifier::SGL_ShowNetworkModuleConfig, system_,
            &Ui_System::showNetworkModuleConfig);
    connect(&module, &NetworkModuleNotifier::SGL_NetworkModuleAck, system_, &Ui_System::showNetworkModuleAck);
    connect(&module, &NetworkModuleNotifier::SGL_UpdateEmit, this, &Ui_Main::SGL_UnifyUpdateEmit);

    // Frames of a link that went down must not be decoded any more.
    connect(uartNetwork_, &Ui_Uart_Network::SGL_ConnectStatus, this, &Ui_Main::onLinkStatus);
    // A disconnect clears the device counts; the grid follows them.
    connect(uartNetwork_, &Ui_Uart_Network::SGL_ConnectStatus, matrix_, &Ui_Matrix::SLT_ConnectStatus);
}

// Raising the epoch outdates the switcher frames already waiting: one stamped 4 is skipped once
// the value is 5. Connecting does not change it.
void Ui_Main::onLinkStatus(bool connected)
{
    if (!connected) {
        ++linkEpoch_;
        replyDecoder_->linkDown();
    }
}

void Ui_Main::SLT_GetFocus_tabBar(int index)
{
    // tabBarClicked reports -1 for a click beside the tabs.
    if (index < 0)
        return;
    if (QWidget *page = tabs_->widget(index))
        page->setFocus(Qt::OtherFocusReason);
}

// The texts are loaded and applied before show(), so the window first appears in the chosen
// language. The reload also identifies the device.
void Ui_Main::SLT_SETUP_UI_MAIN()
{
    applyLanguageTexts(false);
    SLT_ReloadUILanguage(languageCombo_->currentText());
    show();
}

void Ui_Main::SLT_LanguageIndexChanged(int index)
{
    // A combo box reports -1 when it is emptied, which is no language choice.
    if (index < 0)
        return;
    SLT_ReloadUILanguage(languageCombo_->itemText(index));
}

// The save runs while Key_LanguageIsEnglish still holds the old language and the load once it
// holds the new one, so these steps must keep their order. The texts follow the load, as they come
// from the strings it fills.
void Ui_Main::SLT_ReloadUILanguage(QString language)
{
    qCDebug(lcApp) << "language switch: save";
    saveSettingsAndLanguage();
    // A text that matches neither entry leaves the language as it was; the save, reload and
    // relabelling still happen.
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

// Relabels the contents of the pages, while applyLanguageTexts handles the tab captions. It tests
// the settings switch and not the tab, so a page whose tab is currently removed is up to date when
// it returns.
void Ui_Main::applyPageTexts()
{
    const struct
    {
        const QString *tabSwitch;
        const char *name;
        std::function<void()> apply;
    } rows[] = {
        {&Key_UI_Matrix, "Ui_Matrix", [this] { matrix_->applyLanguageTexts(false, true); }},
        {&Key_UI_SignalConfig, "Ui_SignalConfig", [this] { signalConfig_->applyLanguageTexts(false, true); }},
        {&Key_UI_TV_Wall, "Ui_TVWall", [this] { tvWall_->applyLanguageTexts(false, true); }},
        {&Key_UI_System, "Ui_System", [this] { system_->applyLanguageTexts(false, true); }},
        {&Key_UI_OSD, "Ui_OSD", [this] { osd_->applyLanguageTexts(false, true); }},
        {&Key_UI_Multiview, "Ui_Multiview", [this] { multiview_->applyLanguageTexts(false, true); }},
        {&Key_UI_Peripheral, "Ui_Peripheral", [this] { peripheral_->applyLanguageTexts(false, true); }},
        {&Key_UI_AudioProcessor, "Ui_AudioProcessor", [this] { audioProcessor_->applyLanguageTexts(false, true); }},
        {&Key_UI_Preview, "Ui_Preview", [this] { preview_->applyLanguageTexts(false, true); }},
    };
    for (const auto &row : rows) {
        if (!switchOn(*row.tabSwitch))
            continue;
        qCDebug(lcApp) << "language switch: texts" << row.name;
        row.apply();
    }
}

// Only raises the flag and returns; it does not wait for a running sync to end.
void Ui_Main::SLT_StopSync(bool)
{
    stopSyncRequested = 1;
}

void Ui_Main::SLT_UpdateSelect_MV()
{
    multiview_->refreshMultiviewList();
}

// Opens the debug page on Alt+Z, with no other modifier held, while a transport is active and the
// operator is an administrator. The key goes on to the base class in every case.
void Ui_Main::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_Z && activeTransport.load() != 0
        && isAdministrator())
        emit SGL_SETUP_UI_DEBUG();
    MyFramelessWindow::keyPressEvent(event);
}

void Ui_Main::resizeEvent(QResizeEvent *event)
{
    MyFramelessWindow::resizeEvent(event);
    // No layout moves the corner widgets, so they are placed again after each resize. The test
    // covers a resize that comes before they are created.
    if (languageCombo_)
        placeCornerWidgets();
}

void Ui_Main::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Ends the event loop with code 0 even if other windows are still open.
    QCoreApplication::exit(0);
}

// ---- link side --------------------------------------------------------------

void Ui_Main::SLT_UnifyUpdateRecv()
{
    // Only the active transport's queue is drained. With any other value the frames stay where
    // they are.
    switch (activeTransport.load()) {
    case 2:
        drainReceiveQueue(tcpClientQueues, ReplyOrigin::Switcher);
        break;
    case 1:
        drainReceiveQueue(serialPortQueues, ReplyOrigin::Switcher);
        break;
    default:
        break;
    }
}

void Ui_Main::SLT_UpdateRecv_NetworkModule()
{
    drainReceiveQueue(udpQueues, ReplyOrigin::NetworkModule);
}

// Moves everything received into pendingFrames_, then decodes from the front until it is empty.
// Each frame gets the epoch of the moment it was detached, so a link that drops while an earlier
// frame is being decoded still outdates it.
void Ui_Main::drainReceiveQueue(TransportQueues &queues, ReplyOrigin origin)
{
    std::deque<QueueNode> taken;
    // If nothing could be taken, the loop below still runs for frames that are already pending.
    if (queues.tryTakeAllReceivedWithEchoes(taken)) {
        for (QueueNode &node : taken)
            pendingFrames_.push_back({origin, linkEpoch_, std::move(node.data), node.sentEcho});
    }
    // A box opened by a decoder runs a nested event loop that may land here
    // again: the frames just detached then wait behind the older ones.
    if (draining_)
        return;
    draining_ = true;
    while (!pendingFrames_.empty()) {
        // Taken out before decoding, because a nested call may append to the list meanwhile.
        const PendingFrame frame = std::move(pendingFrames_.front());
        pendingFrames_.pop_front();
        // Module datagrams do not belong to the switcher link, so they are decoded even after it
        // has dropped.
        if (frame.origin == ReplyOrigin::Switcher && frame.linkEpoch != linkEpoch_)
            continue; // its link has gone down meanwhile
        // An echo is our own command, not a reply, so it reaches neither the debug receive view
        // nor decodeFrame.
        if (frame.sentEcho) {
            // Known in write order, ahead of the reply it may get.
            replyDecoder_->commandSent(frame.bytes);
            continue;
        }
        emit SGL_DEBUG_SHOW_RecvText(frame.bytes);
        decodeFrame(frame);
    }
    draining_ = false;
}

// When an override is set it gets the frame instead of the registered decoder, not in addition to
// it.
void Ui_Main::decodeFrame(const PendingFrame &frame)
{
    if (decoderOverride_)
        decoderOverride_(frame.origin, frame.bytes);
    else
        decodeReceivedFrame(this, frame.origin, frame.bytes);
}

void Ui_Main::SLT_UnifyUpdateSend(QByteArray frame)
{
    // Only the debug echo: the reply decoder learns of switcher writes from
    // the receive lists, in order with the replies.
    emit SGL_DEBUG_SHOW_SendText(frame);
}

void Ui_Main::SLT_AutoTriggerDisconnect()
{
    uartNetwork_->clickActiveConnectButton();
}

// Undoes whatever was waiting for the reply to this command and then usually reports the failure.
// Special frames are sorted out first, then byte 2 selects the command. Later bytes are read only
// after a length check, since the frame may be short.
void Ui_Main::SLT_WaitReplyTimeoutMessage(QByteArray frame)
{
    // Module datagrams carry the module login: their dump masks it.
    const QString dump = QStringLiteral("\r\n") + Ui_Debug::dumpText(frame);
    // The decoder is told first, before a message box can let further frames in.
    replyDecoder_->commandTimedOut(frame);

    if (!frame.isEmpty() && quint8(frame.at(0)) == 0xFF)
        networkModuleCommandTimedOut(frame); // no answer is awaited any more

    // Tested before the length, because a frame of just these three bytes would otherwise be
    // treated as a short one.
    if (frame.startsWith(kIdentificationPattern)) {
        uartNetwork_->setLinkStatusIcon(false);
        uartNetwork_->clickActiveConnectButton();
        reportMessage(SMSG_ReadDeviceFail + dump);
        return;
    }
    // Too short to tell which command it was, so both EDID flags are released; otherwise one could
    // stay set with no reply to come.
    if (frame.size() < 4) {
        edidReadBusy = 0;
        edidWriteBusy = 0;
        reportMessage(SMSG_CommunicationFail + dump);
        return;
    }

    const quint8 command = quint8(frame.at(2));
    const bool haveByte4 = frame.size() > 4;
    const bool haveByte5 = frame.size() > 5;
    if (command == kCmdBoardAddressAdjust) {
        emit system_->SGL_Update_BoardAddressAdjustStatus(false);
        emit system_->SGL_Update_AdminMessage(SMSG_BoardAddrAdjustFail);
    } else if (command == kCmdDeviceConfig && haveByte5) {
        // A clear top bit in byte 5 marks a write: 0x05 disconnects, 0x85 does not. A frame of
        // this command with no byte 5 skips this branch and gets the general message at the end.
        const bool writePacket = (quint8(frame.at(5)) & 0x80) == 0;
        if (writePacket) {
            // One lost packet spoils the whole import: the disconnect drops
            // the packets still queued, before anyone is told.
            uartNetwork_->clickActiveConnectButton();
        }
        // The System page gets the failure as a status, so this branch returns without the general
        // message.
        emit system_->SGL_Update_DevCfg_Status(0x80);
        return;
    } else if (command == kCmdOsdLabels && haveByte4) {
        emit system_->SGL_Update_OSDSyncStatus(uchar(frame.at(4)), false);
    } else if (command == kCmdEdidChunk) {
        // With byte 3 at 0 or 1 the direction is not looked at and both flags are released.
        if (quint8(frame.at(3)) < 2) {
            edidReadBusy = 0;
            edidWriteBusy = 0;
        } else if (haveByte5) {
            // Bit 0x80 alone means a read and bit 0x40 alone a write: 0x83 releases edidReadBusy
            // and 0x41 edidWriteBusy, while 0xC1 or 0x01 releases neither.
            const quint8 sub = quint8(frame.at(5));
            if ((sub & 0x80) && !(sub & 0x40))
                edidReadBusy = 0;
            else if (!(sub & 0x80) && (sub & 0x40))
                edidWriteBusy = 0;
        }
    }
    reportMessage(SMSG_CommunicationFail + dump);
}

// Shows messages one at a time, in order of arrival. A timeout that comes in while a box is open
// only adds its text and returns; the outer call shows it once that box is closed.
void Ui_Main::reportMessage(const QString &text)
{
    pendingMessages_.push_back(text);
    if (showingMessage_)
        return;
    showingMessage_ = true;
    while (!pendingMessages_.empty()) {
        // Copied and removed before the box opens, so a nested call that appends does not disturb
        // the text on show.
        const QString next = pendingMessages_.front();
        pendingMessages_.pop_front();
        showAppMessage(next, this);
    }
    showingMessage_ = false;
}
