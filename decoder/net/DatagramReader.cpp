#include "decoder/net/DatagramReader.h"

#include <QPointer>
#include <QUdpSocket>


namespace {
constexpr int kLogEveryMs = 1000;
} // namespace

CountLog::CountLog(const QString &text, QObject *parent) : QObject(parent), text_(text)
{
    timer_.setSingleShot(true);
    timer_.setInterval(kLogEveryMs);
    connect(&timer_, &QTimer::timeout, this, &CountLog::flush);
}

CountLog::~CountLog() { flush(); }

void CountLog::add(quint64 n)
{
    pending_ += n;
    total_ += n;
    // The first event of a quiet spell starts the second; everything until
    // it ends goes into the same line.
    if (!timer_.isActive())
        timer_.start();
}

void CountLog::flush()
{
    if (pending_ == 0)
        return;
    qCWarning(lcBoxNet).noquote() << text_.arg(pending_);
    pending_ = 0;
}

DatagramReader::DatagramReader(QUdpSocket *socket, Accept accept, Handle handle, CountLog *refused)
    : QObject(socket), socket_(socket), accept_(std::move(accept)), handle_(std::move(handle)), refused_(refused)
{
    more_.setSingleShot(true);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, &DatagramReader::readSlice);
    connect(socket_, &QUdpSocket::readyRead, this, [this] {
        // A slice is already due: it reads what this notice announces.
        if (!more_.isActive())
            readSlice();
    });
    buffer_.resize(kMaxDatagramBytes);
}

void DatagramReader::readSlice()
{
    // A handler may end the search and with it this socket and reader.
    QPointer<DatagramReader> alive(this);
    for (int n = 0; n < kSlice && socket_->hasPendingDatagrams(); ++n) {
        QHostAddress sender;
        const qint64 size = socket_->readDatagram(buffer_.data(), buffer_.size(), &sender);
        if (size < 0)
            return; // an error report, not a datagram: the socket's next notice retries
        ++read_;
        if (!accept_(sender)) {
            if (refused_)
                refused_->add();
            continue;
        }
        handle_(QByteArray(buffer_.constData(), int(size)), sender);
        if (!alive)
            return;
    }
    if (socket_->hasPendingDatagrams())
        more_.start();
}
