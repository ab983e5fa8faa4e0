#include "link/transport/ServiceSerialPort.h"

#include <QThread>

ServiceSerialPort::ServiceSerialPort(TransportQueues &q, QObject *parent)
    : QObject(parent), queues(q), cycle(q)
{
    cycle.hooks.write = [this](const QByteArray &bytes) {
        if (serialPort && serialPort->isOpen())
            serialPort->write(bytes);
    };
    cycle.hooks.sent = [this](const QByteArray &bytes) { emit SGL_UpdateSendData_SerialPort(bytes); };
    cycle.hooks.received = [this] { emit SGL_UpdateRecvData_SerialPort(); };
    cycle.hooks.timedOut = [this](const QByteArray &bytes) { emit SGL_WaitReplyTimeout_SerialPort(bytes); };
    cycle.hooks.tryCheckSend = [this] { emit SGL_TryCheckSend(); };
}

ServiceSerialPort::~ServiceSerialPort()
{
    // Only reached once the thread has finished; its disconnect has run then.
    delete serialPort;
    queues.close();
}

void ServiceSerialPort::attachToThread(QThread *thread)
{
    moveToThread(thread);
    connect(thread, &QThread::finished, this, &ServiceSerialPort::SLT_SyncDisconnect_SerialPort,
            Qt::DirectConnection);
}

void ServiceSerialPort::SLT_MatchTimer_Timeout() { cycle.matchTimeout(); }
void ServiceSerialPort::SLT_WaitTimer_Timeout() { cycle.waitTimeout(); }

void ServiceSerialPort::SLT_SerialPortError(QSerialPort::SerialPortError error)
{
    lastError.store(int(error));
}

void ServiceSerialPort::deleteLink()
{
    if (serialPort) {
        serialPort->disconnect(this);
        delete serialPort;
        serialPort = nullptr;
    }
    cycle.stop();
}

void ServiceSerialPort::SLT_SyncConnect_SerialPort(QString name, QString baudRate, QString dataBits,
                                                   QString parity, QString stopBits, QString flowControl)
{
    if (connectedFlag.load()) // a second connect on an open link changes nothing
        return;
    connectResult = 0;
    deleteLink();

    serialPort = new QSerialPort;
    // Bounded like the TCP link's: a flooding device is held back, and each
    // read stays short.
    serialPort->setReadBufferSize(kReadBufferBytes);
    connect(serialPort, &QSerialPort::errorOccurred, this, &ServiceSerialPort::SLT_SerialPortError);
    connect(serialPort, &QSerialPort::readyRead, this, &ServiceSerialPort::SLT_RealRecvData_SerialPort);
    connect(this, &ServiceSerialPort::SGL_TryCheckSend, this, &ServiceSerialPort::SLT_RealSendData_SerialPort,
            Qt::UniqueConnection);

    // A plain name is looked up below /dev, a full path is taken as it is.
    serialPort->setPortName(name);
    connectResult = serialPort->open(QIODevice::ReadWrite) ? 1 : 0;
    if (!connectResult) {
        deleteLink();
        queues.close(); // nothing queued before a failed connect is sent later
        emit SGL_ConnectStatus_SerialPort(false, 3);
        return;
    }
    bool ok = false;
    const int baud = baudRate.toInt(&ok);
    if (ok)
        serialPort->setBaudRate(baud);
    const int bits = dataBits.toInt(&ok);
    if (ok)
        serialPort->setDataBits(QSerialPort::DataBits(bits));
    const int par = parity.toInt(&ok);
    if (ok)
        serialPort->setParity(QSerialPort::Parity(par));
    const int stop = stopBits.toInt(&ok);
    if (ok)
        serialPort->setStopBits(QSerialPort::StopBits(stop));
    const int flow = flowControl.toInt(&ok);
    if (ok)
        serialPort->setFlowControl(QSerialPort::FlowControl(flow));

    cycle.start();
    connect(cycle.matchTimer, &QTimer::timeout, this, &ServiceSerialPort::SLT_MatchTimer_Timeout);
    connect(cycle.waitTimer, &QTimer::timeout, this, &ServiceSerialPort::SLT_WaitTimer_Timeout);
    queues.open();
    framer.reset();
    lastError.store(255);
    connectedFlag.store(true);
    emit SGL_ConnectStatus_SerialPort(true, 0);
}

void ServiceSerialPort::SLT_SyncDisconnect_SerialPort()
{
    if (connectedFlag.exchange(false) && serialPort) {
        serialPort->clear();
        serialPort->close();
    }
    deleteLink();
    framer.reset();
    queues.close();
}

void ServiceSerialPort::SLT_RealSendData_SerialPort()
{
    cycle.sendAttempt();
}

void ServiceSerialPort::SLT_RealRecvData_SerialPort()
{
    if (!connectedFlag.load() || !serialPort)
        return;
    const QByteArray chunk = serialPort->readAll();
    SendCycle::Busy busy(cycle);
    framer.feed(reinterpret_cast<const quint8 *>(chunk.constData()), quint32(chunk.size()),
                [this](const quint8 *frame, quint32 n) { cycle.handleFrame(frame, n); });
}
