#pragma once

// The live preview of one box: opens its RTSP stream with FFmpeg in a thread
// of its own, decodes the video and leaves each picture, converted to 32-bit
// RGB, in a one-frame slot that the GUI takes it from.

#include "decoder/media/FrameSlot.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;

class playThread : public QThread
{
    Q_OBJECT
public:
    explicit playThread(QObject *parent = nullptr);
    ~playThread() override;

    // "rtsp://%s:8554/ch0/%d" for a box address, stream 2.
    static QString previewUrl(const QString &boxIp);

    // Waits for a previous run to end, then starts playing url.
    void startVideo(const QString &url);
    // Asks the running stream to stop; the thread ends on its own at once,
    // since every blocking FFmpeg call polls the stop flag.
    void stopVideo();
    bool isReceiving() const { return receiving_.load() != 0; }
    // True after a stop request and whenever no run is active (also after a
    // read error ended the stream), so the next start is never refused.
    bool isStopped() const { return stopRequested_.load() != 0 || !isRunning(); }
    QString url() const;

    // The newest picture not yet taken (null when none).
    QImage takeFrame() { return slot_.take(); }
    quint64 droppedFrames() const { return slot_.dropped(); }
    quint64 decodedFrames() const { return decoded_.load(); }

    // How long one blocking open or read may take before it is given up.
    void setIoTimeout(std::chrono::milliseconds t) { ioTimeoutMs_.store(int(t.count())); }

signals:
    // A picture waits in the slot (sent when the slot was empty).
    void frameReady();
    // Declared for the page's restart slot; the player itself never sends it.
    void threadFinished();

protected:
    void run() override;

private:
    static int interruptCallback(void *opaque);
    void armDeadline();
    bool openStream();
    void decodePacket(AVPacket *packet);
    void release();

    mutable QMutex urlMutex_;
    QString url_;
    std::atomic<int> stopRequested_{1};
    std::atomic<int> receiving_{0};
    std::atomic<qint64> deadlineMs_{0};
    std::atomic<int> ioTimeoutMs_{5000};
    std::atomic<quint64> decoded_{0};

    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwsContext *scaler_ = nullptr;
    int videoStream_ = -1;
    FrameSlot slot_;
};
