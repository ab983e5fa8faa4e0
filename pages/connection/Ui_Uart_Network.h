#pragma once

#include "link/decode/ReplyPages.h"

#include <QList>
#include <QSplitter>
#include <QString>

#include "link/protocol/NetworkModule.h"

class MyComboBox;
class MyUiLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ModuleSearch;
class SwitcherLink;

// The "Connect" tab: serial and network connection to the switcher, the
// network-module search list and the synchronisation log. It asks the
// switcher link to connect and disconnect; the link owns the transports.
class Ui_Uart_Network : public QSplitter, public ConnectionReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (ConnectionReplies) ----
    void syncEvent(SyncEvent kind, quint32 port, bool output) override;
    void audioSyncEvent(AudioSyncLine line) override;

    // The log keeps this many lines; older ones drop off the top.
    static constexpr int kStatusLogLines = 400;

    // The page is one of the two views of the module search.
    Ui_Uart_Network(SwitcherLink &link, ModuleSearch &moduleSearch);
    ~Ui_Uart_Network() override;

    // build: first fill of the fixed lists (construction only). keepList
    // false also empties the search list.
    void applyLanguageTexts(bool build, bool keepList);

    // Queues the identification on the active link and asks for sending.
    void identifyDevice();
    // Clicks the Connect/Disconnect button of the active link (a click on a
    // connected link disconnects it); nothing without a link.
    void clickActiveConnectButton() override;
    void setLinkStatusIcon(bool ok) override;
    void appendStatusLine(const QString &line);
    void addFoundDevice(int index);
    void showNetworkModuleConfig(NetworkModuleConfig block);
    // Locks or unlocks the link fields and reports the link state after a
    // connect result.
    void applyConnectResult(bool ok);

    // Same subnet test of the local-address list: each text is split at its
    // dots (a text without exactly three counts as 0.0.0.0) and every octet
    // of remote AND remote mask must equal local AND local mask.
    static bool isSameSubnet(const QString &localIp, const QString &localMask, const QString &remoteIp,
                             const QString &remoteMask);
    // Fills the local-address list with every usable IPv4 address.
    void listAllLocalIps();

    // What the page shows, for the window and the tests.
    bool linkStatusOk() const { return linkStatusOk_; }
    QString statusText() const;

signals:
    void SGL_PretendConnect_TcpClient(QString localIp, QString remoteIp, QString remotePort);
    void SGL_PretendConnect_Udp();
    void SGL_PretendConnect_SerialPort(QString name, QString baud, QString dataBits, QString parity,
                                       QString stopBits, QString flowControl);

public slots:
    void SLT_pushButton_UartConnect_clicked();
    void SLT_pushButton_NetworkConnect_clicked();
    void SLT_comboBox_GetVaildSerialPort();
    void SLT_comboBox_GetVaildLocalIp();
    void SLT_ConnectStatus_SerialPort(bool ok, int code);
    void SLT_ConnectStatus_TcpClient(bool ok, int code);
    void SLT_ReConnectStatus_TcpClient(bool ok);
    void SLT_SelectDevice(QTreeWidgetItem *item, int column);
    void SLT_ClearFoundDevice();
    void SLT_ReadSelectedDevice();
    void SLT_ClearStatus();
    void SLT_ConnectStatus(bool linked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void placeStatusGroup();
    void placeSearchListGroup();
    void wireLink();
    void setLinkFieldsEnabled(bool enabled);
    void refreshButtons();
    // Both connect buttons read "Connect" or "Disconnect" by the link state;
    // a button is enabled unless the other transport is the active one.
    void connectSerialPort();
    void connectNetwork();
    // The full disconnect of the active link.
    void disconnectLink();
    void clearFoundRows();
    void fillLocalIps(bool filterToRemoteSubnet);

    SwitcherLink &link_;
    ModuleSearch &moduleSearch_;
    MyUiLayout *layout_ = nullptr;

    QSplitter *topRow_ = nullptr;
    QGroupBox *uartGroup_ = nullptr;
    QGroupBox *networkGroup_ = nullptr;
    QGroupBox *statusGroup_ = nullptr;
    QGroupBox *searchGroup_ = nullptr;
    QGroupBox *myNetworkGroup_ = nullptr;

    QLabel *uartLabel_ = nullptr;
    QLabel *baudLabel_ = nullptr;
    QLabel *dataBitLabel_ = nullptr;
    QLabel *parityLabel_ = nullptr;
    QLabel *stopBitLabel_ = nullptr;
    QLabel *flowLabel_ = nullptr;
    MyComboBox *portCombo_ = nullptr;
    QComboBox *baudCombo_ = nullptr;
    QComboBox *dataBitCombo_ = nullptr;
    QComboBox *parityCombo_ = nullptr;
    QComboBox *stopBitCombo_ = nullptr;
    QComboBox *flowCombo_ = nullptr;
    QPushButton *uartButton_ = nullptr;

    QLabel *networkLabel_ = nullptr;
    QLabel *ipLabel_ = nullptr;
    QLabel *portLabel_ = nullptr;
    QLabel *maskLabel_ = nullptr;
    QLabel *gatewayLabel_ = nullptr;
    QComboBox *modeCombo_ = nullptr;
    QLineEdit *ipEdit_ = nullptr;
    QLineEdit *portEdit_ = nullptr;
    QLineEdit *maskEdit_ = nullptr;
    QLineEdit *gatewayEdit_ = nullptr;
    QPushButton *networkButton_ = nullptr;

    QPlainTextEdit *statusLog_ = nullptr;
    QPushButton *clearButton_ = nullptr;

    QTreeWidget *searchList_ = nullptr;
    QPushButton *searchButton_ = nullptr;
    QPushButton *uartReadButton_ = nullptr;

    QLabel *myIpLabel_ = nullptr;
    MyComboBox *localIpCombo_ = nullptr;
    QLabel *statusIcon_ = nullptr;
    QLabel *myPortLabel_ = nullptr;
    QLineEdit *myPortEdit_ = nullptr;

    // Rows of the search list, in creation order; the tree owns the items.
    bool filterLocalIpsToRemoteSubnet = true;
    bool linkStatusOk_ = false;
};
