#pragma once

#include "link/transport/CommandQueue.h"
#include "link/transport/Framer.h"
#include "link/transport/SendCycle.h"

#include <QObject>
#include <QSerialPort>

#include <atomic>

class QThread;

// The switcher over a serial port. Lives in its own thread: the port and the
// timers are made by the connect slot, in that thread, and deleted by the
// disconnect slot, which runs when the thread finishes.
class ServiceSerialPort : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    explicit ServiceSerialPort(TransportQueues &queues = serialPortQueues, QObject *parent = nullptr);
    ~ServiceSerialPort() override;

    // Moves the service into its thread and runs the disconnect when the
    // thread finishes (directly, in that thread).
    void attachToThread(QThread *thread);

    bool isConnected() const { return connectedFlag_.load(); }
    int lastErrorCode() const { return lastError_.load(); }

signals:
    void SGL_TryCheckSend();
    void SGL_UpdateRecvData_SerialPort();
    void SGL_UpdateSendData_SerialPort(QByteArray bytes);
    void SGL_ConnectStatus_SerialPort(bool ok, int code);
    void SGL_WaitReplyTimeout_SerialPort(QByteArray bytes);

public slots:
    void SLT_MatchTimer_Timeout();
    void SLT_WaitTimer_Timeout();
    void SLT_SerialPortError(QSerialPort::SerialPortError error);
    // Port name ("ttyUSB0" or a full path such as "/dev/pts/7"), then the
    // decimal texts of the baud rate and of the QSerialPort data-bits,
    // parity, stop-bits and flow-control values.
    void SLT_SyncConnect_SerialPort(QString name, QString baudRate, QString dataBits, QString parity,
                                    QString stopBits, QString flowControl);
    void SLT_SyncDisconnect_SerialPort();
    void SLT_RealSendData_SerialPort();
    void SLT_RealRecvData_SerialPort();

private:
    void deleteLink();

    TransportQueues &queues_;
    SendCycle cycle_;
    Framer framer_;
    QSerialPort *serialPort_ = nullptr;
    quint8 connectResult_ = 0;
    std::atomic<bool> connectedFlag_{false};
    std::atomic<int> lastError_{255};
};
