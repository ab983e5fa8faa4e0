#include "decoder/net/JsonChannel.h"

#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/JsonMessages.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

JsonChannel::JsonChannel(QObject *parent) : QObject(parent), socket_(new QUdpSocket(this))
{
    // IPv4 only: a dual-stack socket reports senders as ::ffff:a.b.c.d, which
    // would never equal the box's address.
    if (!socket_->bind(QHostAddress::AnyIPv4, boxjson::kPort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        qDebug() << "json socket bind failed:" << socket_->errorString();
    connect(socket_, &QUdpSocket::readyRead, this, &JsonChannel::recvjson);
}

bool JsonChannel::isBound() const { return socket_->state() == QAbstractSocket::BoundState; }

bool JsonChannel::send(const QJsonObject &object, const QString &boxIp) { return sendJson(socket_, object, boxIp); }

bool JsonChannel::sendJson(QUdpSocket *socket, const QJsonObject &object, const QString &boxIp)
{
    const QByteArray text = encodeJsonDatagram(object);
    qDebug().noquote() << redactUrlCredentials(QString::fromUtf8(text));
    if (!socket || !isValidIPv4(boxIp))
        return false;
    return socket->writeDatagram(text, QHostAddress(boxIp), boxjson::kPort) == text.size();
}

void JsonChannel::recvjson()
{
    // Every pending datagram, each handled on its own: a burst of replies
    // must not leave datagrams waiting for a readyRead that never comes.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        if (!d.isValid())
            break;
        qDebug() << "recvjson";
        qDebug().noquote() << redactUrlCredentials(QString::fromUtf8(d.data()));
        emit datagramReceived(d.data(), d.senderAddress());
    }
}
