#include "decoder/net/UpdateClient.h"

#include "core/FileRead.h"
#include "decoder/net/RawTcpSocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>

Q_LOGGING_CATEGORY(lcUpgrade, "mc.decoder.upgrade", QtWarningMsg)

namespace {

UpgradeResult finalResult(int code, quint32 value = 0, quint32 boxResult = 0)
{
    UpgradeResult r;
    r.code = code;
    r.value = value;
    r.boxResult = boxResult;
    r.final = true;
    return r;
}

quint32 percentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    // 64-bit: done * 100 stays far below the limit for any file.
    return quint32(qBound<qint64>(0, done * 100 / total, 100));
}

// Errors that mean the connection itself is gone (a reset box, keep-alive
// probes unanswered), not just a failed read.
bool connectionLost(int error)
{
    switch (error) {
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

// The box answers each message with one 20-byte head, of which only the
// result word (the version word for the version query) counts; boxes differ
// in the rest, and some send more than the head. What else arrived before
// the next message is dropped unread, so each answer is read from its own
// first byte.
void dropUnread(RawTcpSocket &socket)
{
    char scrap[256];
    for (int n = socket.pendingBytes(); n > 0; n = socket.pendingBytes()) {
        if (socket.recv(scrap, qMin(n, int(sizeof scrap))) <= 0)
            return;
    }
}

int registerResultType()
{
    return qRegisterMetaType<UpgradeResult>("UpgradeResult");
}

} // namespace

UpgradeWorker::UpgradeWorker(const QString &ip, const QString &imagePath, quint16 port,
                             const UpgradeTimeouts &timeouts, std::shared_ptr<std::atomic<bool>> stop)
    : ip_(ip), imagePath_(imagePath), port_(port), timeouts_(timeouts),
      stop_(stop ? std::move(stop) : std::make_shared<std::atomic<bool>>(false))
{
    registerResultType();
}

void UpgradeWorker::run()
{
    RawTcpSocket socket;
    socket.setAbortFlag(stop_.get());
    UpgradeResult result;

    if (!socket.setTarget(ip_, port_) || !socket.connectWithTimeout(timeouts_.connectMs)) {
        qCDebug(lcUpgrade, "connect %s fail ", qPrintable(ip_));
        result = finalResult(stop_->load() ? kUpgradeStopped : kUpgradeConnectFailed);
    } else {
        socket.setKeepAlive(true);
        // Which protocol the box speaks decides the image format.
        const QByteArray query = buildQueryVersion();
        QByteArray answerBytes(kUpgradeHeadSize, '\0');
        UpgradeAnswer answer;
        TransferResult sent = socket.sendAll(query.constData(), query.size());
        TransferResult got;
        if (sent.ok())
            got = socket.recvExact(answerBytes.data(), answerBytes.size(), timeouts_.versionAnswerMs);
        if (stop_->load()) {
            result = finalResult(kUpgradeStopped);
        } else if (!sent.ok() || !got.ok() || !decodeUpgradeAnswer(answerBytes, answer)) {
            result = finalResult(kUpgradeVersionQueryFailed);
        } else if (answer.version < kUpgradeProtocol1) {
            result = finalResult(kUpgradeVersionQueryFailed);
        } else {
            qCDebug(lcUpgrade, "version ------------->%#x ", answer.version);
            const FirmwareFormat format = formatForProtocol(answer.version);
            result = format == FirmwareFormat::Unknown ? finalResult(kUpgradeUnknownProtocol, 0, answer.version)
                                                       : upload(socket, format);
        }
    }
    socket.close();
    qCDebug(lcUpgrade, "[%s] upgrade ended: code %#x value %u box %u", qPrintable(ip_), result.code,
            result.value, result.boxResult);
    emit updateResultSignal(result);
    qCDebug(lcUpgrade, "thread exit ");
    emit finished();
}

UpgradeResult UpgradeWorker::upload(RawTcpSocket &socket, FirmwareFormat format)
{
    // The whole structure is checked against the box's format before the
    // box hears of the upgrade.
    const FirmwareImage image = readFirmwareImage(imagePath_, format);
    QFile file;
    if (!image.ok() || !openRegularFile(imagePath_, file) || file.size() != image.fileSize)
        return finalResult(kUpgradeBadImage);
    if (image.tailBytes > 0)
        qCDebug(lcUpgrade, "%lld bytes after the last module, not sent", image.tailBytes);
    if (format == FirmwareFormat::Format2) {
        qCDebug(lcUpgrade, "hardversion:\n%s ", image.hardVersion.constData());
        qCDebug(lcUpgrade, "deviceversion:\n%s ", image.deviceVersion.constData());
        qCDebug(lcUpgrade, "softversion:\n%s ", image.softVersion.constData());
    }

    // Reads one answer head, waiting in slices while the connection is up
    // and at most `limitMs` in all.
    enum class Wait { Answer, Dropped, Silent, ReadFailed, Stopped };
    QByteArray answerBytes(kUpgradeHeadSize, '\0');
    UpgradeAnswer answer;
    const auto awaitAnswer = [&](int limitMs) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const qint64 left = limitMs - waited.elapsed();
            if (left <= 0)
                return Wait::Silent;
            if (socket.waitReadable(int(qMin<qint64>(left, timeouts_.answerSliceMs))))
                break;
            if (stop_->load())
                return Wait::Stopped;
            if (!socket.isConnected())
                return Wait::Dropped;
            qCDebug(lcUpgrade, "wair for [%s] read time out ", qPrintable(ip_));
        }
        answerBytes.fill('\0');
        const TransferResult got = socket.recvExact(answerBytes.data(), answerBytes.size(),
                                                    int(qMax<qint64>(1, limitMs - waited.elapsed())));
        if (got.ok() && decodeUpgradeAnswer(answerBytes, answer))
            return Wait::Answer;
        switch (got.status) {
        case TransferResult::Aborted: return Wait::Stopped;
        case TransferResult::PeerClosed: return Wait::Dropped;
        case TransferResult::TimedOut: return Wait::Silent;
        default: return connectionLost(got.error) ? Wait::Dropped : Wait::ReadFailed;
        }
    };

    const QByteArray start = buildStartUpgrade(image);
    dropUnread(socket);
    if (!socket.sendAll(start.constData(), start.size()).ok())
        return finalResult(stop_->load() ? kUpgradeStopped : kUpgradeStartSendFailed);
    // Format-1 boxes answer the start at once; format-2 boxes may first
    // prepare their flash, so they get the overall limit.
    const int startLimit = format == FirmwareFormat::Format1 ? timeouts_.startAnswerMs : timeouts_.answerLimitMs;
    switch (awaitAnswer(startLimit)) {
    case Wait::Answer: break;
    case Wait::Stopped: return finalResult(kUpgradeStopped);
    default: return finalResult(kUpgradeNoStartAnswer);
    }
    if (answer.result != 0)
        return finalResult(kUpgradeBoxRefused, 0, answer.result);

    // The tail after the last module is not sent: the heads and modules are
    // the whole upload.
    const qint64 total = image.sentSize();
    qint64 done = firmwareHeadSize(format);
    lastPercent_ = 0;
    QByteArray data(kSegmentDataSize, '\0');
    QByteArray message;
    message.reserve(segmentMessageSize(format));
    // Empty modules send no segment: the image's last byte travels in the
    // last segment of the last module with data.
    int lastDataModule = image.modules.size() - 1;
    while (lastDataModule > 0 && image.modules.at(lastDataModule).dataSize == 0)
        --lastDataModule;

    for (int i = 0; i < image.modules.size(); ++i) {
        const FirmwareModule &module = image.modules.at(i);
        done += moduleHeadSize(format);
        const quint32 count = segmentCount(module.dataSize);
        qCDebug(lcUpgrade, "nSegment:%u, i:%d, firmHead.moduleNum:%u ", count, i, image.moduleNum);
        if (!file.seek(module.dataOffset))
            return finalResult(kUpgradeBadImage, percentOf(done, total));
        for (quint32 j = 0; j < count; ++j) {
            if (stop_->load())
                return finalResult(kUpgradeStopped, percentOf(done, total));
            const int want = int(segmentBytes(module.dataSize, j));
            // A file changed since its check shows here as a short read.
            if (file.read(data.data(), want) != want)
                return finalResult(kUpgradeBadImage, percentOf(done, total));
            done += want;
            qCDebug(lcUpgrade, "j:%u", j);
            qCDebug(lcUpgrade, "allReadSize:%lld ,filesize:%lld,allSize:%u, rdsize:%d ", done, total,
                    module.dataSize, want);
            buildModuleSegment(format, i, module, j, data.constData(), want, message);

            dropUnread(socket);
            const TransferResult sent = socket.sendAll(message.constData(), message.size());
            if (!sent.ok()) {
                switch (sent.status) {
                case TransferResult::Aborted: return finalResult(kUpgradeStopped, percentOf(done - want, total));
                case TransferResult::TimedOut: return finalResult(kUpgradeNoAnswer, percentOf(done - want, total));
                default: return finalResult(kUpgradeConnectionDropped, percentOf(done - want, total));
                }
            }
            const Wait wait = awaitAnswer(timeouts_.answerLimitMs);
            // Once every byte is out, a box may restart to apply the image
            // instead of answering: a closed connection or a failed read
            // then ends the upgrade as done.
            const bool allSent = i == lastDataModule && j + 1 == count;
            if (allSent && (wait == Wait::Dropped || wait == Wait::ReadFailed)) {
                qCDebug(lcUpgrade, "[%s] connection ended after the last byte: done", qPrintable(ip_));
                return finalResult(kUpgradeOk, 100);
            }
            switch (wait) {
            case Wait::Answer:
                break;
            case Wait::Dropped:
                return finalResult(kUpgradeConnectionDropped, percentOf(done, total));
            case Wait::ReadFailed:
                return finalResult(kUpgradeConnectFailed, percentOf(done, total));
            case Wait::Silent:
                return finalResult(kUpgradeNoAnswer, percentOf(done, total));
            case Wait::Stopped:
                return finalResult(kUpgradeStopped, percentOf(done, total));
            }
            const quint32 percent = percentOf(done, total);
            if (answer.result != 0)
                return finalResult(kUpgradeBoxRefused, percent, answer.result);
            // Progress goes out when the percentage moves: a 64 MB image has
            // some 6500 segments, the operator needs at most 100 steps.
            if (percent != lastPercent_ && done != total) {
                lastPercent_ = percent;
                UpgradeResult progress;
                progress.value = percent;
                emit updateResultSignal(progress);
            }
        }
    }
    return finalResult(kUpgradeOk, percentOf(done, total));
}

UpdateClient::UpdateClient(QObject *parent)
    : QObject(parent)
{
    registerResultType();
}

UpdateClient::~UpdateClient()
{
    stopAndWait();
}

void UpdateClient::setServer(const QString &ip, quint16 port)
{
    ip_ = ip;
    port_ = port;
}

void UpdateClient::setFile(const QString &path)
{
    path_ = path;
}

void UpdateClient::start()
{
    if (started_)
        return;
    started_ = true;
    running_ = true;
    auto *thread = new QThread;
    auto *worker = new UpgradeWorker(ip_, path_, port_, timeouts_, stop_);
    worker->moveToThread(thread);
    thread_ = thread;
    worker_ = worker;
    connect(thread, &QThread::started, worker, &UpgradeWorker::run);
    // Direct: the GUI thread may be blocked in stopAndWait() and could not
    // deliver a queued quit.
    connect(worker, &UpgradeWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Queued: the reports come from the worker's thread and are applied here.
    connect(worker, &UpgradeWorker::updateResultSignal, this, &UpdateClient::updateResultSignal,
            Qt::QueuedConnection);
    connect(worker, &UpgradeWorker::finished, this, [this] {
        running_ = false;
        emit finished();
    }, Qt::QueuedConnection);
    thread->start();
}

void UpdateClient::stop()
{
    stop_->store(true);
}

void UpdateClient::stopAndWait()
{
    stop();
    if (thread_) {
        // The worker sees the flag within RawTcpSocket::kAbortPollMs; the
        // thread's loop then ends on the worker's finished signal.
        thread_->wait();
        // No event loop may run before this object is gone: free both now
        // (their pending deleteLater is dropped with them).
        delete worker_.data();
        delete thread_.data();
    }
    running_ = false;
}
