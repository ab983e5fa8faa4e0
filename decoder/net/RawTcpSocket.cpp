/*
 * Moves data over one IPv4 stream socket with poll-based waits, so that a stalled peer or a raised
 * abort flag can end a transfer. setTarget makes the descriptor, connectWithTimeout connects it
 * and puts it back into blocking mode, and the transfer calls then use it until close or
 * abortiveClose. sendAll and recvExact try the socket first and go to waitFor only when the call
 * would block. Connect and wait errors are kept in lastError_, while transfers report through
 * their TransferResult.
 */
#include "decoder/net/RawTcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds: with 0.9 ms left it gives 0, which the callers take as time
// being up.
int msLeft(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

bool setBlocking(int fd, bool blocking)
{
    // The present flags are read first so that only O_NONBLOCK changes, and the second call is
    // left out when the mode is already right.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

} // namespace

RawTcpSocket::RawTcpSocket() = default;

RawTcpSocket::~RawTcpSocket()
{
    close();
}

bool RawTcpSocket::setTarget(const QString &host, quint16 port)
{
    close();
    host_ = host;
    port_ = port;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

// Polls in slices towards a fixed end, so neither a slice nor a signal (EINTR) lengthens the wait.
// With an abort flag set and ms = 120 the slices are about 50, 50 and 20 ms, and the flag is
// looked at before each. Without a flag the whole rest is one poll. A negative ms counts as 0,
// which still polls once.
RawTcpSocket::Wait RawTcpSocket::waitFor(short events, int ms)
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return Wait::Failed;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        if (aborted())
            return Wait::Aborted;
        const int left = msLeft(end);
        pollfd p{fd_, events, 0};
        const int slice = abort_ ? std::min(left, kAbortPollMs) : left;
        const int r = ::poll(&p, 1, slice);
        if (r > 0) {
            if (p.revents & POLLNVAL) {
                lastError_ = EBADF;
                return Wait::Failed;
            }
            // POLLERR / POLLHUP count as ready: the next call on the socket
            // reports what happened.
            return Wait::Ready;
        }
        if (r < 0 && errno != EINTR) {
            lastError_ = errno;
            return Wait::Failed;
        }
        // left was measured before the poll, so only a poll made with no time left is a time-out.
        // A slice that merely ran out goes round again.
        if (r == 0 && left == 0)
            return Wait::TimedOut;
    }
}

bool RawTcpSocket::connectWithTimeout(int ms)
{
    connected_ = false;
    if (fd_ < 0) {
        lastError_ = EBADF;
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    const QByteArray hostText = host_.toLatin1();
    // inet_pton takes dotted IPv4 text only. A host name is not looked up but fails here with
    // EINVAL.
    bool ok = ::inet_pton(AF_INET, hostText.constData(), &addr.sin_addr) == 1;
    if (!ok)
        lastError_ = EINVAL;
    if (ok && !setBlocking(fd_, false)) {
        lastError_ = errno;
        ok = false;
    }
    if (ok) {
        int r;
        do {
            r = ::connect(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
        } while (r < 0 && errno == EINTR);
        if (r < 0 && errno != EINPROGRESS) {
            lastError_ = errno;
            ok = false;
        } else if (r < 0) {
            // Pending: the outcome arrives as writability plus SO_ERROR.
            switch (waitFor(POLLOUT, ms)) {
            case Wait::Ready: {
                int err = 0;
                socklen_t len = sizeof err;
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
                    err = errno;
                // Writability alone does not mean connected, as a refused connect makes the socket
                // writable too. SO_ERROR decides, with 0 for success.
                lastError_ = err;
                ok = err == 0;
                break;
            }
            case Wait::TimedOut:
                lastError_ = ETIMEDOUT;
                ok = false;
                break;
            case Wait::Aborted:
                lastError_ = ECANCELED;
                ok = false;
                break;
            case Wait::Failed:
                // waitFor has already stored the reason in lastError_.
                ok = false;
                break;
            }
        }
    }
    // rawSend and recv count on a blocking descriptor. sendAll, recvExact and closeInOrder do not
    // depend on the mode, since they pass MSG_DONTWAIT with each call.
    if (ok && !setBlocking(fd_, true)) {
        lastError_ = errno;
        ok = false;
    }
    if (!ok) {
        // close leaves lastError_ alone, so the caller can still read why the connect failed.
        close();
        return false;
    }
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize_, sizeof receiveBufferSize_);
    // Bounds a single blocking rawSend as well; sendAll waits by itself.
    timeval tv{sendTimeoutMs_ / 1000, (sendTimeoutMs_ % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    lastError_ = 0;
    connected_ = true;
    return true;
}

bool RawTcpSocket::stillOpen(TransferResult &res) const
{
    if (aborted()) {
        res.status = TransferResult::Aborted;
        return false;
    }
    if (fd_ < 0) {
        res.status = TransferResult::Failed;
        res.error = EBADF;
        return false;
    }
    return true;
}

TransferResult RawTcpSocket::sendAll(const void *data, qint64 length)
{
    TransferResult res;
    const char *p = static_cast<const char *>(data);
    while (res.bytes < length) {
        if (!stillOpen(res))
            return res;
        // At most 1 MiB goes into one call, so the abort flag is looked at again between pieces of
        // a large buffer.
        const size_t chunk = size_t(std::min<qint64>(length - res.bytes, 1 << 20));
        const ssize_t n = ::send(fd_, p + res.bytes, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            res.bytes += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            res.status = TransferResult::Failed;
            res.error = errno;
            return res;
        }
        // The kernel buffer is full: wait for room, but never longer than the
        // send time-out, so a peer that stopped reading ends the send.
        if (!waitForTransfer(POLLOUT, sendTimeoutMs_, res))
            return res;
    }
    return res;
}

// Works with two limits. The quiet limit starts afresh whenever something moves, the deadline
// never does: with quietMs 2000 and deadlineMs 10000, an acknowledgement at 1900 ms puts the quiet
// end at 3900 ms, while the call still ends at 10000 ms. The descriptor is not closed here,
// whatever the outcome, so the caller still has to call close or abortiveClose.
TransferResult RawTcpSocket::closeInOrder(int quietMs, int deadlineMs)
{
    TransferResult res;
    if (!stillOpen(res))
        return res;
    const auto fail = [&res](int error) {
        res.status = error == ECONNRESET || error == EPIPE ? TransferResult::PeerClosed : TransferResult::Failed;
        res.error = error;
        return res;
    };
    // ENOTCONN means that the connection is already gone, so it is reported as a reset by the
    // peer.
    if (::shutdown(fd_, SHUT_WR) != 0)
        return fail(errno == ENOTCONN ? ECONNRESET : errno);
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(deadlineMs, 0));
    const auto quiet = std::chrono::milliseconds(std::max(quietMs, 0));
    auto quietEnd = Clock::now() + quiet;
    const auto moved = [&quietEnd, quiet] { quietEnd = Clock::now() + quiet; };
    bool peerEnded = false;
    // No real queue length is -1, so the first pass always counts as movement and records the
    // starting length.
    int lastQueued = -1;
    char scrap[4096];
    for (;;) {
        if (!stillOpen(res))
            return res;
        // Once the end of stream is in, the socket answers every read with
        // it, a later reset included: from then on only the pending error
        // tells a reset apart.
        for (int reads = 0; !peerEnded && reads < 16; ++reads) {
            // A pass reads at most 16 times 4096 bytes, 64 KiB, before it goes on to the error,
            // queue and time checks. A peer that keeps sending therefore cannot hold the loop here
            // past its deadline.
            const ssize_t n = ::recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT);
            if (n > 0) {
                moved();
                continue;
            }
            if (n == 0) {
                peerEnded = true;
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return fail(errno);
        }
        int pending = 0;
        socklen_t len = sizeof pending;
        // Reading SO_ERROR also clears it, so the value has to be acted on in this pass.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &len) != 0)
            return fail(errno);
        if (pending != 0)
            return fail(pending);
        int queued = 0;
        if (::ioctl(fd_, SIOCOUTQ, &queued) != 0)
            return fail(errno);
        // The end of sending counts in the queue until the peer has
        // acknowledged it too.
        if (peerEnded && queued == 0)
            return res;
        // Any change of the queue length counts as progress, since it shrinks as the peer
        // acknowledges bytes.
        if (queued != lastQueued) {
            lastQueued = queued;
            moved();
        }
        if (msLeft(end) == 0 || msLeft(quietEnd) == 0) {
            res.status = TransferResult::TimedOut;
            res.error = ETIMEDOUT;
            return res;
        }
        // The kernel tells no one when the queue shrinks: look again soon,
        // at once when the peer's close or reset comes in.
        pollfd p{fd_, short(peerEnded ? 0 : POLLIN), 0};
        ::poll(&p, 1, std::min({kDrainPollMs, msLeft(end), msLeft(quietEnd)}));
    }
}

// Leaves res.bytes as it is, so a transfer that ends in a wait still reports how far it got. An
// abort sets no error number.
bool RawTcpSocket::waitForTransfer(short events, int ms, TransferResult &res)
{
    switch (waitFor(events, ms)) {
    case Wait::Ready:
        return true;
    case Wait::TimedOut:
        res.status = TransferResult::TimedOut;
        res.error = ETIMEDOUT;
        break;
    case Wait::Aborted:
        res.status = TransferResult::Aborted;
        break;
    case Wait::Failed:
        res.status = TransferResult::Failed;
        res.error = lastError_;
        break;
    }
    return false;
}

// Reads first and looks at the clock only when nothing is there. With deadlineMs 0 it therefore
// still takes bytes that have already arrived, and the abort flag too is looked at only in the
// wait. An n of 0 is Done without touching the socket.
TransferResult RawTcpSocket::recvExact(void *buffer, qint64 n, int deadlineMs)
{
    TransferResult res;
    char *p = static_cast<char *>(buffer);
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(deadlineMs, 0));
    while (res.bytes < n) {
        if (fd_ < 0) {
            res.status = TransferResult::Failed;
            res.error = EBADF;
            return res;
        }
        const size_t chunk = size_t(std::min<qint64>(n - res.bytes, 1 << 20));
        const ssize_t got = ::recv(fd_, p + res.bytes, chunk, MSG_DONTWAIT);
        if (got > 0) {
            res.bytes += got;
            continue;
        }
        // chunk is at least 1 here, so a result of 0 can only be the end of the stream. res.bytes
        // then tells how many bytes came before it.
        if (got == 0) {
            res.status = TransferResult::PeerClosed;
            return res;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            res.status = TransferResult::Failed;
            res.error = errno;
            return res;
        }
        const int left = msLeft(end);
        if (left == 0) {
            res.status = TransferResult::TimedOut;
            res.error = ETIMEDOUT;
            return res;
        }
        // Only the time left is passed on, so bytes that trickle in do not start the deadline
        // anew.
        if (!waitForTransfer(POLLIN, left, res))
            return res;
    }
    return res;
}

// May send less than length, and the caller has to send the rest. It blocks up to the send
// time-out that was in force at the connect: a later setSendTimeoutMs reaches sendAll only.
int RawTcpSocket::rawSend(const void *data, int length)
{
    if (fd_ < 0 || length < 0)
        return -1;
    ssize_t n;
    do {
        n = ::send(fd_, data, size_t(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int(n);
}

// Blocks until something arrives, as no receive time-out is set on the socket and the abort flag
// is not looked at. Calling waitReadable first bounds the wait.
int RawTcpSocket::recv(void *buffer, int size)
{
    if (fd_ < 0 || size < 0)
        return -1;
    ssize_t n;
    do {
        n = ::recv(fd_, buffer, size_t(size), 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int(n);
}

// A result of 0 does not tell an idle connection from an ended one; recv or recvExact does.
int RawTcpSocket::pendingBytes() const
{
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool RawTcpSocket::waitReadable(int ms)
{
    const Wait w = waitFor(POLLIN, ms);
    // A time-out or an abort leaves the connection usable, so only a failed wait clears
    // connected_. An error or hang-up on the socket counts as ready and shows up in the next call.
    if (w == Wait::Failed)
        connected_ = false;
    return w == Wait::Ready;
}

bool RawTcpSocket::waitWritable(int ms)
{
    const Wait w = waitFor(POLLOUT, ms);
    if (w == Wait::Failed)
        connected_ = false;
    return w == Wait::Ready;
}

int RawTcpSocket::setKeepAlive(bool on)
{
    if (fd_ < 0)
        return -1;
    const int flag = on ? 1 : 0;
    if (::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &flag, sizeof flag) < 0)
        return -1;
    if (!on)
        return 0;
    // An idle connection is probed after 3 seconds, then every second while no answer comes. If
    // setting these times fails, -1 is returned with keep-alive itself already on.
    const int idle = kKeepAliveIdleSeconds;
    const int interval = kKeepAliveIntervalSeconds;
    if (::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) < 0
        || ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) < 0)
        return -1;
    return 0;
}

int RawTcpSocket::abortiveClose()
{
    if (fd_ >= 0) {
        // Linger switched on with a time of 0 makes the close that follows send a reset and
        // discard the queue.
        const linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    return close();
}

int RawTcpSocket::close()
{
    connected_ = false;
    if (fd_ < 0)
        return 0;
    // fd_ is cleared before the system call, so the object never keeps a descriptor number that
    // the system may hand out again.
    const int fd = fd_;
    fd_ = -1;
    // No retry on EINTR: on Linux the descriptor is gone either way.
    return ::close(fd);
}
