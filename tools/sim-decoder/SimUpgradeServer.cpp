/*
 * Plays the receiving end of a firmware upgrade over TCP and keeps a record of what the sender
 * did. Incoming bytes collect in a buffer per connection, are cut into messages of a 20-byte head
 * plus body, and are then checked, recorded and answered one at a time. Layout errors are mostly
 * just noted, so a faulty sender can be watched further; a segment body of the wrong size or an
 * oversized length closes the connection. The record, the hash and the segment counter belong to
 * the server and run on across connections, while the position within the image belongs to each
 * connection. A configured fault is applied just before the answer.
 */
#include "SimUpgradeServer.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace sim {

namespace {

// Yields 0 when the four bytes are not all there, so a start message with too short a body gives a
// module count of 0 instead of a read past the end.
quint32 le32(const QByteArray &b, int at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &b, int at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

void put32(QByteArray &b, int at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char((v >> (8 * k)) & 0xFF);
}

// A body far larger than any message of the protocol means the stream is out
// of step; the box drops the connection.
constexpr quint32 kLongestBody = 65536;

// Tells the two faults that end the connection from silence: handle() returns the negated result,
// so a drop or reset makes onReadyRead() abort, while a silent box keeps the connection open.
bool dropsConnection(SimUpgradeConfig::Fault f)
{
    return f == SimUpgradeConfig::Fault::DropConnection || f == SimUpgradeConfig::Fault::ResetConnection;
}

} // namespace

// Takes one table step per byte, and each table entry is the result of eight single-bit steps.
// Empty data returns the start value 0x8899. The table is filled on the first call without a lock.
quint32 simUpgradeCrc(const QByteArray &data)
{
    static quint32 table[256];
    static bool made = false;
    if (!made) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    quint32 crc = 0x8899;
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Progress of one connection. It is owned by sessions_ and deleted when its socket disconnects, or
// in the destructor.
struct SimUpgradeServer::Session {
    QTcpSocket *socket = nullptr;
    QByteArray buffer;
    bool silent = false;       // a fault made the box stop answering
    // The module under way; once its last segment is accepted, the lowest index the next module
    // may have.
    int nextModule = 0;
    quint32 nextSegment = 0;
    quint32 moduleCount = 0;
};

SimUpgradeServer::SimUpgradeServer(const SimUpgradeConfig &config, QObject *parent)
    : QObject(parent), config_(config), server_(new QTcpServer(this))
{
    simUpgradeCrc(QByteArray()); // the table is made here, not in a test's thread race
    connect(server_, &QTcpServer::newConnection, this, &SimUpgradeServer::onNewConnection);
}

SimUpgradeServer::~SimUpgradeServer()
{
    for (Session *s : qAsConst(sessions_))
        delete s;
}

bool SimUpgradeServer::listen(const QHostAddress &address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 SimUpgradeServer::port() const
{
    return server_->serverPort();
}

// Open connections follow the new settings from their next message on. A connection that a fault
// has already silenced stays silent.
void SimUpgradeServer::setConfig(const SimUpgradeConfig &config)
{
    config_ = config;
}

SimUpgradeRecord SimUpgradeServer::record() const
{
    QMutexLocker lock(&mutex_);
    return record_;
}

// The hash and the segment counter restart with the record, so faultSegment counts from 0 again.
// Call it between two upgrades, otherwise the modules and the hash of the second continue those of
// the first. Positions held by open connections are left alone.
void SimUpgradeServer::clearRecord()
{
    QMutexLocker lock(&mutex_);
    record_ = SimUpgradeRecord();
    hash_.reset();
    segmentsSeen_ = 0;
}

void SimUpgradeServer::onNewConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *session = new Session;
        session->socket = socket;
        sessions_.append(session);
        {
            QMutexLocker lock(&mutex_);
            ++record_.connections;
        }
        // The socket is captured, not the session, because the session may be deleted first;
        // onReadyRead() looks it up again.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            for (int i = 0; i < sessions_.size(); ++i) {
                if (sessions_[i]->socket == socket) {
                    delete sessions_.takeAt(i);
                    break;
                }
            }
            socket->deleteLater();
        });
    }
}

// TCP keeps no message borders, so one call may bring part of a message or several. With a length
// word of 108, nothing is handled until 128 bytes are there; the rest waits in the buffer for the
// next call.
void SimUpgradeServer::onReadyRead(QTcpSocket *socket)
{
    Session *session = nullptr;
    for (Session *s : qAsConst(sessions_)) {
        if (s->socket == socket)
            session = s;
    }
    if (!session)
        return;
    session->buffer.append(socket->readAll());
    int at = 0;
    while (session->buffer.size() - at >= 20) {
        const quint32 length = le32(session->buffer, at + 12);
        // Checked before 20 + length is formed, so the sum cannot wrap and the int conversions
        // below stay in range.
        if (length > kLongestBody) {
            QMutexLocker lock(&mutex_);
            record_.problems << QStringLiteral("body length %1 out of range").arg(length);
            // abort() runs the disconnected handler, which deletes the session, so nothing may
            // touch it afterwards. mutex_ is still held here, so that handler must not lock it.
            socket->abort();
            return;
        }
        if (quint32(session->buffer.size() - at) < 20 + length)
            break;
        const QByteArray head = session->buffer.mid(at, 20);
        const QByteArray body = session->buffer.mid(at + 20, int(length));
        at += 20 + int(length);
        if (!handle(socket, *session, head, body)) {
            socket->abort();
            return;
        }
    }
    session->buffer.remove(0, at);
}

// The segment number counts only at the Segment stage; the other two stages pass -1.
bool SimUpgradeServer::faultHere(SimUpgradeConfig::Stage stage, int segment) const
{
    return config_.fault != SimUpgradeConfig::Fault::None && config_.faultStage == stage
        && (stage != SimUpgradeConfig::Stage::Segment || segment == config_.faultSegment);
}

bool SimUpgradeServer::handle(QTcpSocket *socket, Session &session, const QByteArray &head, const QByteArray &body)
{
    using Fault = SimUpgradeConfig::Fault;
    using Stage = SimUpgradeConfig::Stage;
    const quint32 version = le32(head, 0);
    const quint32 type = le32(head, 4);
    // Sent before mutex_ is taken, so a directly connected slot may call record(); it then sees
    // the state without this message. A silenced connection still emits it but records nothing
    // more.
    emit messageReceived(type);
    if (session.silent)
        return true;

    QMutexLocker lock(&mutex_);
    if (le32(head, 8) != 0 || le32(head, 16) != 0)
        record_.problems << QStringLiteral("type %1: words 2 and 4 not zero").arg(type, 0, 16);

    // Applies a fault at this point; true when the message is not answered.
    const auto applyFault = [&](Stage stage, int segment, quint32 &result) {
        if (!faultHere(stage, segment))
            return false;
        switch (config_.fault) {
        case Fault::Silent: session.silent = true; return true;
        case Fault::DropConnection: return true;
        case Fault::ResetConnection: {
            // No lingering: the close sends a reset instead of a FIN.
            const linger hard{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            return true;
        }
        // The result is forced to 5 even when the CRC is right, so the segment's data is not kept
        // and the sender has to send it again.
        case Fault::CrcError: result = 5; return false;
        case Fault::RefuseSegment: result = config_.refuseResult; return false;
        // These let the message be processed as usual; the fault is left in mangleNext_ for
        // answer() to use up.
        case Fault::WrongType:
        case Fault::TrailingBytes:
        case Fault::OtherHeaderWords: mangleNext_ = config_.fault; return false;
        case Fault::ShortAnswer: mangleNext_ = config_.fault; session.silent = true; return false;
        case Fault::None: break;
        }
        return false;
    };

    if (type == 0x8906) {
        ++record_.versionQueries;
        if (version != 0 || !body.isEmpty())
            record_.problems << QStringLiteral("version query: version %1, body %2").arg(version).arg(body.size());
        quint32 result = 0;
        if (applyFault(Stage::Query, -1, result))
            return !dropsConnection(config_.fault);
        lock.unlock();
        answer(socket, config_.protocolVersion, type, result);
        return true;
    }

    if (type == 0x8900) {
        ++record_.startMessages;
        record_.startVersion = version;
        record_.startBody = body;
        const bool v2 = config_.protocolVersion == 0x20000;
        if (version != config_.protocolVersion)
            record_.problems << QStringLiteral("start: version %1").arg(version, 0, 16);
        if (body.size() != (v2 ? 108 : 4))
            record_.problems << QStringLiteral("start: body of %1 bytes").arg(body.size());
        // The position restarts with each start message, so one connection can carry several
        // upgrades. Offset 104 is the count field of the 108-byte image head.
        session.moduleCount = v2 ? le32(body, 104) : le32(body, 0);
        session.nextModule = 0;
        session.nextSegment = 0;
        quint32 result = config_.startResult;
        if (applyFault(Stage::Start, -1, result))
            return !dropsConnection(config_.fault);
        lock.unlock();
        answer(socket, version, type, result);
        return true;
    }

    if (type != 0x8902) {
        record_.problems << QStringLiteral("unknown type %1").arg(type, 0, 16);
        return true;
    }

    // Module segment.
    const bool v2 = config_.protocolVersion == 0x20000;
    const int extra = v2 ? 4 : 0;
    if (version != 0x10000)
        record_.problems << QStringLiteral("segment: version %1").arg(version, 0, 16);
    // The fixed part is 535 bytes, or 539 with the extra word, and 10240 data bytes follow. All
    // offsets below rely on this check.
    if (body.size() != (v2 ? 10779 : 10775)) {
        record_.problems << QStringLiteral("segment: body of %1 bytes").arg(body.size());
        return false;
    }
    SimUpgradeSegment seg;
    seg.module = quint8(body[0]);
    seg.moduleSize = le32(body, 513);
    seg.extraWord = v2 ? le32(body, 517) : 0;
    seg.count = le32(body, 517 + extra);
    seg.index = le32(body, 521 + extra);
    seg.bytes = le32(body, 525 + extra);
    seg.last = le16(body, 529 + extra);
    const quint32 crc = le32(body, 531 + extra);
    const int dataAt = 535 + extra;
    // The cap keeps the slice inside the body when the sender claims more than 10240 bytes; such a
    // segment then fails crcOk.
    const QByteArray data = body.mid(dataAt, int(qMin<quint32>(seg.bytes, 10240)));
    seg.crcOk = seg.bytes <= 10240 && simUpgradeCrc(data) == crc;

    // What a correct sender puts here.
    const quint32 wantCount = (seg.moduleSize + 10239) / 10240;
    const quint32 wantBytes = seg.index + 1 < wantCount ? 10240 : seg.moduleSize - seg.index * 10240;
    // Modules come in file order; an empty module sends no segment, so the
    // index may skip ahead when a new module begins.
    const bool inOrder = seg.index == 0 ? seg.module >= (session.nextModule & 0xFF)
                                        : seg.module == (session.nextModule & 0xFF) && seg.index == session.nextSegment;
    if (!inOrder)
        record_.problems << QStringLiteral("segment %1/%2 out of order").arg(seg.module).arg(seg.index);
    if (seg.count != wantCount || seg.bytes != wantBytes || seg.last != (seg.index + 1 == wantCount ? 1 : 0))
        record_.problems << QStringLiteral("segment %1/%2: count %3, bytes %4, last %5")
                                .arg(seg.module).arg(seg.index).arg(seg.count).arg(seg.bytes).arg(seg.last);
    if (body.mid(dataAt + data.size()).count('\0') != body.size() - dataAt - data.size())
        record_.problems << QStringLiteral("segment %1/%2: padding not zero").arg(seg.module).arg(seg.index);

    quint32 result = seg.crcOk ? 0 : 5;
    // Counts each segment that arrives, repeats included. With faultSegment 3 the fourth arrival
    // is hit, and its repeat is number 4 and passes.
    const int number = segmentsSeen_++;
    if (applyFault(Stage::Segment, number, result)) {
        record_.segments.append(seg);
        return !dropsConnection(config_.fault);
    }
    seg.answered = result;
    record_.segments.append(seg);
    // Only accepted segments reach the module data, the hash and the position, so a segment
    // repeated after a refusal is not counted twice.
    if (result == 0) {
        if (seg.index == 0) {
            session.nextModule = seg.module;
            SimUpgradeModule m;
            m.description = body.mid(1, 512);
            m.size = seg.moduleSize;
            m.extraWord = seg.extraWord;
            record_.modules.append(m);
        }
        if (!record_.modules.isEmpty()) {
            SimUpgradeModule &m = record_.modules.last();
            m.received += data.size();
            if (config_.keepData)
                m.data.append(data);
        }
        hash_.addData(data);
        if (seg.last) {
            ++session.nextModule;
            session.nextSegment = 0;
            if (quint32(session.nextModule) == session.moduleCount) {
                record_.complete = true;
                record_.dataSha256 = hash_.result();
            }
        } else {
            ++session.nextSegment;
        }
    }
    // record_.complete stays set after an upgrade, so the other conditions tie the signal to this
    // very segment.
    const bool complete = record_.complete && result == 0 && seg.last
        && quint32(session.nextModule) == session.moduleCount;
    // Released before the signal, since a slot that calls record() would otherwise block on the
    // mutex. The answer is written first.
    lock.unlock();
    answer(socket, 0x10000, type, result);
    if (complete)
        emit upgradeComplete();
    return true;
}

void SimUpgradeServer::answer(QTcpSocket *socket, quint32 version, quint32 type, quint32 result)
{
    using Fault = SimUpgradeConfig::Fault;
    QByteArray a(20, '\0');
    put32(a, 0, version);
    // The answer to a segment that claims to answer the version query, or
    // the other way round.
    put32(a, 4, mangleNext_ == Fault::WrongType ? (type == 0x8906 ? 0x8902 : 0x8906) : type);
    put32(a, 16, result);
    if (mangleNext_ == Fault::OtherHeaderWords) {
        if (type != 0x8906)
            put32(a, 0, 0x7F7F7F7F);
        put32(a, 4, 0xFFFF);
        put32(a, 8, 0xDEAD);
        put32(a, 12, 4);
        if (type == 0x8906)
            put32(a, 16, 0xBEEF);
    }
    if (mangleNext_ == Fault::TrailingBytes)
        a.append("\x01\x02\x03\x04", 4);
    if (mangleNext_ == Fault::ShortAnswer)
        a.truncate(12);
    // Cleared after one use, so a single answer is altered.
    mangleNext_ = Fault::None;
    socket->write(a);
}

} // namespace sim
