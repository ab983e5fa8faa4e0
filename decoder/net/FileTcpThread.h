#pragma once

#include "decoder/net/UploadEnd.h"
#include "decoder/protocol/FileHead.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class RawTcpSocket;

// One queued upload: the head's type, the local file, the name on the box.
struct FileJob
{
    quint32 type = 0;
    QString localPath;
    QByteArray remoteName; // at most 63 bytes, the head's name field
    FileHeadLength lengthForm = FileHeadLength::TailAndFile;
};

class FileUploadWorker;

// Pushes files to one decoder box, one TCP connection per file: the 88-byte
// head, then the file's bytes. The box answers nothing; it ends the
// connection once it has the file. So after the last byte the upload ends
// its own sending and waits for the box: only an orderly close (which a box
// can send only after reading every byte, or its socket would reset) counts
// as success; a reset or an error is a failure, and so is a box that does
// not close within kConfirmTimeoutMs. Each file that was sent or failed is
// reported with finish(); with finishWhenEmpty the upload reports
// finish(false, QueueDone) once more and ends when its queue runs empty or
// (finish(false, Failed)) a connect fails.
//
// The work is done by a worker object in a thread this handle owns; the
// handle lives in the caller's thread. The worker sleeps in its thread's
// event loop while there is nothing to send.
class FileTcpThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 500; // unless setConnectTimeoutMs
    static constexpr int kWritableTimeoutMs = 500;
    static constexpr int kPieceBytes = 64 * 1024;
    // A box that stops taking bytes (reading or acknowledging) for this long
    // fails the file, unless setStallTimeoutMs.
    static constexpr int kStallTimeoutMs = 5000;
    // How long the box may stay quiet (take no byte, not end the
    // connection) after the last byte left the program, unless
    // setConfirmTimeoutMs.
    static constexpr int kConfirmTimeoutMs = 10000;
    // Longest wait for the box's close after the last byte, however busy.
    static constexpr int kCloseLimitMs = 60000;

    FileTcpThread();
    ~FileTcpThread() override; // stops the upload first

    // Callable from any thread, before or after the start.
    void addJob(const FileJob &job);
    void setServer(const QString &host, int port);
    void setFinishWhenEmpty(int mode) { finishWhenEmpty_ = mode; }
    // How long a connect may take; set before the start.
    void setConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms > 0 ? ms : kConnectTimeoutMs; }
    // How long the box may take no bytes before the file fails.
    void setStallTimeoutMs(int ms) { stallTimeoutMs_ = ms > 0 ? ms : kStallTimeoutMs; }
    // How long the box may stay quiet after the last byte before the file
    // counts as not confirmed.
    void setConfirmTimeoutMs(int ms) { confirmTimeoutMs_ = ms > 0 ? ms : kConfirmTimeoutMs; }
    void startUpload(const QString &host, int port);
    // Ends the upload: the file being sent fails at once (its connection is
    // given up), queued jobs are dropped without signals. Returns when the
    // worker's thread has ended.
    void stop();

    bool isStarted() const { return started_; }
    // True while the worker's thread runs.
    bool isRunning() const { return thread_.isRunning(); }
    int queuedJobs() const;

signals:
    // success is true only for UploadEnd::Confirmed.
    void finish(bool success, UploadEnd end);
    // The worker's thread has ended (the queue ran empty in finishWhenEmpty
    // mode, a connect failed, or stop()).
    void ended();

private:
    friend class FileUploadWorker;
    // The worker's loop: sends queued files until the queue is empty.
    void work();
    UploadEnd sendOne(const FileJob &job, bool &fileOpened);
    void wake();

    std::unique_ptr<RawTcpSocket> socket_;
    QThread thread_;
    FileUploadWorker *worker_ = nullptr;
    mutable QMutex mutex_;
    QQueue<FileJob> queue_;
    QString host_;
    int port_ = 0;
    std::atomic<int> finishWhenEmpty_{0};
    std::atomic<int> connectTimeoutMs_{kConnectTimeoutMs};
    std::atomic<int> stallTimeoutMs_{kStallTimeoutMs};
    std::atomic<int> confirmTimeoutMs_{kConfirmTimeoutMs};
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> abort_{false};
    std::atomic<bool> wakePending_{false};
    bool connected_ = false;
};

// The object that lives in FileTcpThread's worker thread; each call of
// work() runs the queue once.
class FileUploadWorker : public QObject
{
    Q_OBJECT
public:
    explicit FileUploadWorker(FileTcpThread *owner) : owner_(owner) {}

public slots:
    void work() { owner_->work(); }

private:
    FileTcpThread *owner_;
};
