/*
 * Encodes a JSON object and sends it to one box as a single datagram, logging the text together
 * with the outcome.
 */
#include "decoder/net/OsdJsonSender.h"
#include "decoder/protocol/DecoderLog.h"

#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/OsdMessages.h"

#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>

bool sendOsdJson(const QJsonObject &object, const QString &address)
{
    if (!isValidIPv4(address)) {
        qCDebug(lcBoxNet) << "sendOsdJson: not a box address" << address;
        return false;
    }
    const QByteArray bytes = osdmsg::encode(object);
    QUdpSocket socket;
    const qint64 n = socket.writeDatagram(bytes, QHostAddress(address), osdmsg::kJsonPort);
    qCDebug(lcBoxJson) << "sendOsdJson" << address << bytes << (n == bytes.size() ? "sent" : "failed");
    // A failed write returns -1, which never equals the size, so one comparison covers both an
    // error and a short write.
    return n == bytes.size();
}
