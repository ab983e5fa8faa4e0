/*
 * Plays a network module on UDP: readPending() takes each datagram, answer() checks it and acts on
 * it, and the result is recorded, signalled and then sent back. The state is block_, a 130-byte
 * settings image built from config_; requests read and overwrite it in place, while config_ keeps
 * the values a restore returns to. mutex_ covers config_, block_ and records_, so every path that
 * touches them takes it.
 */
#include "SimNetworkModule.h"

#include "SimFrames.h"

#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace sim {

namespace {

// The two halves written by commands 0x05 and 0x06 make up the block: 67 + 63 = 130.
constexpr int kBlockBytes = 130;
// User and password, each five characters padded with NUL and followed by one more NUL.
constexpr int kLoginBytes = 12;

void putLe(QByteArray &b, int pos, quint32 v, int size)
{
    for (int i = 0; i < size; ++i)
        b[pos + i] = char((v >> (8 * i)) & 0xFF);
}

// The block stores an IPv4 address as a little-endian number: the first
// octet is the last of the four bytes.
void putAddress(QByteArray &b, int pos, const QHostAddress &a)
{
    putLe(b, pos, a.toIPv4Address(), 4);
}

void putText(QByteArray &b, int pos, const QByteArray &text, int size)
{
    // Longer text is cut and shorter text padded with NUL; text that fills the field has no
    // terminator.
    for (int i = 0; i < size; ++i)
        b[pos + i] = i < text.size() ? text.at(i) : '\0';
}

QByteArray fiveChars(const QByteArray &b) { return b.left(5) + QByteArray(5 - qMin(5, b.size()), '\0'); }

}  // namespace

QByteArray SimNetworkModuleConfig::block() const
{
    QByteArray b(kBlockBytes, '\0');
    b[3] = char(staticAddress ? 0x80 : 0x00);
    putLe(b, 4, upnpPort, 2);
    putLe(b, 6, httpPort, 2);
    putAddress(b, 9, ip);
    putAddress(b, 13, gateway);
    putAddress(b, 17, mask);
    putText(b, 21, name, 16);
    // Five characters in a six-byte field leave the last byte NUL, matching the login that
    // answer() builds.
    putText(b, 37, user.left(5), 6);
    putText(b, 43, password.left(5), 6);
    putLe(b, 50, deviceId, 2);
    b[52] = char(deviceIdType);
    putText(b, 53, mac, 6);
    putLe(b, 67, baudRate, 4);
    b[71] = char(dataBits);
    b[72] = char(parity);
    b[73] = char(stopBits);
    b[74] = char(flowControl);
    putLe(b, 79, localPort, 2);
    putLe(b, 81, remotePort, 2);
    putText(b, 83, remoteHost, 30);
    b[117] = char(optionBits);
    b[118] = char(workMode);
    putLe(b, 119, packLength, 4);
    b[123] = char(packTime);
    b[125] = char(connections);
    return b;
}

SimNetworkModule::SimNetworkModule(const SimNetworkModuleConfig &config, QObject *parent)
    : QObject(parent), config_(config), block_(config.block())
{
    // Registered so that datagramReceived can carry the record through a queued connection to
    // another thread.
    qRegisterMetaType<sim::SimDatagram>("sim::SimDatagram");
    clock_.start();
}

bool SimNetworkModule::bind(const QHostAddress &address, quint16 port)
{
    // Calling bind() again replaces the socket, and its connection to readPending() goes with it.
    delete socket_;
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    connect(socket_, &QUdpSocket::readyRead, this, &SimNetworkModule::readPending);
    return true;
}

quint16 SimNetworkModule::port() const { return socket_ ? socket_->localPort() : 0; }

void SimNetworkModule::setAnswerByBroadcast(bool on, const QHostAddress &broadcast)
{
    broadcast_ = on;
    broadcastAddress_ = broadcast;
}

void SimNetworkModule::setSilent(quint8 cmd, bool silent)
{
    if (silent)
        silent_.insert(cmd);
    else
        silent_.remove(cmd);
}

void SimNetworkModule::setConfig(const SimNetworkModuleConfig &config)
{
    QMutexLocker l(&mutex_);
    config_ = config;
    // Rebuilding the block drops whatever earlier 0x05 and 0x06 requests wrote.
    block_ = config.block();
}

QByteArray SimNetworkModule::block() const { QMutexLocker l(&mutex_); return block_; }
// Read from the block, not from config_, because a 0x05 write covers bytes 53 to 58 and can change
// the address.
QByteArray SimNetworkModule::mac() const { QMutexLocker l(&mutex_); return block_.mid(53, 6); }
QVector<SimDatagram> SimNetworkModule::records() const { QMutexLocker l(&mutex_); return records_; }
void SimNetworkModule::clearRecords() { QMutexLocker l(&mutex_); records_.clear(); }
qint64 SimNetworkModule::nowNs() const { return clock_.nsecsElapsed(); }

QByteArray SimNetworkModule::searchAnswer() const
{
    QMutexLocker l(&mutex_);
    QByteArray a(36, '\0');
    a[0] = char(0xFF);
    // 0x24 is 36, the length of this answer.
    a[1] = char(0x24);
    // Turns the stored order round: bytes 9 to 12 holding 14 01 A8 C0 come out as C0 A8 01 14.
    for (int i = 0; i < 4; ++i)
        a[5 + i] = block_.at(12 - i);  // first octet first
    for (int i = 0; i < 6; ++i)
        a[9 + i] = block_.at(53 + i);
    a[15] = char(config_.firmwareVersion & 0xFF);
    a[16] = char(config_.firmwareVersion >> 8);
    for (int i = 0; i < 16; ++i)
        a[19 + i] = block_.at(21 + i);
    return a;
}

QByteArray SimNetworkModule::answer(const QByteArray &d, SimDatagram *info)
{
    SimDatagram local;
    // The checks below can always write to r, also when the caller passes no info.
    SimDatagram &r = info ? *info : local;
    // The shortest request is FF, LEN, CMD and the sum.
    if (d.size() < 4 || quint8(d.at(0)) != 0xFF)
        return {};
    const int payloadLength = d.size() - 4;
    unsigned sum = 0;
    for (int i = 1; i < d.size() - 1; ++i)
        sum += quint8(d.at(i));
    // Both the sum and LEN must fit: FF 01 01 02 has no payload, LEN 1 and sum 1 + 1 = 2.
    r.checksumValid = quint8(d.at(d.size() - 1)) == quint8(sum & 0xFF)
            && quint8(d.at(1)) == quint8((payloadLength + 1) & 0xFF);
    if (!r.checksumValid)
        return {};
    const quint8 cmd = quint8(d.at(2));
    const QByteArray payload = d.mid(3, payloadLength);
    // A search is answered without a MAC or login. It comes before the lock below because
    // searchAnswer() takes mutex_ itself.
    if (cmd == 0x01) {
        r.addressedToUs = r.loginValid = true;
        return silent_.contains(cmd) ? QByteArray() : searchAnswer();
    }
    QMutexLocker l(&mutex_);
    r.addressedToUs = payload.left(6) == block_.mid(53, 6);
    auto text = [this](int pos) {
        const QByteArray f = block_.mid(pos, 6);
        const int z = f.indexOf('\0');
        return (z < 0 ? f : f.left(z)).left(5);
    };
    // The login is compared with the block as it is now, so a 0x05 write that changes user or
    // password applies from the next request. A user "ab" is expected as 61 62 00 00 00 00.
    const QByteArray login = fiveChars(text(37)) + QByteArray(1, '\0') + fiveChars(text(43)) + QByteArray(1, '\0');
    r.loginValid = payload.mid(6, kLoginBytes) == login;
    // A refused request gets no answer at all; the flags in r tell which check stopped it.
    if (!r.addressedToUs || !r.loginValid || silent_.contains(cmd))
        return {};
    const QByteArray params = payload.mid(6 + kLoginBytes);
    auto ack = [](quint8 c, char status) {
        QByteArray a;
        a.append(char(0xFF)).append(char(0x01)).append(char(c)).append(status);
        return a;
    };
    switch (cmd) {
    case 0x03:
        return block_;
    case 0x04:
        return ack(0x04, 'K');
    case 0x05:
        // Parameters of another size are left unanswered and change nothing. An exact fit keeps
        // block_ at 130 bytes, which the fixed offsets used elsewhere rely on.
        if (params.size() != 67)
            return {};
        block_.replace(0, 67, params);
        return ack(0x05, 'K');
    case 0x06:
        if (params.size() != 63)
            return {};
        block_.replace(67, 63, params);
        return ack(0x06, 'K');
    case 0x0B:
        // Any other configured status is sent back as it is and leaves the block unchanged, which
        // plays a failed restore.
        if (config_.restoreStatus == 'K')
            block_ = config_.block();
        return ack(0x0B, config_.restoreStatus);
    default:
        return {};
    }
}

void SimNetworkModule::readPending()
{
    // One readyRead can stand for several datagrams, so the loop empties the queue.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram dg = socket_->receiveDatagram(65536);
        SimDatagram r;
        r.bytes = dg.data();
        r.arrivalNs = nowNs();
        r.from = dg.senderAddress();
        r.fromPort = quint16(dg.senderPort());
        const QByteArray a = answer(r.bytes, &r);
        r.answered = !a.isEmpty();
        {
            // The lock ends before the signal, so a directly connected slot can call records()
            // without blocking on it. Recording before sending means a peer that has the answer
            // finds its request already listed.
            QMutexLocker l(&mutex_);
            records_.append(r);
        }
        emit datagramReceived(r);
        if (a.isEmpty())
            continue;
        socket_->writeDatagram(a, r.from, r.fromPort);
        // The broadcast copy comes in addition to the direct answer and goes to the same port.
        if (broadcast_)
            socket_->writeDatagram(a, broadcastAddress_, r.fromPort);
    }
}

}  // namespace sim
