#include "pages/connection/Ui_Uart_Network.h"

#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextCursor>

#include "core/AppPaths.h"
#include "core/Conversions.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "link/CommandQueue.h"
#include "link/DeviceState.h"
#include "link/SwitcherCommands.h"
#include "link/Transports.h"

bool uartReadMode = false;

namespace {

// The three services are process-wide: they are moved into their threads
// once per run, however often a connection page is built.
void attachTransportsOnce()
{
    static bool attached = false;
    if (attached)
        return;
    attached = true;
    tcpClientService.attachToThread(&tcpClientThread);
    udpService.attachToThread(&udpThread);
    serialPortService.attachToThread(&serialPortThread);
}

} // namespace

Ui_Uart_Network::Ui_Uart_Network() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Uart_Network"));

    // The connection form proper (serial settings, network fields, local
    // address list, search list) is laid out with the page; these are the
    // widgets the window and the link rely on.
    serialButton_ = new QPushButton(this);
    serialButton_->setObjectName(QStringLiteral("SerialConnectButton"));
    networkButton_ = new QPushButton(this);
    networkButton_->setObjectName(QStringLiteral("NetworkConnectButton"));
    uartReadButton_ = new QPushButton(this);
    uartReadButton_->hide();
    statusIcon_ = new QLabel(this);
    statusLog_ = new QPlainTextEdit(this);
    statusLog_->setReadOnly(true);
    foundList_ = new QTableWidget(0, 5, this);
    serialPortName_ = new QComboBox(this);
    baudRate_ = new QComboBox(this);
    localIp_ = new QComboBox(this);
    remoteIp_ = new QLineEdit(this);
    remotePort_ = new QLineEdit(this);
    remoteMask_ = new QLineEdit(this);
    remoteGateway_ = new QLineEdit(this);

    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            localIp_->addItem(address.toString());
    }

    connect(serialButton_, &QPushButton::clicked, this, &Ui_Uart_Network::onSerialButton);
    connect(networkButton_, &QPushButton::clicked, this, &Ui_Uart_Network::onNetworkButton);

    attachTransportsOnce();
    connect(this, &Ui_Uart_Network::SGL_PretendConnect_TcpClient, &tcpClientService,
            &ServiceTcpClient::SLT_SyncConnect_TcpClient, Qt::QueuedConnection);
    connect(this, &Ui_Uart_Network::SGL_PretendConnect_Udp, &udpService, &ServiceUdp::SLT_SyncConnect_Udp,
            Qt::QueuedConnection);
    connect(this, &Ui_Uart_Network::SGL_Startover_Udp, &udpService, &ServiceUdp::SLT_Startover_Udp,
            Qt::QueuedConnection);
    connect(this, &Ui_Uart_Network::SGL_PretendConnect_SerialPort, &serialPortService,
            &ServiceSerialPort::SLT_SyncConnect_SerialPort, Qt::QueuedConnection);
    connect(&tcpClientService, &ServiceTcpClient::SGL_ConnectStatus_TcpClient, this,
            &Ui_Uart_Network::SLT_ConnectStatus_TcpClient, Qt::QueuedConnection);
    connect(&tcpClientService, &ServiceTcpClient::SGL_ReConnectStatus_TcpClient, this,
            &Ui_Uart_Network::SLT_ReConnectStatus_TcpClient, Qt::QueuedConnection);
    connect(&serialPortService, &ServiceSerialPort::SGL_ConnectStatus_SerialPort, this,
            &Ui_Uart_Network::SLT_ConnectStatus_SerialPort, Qt::QueuedConnection);

    if (!udpThread.isRunning()) {
        udpThread.start();
        emit SGL_PretendConnect_Udp();
    }
}

Ui_Uart_Network::~Ui_Uart_Network()
{
    // Wait for each thread until it has finished: its service's objects must
    // not be destroyed under it.
    if (activeTransport.load() == 2)
        disconnectNetwork();
    else if (activeTransport.load() == 1)
        disconnectSerialPort();
    stopTransportThread(udpThread);
}

void Ui_Uart_Network::applyLanguageTexts(bool firstTime, bool keepContents)
{
    if (!keepContents) {
        foundList_->setRowCount(0);
        foundRows_ = 0;
    }
    if (!firstTime) {
        const int at = serialPortName_->findText(SP_Name);
        if (at > 0)
            serialPortName_->removeItem(at);
        if (at != 0)
            serialPortName_->insertItem(0, SP_Name);
        serialPortName_->setCurrentIndex(0);
        const int baud = baudRate_->findText(SP_BaudRate);
        if (baud >= 0)
            baudRate_->setCurrentIndex(baud);
    }
    remoteIp_->setText(SP_RemoteIp);
    remotePort_->setText(SP_RemotePort);
    remoteMask_->setText(SP_RemoteSubmask);
    remoteGateway_->setText(SP_RemoteGateway);
    refreshButtons();
}

void Ui_Uart_Network::refreshButtons()
{
    const int active = activeTransport.load();
    serialButton_->setText(S_ConnectDisconnect[active == 1 ? 1 : 0]);
    networkButton_->setText(S_ConnectDisconnect[active == 2 ? 1 : 0]);
}

void Ui_Uart_Network::identifyDevice()
{
    cmdIdentifyDevice();
    emit SGL_UpdateEmit();
}

void Ui_Uart_Network::clickActiveConnectButton()
{
    switch (activeTransport.load()) {
    case 2:
        networkButton_->click();
        break;
    case 1:
        serialButton_->click();
        break;
    default:
        break;
    }
}

void Ui_Uart_Network::onSerialButton()
{
    if (activeTransport.load() == 1)
        disconnectSerialPort();
    else if (activeTransport.load() == 0)
        connectSerialPort();
}

void Ui_Uart_Network::onNetworkButton()
{
    if (activeTransport.load() == 2)
        disconnectNetwork();
    else if (activeTransport.load() == 0)
        connectNetwork();
}

void Ui_Uart_Network::connectSerialPort()
{
    SP_Name = serialPortName_->currentText();
    SP_BaudRate = baudRate_->currentText();
    activeTransport.store(1);
    refreshButtons();
    serialPortThread.start();
    emit SGL_PretendConnect_SerialPort(SP_Name, SP_BaudRate, SP_DataBit, SP_Parity, SP_StopBit, SP_FlowControl);
}

void Ui_Uart_Network::connectNetwork()
{
    if (!validateNetworkSettings(remoteIp_->text(), remotePort_->text(), remoteMask_->text(),
                                 remoteGateway_->text())
        || localIp_->count() == 0) {
        showMessage(SMSG_Network_Param_Fail, this);
        return;
    }
    SP_RemoteIp = remoteIp_->text();
    SP_RemotePort = remotePort_->text();
    SP_RemoteSubmask = remoteMask_->text();
    SP_RemoteGateway = remoteGateway_->text();
    activeTransport.store(2);
    refreshButtons();
    tcpClientThread.start();
    emit SGL_PretendConnect_TcpClient(localIp_->currentText(), SP_RemoteIp, SP_RemotePort);
}

void Ui_Uart_Network::disconnectSerialPort()
{
    stopTransportThread(serialPortThread);
    serialPortQueues.close(); // the thread has finished: nothing queued is sent later
    finishDisconnect();
}

void Ui_Uart_Network::disconnectNetwork()
{
    stopTransportThread(tcpClientThread);
    tcpClientQueues.close();
    finishDisconnect();
}

void Ui_Uart_Network::finishDisconnect()
{
    activeTransport.store(0);
    setLinkStatusIcon(false);
    refreshButtons();
    resetDeviceState();
    linkWentDown();
    emit SGL_ConnectStatus(false);
}

void Ui_Uart_Network::setLinkStatusIcon(bool ok)
{
    linkStatusOk_ = ok;
    const QString path = programPath(ok ? QStringLiteral("/APP/Image/success.png")
                                        : QStringLiteral("/APP/Image/fail.png"));
    statusIcon_->setPixmap(QPixmap(path));
}

void Ui_Uart_Network::appendStatusLine(const QString &line)
{
    statusLog_->moveCursor(QTextCursor::End);
    statusLog_->insertPlainText(line + QStringLiteral("\r\n"));
    statusLog_->verticalScrollBar()->setValue(statusLog_->verticalScrollBar()->maximum());
}

QString Ui_Uart_Network::statusText() const
{
    return statusLog_->toPlainText();
}

void Ui_Uart_Network::addFoundDevice(const QString &name, const QString &ip, const QString &mac,
                                     const QString &version)
{
    const int row = foundList_->rowCount();
    foundList_->insertRow(row);
    const QString texts[] = {QString::number(++foundRows_), name, ip, mac, version};
    for (int column = 0; column < 5; ++column)
        foundList_->setItem(row, column, new QTableWidgetItem(texts[column]));
}

// Filling the connect fields from the selected module's block comes with the
// page's network-module form.
void Ui_Uart_Network::showNetworkModuleConfig(NetworkModuleConfig block)
{
    Q_UNUSED(block);
}

void Ui_Uart_Network::SLT_ClearFoundDevice()
{
    foundList_->setRowCount(0);
    foundRows_ = 0;
}

void Ui_Uart_Network::SLT_ReadSelectedDevice()
{
    foundList_->setCurrentItem(nullptr);
}

void Ui_Uart_Network::SLT_ConnectStatus(bool connected)
{
    uartReadButton_->setVisible(connected && activeTransport.load() == 1);
}

void Ui_Uart_Network::SLT_ConnectStatus_SerialPort(bool ok, int code)
{
    if (ok) {
        emit SGL_ConnectStatus(true);
        identifyDevice();
        return;
    }
    clickActiveConnectButton();
    showMessage(SMSG_SerialPort_Connect_Fail + QString::number(code), this);
}

void Ui_Uart_Network::SLT_ConnectStatus_TcpClient(bool ok, int code)
{
    if (ok) {
        emit SGL_ConnectStatus(true);
        identifyDevice();
        return;
    }
    clickActiveConnectButton();
    showMessage(SMSG_Network_Connect_Fail + QString::number(code), this);
}

void Ui_Uart_Network::SLT_ReConnectStatus_TcpClient(bool ok)
{
    if (ok)
        return;
    clickActiveConnectButton();
    showMessage(SMSG_Network_ReConnect_Fail, this);
}

void Ui_Uart_Network::SLT_SearchDevice() {}
void Ui_Uart_Network::SLT_SelectDevice() {}
