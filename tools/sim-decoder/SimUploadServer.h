#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace simdecoder {

// What one upload connection carried, decoded from the box's byte table:
// an 88-byte head (version, type, reserved, length, result, 64-byte name,
// size; little-endian) followed by size bytes of file.
struct ReceivedUpload
{
    QByteArray head;       // the raw 88 bytes (fewer when the peer stopped early)
    quint32 version = 0;
    quint32 type = 0;
    quint32 reserved = 0;
    quint32 length = 0;
    quint32 result = 0;
    QByteArray name;       // up to the first NUL of the name field
    quint32 size = 0;
    QByteArray data;       // the file bytes received
    QByteArray extra;      // anything after the announced size
    bool headComplete = false;
    bool complete = false; // head and size bytes arrived
};

// The box's upload port (TCP 9720): takes one file per connection, answers
// nothing, and ends the connection in order once it has read the whole file
// (the head and the size it announces). Runs in the thread that owns it.
// Faults can be arranged for the next connections: reset after a number of
// bytes, reset once the whole file is read, close after reading a number of
// bytes, or stop reading.
class SimUploadServer : public QObject
{
    Q_OBJECT
public:
    explicit SimUploadServer(QObject *parent = nullptr);
    ~SimUploadServer() override;

    bool listen(const QHostAddress &address, quint16 port = 9720);
    quint16 port() const;
    // Stops listening: the next connections are refused (a box whose upload
    // service is down).
    void close();

    // Reset every connection (RST) once it has carried this many bytes; -1 off.
    void setResetAfterBytes(qint64 bytes) { resetAfter_ = bytes; }
    // Reset every connection (RST) instead of closing it once the whole file
    // is read, as a box that drops what it took.
    void setResetAfterFile(bool on) { resetAfterFile_ = on; }
    // Read only this many bytes of each connection, then close it; -1 off.
    void setCloseAfterBytes(qint64 bytes) { closeAfter_ = bytes; }
    // Reset every open connection now (RST), as a box that drops what it
    // was sent.
    void resetAll();
    // Stop taking bytes (the sender's buffers fill up); false resumes.
    void setStalled(bool stalled);

    const QList<ReceivedUpload> &uploads() const { return uploads_; }
    int connectionCount() const { return connections_; }
    void clear() { uploads_.clear(); connections_ = 0; }

signals:
    // A connection ended; its record is uploads().last().
    void uploadEnded();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *s);
    void onDisconnected(QTcpSocket *s, bool readRest);
    void decode(ReceivedUpload &u, const QByteArray &bytes);
    // Records the connection and ends it: with a reset, or in order.
    void end(QTcpSocket *s, bool reset);

    QTcpServer *server_ = nullptr;
    QList<ReceivedUpload> uploads_;
    QHash<QTcpSocket *, QByteArray> pending_;
    qint64 resetAfter_ = -1;
    qint64 closeAfter_ = -1;
    bool resetAfterFile_ = false;
    bool stalled_ = false;
    int connections_ = 0;
};

} // namespace simdecoder
