#include "decoder/net/FileTcpThread.h"
#include "decoder/protocol/DecoderLog.h"

#include "core/FileRead.h"
#include "decoder/net/RawTcpSocket.h"
#include "decoder/protocol/FileHead.h"

#include <QDebug>
#include <QFile>

FileTcpThread::FileTcpThread() : socket_(new RawTcpSocket)
{
    qRegisterMetaType<UploadEnd>("UploadEnd");
    socket_->setAbortFlag(&abort_);
    worker_ = new FileUploadWorker(this);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::started, worker_, &FileUploadWorker::work);
    connect(&thread_, &QThread::finished, this, &FileTcpThread::ended);
}

FileTcpThread::~FileTcpThread()
{
    stop();
    // The thread has ended: nothing runs in it any more.
    delete worker_;
}

void FileTcpThread::addJob(const FileJob &job)
{
    {
        QMutexLocker lock(&mutex_);
        queue_.enqueue(job);
    }
    // A worker that waits for work takes the job now; in finishWhenEmpty
    // mode a job added after the queue ran empty waits for the next start.
    if (running_ && finishWhenEmpty_ != 1)
        wake();
}

void FileTcpThread::wake()
{
    // One pending call is enough: it runs the whole queue.
    if (!wakePending_.exchange(true))
        QMetaObject::invokeMethod(worker_, &FileUploadWorker::work, Qt::QueuedConnection);
}

void FileTcpThread::setServer(const QString &host, int port)
{
    QMutexLocker lock(&mutex_);
    host_ = host;
    port_ = port;
}

int FileTcpThread::queuedJobs() const
{
    QMutexLocker lock(&mutex_);
    return queue_.size();
}

void FileTcpThread::startUpload(const QString &host, int port)
{
    setServer(host, port);
    if (thread_.isRunning())
        return;
    abort_ = false;
    running_ = true;
    started_ = true;
    thread_.start(QThread::InheritPriority);
}

void FileTcpThread::stop()
{
    running_ = false;
    {
        QMutexLocker lock(&mutex_);
        queue_.clear();
    }
    if (thread_.isRunning()) {
        // A box that took the connection but stopped reading must not hold
        // the caller: the send in progress gives up at once.
        abort_ = true;
        thread_.quit();
        thread_.wait();
    }
    started_ = false;
}

void FileTcpThread::work()
{
    wakePending_ = false;
    QString host;
    int port = 0;
    bool end = false;
    while (running_ && !end) {
        FileJob job;
        {
            QMutexLocker lock(&mutex_);
            if (queue_.isEmpty()) {
                lock.unlock();
                if (finishWhenEmpty_ == 1) {
                    emit finish(false, UploadEnd::QueueDone);
                    end = true;
                }
                break; // back to the event loop until the next job
            }
            job = queue_.dequeue();
            host = host_;
            port = port_;
        }

        if (!connected_) {
            socket_->setSendTimeoutMs(stallTimeoutMs_);
            const bool ok = port > 0 && port <= 0xffff && socket_->setTarget(host, quint16(port))
                            && socket_->connectWithTimeout(connectTimeoutMs_);
            if (!ok) {
                qCDebug(lcBoxNet) << "FileTcpThread: connect to" << host << port << "failed, errno" << socket_->lastError();
                socket_->close();
                connected_ = false;
                if (finishWhenEmpty_ == 1) {
                    emit finish(false, UploadEnd::Failed);
                    end = true;
                }
                continue;
            }
            connected_ = true;
        }

        bool fileOpened = false;
        const UploadEnd sent = sendOne(job, fileOpened);
        if (!fileOpened) {
            // Missing or unreadable file: dropped without a signal, the
            // connection stays for the next job.
            qCDebug(lcBoxNet) << "FileTcpThread: cannot read" << job.localPath;
            continue;
        }
        // A file that failed must not reach the box later, half or late:
        // its connection is reset, not closed in order.
        if (sent == UploadEnd::Confirmed)
            socket_->close();
        else
            socket_->abortiveClose();
        connected_ = false;
        if (!job.remoteName.isEmpty())
            emit finish(sent == UploadEnd::Confirmed, sent);
    }
    if (end || !running_) {
        socket_->close();
        connected_ = false;
        running_ = false;
        started_ = false;
        thread_.quit();
    }
}

UploadEnd FileTcpThread::sendOne(const FileJob &job, bool &fileOpened)
{
    QFile file;
    fileOpened = openRegularFile(job.localPath, file);
    if (!fileOpened || job.remoteName.isEmpty())
        return UploadEnd::Failed;

    FileHead head;
    if (!makeFileHead(job.type, job.remoteName, file.size(), head, job.lengthForm)) {
        qCDebug(lcBoxNet) << "FileTcpThread: file cannot be described by the head" << job.localPath << file.size();
        return UploadEnd::Failed;
    }
    if (!socket_->waitWritable(kWritableTimeoutMs))
        return UploadEnd::Failed;
    const QByteArray headBytes = buildFileHead(head);
    TransferResult r = socket_->sendAll(headBytes.constData(), headBytes.size());
    if (!r.ok()) {
        qCDebug(lcBoxNet) << "FileTcpThread: head not sent, status" << r.status << "errno" << r.error;
        return UploadEnd::Failed;
    }
    // Exactly the size the head announced: a file that changes while it is
    // read must not make the box read past it or wait for more.
    QByteArray piece;
    qint64 left = head.size;
    while (left > 0) {
        piece = file.read(qMin<qint64>(left, kPieceBytes));
        if (piece.isEmpty()) {
            qCDebug(lcBoxNet) << "FileTcpThread: file shorter than announced" << job.localPath;
            return UploadEnd::Failed;
        }
        r = socket_->sendAll(piece.constData(), piece.size());
        if (!r.ok()) {
            qCDebug(lcBoxNet) << "FileTcpThread: data not sent, status" << r.status << "errno" << r.error;
            return UploadEnd::Failed;
        }
        left -= piece.size();
    }
    // Handed to the kernel is not stored on the box: the box has the file
    // only when it ends the connection in order after reading it all.
    r = socket_->closeInOrder(confirmTimeoutMs_, kCloseLimitMs);
    switch (r.status) {
    case TransferResult::Done:
        return UploadEnd::Confirmed;
    case TransferResult::TimedOut:
        qCDebug(lcBoxNet) << "FileTcpThread: the box did not end the connection after the file";
        return UploadEnd::Unconfirmed;
    default:
        qCDebug(lcBoxNet) << "FileTcpThread: the box did not take the file, status" << r.status << "errno" << r.error;
        return UploadEnd::Failed;
    }
}
