#include "link/transport/SwitcherLink.h"
#include "link/state/write/DeviceRecord.h"

#include "link/state/DeviceState.h"

#include "link/transport/LinkLog.h"
#include "link/transport/ServiceSerialPort.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceUdp.h"

#include <QList>
#include <QThread>
#include <QTimer>

#include <atomic>

bool stopTransportThread(QThread &thread, unsigned long waitMs)
{
    if (!thread.isRunning())
        return true;
    thread.quit();
    if (thread.wait(waitMs))
        return true;
    qCWarning(lcLink) << "transport thread still busy after" << waitMs << "ms; waiting for it to finish";
    thread.wait();
    return false;
}

namespace {
// The link state (the values of LinkState). Written only here, by
// SwitcherLink in the GUI thread; read anywhere through LinkStatus.
std::atomic<int> linkState{int(LinkState::None)};

// The links that exist, oldest first (GUI thread); the newest is the one
// that wake asks to send, and wakePending says whether its request is
// already on its way.
QList<SwitcherLink *> &livingLinks()
{
    static QList<SwitcherLink *> links;
    return links;
}
std::atomic<SwitcherLink *> wakeTarget{nullptr};
std::atomic<bool> wakePending{false};

void retarget()
{
    wakePending.store(false);
    wakeTarget.store(livingLinks().isEmpty() ? nullptr : livingLinks().last());
}

void stopThread(QPointer<QThread> &thread)
{
    if (thread)
        stopTransportThread(*thread);
    thread = nullptr;
}

// Puts a fresh service into a fresh thread and starts it: the service goes
// when the thread finishes, the thread object after it.
template <class Service>
QThread *startServiceThread(QObject *owner, Service *service, const char *name)
{
    auto *thread = new QThread(owner);
    thread->setObjectName(QLatin1String(name));
    service->attachToThread(thread);
    QObject::connect(thread, &QThread::finished, service, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

// Passes a service's signal on as one of the link's own, but only while the
// service's link generation is still the current one.
template <class Service, class... Args>
void relay(SwitcherLink *link, quint32 generation, Service *service, void (Service::*from)(Args...),
           void (SwitcherLink::*to)(Args...))
{
    QObject::connect(service, from, link, [link, generation, to](Args... args) {
        if (generation == link->generation())
            (link->*to)(args...);
    });
}
}

SwitcherLink::SwitcherLink(QObject *parent) : QObject(parent)
{
    dropReport_ = new QTimer(this);
    dropReport_->setInterval(kDropReportMs);
    connect(dropReport_, &QTimer::timeout, this, &SwitcherLink::reportDrops);
    dropReport_->start();
    livingLinks().append(this);
    retarget();
    // No device yet: the pages, made after the link, start at 16 x 16.
    record::setStartCounts();
}

void SwitcherLink::reportDrops()
{
    const quint64 count =
        serialPortQueues.takeDroppedCount() + tcpClientQueues.takeDroppedCount() + udpQueues.takeDroppedCount();
    if (count > 0)
        emit framesDropped(count);
}

SwitcherLink::~SwitcherLink()
{
    livingLinks().removeOne(this);
    retarget();
    disconnectLink();
    stopThread(udpThread_);
}

LinkState LinkStatus::state() { return LinkState(linkState.load()); }

void SwitcherLink::setState(LinkState state)
{
    linkState.store(int(state));
}

void SwitcherLink::startModuleLink()
{
    if (udp_)
        return;
    udp_ = new ServiceUdp(udpQueues);
    ServiceUdp *udp = udp_;
    connect(udp, &ServiceUdp::SGL_UpdateRecvData_Udp, this, &SwitcherLink::moduleFramesReady);
    connect(udp, &ServiceUdp::SGL_UpdateSendData_Udp, this, &SwitcherLink::frameSent);
    connect(udp, &ServiceUdp::SGL_WaitReplyTimeout_Udp, this, &SwitcherLink::replyTimedOut);
    udpThread_ = startServiceThread(this, udp, "module link");
    QMetaObject::invokeMethod(udp, &ServiceUdp::SLT_SyncConnect_Udp, Qt::QueuedConnection);
}

void SwitcherLink::startOverModuleLink(bool broadcast, const QString &moduleAddress)
{
    if (udp_)
        QMetaObject::invokeMethod(
            udp_, [udp = udp_.data(), broadcast, moduleAddress] { udp->SLT_Startover_Udp(broadcast, moduleAddress); },
            Qt::QueuedConnection);
}

void SwitcherLink::connectSerial(const QString &name, const QString &baudRate, const QString &dataBits,
                                 const QString &parity, const QString &stopBits, const QString &flowControl)
{
    if (state() != LinkState::None)
        return;
    ++generation_;
    const quint32 generation = generation_;
    setState(LinkState::Serial);
    auto *serial = new ServiceSerialPort(serialPortQueues);
    serial_ = serial;
    connect(serial, &ServiceSerialPort::SGL_ConnectStatus_SerialPort, this, [this, generation](bool ok, int code) {
        connectResult(generation, ok, code, &SwitcherLink::serialConnectResult);
    });
    relay(this, generation, serial, &ServiceSerialPort::SGL_UpdateRecvData_SerialPort,
          &SwitcherLink::switcherFramesReady);
    relay(this, generation, serial, &ServiceSerialPort::SGL_UpdateSendData_SerialPort, &SwitcherLink::frameSent);
    relay(this, generation, serial, &ServiceSerialPort::SGL_WaitReplyTimeout_SerialPort,
          &SwitcherLink::replyTimedOut);
    serialThread_ = startServiceThread(this, serial, "serial link");
    QMetaObject::invokeMethod(
        serial,
        [serial, name, baudRate, dataBits, parity, stopBits, flowControl] {
            serial->SLT_SyncConnect_SerialPort(name, baudRate, dataBits, parity, stopBits, flowControl);
        },
        Qt::QueuedConnection);
}

void SwitcherLink::connectTcp(const QString &localIp, const QString &remoteIp, const QString &remotePort)
{
    if (state() != LinkState::None)
        return;
    ++generation_;
    const quint32 generation = generation_;
    setState(LinkState::Tcp);
    auto *tcp = new ServiceTcpClient(tcpClientQueues);
    tcp_ = tcp;
    connect(tcp, &ServiceTcpClient::SGL_ConnectStatus_TcpClient, this, [this, generation](bool ok, int code) {
        connectResult(generation, ok, code, &SwitcherLink::tcpConnectResult);
    });
    relay(this, generation, tcp, &ServiceTcpClient::SGL_ReConnectStatus_TcpClient, &SwitcherLink::tcpReconnectResult);
    relay(this, generation, tcp, &ServiceTcpClient::SGL_UpdateRecvData_TcpClient, &SwitcherLink::switcherFramesReady);
    relay(this, generation, tcp, &ServiceTcpClient::SGL_UpdateSendData_TcpClient, &SwitcherLink::frameSent);
    relay(this, generation, tcp, &ServiceTcpClient::SGL_WaitReplyTimeout_TcpClient, &SwitcherLink::replyTimedOut);
    tcpThread_ = startServiceThread(this, tcp, "tcp link");
    QMetaObject::invokeMethod(
        tcp, [tcp, localIp, remoteIp, remotePort] { tcp->SLT_SyncConnect_TcpClient(localIp, remoteIp, remotePort); },
        Qt::QueuedConnection);
}

void SwitcherLink::connectResult(quint32 generation, bool ok, int code, void (SwitcherLink::*result)(bool, int))
{
    if (generation != generation_) {
        return;
    }
    // The connect page hears first (it asks the device who it is); whoever
    // hears of the result may have closed the link meanwhile.
    emit(this->*result)(ok, code);
    if (ok && generation == generation_ && state() != LinkState::None)
        emit linkStatusChanged(true);
}

void SwitcherLink::disconnectLink()
{
    // The service's disconnect slot runs in its thread as the thread ends;
    // whatever is still queued is dropped with the queues, and the service
    // goes with its thread. Reports on their way belong to a generation that
    // is no longer current.
    ++generation_;
    stopThread(tcpThread_);
    stopThread(serialThread_);
    tcp_ = nullptr;
    serial_ = nullptr;
    tcpClientQueues.close();
    serialPortQueues.close();
    setState(LinkState::None);
}

void SwitcherLink::closeLink()
{
    disconnectLink();
    record::resetDeviceState();
    record::linkWentDown();
    emit linkStatusChanged(false);
}

void SwitcherLink::requestSend()
{
    switch (state()) {
    case LinkState::Tcp:
        if (tcp_)
            QMetaObject::invokeMethod(tcp_, &ServiceTcpClient::SLT_RealSendData_TcpClient, Qt::QueuedConnection);
        break;
    case LinkState::Serial:
        if (serial_)
            QMetaObject::invokeMethod(serial_, &ServiceSerialPort::SLT_RealSendData_SerialPort, Qt::QueuedConnection);
        break;
    case LinkState::None:
        break;
    }
    if (udp_)
        QMetaObject::invokeMethod(udp_, &ServiceUdp::SLT_RealSendData_Udp, Qt::QueuedConnection);
}

void SwitcherLink::wake()
{
    SwitcherLink *link = wakeTarget.load();
    if (!link || wakePending.exchange(true))
        return;
    // Cleared before the request goes out: a command queued from here on
    // finds no request pending and asks again.
    QMetaObject::invokeMethod(
        link,
        [link] {
            wakePending.store(false);
            link->requestSend();
        },
        Qt::QueuedConnection);
}

void SwitcherLink::setSentEchoes(bool on)
{
    serialPortQueues.setSentEchoes(on);
    tcpClientQueues.setSentEchoes(on);
}

int SwitcherLink::takeSwitcherFrames(std::deque<QueueNode> &out, int max, bool &more)
{
    more = false;
    TransportQueues *q = activeSwitcherQueues();
    return q ? q->tryTakeReceived(out, max, more) : 0;
}

bool SwitcherLink::queueRawFrame(const QByteArray &bytes)
{
    TransportQueues *q = activeSwitcherQueues();
    if (!q)
        return false;
    q->enqueue(TransportQueues::List::Send, reinterpret_cast<const quint8 *>(bytes.constData()),
               quint32(bytes.size()), nullptr, 0);
    wake();
    return true;
}

int SwitcherLink::pendingSends()
{
    TransportQueues *q = activeSwitcherQueues();
    return q ? q->sendCount() : 0;
}

int SwitcherLink::takeModuleFrames(std::deque<QueueNode> &out, int max, bool &more)
{
    return udpQueues.tryTakeReceived(out, max, more);
}

bool SwitcherLink::isModuleRunning() const { return udpThread_ && udpThread_->isRunning(); }
