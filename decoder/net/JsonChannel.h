#pragma once

// The preview page's socket for the boxes' JSON messages (UDP port 6004):
// it sends the page's and its dialogs' commands and receives the replies of
// the one box the page works with. Datagrams from any other address are
// refused before they are looked at and counted in the log once a second.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>

class CountLog;
class DatagramReader;
class QUdpSocket;

class JsonChannel : public QObject
{
    Q_OBJECT
public:
    // Received datagrams printed to the debug stream per second at most; the
    // rest are counted.
    static constexpr int kPrintedPerSecond = 20;

    explicit JsonChannel(QObject *parent = nullptr);

    // Writes the object as one datagram to port 6004 of the box; a text that
    // is no valid IPv4 address sends nothing. False when nothing was sent.
    bool send(const QJsonObject &object, const QString &boxIp);
    // The same from any socket (the editors send from sockets of their own).
    static bool sendJson(QUdpSocket *socket, const QJsonObject &object, const QString &boxIp);

    // The box whose replies are taken (from any of its ports); a null
    // address takes none.
    void setPeer(const QHostAddress &box);
    QHostAddress peer() const { return peer_; }

    bool isBound() const;
    // Datagrams taken off the socket, and those of them refused for their
    // sender, since the channel was made.
    quint64 readTotal() const;
    quint64 refusedTotal() const;

signals:
    // One datagram from the peer, with its sender, for each datagram.
    void datagramReceived(const QByteArray &datagram, const QHostAddress &sender);

private:
    void take(const QByteArray &datagram, const QHostAddress &sender);

    QUdpSocket *socket_;
    DatagramReader *reader_ = nullptr;
    CountLog *refused_;
    CountLog *unprinted_;
    QHostAddress peer_;
    quint32 peerIPv4_ = 0;
    QElapsedTimer printSecond_;
    int printed_ = 0;
};
