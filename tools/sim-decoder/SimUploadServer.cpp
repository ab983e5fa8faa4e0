/*
 * Receives file uploads over TCP and records each one when its connection ends, however it ends.
 * Bytes collect per socket in pending_ until the announced file size is in, a configured byte
 * limit is reached or the peer leaves; the entry is then taken out, decoded and announced with
 * uploadEnded(). Presence in pending_ marks an upload as still open, which keeps it from being
 * recorded twice.
 */
#include "SimUploadServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace simdecoder {

namespace {

// Does not check the range; callers first make sure that kHead bytes are there.
quint32 le32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// 20 bytes of header words, a 64-byte name and the u32 file size at offset 84.
constexpr int kHead = 88;

} // namespace

SimUploadServer::SimUploadServer(QObject *parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &SimUploadServer::onNewConnection);
}

SimUploadServer::~SimUploadServer() = default;

bool SimUploadServer::listen(const QHostAddress &address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 SimUploadServer::port() const
{
    return server_->serverPort();
}

void SimUploadServer::close() { server_->close(); }

// A read buffer of 1 leaves further bytes in the kernel, so the sender finally blocks; 0 lifts the
// limit. Bytes already buffered may bring no new readyRead, hence the queued call, which checks
// that the socket is still open.
void SimUploadServer::setStalled(bool stalled)
{
    stalled_ = stalled;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        QTcpSocket *s = it.key();
        s->setReadBufferSize(stalled ? 1 : 0);
        if (!stalled)
            QMetaObject::invokeMethod(this, [this, s] { if (pending_.contains(s)) onReadyRead(s); }, Qt::QueuedConnection);
    }
}

void SimUploadServer::resetAll()
{
    // A copy of the keys, because end() removes entries from pending_.
    const QList<QTcpSocket *> open = pending_.keys();
    for (QTcpSocket *s : open)
        end(s, true);
}

void SimUploadServer::end(QTcpSocket *s, bool reset)
{
    onDisconnected(s, false); // recorded before the socket goes
    if (!reset) {
        s->disconnectFromHost();
        return;
    }
    linger lg{1, 0}; // close with RST, as a box that drops the connection
    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    s->abort();
}

void SimUploadServer::onNewConnection()
{
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        ++connections_;
        pending_.insert(s, QByteArray());
        if (stalled_)
            s->setReadBufferSize(1);
        else if (closeAfter_ > 0)
            s->setReadBufferSize(closeAfter_); // no byte past those is taken from the kernel
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { onDisconnected(s, !stalled_); });
        if (s->bytesAvailable() > 0)
            onReadyRead(s);
    }
}

void SimUploadServer::onReadyRead(QTcpSocket *s)
{
    if (stalled_ || !pending_.contains(s))
        return;
    QByteArray &buf = pending_[s];
    if (closeAfter_ >= 0) {
        // Takes no more than the limit: with closeAfter_ 100 and 60 bytes held, at most 40 are
        // read.
        buf += s->read(qMax<qint64>(0, closeAfter_ - buf.size()));
        if (buf.size() >= closeAfter_)
            end(s, false);
        return;
    }
    buf += s->readAll();
    if (resetAfter_ >= 0 && buf.size() >= resetAfter_) {
        // end() removes the entry that buf refers to, so the cut comes first and buf is not used
        // afterwards.
        buf.truncate(int(resetAfter_));
        end(s, true);
        return;
    }
    // The whole file is in: the box ends the connection.
    if (buf.size() >= kHead && buf.size() - kHead >= qint64(le32(buf, 84)))
        end(s, resetAfterFile_);
}

void SimUploadServer::onDisconnected(QTcpSocket *s, bool readRest)
{
    if (!pending_.contains(s))
        return;
    if (readRest)
        pending_[s] += s->readAll();
    const QByteArray bytes = pending_.take(s);
    ReceivedUpload u;
    decode(u, bytes);
    uploads_.append(u);
    s->deleteLater();
    emit uploadEnded();
}

// With fewer than 88 bytes only the raw head is kept. If the size says 1000 and 1500 bytes follow
// the head, 1000 become data and 500 extra; with 600 the upload is not complete.
void SimUploadServer::decode(ReceivedUpload &u, const QByteArray &bytes)
{
    u.head = bytes.left(kHead);
    if (bytes.size() < kHead)
        return;
    u.headComplete = true;
    u.version = le32(bytes, 0);
    u.type = le32(bytes, 4);
    u.reserved = le32(bytes, 8);
    u.length = le32(bytes, 12);
    u.result = le32(bytes, 16);
    const QByteArray field = bytes.mid(20, 64);
    const int nul = field.indexOf('\0');
    u.name = nul < 0 ? field : field.left(nul);
    u.size = le32(bytes, 84);
    const QByteArray rest = bytes.mid(kHead);
    u.data = rest.left(int(qMin<qint64>(u.size, rest.size())));
    u.extra = rest.mid(u.data.size());
    u.complete = qint64(u.data.size()) == qint64(u.size);
}

} // namespace simdecoder
