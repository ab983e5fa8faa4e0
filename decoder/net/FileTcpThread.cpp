#include "decoder/net/FileTcpThread.h"

#include "decoder/net/RawTcpSocket.h"
#include "decoder/protocol/FileHead.h"

#include <QDebug>
#include <QFile>

FileTcpThread::FileTcpThread() : socket_(new RawTcpSocket)
{
    socket_->setAbortFlag(&abort_);
}

FileTcpThread::~FileTcpThread()
{
    stop();
}

void FileTcpThread::addJob(const FileJob &job)
{
    QMutexLocker lock(&mutex_);
    queue_.enqueue(job);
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
    if (isRunning())
        return;
    abort_ = false;
    running_ = true;
    start(QThread::InheritPriority);
}

void FileTcpThread::stop()
{
    running_ = false;
    {
        QMutexLocker lock(&mutex_);
        queue_.clear();
    }
    if (started_ || isRunning()) {
        // A box that took the connection but stopped reading must not hold
        // the caller: the send in progress gives up at once.
        abort_ = true;
        quit();
        wait();
    }
}

void FileTcpThread::run()
{
    started_ = true;
    connected_ = false;
    QString host;
    int port = 0;
    while (running_) {
        FileJob job;
        {
            QMutexLocker lock(&mutex_);
            if (queue_.isEmpty()) {
                if (finishWhenEmpty_ == 1) {
                    lock.unlock();
                    emit finish(false);
                    break;
                }
                lock.unlock();
                msleep(kIdleWaitMs);
                continue;
            }
            job = queue_.dequeue();
            host = host_;
            port = port_;
        }

        if (!connected_) {
            const bool ok = port > 0 && port <= 0xffff && socket_->setTarget(host, quint16(port))
                            && socket_->connectWithTimeout(connectTimeoutMs_);
            if (!ok) {
                qDebug() << "FileTcpThread: connect to" << host << port << "failed, errno" << socket_->lastError();
                socket_->close();
                connected_ = false;
                if (finishWhenEmpty_ == 1) {
                    emit finish(false);
                    break;
                }
                continue;
            }
            connected_ = true;
        }

        bool fileOpened = false;
        const bool sent = sendOne(job, fileOpened);
        if (!fileOpened) {
            // Missing or unreadable file: dropped without a signal, the
            // connection stays for the next job.
            qDebug() << "FileTcpThread: cannot read" << job.localPath;
            msleep(kIdleWaitMs);
            continue;
        }
        if (!job.remoteName.isEmpty())
            emit finish(sent);
        socket_->close();
        connected_ = false;
    }
    socket_->close();
    connected_ = false;
    running_ = false;
    started_ = false;
    qDebug() << "FileTcpThread::run() exit--------->";
}

bool FileTcpThread::sendOne(const FileJob &job, bool &fileOpened)
{
    QFile file(job.localPath);
    fileOpened = file.open(QIODevice::ReadOnly);
    if (!fileOpened || job.remoteName.isEmpty())
        return false;

    FileHead head;
    if (!makeFileHead(job.type, job.remoteName, file.size(), head, job.lengthForm)) {
        qDebug() << "FileTcpThread: file cannot be described by the head" << job.localPath << file.size();
        return false;
    }
    if (!socket_->waitWritable(kWritableTimeoutMs))
        return false;
    const QByteArray headBytes = buildFileHead(head);
    TransferResult r = socket_->sendAll(headBytes.constData(), headBytes.size());
    if (!r.ok()) {
        qDebug() << "FileTcpThread: head not sent, status" << r.status << "errno" << r.error;
        return false;
    }
    // Exactly the size the head announced: a file that changes while it is
    // read must not make the box read past it or wait for more.
    QByteArray piece;
    qint64 left = head.size;
    while (left > 0) {
        piece = file.read(qMin<qint64>(left, kPieceBytes));
        if (piece.isEmpty()) {
            qDebug() << "FileTcpThread: file shorter than announced" << job.localPath;
            return false;
        }
        r = socket_->sendAll(piece.constData(), piece.size());
        if (!r.ok()) {
            qDebug() << "FileTcpThread: data not sent, status" << r.status << "errno" << r.error;
            return false;
        }
        left -= piece.size();
    }
    return true;
}
