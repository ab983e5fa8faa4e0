#pragma once

#include "decoder/protocol/FileHead.h"

#include <QByteArray>
#include <QMutex>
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

// Pushes files to one decoder box, one TCP connection per file: the 88-byte
// head, then the file's bytes; the box answers nothing. Each file that was
// sent or failed is reported with finish(); with finishWhenEmpty the thread
// reports finish(false) once more and ends when its queue runs empty or a
// connect fails.
class FileTcpThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 500; // unless setConnectTimeoutMs
    static constexpr int kWritableTimeoutMs = 500;
    static constexpr int kPieceBytes = 64 * 1024;
    static constexpr int kIdleWaitMs = 10;

    FileTcpThread();
    ~FileTcpThread() override; // stops the thread first

    // Callable from any thread, before or after the start.
    void addJob(const FileJob &job);
    void setServer(const QString &host, int port);
    void setFinishWhenEmpty(int mode) { finishWhenEmpty_ = mode; }
    // How long a connect may take; set before the start.
    void setConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms > 0 ? ms : kConnectTimeoutMs; }
    void startUpload(const QString &host, int port);
    // Ends the thread: the file being sent fails at once (its connection is
    // given up), queued jobs are dropped without signals. Returns when the
    // thread has ended.
    void stop();

    bool isStarted() const { return started_; }
    int queuedJobs() const;

signals:
    void finish(bool success);

protected:
    void run() override;

private:
    bool sendOne(const FileJob &job, bool &fileOpened);

    std::unique_ptr<RawTcpSocket> socket_;
    mutable QMutex mutex_;
    QQueue<FileJob> queue_;
    QString host_;
    int port_ = 0;
    std::atomic<int> finishWhenEmpty_{0};
    std::atomic<int> connectTimeoutMs_{kConnectTimeoutMs};
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> abort_{false};
    bool connected_ = false;
};
