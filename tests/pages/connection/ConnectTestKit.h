#pragma once

// Shared pieces of the connection tests: the window with its connect page,
// the page's widgets by name, message capture, and a private network with
// the simulated switcher on the far end of a veth pair.

#include <QComboBox>
#include "link/state/write/DeviceRecord.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "SimPeerThread.h"
#include "tests/support/VethPair.h"
#include "SimSwitcher.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Ui_Main.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/transport/ServiceSerialPort.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceUdp.h"
#include "link/transport/SwitcherLink.h"

#include <QThread>
#include "pages/connection/Ui_Uart_Network.h"
#include "tests/support/AppTestHome.h"

// The reply decoding brings the identification and synchronisation. It is
// part of the program, so what follows a good identification reply is always
// checked: without it these tests must fail to build, not skip quietly.
#include "link/decode/ReplyDecoder.h"
#include "tests/support/ActingLink.h"
#define MC_HAVE_REPLY_DECODING 1

namespace connecttest {

inline const QByteArray kIdentifyFrame = QByteArray::fromHex("7b7b9503000000887d7d");

template <class T>
T *child(QWidget *page, const char *name)
{
    T *w = page->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

inline QPushButton *uartButton(QWidget *p) { return child<QPushButton>(p, "pushButton_UartConnect"); }
inline QPushButton *networkButton(QWidget *p) { return child<QPushButton>(p, "pushButton_NetworkConnect"); }

// The eight link fields, in the page's order.
inline QList<QWidget *> linkFields(QWidget *p)
{
    return {child<QWidget>(p, "comboBox_Uart"),   child<QWidget>(p, "comboBox_Baudrate"),
            child<QWidget>(p, "lineEdit_Ip"),     child<QWidget>(p, "lineEdit_Port"),
            child<QWidget>(p, "lineEdit_SubMask"), child<QWidget>(p, "lineEdit_Gateway"),
            child<QWidget>(p, "comboBox_MyIpv4")};
}

inline bool linkFieldsEnabled(QWidget *p)
{
    for (QWidget *w : linkFields(p))
        if (!w || !w->isEnabled())
            return false;
    return true;
}

inline bool linkFieldsLocked(QWidget *p)
{
    for (QWidget *w : linkFields(p))
        if (!w || w->isEnabled())
            return false;
    return true;
}

// Everything the main window would show in a box, in order.
inline QStringList &appMessages()
{
    static QStringList list;
    return list;
}

inline void captureAppMessages()
{
    setAppMessageSink([](const QString &text, QWidget *) { appMessages() << text; });
}

// After a test: no link, no queued commands, no device state.
inline void resetLink()
{
    // The window's link has stopped its threads with the window.
    tcpClientQueues.close();
    serialPortQueues.close();
    record::resetDeviceState();
    appMessages().clear();
}

inline int run(const QString &cmd)
{
    return ::system(qPrintable(cmd + QStringLiteral(" >/dev/null 2>&1")));
}

// A private network for this process: the calling thread (and every thread
// and process it starts later) leaves for a namespace of its own; the
// simulated switcher runs in a thread that leaves for a second one, joined
// to the first by a veth pair with broadcast addresses (near .1, far .2).
class FarSwitcher
{
public:
    // Empty on success, else why the network could not be made.
    QString setUp(const QString &subnet, const QString &nearName, const QString &farName)
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to make its own network namespaces (CI runs as root)");
        if (run(QStringLiteral("ip -V")) != 0)
            return QStringLiteral("the ip tool is missing");
        if (::unshare(CLONE_NEWNET) != 0)
            return QStringLiteral("network namespaces are not available here");
        peer.reset(new sim::SimPeerThread<sim::SimSwitcher>(sim::SimDeviceModel::make(16, 16)));
        const long tid = peer->call([](sim::SimSwitcher &) -> long {
            return ::unshare(CLONE_NEWNET) == 0 ? long(::syscall(SYS_gettid)) : -1L;
        });
        if (tid <= 0)
            return QStringLiteral("cannot make the switcher's network namespace");
        nearIp = subnet + QStringLiteral(".1");
        farIp = subnet + QStringLiteral(".2");
        const QString net = nettest::makeVethPair(tid, nearName, farName, nearIp, farIp);
        if (!net.isEmpty())
            return net;
        const QString far = farIp;
        port = peer->call([far](sim::SimSwitcher &s) -> quint16 {
            return s.listenTcp(2000, QHostAddress(far)) ? s.tcpPort() : quint16(0);
        });
        if (port == 0)
            return QStringLiteral("the simulated switcher cannot listen on %1").arg(farIp);
        return QString();
    }

    sim::SimSwitcher *operator->() const { return &peer->peer(); }

    std::unique_ptr<sim::SimPeerThread<sim::SimSwitcher>> peer;
    QString nearIp;
    QString farIp;
    quint16 port = 0;
};

} // namespace connecttest
