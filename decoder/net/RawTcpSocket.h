#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

// Outcome of a whole-buffer transfer (RawTcpSocket::sendAll / recvExact).
// Deliberately not a byte count: a caller cannot mistake an error number for
// a length, and a partial transfer always says how far it got.
struct TransferResult
{
    enum Status {
        Done,       // every byte moved
        TimedOut,   // no progress within the send time-out / deadline passed
        PeerClosed, // the peer ended the connection before the last byte
        Aborted,    // the abort flag was raised
        Failed,     // a socket call failed; `error` holds its errno
    };
    Status status = Done;
    int error = 0;    // errno of the failed call (Failed), ETIMEDOUT (TimedOut), else 0
    qint64 bytes = 0; // bytes moved before the transfer ended

    bool ok() const { return status == Done; }
};

// Blocking IPv4 TCP client for the worker threads that push files to a
// decoder box. Every call blocks its thread with an explicit time-out; there
// is no thread and no locking inside, one object is used by one thread at a
// time. The only cross-thread entry is the abort flag (an atomic the owner
// raises from any thread), which ends a connect, send or receive within
// kAbortPollMs.
class RawTcpSocket
{
public:
    static constexpr int kReceiveBufferBytes = 102400;
    // A box that accepts a connection but stops draining it must not hold a
    // sender forever: a send that makes no progress for this long fails.
    static constexpr int kDefaultSendTimeoutMs = 5000;
    // Slice of every wait, so a raised abort flag is seen promptly.
    static constexpr int kAbortPollMs = 50;
    // How often closeInOrder looks at the output queue.
    static constexpr int kDrainPollMs = 10;
    // Keep-alive timing on Linux is set in whole seconds.
    static constexpr int kKeepAliveIdleSeconds = 3;
    static constexpr int kKeepAliveIntervalSeconds = 1;

    RawTcpSocket();
    ~RawTcpSocket(); // closes a socket still open
    RawTcpSocket(const RawTcpSocket &) = delete;
    RawTcpSocket &operator=(const RawTcpSocket &) = delete;

    // Stores the peer and makes a fresh stream socket (closing one left from
    // an earlier call); not connected afterwards. False when no socket could
    // be made.
    bool setTarget(const QString &host, quint16 port);
    // Non-blocking connect that gives up after ms; a refused connect fails as
    // soon as the kernel reports it. On failure the socket is closed and
    // setTarget must be called again before the next attempt.
    bool connectWithTimeout(int ms);

    // Sends the whole buffer. length 0 is Done at once.
    TransferResult sendAll(const void *data, qint64 length);
    // Ends the sending side in order (shutdown for writing) and waits for
    // the peer to end the connection in order. Done only once the peer's end
    // of stream has arrived and every byte sent, the end of sending with
    // them, is acknowledged: a peer can close in order only after it read
    // every byte, since a socket closed with unread bytes, or one that gets
    // bytes after its close, resets the connection. PeerClosed (ECONNRESET)
    // when the peer reset instead; TimedOut when nothing moved (no byte
    // acknowledged, no close) for quietMs, or deadlineMs passed; Aborted on
    // the abort flag. Bytes the peer sends meanwhile are read and dropped.
    TransferResult closeInOrder(int quietMs, int deadlineMs);
    // Receives exactly n bytes or fails; deadlineMs bounds the whole call.
    TransferResult recvExact(void *buffer, qint64 n, int deadlineMs);

    // One send call (no SIGPIPE); bytes sent or -1.
    int rawSend(const void *data, int length);
    // Bytes received and not yet read (0 on error or when closed).
    int pendingBytes() const;
    // One receive call; bytes received, 0 when the peer closed, -1 on error.
    int recv(void *buffer, int size);

    // True when data (or the peer's close) can be read within ms.
    bool waitReadable(int ms);
    // True when the socket can take data within ms.
    bool waitWritable(int ms);

    // Keep-alive on or off, first probe after kKeepAliveIdleSeconds, then one
    // every kKeepAliveIntervalSeconds. 0 on success, -1 on failure.
    int setKeepAlive(bool on);
    // Closes the socket; a second call does nothing and returns 0.
    int close();
    // Closes the socket with a reset: what is still queued is thrown away
    // instead of reaching the peer after the caller gave up on it.
    int abortiveClose();

    void setSendTimeoutMs(int ms) { sendTimeoutMs_ = ms > 0 ? ms : kDefaultSendTimeoutMs; }
    // Flag owned by the caller and read here without locking; null clears it.
    void setAbortFlag(const std::atomic<bool> *flag) { abort_ = flag; }

    bool isConnected() const { return connected_; }
    bool isOpen() const { return fd_ >= 0; }
    QString host() const { return host_; }
    quint16 port() const { return port_; }
    int receiveBufferSize() const { return receiveBufferSize_; }
    // errno of the last failed connect or wait (0 after a success).
    int lastError() const { return lastError_; }

private:
    enum class Wait { Ready, TimedOut, Aborted, Failed };
    Wait waitFor(short events, int ms);
    // Waits as waitFor does; anything but Ready is written into res as the
    // transfer's end and gives false.
    bool waitForTransfer(short events, int ms, TransferResult &res);
    bool aborted() const { return abort_ && abort_->load(); }
    // False, with the reason in res, once a stop was asked for or the
    // socket is closed: the transfer loops end there.
    bool stillOpen(TransferResult &res) const;

    QString host_;
    quint16 port_ = 0;
    int fd_ = -1;
    bool connected_ = false;
    int receiveBufferSize_ = kReceiveBufferBytes;
    int sendTimeoutMs_ = kDefaultSendTimeoutMs;
    int lastError_ = 0;
    const std::atomic<bool> *abort_ = nullptr;
};
