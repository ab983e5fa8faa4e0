#include "pages/connection/Ui_System.h"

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
