#pragma once

#include "link/decode/ReplyPages.h"

#include <QList>
#include <QString>
#include <QWidget>

#include "link/protocol/NetworkModule.h"
#include "pages/connection/SystemForms.h"

class MyUiLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class ModuleSearch;
class QTreeWidgetItem;

// The "System" tab: network-module search and settings, firmware versions,
// factory reset and the administrator dialog. Reply-side signals of this page
// reach every administrator dialog that is open.
class Ui_System : public QWidget, public SystemReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (SystemReplies) ----
    void systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask, const QString &gateway) override;
    void systemSerialNumber(const QString &text) override;
    void systemDeviceName(const QString &text) override;
    void systemFrontPanel(const QString &line1, const QString &line2) override;
    void systemBoardAddressStatus(bool busy) override;
    void systemAdminMessage(DeviceMessage message) override;
    void systemOsdSyncStatus(quint8 mode, bool ok) override;
    void systemDevCfgProgressInit(int min, int max) override;
    void systemDevCfgProgress(bool ok, quint32 index) override;
    void systemDevCfgStatus(quint8 status) override;
    void systemDeviceIdentified() override;

    // The page is one of the two views of the module search.
    explicit Ui_System(ModuleSearch &moduleSearch);

    // build: first fill of the fixed lists (construction only). keepList
    // false also empties the search list.
    void applyLanguageTexts(bool build, bool keepList);

    void addFoundDevice(int index);
    void showNetworkModuleConfig(NetworkModuleConfig block);
    void showFirmwareVersion(quint32 port, quint32 kind, const QString &text) override;
    void showUartIpConfig(quint8 ipType, const QString &ip, const QString &mask, const QString &gateway);
    void showUartWriteResult(bool ok) override;
    void showNetworkModuleAck(quint8 command, bool ok) override;

    // Alt+C shows or hides the Admin button, and the factory reset and the
    // administrator dialog act, only for the administrator account (the
    // window tells the page who logged in).
    void setAdminAllowed(bool allowed);
    bool adminAllowed() const { return adminAllowed_; }
    bool adminButtonShown() const { return adminButtonShown_; }

signals:
    void SGL_AutoTriggerDisconnect();

    void SGL_Update_SN(QString text);
    void SGL_Update_DeviceName(QString text);
    void SGL_Update_FrontPanelDispaly(QString line1, QString line2);
    void SGL_Update_BoardAddressAdjustStatus(bool busy);
    void SGL_Update_AdminMessage(QString text);
    void SGL_Update_OSDSyncStatus(uchar mode, bool ok);
    void SGL_Update_DevCfg_ProgressBarInit(int min, int max);
    void SGL_Update_DevCfg_ProgressDisplay(bool ok, uint index);
    void SGL_Update_DevCfg_Status(uchar status);
    // The switcher link went down: a transfer the dialogs started has ended.
    void SGL_LinkDown();
    // A device identified itself on the link: its counts are known.
    void SGL_DeviceIdentified();

public slots:
    void SLT_SelectDevice(QTreeWidgetItem *item, int column);
    void SLT_ClearFoundDevice();
    void SLT_ReadSelectedDevice();
    void SLT_ConnectStatus(bool connected);
    void SLT_NM_IPType(int index);
    void SLT_SaveBasicConfig();
    void SLT_SavePortConfig();
    void SLT_LoadDefault();
    void SLT_WebOpen();
    void SLT_GetFirmwareVersion(int index);
    void SLT_GetFirmwareVersion_ByPort(int index);
    void SLT_SetResetDevice(bool checked);
    void SLT_BTN_AdminWin(bool checked);

private:
    // Alt+C: shows or hides the Admin button.
    void toggleAdminButton();
    void buildForm();
    void placeForm();
    void clearFoundRows();
    void setUdpFieldsEnabled(bool enabled);
    void clearModuleFields();
    // The two checks every module command makes first; false after a message.
    bool moduleRowChosen();
    QString fieldLabel(ModuleField field) const;

    ModuleSearch &moduleSearch_;
    MyUiLayout *layout_ = nullptr;
    QGroupBox *networkGroup_ = nullptr;
    QGroupBox *searchGroup_ = nullptr;
    QGroupBox *basicGroup_ = nullptr;
    QGroupBox *portGroup_ = nullptr;
    QTreeWidget *searchList_ = nullptr;
    QPushButton *searchButton_ = nullptr;
    QPushButton *webButton_ = nullptr;
    QPushButton *defaultButton_ = nullptr;
    QPushButton *uartReadButton_ = nullptr;

    // Basic Config
    QLabel *ipTypeLabel_ = nullptr, *staticIpLabel_ = nullptr, *maskLabel_ = nullptr, *gatewayLabel_ = nullptr;
    QLabel *deviceNameLabel_ = nullptr, *macLabel_ = nullptr, *userLabel_ = nullptr, *passwordLabel_ = nullptr;
    QLabel *upnpLabel_ = nullptr, *httpLabel_ = nullptr, *deviceIdLabel_ = nullptr, *deviceIdTypeLabel_ = nullptr;
    QComboBox *ipTypeCombo_ = nullptr;
    QLineEdit *staticIpEdit_ = nullptr, *maskEdit_ = nullptr, *gatewayEdit_ = nullptr;
    QLineEdit *deviceNameEdit_ = nullptr, *macEdit_ = nullptr, *userEdit_ = nullptr, *passwordEdit_ = nullptr;
    QLineEdit *upnpEdit_ = nullptr, *httpEdit_ = nullptr, *deviceIdEdit_ = nullptr, *deviceIdTypeEdit_ = nullptr;
    QPushButton *basicWriteButton_ = nullptr;

    // Port Config
    QLabel *baudLabel_ = nullptr, *baudParamLabel_ = nullptr, *flowLabel_ = nullptr, *workModeLabel_ = nullptr;
    QLabel *localPortLabel_ = nullptr, *remotePortLabel_ = nullptr, *remoteIpLabel_ = nullptr;
    QLabel *modbusLabel_ = nullptr, *syncBaudLabel_ = nullptr, *packLenLabel_ = nullptr, *packTimeLabel_ = nullptr;
    QLabel *connectCountLabel_ = nullptr, *serverStyleLabel_ = nullptr;
    QComboBox *baudCombo_ = nullptr, *dataBitsCombo_ = nullptr, *parityCombo_ = nullptr, *stopBitsCombo_ = nullptr;
    QComboBox *flowCombo_ = nullptr, *workModeCombo_ = nullptr, *modbusCombo_ = nullptr, *connectCountCombo_ = nullptr;
    QLineEdit *localPortEdit_ = nullptr, *remotePortEdit_ = nullptr, *remoteIpEdit_ = nullptr;
    QLineEdit *packLenEdit_ = nullptr, *packTimeEdit_ = nullptr, *serverStyleEdit_ = nullptr;
    QCheckBox *syncBaudCheck_ = nullptr;
    QPushButton *portWriteButton_ = nullptr;

    // Firmware, reset, Admin
    QLabel *resetLabel_ = nullptr;
    QPushButton *resetButton_ = nullptr;
    QLabel *firmwareLabel_ = nullptr;
    QComboBox *boardCombo_ = nullptr;
    QComboBox *portCombo_ = nullptr;
    QLineEdit *versionEdit_ = nullptr;
    QPushButton *adminButton_ = nullptr;

    // Rows of the search list, in creation order; the tree owns the items.
    bool adminAllowed_ = true;
    bool connected_ = false;
    bool adminButtonShown_ = false;
};
