/*
 * Runs the System tab: it finds network modules, shows and writes their settings, reads firmware
 * versions, resets the switcher and opens the administrator dialog. Module work goes through
 * ModuleSearch, whose signals fill the list and the form; a write needs a chosen row and then goes
 * by UDP or through the switcher. Three rules decide which fields are open: some are display only,
 * some belong to the UDP path, and the address fields follow the IP type. Replies of the switcher
 * either fill the form or are passed on as signals, which the open administrator dialogs hear.
 */
#include "pages/connection/Ui_System.h"

#include "pages/LinkGate.h"
#include "pages/ReplyTexts.h"
#include "pages/connection/FormWidgets.h"
#include "pages/connection/ModuleSearch.h"
#include "pages/connection/Ui_Admin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "core/Conversions.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/UiLayout.h"
#include "link/transport/ModuleExchange.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/LinkStatus.h"

namespace {

// Form metrics of the absolutely placed groups. The tab fits the window the
// program opens on a 1366 x 768 screen in width.
constexpr int kPageMargin = 8;
constexpr int kGroupTop = 26;     // first row below a group's title
constexpr int kInner = 10;        // group inner margin
constexpr int kRowH = 24;
constexpr int kRowStep = 28;
constexpr int kConfigGroupW = 476;
constexpr int kSideButtonW = 140;
constexpr int kSideButtonH = 28;
constexpr int kSideButtonGap = 4;
// The Search List group holds its column of four buttons ("Uart Read
// Device", the last, shows over a serial link only) with the inner margin
// below the last one.
constexpr int kSearchGroupH = kGroupTop + 4 * kSideButtonH + 3 * kSideButtonGap + kInner;
constexpr int kConfigRows = 6;
// 26 + 7 * 28 + 28 + 14 = 264: six label/field rows, a seventh for the baud rate parameters, then
// the Write button. A further row has to be counted here, or the button leaves the group.
constexpr int kConfigGroupH = kGroupTop + (kConfigRows + 1) * kRowStep + kSideButtonH + 14;
// 10 + 2 * 476 + 10 + 10 = 982: the two config groups side by side with a gap of 10 between them.
constexpr int kNetworkGroupW = kInner + 2 * kConfigGroupW + 10 + kInner;

// One column of label/field rows in a group from (x, first row), each field
// right of its label.
void placeColumn(std::initializer_list<std::pair<QLabel *, QWidget *>> rows, int x, int labelW, int fieldW)
{
    int y = kGroupTop;
    for (const auto &row : rows) {
        // The label is placed first because the field takes its position from it. Rows start at y
        // = 26, 54, 82 and so on; a sixth one starts at 166.
        MyUiLayout::placeWidget(row.first, nullptr, MyUiLayout::kAbsolute, x, y, labelW, kRowH);
        MyUiLayout::placeWidget(row.second, row.first, MyUiLayout::kRightOf, 6, 0, fieldW, kRowH);
        y += kRowStep;
    }
}

// An index outside the list, such as the -1 of a failed findText(), leaves the combo on its
// present entry. Setting -1 directly would leave it with no entry chosen.
void selectIndex(QComboBox *combo, int index)
{
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

} // namespace

// The order matters: the texts need the widgets, and the signals are connected once the form is
// filled. The page keeps only a reference to the module search, which therefore has to outlive it.
Ui_System::Ui_System(ModuleSearch &moduleSearch) : QWidget(nullptr), moduleSearch_(moduleSearch)
{
    setObjectName(QStringLiteral("Ui_System"));
    buildForm();
    applyLanguageTexts(true, false);
    placeForm();

    connect(searchList_, &QTreeWidget::itemClicked, this, &Ui_System::SLT_SelectDevice);
    connect(searchButton_, &QPushButton::clicked, &moduleSearch_, &ModuleSearch::search);
    connect(uartReadButton_, &QPushButton::clicked, &moduleSearch_, &ModuleSearch::uartRead);
    connect(&moduleSearch_, &ModuleSearch::listCleared, this, &Ui_System::SLT_ClearFoundDevice);
    connect(&moduleSearch_, &ModuleSearch::rowAdded, this, &Ui_System::addFoundDevice);
    connect(&moduleSearch_, &ModuleSearch::configRead, this, &Ui_System::showNetworkModuleConfig);
    // The signal names the list that keeps its current row. If that is another list, this one
    // gives up its own, so that moduleRowChosen() asks for a click before anything is written.
    connect(&moduleSearch_, &ModuleSearch::currentRowDropped, this, [this](ModuleListView kept) {
        if (kept != ModuleListView::System)
            SLT_ReadSelectedDevice();
    });
    // Only the UDP path can write the device name, MAC and port settings.
    connect(&moduleSearch_, &ModuleSearch::modeChanged, this,
            [this](bool uartReadMode) { setUdpFieldsEnabled(!uartReadMode); });
    connect(webButton_, &QPushButton::clicked, this, &Ui_System::SLT_WebOpen);
    connect(defaultButton_, &QPushButton::clicked, this, &Ui_System::SLT_LoadDefault);
    connect(basicWriteButton_, &QPushButton::clicked, this, &Ui_System::SLT_SaveBasicConfig);
    connect(portWriteButton_, &QPushButton::clicked, this, &Ui_System::SLT_SavePortConfig);
    // activated comes from the user's choice only, not from setCurrentIndex() or a refill. Filling
    // the combos therefore sends nothing to the switcher, but code that sets the IP type must call
    // SLT_NM_IPType() itself.
    connect(ipTypeCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_System::SLT_NM_IPType);
    connect(boardCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_System::SLT_GetFirmwareVersion);
    connect(portCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_System::SLT_GetFirmwareVersion_ByPort);
    connect(resetButton_, &QPushButton::clicked, this, &Ui_System::SLT_SetResetDevice);
    connect(adminButton_, &QPushButton::clicked, this, &Ui_System::SLT_BTN_AdminWin);

    // Alt+C is the tab's own key wherever the focus is on the tab (a field
    // would otherwise type the "c", a list swallow it) and whatever has the
    // focus in the window while the tab is shown; a hidden tab does not
    // take it.
    auto *adminKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_C), this);
    adminKey->setContext(Qt::WindowShortcut);
    connect(adminKey, &QShortcut::activated, this, &Ui_System::toggleAdminButton);

    // Both start hidden: SLT_ConnectStatus() shows the first on a serial link, toggleAdminButton()
    // the second.
    uartReadButton_->hide();
    adminButton_->hide();
}

// ---- form ------------------------------------------------------------------

void Ui_System::buildForm()
{
    layout_ = new MyUiLayout(this);
    layout_->hide();

    networkGroup_ = makeNamed<QGroupBox>(this, "groupBox_NetworkModule");
    // The search, basic and port groups are children of the module group, so placeForm() gives
    // their positions relative to it and not to the page.
    searchGroup_ = makeNamed<QGroupBox>(networkGroup_, "groupBox_SearchList");
    basicGroup_ = makeNamed<QGroupBox>(networkGroup_, "groupBox_BasicConfig");
    portGroup_ = makeNamed<QGroupBox>(networkGroup_, "groupBox_PortConfig");

    searchList_ = makeNamed<QTreeWidget>(searchGroup_, "treeWidget_SearchList");
    searchList_->setRootIsDecorated(false);
    // The column order is relied on elsewhere: SLT_WebOpen() reads the IP address from column 2
    // and SLT_SelectDevice() the MAC from column 3.
    searchList_->setColumnCount(5);
    searchButton_ = makeNamed<QPushButton>(searchGroup_, "pushButton_SearchDevice");
    webButton_ = makeNamed<QPushButton>(searchGroup_, "pushButton_WebOpen");
    defaultButton_ = makeNamed<QPushButton>(searchGroup_, "pushButton_LoadDefault");
    uartReadButton_ = makeNamed<QPushButton>(searchGroup_, "pushButton_UartReadDevice");

    // Basic Config
    ipTypeLabel_ = makeLabel(basicGroup_, "label_NM_IPType");
    staticIpLabel_ = makeLabel(basicGroup_, "label_NM_StaticIP");
    maskLabel_ = makeLabel(basicGroup_, "label_NM_SubnetMask");
    gatewayLabel_ = makeLabel(basicGroup_, "label_NM_Gateway");
    deviceNameLabel_ = makeLabel(basicGroup_, "label_NM_DeviceName");
    macLabel_ = makeLabel(basicGroup_, "label_NM_MAC");
    userLabel_ = makeLabel(basicGroup_, "label_NM_UserName");
    passwordLabel_ = makeLabel(basicGroup_, "label_NM_Password");
    upnpLabel_ = makeLabel(basicGroup_, "label_NM_UPNPPort");
    httpLabel_ = makeLabel(basicGroup_, "label_NM_HTTPPort");
    deviceIdLabel_ = makeLabel(basicGroup_, "label_NM_DeviceID");
    deviceIdTypeLabel_ = makeLabel(basicGroup_, "label_NM_DeviceIDType");
    ipTypeCombo_ = makeNamed<QComboBox>(basicGroup_, "comboBox_NM_IPType");
    staticIpEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_StaticIP");
    maskEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_SubnetMask");
    gatewayEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_Gateway");
    deviceNameEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_DeviceName");
    macEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_MAC");
    userEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_UserName");
    passwordEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_Password");
    upnpEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_UPNPPort");
    httpEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_HTTPPort");
    deviceIdEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_DeviceID");
    deviceIdTypeEdit_ = makeNamed<QLineEdit>(basicGroup_, "lineEdit_NM_DeviceIDType");
    basicWriteButton_ = makeNamed<QPushButton>(basicGroup_, "pushButton_BasicWrite");
    // The module's login is shown masked: the fields hold only as many
    // asterisks as the values have characters.
    userEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setEchoMode(QLineEdit::Password);

    // Port Config
    baudLabel_ = makeLabel(portGroup_, "label_NM_BaudRate");
    flowLabel_ = makeLabel(portGroup_, "label_NM_FlowControl");
    workModeLabel_ = makeLabel(portGroup_, "label_NM_WorkMode");
    modbusLabel_ = makeLabel(portGroup_, "label_NM_ModbusTCP");
    syncBaudLabel_ = makeLabel(portGroup_, "label_NM_SyncBaudRate");
    packLenLabel_ = makeLabel(portGroup_, "label_NM_PackLen");
    localPortLabel_ = makeLabel(portGroup_, "label_NM_LocalPort");
    remotePortLabel_ = makeLabel(portGroup_, "label_NM_RemotePort");
    remoteIpLabel_ = makeLabel(portGroup_, "label_NM_RemoteIP");
    connectCountLabel_ = makeLabel(portGroup_, "label_NM_ServerConnectCount");
    serverStyleLabel_ = makeLabel(portGroup_, "label_NM_TCPServerStyle");
    packTimeLabel_ = makeLabel(portGroup_, "label_NM_PackTime");
    baudParamLabel_ = makeLabel(portGroup_, "label_NM_BaudRateParam");
    baudCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_BaudRate");
    flowCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_FlowControl");
    workModeCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_WorkMode");
    modbusCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_ModbusTCP");
    syncBaudCheck_ = makeNamed<QCheckBox>(portGroup_, "checkBox_NM_SyncBaudRate");
    packLenEdit_ = makeNamed<QLineEdit>(portGroup_, "lineEdit_NM_PackLen");
    localPortEdit_ = makeNamed<QLineEdit>(portGroup_, "lineEdit_NM_LocalPort");
    remotePortEdit_ = makeNamed<QLineEdit>(portGroup_, "lineEdit_NM_RemotePort");
    remoteIpEdit_ = makeNamed<QLineEdit>(portGroup_, "lineEdit_NM_RemoteIP");
    connectCountCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_ServerConnectCount");
    serverStyleEdit_ = makeNamed<QLineEdit>(portGroup_, "lineEdit_NM_TCPServerStyle");
    packTimeEdit_ = makeNamed<QLineEdit>(portGroup_, "lineEdit_NM_PackTime");
    dataBitsCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_DataBits");
    parityCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_Parity");
    stopBitsCombo_ = makeNamed<QComboBox>(portGroup_, "comboBox_NM_StopBits");
    portWriteButton_ = makeNamed<QPushButton>(portGroup_, "pushButton_PortWrite");

    // Firmware, reset, Admin
    resetLabel_ = makeLabel(this, "label_Reset");
    resetButton_ = makeNamed<QPushButton>(this, "pushButton_Reset");
    firmwareLabel_ = makeLabel(this, "label_FirmwareVersion");
    boardCombo_ = makeNamed<QComboBox>(this, "comboBox_FirmwareVersion");
    // 80 pixels wide: the audio card's longer entry is cut there and shown
    // whole in the open list and as the tool tip.
    portCombo_ = makeNamed<MyComboBox>(this, "comboBox_FirmwarePort");
    versionEdit_ = makeNamed<QLineEdit>(this, "lineEdit_FirmwareVersion");
    versionEdit_->setReadOnly(true);
    adminButton_ = makeNamed<QPushButton>(this, "pushButton_AdminWin");
}

// Everything has a fixed place; nothing stretches with the window. A widget placed relative to
// another needs that one placed first, so the order of the calls counts.
void Ui_System::placeForm()
{
    const int configH = kConfigGroupH;
    // 26 + 160 + 8 + 264 + 10 = 468: title, search group, gap, config groups and the inner margin.
    const int networkH = kGroupTop + kSearchGroupH + 8 + configH + kInner;
    MyUiLayout::placeWidget(networkGroup_, nullptr, MyUiLayout::kAbsolute, kPageMargin, kPageMargin, kNetworkGroupW,
                            networkH);

    // Search List: the tree and a column of buttons at its right.
    const int searchW = kNetworkGroupW - 2 * kInner;
    MyUiLayout::placeWidget(searchGroup_, nullptr, MyUiLayout::kAbsolute, kInner, kGroupTop, searchW, kSearchGroupH);
    // 962 - 30 - 140 = 792: the margins at both sides, the gap before the buttons and the button
    // column are taken off.
    const int treeW = searchW - 3 * kInner - kSideButtonW;
    MyUiLayout::placeWidget(searchList_, nullptr, MyUiLayout::kAbsolute, kInner, kGroupTop, treeW,
                            kSearchGroupH - kGroupTop - kInner);
    MyUiLayout::placeWidget(searchButton_, searchList_, MyUiLayout::kRightOf, kInner, 0, kSideButtonW, kSideButtonH);
    MyUiLayout::placeWidget(webButton_, searchButton_, MyUiLayout::kBelow, 0, kSideButtonGap, kSideButtonW, kSideButtonH);
    MyUiLayout::placeWidget(defaultButton_, webButton_, MyUiLayout::kBelow, 0, kSideButtonGap, kSideButtonW, kSideButtonH);
    MyUiLayout::placeWidget(uartReadButton_, defaultButton_, MyUiLayout::kBelow, 0, kSideButtonGap, kSideButtonW, kSideButtonH);
    // 80 + 4 * 160 = 720, which fits the 792 pixels of the list without a horizontal scroll bar.
    searchList_->setColumnWidth(0, 80);
    for (int c = 1; c < 5; ++c)
        searchList_->setColumnWidth(c, 160);

    // Basic Config and, to its right, Port Config.
    const int configTop = kGroupTop + kSearchGroupH + 8;
    MyUiLayout::placeWidget(basicGroup_, nullptr, MyUiLayout::kAbsolute, kInner, configTop, kConfigGroupW, configH);
    MyUiLayout::placeWidget(portGroup_, basicGroup_, MyUiLayout::kRightOf, 10, 0, kConfigGroupW, configH);

    constexpr int basicLabelW = 90, basicFieldW = 130, basicLabel2W = 100, basicField2W = 110;
    // 10 + 90 + 6 + 130 + 12 = 248. The second column then ends at 248 + 100 + 6 + 110 = 464,
    // inside the group's 476; a wider label or field has to be taken from elsewhere in this sum.
    const int basicCol2 = kInner + basicLabelW + 6 + basicFieldW + 12;
    placeColumn({{ipTypeLabel_, ipTypeCombo_}, {staticIpLabel_, staticIpEdit_}, {maskLabel_, maskEdit_},
                 {gatewayLabel_, gatewayEdit_}, {deviceNameLabel_, deviceNameEdit_}, {macLabel_, macEdit_}},
                kInner, basicLabelW, basicFieldW);
    placeColumn({{userLabel_, userEdit_}, {passwordLabel_, passwordEdit_}, {upnpLabel_, upnpEdit_},
                 {httpLabel_, httpEdit_}, {deviceIdLabel_, deviceIdEdit_}, {deviceIdTypeLabel_, deviceIdTypeEdit_}},
                basicCol2, basicLabel2W, basicField2W);

    constexpr int portLabel1W = 112, portField1W = 100, portLabel2W = 146, portField2W = 74;
    // 10 + 112 + 6 + 100 + 10 = 238, so this second column ends at 464 as well.
    const int portCol2 = kInner + portLabel1W + 6 + portField1W + 10;
    placeColumn({{baudLabel_, baudCombo_}, {flowLabel_, flowCombo_}, {workModeLabel_, workModeCombo_},
                 {modbusLabel_, modbusCombo_}, {syncBaudLabel_, syncBaudCheck_}, {packLenLabel_, packLenEdit_}},
                kInner, portLabel1W, portField1W);
    placeColumn({{localPortLabel_, localPortEdit_}, {remotePortLabel_, remotePortEdit_},
                 {remoteIpLabel_, remoteIpEdit_}, {connectCountLabel_, connectCountCombo_},
                 {serverStyleLabel_, serverStyleEdit_}, {packTimeLabel_, packTimeEdit_}},
                portCol2, portLabel2W, portField2W);
    // 26 + 6 * 28 = 194, the row right below the six rows of the columns. One label stands for all
    // three combos in it.
    const int paramY = kGroupTop + kConfigRows * kRowStep;
    MyUiLayout::placeWidget(baudParamLabel_, nullptr, MyUiLayout::kAbsolute, kInner, paramY, portLabel1W, kRowH);
    MyUiLayout::placeWidget(dataBitsCombo_, baudParamLabel_, MyUiLayout::kRightOf, 6, 0, 60, kRowH);
    MyUiLayout::placeWidget(parityCombo_, dataBitsCombo_, MyUiLayout::kRightOf, 6, 0, 90, kRowH);
    MyUiLayout::placeWidget(stopBitsCombo_, parityCombo_, MyUiLayout::kRightOf, 6, 0, 70, kRowH);

    // 194 + 28 + 4 = 226. The buttons end at 254, ten pixels above the lower edge of the group.
    const int writeY = paramY + kRowStep + 4;
    MyUiLayout::placeWidget(basicWriteButton_, nullptr, MyUiLayout::kAbsolute,
                            kConfigGroupW - kInner - kSideButtonW, writeY, kSideButtonW, kSideButtonH);
    MyUiLayout::placeWidget(portWriteButton_, nullptr, MyUiLayout::kAbsolute,
                            kConfigGroupW - kInner - kSideButtonW, writeY, kSideButtonW, kSideButtonH);

    // Below the module group a strip with the reset row at its left and the
    // Admin button at its right, then the firmware row.
    MyUiLayout::placeWidget(resetLabel_, nullptr, MyUiLayout::kAbsolute, kPageMargin + kInner,
                            networkGroup_->geometry().bottom() + 9, 130, 26);
    // It takes its height on the page from the reset label, so that label has to be placed before
    // it.
    MyUiLayout::placeWidget(adminButton_, nullptr, MyUiLayout::kAbsolute, networkGroup_->geometry().right() - 100,
                            resetLabel_->y(), 100, 26);
    MyUiLayout::placeWidget(resetButton_, resetLabel_, MyUiLayout::kRightOf, 5, 0, 120, 26);
    MyUiLayout::placeWidget(firmwareLabel_, resetLabel_, MyUiLayout::kBelow, 0, 8, 130, 26);
    MyUiLayout::placeWidget(boardCombo_, firmwareLabel_, MyUiLayout::kRightOf, 5, 0, 160, 26);
    // The version field and the port list get the same place here. The port list is hidden at
    // first; SLT_GetFirmwareVersion() moves the field to the right when the list is needed.
    MyUiLayout::placeWidget(versionEdit_, boardCombo_, MyUiLayout::kRightOf, 5, 0, 180, 26);
    MyUiLayout::placeWidget(portCombo_, boardCombo_, MyUiLayout::kRightOf, 5, 0, 80, 26);

    // Since nothing shrinks or wraps, the page asks for room for the whole form: 982 + 2 * 8 = 998
    // pixels in width, and down to the firmware row in height.
    setMinimumSize(kNetworkGroupW + 2 * kPageMargin, firmwareLabel_->geometry().bottom() + kPageMargin + 4);
}

// Sets every text anew and refills the combos, which puts the module ones back on their first
// entry. With build the board and port choices are not carried over, as there are none yet; with
// keepList the found rows stay. The module fields are emptied in either case.
void Ui_System::applyLanguageTexts(bool build, bool keepList)
{
    networkGroup_->setTitle(SgroupBox_NetworkModule);
    searchGroup_->setTitle(SgroupBox_SearchList);
    basicGroup_->setTitle(SgroupBox_BasicConfig);
    portGroup_->setTitle(SgroupBox_PortConfig);
    searchList_->setHeaderLabels({SSearchList_Number, SSearchList_DeviceName, SSearchList_IP, SSearchList_MAC,
                                  SSearchList_Version});
    searchButton_->setText(SpushButton_SearchDevice);
    webButton_->setText(SpushButton_WebOpen);
    defaultButton_->setText(SpushButton_LoadDefault);
    uartReadButton_->setText(SpushButton_UartReadDevice);

    ipTypeLabel_->setText(Slabel_NM_IPType);
    staticIpLabel_->setText(Slabel_NM_StaticIP);
    maskLabel_->setText(Slabel_NM_SubnetMask);
    gatewayLabel_->setText(Slabel_NM_Gateway);
    deviceNameLabel_->setText(Slabel_NM_DeviceName);
    macLabel_->setText(Slabel_NM_MAC);
    userLabel_->setText(Slabel_NM_UserName);
    passwordLabel_->setText(Slabel_NM_Password);
    upnpLabel_->setText(Slabel_NM_UPNPPort);
    httpLabel_->setText(Slabel_NM_HTTPPort);
    deviceIdLabel_->setText(Slabel_NM_DeviceID);
    deviceIdTypeLabel_->setText(Slabel_NM_DeviceIDType);
    basicWriteButton_->setText(S_ReadWrite[1]);
    baudLabel_->setText(Slabel_NM_BaudRate);
    baudParamLabel_->setText(Slabel_NM_BaudRateParam);
    flowLabel_->setText(Slabel_NM_FlowControl);
    workModeLabel_->setText(Slabel_NM_WorkMode);
    localPortLabel_->setText(Slabel_NM_LocalPort);
    remotePortLabel_->setText(Slabel_NM_RemotePort);
    remoteIpLabel_->setText(Slabel_NM_RemoteIP);
    modbusLabel_->setText(Slabel_NM_ModbusTCP);
    syncBaudLabel_->setText(Slabel_NM_SyncBaudRate);
    packLenLabel_->setText(Slabel_NM_PackLen);
    packTimeLabel_->setText(Slabel_NM_PackTime);
    connectCountLabel_->setText(Slabel_NM_ServerConnectCount);
    serverStyleLabel_->setText(Slabel_NM_TCPServerStyle);
    portWriteButton_->setText(S_ReadWrite[1]);

    resetLabel_->setText(Slabel_Reset);
    resetButton_->setText(S_ResetDevice);
    // Set here as well as in setAdminAllowed(), because the tip has to change with the language
    // while the right stays the same.
    resetButton_->setToolTip(adminAllowed_ ? QString() : STIP_ResetAdminOnly);
    firmwareLabel_->setText(Slabel_FirmwareVersion);
    adminButton_->setText(SpushButton_AdminWin);

    // The combos are refilled in the current language.
    ipTypeCombo_->clear();
    // The order of the entries has a meaning: index 0 is the type without a static address, for
    // SLT_NM_IPType() as for the save.
    ipTypeCombo_->addItems({ScomboBox_NM_IPType[0], ScomboBox_NM_IPType[1]});
    baudCombo_->clear();
    baudCombo_->addItems(moduleBaudRates());
    dataBitsCombo_->clear();
    dataBitsCombo_->addItems(moduleDataBits());
    parityCombo_->clear();
    for (const QString &p : ScomboBox_NM_Parity)
        parityCombo_->addItem(p);
    stopBitsCombo_->clear();
    stopBitsCombo_->addItems(moduleStopBits());
    flowCombo_->clear();
    for (const QString &f : ScomboBox_NM_FlowControl)
        flowCombo_->addItem(f);
    workModeCombo_->clear();
    workModeCombo_->addItems(moduleWorkModes());
    modbusCombo_->clear();
    modbusCombo_->addItems(moduleModbusModes());
    connectCountCombo_->clear();
    connectCountCombo_->addItems(moduleConnectCounts());
    // The board list keeps its choice, so that it names the board whose
    // version the field shows.
    const int board = boardCombo_->currentIndex();
    boardCombo_->clear();
    for (const QString &kind : ScomboBox_FirmwareVersion)
        boardCombo_->addItem(kind);
    // Clearing lost the choice and refilling put the list on its first entry, so the earlier index
    // is set again if the list still has it.
    if (!build && board >= 0 && board < boardCombo_->count())
        boardCombo_->setCurrentIndex(board);
    // The port list's audio card entry names the card in the new language;
    // the entry chosen stays.
    if (!build && firmwareKindHasPorts(boardCombo_->currentIndex())) {
        const int port = portCombo_->currentIndex();
        // The entries depend on the connected device's port counts and audio card as well as on
        // the language, so they are made anew from the present device state.
        const QStringList entries = firmwarePortEntries(
            boardCombo_->currentIndex(), deviceState.inputCount, deviceState.outputCount,
            deviceState.audioProcessorCount != 0, deviceState.audioCard.in7FeedOutputPort, S_AudioCardPort);
        // The texts are replaced in place instead of refilling the list, which would drop the
        // choice. If the two lists differ in length, only the entries both have are renamed.
        for (int i = 0; i < portCombo_->count() && i < entries.size(); ++i)
            portCombo_->setItemText(i, entries.at(i));
        portCombo_->setCurrentIndex(port);
    }

    clearModuleFields();
    if (!keepList)
        clearFoundRows();
    // Comes after clearModuleFields(), which leaves the fields of the UDP path as they are;
    // whether those are open depends on how the module was read.
    setUdpFieldsEnabled(!moduleSearch_.uartReadMode());
    if (build) {
        portCombo_->hide();
        // The version is for display only, so the Tab key and clicks pass it by.
        versionEdit_->setFocusPolicy(Qt::NoFocus);
    }
}

void Ui_System::clearModuleFields()
{
    // The search covers the whole page, so a line edit added anywhere on it is emptied here too.
    // The version field is left out because it belongs to the switcher and not to the module.
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        if (edit != versionEdit_)
            edit->clear();
    }
    syncBaudCheck_->setChecked(false);
    // Read-only fields: only the page writes them.
    for (QWidget *w : std::initializer_list<QWidget *>{userEdit_, passwordEdit_, upnpEdit_, httpEdit_, deviceIdEdit_,
                                                       deviceIdTypeEdit_, dataBitsCombo_, parityCombo_,
                                                       stopBitsCombo_, flowCombo_, workModeCombo_, modbusCombo_,
                                                       syncBaudCheck_, remotePortEdit_, remoteIpEdit_,
                                                       serverStyleEdit_})
        w->setEnabled(false);
    // The three address fields are in neither of the lists; they are opened or locked by the IP
    // type now chosen.
    SLT_NM_IPType(ipTypeCombo_->currentIndex());
}

// These fields and the display-only ones in clearModuleFields() are separate sets. A widget put
// into both would be locked by one call and opened again by the next.
void Ui_System::setUdpFieldsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{deviceNameEdit_, macEdit_, baudCombo_, localPortEdit_,
                                                       connectCountCombo_, packTimeEdit_, packLenEdit_,
                                                       portWriteButton_})
        w->setEnabled(enabled);
}

void Ui_System::setAdminAllowed(bool allowed)
{
    adminAllowed_ = allowed;
    // The factory reset belongs to the administrator as well; the greyed
    // button says why.
    resetButton_->setEnabled(allowed);
    resetButton_->setToolTip(allowed ? QString() : STIP_ResetAdminOnly);
    if (!allowed) {
        // The flag goes with the button. If it stayed true, the first Alt+C after the right came
        // back would only turn it to false, and the button would need a second press.
        adminButtonShown_ = false;
        adminButton_->hide();
    }
}

// ---- network module --------------------------------------------------------

void Ui_System::clearFoundRows()
{
    clearFoundModuleRows(searchList_);
}

// The row has to be in moduleSearch_.rows() before the signal arrives, since it is fetched from
// there by its index.
void Ui_System::addFoundDevice(int index)
{
    addFoundModuleRow(searchList_, moduleSearch_.rows().at(index), index);
}

void Ui_System::SLT_SelectDevice(QTreeWidgetItem *item, int)
{
    // The row is identified by the MAC in column 3, not by its position. If the search does not
    // take the pick, the form stays as it is.
    if (!item || !moduleSearch_.pickRow(ModuleListView::System, item->text(3)))
        return;
    setUdpFieldsEnabled(!moduleSearch_.uartReadMode());
}

// Follows a list cleared by the module search: the rows go, and the fields are opened or locked
// for the mode the search is in now.
void Ui_System::SLT_ClearFoundDevice()
{
    clearFoundRows();
    setUdpFieldsEnabled(!moduleSearch_.uartReadMode());
}

// Reads nothing: it only takes the current row away. The row stays in the list, and since this is
// no click, SLT_SelectDevice() does not run.
void Ui_System::SLT_ReadSelectedDevice()
{
    searchList_->setCurrentItem(nullptr);
}

// Shows a parameter block on both config groups. moduleFormView() has already turned it into texts
// and combo indexes, so this only puts them into the widgets.
void Ui_System::showNetworkModuleConfig(NetworkModuleConfig block)
{
    const ModuleFormView v = moduleFormView(block);
    ipTypeCombo_->setCurrentIndex(v.ipTypeIndex);
    // Setting the combo from code does not emit activated, so the address fields have to be opened
    // or locked by hand.
    SLT_NM_IPType(v.ipTypeIndex);
    staticIpEdit_->setText(v.staticIp);
    gatewayEdit_->setText(v.gateway);
    maskEdit_->setText(v.subnetMask);
    deviceNameEdit_->setText(v.deviceName);
    // Only the length of the login reaches the form: a user name of five characters becomes
    // "*****". The real value cannot be read back from the field, so it must not be written from
    // there.
    userEdit_->setText(QString(v.userNameLength, QLatin1Char('*')));
    passwordEdit_->setText(QString(v.passwordLength, QLatin1Char('*')));
    upnpEdit_->setText(v.upnpPort);
    httpEdit_->setText(v.httpPort);
    deviceIdEdit_->setText(v.deviceId);
    deviceIdTypeEdit_->setText(v.deviceIdType);
    macEdit_->setText(v.mac);
    // The baud rate is looked up by its text, while the other combos get an index worked out by
    // the view.
    selectIndex(baudCombo_, baudCombo_->findText(v.baudRate));
    selectIndex(dataBitsCombo_, v.dataBitsIndex);
    selectIndex(parityCombo_, v.parityIndex);
    selectIndex(stopBitsCombo_, v.stopBitsIndex);
    selectIndex(flowCombo_, v.flowControlIndex);
    localPortEdit_->setText(v.localPort);
    remotePortEdit_->setText(v.remotePort);
    remoteIpEdit_->setText(v.remoteIp);
    selectIndex(modbusCombo_, v.modbusIndex);
    syncBaudCheck_->setChecked(v.syncBaudRate);
    selectIndex(workModeCombo_, v.workModeIndex);
    packLenEdit_->setText(v.packLen);
    packTimeEdit_->setText(v.packTime);
    selectIndex(connectCountCombo_, v.connectCountIndex);
    serverStyleEdit_->setText(v.tcpServerStyle);
    // Long texts in narrow fields show their beginning.
    for (QLineEdit *edit : basicGroup_->findChildren<QLineEdit *>() + portGroup_->findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
}

// Called by the combo and directly by the code that fills the form. Index 0 locks the three
// address fields but keeps their texts.
void Ui_System::SLT_NM_IPType(int index)
{
    const bool isStatic = index != 0;
    staticIpEdit_->setEnabled(isStatic);
    maskEdit_->setEnabled(isStatic);
    gatewayEdit_->setEnabled(isStatic);
}

// Run before anything that acts on a module. The empty list is tested first: it has no current row
// either, and the user would be told to click a row that is not there.
bool Ui_System::moduleRowChosen()
{
    if (moduleSearch_.rows().isEmpty()) {
        showMessage(SMSG_NoSearchDevice, this);
        return false;
    }
    if (!searchList_->currentItem()) {
        showMessage(SMSG_NoClickDevice, this);
        return false;
    }
    return true;
}

QString Ui_System::fieldLabel(ModuleField field) const
{
    // There is no default label, so a compiler can warn when a field is added to the enum and
    // forgotten here. None falls through to the empty text at the end.
    switch (field) {
    case ModuleField::None: break;
    case ModuleField::DeviceName: return Slabel_NM_DeviceName;
    case ModuleField::Mac: return Slabel_NM_MAC;
    case ModuleField::StaticIp: return Slabel_NM_StaticIP;
    case ModuleField::SubnetMask: return Slabel_NM_SubnetMask;
    case ModuleField::Gateway: return Slabel_NM_Gateway;
    case ModuleField::BaudRate: return Slabel_NM_BaudRate;
    case ModuleField::LocalPort: return Slabel_NM_LocalPort;
    case ModuleField::PackTime: return Slabel_NM_PackTime;
    case ModuleField::PackLen: return Slabel_NM_PackLen;
    }
    return QString();
}

// The way the module was read decides how it is written. Both ways check the input first and name
// the wrong field; nothing is sent until the whole input has passed.
void Ui_System::SLT_SaveBasicConfig()
{
    if (!moduleRowChosen())
        return;
    const bool isStatic = ipTypeCombo_->currentIndex() != 0;
    switch (moduleSearch_.basicWritePath()) {
    case ModuleSearch::WritePath::NeedsSerialLink:
        // The module was read through the switcher, whose serial link is
        // gone: the write can only go once it is back (the fields that only
        // the UDP path writes stay locked and empty).
        showMessage(SMSG_ConnectFirst, this);
        return;
    case ModuleSearch::WritePath::ThroughSwitcher: {
        // Through the switcher: only the address settings, as one AT command.
        const std::pair<QLineEdit *, ModuleField> fields[] = {{staticIpEdit_, ModuleField::StaticIp},
                                                              {maskEdit_, ModuleField::SubnetMask},
                                                              {gatewayEdit_, ModuleField::Gateway}};
        for (const auto &f : fields) {
            quint8 o[4];
            // The parsed numbers are not used, only whether the text is an IPv4 address; the text
            // itself is passed on below. All three fields are checked whatever the IP type, as all
            // three go along.
            if (!parseIpv4(f.first->text(), o, 4)) {
                showMessage(SMSG_NetworkParamFormatError + fieldLabel(f.second), this);
                return;
            }
        }
        moduleSearch_.writeAddressThroughSwitcher(isStatic, staticIpEdit_->text(), maskEdit_->text(),
                                                  gatewayEdit_->text());
        return;
    }
    case ModuleSearch::WritePath::Udp:
        break;
    }
    // From here on it is the UDP path, where the device name and MAC can be written too.
    ModuleBasicInput in;
    in.deviceName = deviceNameEdit_->text();
    in.mac = macEdit_->text();
    in.isStatic = isStatic;
    in.staticIp = staticIpEdit_->text();
    in.subnetMask = maskEdit_->text();
    in.gateway = gatewayEdit_->text();
    QByteArray bytes;
    // The block last read is the base and the form supplies the values that can be edited, so the
    // display-only fields need not be read back from the widgets. The bytes are used only if no
    // field was refused.
    const ModuleField bad = buildModuleBasicBytes(moduleSearch_.config(), in, bytes);
    if (bad != ModuleField::None) {
        showMessage(SMSG_NetworkParamFormatError + fieldLabel(bad), this);
        return;
    }
    moduleSearch_.writeBasicConfig(bytes);
}

// Port settings go by UDP only. In the other mode this returns without a message; its button is
// greyed then.
void Ui_System::SLT_SavePortConfig()
{
    if (!moduleRowChosen() || moduleSearch_.uartReadMode())
        return;
    ModulePortInput in;
    in.baudRate = baudCombo_->currentText();
    in.localPort = localPortEdit_->text();
    // currentIndex() is -1 when no entry is chosen; the first entry is taken then, so that no
    // negative index gets into the block.
    in.connectCountIndex = std::max(connectCountCombo_->currentIndex(), 0);
    in.packTime = packTimeEdit_->text();
    in.packLen = packLenEdit_->text();
    in.mac = macEdit_->text();
    QByteArray bytes;
    const ModuleField bad = buildModulePortBytes(moduleSearch_.config(), in, bytes);
    if (bad != ModuleField::None) {
        showMessage(SMSG_NetworkParamFormatError + fieldLabel(bad), this);
        return;
    }
    moduleSearch_.writePortConfig(bytes);
}

// Only starts the restore. showNetworkModuleAck() gives the result to the user.
void Ui_System::SLT_LoadDefault()
{
    if (!moduleRowChosen())
        return;
    moduleSearch_.loadDefault();
}

void Ui_System::SLT_WebOpen()
{
    if (!moduleRowChosen())
        return;
    // Only a dotted IPv4 address from the module's answer reaches the browser.
    const QUrl url = moduleWebAddress(searchList_->currentItem()->text(2));
    // An address that was not accepted comes back as an empty or invalid URL. The user gets the
    // format message with the name of the IP column, and no browser is started.
    if (!url.isValid() || url.isEmpty()) {
        showMessage(SMSG_NetworkParamFormatError + SSearchList_IP, this);
        return;
    }
    QDesktopServices::openUrl(url);
}

// Fills in what a read through the switcher yields, the IP type and the three addresses. The other
// module fields are not touched.
void Ui_System::showUartIpConfig(quint8 ipType, const QString &ip, const QString &mask, const QString &gateway)
{
    // Any type other than 0 counts as static. The second call is needed because setCurrentIndex()
    // does not emit activated.
    ipTypeCombo_->setCurrentIndex(ipType ? 1 : 0);
    SLT_NM_IPType(ipTypeCombo_->currentIndex());
    staticIpEdit_->setText(ip);
    maskEdit_->setText(mask);
    gatewayEdit_->setText(gateway);
}

// A failed write is passed over without a message here. After a good one the user is told and the
// switcher connection is ended.
void Ui_System::showUartWriteResult(bool ok)
{
    if (!ok)
        return;
    showMessage(SMSG_NetworkConfigEditSuccess, this);
    emit SGL_AutoTriggerDisconnect();
}

// Only the answers to the save and to the restore of the defaults are reported. For any other
// command it returns early, so there is neither a message nor a disconnect.
void Ui_System::showNetworkModuleAck(quint8 command, bool ok)
{
    QString text;
    if (command == ModuleFrame::kCmdSaveAndRestart)
        text = SMSG_NetworkConfigEditSuccess;
    else if (command == ModuleFrame::kCmdLoadDefault)
        text = ok ? SMSG_NetworkConfigRestoreTheDefault : SMSG_NetworkConfigResetFail;
    else
        return;
    showMessage(text, this);
    // The module restarts: a switcher linked through it is gone.
    emit SGL_AutoTriggerDisconnect();
}

// ---- firmware, reset, Admin --------------------------------------------------

void Ui_System::SLT_GetFirmwareVersion(int)
{
    const int kind = boardCombo_->currentIndex();
    // Emptied before anything is asked, so that the last board's version does not stand beside the
    // new board's name while the answer is on its way.
    versionEdit_->clear();
    if (firmwareKindHasPorts(kind)) {
        // A board kind with ports sends no request yet. The list opens on its first entry, and
        // since activated is emitted even when the current entry is picked again, that first port
        // can be asked for too.
        portCombo_->clear();
        portCombo_->addItems(firmwarePortEntries(kind, deviceState.inputCount, deviceState.outputCount,
                                                 deviceState.audioProcessorCount != 0,
                                                 deviceState.audioCard.in7FeedOutputPort, S_AudioCardPort));
        MyUiLayout::placeWidget(portCombo_, boardCombo_, MyUiLayout::kRightOf, 5, 0, 80, 26);
        // The port list goes between the board list and the version field, which moves from x =
        // 318 to 318 + 80 + 5 = 403.
        MyUiLayout::placeWidget(versionEdit_, portCombo_, MyUiLayout::kRightOf, 5, 0, 180, 26);
        portCombo_->show();
        return;
    }
    // Without ports the field moves back next to the board list, into the place the port list had.
    MyUiLayout::placeWidget(versionEdit_, boardCombo_, MyUiLayout::kRightOf, 5, 0, 180, 26);
    portCombo_->hide();
    // The position in the board list is sent as the kind, so the order of
    // ScomboBox_FirmwareVersion has to match the numbers the command takes.
    cmdReadFirmwareVersion(255, quint32(kind));
}

void Ui_System::SLT_GetFirmwareVersion_ByPort(int index)
{
    const int kind = boardCombo_->currentIndex();
    if (!firmwareKindHasPorts(kind) || index < 0)
        return;
    // The place in the list is not the port number itself; it is worked out from the kind and the
    // device's outputs and audio card. showFirmwareVersion() does the same sum to recognise the
    // answer.
    const quint32 port = firmwarePortOf(kind, index, deviceState.outputCount, deviceState.audioProcessorCount != 0,
                                        deviceState.audioCard.in7FeedOutputPort);
    versionEdit_->clear();
    cmdReadFirmwareVersion(port, quint32(kind));
}

// Takes an answer only if it fits what is chosen now. If the user asks for one port and then picks
// another, the late answer for the first no longer matches and is dropped instead of being shown
// under the wrong name.
void Ui_System::showFirmwareVersion(quint32 port, quint32 kind, const QString &text)
{
    const int shownKind = boardCombo_->currentIndex();
    if (int(kind) != shownKind)
        return;
    // For kinds without ports the port in the answer is not compared; the kind alone decides.
    if (firmwareKindHasPorts(shownKind)) {
        const int index = portCombo_->currentIndex();
        if (index < 0)
            return;
        const quint32 shownPort = firmwarePortOf(shownKind, index, deviceState.outputCount,
                                                 deviceState.audioProcessorCount != 0,
                                                 deviceState.audioCard.in7FeedOutputPort);
        if (port != shownPort)
            return;
    }
    versionEdit_->setText(text);
}

void Ui_System::SLT_SetResetDevice(bool)
{
    // The right is checked again although the button is greyed without it. The link comes next, so
    // that nobody is asked to confirm a reset that could not be sent.
    if (!adminAllowed_ || !switcherLinkUpOrSay(this))
        return;
    if (!askYesNo(SMSG_ResetMessage, this))
        return;
    // The factory settings reach every page (routes, port signals, binds,
    // wall, ...): the link identifies the device again after the reset, and
    // its answer synchronises the pages as on a new connection.
    startFactoryReset();
}

void Ui_System::SLT_ConnectStatus(bool connected)
{
    connected_ = connected;
    // Reading a module through the switcher needs the serial link, so the button goes when the
    // link does and is not offered on a network connection.
    uartReadButton_->setVisible(connected && LinkStatus::isSerial());
    if (!connected) {
        // The version came from the device that is gone.
        versionEdit_->clear();
        // The open administrator dialogs hear this and empty what the lost device had reported.
        emit SGL_LinkDown();
    }
}

void Ui_System::SLT_BTN_AdminWin(bool)
{
    if (!adminAllowed_)
        return;
    // The button, once shown, stays when the link goes down, so the link has to be checked at the
    // click.
    if (!switcherLinkUpOrSay(this))
        return;
    // The page keeps no pointer to the dialog; each click makes a new one. The dialog deletes
    // itself on close, and Qt drops its connections with it.
    auto *dialog = new Ui_Admin();
    // destroyed is emitted from the QObject destructor, when the Ui_System part is already gone,
    // so the slot must not reach back into the page.
    connect(this, &QObject::destroyed, dialog, &Ui_Admin::SLT_CloseMyDialog);
    connect(this, &Ui_System::SGL_Update_AdminMessage, dialog, &Ui_Admin::SLT_Update_AdminMessage);
    connect(this, &Ui_System::SGL_Update_BoardAddressAdjustStatus, dialog,
            &Ui_Admin::SLT_Update_BoardAddressAdjustStatus);
    connect(this, &Ui_System::SGL_Update_FrontPanelDispaly, dialog, &Ui_Admin::SLT_Update_FrontPanelDispaly);
    connect(this, &Ui_System::SGL_Update_SN, dialog, &Ui_Admin::SLT_Update_SN);
    connect(this, &Ui_System::SGL_Update_DeviceName, dialog, &Ui_Admin::SLT_Update_DeviceName);
    connect(this, &Ui_System::SGL_Update_OSDSyncStatus, dialog, &Ui_Admin::SLT_Update_OSDSyncStatus);
    connect(this, &Ui_System::SGL_Update_DevCfg_Status, dialog, &Ui_Admin::SLT_Update_DevCfg_Status);
    connect(this, &Ui_System::SGL_Update_DevCfg_ProgressBarInit, dialog,
            &Ui_Admin::SLT_Update_DevCfg_ProgressBarInit);
    connect(this, &Ui_System::SGL_Update_DevCfg_ProgressDisplay, dialog,
            &Ui_Admin::SLT_Update_DevCfg_ProgressDisplay);
    connect(this, &Ui_System::SGL_LinkDown, dialog, &Ui_Admin::SLT_LinkDown);
    connect(this, &Ui_System::SGL_DeviceIdentified, dialog, &Ui_Admin::SLT_DeviceIdentified);
    // Shown after the connections are made: a signal emitted before them would not reach this
    // dialog.
    dialog->showDialog();
}

void Ui_System::toggleAdminButton()
{
    // Administrator only, link up.
    if (!adminAllowed_ || !LinkStatus::isConnected())
        return;
    // The flag holds the state rather than isVisible(), which is also false while the whole tab is
    // hidden.
    adminButtonShown_ = !adminButtonShown_;
    adminButton_->setVisible(adminButtonShown_);
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_System::systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask,
                                       const QString &gateway)
{
    // Of these replies, this one goes into the page's own form; the ones below are sent on as
    // signals.
    showUartIpConfig(ipType, ip, mask, gateway);
}

// With no administrator dialog open this reaches none; a dialog opened later has to read the value
// again.
void Ui_System::systemSerialNumber(const QString &text) { emit SGL_Update_SN(text); }

void Ui_System::systemDeviceName(const QString &text) { emit SGL_Update_DeviceName(text); }

void Ui_System::systemFrontPanel(const QString &line1, const QString &line2)
{
    emit SGL_Update_FrontPanelDispaly(line1, line2);
}

void Ui_System::systemBoardAddressStatus(bool busy) { emit SGL_Update_BoardAddressAdjustStatus(busy); }

void Ui_System::systemAdminMessage(DeviceMessage message)
{
    // The message is turned into text here, once, so that the open dialogs all show the same
    // wording.
    emit SGL_Update_AdminMessage(deviceMessageText(message));
}

void Ui_System::systemOsdSyncStatus(quint8 mode, bool ok) { emit SGL_Update_OSDSyncStatus(mode, ok); }

void Ui_System::systemDevCfgProgressInit(int min, int max) { emit SGL_Update_DevCfg_ProgressBarInit(min, max); }

// What is called ok here arrives in the dialog's slot as running, together with the index of the
// step.
void Ui_System::systemDevCfgProgress(bool ok, quint32 index) { emit SGL_Update_DevCfg_ProgressDisplay(ok, index); }

void Ui_System::systemDevCfgStatus(quint8 status) { emit SGL_Update_DevCfg_Status(status); }

// Lets open dialogs refill their scale lists for the device that has just answered.
void Ui_System::systemDeviceIdentified() { emit SGL_DeviceIdentified(); }

