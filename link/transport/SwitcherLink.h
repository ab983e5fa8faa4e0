#pragma once

#include "link/transport/CommandQueue.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

class QThread;
class QTimer;
class ServiceSerialPort;
class ServiceTcpClient;
class ServiceUdp;

// How long a stop waits before it says that the thread is slow to finish.
constexpr unsigned long kTransportStopWaitMs = 2000;

// Asks the thread to finish and waits for it. A thread still busy after
// waitMs (a blocking connect, a slow device) is waited for until it has
// really finished: its service's objects must not be destroyed under it, and
// destroying a running thread ends the program. Returns whether the thread
// finished within waitMs.
bool stopTransportThread(QThread &thread, unsigned long waitMs = kTransportStopWaitMs);

// The one owner of the switcher link and of the network-module link. It is
// made after the application object and handed to the main window.
//
// Each connect builds a fresh service and a fresh thread for it; the service
// is deleted when its thread finishes, the thread object after that. The
// serial or TCP service exists only while its link is up, so a send request
// reaches only the active link (and the module link for module commands).
//
// It alone holds and writes the link state; pages read it through
// LinkStatus. The builders reach the link through queueSwitcherCommand and
// queueNetworkModuleCommand, the debug console and the peripheral page
// through queueRawFrame and pendingSends: thin entries over the queue records
// and the state this object keeps, never a queue of their own choosing.
// Every entry that queues a command wakes the link itself (wake): nobody
// else asks it to send.
//
// Every connect starts a new link generation. What a service reports (a
// connect result, a reply time-out, received frames) is delivered only while
// its generation is the current one: the reports of a link already given up
// are dropped.
class SwitcherLink : public QObject
{
    Q_OBJECT
public:
    explicit SwitcherLink(QObject *parent = nullptr);
    ~SwitcherLink() override;

    LinkState state() const { return LinkStatus::state(); }
    quint32 generation() const { return generation_; }

    // Starts the module link (UDP) unless it runs already.
    void startModuleLink();
    // Opens the serial link; the result comes with serialConnectResult.
    // Nothing happens while another link is up.
    void connectSerial(const QString &name, const QString &baudRate, const QString &dataBits,
                       const QString &parity, const QString &stopBits, const QString &flowControl);
    // Opens the TCP link; the result comes with tcpConnectResult.
    void connectTcp(const QString &localIp, const QString &remoteIp, const QString &remotePort);
    // Ends the active link: its thread is stopped and waited for, whatever it
    // had queued is dropped, and its later reports are ignored.
    void disconnectLink();
    // The operator's disconnect, a failed connect or a link found lost:
    // disconnectLink, then what the device reported is emptied and the
    // running EDID transfer and multi-panel batch end (resetDeviceState,
    // linkWentDown), before any page hears of it (linkStatusChanged(false)),
    // so that nothing is rebuilt from the old device's counts.
    void closeLink();

    // Re-targets the module link (broadcast, or one module address).
    void startOverModuleLink(bool broadcast, const QString &moduleAddress);

    // Asks the active switcher link and the module link to send what they
    // have queued. Links that are not up are not asked.
    void requestSend();
    // Called by the queue entries after every command they queue: asks the
    // program's link (of several, the newest) for one requestSend, queued to
    // it. A burst of commands queued before that request runs wakes the link
    // once; a command queued after it has run asks again. Nothing happens
    // without a link. GUI thread, as the queue entries.
    static void wake();

    // Queues bytes as they are (the operator's raw frame) on the active
    // switcher link's send list: no reply awaited, no gap. Returns false, and
    // queues nothing, without a link. The link's queues are process-wide, so
    // a page needs no link object for it.
    static bool queueRawFrame(const QByteArray &bytes);
    // Commands still waiting on the active switcher link's send list; 0
    // without a link.
    static int pendingSends();

    // When on, the switcher links put the echo of every frame they write on
    // their receive lists (see TransportQueues::setSentEchoes).
    void setSentEchoes(bool on);

    // One slice of the active switcher link's receive list, with the write
    // echoes in place: at most max entries, oldest first. Returns how many
    // were taken; more says whether the caller must come back for the rest
    // (see TransportQueues::tryTakeReceived). Nothing without a link.
    int takeSwitcherFrames(std::deque<QueueNode> &out, int max, bool &more);
    int takeModuleFrames(std::deque<QueueNode> &out, int max, bool &more);

    // How often dropped received frames are reported at most.
    static constexpr int kDropReportMs = 1000;

    // Whether the module link's service and thread exist and run.
    bool isModuleRunning() const;

signals:
    // The link's own word on its state, for the pages: true once the
    // transport has really opened (after its connect result), false when
    // closeLink has closed it.
    void linkStatusChanged(bool up);
    void serialConnectResult(bool ok, int code);
    void tcpConnectResult(bool ok, int code);
    // A lost TCP link found at a send, and whether it came back.
    void tcpReconnectResult(bool ok);
    void switcherFramesReady();
    void moduleFramesReady();
    void frameSent(QByteArray frame);
    void replyTimedOut(QByteArray frame);
    // Received frames dropped since the last report because a receive list
    // was full (the device sends faster than the program decodes). At most
    // once per kDropReportMs.
    void framesDropped(quint64 count);

private:
    void reportDrops();
    // Delivers a service's connect result of that generation, then announces
    // the link up when it opened and is still the current one.
    void connectResult(quint32 generation, bool ok, int code, void (SwitcherLink::*result)(bool, int));
    void setState(LinkState state);

    quint32 generation_ = 0;
    QPointer<ServiceSerialPort> serial_;
    QPointer<ServiceTcpClient> tcp_;
    QPointer<ServiceUdp> udp_;
    QPointer<QThread> serialThread_;
    QPointer<QThread> tcpThread_;
    QPointer<QThread> udpThread_;
    QTimer *dropReport_ = nullptr;
};
