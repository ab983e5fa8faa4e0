#pragma once

#include <QString>
#include <QWidget>

#include "link/NetworkModule.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

// True when the network-module list was filled through the switcher's serial
// link, false after a UDP search; shared by the connection and system pages.
extern bool uartReadMode;

// The "Connect" tab: serial and network connection to the switcher, the
// network-module search list and the synchronisation log. It owns the start
// and stop of the three transport threads; the main window only relays send
// requests and drains the receive lists.
class Ui_Uart_Network : public QWidget
{
    Q_OBJECT
public:
    Ui_Uart_Network();
    ~Ui_Uart_Network() override;

    // Re-sets the page's texts; keepContents false also empties the search list.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    // Queues the identification on the active link and asks for sending.
    void identifyDevice();
    // Clicks the Connect/Disconnect button of the active link (a click on a
    // connected link disconnects it); nothing without a link.
    void clickActiveConnectButton();
    void setLinkStatusIcon(bool ok);
    void appendStatusLine(const QString &line);
    void addFoundDevice(const QString &name, const QString &ip, const QString &mac, const QString &version);
    void showNetworkModuleConfig(NetworkModuleConfig block);

    // For tests and the window: what the page shows.
    bool linkStatusOk() const { return linkStatusOk_; }
    QString statusText() const;

signals:
    void SGL_UpdateEmit();
    void SGL_ClearFoundDevice();
    void SGL_ReadSelectedDevice();
    void SGL_ConnectStatus(bool connected);
    void SGL_PretendConnect_TcpClient(QString localIp, QString remoteIp, QString remotePort);
    void SGL_PretendConnect_Udp();
    void SGL_Startover_Udp(bool broadcast, QString address);
    void SGL_PretendConnect_SerialPort(QString name, QString baud, QString dataBits, QString parity,
                                       QString stopBits, QString flowControl);

public slots:
    void SLT_ClearFoundDevice();
    void SLT_ReadSelectedDevice();
    void SLT_ConnectStatus(bool connected);
    void SLT_ConnectStatus_SerialPort(bool ok, int code);
    void SLT_ConnectStatus_TcpClient(bool ok, int code);
    void SLT_ReConnectStatus_TcpClient(bool ok);
    void connectSerialPort();
    void connectNetwork();
    void disconnectSerialPort();
    void disconnectNetwork();
    void SLT_SearchDevice();
    void SLT_SelectDevice();

private slots:
    void onSerialButton();
    void onNetworkButton();

private:
    // The common part of every disconnect: fields back on, failure icon,
    // link reported down, device state cleared.
    void finishDisconnect();
    void refreshButtons();

    QPushButton *serialButton_ = nullptr;
    QPushButton *networkButton_ = nullptr;
    QPushButton *uartReadButton_ = nullptr;
    QLabel *statusIcon_ = nullptr;
    QPlainTextEdit *statusLog_ = nullptr;
    QTableWidget *foundList_ = nullptr;
    QComboBox *serialPortName_ = nullptr;
    QComboBox *baudRate_ = nullptr;
    QComboBox *localIp_ = nullptr;
    QLineEdit *remoteIp_ = nullptr;
    QLineEdit *remotePort_ = nullptr;
    QLineEdit *remoteMask_ = nullptr;
    QLineEdit *remoteGateway_ = nullptr;
    int foundRows_ = 0;
    bool linkStatusOk_ = false;
};
