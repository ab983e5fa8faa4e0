#include "SimJsonRecorder.h"

#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QStringList>
#include <QUdpSocket>

namespace simdecoder {

SimJsonRecorder::SimJsonRecorder(QObject *parent) : QObject(parent), socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &SimJsonRecorder::onReadyRead);
}

bool SimJsonRecorder::listen(const QHostAddress &address, quint16 port)
{
    // Shared: the program's preview page holds 0.0.0.0:6004 (shared) in any
    // test that builds the main window, and a socket on one address of the
    // same port is refused next to it unless both share.
    return socket_->bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

quint16 SimJsonRecorder::port() const
{
    return socket_->localPort();
}

QStringList SimJsonRecorder::commands() const
{
    QStringList out;
    for (const ReceivedDatagram &d : datagrams_)
        out << d.object.value(QStringLiteral("cmd")).toString();
    return out;
}

void SimJsonRecorder::onReadyRead()
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram dg = socket_->receiveDatagram();
        ReceivedDatagram r;
        r.bytes = dg.data();
        r.sender = dg.senderAddress();
        r.senderPort = quint16(dg.senderPort());
        const QJsonDocument doc = QJsonDocument::fromJson(r.bytes);
        if (doc.isObject())
            r.object = doc.object();
        datagrams_.append(r);
        emit datagramReceived();
    }
}

} // namespace simdecoder
