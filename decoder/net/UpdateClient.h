#pragma once

#include "decoder/protocol/UpgradeProtocol.h"

#include <QLoggingCategory>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

Q_DECLARE_LOGGING_CATEGORY(lcUpgrade) // firmware upgrade progress and failures

// Result codes of one box's upgrade. The first group is what every upgrade
// has always reported; the last three name ends that would otherwise reach
// the operator as silence.
enum UpgradeCode : int {
    kUpgradeOk = 0,                    // progress, or (final, value 100) done
    kUpgradeVersionQueryFailed = 0x1001,
    kUpgradeBadImage = 0x1003,         // missing, unreadable, wrong format, changed while sent
    kUpgradeConnectFailed = 0x10005,   // no connection, or an answer could not be read
    kUpgradeStartSendFailed = 0x10006,
    kUpgradeNoStartAnswer = 0x10007,
    kUpgradeConnectionDropped = 0x10009,
    kUpgradeUnknownProtocol = 0x1000A, // the box speaks a protocol we do not know
    kUpgradeNoAnswer = 0x1000B,        // the box kept the connection but stopped answering
    kUpgradeStopped = 0x1000C,         // the program asked the upgrade to end
    kUpgradeBoxRefused = 0x1000D,      // the box answered with a result other than 0
};

struct UpgradeResult
{
    int code = kUpgradeOk;
    quint32 value = 0;      // percentage of the image sent and acknowledged
    quint32 boxResult = 0;  // the box's own result word (kUpgradeBoxRefused)
    bool final = false;     // the last report of this upgrade

    bool succeeded() const { return final && code == kUpgradeOk && value == 100; }
};
Q_DECLARE_METATYPE(UpgradeResult)

// Time limits of one upgrade, in milliseconds.
struct UpgradeTimeouts
{
    int connectMs = 1000;
    int versionAnswerMs = 500;
    int startAnswerMs = 500;      // format-1 boxes answer the start at once
    int answerSliceMs = 5000;     // a quiet slice is logged, then the wait goes on
    // Overall limit for one segment answer (and the format-2 start answer)
    // while the connection stays up: a box that keeps the connection but
    // never answers must not hold the upgrade, or the program's exit, forever.
    int answerLimitMs = 30000;
};

// The upgrade of one box, run by one worker object in a thread of its own:
// connect to the box, ask its protocol, check the image against the format
// the box takes, announce it and send it module by module in acknowledged
// segments. Reports go out as updateResultSignal: progress each time the
// percentage grows, then exactly one final report.
//
// Everything is given to the constructor; afterwards only run() (in the
// worker thread) and the stop flag (from any thread) touch it.
class UpgradeWorker : public QObject
{
    Q_OBJECT
public:
    UpgradeWorker(const QString &ip, const QString &imagePath, quint16 port = kUpgradePort,
                  const UpgradeTimeouts &timeouts = UpgradeTimeouts(),
                  std::shared_ptr<std::atomic<bool>> stop = nullptr);

public slots:
    void run();

signals:
    void updateResultSignal(const UpgradeResult &result);
    void finished();

private:
    UpgradeResult upload(class RawTcpSocket &socket, FirmwareFormat format);

    QString ip_;
    QString imagePath_;
    quint16 port_;
    UpgradeTimeouts timeouts_;
    std::shared_ptr<std::atomic<bool>> stop_;
    quint32 lastPercent_ = 0;
};

// The GUI thread's handle on one box's upgrade: makes the thread and the
// worker, relays the worker's reports (queued, so they arrive in this
// object's thread in the order they were sent) and ends both when the worker
// is done. Destroying a handle whose upgrade still runs asks the worker to
// stop and waits for it; every wait of the worker looks at the stop flag at
// least every 50 ms, so that is short.
class UpdateClient : public QObject
{
    Q_OBJECT
public:
    explicit UpdateClient(QObject *parent = nullptr);
    ~UpdateClient() override;

    void setServer(const QString &ip, quint16 port = kUpgradePort);
    void setFile(const QString &path);
    void setTimeouts(const UpgradeTimeouts &timeouts) { timeouts_ = timeouts; }
    QString ip() const { return ip_; }
    quint16 port() const { return port_; }

    // Starts the upgrade once; a client is never restarted.
    void start();
    // True from start() until the final report has been delivered here.
    bool isRunning() const { return running_; }
    // Asks the upgrade to end soon; it then reports kUpgradeStopped.
    void stop();
    // Stops and waits until the thread has ended.
    void stopAndWait();

signals:
    void updateResultSignal(const UpgradeResult &result);
    void finished();

private:
    QString ip_;
    quint16 port_ = kUpgradePort;
    QString path_;
    UpgradeTimeouts timeouts_;
    bool started_ = false;
    bool running_ = false;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<QThread> thread_;
    QPointer<UpgradeWorker> worker_;
};
