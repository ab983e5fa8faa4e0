/*
 * Runs the connect page: it opens and closes the serial or TCP link to the switcher, lists the
 * network modules a search finds and logs sync reports. A connect press stores the form in the SP_
 * settings, locks the fields and asks the link by signal; the result comes back by signal and
 * either identifies the device or takes the link down again. The link's state is the one record of
 * which transport is active, so buttons and slots derive from it and are refreshed after each
 * change made here. The search list is a view of the shared module search, and the configuration
 * read from a picked module fills the network fields while no link is up. Widgets are placed by
 * hand, and resize events of two groups re-place their contents.
 */
#include "pages/connection/ModuleSearch.h"
#include "pages/connection/Ui_Uart_Network.h"

#include "pages/ReplyTexts.h"
#include "pages/connection/FormWidgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTextCursor>
#include <QTreeWidget>

#include "core/AppPaths.h"
#include "core/Conversions.h"
#include "core/FixedTexts.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/Pictures.h"
#include "core/ui/UiLayout.h"
#include "link/state/DeviceState.h"
#include "link/transport/ModuleExchange.h"
#include "link/transport/SwitcherSend.h"
#include "link/transport/SwitcherLink.h"

namespace {

// Form metrics of the absolutely placed group contents.
constexpr int kMargin = 20;
constexpr int kTop = 36;
constexpr int kRowGap = 12;
// Three groups side by side fit the 1024 pixels of the window on a
// 1366 x 768 screen.
constexpr int kLabelW = 100;
constexpr int kFieldW = 170;
constexpr int kRowH = 30;
constexpr int kButtonW = 140;
constexpr int kButtonH = 36;

// The serial port library's enumeration values stored in the SP_ settings.
QString dataBitsNumber(const QString &text)
{
    // Whatever is not 5, 6 or 7, an empty text included, falls through to 8 data bits.
    if (text == QLatin1String("5") || text == QLatin1String("6") || text == QLatin1String("7"))
        return text;
    return QStringLiteral("8");
}

QString parityNumber(const QString &text)
{
    // The two lists run in parallel, so a name and its number must keep the same position: "Odd"
    // is at 2 and gives "3". The numbers skip 1, which is why the position itself cannot be used.
    // Unknown text counts as no parity.
    static const QStringList names = {"None", "Even", "Odd", "Space", "Mark"};
    static const QStringList numbers = {"0", "2", "3", "4", "5"};
    const int at = names.indexOf(text);
    return at < 0 ? QStringLiteral("0") : numbers.at(at);
}

QString stopBitsNumber(const QString &text)
{
    // The numbers do not follow the size of the value: 1.5 stop bits is "3" while 2 stop bits is
    // "2". Anything else becomes one stop bit.
    if (text == QLatin1String("1.5"))
        return QStringLiteral("3");
    if (text == QLatin1String("2"))
        return QStringLiteral("2");
    return QStringLiteral("1");
}

QString flowControlNumber(const QString &text)
{
    if (text == QLatin1String("Hardware"))
        return QStringLiteral("1");
    if (text == QLatin1String("Software"))
        return QStringLiteral("2");
    return QStringLiteral("0");
}

// The four octets of a dotted text; anything without exactly three dots is
// 0.0.0.0, and each part is the value of its digits (others skipped).
std::array<quint32, 4> dottedOctets(const QString &text)
{
    std::array<quint32, 4> out{0, 0, 0, 0};
    if (text.count(QLatin1Char('.')) != 3)
        return out;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = quint32(parseDigitsInRange(parts.at(i), 0, parts.at(i).size()));
    return out;
}

// Label/field rows one below the other from the group's top left corner,
// each field to the right of its label.
void placeFormRows(std::initializer_list<std::pair<QLabel *, QWidget *>> rows)
{
    // Only the first label has a fixed position; each later one hangs below the label before it.
    // With a row height of 30 and a gap of 12 the rows start at 36, 78, 120 and so on.
    QLabel *above = nullptr;
    for (const auto &row : rows) {
        if (above)
            MyUiLayout::placeWidget(row.first, above, MyUiLayout::kBelow, 0, kRowGap, kLabelW, kRowH);
        else
            MyUiLayout::placeWidget(row.first, nullptr, MyUiLayout::kAbsolute, kMargin, kTop, kLabelW, kRowH);
        MyUiLayout::placeWidget(row.second, row.first, MyUiLayout::kRightOf, 10, 0, kFieldW, kRowH);
        above = row.first;
    }
}

} // namespace

Ui_Uart_Network::Ui_Uart_Network(SwitcherLink &link, ModuleSearch &moduleSearch)
    : QSplitter(Qt::Vertical, nullptr), link_(link), moduleSearch_(moduleSearch)
{
    setObjectName(QStringLiteral("Ui_Uart_Network"));
    setContentsMargins(6, 0, 6, 0);
    setChildrenCollapsible(false);

    // The order matters from here on: the texts need the widgets, and the address list filled
    // further down reads the remote address and mask that the text step puts into the edits.
    buildForm();
    applyLanguageTexts(true, false);

    connect(uartButton_, &QPushButton::clicked, this, &Ui_Uart_Network::SLT_pushButton_UartConnect_clicked);
    connect(networkButton_, &QPushButton::clicked, this, &Ui_Uart_Network::SLT_pushButton_NetworkConnect_clicked);
    connect(clearButton_, &QPushButton::clicked, this, &Ui_Uart_Network::SLT_ClearStatus);
    connect(searchButton_, &QPushButton::clicked, &moduleSearch_, &ModuleSearch::search);
    connect(uartReadButton_, &QPushButton::clicked, &moduleSearch_, &ModuleSearch::uartRead);
    connect(&moduleSearch_, &ModuleSearch::listCleared, this, &Ui_Uart_Network::SLT_ClearFoundDevice);
    connect(&moduleSearch_, &ModuleSearch::rowAdded, this, &Ui_Uart_Network::addFoundDevice);
    connect(&moduleSearch_, &ModuleSearch::configRead, this, &Ui_Uart_Network::showNetworkModuleConfig);
    // The signal names the view that keeps its current row. When that is not this page, its own
    // row is dropped, and a configuration that arrives afterwards finds no current row here and is
    // ignored.
    connect(&moduleSearch_, &ModuleSearch::currentRowDropped, this, [this](ModuleListView kept) {
        if (kept != ModuleListView::Connect)
            SLT_ReadSelectedDevice();
    });
    connect(searchList_, &QTreeWidget::itemClicked, this, &Ui_Uart_Network::SLT_SelectDevice);
    connect(portCombo_, &MyComboBox::SGL_Auto_UpdateComboBox, this,
            &Ui_Uart_Network::SLT_comboBox_GetVaildSerialPort);
    connect(localIpCombo_, &MyComboBox::SGL_Auto_UpdateComboBox, this,
            &Ui_Uart_Network::SLT_comboBox_GetVaildLocalIp);

    // Must come before the emit below, which reaches the link only through the connection made in
    // here.
    wireLink();

    fillLocalIps(filterLocalIpsToRemoteSubnet);
    if (!link_.isModuleRunning())
        emit SGL_PretendConnect_Udp();
    // Hidden until SLT_ConnectStatus reports a serial link.
    uartReadButton_->hide();
}

Ui_Uart_Network::~Ui_Uart_Network()
{
    // The link is only referenced, not owned, so it does not end with the page and an active one
    // has to be disconnected here. The form's widgets still exist at this point, since the base
    // class deletes its children after this body.
    if (link_.state() != LinkState::None) {
        setLinkFieldsEnabled(true);
        link_.disconnectLink();
    }
}

// ---- form ------------------------------------------------------------------

void Ui_Uart_Network::buildForm()
{
    layout_ = new MyUiLayout(this);
    layout_->hide();

    topRow_ = new QSplitter(Qt::Horizontal, this);
    topRow_->setChildrenCollapsible(false);
    uartGroup_ = new QGroupBox(topRow_);
    uartGroup_->setObjectName(QStringLiteral("groupBox_Uart"));
    networkGroup_ = new QGroupBox(topRow_);
    networkGroup_->setObjectName(QStringLiteral("groupBox_Network"));
    statusGroup_ = new QGroupBox(topRow_);
    statusGroup_->setObjectName(QStringLiteral("groupBox_Status"));
    // The minimum holds the tallest form, the six serial rows with their button: 2 * 20 + 100 +
    // 170 + 10 = 320 wide and 36 + 6 * 42 + 36 + 20 = 344 high. A further row or a wider field has
    // to be counted in here, because no layout manager would enlarge the group.
    for (QGroupBox *group : {uartGroup_, networkGroup_, statusGroup_})
        group->setMinimumSize(kMargin * 2 + kLabelW + kFieldW + 10, kTop + 6 * (kRowH + kRowGap) + kButtonH + 20);
    // Only the proportion counts: the splitter shares its real width out evenly among the three
    // groups.
    topRow_->setSizes({1000, 1000, 1000});

    // RS232: six label/combo rows and the connect button.
    uartLabel_ = makeLabel(uartGroup_, "label_Uart");
    baudLabel_ = makeLabel(uartGroup_, "label_Baudrate");
    dataBitLabel_ = makeLabel(uartGroup_, "label_DataBit");
    parityLabel_ = makeLabel(uartGroup_, "label_Parity");
    stopBitLabel_ = makeLabel(uartGroup_, "label_StopBit");
    flowLabel_ = makeLabel(uartGroup_, "label_FlowControl");
    portCombo_ = makeNamed<MyComboBox>(uartGroup_, "comboBox_Uart");
    baudCombo_ = makeNamed<QComboBox>(uartGroup_, "comboBox_Baudrate");
    dataBitCombo_ = makeNamed<QComboBox>(uartGroup_, "comboBox_DataBit");
    parityCombo_ = makeNamed<QComboBox>(uartGroup_, "comboBox_Parity");
    stopBitCombo_ = makeNamed<QComboBox>(uartGroup_, "comboBox_StopBit");
    flowCombo_ = makeNamed<QComboBox>(uartGroup_, "comboBox_FlowControl");
    uartButton_ = makeNamed<QPushButton>(uartGroup_, "pushButton_UartConnect");

    placeFormRows({{uartLabel_, portCombo_}, {baudLabel_, baudCombo_}, {dataBitLabel_, dataBitCombo_},
                   {parityLabel_, parityCombo_}, {stopBitLabel_, stopBitCombo_}, {flowLabel_, flowCombo_}});
    MyUiLayout::placeWidget(uartButton_, flowCombo_, MyUiLayout::kBelow, 0, kRowGap + 4, kButtonW, kButtonH);

    // Network: mode combo, four edits and the connect button.
    networkLabel_ = makeLabel(networkGroup_, "label_Network");
    ipLabel_ = makeLabel(networkGroup_, "label_Ip");
    portLabel_ = makeLabel(networkGroup_, "label_Port");
    maskLabel_ = makeLabel(networkGroup_, "label_SubMask");
    gatewayLabel_ = makeLabel(networkGroup_, "label_Gateway");
    modeCombo_ = makeNamed<QComboBox>(networkGroup_, "comboBox_Network");
    ipEdit_ = makeNamed<QLineEdit>(networkGroup_, "lineEdit_Ip");
    portEdit_ = makeNamed<QLineEdit>(networkGroup_, "lineEdit_Port");
    maskEdit_ = makeNamed<QLineEdit>(networkGroup_, "lineEdit_SubMask");
    gatewayEdit_ = makeNamed<QLineEdit>(networkGroup_, "lineEdit_Gateway");
    networkButton_ = makeNamed<QPushButton>(networkGroup_, "pushButton_NetworkConnect");

    placeFormRows({{networkLabel_, modeCombo_}, {ipLabel_, ipEdit_}, {portLabel_, portEdit_},
                   {maskLabel_, maskEdit_}, {gatewayLabel_, gatewayEdit_}});
    // The network form has one row less than the serial form, so the gap is larger by one row (30
    // + 12). That puts both connect buttons at the same height, 292 pixels from the top of their
    // groups.
    MyUiLayout::placeWidget(networkButton_, gatewayEdit_, MyUiLayout::kBelow, 0, kRowH + 2 * kRowGap + 4, kButtonW, kButtonH);

    // Status: the sync log and its Clear button, sized with the group.
    statusLog_ = makeLogView(statusGroup_, "textEdit_Status", kStatusLogLines);
    statusLog_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines break between words; only a word longer than the line is cut.
    statusLog_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    clearButton_ = new QPushButton(statusGroup_);
    clearButton_->setObjectName(QStringLiteral("pushButton_ClearStatus"));
    // The group's contents have no layout manager, so its resize events are the cue to fit them
    // again; see eventFilter.
    statusGroup_->installEventFilter(this);

    // Search list: five columns and two buttons, sized with the group.
    searchGroup_ = new QGroupBox(this);
    searchGroup_->setObjectName(QStringLiteral("groupBox_SearchList"));
    searchGroup_->setMinimumHeight(200);
    searchList_ = new QTreeWidget(searchGroup_);
    searchList_->setObjectName(QStringLiteral("treeWidget_SearchList"));
    // The column order is relied on elsewhere: 1 is the device name, 2 the IP and 3 the MAC, and
    // both the picking of a row and the matching of a configuration read them by number.
    searchList_->setColumnCount(5);
    searchList_->setRootIsDecorated(false);
    searchList_->setColumnWidth(0, 100);
    for (int column = 1; column < 5; ++column)
        searchList_->setColumnWidth(column, 300);
    searchButton_ = new QPushButton(searchGroup_);
    searchButton_->setObjectName(QStringLiteral("pushButton_SearchDevice"));
    uartReadButton_ = new QPushButton(searchGroup_);
    uartReadButton_->setObjectName(QStringLiteral("pushButton_UartReadDevice"));
    searchGroup_->installEventFilter(this);

    // PC network info: the local address list and the link status icon.
    myNetworkGroup_ = new QGroupBox(this);
    myNetworkGroup_->setObjectName(QStringLiteral("groupBox_MyNetwork"));
    myNetworkGroup_->setMinimumHeight(kTop + 2 * kRowH + kRowGap + 16);
    myIpLabel_ = makeLabel(myNetworkGroup_, "label_MyIpv4");
    localIpCombo_ = new MyComboBox(myNetworkGroup_);
    localIpCombo_->setObjectName(QStringLiteral("comboBox_MyIpv4"));
    statusIcon_ = new QLabel(myNetworkGroup_);
    statusIcon_->setObjectName(QStringLiteral("label_StatusIcon"));
    statusIcon_->setAlignment(Qt::AlignCenter);
    myPortLabel_ = makeLabel(myNetworkGroup_, "label_MyPort");
    myPortEdit_ = new QLineEdit(QStringLiteral("1001"), myNetworkGroup_);
    myPortEdit_->setObjectName(QStringLiteral("lineEdit_MyPort"));
    // The PC port takes no part in connecting: shown nowhere, never edited.
    myPortLabel_->hide();
    myPortLabel_->setEnabled(false);
    myPortEdit_->hide();
    myPortEdit_->setEnabled(false);

    MyUiLayout::placeWidget(myIpLabel_, nullptr, MyUiLayout::kAbsolute, kMargin, kTop, kLabelW, kRowH);
    MyUiLayout::placeWidget(localIpCombo_, myIpLabel_, MyUiLayout::kRightOf, 10, 0, 2 * kFieldW, kRowH);
    MyUiLayout::placeWidget(statusIcon_, localIpCombo_, MyUiLayout::kRightOf, 30, 0, 2 * kRowH + kRowGap, 2 * kRowH + kRowGap);
    MyUiLayout::placeWidget(myPortLabel_, myIpLabel_, MyUiLayout::kBelow, 0, kRowGap, kLabelW, kRowH);
    MyUiLayout::placeWidget(myPortEdit_, myPortLabel_, MyUiLayout::kRightOf, 10, 0, kFieldW, kRowH);

    addWidget(topRow_);
    addWidget(searchGroup_);
    addWidget(myNetworkGroup_);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setStretchFactor(2, 0);
    // A first placement with the present sizes; later ones follow from the resize events of the
    // two groups.
    placeStatusGroup();
    placeSearchListGroup();
}

void Ui_Uart_Network::placeStatusGroup()
{
    // The log takes what the margins, the title area and the button leave over. At the minimum
    // group size of 320 x 344 that is 280 x 248, so the button runs from 296 to 332 and still
    // fits. The lower bounds keep the log usable if the group reports a very small size.
    const int w = qMax(100, statusGroup_->width() - 2 * kMargin);
    const int h = qMax(60, statusGroup_->height() - kTop - kButtonH - 2 * kRowGap);
    MyUiLayout::placeWidget(statusLog_, nullptr, MyUiLayout::kAbsolute, kMargin, kTop, w, h);
    MyUiLayout::placeWidget(clearButton_, statusLog_, MyUiLayout::kBelow, 0, kRowGap, kButtonW, kButtonH);
}

void Ui_Uart_Network::placeSearchListGroup()
{
    // Reserves the button column to the right of the list: three margins and a button of 160 come
    // to 220. A group 1000 wide gives a list of 780, buttons from 820 to 980 and a margin of 20 at
    // the edge.
    const int w = qMax(200, searchGroup_->width() - 3 * kMargin - kButtonW - 20);
    const int h = qMax(60, searchGroup_->height() - kTop - kRowGap);
    MyUiLayout::placeWidget(searchList_, nullptr, MyUiLayout::kAbsolute, kMargin, kTop, w, h);
    MyUiLayout::placeWidget(searchButton_, searchList_, MyUiLayout::kRightOf, kMargin, 0, kButtonW + 20, kButtonH);
    MyUiLayout::placeWidget(uartReadButton_, searchButton_, MyUiLayout::kBelow, 0, kRowGap, kButtonW + 20, kButtonH);
}

bool Ui_Uart_Network::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == statusGroup_)
            placeStatusGroup();
        else if (watched == searchGroup_)
            placeSearchListGroup();
    }
    // The resize is only observed, not consumed, so the group still handles the event itself.
    return QSplitter::eventFilter(watched, event);
}

void Ui_Uart_Network::applyLanguageTexts(bool build, bool keepList)
{
    // Plain texts are set on every call, while the lists are treated differently on the first fill
    // and on a later language change. No link is opened or closed here, so this may run while one
    // is up.
    uartGroup_->setTitle(SgroupBox_Uart);
    networkGroup_->setTitle(SgroupBox_Network);
    statusGroup_->setTitle(SgroupBox_Status);
    searchGroup_->setTitle(SgroupBox_SearchList);
    myNetworkGroup_->setTitle(SgroupBox_MyNetwork);
    uartLabel_->setText(Slabel_Uart);
    baudLabel_->setText(Slabel_Baudrate);
    dataBitLabel_->setText(Slabel_DataBit);
    parityLabel_->setText(Slabel_Parity);
    stopBitLabel_->setText(Slabel_StopBit);
    flowLabel_->setText(Slabel_FlowControl);
    networkLabel_->setText(Slabel_Network);
    ipLabel_->setText(Slabel_Ip);
    portLabel_->setText(Slabel_Port);
    maskLabel_->setText(Slabel_SubMask);
    gatewayLabel_->setText(Slabel_Gateway);
    myIpLabel_->setText(Slabel_MyIpv4);
    myPortLabel_->setText(Slabel_MyPort);
    clearButton_->setText(S_Clear);
    searchButton_->setText(SpushButton_SearchDevice);
    uartReadButton_->setText(SpushButton_UartReadDevice);
    searchList_->setHeaderLabels({SSearchList_Number, SSearchList_DeviceName, SSearchList_IP, SSearchList_MAC,
                                  SSearchList_Version});

    // The fixed lists are filled once; adding the items again on a language change would duplicate
    // them. Log and icon are reset only here too, so a language change keeps both.
    if (build) {
        baudCombo_->addItems(ScomboBox_BaudRate);
        baudCombo_->setCurrentIndex(0);
        dataBitCombo_->addItems(ScomboBox_DataBit);
        dataBitCombo_->setCurrentIndex(3);
        parityCombo_->addItems(ScomboBox_Parity);
        stopBitCombo_->addItems(ScomboBox_StopBit);
        flowCombo_->addItems(ScomboBox_FlowControl);
        modeCombo_->addItems(ScomboBox_NetworkMode);
        modeCombo_->setCurrentIndex(1);
        // Only these defaults are ever sent; the mode is never read.
        for (QComboBox *fixed : {dataBitCombo_, parityCombo_, stopBitCombo_, flowCombo_, modeCombo_})
            fixed->setEnabled(false);
        statusLog_->clear();
        setLinkStatusIcon(false);
    } else {
        // The port list holds the stored port until its popup refreshes it.
        portCombo_->clear();
        portCombo_->addItem(SP_Name);
        // A stored rate that is not in the list gives -1, and the present choice then stays.
        const int baud = baudCombo_->findText(SP_BaudRate);
        if (baud >= 0)
            baudCombo_->setCurrentIndex(baud);
        // Has an effect only on a language change; on the first fill keepList is not looked at.
        if (!keepList)
            clearFoundRows();
    }
    if (build) {
        portCombo_->clear();
        portCombo_->addItem(SP_Name);
    }
    // The edits go back to the stored values, so text typed since the last accepted connect, or
    // filled in from a module's configuration, is replaced.
    ipEdit_->setText(SP_RemoteIp);
    portEdit_->setText(SP_RemotePort);
    maskEdit_->setText(SP_RemoteSubmask);
    gatewayEdit_->setText(SP_RemoteGateway);
    // The captions of the connect buttons depend on the language as well as on the link state, so
    // they are set through the same method that follows the state.
    refreshButtons();
}

// ---- transports ------------------------------------------------------------

void Ui_Uart_Network::wireLink()
{
    // Requests leave as signals and results return as signals, so the connect methods of this page
    // do not wait for an outcome; they lock the form, and the result slots unlock it when the
    // attempt fails.
    connect(this, &Ui_Uart_Network::SGL_PretendConnect_TcpClient, &link_, &SwitcherLink::connectTcp);
    connect(this, &Ui_Uart_Network::SGL_PretendConnect_Udp, &link_, &SwitcherLink::startModuleLink);
    // The module commands of both pages rebind the module link first.
    connect(&moduleSearch_, &ModuleSearch::startOverModuleLink, &link_, &SwitcherLink::startOverModuleLink);
    connect(this, &Ui_Uart_Network::SGL_PretendConnect_SerialPort, &link_, &SwitcherLink::connectSerial);
    // The link delivers only the results of its current connect: a late
    // answer for a link already disconnected never reaches the page.
    connect(&link_, &SwitcherLink::serialConnectResult, this, &Ui_Uart_Network::SLT_ConnectStatus_SerialPort);
    connect(&link_, &SwitcherLink::tcpConnectResult, this, &Ui_Uart_Network::SLT_ConnectStatus_TcpClient);
    // A lost TCP link is found at the next send.
    connect(&link_, &SwitcherLink::tcpReconnectResult, this, &Ui_Uart_Network::SLT_ReConnectStatus_TcpClient);
    // A device flooding the link: the link counts what it had to drop and
    // reports it once a second at most.
    connect(&link_, &SwitcherLink::framesDropped, this, [this](quint64 count) {
        appendStatusLine(QStringLiteral("%1 %2 %3").arg(SMSG_Error_DataOverflow).arg(count).arg(SStatus_FramesDropped));
    });
}

void Ui_Uart_Network::setLinkFieldsEnabled(bool enabled)
{
    // Locks the form while a connect is under way or a link is up, so that it keeps showing what
    // the link was opened with. The combos for data bits, parity, stop bits, flow control and mode
    // are left out on purpose: they are disabled for good, and listing them here would enable them
    // at the next disconnect.
    for (QWidget *field : std::initializer_list<QWidget *>{portCombo_, baudCombo_, ipEdit_, portEdit_, maskEdit_,
                                                           gatewayEdit_, localIpCombo_, myPortEdit_})
        field->setEnabled(enabled);
    // The PC port stays out of use whatever the link does.
    myPortEdit_->setEnabled(false);
}

void Ui_Uart_Network::refreshButtons()
{
    // Everything is derived from the link's state, so this has to run after the state has changed.
    // With a serial link, for example, the serial button takes the second caption and the network
    // button is disabled, which keeps the user to one transport at a time.
    const LinkState active = link_.state();
    uartButton_->setText(S_ConnectDisconnect[active == LinkState::Serial ? 1 : 0]);
    networkButton_->setText(S_ConnectDisconnect[active == LinkState::Tcp ? 1 : 0]);
    uartButton_->setEnabled(active != LinkState::Tcp);
    networkButton_->setEnabled(active != LinkState::Serial);
}

void Ui_Uart_Network::identifyDevice()
{
    cmdIdentifyDevice();
}

void Ui_Uart_Network::clickActiveConnectButton()
{
    // Takes the same path as a press by the user. Since the slot is picked by the active state, it
    // ends in its disconnect branch and cannot start a new connect; without a link nothing
    // happens.
    switch (link_.state()) {
    case LinkState::Tcp:
        SLT_pushButton_NetworkConnect_clicked();
        break;
    case LinkState::Serial:
        SLT_pushButton_UartConnect_clicked();
        break;
    case LinkState::None:
        break;
    }
}

void Ui_Uart_Network::SLT_pushButton_UartConnect_clicked()
{
    // One button serves both directions. With a TCP link active neither branch applies, so a call
    // that does not come from the disabled button is harmless too.
    const LinkState active = link_.state();
    if (active == LinkState::Serial)
        disconnectLink();
    else if (active == LinkState::None)
        connectSerialPort();
}

void Ui_Uart_Network::SLT_pushButton_NetworkConnect_clicked()
{
    const LinkState active = link_.state();
    if (active == LinkState::Tcp)
        disconnectLink();
    else if (active == LinkState::None)
        connectNetwork();
}

void Ui_Uart_Network::connectSerialPort()
{
    // The shown values become the stored settings before the attempt, so they are kept even if the
    // port does not open. Port and rate are stored as shown, the other four as the library's
    // numbers.
    SP_Name = portCombo_->currentText();
    SP_BaudRate = baudCombo_->currentText();
    SP_DataBit = dataBitsNumber(dataBitCombo_->currentText());
    SP_Parity = parityNumber(parityCombo_->currentText());
    SP_StopBit = stopBitsNumber(stopBitCombo_->currentText());
    SP_FlowControl = flowControlNumber(flowCombo_->currentText());
    // Locked before the request goes out: should a result be delivered during the emit, its
    // unlocking must come last, or the form would stay locked without a link.
    setLinkFieldsEnabled(false);
    // The link takes the serial state at once; the pages hear from it when
    // the port has really opened.
    emit SGL_PretendConnect_SerialPort(SP_Name, SP_BaudRate, SP_DataBit, SP_Parity, SP_StopBit, SP_FlowControl);
    // Reads the serial state the link took during the emit; called earlier, it would still offer
    // to connect.
    refreshButtons();
}

void Ui_Uart_Network::connectNetwork()
{
    // Checked before anything is stored or locked, so a rejected entry leaves the settings, the
    // form and the link as they were.
    if (!validateNetworkSettings(ipEdit_->text(), portEdit_->text(), maskEdit_->text(), gatewayEdit_->text())) {
        refreshButtons();
        showMessage(SMSG_Network_Param_Fail, this);
        return;
    }
    // The list may be empty because no local address lies in the remote subnet, not only because
    // the PC has no network; see fillLocalIps.
    if (localIpCombo_->count() == 0) {
        refreshButtons();
        showMessage(SMSG_Network_Connect_Fail, this);
        return;
    }
    SP_RemoteIp = ipEdit_->text();
    SP_RemotePort = portEdit_->text();
    SP_RemoteSubmask = maskEdit_->text();
    SP_RemoteGateway = gatewayEdit_->text();
    const QString entry = localIpCombo_->currentText();
    const int bracket = entry.indexOf(QLatin1Char('<'));
    const QString localIp = bracket < 0 ? entry : entry.left(bracket);

    setLinkFieldsEnabled(false);
    emit SGL_PretendConnect_TcpClient(localIp, SP_RemoteIp, SP_RemotePort);
    refreshButtons();
}

void Ui_Uart_Network::disconnectLink()
{
    setLinkFieldsEnabled(true);
    setLinkStatusIcon(false);
    // The link stops its thread and drops what was still queued, together
    // with every report of the link just given up, and empties the device
    // record before it tells the pages that it is down.
    link_.closeLink();
    // Has to follow closeLink, since the captions are taken from the state that it leaves behind.
    refreshButtons();
}

void Ui_Uart_Network::applyConnectResult(bool ok)
{
    // A failure unlocks the form and shows the fail picture. Success keeps the form locked but
    // does not touch the icon.
    setLinkFieldsEnabled(!ok);
    if (!ok)
        setLinkStatusIcon(false);
}

void Ui_Uart_Network::SLT_ConnectStatus_SerialPort(bool ok, int code)
{
    // A result for a link that is no longer the active one changes nothing.
    if (link_.state() != LinkState::Serial)
        return;
    if (ok) {
        identifyDevice();
        applyConnectResult(true);
        return;
    }
    // Comes first, while the state is still serial, because that state selects the disconnect
    // branch. The link is thus closed and the button back to its connect caption before the
    // message appears.
    clickActiveConnectButton();
    showMessage(SMSG_SerialPort_Connect_Fail + QString::number(code), this);
    applyConnectResult(false);
}

void Ui_Uart_Network::SLT_ConnectStatus_TcpClient(bool ok, int code)
{
    if (link_.state() != LinkState::Tcp)
        return;
    if (ok) {
        identifyDevice();
        applyConnectResult(true);
        return;
    }
    // Same order as for the serial port: take the link down by its state, then report with the
    // error code.
    clickActiveConnectButton();
    showMessage(SMSG_Network_Connect_Fail + QString::number(code), this);
    applyConnectResult(false);
}

void Ui_Uart_Network::SLT_ReConnectStatus_TcpClient(bool ok)
{
    // A successful reconnect needs nothing, as the link simply goes on and the form is still
    // locked. After a failure the disconnect below already unlocks the form and resets the icon,
    // so applyConnectResult is not needed.
    if (ok || link_.state() != LinkState::Tcp)
        return;
    clickActiveConnectButton();
    showMessage(SMSG_Network_ReConnect_Fail, this);
}

void Ui_Uart_Network::SLT_ConnectStatus(bool linked)
{
    // Reading a module over the serial line is offered only while that line is the link; a TCP
    // link or the loss of the link hides the button.
    uartReadButton_->setVisible(linked && link_.state() == LinkState::Serial);
}

// ---- lists -----------------------------------------------------------------

void Ui_Uart_Network::SLT_comboBox_GetVaildSerialPort()
{
    // The stored port comes first and may be any path (a USB adapter under
    // another name, a pseudo-terminal); then what the system lists that looks
    // like a real port.
    QStringList names{SP_Name};
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString name = info.portName();
        // A port with neither description nor manufacturer is left out, unless its name marks it
        // as a Linux USB serial device, which may come without either.
        const bool described = !info.description().isEmpty() || !info.manufacturer().isEmpty();
        const bool usbSerial = name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
        // The stored port can be a short name or a full path, so both forms are compared. With
        // "/dev/ttyUSB0" stored, the listed "ttyUSB0" is skipped instead of appearing a second
        // time.
        if ((described || usbSerial) && !names.contains(name) && !names.contains(info.systemLocation()))
            names << name;
    }
    // Clearing the combo loses the selection, so it is remembered and looked up again afterwards.
    // If that port has gone, the first entry is selected, which is the stored port unless that is
    // empty.
    const QString current = portCombo_->currentText();
    portCombo_->clear();
    for (const QString &name : names) {
        if (!name.isEmpty())
            portCombo_->addItem(name);
    }
    const int at = portCombo_->findText(current);
    portCombo_->setCurrentIndex(at < 0 ? 0 : at);
}

bool Ui_Uart_Network::isSameSubnet(const QString &localIp, const QString &localMask, const QString &remoteIp,
                                   const QString &remoteMask)
{
    const auto li = dottedOctets(localIp);
    const auto lm = dottedOctets(localMask);
    const auto ri = dottedOctets(remoteIp);
    const auto rm = dottedOctets(remoteMask);
    for (size_t i = 0; i < 4; ++i) {
        if ((ri[i] & rm[i]) != (li[i] & lm[i]))
            return false;
    }
    return true;
}

void Ui_Uart_Network::fillLocalIps(bool filterToRemoteSubnet)
{
    // Rebuilt from the system on each call, so adapters that came or went are picked up. The
    // earlier selection is not restored; the first entry added becomes the current one.
    localIpCombo_->clear();
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QString ip = entry.ip().toString();
            const QString mask = entry.netmask().toString();
            // An entry without a broadcast address, as loopback usually is, is not offered as a
            // local address.
            if (ip.isEmpty() || mask.isEmpty() || entry.broadcast().toString().isEmpty())
                continue;
            // Compares with the edits as they stand now, not with the stored settings, so a new
            // address or mask counts at the next fill.
            if (filterToRemoteSubnet && !isSameSubnet(ip, mask, ipEdit_->text(), maskEdit_->text()))
                continue;
            // connectNetwork cuts the address off at the first '<', so the address must stay in
            // front and the bracket must directly follow it.
            localIpCombo_->addItem(ip + QLatin1Char('<') + iface.humanReadableName() + QLatin1Char('>'));
        }
    }
}

void Ui_Uart_Network::SLT_comboBox_GetVaildLocalIp()
{
    fillLocalIps(filterLocalIpsToRemoteSubnet);
}

void Ui_Uart_Network::listAllLocalIps()
{
    // Lifts the filter for this one fill only. The flag is not changed, so opening the list may
    // narrow it again.
    fillLocalIps(false);
}

// ---- network-module search list -------------------------------------------

void Ui_Uart_Network::clearFoundRows()
{
    clearFoundModuleRows(searchList_);
}

void Ui_Uart_Network::addFoundDevice(int index)
{
    // The index refers to the rows of the shared search, which must already hold the new row when
    // this is called.
    addFoundModuleRow(searchList_, moduleSearch_.rows().at(index), index);
}

void Ui_Uart_Network::SLT_SelectDevice(QTreeWidgetItem *item, int)
{
    // The row is handed over by its MAC text, not by its position, together with the view it was
    // picked in.
    if (item)
        moduleSearch_.pickRow(ModuleListView::Connect, item->text(3));
}

void Ui_Uart_Network::SLT_ClearFoundDevice()
{
    clearFoundRows();
}

void Ui_Uart_Network::SLT_ReadSelectedDevice()
{
    // Only gives up the current row; no command is sent from here. Without a current row,
    // showNetworkModuleConfig ignores what arrives.
    searchList_->setCurrentItem(nullptr);
}

void Ui_Uart_Network::showNetworkModuleConfig(NetworkModuleConfig block)
{
    // A configuration is accepted only for the row that is current now. The user may have moved on
    // since it was requested, so name and MAC must both match before a field is touched.
    QTreeWidgetItem *row = searchList_->currentItem();
    if (!row)
        return;
    if (row->text(1) != block.deviceName() || row->text(3) != block.macText())
        return;
    const bool isStatic = block.isStatic();
    const QString staticIp = block.ipv4TextAt(ModuleBlock::kStaticIp);
    // With a static address the configured IP must also equal the one the search found. A module
    // with a dynamic address is exempt, since its static entry is not the address in use.
    if (isStatic && row->text(2) != staticIp)
        return;
    if (link_.state() != LinkState::None)
        return; // the fields of a live link stay as they are
    // For a dynamic address the one found by the search is used, as that is where the module can
    // be reached.
    ipEdit_->setText(isStatic ? staticIp : row->text(2));
    // The port the module listens on locally is the remote port seen from the PC.
    portEdit_->setText(QString::number(block.u16At(ModuleBlock::kLocalPort)));
    maskEdit_->setText(block.ipv4TextAt(ModuleBlock::kSubnetMask));
    gatewayEdit_->setText(block.ipv4TextAt(ModuleBlock::kGateway));
    // Set after the edits, because the fill below compares with them. A static module narrows the
    // list to PC addresses in its subnet, a dynamic one lists them all, and the flag makes later
    // openings of the list do the same. Nothing is stored in the settings until the user connects.
    filterLocalIpsToRemoteSubnet = isStatic;
    fillLocalIps(isStatic);
}

// ---- status ----------------------------------------------------------------

void Ui_Uart_Network::appendStatusLine(const QString &line)
{
    appendToLog(statusLog_, line + QStringLiteral("\r\n"));
}

void Ui_Uart_Network::SLT_ClearStatus()
{
    statusLog_->clear();
}

QString Ui_Uart_Network::statusText() const
{
    return statusLog_->toPlainText();
}

void Ui_Uart_Network::setLinkStatusIcon(bool ok)
{
    // Recorded before the picture is loaded, so the status is right even when the picture is
    // missing.
    linkStatusOk_ = ok;
    const QPixmap picture = loadPicture(programPath(ok ? QStringLiteral("/APP/Image/success.png")
                                                       : QStringLiteral("/APP/Image/fail.png")));
    if (picture.isNull())
        return; // a missing picture leaves the icon as it is
    // Scaled to the label, 72 x 72 from two rows and a gap, without distortion. The label must
    // have been placed before, which buildForm does ahead of the first call.
    statusIcon_->setPixmap(picture.scaled(statusIcon_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_Uart_Network::syncEvent(SyncEvent kind, quint32 port, bool output)
{
    appendStatusLine(syncLineText(kind, port, output));
}

// Shares the log with syncEvent and the dropped-frame reports, so the lines stand in order of
// arrival and one Clear removes them all.
void Ui_Uart_Network::audioSyncEvent(AudioSyncLine line) { appendStatusLine(audioSyncLineText(line)); }

