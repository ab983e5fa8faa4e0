#pragma once

#include "decoder/protocol/DecoderLog.h"

// Reading the decoder boxes' UDP sockets in the GUI thread without letting
// any rate of datagrams sink the window. Any host on the LAN can send to
// the boxes' ports, so a socket is read a bounded slice at a time and the
// rest waits for the next turn of the event loop: input, timers and a
// termination request are served between slices, and what the kernel cannot
// hold meanwhile it drops. The sender is checked before anything else is
// done with a datagram, and what is refused is logged as a count once a
// second, never as a line per datagram.

#include <QByteArray>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QUdpSocket;


// A count of events, logged at most once a second as one line: the text's
// "%1" is the number counted since the last line.
class CountLog : public QObject
{
public:
    explicit CountLog(const QString &text, QObject *parent = nullptr);
    ~CountLog() override;

    void add(quint64 n = 1);
    quint64 total() const { return total_; }

private:
    void flush();

    QString text_;
    QTimer timer_;
    quint64 pending_ = 0;
    quint64 total_ = 0;
};

class DatagramReader : public QObject
{
public:
    // Datagrams handled per slice; one slice per socket runs per turn of the
    // event loop (two when the socket's own notice and the continuation meet).
    static constexpr int kSlice = 64;
    // Larger datagrams are cut here; no box message comes near it.
    static constexpr int kMaxDatagramBytes = 65536;

    using Accept = std::function<bool(const QHostAddress &sender)>;
    using Handle = std::function<void(const QByteArray &datagram, const QHostAddress &sender)>;

    // Reads `socket` (which becomes the parent, so the reader goes with it).
    // `accept` sees only the sender; a refused datagram is counted in
    // `refused` (may be null) and nothing else is done with it.
    DatagramReader(QUdpSocket *socket, Accept accept, Handle handle, CountLog *refused);

    quint64 readTotal() const { return read_; }

private:
    void readSlice();

    QUdpSocket *socket_;
    Accept accept_;
    Handle handle_;
    CountLog *refused_;
    QTimer more_; // zero-time: the next slice after the events waiting now
    QByteArray buffer_;
    quint64 read_ = 0;
};
