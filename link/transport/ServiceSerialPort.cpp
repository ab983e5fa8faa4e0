/*
 * Runs the serial link in its own thread. Bytes read from the port are cut into frames and handed
 * to the send cycle, which puts them on the receive list and decides when the next command is
 * written. The cycle's hooks come out as this object's signals, and SGL_TryCheckSend also leads
 * back to the send slot, so a finished command starts the next. Each connect builds the port and
 * timers anew; the disconnect deletes them and closes the queues.
 */
#include "link/transport/ServiceSerialPort.h"

#include <QThread>

ServiceSerialPort::ServiceSerialPort(TransportQueues &q, QObject *parent)
    : QObject(parent), queues_(q), cycle_(q)
{
    cycle_.hooks.write = [this](const QByteArray &bytes) {
        if (serialPort_ && serialPort_->isOpen())
            serialPort_->write(bytes);
    };
    cycle_.hooks.sent = [this](const QByteArray &bytes) { emit SGL_UpdateSendData_SerialPort(bytes); };
    cycle_.hooks.received = [this] { emit SGL_UpdateRecvData_SerialPort(); };
    cycle_.hooks.timedOut = [this](const QByteArray &bytes) { emit SGL_WaitReplyTimeout_SerialPort(bytes); };
    cycle_.hooks.tryCheckSend = [this] { emit SGL_TryCheckSend(); };
}

ServiceSerialPort::~ServiceSerialPort()
{
    // Only reached once the thread has finished; its disconnect has run then.
    delete serialPort_;
    queues_.close();
}

void ServiceSerialPort::attachToThread(QThread *thread)
{
    moveToThread(thread);
    // Direct, because the thread's event loop has already ended when finished is emitted and a
    // queued call would not be delivered.
    connect(thread, &QThread::finished, this, &ServiceSerialPort::SLT_SyncDisconnect_SerialPort,
            Qt::DirectConnection);
}

void ServiceSerialPort::SLT_MatchTimer_Timeout() { cycle_.matchTimeout(); }
void ServiceSerialPort::SLT_WaitTimer_Timeout() { cycle_.waitTimeout(); }

void ServiceSerialPort::SLT_SerialPortError(QSerialPort::SerialPortError error)
{
    lastError_.store(int(error));
}

void ServiceSerialPort::deleteLink()
{
    if (serialPort_) {
        // Cut off first, so that nothing the port emits while it is being destroyed reaches the
        // slots.
        serialPort_->disconnect(this);
        delete serialPort_;
        serialPort_ = nullptr;
    }
    cycle_.stop();
}

void ServiceSerialPort::SLT_SyncConnect_SerialPort(QString name, QString baudRate, QString dataBits,
                                                   QString parity, QString stopBits, QString flowControl)
{
    if (connectedFlag_.load()) // a second connect on an open link changes nothing
        return;
    connectResult_ = 0;
    deleteLink();

    serialPort_ = new QSerialPort;
    // Bounded like the TCP link's: a flooding device is held back, and each
    // read stays short.
    serialPort_->setReadBufferSize(kReadBufferBytes);
    connect(serialPort_, &QSerialPort::errorOccurred, this, &ServiceSerialPort::SLT_SerialPortError);
    connect(serialPort_, &QSerialPort::readyRead, this, &ServiceSerialPort::SLT_RealRecvData_SerialPort);
    // Both ends are this object, so the connection outlives the port; without UniqueConnection
    // each reconnect would add another send attempt per signal.
    connect(this, &ServiceSerialPort::SGL_TryCheckSend, this, &ServiceSerialPort::SLT_RealSendData_SerialPort,
            Qt::UniqueConnection);

    // A plain name is looked up below /dev, a full path is taken as it is.
    serialPort_->setPortName(name);
    connectResult_ = serialPort_->open(QIODevice::ReadWrite) ? 1 : 0;
    if (!connectResult_) {
        deleteLink();
        queues_.close(); // nothing queued before a failed connect is sent later
        emit SGL_ConnectStatus_SerialPort(false, 3);
        return;
    }
    // Text that is no decimal number leaves its setting untouched: "8" selects eight data bits,
    // "8N" is skipped.
    bool ok = false;
    const int baud = baudRate.toInt(&ok);
    if (ok)
        serialPort_->setBaudRate(baud);
    const int bits = dataBits.toInt(&ok);
    if (ok)
        serialPort_->setDataBits(QSerialPort::DataBits(bits));
    const int par = parity.toInt(&ok);
    if (ok)
        serialPort_->setParity(QSerialPort::Parity(par));
    const int stop = stopBits.toInt(&ok);
    if (ok)
        serialPort_->setStopBits(QSerialPort::StopBits(stop));
    const int flow = flowControl.toInt(&ok);
    if (ok)
        serialPort_->setFlowControl(QSerialPort::FlowControl(flow));

    // Must come before the two connects: deleteLink removed the old timers, and their connections
    // with them.
    cycle_.start();
    connect(cycle_.matchTimer, &QTimer::timeout, this, &ServiceSerialPort::SLT_MatchTimer_Timeout);
    connect(cycle_.waitTimer, &QTimer::timeout, this, &ServiceSerialPort::SLT_WaitTimer_Timeout);
    queues_.open();
    framer_.reset();
    // Back to the starting value, discarding an error recorded while the port was opened and set
    // up.
    lastError_.store(255);
    connectedFlag_.store(true);
    emit SGL_ConnectStatus_SerialPort(true, 0);
}

void ServiceSerialPort::SLT_SyncDisconnect_SerialPort()
{
    // The exchange lets only the first call clear and close the port; clear needs it still open.
    if (connectedFlag_.exchange(false) && serialPort_) {
        serialPort_->clear();
        serialPort_->close();
    }
    deleteLink();
    framer_.reset();
    queues_.close();
}

void ServiceSerialPort::SLT_RealSendData_SerialPort()
{
    // When the cycle signals from inside one of its handlers, this attempt is only noted and made
    // once the outermost handler ends.
    cycle_.sendAttempt();
}

void ServiceSerialPort::SLT_RealRecvData_SerialPort()
{
    if (!connectedFlag_.load() || !serialPort_)
        return;
    const QByteArray chunk = serialPort_->readAll();
    // Held for the whole chunk: if its first frame answers the command in flight, the next command
    // is not taken until the remaining frames are handled.
    SendCycle::Busy busy(cycle_);
    framer_.feed(reinterpret_cast<const quint8 *>(chunk.constData()), quint32(chunk.size()),
                [this](const quint8 *frame, quint32 n) { cycle_.handleFrame(frame, n); });
}
