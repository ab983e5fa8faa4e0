/*
 * Exchanges JSON datagrams with one box over a single UDP socket. Incoming datagrams pass through
 * the reader's sender check, which compares them with the address set by setPeer, and those
 * accepted go to take, which logs them within a limit and emits every one. Sending does not depend
 * on the peer: send takes its own target address, so setPeer must have been called before replies
 * to it are let through.
 */
#include "decoder/net/JsonChannel.h"
#include "decoder/protocol/DecoderLog.h"

#include "decoder/net/DatagramReader.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/JsonMessages.h"

#include <QDebug>
#include <QUdpSocket>

JsonChannel::JsonChannel(QObject *parent)
    : QObject(parent), socket_(new QUdpSocket(this)),
      refused_(new CountLog(QStringLiteral("json channel: %1 datagram(s) from other senders dropped"), this)),
      unprinted_(new CountLog(QStringLiteral("json channel: %1 received datagram(s) not printed"), this))
{
    // IPv4 only: a dual-stack socket reports senders as ::ffff:a.b.c.d, which
    // would never equal the box's address.
    if (!socket_->bind(QHostAddress::AnyIPv4, boxjson::kPort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        qCDebug(lcBoxNet) << "json socket bind failed:" << socket_->errorString();
    reader_ = new DatagramReader(
        socket_,
        [this](const QHostAddress &sender) {
            // Zero stands for no peer, so it is tested by itself: without that, a sender of 0
            // would match an unset peer.
            bool ok = false;
            const quint32 from = sender.toIPv4Address(&ok);
            return ok && peerIPv4_ != 0 && from == peerIPv4_;
        },
        [this](const QByteArray &datagram, const QHostAddress &sender) { take(datagram, sender); }, refused_);
    printSecond_.start();
}

bool JsonChannel::isBound() const { return socket_->state() == QAbstractSocket::BoundState; }

quint64 JsonChannel::readTotal() const { return reader_->readTotal(); }

quint64 JsonChannel::refusedTotal() const { return refused_->total(); }

void JsonChannel::setPeer(const QHostAddress &box)
{
    bool ok = false;
    const quint32 v4 = box.toIPv4Address(&ok);
    // Rebuilding the address from its 32-bit value drops an IPv6-mapped form, so peer_ and
    // peerIPv4_ hold the same plain IPv4 address or are both empty.
    peer_ = ok ? QHostAddress(v4) : QHostAddress();
    peerIPv4_ = ok ? v4 : 0;
}

bool JsonChannel::send(const QJsonObject &object, const QString &boxIp) { return sendJson(socket_, object, boxIp); }

bool JsonChannel::sendJson(QUdpSocket *socket, const QJsonObject &object, const QString &boxIp)
{
    // The text is logged before the checks, so a message that is then not sent shows up in the log
    // too.
    const QByteArray text = encodeJsonDatagram(object);
    qCDebug(lcBoxJson).noquote() << redactUrlCredentials(QString::fromUtf8(text));
    if (!socket || !isValidIPv4(boxIp))
        return false;
    return socket->writeDatagram(text, QHostAddress(boxIp), boxjson::kPort) == text.size();
}

void JsonChannel::take(const QByteArray &datagram, const QHostAddress &sender)
{
    // A box that answers in a stream would otherwise write a line each to a
    // stream that may block.
    if (printSecond_.elapsed() >= 1000) {
        printSecond_.restart();
        printed_ = 0;
    }
    // The limit touches the log only. If 25 datagrams come within one window, 20 are printed, 5
    // are added to unprinted_ and all 25 are emitted.
    if (printed_ < kPrintedPerSecond) {
        ++printed_;
        qCDebug(lcBoxJson).noquote() << "recvjson" << redactUrlCredentials(QString::fromUtf8(datagram));
    } else {
        unprinted_->add();
    }
    emit datagramReceived(datagram, sender);
}
