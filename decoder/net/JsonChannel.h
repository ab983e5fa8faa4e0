#pragma once

// The preview page's socket for the boxes' JSON messages (UDP port 6004):
// it sends the page's and its dialogs' commands and receives every reply.

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>

class QUdpSocket;

class JsonChannel : public QObject
{
    Q_OBJECT
public:
    explicit JsonChannel(QObject *parent = nullptr);

    // Writes the object as one datagram to port 6004 of the box; a text that
    // is no valid IPv4 address sends nothing. False when nothing was sent.
    bool send(const QJsonObject &object, const QString &boxIp);
    // The same from any socket (the editors send from sockets of their own).
    static bool sendJson(QUdpSocket *socket, const QJsonObject &object, const QString &boxIp);

    bool isBound() const;

signals:
    // One received datagram with its sender, for each datagram.
    void datagramReceived(const QByteArray &datagram, const QHostAddress &sender);

private slots:
    void recvjson();

private:
    QUdpSocket *socket_;
};
