/*
 * Plays a decoder box on the network: it answers search and state queries sent as binary datagrams
 * and get/set commands sent as JSON. start() opens four listening sockets and one sending socket,
 * and from then on readSocket() drains whichever socket has data, logs each datagram and passes it
 * to handleJson() or handleBinary(). Both handlers read and change cfg_, so a setting received on
 * one channel shows up in later answers. One mutex covers cfg_, the logs and the search counter,
 * and the accessors return copies taken under it, which lets a test thread look on while the box
 * runs.
 */
#include "SimDecoderBox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

// Message types, from the box's message tables.
constexpr quint32 kSearch = 0x6598, kSearchReply = 0x6599;
constexpr quint32 kQueryVo = 0x679C, kVoReply = 0x679D;
constexpr quint32 kQueryViState = 0x7646, kViStateReply = 0x7647;
constexpr quint32 kSetVo = 0x67AA, kSetUserDef = 0x5004, kSetNetwork = 0x7604;
constexpr quint16 kGroupPort = 8803, kBroadcastPort = 8805, kSettingPort = 7000, kJsonPort = 6004;
const char kGroup[] = "239.1.0.0";

// Reads by bytes, so neither alignment nor the host's byte order matters. The bytes 98 65 00 00
// give 0x6598. An offset that does not fit in the datagram yields 0 rather than a read past the
// end.
quint32 le32(const QByteArray &d, int at)
{
    if (at < 0 || at + 4 > d.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// No bounds check here: the caller must have sized the array for at + 4 bytes, which message()
// does through its total.
void put32(QByteArray &d, int at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        d[at + k] = char((v >> (8 * k)) & 0xFF);
}

// A text field: the bytes up to the first NUL inside [at, at + width).
QByteArray text(const QByteArray &d, int at, int width)
{
    // mid() clips at the end of the datagram, so a truncated field gives the bytes that are there,
    // and a field without a NUL gives its full width.
    if (at >= d.size())
        return QByteArray();
    QByteArray f = d.mid(at, width);
    const int nul = f.indexOf('\0');
    return nul >= 0 ? f.left(nul) : f;
}

// Writes at most width - 1 bytes and adds no terminator, relying on the zero fill from message()
// to supply it. Replacing exactly b.size() bytes keeps the array's length, so later offsets stay
// put.
void putText(QByteArray &d, int at, int width, const QString &s)
{
    const QByteArray b = s.toUtf8().left(width - 1);
    d.replace(at, b.size(), b);
}

// Starts a zeroed message with its type at offset 4 and, at offset 12, the number of bytes beyond
// the first 20: a total of 485 stores 465. The total must be at least 20 or the unsigned length
// wraps.
QByteArray message(quint32 type, int total)
{
    QByteArray m(total, '\0');
    put32(m, 4, type);
    put32(m, 12, quint32(total - 20));
    return m;
}

} // namespace

SimDecoderBox::SimDecoderBox(const Config &config, QObject *parent) : QObject(parent), initial_(config), cfg_(config) {}

SimDecoderBox::~SimDecoderBox() = default;

// Returns false with the reason in *why, which may be null, as soon as one step fails. The read
// handlers are connected last, so no datagram is handled unless every socket is ready.
bool SimDecoderBox::start(QString *why)
{
    const auto share = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    const QHostAddress me(cfg_.ip);
    // Stays invalid when no local interface carries the configured address; the group is then
    // joined on the system's default interface.
    QNetworkInterface mine;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip() == me)
                mine = i;
    auto fail = [why](const QString &what) {
        if (why)
            *why = what;
        return false;
    };
    multicast_ = new QUdpSocket(this);
    broadcast_ = new QUdpSocket(this);
    setting_ = new QUdpSocket(this);
    jsonSocket_ = new QUdpSocket(this);
    out_ = new QUdpSocket(this);
    if (!multicast_->bind(QHostAddress::AnyIPv4, kGroupPort, share))
        return fail(QStringLiteral("port 8803: ") + multicast_->errorString());
    if (!broadcast_->bind(QHostAddress::AnyIPv4, kBroadcastPort, share))
        return fail(QStringLiteral("port 8805: ") + broadcast_->errorString());
    if (!setting_->bind(QHostAddress::AnyIPv4, kSettingPort, share))
        return fail(QStringLiteral("port 7000: ") + setting_->errorString());
    if (!jsonSocket_->bind(QHostAddress::AnyIPv4, kJsonPort, share))
        return fail(QStringLiteral("port 6004: ") + jsonSocket_->errorString());
    // Answers leave from the box's own address, which also picks the
    // interface for 255.255.255.255 and the group.
    if (!out_->bind(me, 0))
        return fail(QStringLiteral("address %1: %2").arg(cfg_.ip, out_->errorString()));
    // Joining requires a bound socket, so this follows the binds. The setting port joins too and
    // thus also hears requests sent to the group.
    const QHostAddress group{QLatin1String(kGroup)};
    for (QUdpSocket *s : {multicast_, setting_}) {
        const bool joined = mine.isValid() ? s->joinMulticastGroup(group, mine) : s->joinMulticastGroup(group);
        if (!joined)
            return fail(QStringLiteral("cannot join the group: ") + s->errorString());
    }
    if (mine.isValid())
        out_->setMulticastInterface(mine);
    // This option covers multicast only. Broadcast answers still loop back, which is why
    // readSocket() filters by sender.
    out_->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    connect(multicast_, &QUdpSocket::readyRead, this, [this] { readSocket(multicast_, kGroupPort); });
    connect(broadcast_, &QUdpSocket::readyRead, this, [this] { readSocket(broadcast_, kBroadcastPort); });
    connect(setting_, &QUdpSocket::readyRead, this, [this] { readSocket(setting_, kSettingPort); });
    connect(jsonSocket_, &QUdpSocket::readyRead, this, [this] { readSocket(jsonSocket_, kJsonPort); });
    return true;
}

// Restores the configuration only; the logs and the search counter keep what they have gathered.
void SimDecoderBox::reset()
{
    QMutexLocker l(&mutex_);
    cfg_ = initial_;
}

void SimDecoderBox::setAnswerSearch(bool on)
{
    QMutexLocker l(&mutex_);
    cfg_.answerSearch = on;
}

QList<SimDecoderBox::Datagram> SimDecoderBox::received() const
{
    QMutexLocker l(&mutex_);
    return received_;
}

QList<QJsonObject> SimDecoderBox::jsonReceived() const
{
    QMutexLocker l(&mutex_);
    return json_;
}

QList<SimDecoderBox::NetworkRequest> SimDecoderBox::networkRequests() const
{
    QMutexLocker l(&mutex_);
    return network_;
}

SimDecoderBox::Config SimDecoderBox::state() const
{
    QMutexLocker l(&mutex_);
    return cfg_;
}

int SimDecoderBox::searchesAnswered() const
{
    QMutexLocker l(&mutex_);
    return searches_;
}

// Drains the socket completely, because readyRead is not emitted again while an earlier datagram
// is still waiting.
void SimDecoderBox::readSocket(QUdpSocket *socket, quint16 port)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket->receiveDatagram();
        if (!d.isValid())
            break;
        // Our own answers come back on the wildcard sockets; skip them.
        if (d.senderAddress() == QHostAddress(cfg_.ip) && d.senderPort() == out_->localPort())
            continue;
        {
            // Logged before any parsing, so malformed datagrams appear in received() too. The lock
            // ends with this block because both handlers take the mutex themselves.
            QMutexLocker l(&mutex_);
            received_.append({port, d.data(), d.senderAddress().toString(), quint16(d.senderPort())});
        }
        if (port == kJsonPort)
            handleJson(d.data(), d.senderAddress(), quint16(d.senderPort()));
        else
            handleBinary(d.data(), port);
    }
}

// Both address and MAC must match exactly, including letter case. Reads cfg_, so call it with the
// mutex held.
bool SimDecoderBox::addressedToMe(const QByteArray &d, int ipAt, int ipWidth, int macAt, int macWidth) const
{
    return text(d, ipAt, ipWidth) == cfg_.ip.toLatin1() && text(d, macAt, macWidth) == cfg_.mac.toLatin1();
}

// Replies travel the way the query came: group queries are answered to the group, others by
// broadcast, so every listener there sees them.
void SimDecoderBox::answer(const QByteArray &m, quint16 port)
{
    if (port == kGroupPort)
        out_->writeDatagram(m, QHostAddress(QLatin1String(kGroup)), kGroupPort);
    else
        out_->writeDatagram(m, QHostAddress::Broadcast, kBroadcastPort);
}

// The caller holds the mutex. Text fields are packed by fixed offsets, for example 34 + 64 = 98
// for the next one, so changing one width shifts all that follow. Bytes not set here stay zero.
QByteArray SimDecoderBox::searchReply() const
{
    QByteArray m = message(kSearchReply, 485);
    put32(m, 28, cfg_.devType);
    m[32] = char(1);
    putText(m, 34, 64, cfg_.ip);
    putText(m, 98, 64, cfg_.mask);
    putText(m, 162, 64, cfg_.gateway);
    putText(m, 226, 20, QStringLiteral("V1.0.0"));
    putText(m, 246, 20, QStringLiteral("V1.0.1"));
    putText(m, 266, 20, QStringLiteral("V1.0.2"));
    putText(m, 286, 64, cfg_.mac);
    putText(m, 350, 64, QStringLiteral("decoder"));
    m[414] = char(cfg_.devModel);
    m[415] = char(cfg_.linkSpeed);
    putText(m, 417, 66, QStringLiteral("sim"));
    m[483] = char(0x34);
    m[484] = char(0x12);
    return m;
}

void SimDecoderBox::handleBinary(const QByteArray &d, quint16 port)
{
    // Guarantees that the type at offset 4 can be read; each case below checks its own longer
    // minimum.
    if (d.size() < 20)
        return;
    const quint32 type = le32(d, 4);
    QMutexLocker l(&mutex_);
    // Everything on the setting port ends here without an answer. A network change is matched by
    // MAC alone and only recorded: cfg_ keeps its old address. The last field ends at 277 + 64 =
    // 341, within the 345 bytes required.
    if (port == kSettingPort) {
        if (type == kSetNetwork && d.size() >= 345 && text(d, 213, 64) == cfg_.mac.toLatin1())
            network_.append({QString::fromUtf8(text(d, 21, 64)), QString::fromUtf8(text(d, 85, 64)),
                             QString::fromUtf8(text(d, 149, 64)), QString::fromUtf8(text(d, 213, 64)),
                             QString::fromUtf8(text(d, 277, 64))});
        return;
    }
    switch (type) {
    case kSearch:
        if (cfg_.answerSearch && d.size() >= 36) {
            ++searches_;
            answer(searchReply(), port);
        }
        break;
    case kQueryVo:
        if (cfg_.answerVoAttr && d.size() >= 156 && addressedToMe(d, 24, 64, 88, 64)) {
            QByteArray m = message(kVoReply, 168);
            put32(m, 20, 2);
            putText(m, 24, 64, cfg_.ip);
            putText(m, 88, 64, cfg_.mac);
            put32(m, 152, cfg_.voWidth);
            put32(m, 156, cfg_.voHeight);
            put32(m, 160, cfg_.voRate);
            answer(m, port);
        }
        break;
    case kQueryViState:
        if (d.size() >= 156 && addressedToMe(d, 24, 64, 88, 64)) {
            QByteArray m = message(kViStateReply, 161);
            putText(m, 24, 64, cfg_.ip);
            putText(m, 88, 64, cfg_.mac);
            put32(m, 152, 0);
            m[160] = char(1);
            answer(m, port);
        }
        break;
    // Takes effect silently; the new values can be seen in the next answer to kQueryVo.
    case kSetVo:
        if (d.size() >= 168 && addressedToMe(d, 24, 64, 88, 64)) {
            cfg_.voWidth = le32(d, 152);
            cfg_.voHeight = le32(d, 156);
            cfg_.voRate = le32(d, 160);
        }
        break;
    // This message has its own layout, with address and MAC in narrower fields at 20 and 40
    // instead of 24 and 88.
    case kSetUserDef:
        if (d.size() >= 156 && addressedToMe(d, 20, 20, 40, 32))
            cfg_.name = QString::fromUtf8(text(d, 88, 64));
        break;
    default:
        break;
    }
}

// Text that is not a JSON object is dropped here, though readSocket() has already logged it.
// Unknown commands are recorded in json_ but get no reply.
void SimDecoderBox::handleJson(const QByteArray &d, const QHostAddress &from, quint16 fromPort)
{
    const QJsonDocument doc = QJsonDocument::fromJson(d);
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    const QString cmd = o.value(QStringLiteral("cmd")).toString();
    QJsonObject reply;
    reply.insert(QStringLiteral("cmd"), cmd);
    {
        QMutexLocker l(&mutex_);
        json_.append(o);
        if (cmd == QLatin1String("getuserboardinfo")) {
            // A stored name of "N/A" is reported as an empty string.
            reply.insert(QStringLiteral("name"), cfg_.name == QLatin1String("N/A") ? QString() : cfg_.name);
        } else if (cmd == QLatin1String("getvencattr")) {
            QJsonObject venc{{QStringLiteral("id"), 0},
                             {QStringLiteral("bitrate"), cfg_.bitrate},
                             {QStringLiteral("width"), cfg_.encWidth},
                             {QStringLiteral("height"), cfg_.encHeight},
                             {QStringLiteral("fps"), cfg_.encFps}};
            reply.insert(QStringLiteral("vencattr"), QJsonArray{venc});
        } else if (cmd == QLatin1String("getviinfo")) {
            reply.insert(QStringLiteral("width"), cfg_.viWidth);
            reply.insert(QStringLiteral("height"), cfg_.viHeight);
            reply.insert(QStringLiteral("fps"), cfg_.viFps);
        } else if (cmd == QLatin1String("getrtspconfig")) {
            QJsonArray urls;
            for (const QString &u : qAsConst(cfg_.cameraUrls))
                urls.append(QJsonObject{{QStringLiteral("url"), u}});
            reply.insert(QStringLiteral("urlArray"), urls);
        } else if (cmd == QLatin1String("setrtspconfig")) {
            const QString url = o.value(QStringLiteral("url")).toString();
            // Empty and duplicate URLs leave the list alone, yet the reply still reports result 0.
            if (!url.isEmpty() && !cfg_.cameraUrls.contains(url))
                cfg_.cameraUrls.append(url);
            reply.insert(QStringLiteral("result"), 0);
        } else if (cmd == QLatin1String("deletertspconfig")) {
            cfg_.cameraUrls.removeAll(o.value(QStringLiteral("url")).toString());
            reply.insert(QStringLiteral("result"), 0);
        } else if (cmd == QLatin1String("setvencattr")) {
            if (o.contains(QStringLiteral("bitrate")))
                cfg_.bitrate = o.value(QStringLiteral("bitrate")).toInt();
            // Width and height count only as a pair, and fps is read only along with them, so a
            // request with fps alone changes nothing.
            if (o.contains(QStringLiteral("width")) && o.contains(QStringLiteral("height"))) {
                cfg_.encWidth = o.value(QStringLiteral("width")).toInt();
                cfg_.encHeight = o.value(QStringLiteral("height")).toInt();
                cfg_.encFps = o.value(QStringLiteral("fps")).toInt();
            }
            reply.insert(QStringLiteral("result"), 0);
        } else if (cmd == QLatin1String("lytchcmdreset")) {
            // Does the work of reset() in place, since the mutex is already held here.
            cfg_ = initial_;
            return; // the box restarts instead of answering
        } else {
            return;
        }
    }
    // Goes straight back to the sender from port 6004, unlike binary answers, which leave through
    // out_.
    jsonSocket_->writeDatagram(QJsonDocument(reply).toJson(QJsonDocument::Compact), from, fromPort);
}
