#pragma once

// The live preview of one box: a worker object opens its RTSP stream with
// FFmpeg in a thread of its own, decodes the video, scales each picture to
// the size it is shown at and converts it to 32-bit RGB, and leaves it in a
// one-frame slot that the GUI takes it from.

#include "decoder/media/FrameSlot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>

class QThread;

namespace preview {

// CPU time the player's thread spent per stage, summed over its runs.
struct StageTimes
{
    quint64 pictures = 0;
    quint64 readNs = 0;    // reading packets off the network
    quint64 decodeNs = 0;  // the decoder
    quint64 convertNs = 0; // scaling and colour conversion
    quint64 converted = 0; // pictures converted (none while nobody looks)
};

// What the player and its runs share; every member may be read from any
// thread.
struct PlayerShared
{
    FrameSlot slot;
    std::atomic<quint64> decoded{0};
    std::atomic<int> ioTimeoutMs{4000};
    std::atomic<int> pictureWidth{0}; // 0: the stream's own size
    std::atomic<int> pictureHeight{0};
    std::atomic<int> picturesWanted{1};
    std::atomic<quint64> converted{0};
    std::atomic<quint64> readNs{0}, decodeNs{0}, convertNs{0};
};

// One run: one stream address, opened until it ends or is stopped.
struct RunControl
{
    quint64 number = 0;
    QString url; // written before the run starts, then only read
    std::atomic<int> stopRequested{0};
    std::atomic<int> receiving{0};
    std::atomic<qint64> deadlineMs{0};
    // Set once a blocking call was given up at its deadline: the stream
    // stalled, whatever the interrupted call still hands back.
    std::atomic<int> stalled{0};
};

class PlayWorker;

} // namespace preview

class playThread : public QObject
{
    Q_OBJECT
public:
    explicit playThread(QObject *parent = nullptr);
    ~playThread() override;

    // "rtsp://%s:8554/ch0/%d" for a box address, stream 2.
    static QString previewUrl(const QString &boxIp);

    // Starts playing url. A run still going is told to stop and left to end
    // on its own: the new one does not wait for it, and nothing of the old
    // one reaches the slot any more.
    void startVideo(const QString &url);
    // Asks the running stream to stop; its thread ends on its own at once,
    // since every blocking FFmpeg call polls the stop flag.
    void stopVideo();
    bool isReceiving() const;
    // True after a stop request and whenever no run is active (also after a
    // read error ended the stream), so the next start is never refused.
    bool isStopped() const;
    // A run's thread is still going (the current run's).
    bool isRunning() const;
    // Waits until every run's thread has ended; false on a time-out.
    bool wait(unsigned long ms = ULONG_MAX);
    QString url() const;

    // The newest picture not yet taken (null when none).
    QImage takeFrame() { return shared_->slot.take(); }
    quint64 droppedFrames() const { return shared_->slot.dropped(); }
    quint64 decodedFrames() const { return shared_->decoded.load(); }
    preview::StageTimes stageTimes() const;

    // How long one blocking open or read may take before it is given up.
    void setIoTimeout(std::chrono::milliseconds t) { shared_->ioTimeoutMs.store(int(t.count())); }
    // The area pictures are shown in: each one is scaled, keeping its aspect
    // ratio, to fit it. An empty size keeps the stream's own size.
    void setPictureSize(const QSize &size);
    // While no one can see the pictures (the page hidden, the window
    // minimised) the stream is still read and decoded, so that the first
    // picture after is current, but nothing is converted or handed over.
    void setPicturesWanted(bool wanted) { shared_->picturesWanted.store(wanted ? 1 : 0); }

signals:
    // A picture waits in the slot (sent when the slot was empty).
    void frameReady();
    // The current run ended by itself: the stream broke off or stalled. Not
    // sent after a stop request.
    void streamLost(const QString &url);
    // An attempt to open the current run's stream failed; the run tries
    // again a second later.
    void openFailed(const QString &url);
    // Declared for the page's restart slot; the player itself never sends it.
    void threadFinished();

private:
    struct Run
    {
        std::shared_ptr<preview::RunControl> control;
        QPointer<QThread> thread;
    };
    void forget(QThread *thread);

    std::shared_ptr<preview::PlayerShared> shared_;
    std::shared_ptr<preview::RunControl> current_;
    QList<Run> runs_;
    quint64 lastRun_ = 0;
};
