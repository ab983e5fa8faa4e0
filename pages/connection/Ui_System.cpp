#include "pages/connection/Ui_System.h"

#include "pages/ReplyTexts.h"

#include <QKeyEvent>

#include "link/transport/CommandQueue.h"

// The network-module form, the firmware-version list, the factory reset and
// the administrator dialog come with the page's form.

Ui_System::Ui_System() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_System"));
}

void Ui_System::applyLanguageTexts(bool, bool) {}

void Ui_System::addFoundDevice(const QString &, const QString &, const QString &, const QString &) {}
void Ui_System::showNetworkModuleConfig(NetworkModuleConfig) {}
void Ui_System::showFirmwareVersion(quint32, quint32, const QString &) {}
void Ui_System::showUartIpConfig(quint8, const QString &, const QString &, const QString &) {}
void Ui_System::showUartWriteResult(bool) {}
void Ui_System::showNetworkModuleAck(quint8, bool) {}

void Ui_System::SLT_ClearFoundDevice() {}
void Ui_System::SLT_ReadSelectedDevice() {}
void Ui_System::SLT_ConnectStatus(bool connected) { connected_ = connected; }
void Ui_System::SLT_GetFirmwareVersion() {}
void Ui_System::SLT_GetFirmwareVersion_ByPort() {}
void Ui_System::SLT_SaveBasicConfig() {}
void Ui_System::SLT_SavePortConfig() {}
void Ui_System::SLT_LoadDefault() {}
void Ui_System::SLT_BTN_AdminWin() {}

void Ui_System::keyPressEvent(QKeyEvent *event)
{
    // Alt+C shows or hides the Admin button: administrator only, link up.
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_C && adminAllowed_
        && activeTransport.load() != 0)
        adminButtonShown_ = !adminButtonShown_;
    QWidget::keyPressEvent(event);
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_System::systemAddFoundDevice(const QString &name, const QString &ip, const QString &mac,
                                            const QString &version)
{
    addFoundDevice(name, ip, mac, version);
}

void Ui_System::systemShowFirmwareVersion(quint32 port, quint32 kind, const QString &text)
{
    showFirmwareVersion(port, kind, text);
}

void Ui_System::systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask,
                                              const QString &gateway)
{
    showUartIpConfig(ipType, ip, mask, gateway);
}

void Ui_System::systemShowUartWriteResult(bool ok) { showUartWriteResult(ok); }

void Ui_System::systemSerialNumber(const QString &text) { emit SGL_Update_SN(text); }

void Ui_System::systemDeviceName(const QString &text) { emit SGL_Update_DeviceName(text); }

void Ui_System::systemFrontPanel(const QString &line1, const QString &line2)
{
    emit SGL_Update_FrontPanelDispaly(line1, line2);
}

void Ui_System::systemBoardAddressStatus(bool busy)
{
    emit SGL_Update_BoardAddressAdjustStatus(busy);
}

void Ui_System::systemAdminMessage(DeviceMessage message) { emit SGL_Update_AdminMessage(deviceMessageText(message)); }

void Ui_System::systemOsdSyncStatus(quint8 mode, bool ok)
{
    emit SGL_Update_OSDSyncStatus(mode, ok);
}

void Ui_System::systemDevCfgProgressInit(int min, int max)
{
    emit SGL_Update_DevCfg_ProgressBarInit(min, max);
}

void Ui_System::systemDevCfgProgress(bool ok, quint32 index)
{
    emit SGL_Update_DevCfg_ProgressDisplay(ok, index);
}

void Ui_System::systemDevCfgStatus(quint8 status) { emit SGL_Update_DevCfg_Status(status); }

void Ui_System::systemShowModuleConfig(const NetworkModuleConfig &block) { showNetworkModuleConfig(block); }

void Ui_System::systemModuleAck(quint8 command, bool ok) { showNetworkModuleAck(command, ok); }
