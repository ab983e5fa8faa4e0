#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>

class QUdpSocket;

namespace simdecoder {

// One datagram that reached the box's JSON port.
struct ReceivedDatagram
{
    QByteArray bytes;
    QJsonObject object; // empty when the bytes were no JSON object
    QHostAddress sender;
    quint16 senderPort = 0;
};

// The box's JSON port (UDP 6004) as a recorder: keeps every datagram in
// arrival order and answers nothing.
class SimJsonRecorder : public QObject
{
    Q_OBJECT
public:
    explicit SimJsonRecorder(QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port = 6004);
    quint16 port() const;

    const QList<ReceivedDatagram> &datagrams() const { return datagrams_; }
    // The "cmd" of every datagram so far, in order.
    QStringList commands() const;
    void clear() { datagrams_.clear(); }

signals:
    void datagramReceived();

private:
    void onReadyRead();
    QUdpSocket *socket_ = nullptr;
    QList<ReceivedDatagram> datagrams_;
};

} // namespace simdecoder
