#pragma once
// SimNetworkModule: a simulated serial-to-network module answering the UDP
// configuration protocol (requests FF LEN CMD payload SUM on port 1901).
//
//   0x01 search            -> 36-byte search answer (FF 24 ...)
//   0x03 read parameters   -> the 130-byte parameter block
//   0x04 save and restart  -> FF 01 04 'K'
//   0x05 write basic part  -> bytes 0..66 of the block replaced, FF 01 05 'K'
//   0x06 write port part   -> bytes 67..129 replaced, FF 01 06 'K'
//   0x0B factory settings  -> block rebuilt from the config, FF 01 0B restoreStatus
//
// Addressed commands (all but the search) are answered only when their MAC
// is the module's (bytes 53..58 of the block) and their 12-byte login (user,
// NUL, password, NUL; five characters each) matches the block's user and
// password, and only when the checksum is right. Every datagram is recorded.
// Answers go to the sender (unicast); setAnswerByBroadcast(true) also sends
// them to the broadcast address (use that only inside a network namespace).
//
// Create and use it in one thread; records() and block() lock and may be
// read from any thread.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QVector>

class QUdpSocket;

namespace sim {

struct SimNetworkModuleConfig {
    QByteArray mac = QByteArray::fromHex("001A2B3C4D5E");
    QByteArray name = "NetModule";            // at most 16 bytes
    bool staticAddress = true;
    QHostAddress ip = QHostAddress(QStringLiteral("192.168.1.20"));
    QHostAddress gateway = QHostAddress(QStringLiteral("192.168.1.1"));
    QHostAddress mask = QHostAddress(QStringLiteral("255.255.255.0"));
    QByteArray user = "admin", password = "admin";  // the module's factory login
    quint16 firmwareVersion = 300;
    quint16 upnpPort = 1900, httpPort = 80;
    quint16 deviceId = 1;
    quint8 deviceIdType = 0;
    quint32 baudRate = 115200;
    quint8 dataBits = 8, parity = 1, stopBits = 1, flowControl = 1;
    quint16 localPort = 2000, remotePort = 2001;
    QByteArray remoteHost = "192.168.1.100";
    quint8 optionBits = 0, workMode = 3;
    quint32 packLength = 1024;
    quint8 packTime = 10;
    quint8 connections = 0x41;                 // 4 server connections, style 0
    char restoreStatus = 'K';                  // 'E' makes the factory reset fail

    // The 130-byte parameter block these values give.
    QByteArray block() const;
};

struct SimDatagram {
    QByteArray bytes;
    qint64 arrivalNs = 0;
    QHostAddress from;
    quint16 fromPort = 0;
    bool checksumValid = false;
    bool addressedToUs = false;   // search, or MAC matched
    bool loginValid = false;      // search, or login matched
    bool answered = false;
};

class SimNetworkModule : public QObject {
    Q_OBJECT
public:
    explicit SimNetworkModule(const SimNetworkModuleConfig &config = SimNetworkModuleConfig(), QObject *parent = nullptr);

    // Binds the UDP socket (address reuse on, so several modules can share a port).
    bool bind(const QHostAddress &address = QHostAddress::AnyIPv4, quint16 port = 1901);
    quint16 port() const;

    void setAnswerByBroadcast(bool on, const QHostAddress &broadcast = QHostAddress::Broadcast);
    void setSilent(quint8 cmd, bool silent);  // record but do not answer this command
    void setConfig(const SimNetworkModuleConfig &config);  // also rebuilds the block

    QByteArray block() const;                 // the current 130-byte block
    QByteArray mac() const;                   // bytes 53..58 of the block
    QVector<SimDatagram> records() const;
    void clearRecords();
    qint64 nowNs() const;

    // The answer to one request datagram (empty when none), applying writes.
    QByteArray answer(const QByteArray &request, SimDatagram *info = nullptr);
    // The 36-byte search answer for the current block.
    QByteArray searchAnswer() const;

signals:
    void datagramReceived(const sim::SimDatagram &datagram);

private:
    void readPending();

    QUdpSocket *socket_ = nullptr;
    SimNetworkModuleConfig config_;
    QByteArray block_;
    bool broadcast_ = false;
    QHostAddress broadcastAddress_ = QHostAddress::Broadcast;
    QSet<int> silent_;
    mutable QMutex mutex_;
    QVector<SimDatagram> records_;
    QElapsedTimer clock_;
};

}  // namespace sim

Q_DECLARE_METATYPE(sim::SimDatagram)
