#pragma once

#include "core/ui/FramelessWindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The administrator dialog behind the System tab's hidden Admin button:
// product scale, board address adjustment, front-panel lines, serial number,
// device name, OSD label reset and sync, and the device configuration
// transfer. It sends through the System page and hears the replies as the
// page's update signals; several may be open at once and all hear every
// update.
class Ui_Admin : public MyFramelessDialog
{
    Q_OBJECT
public:
    explicit Ui_Admin(QWidget *parent = nullptr);

    // Titles, texts, the two scale combos and empty fields.
    void applyLanguageTexts();
    // Shows the dialog without a parent, not modal, deleted on close.
    void showDialog();

signals:

public slots:
    // Told when the System page goes away; the dialog keeps nothing of it.
    void SLT_CloseMyDialog();

    void SLT_BTN_ProductScaleSet(bool checked);
    void SLT_BTN_BoardAddrAdjust(bool checked);
    void SLT_BTN_FrontPanelDispalyRead(bool checked);
    void SLT_BTN_FrontPanelDispalyWrite(bool checked);
    void SLT_BTN_SNRead(bool checked);
    void SLT_BTN_SNWrite(bool checked);
    void SLT_BTN_DeviceNameRead(bool checked);
    void SLT_BTN_DeviceNameWrite(bool checked);
    void SLT_BTN_OSDLabelReset(bool checked);
    void SLT_BTN_OSDLabelSync(bool checked);
    void SLT_BTN_DeviceConfig_Read(bool checked);
    void SLT_BTN_DeviceConfig_Export(bool checked);
    void SLT_BTN_DeviceConfig_Import(bool checked);

    void SLT_Update_AdminMessage(QString text);
    void SLT_Update_BoardAddressAdjustStatus(bool busy);
    void SLT_Update_FrontPanelDispaly(QString line1, QString line2);
    void SLT_Update_SN(QString text);
    void SLT_Update_DeviceName(QString text);
    void SLT_Update_OSDSyncStatus(uchar mode, bool ok);
    void SLT_Update_DevCfg_Status(uchar status);
    void SLT_Update_DevCfg_ProgressBarInit(int minimum, int maximum);
    void SLT_Update_DevCfg_ProgressDisplay(bool running, uint index);
    // The switcher link went down: a transfer this dialog started has failed,
    // and the product scale shown was the old device's: the lists empty. So
    // do the front-panel lines, serial number, device name and OSD results
    // it reported, so that no Write puts them onto the next device.
    void SLT_LinkDown();
    // A device identified itself on the link: the product scale lists offer
    // its largest counts and open on its scale; the fields show only what
    // this device reports when read.
    void SLT_DeviceIdentified();

private:
    QWidget *buildContent();
    void fillScaleLists();
    // Empties every field that shows what a device reported.
    void clearDeviceFields();
    void setTransferButtonsEnabled(bool enabled);
    // A text field as written (Latin-1, the first `bytes` characters,
    // zero-padded), or a message naming the character that cannot be
    // written.
    bool latin1FieldOrSay(const QString &text, int bytes, QByteArray &field);

    QGroupBox *scaleGroup_ = nullptr, *panelGroup_ = nullptr, *snGroup_ = nullptr, *nameGroup_ = nullptr;
    QGroupBox *osdGroup_ = nullptr, *configGroup_ = nullptr;
    QLabel *inputLabel_ = nullptr, *outputLabel_ = nullptr;
    QComboBox *inputCombo_ = nullptr, *outputCombo_ = nullptr;
    QPushButton *scaleWriteButton_ = nullptr, *addressButton_ = nullptr;
    QLabel *line1Label_ = nullptr, *line2Label_ = nullptr;
    QLineEdit *line1Edit_ = nullptr, *line2Edit_ = nullptr;
    QPushButton *panelReadButton_ = nullptr, *panelWriteButton_ = nullptr;
    QLineEdit *snEdit_ = nullptr, *nameEdit_ = nullptr;
    QPushButton *snReadButton_ = nullptr, *snWriteButton_ = nullptr, *nameReadButton_ = nullptr,
                *nameWriteButton_ = nullptr;
    QPushButton *osdResetButton_ = nullptr, *osdSyncButton_ = nullptr;
    QLabel *osdResetStatus_ = nullptr, *osdSyncStatus_ = nullptr;
    QPushButton *configReadButton_ = nullptr, *configExportButton_ = nullptr, *configImportButton_ = nullptr;
    QLabel *arrowLabel_ = nullptr;
    QProgressBar *progress_ = nullptr;
    // The transfer this dialog started and has not seen end (1 read,
    // 2 import, 0 none): a failure is reported even once the disconnect that
    // followed it has cleared the device state.
    quint8 started_ = 0;
};
