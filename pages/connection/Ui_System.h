#pragma once

#include "link/decode/ReplyPages.h"

#include <QString>
#include <QWidget>

#include "link/protocol/NetworkModule.h"

// The "System" tab: network-module settings, firmware versions, factory
// reset and the administrator dialog. Reply-side signals of this page reach
// the administrator dialog while it is open.
class Ui_System : public QWidget, public SystemReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (SystemReplies) ----
    void systemAddFoundDevice(const QString &name, const QString &ip, const QString &mac, const QString &version) override;
    void systemShowFirmwareVersion(quint32 port, quint32 kind, const QString &text) override;
    void systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask, const QString &gateway) override;
    void systemShowUartWriteResult(bool ok) override;
    void systemSerialNumber(const QString &text) override;
    void systemDeviceName(const QString &text) override;
    void systemFrontPanel(const QString &line1, const QString &line2) override;
    void systemBoardAddressStatus(bool busy) override;
    void systemAdminMessage(DeviceMessage message) override;
    void systemOsdSyncStatus(quint8 mode, bool ok) override;
    void systemDevCfgProgressInit(int min, int max) override;
    void systemDevCfgProgress(bool ok, quint32 index) override;
    void systemDevCfgStatus(quint8 status) override;
    void systemShowModuleConfig(const NetworkModuleConfig &block) override;
    void systemModuleAck(quint8 command, bool ok) override;

    Ui_System();

    void applyLanguageTexts(bool firstTime, bool keepContents);

    void addFoundDevice(const QString &name, const QString &ip, const QString &mac, const QString &version);
    void showNetworkModuleConfig(NetworkModuleConfig block);
    void showFirmwareVersion(quint32 port, quint32 kind, const QString &text);
    void showUartIpConfig(quint8 ipType, const QString &ip, const QString &mask, const QString &gateway);
    void showUartWriteResult(bool ok);
    void showNetworkModuleAck(quint8 command, bool ok);

    // Alt+C shows or hides the Admin button; only the administrator account
    // may use it (the window tells the page who logged in).
    void setAdminAllowed(bool allowed) { adminAllowed_ = allowed; }
    bool adminAllowed() const { return adminAllowed_; }
    bool adminButtonShown() const { return adminButtonShown_; }

signals:
    void SGL_UpdateEmit();
    void SGL_AutoTriggerDisconnect();
    void SGL_ClearFoundDevice();
    void SGL_ReadSelectedDevice();
    void SGL_Startover_Udp(bool broadcast, QString address);

    void SGL_Update_SN(QString text);
    void SGL_Update_DeviceName(QString text);
    void SGL_Update_FrontPanelDispaly(QString line1, QString line2);
    void SGL_Update_BoardAddressAdjustStatus(bool busy);
    void SGL_Update_AdminMessage(QString text);
    void SGL_Update_OSDSyncStatus(uchar mode, bool ok);
    void SGL_Update_DevCfg_ProgressBarInit(int min, int max);
    void SGL_Update_DevCfg_ProgressDisplay(bool ok, uint index);
    void SGL_Update_DevCfg_Status(uchar status);

public slots:
    void SLT_ClearFoundDevice();
    void SLT_ReadSelectedDevice();
    void SLT_ConnectStatus(bool connected);
    void SLT_GetFirmwareVersion();
    void SLT_GetFirmwareVersion_ByPort();
    void SLT_SaveBasicConfig();
    void SLT_SavePortConfig();
    void SLT_LoadDefault();
    void SLT_BTN_AdminWin();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool adminAllowed_ = true;
    bool connected_ = false;
    bool adminButtonShown_ = false;
};
