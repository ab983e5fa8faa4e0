#include "decoder/media/playThread.h"

#include "decoder/protocol/JsonMessages.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <time.h>

namespace preview {

namespace {

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
constexpr int kRetryPauseMs = 1000;
constexpr int kSocketTimeoutSlackMs = 1000;

// CPU time of the calling thread, for the stage counters.
quint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return quint64(t.tv_sec) * 1000000000ull + quint64(t.tv_nsec);
}

} // namespace

// One run of the player, living in the run's thread: an open attempt per
// call of start (a failed one is tried again a second later from the
// thread's event loop, where a stop ends the wait at once), then the reading
// loop until a stop request or a read error.
class PlayWorker : public QObject
{
    Q_OBJECT
public:
    PlayWorker(std::shared_ptr<PlayerShared> shared, std::shared_ptr<RunControl> control)
        : shared_(std::move(shared)), control_(std::move(control))
    {
    }
    ~PlayWorker() override { release(); }

public slots:
    void start();

signals:
    void frameReady(quint64 run);
    void openFailed(quint64 run);
    // The run is over; `lost` when the stream failed rather than being stopped.
    void ended(quint64 run, bool lost);

private:
    static int interruptCallback(void *opaque);
    bool stopping() const { return control_->stopRequested.load() != 0; }
    void armDeadline()
    {
        control_->stalled.store(0);
        control_->deadlineMs.store(nowMs() + shared_->ioTimeoutMs.load());
    }
    bool openStream();
    void play();
    void decodePacket(AVPacket *packet);
    void release();
    void finish(bool lost);

    std::shared_ptr<PlayerShared> shared_;
    std::shared_ptr<RunControl> control_;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwsContext *scaler_ = nullptr;
    int videoStream_ = -1;
};

int PlayWorker::interruptCallback(void *opaque)
{
    auto *control = static_cast<RunControl *>(opaque);
    if (control->stopRequested.load())
        return 1;
    // A stalled stream (box gone, network cut, server hung) ends the
    // blocking call, so the run ends and says the stream is lost.
    if (nowMs() <= control->deadlineMs.load())
        return 0;
    control->stalled.store(1);
    return 1;
}

void PlayWorker::start()
{
    if (stopping()) {
        finish(false);
        return;
    }
    if (!openStream()) {
        release();
        if (stopping()) {
            finish(false);
            return;
        }
        emit openFailed(control_->number);
        QTimer::singleShot(kRetryPauseMs, this, [this] {
            qDebug() << "goto start";
            start();
        });
        return;
    }
    play();
}

void PlayWorker::finish(bool lost)
{
    control_->receiving.store(0);
    release();
    emit ended(control_->number, lost);
    thread()->quit();
}

bool PlayWorker::openStream()
{
    const QString address = control_->url;
    format_ = avformat_alloc_context();
    if (!format_) {
        qDebug() << "avformat_alloc_context error: " << redactUrlCredentials(address);
        return false;
    }
    format_->interrupt_callback.callback = &PlayWorker::interruptCallback;
    format_->interrupt_callback.opaque = control_.get();
    AVDictionary *options = nullptr;
    // Only the protocols a box's stream needs: a URL can never make the
    // player read a file or reach another kind of server.
    av_dict_set(&options, "protocol_whitelist", "rtsp,rtp,udp,tcp", 0);
    // The demuxer's own socket time-out stays behind the deadline above, so
    // a stall is always noticed there, once: when the demuxer's time-out
    // ended a read first, the read would still hand back the packet its
    // parser held and only the next read, a whole time-out later, would fail.
    const qint64 socketTimeoutUs = (qint64(shared_->ioTimeoutMs.load()) + kSocketTimeoutSlackMs) * 1000;
    av_dict_set(&options, "timeout", QByteArray::number(socketTimeoutUs).constData(), 0);
    armDeadline();
    const int opened = avformat_open_input(&format_, address.toUtf8().constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        qDebug() << "Failed to open input stream";
        format_ = nullptr; // freed by a failed open
        return false;
    }
    armDeadline();
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        qDebug() << "Failed to find stream information";
        return true;
    }
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ < 0) {
        qDebug() << "Failed to find a video stream";
        videoStream_ = -1;
        return true;
    }
    const AVCodecParameters *par = format_->streams[videoStream_]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) {
        qDebug() << "Failed to find codec";
        return true;
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_) {
        qDebug() << "Failed to allocate video codec context";
        return true;
    }
    if (avcodec_parameters_to_context(codec_, par) < 0) {
        qDebug() << "Failed to copy codec parameters to decoder context";
        avcodec_free_context(&codec_);
        return true;
    }
    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
        qDebug() << "Failed to open codec";
        avcodec_free_context(&codec_);
        return true;
    }
    if (codec_->width == 0 || codec_->height == 0) {
        qDebug() << "can't decoder invalid image,playthread will exit";
        control_->stopRequested.store(1);
        release();
        return false;
    }
    frame_ = av_frame_alloc();
    if (!frame_)
        avcodec_free_context(&codec_);
    return true;
}

void PlayWorker::release()
{
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    videoStream_ = -1;
}

void PlayWorker::play()
{
    qDebug() << "start playthread";
    bool lost = false;
    AVPacket *packet = av_packet_alloc();
    while (packet && !stopping()) {
        armDeadline();
        const quint64 before = threadCpuNs();
        const int read = av_read_frame(format_, packet);
        shared_->readNs.fetch_add(threadCpuNs() - before);
        // A read given up at its deadline may still return the last packet
        // the parser held: the stream is lost all the same, now, not after
        // one more wait.
        if (read < 0 || control_->stalled.load()) {
            control_->receiving.store(0);
            lost = !stopping();
            qDebug() << "read frame error";
            break;
        }
        if (packet->stream_index == videoStream_) {
            control_->receiving.store(1);
            if (codec_ && frame_)
                decodePacket(packet);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    qDebug() << "exit playthread";
    finish(lost);
}

void PlayWorker::decodePacket(AVPacket *packet)
{
    quint64 mark = threadCpuNs();
    if (avcodec_send_packet(codec_, packet) < 0) {
        shared_->decodeNs.fetch_add(threadCpuNs() - mark);
        qDebug() << "Error sending a packet for decoding";
        return;
    }
    while (avcodec_receive_frame(codec_, frame_) == 0) {
        const quint64 decoded = threadCpuNs();
        shared_->decodeNs.fetch_add(decoded - mark);
        const int w = frame_->width;
        const int h = frame_->height;
        if (w <= 0 || h <= 0 || frame_->format < 0) {
            av_frame_unref(frame_);
            mark = threadCpuNs();
            continue;
        }
        // One pass converts the picture to 32-bit RGB and scales it to the
        // size it is shown at, so the GUI neither copies nor scales it. The
        // nearest source pixel is taken, as the page's own scaling did: it
        // costs less than the plain conversion at full size.
        QSize shown(w, h);
        const QSize area(shared_->pictureWidth.load(), shared_->pictureHeight.load());
        if (!area.isEmpty())
            shown = shown.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        const bool scaling = shown != QSize(w, h);
        // The scaler follows every picture's size and pixel format and the
        // shown size; it is made anew only when one of them changes.
        scaler_ = sws_getCachedContext(scaler_, w, h, AVPixelFormat(frame_->format), shown.width(), shown.height(),
                                       AV_PIX_FMT_BGRA, scaling ? SWS_POINT : SWS_BICUBIC, nullptr,
                                       nullptr, nullptr);
        if (!scaler_) {
            qDebug() << "Failed to recreate sws context";
            av_frame_unref(frame_);
            return;
        }
        // A fresh image per picture: the GUI owns the one it took (and makes
        // it its pixmap in place), and the slot drops a picture never taken.
        QImage image(shown, QImage::Format_RGB32);
        if (image.isNull()) {
            qDebug() << "Failed to create QImage";
            av_frame_unref(frame_);
            return;
        }
        uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, dst, dstStride);
        av_frame_unref(frame_);
        shared_->decoded.fetch_add(1);
        const bool tell = shared_->slot.put(std::move(image), control_->number);
        mark = threadCpuNs();
        shared_->convertNs.fetch_add(mark - decoded);
        if (tell)
            emit frameReady(control_->number);
    }
    shared_->decodeNs.fetch_add(threadCpuNs() - mark);
}

} // namespace preview

using preview::PlayWorker;
using preview::RunControl;

playThread::playThread(QObject *parent) : QObject(parent), shared_(std::make_shared<preview::PlayerShared>()) {}

playThread::~playThread()
{
    for (const Run &run : qAsConst(runs_)) {
        run.control->stopRequested.store(1);
        if (run.thread) {
            disconnect(run.thread, nullptr, this, nullptr);
            run.thread->quit();
        }
    }
    // The decoder objects go with each worker, once its thread has ended.
    for (const Run &run : qAsConst(runs_))
        if (run.thread) {
            run.thread->wait();
            delete run.thread.data();
        }
}

QString playThread::previewUrl(const QString &boxIp)
{
    return QStringLiteral("rtsp://%1:8554/ch0/%2").arg(boxIp).arg(2);
}

QString playThread::url() const { return current_ ? current_->url : QString(); }

bool playThread::isReceiving() const { return current_ && current_->receiving.load() != 0; }

bool playThread::isRunning() const
{
    if (!current_)
        return false;
    for (const Run &run : runs_)
        if (run.control == current_)
            return run.thread && run.thread->isRunning();
    return false;
}

bool playThread::isStopped() const { return !current_ || current_->stopRequested.load() != 0 || !isRunning(); }

bool playThread::wait(unsigned long ms)
{
    QDeadlineTimer deadline(ms == ULONG_MAX ? QDeadlineTimer::Forever : QDeadlineTimer(qint64(ms)));
    for (const Run &run : qAsConst(runs_))
        if (run.thread && !run.thread->wait(deadline))
            return false;
    return true;
}

preview::StageTimes playThread::stageTimes() const
{
    preview::StageTimes t;
    t.pictures = shared_->decoded.load();
    t.readNs = shared_->readNs.load();
    t.decodeNs = shared_->decodeNs.load();
    t.convertNs = shared_->convertNs.load();
    return t;
}

void playThread::setPictureSize(const QSize &size)
{
    shared_->pictureWidth.store(size.isEmpty() ? 0 : size.width());
    shared_->pictureHeight.store(size.isEmpty() ? 0 : size.height());
}

void playThread::startVideo(const QString &url)
{
    stopVideo();
    auto control = std::make_shared<RunControl>();
    control->number = ++lastRun_;
    control->url = url;
    shared_->slot.beginRun(control->number);
    auto *thread = new QThread(this);
    auto *worker = new PlayWorker(shared_, control);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &PlayWorker::start);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread] { forget(thread); });
    connect(worker, &PlayWorker::frameReady, this, [this](quint64 run) {
        if (current_ && current_->number == run)
            emit frameReady();
    });
    connect(worker, &PlayWorker::openFailed, this, [this](quint64 run) {
        if (current_ && current_->number == run && !current_->stopRequested.load())
            emit openFailed(current_->url);
    });
    connect(worker, &PlayWorker::ended, this, [this](quint64 run, bool lost) {
        if (lost && current_ && current_->number == run)
            emit streamLost(current_->url);
    });
    runs_.append(Run{control, thread});
    current_ = control;
    thread->start(QThread::InheritPriority);
}

void playThread::stopVideo()
{
    if (!current_)
        return;
    current_->stopRequested.store(1);
    for (const Run &run : qAsConst(runs_))
        if (run.control == current_ && run.thread)
            run.thread->quit();
}

void playThread::forget(QThread *thread)
{
    for (int i = 0; i < runs_.size(); ++i) {
        if (runs_[i].thread != thread)
            continue;
        // The current run stays known (its address, its stop state) until
        // the next start; only its thread goes.
        runs_.removeAt(i);
        break;
    }
    thread->deleteLater();
}

#include "playThread.moc"
