/*
 * Builds the administrator dialog and connects its buttons to switcher commands, whose answers
 * arrive later through the SLT_Update slots. A command that needs the switcher first checks the
 * link and stops if it is down; Export works from the configuration already held in deviceState. A
 * configuration transfer is tracked in started_ from the click until a status ends it, so that a
 * failure or a lost link can be reported for the right direction. When the link drops or another
 * device is identified, the fields are emptied so that no value of the old device stays on show.
 */
#include "pages/connection/Ui_Admin.h"

#include "pages/connection/SystemForms.h"
#include "pages/connection/FormWidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "link/files/DeviceConfigFile.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "pages/LinkGate.h"

namespace {

constexpr int kContentW = 600;
constexpr int kInner = 12;
constexpr int kGroupTop = 28;
constexpr int kRowH = 26;
constexpr int kRowStep = 34;
constexpr int kLabelW = 110;
constexpr int kButtonW = 90;
constexpr int kGroupGap = 8;

// The file dialogs' titles and filter are fixed English texts.
const char *const kSaveTitle = "Save Device Config file";
const char *const kOpenTitle = "Select Device Config file";
const char *const kFilter = "Bin File(*.bin)";

// The status values SLT_Update_DevCfg_Status receives. The first two also serve as the direction
// in started_, where 0 means that no transfer runs.
constexpr quint8 kStateReading = 1;
constexpr quint8 kStateImporting = 2;
constexpr quint8 kStateFailed = 0x80;

void place(QWidget *w, int x, int y, int width, int height = kRowH)
{
    MyUiLayout::placeWidget(w, nullptr, MyUiLayout::kAbsolute, x, y, width, height);
}

// Rows count from 0 below the group title: row 0 is at 28, row 1 at 62.
int rowY(int row) { return kGroupTop + row * kRowStep; }
// A group of one row is 66 high, one of two rows 100. buildContent stacks the groups by these
// heights, so the row counts in its table have to match the rows placed in each group.
int groupHeight(int rows) { return kGroupTop + rows * kRowStep + 4; }

} // namespace

Ui_Admin::Ui_Admin(QWidget *parent) : MyFramelessDialog(parent)
{
    setObjectName(QStringLiteral("Ui_Admin"));
    // The content has to exist before applyLanguageTexts, which writes through the widget pointers
    // set here.
    QWidget *content = buildContent();
    applyLanguageTexts();
    settlePageDialog(*this, content, Ui_Admin_AppName);

    connect(scaleWriteButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_ProductScaleSet);
    connect(addressButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_BoardAddrAdjust);
    connect(panelReadButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_FrontPanelDispalyRead);
    connect(panelWriteButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_FrontPanelDispalyWrite);
    connect(snReadButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_SNRead);
    connect(snWriteButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_SNWrite);
    connect(nameReadButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_DeviceNameRead);
    connect(nameWriteButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_DeviceNameWrite);
    connect(osdResetButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_OSDLabelReset);
    connect(osdSyncButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_OSDLabelSync);
    connect(configReadButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_DeviceConfig_Read);
    connect(configExportButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_DeviceConfig_Export);
    connect(configImportButton_, &QPushButton::clicked, this, &Ui_Admin::SLT_BTN_DeviceConfig_Import);
}

QWidget *Ui_Admin::buildContent()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("widget_AdminContent"));
    // Groups are 576 wide, which leaves fieldW at 436 once the margins, the label and its gap are
    // taken off. Changing one of the constants moves both numbers and everything placed from them.
    const int groupW = kContentW - 2 * kInner;
    const int fieldW = groupW - 2 * kInner - kLabelW - 6;

    // Product Scale: the two counts, Write and the address adjustment.
    scaleGroup_ = makeNamed<QGroupBox>(content, "groupBox_ProductScale");
    inputLabel_ = makeLabel(scaleGroup_, "label_InputNumber");
    outputLabel_ = makeLabel(scaleGroup_, "label_OutputNumber");
    inputCombo_ = makeNamed<QComboBox>(scaleGroup_, "comboBox_InputNumber");
    outputCombo_ = makeNamed<QComboBox>(scaleGroup_, "comboBox_OutputNumber");
    scaleWriteButton_ = makeNamed<QPushButton>(scaleGroup_, "pushButton_ProductScaleWrite");
    addressButton_ = makeNamed<QPushButton>(scaleGroup_, "pushButton_AddrAdjust");
    place(inputLabel_, kInner, rowY(0), kLabelW);
    place(inputCombo_, kInner + kLabelW + 6, rowY(0), 100);
    place(outputLabel_, kInner + kLabelW + 6 + 100 + 24, rowY(0), kLabelW);
    // Both labels with their gaps come before this combo, plus the first combo and the 24 between
    // the pairs: 12 + 232 + 124 = 368, which is 6 past the end of the output label.
    place(outputCombo_, kInner + 2 * (kLabelW + 6) + 100 + 24, rowY(0), 100);
    place(scaleWriteButton_, kInner, rowY(1), kButtonW);
    place(addressButton_, kInner + kButtonW + 10, rowY(1), groupW - 2 * kInner - kButtonW - 10);

    // Front Panel Dispaly: two lines, Read and Write.
    panelGroup_ = makeNamed<QGroupBox>(content, "groupBox_FrontPanelDispaly");
    line1Label_ = makeLabel(panelGroup_, "label_FirstLine");
    line2Label_ = makeLabel(panelGroup_, "label_SecondLine");
    line1Edit_ = makeNamed<QLineEdit>(panelGroup_, "lineEdit_FirstLine");
    line2Edit_ = makeNamed<QLineEdit>(panelGroup_, "lineEdit_SecondLine");
    panelReadButton_ = makeNamed<QPushButton>(panelGroup_, "pushButton_FrontPanelRead");
    panelWriteButton_ = makeNamed<QPushButton>(panelGroup_, "pushButton_FrontPanelWrite");
    place(line1Label_, kInner, rowY(0), kLabelW);
    // Two buttons with their gaps come off the field, leaving 244. The edit ends at 372 and the
    // Read button starts at 378.
    place(line1Edit_, kInner + kLabelW + 6, rowY(0), fieldW - 2 * (kButtonW + 6));
    place(line2Label_, kInner, rowY(1), kLabelW);
    place(line2Edit_, kInner + kLabelW + 6, rowY(1), fieldW - 2 * (kButtonW + 6));
    // Read and Write act on both lines at once, so they stand only on the first row; the second
    // edit keeps the same width to stay aligned.
    place(panelReadButton_, groupW - kInner - 2 * kButtonW - 6, rowY(0), kButtonW);
    place(panelWriteButton_, groupW - kInner - kButtonW, rowY(0), kButtonW);

    // SN and Device Name: an edit each with Read and Write.
    const auto textGroup = [&](const char *group, const char *edit, const char *read, const char *write,
                               QGroupBox *&g, QLineEdit *&e, QPushButton *&r, QPushButton *&w) {
        // g, e, r and w are references to the dialog's members, so each call fills one set of four
        // pointers.
        g = makeNamed<QGroupBox>(content, group);
        e = makeNamed<QLineEdit>(g, edit);
        r = makeNamed<QPushButton>(g, read);
        w = makeNamed<QPushButton>(g, write);
        // This limit counts characters while typing. The byte length of the field is settled on
        // Write, where latin1FieldOrSay gets kNameBytes.
        e->setMaxLength(40);
        place(e, kInner, rowY(0), groupW - 2 * kInner - 2 * (kButtonW + 6));
        place(r, groupW - kInner - 2 * kButtonW - 6, rowY(0), kButtonW);
        place(w, groupW - kInner - kButtonW, rowY(0), kButtonW);
    };
    textGroup("groupBox_SN", "lineEdit_SN", "pushButton_SNRead", "pushButton_SNWrite", snGroup_, snEdit_,
              snReadButton_, snWriteButton_);
    textGroup("groupBox_DeviceName", "lineEdit_DeviceName", "pushButton_DeviceNameRead",
              "pushButton_DeviceNameWrite", nameGroup_, nameEdit_, nameReadButton_, nameWriteButton_);

    // OSD Sync: reset and sync, each with its status.
    osdGroup_ = makeNamed<QGroupBox>(content, "groupBox_OSDSync");
    osdResetButton_ = makeNamed<QPushButton>(osdGroup_, "pushButton_OSDReset");
    osdSyncButton_ = makeNamed<QPushButton>(osdGroup_, "pushButton_OSDSync");
    osdResetStatus_ = makeLabel(osdGroup_, "label_OSDResetStatus");
    osdSyncStatus_ = makeLabel(osdGroup_, "label_OSDSyncStatus");
    place(osdResetButton_, kInner, rowY(0), 120);
    place(osdResetStatus_, kInner + 130, rowY(0), groupW - 2 * kInner - 130);
    place(osdSyncButton_, kInner, rowY(1), 120);
    place(osdSyncStatus_, kInner + 130, rowY(1), groupW - 2 * kInner - 130);

    // Device Configuration: Read ---> Export, Import, progress.
    configGroup_ = makeNamed<QGroupBox>(content, "groupBox_DeviceConfig");
    configReadButton_ = makeNamed<QPushButton>(configGroup_, "pushButton_DeviceConfigRead");
    arrowLabel_ = makeLabel(configGroup_, "label_DeviceConfigArrow");
    configExportButton_ = makeNamed<QPushButton>(configGroup_, "pushButton_DeviceConfigExport");
    configImportButton_ = makeNamed<QPushButton>(configGroup_, "pushButton_DeviceConfigImport");
    progress_ = makeNamed<QProgressBar>(configGroup_, "progressBar_DeviceConfig");
    place(configReadButton_, kInner, rowY(0), kButtonW);
    place(arrowLabel_, kInner + kButtonW + 6, rowY(0), 40);
    arrowLabel_->setAlignment(Qt::AlignCenter);
    place(configExportButton_, kInner + kButtonW + 52, rowY(0), kButtonW);
    place(configImportButton_, groupW - kInner - kButtonW, rowY(0), kButtonW);
    place(progress_, kInner, rowY(1), groupW - 2 * kInner);

    // A device without OSD labels on any output has no OSD group.
    const bool osd = deviceState.osdSupported && anyOutputHasOsd();
    // The group is hidden, not left out, because applyLanguageTexts and the status slots use its
    // widgets without a null check.
    osdGroup_->setVisible(osd);
    int y = kInner;
    // Each group with its number of rows, in order from top to bottom.
    const std::pair<QGroupBox *, int> groups[] = {{scaleGroup_, 2}, {panelGroup_, 2}, {snGroup_, 1},
                                                  {nameGroup_, 1},  {osdGroup_, 2},   {configGroup_, 2}};
    for (const auto &g : groups) {
        // A hidden group takes no height, so the configuration group moves up into its place.
        if (g.first == osdGroup_ && !osd)
            continue;
        place(g.first, kInner, y, groupW, groupHeight(g.second));
        y += groupHeight(g.second) + kGroupGap;
    }
    // The last step added a gap that no group follows, so it is taken off again and the bottom
    // margin put in. With all six groups the height is 596, without the OSD group 488.
    content->resize(kContentW, y + kInner - kGroupGap);
    return content;
}

void Ui_Admin::applyLanguageTexts()
{
    scaleGroup_->setTitle(SgroupBox_ProductScale);
    panelGroup_->setTitle(SgroupBox_FrontPanelDispaly);
    snGroup_->setTitle(SgroupBox_SN);
    nameGroup_->setTitle(SgroupBox_DeviceName);
    osdGroup_->setTitle(SgroupBox_OSDSync);
    configGroup_->setTitle(SgroupBox_DeviceConfig);
    inputLabel_->setText(Slabel_InputNumber);
    outputLabel_->setText(Slabel_OutputNumber);
    scaleWriteButton_->setText(S_ReadWrite[1]);
    addressButton_->setText(S_StartAddrAdjust);
    line1Label_->setText(Slabel_FirstLine);
    line2Label_->setText(Slabel_SecondLine);
    for (QPushButton *read : {panelReadButton_, snReadButton_, nameReadButton_, configReadButton_})
        read->setText(S_ReadWrite[0]);
    for (QPushButton *write : {panelWriteButton_, snWriteButton_, nameWriteButton_})
        write->setText(S_ReadWrite[1]);
    osdResetButton_->setText(S_Reset);
    // English puts a space between the two words of the sync button; other languages join them
    // directly.
    const bool english = Key_LanguageIsEnglish == QLatin1String("1");
    osdSyncButton_->setText((english ? QStringLiteral("%1 %2") : QStringLiteral("%1%2"))
                                .arg(S_Sync, ScomboBox_OSDStauts[1]));
    arrowLabel_->setText(QStringLiteral("--->"));
    configExportButton_->setText(S_Export);
    configImportButton_->setText(S_Import);

    fillScaleLists();
    for (QLineEdit *edit : {line1Edit_, line2Edit_, snEdit_, nameEdit_})
        edit->clear();
    // A resting range; an import or SLT_Update_DevCfg_ProgressBarInit replaces it with the range
    // of the transfer.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%v/%m"));
    progress_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void Ui_Admin::fillScaleLists()
{
    // Emptied first because the lists are filled again for each identified device, and entries
    // would otherwise pile up.
    inputCombo_->clear();
    outputCombo_->clear();
    // At most 999 entries, whatever count the device reports. A maximum of 0 leaves the list
    // empty, and SLT_BTN_ProductScaleSet then sends nothing.
    for (quint32 i = 1; i <= std::min<quint32>(deviceState.maxInputCount, 999); ++i)
        inputCombo_->addItem(QString::number(i));
    for (quint32 i = 1; i <= std::min<quint32>(deviceState.maxOutputCount, 999); ++i)
        outputCombo_->addItem(QString::number(i));
    // The lists open on the scale the device has now, so that Write without
    // a choice changes nothing.
    if (deviceState.inputCount > 0 && deviceState.inputCount <= quint32(inputCombo_->count()))
        inputCombo_->setCurrentIndex(int(deviceState.inputCount) - 1);
    // A count of 0 or one beyond the list has no entry, so the selection is left alone. 16 outputs
    // select index 15, the entry "16".
    if (deviceState.outputCount > 0 && deviceState.outputCount <= quint32(outputCombo_->count()))
        outputCombo_->setCurrentIndex(int(deviceState.outputCount) - 1);
}

void Ui_Admin::showDialog()
{
    openPageDialog(*this);
}

void Ui_Admin::SLT_CloseMyDialog() {}

// ---- commands ------------------------------------------------------------------

void Ui_Admin::SLT_BTN_ProductScaleSet(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    // The index is -1 when a list is empty, as it is after SLT_LinkDown; there is no scale to
    // write then.
    if (inputCombo_->currentIndex() < 0 || outputCombo_->currentIndex() < 0)
        return;
    // A new scale changes which ports the device uses: the operator sees the
    // counts that will be written and confirms them.
    const quint32 inputs = quint32(inputCombo_->currentIndex() + 1);
    // Entries start at "1", so the count is the index plus one.
    const quint32 outputs = quint32(outputCombo_->currentIndex() + 1);
    const QString scale = QStringLiteral("%1: %2\r\n%3: %4")
                              .arg(Slabel_InputNumber, QString::number(inputs), Slabel_OutputNumber,
                                   QString::number(outputs));
    if (!askYesNo(SMSG_ProductScaleMessage + QStringLiteral("\r\n") + scale, this))
        return;
    cmdSetProductScale(inputs, outputs);
}

void Ui_Admin::SLT_BTN_BoardAddrAdjust(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    // The button goes off before the command is sent, so a second click cannot start another
    // adjustment. The same slot called with false switches it on again.
    SLT_Update_BoardAddressAdjustStatus(true);
    cmdBoardAddressAdjust();
}

void Ui_Admin::SLT_BTN_FrontPanelDispalyRead(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    cmdReadFrontPanelDisplay();
}

void Ui_Admin::SLT_BTN_FrontPanelDispalyWrite(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    // The device shows one character per byte: a character Latin-1 cannot
    // hold is refused by name rather than sent as "?".
    const int bytes = int(SwitcherBounds::kFrontPanelLineBytes);
    QByteArray l1, l2;
    // The second line is converted only if the first one passed, so at most one message appears,
    // and nothing is sent unless both lines can be.
    if (!latin1FieldOrSay(line1Edit_->text(), bytes, l1) || !latin1FieldOrSay(line2Edit_->text(), bytes, l2))
        return;
    cmdWriteFrontPanelDisplay(reinterpret_cast<const quint8 *>(l1.constData()), quint32(l1.size()),
                              reinterpret_cast<const quint8 *>(l2.constData()), quint32(l2.size()));
}

bool Ui_Admin::latin1FieldOrSay(const QString &text, int bytes, QByteArray &field)
{
    QString refused;
    // On refusal the conversion names what it could not take in refused, and the message quotes
    // it. The callers return on false, so the edit keeps its text for correction.
    if (latin1TextField(text, bytes, field, refused))
        return true;
    showMessage(SMSG_Error_DataFormatError + QStringLiteral("\r\n\"%1\"").arg(refused), this);
    return false;
}

void Ui_Admin::SLT_BTN_SNRead(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    cmdReadSerialNumber();
}

void Ui_Admin::SLT_BTN_SNWrite(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    QByteArray field;
    // The edit shows Unicode text but the command takes bytes, so the serial number goes through
    // the same Latin-1 check as the front-panel lines.
    if (!latin1FieldOrSay(snEdit_->text(), int(SwitcherBounds::kNameBytes), field))
        return;
    cmdWriteSerialNumber(reinterpret_cast<const quint8 *>(field.constData()), quint32(field.size()));
}

void Ui_Admin::SLT_BTN_DeviceNameRead(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    cmdReadDeviceName();
}

void Ui_Admin::SLT_BTN_DeviceNameWrite(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    QByteArray field;
    // Same limit and same check as for the serial number; a refused name has been reported by the
    // time this returns.
    if (!latin1FieldOrSay(nameEdit_->text(), int(SwitcherBounds::kNameBytes), field))
        return;
    cmdWriteDeviceName(reinterpret_cast<const quint8 *>(field.constData()), quint32(field.size()));
}

void Ui_Admin::SLT_BTN_OSDLabelReset(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    // Reset asks first, while sync starts at once.
    if (!askYesNo(SMSG_OSDResetMessage, this))
        return;
    // The waiting text stays until SLT_Update_OSDSyncStatus arrives with mode 0 or the device
    // fields are cleared.
    osdResetStatus_->setText(STIP_WaitResetOK);
    // The first argument picks the action, 0 for reset and 1 for sync. A reset also passes the UI
    // language, 1 for English and 0 for others.
    cmdOsdLabelResetOrSync(0, Key_LanguageIsEnglish == QLatin1String("1") ? 1 : 0);
}

void Ui_Admin::SLT_BTN_OSDLabelSync(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    osdSyncStatus_->setText(STIP_WaitSyncOK);
    cmdOsdLabelResetOrSync(1, 0);
}

// ---- configuration transfer ------------------------------------------------------

void Ui_Admin::setTransferButtonsEnabled(bool enabled)
{
    // The three buttons switch together, so during a transfer neither a second one nor an export
    // can be started.
    configReadButton_->setEnabled(enabled);
    configExportButton_->setEnabled(enabled);
    configImportButton_->setEnabled(enabled);
}

void Ui_Admin::SLT_BTN_DeviceConfig_Read(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    setTransferButtonsEnabled(false);
    // Set before the start call, because a start that fails at once needs the direction for its
    // message.
    started_ = kStateReading;
    progress_->reset();
    if (!startDeviceConfigRead()) {
        // No link to ask: the read ends at once, as a failed one.
        SLT_Update_DevCfg_Status(kStateFailed);
        return;
    }
}

void Ui_Admin::SLT_BTN_DeviceConfig_Export(bool)
{
    // A size of 0 means that no configuration is held, so there is nothing to save. The link is
    // not checked, since an export only needs the buffer.
    if (deviceState.deviceConfigSize == 0) {
        showMessage(SMSG_FirstReadDeviceConfig, this);
        return;
    }
    const QString path = askSaveFileName(this, QLatin1String(kSaveTitle),
                                         programPath(QStringLiteral("/UserDeviceConfig/")), QLatin1String(kFilter));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // QByteArray copies the bytes here, so the file is written from a snapshot that later changes
    // to the buffer do not reach.
    const QByteArray block(reinterpret_cast<const char *>(deviceState.deviceConfigBuffer),
                           int(deviceState.deviceConfigSize));
    QString error;
    if (!saveDeviceConfigFile(path, block, &error))
        showMessage(SMSG_DevCfg_SaveFailed + QStringLiteral("\r\n") + error, this);
}

void Ui_Admin::SLT_BTN_DeviceConfig_Import(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    const QString path = askOpenFileName(this, QLatin1String(kOpenTitle),
                                         programPath(QStringLiteral("/UserDeviceConfig/")), QLatin1String(kFilter));
    if (path.isEmpty())
        return;
    QByteArray block;
    // The file is loaded and judged before the buttons, started_ or the progress bar change, so a
    // bad file ends here with its message and nothing to undo.
    switch (loadDeviceConfigFile(path, block)) {
    case DeviceConfigFileResult::Ok: break;
    case DeviceConfigFileResult::Unreadable: showMessage(SMSG_DevCfg_FileUnreadable, this); return;
    case DeviceConfigFileResult::Empty: showMessage(SMSG_DevCfg_FileEmpty, this); return;
    case DeviceConfigFileResult::TooLarge: showMessage(SMSG_DevCfg_FileTooLarge, this); return;
    }
    // The device's whole configuration is replaced: the operator confirms.
    if (!askYesNo(SMSG_DevCfg_ImportConfirm, this))
        return;
    // Reached only after the confirmation; answering no leaves the dialog as it was.
    setTransferButtonsEnabled(false);
    started_ = kStateImporting;
    progress_->reset();
    const ConfigPackets packets = configPacketsFor(quint32(block.size()));
    // One step per packet, so with seven packets the bar's text runs up to "7/7".
    progress_->setRange(0, int(packets.count));
    if (!startDeviceConfigImport(reinterpret_cast<const quint8 *>(block.constData()), quint32(block.size()))) {
        // The failed status goes through the common slot, which enables the buttons again, clears
        // started_ and shows the write error.
        SLT_Update_DevCfg_Status(kStateFailed);
        return;
    }
}

void Ui_Admin::SLT_Update_DevCfg_Status(uchar status)
{
    // Any status other than reading or importing ends the transfer, so the buttons come back for
    // success and failure alike.
    setTransferButtonsEnabled(status != kStateReading && status != kStateImporting);
    if (status == kStateFailed) {
        // The direction in deviceState is preferred. started_ steps in when that holds neither
        // direction, for example when the start call failed before setting it.
        quint8 direction = deviceState.deviceConfigState;
        if (direction != kStateReading && direction != kStateImporting)
            direction = started_;
        // The transfer is over before the box, which runs its own event loop;
        // the reply decoder keeps the transfer state.
        started_ = 0;
        // If neither source knows a direction, no box appears and only the buttons have changed.
        if (direction == kStateReading)
            showMessage(SMSG_DevCfg_ReadFailed, this);
        else if (direction == kStateImporting)
            showMessage(SMSG_DevCfg_WriteFailed, this);
        return;
    }
    // Clearing started_ after a finished transfer keeps a later link loss from being reported as a
    // failed one.
    if (status != kStateReading && status != kStateImporting)
        started_ = 0;
}

void Ui_Admin::SLT_LinkDown()
{
    // A running transfer cannot finish without the link, so it ends here as failed and the message
    // matches its direction.
    if (started_ != 0)
        SLT_Update_DevCfg_Status(kStateFailed);
    // A Write on the next link must not offer the old device's scale to the
    // new one.
    inputCombo_->clear();
    outputCombo_->clear();
    clearDeviceFields();
}

void Ui_Admin::SLT_DeviceIdentified()
{
    // The new device may allow other counts, so the lists are built again from deviceState and
    // open on its current scale.
    fillScaleLists();
    clearDeviceFields();
}

void Ui_Admin::clearDeviceFields()
{
    // The edits and both OSD status texts describe one device. They stay empty until that device's
    // values are read or the operator types new ones.
    for (QLineEdit *field : {line1Edit_, line2Edit_, snEdit_, nameEdit_})
        field->clear();
    osdResetStatus_->clear();
    osdSyncStatus_->clear();
}

void Ui_Admin::SLT_Update_DevCfg_ProgressBarInit(int minimum, int maximum)
{
    progress_->setOrientation(Qt::Horizontal);
    progress_->setInvertedAppearance(false);
    progress_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    progress_->setFormat(QStringLiteral("%v/%m"));
    // The range comes from the caller and replaces the one set when the import started or the
    // dialog was built.
    progress_->setRange(minimum, maximum);
}

void Ui_Admin::SLT_Update_DevCfg_ProgressDisplay(bool running, uint index)
{
    // index counts from 0, so the first packet of seven shows as "1/7". When not running, a range
    // of 0 to 0 turns the bar into Qt's busy indicator without steps.
    if (running)
        progress_->setValue(int(index) + 1);
    else
        progress_->setRange(0, 0);
}

// ---- replies ------------------------------------------------------------------------

void Ui_Admin::SLT_Update_AdminMessage(QString text)
{
    // An empty text stands for no message, so no box opens.
    if (!text.isEmpty())
        showMessage(text, this);
}

void Ui_Admin::SLT_Update_BoardAddressAdjustStatus(bool busy)
{
    // Enabled state and caption change together, so the caption tells why the button cannot be
    // pressed.
    addressButton_->setEnabled(!busy);
    addressButton_->setText(busy ? S_WaitAddrAdjust : S_StartAddrAdjust);
}

void Ui_Admin::SLT_Update_FrontPanelDispaly(QString line1, QString line2)
{
    // Both edits are overwritten, including anything typed but not yet written.
    line1Edit_->setText(line1);
    line2Edit_->setText(line2);
}

void Ui_Admin::SLT_Update_SN(QString text) { snEdit_->setText(text); }

void Ui_Admin::SLT_Update_DeviceName(QString text) { nameEdit_->setText(text); }

void Ui_Admin::SLT_Update_OSDSyncStatus(uchar mode, bool ok)
{
    // mode has the same meaning as the first argument of cmdOsdLabelResetOrSync: 0 is the reset,
    // and any other value is shown as the sync.
    if (mode == 0)
        osdResetStatus_->setText(ok ? STIP_ResetSuccess : STIP_ResetFail);
    else
        osdSyncStatus_->setText(ok ? STIP_SyncSuccess : STIP_SyncFail);
}
