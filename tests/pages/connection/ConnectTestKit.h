#pragma once

// Shared pieces of the connection tests: the window with its connect page,
// the page's widgets by name, message capture, and a private network with
// the simulated switcher on the far end of a veth pair.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "SimPeerThread.h"
#include "SimSwitcher.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "core/app/AppMessages.h"
#include "core/app/Ui_Main.h"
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
    activeTransport.store(0);
    tcpClientQueues.close();
    serialPortQueues.close();
    resetDeviceState();
    appMessages().clear();
}

inline int run(const QString &cmd)
{
    return ::system(qPrintable(cmd + QStringLiteral(" >/dev/null 2>&1")));
}

// A private network for this process: the calling thread (and every thread
// and process it starts later) leaves for a namespace of its own; the peer
// (made with args) runs in a thread that leaves for a second one, joined to
// the first by a veth pair with broadcast addresses (near subnet.1, far
// subnet.2). Empty on success, else why the network could not be made.
template <class Peer, class... Args>
QString makeFarNetwork(std::unique_ptr<sim::SimPeerThread<Peer>> &peer, const QString &subnet,
                       const QString &nearName, const QString &farName, Args &&...args)
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to make its own network namespaces (CI runs as root)");
    if (run(QStringLiteral("ip -V")) != 0)
        return QStringLiteral("the ip tool is missing");
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("network namespaces are not available here");
    peer.reset(new sim::SimPeerThread<Peer>(std::forward<Args>(args)...));
    const long tid = peer->call([](Peer &) -> long {
        return ::unshare(CLONE_NEWNET) == 0 ? long(::syscall(SYS_gettid)) : -1L;
    });
    if (tid <= 0)
        return QStringLiteral("cannot make the peer's network namespace");
    const QString ns = QStringLiteral("/proc/%1/ns/net").arg(tid);
    const QString nearIp = subnet + QStringLiteral(".1");
    const QString farIp = subnet + QStringLiteral(".2");
    const QStringList setup = {
        QStringLiteral("ip link set lo up"),
        QStringLiteral("ip link add %1 type veth peer name %2").arg(nearName, farName),
        QStringLiteral("ip link set %1 netns %2").arg(farName).arg(tid),
        QStringLiteral("ip addr add %1/24 brd + dev %2").arg(nearIp, nearName),
        QStringLiteral("ip link set %1 up").arg(nearName),
        QStringLiteral("nsenter --net=%1 ip link set lo up").arg(ns),
        QStringLiteral("nsenter --net=%1 ip addr add %2/24 brd + dev %3").arg(ns, farIp, farName),
        QStringLiteral("nsenter --net=%1 ip link set %2 up").arg(ns, farName),
    };
    for (const QString &cmd : setup)
        if (run(cmd) != 0)
            return QStringLiteral("cannot set up the test network (%1)").arg(cmd);
    return QString();
}

// The simulated switcher on the far end of such a network.
class FarSwitcher
{
public:
    // Empty on success, else why the network could not be made.
    QString setUp(const QString &subnet, const QString &nearName, const QString &farName)
    {
        const QString why = makeFarNetwork(peer, subnet, nearName, farName, sim::SimDeviceModel::make(16, 16));
        if (!why.isEmpty())
            return why;
        nearIp = subnet + QStringLiteral(".1");
        farIp = subnet + QStringLiteral(".2");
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
