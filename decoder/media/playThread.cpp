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
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <time.h>

#include <cstring>
#include <vector>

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

    bool convert(QImage &image);
    // Source columns of the pixels of a small row, worked out once per size.
    struct Columns
    {
        std::vector<int> index;
        int from = 0;
    };
    static void pickPixels(const uint8_t *src, int srcStride, int srcW, int srcH, uint8_t *dst, int dstStride,
                           int dstW, int dstH, Columns &columns);
    QImage freePicture(const QSize &size);

    std::shared_ptr<PlayerShared> shared_;
    std::shared_ptr<RunControl> control_;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
    // Scaling and colour conversion take two steps: the picture is first
    // made small in YUV (`shrink_`, into `small_`), then the small picture
    // is converted to RGB unscaled (`toRgb_`), where swscale has its fast
    // converter. Both together cost about half of one scaling conversion.
    SwsContext *shrink_ = nullptr;
    SwsContext *toRgb_ = nullptr;
    AVFrame *small_ = nullptr;
    Columns lumaColumns_, chromaColumns_;
    // The pictures handed out, reused in turn: one whose image neither the
    // GUI nor the slot holds any more is written again, so no picture costs
    // a fresh allocation. Their rows are aligned for the converter's vector
    // code, which writes whole blocks of pixels.
    struct Picture
    {
        QImage image;
        uchar *bits = nullptr;
    };
    QList<Picture> pictures_;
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
    // A stream that does not tell its picture size cannot be shown: it is
    // no stream, tried again like a failed open so the operator is told.
    if (codec_->width == 0 || codec_->height == 0) {
        qDebug() << "stream without a picture size";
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
    sws_freeContext(shrink_);
    shrink_ = nullptr;
    sws_freeContext(toRgb_);
    toRgb_ = nullptr;
    av_frame_free(&small_);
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
        shared_->decoded.fetch_add(1);
        // Unseen pictures are decoded (the next one shown is current) but
        // neither converted nor handed over.
        QImage image;
        const bool converted = shared_->picturesWanted.load() && convert(image);
        av_frame_unref(frame_);
        mark = threadCpuNs();
        if (!converted)
            continue;
        shared_->converted.fetch_add(1);
        shared_->convertNs.fetch_add(mark - decoded);
        if (shared_->slot.put(std::move(image), control_->number))
            emit frameReady(control_->number);
        mark = threadCpuNs();
    }
    shared_->decodeNs.fetch_add(threadCpuNs() - mark);
}

// One 8-bit plane made smaller: each pixel takes the source pixel nearest
// to its centre.
void PlayWorker::pickPixels(const uint8_t *src, int srcStride, int srcW, int srcH, uint8_t *dst, int dstStride,
                            int dstW, int dstH, Columns &columns)
{
    if (int(columns.index.size()) != dstW || columns.from != srcW) {
        columns.index.resize(size_t(dstW));
        for (int x = 0; x < dstW; ++x)
            columns.index[size_t(x)] = int((qint64(x) * 2 + 1) * srcW / (qint64(dstW) * 2));
        columns.from = srcW;
    }
    const int *column = columns.index.data();
    for (int y = 0; y < dstH; ++y) {
        const uint8_t *row = src + qint64((qint64(y) * 2 + 1) * srcH / (qint64(dstH) * 2)) * srcStride;
        uint8_t *out = dst + qint64(y) * dstStride;
        // The next row wanted lies a few rows down, where the processor's
        // own prefetching does not look: asked for while this one is picked.
        if (y + 1 < dstH) {
            const uint8_t *next = src + qint64((qint64(y + 1) * 2 + 1) * srcH / (qint64(dstH) * 2)) * srcStride;
            for (int k = 0; k < srcW; k += 64)
                __builtin_prefetch(next + k);
        }
        int x = 0;
        // Four pixels to one store: twice as fast as one store each.
        for (; x + 4 <= dstW; x += 4) {
            const uint8_t four[4] = {row[column[x]], row[column[x + 1]], row[column[x + 2]], row[column[x + 3]]};
            std::memcpy(out + x, four, sizeof four);
        }
        for (; x < dstW; ++x)
            out[x] = row[column[x]];
    }
}

// Scales the decoded picture to the size it is shown at and converts it to
// 32-bit RGB (0xffRRGGBB, the BGRA bytes of a little-endian machine).
bool PlayWorker::convert(QImage &image)
{
    const int w = frame_->width;
    const int h = frame_->height;
    if (w <= 0 || h <= 0 || frame_->format < 0)
        return false;
    QSize shown(w, h);
    const QSize area(shared_->pictureWidth.load(), shared_->pictureHeight.load());
    // Even sides: swscale's fast RGB converter takes only pictures of an
    // even height (and chroma comes in pairs of pixels).
    if (!area.isEmpty() && shown != shown.scaled(area, Qt::KeepAspectRatio)) {
        shown = shown.scaled(area, Qt::KeepAspectRatio);
        shown = QSize(qMax(2, shown.width() & ~1), qMax(2, shown.height() & ~1));
    }
    const uint8_t *const *source = frame_->data;
    const int *sourceStride = frame_->linesize;
    AVPixelFormat sourceFormat = AVPixelFormat(frame_->format);
    int sourceHeight = h;
    if (shown != QSize(w, h)) {
        // The nearest source pixel is taken, as the page's own scaling did.
        // The boxes' 4:2:0 pictures are picked by hand, plane by plane, at
        // a third of what swscale's general scaler costs for the same;
        // other formats go through swscale.
        const bool byHand = sourceFormat == AV_PIX_FMT_YUV420P || sourceFormat == AV_PIX_FMT_YUVJ420P;
        const AVPixelFormat smallFormat = byHand ? sourceFormat : AV_PIX_FMT_YUV420P;
        if (!small_ || small_->width != shown.width() || small_->height != shown.height()
            || small_->format != smallFormat) {
            av_frame_free(&small_);
            small_ = av_frame_alloc();
            if (small_) {
                small_->format = smallFormat;
                small_->width = shown.width();
                small_->height = shown.height();
                if (av_frame_get_buffer(small_, 64) < 0)
                    av_frame_free(&small_);
            }
        }
        if (!byHand)
            shrink_ = sws_getCachedContext(shrink_, w, h, sourceFormat, shown.width(), shown.height(), smallFormat,
                                           SWS_POINT, nullptr, nullptr, nullptr);
        if (!small_ || (!byHand && !shrink_)) {
            qDebug() << "Failed to recreate sws context";
            return false;
        }
        if (byHand) {
            pickPixels(frame_->data[0], frame_->linesize[0], w, h, small_->data[0], small_->linesize[0],
                       shown.width(), shown.height(), lumaColumns_);
            for (int plane = 1; plane < 3; ++plane)
                pickPixels(frame_->data[plane], frame_->linesize[plane], (w + 1) / 2, (h + 1) / 2,
                           small_->data[plane], small_->linesize[plane], shown.width() / 2, shown.height() / 2,
                           chromaColumns_);
        } else {
            sws_scale(shrink_, frame_->data, frame_->linesize, 0, h, small_->data, small_->linesize);
        }
        source = small_->data;
        sourceStride = small_->linesize;
        sourceFormat = smallFormat;
        sourceHeight = shown.height();
    }
    toRgb_ = sws_getCachedContext(toRgb_, shown.width(), shown.height(), sourceFormat, shown.width(),
                                  shown.height(), AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!toRgb_) {
        qDebug() << "Failed to recreate sws context";
        return false;
    }
    image = freePicture(shown);
    if (image.isNull()) {
        qDebug() << "Failed to create QImage";
        return false;
    }
    uint8_t *dst[4] = {pictures_.last().bits, nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(toRgb_, source, sourceStride, 0, sourceHeight, dst, dstStride);
    return true;
}

// A picture of `size` that no one else holds, moved to the end of the list
// (null when none can be had).
QImage PlayWorker::freePicture(const QSize &size)
{
    // The GUI shows one, the slot holds one, one is written: a fourth is
    // kept for a GUI that lets go of its picture late.
    constexpr int kPictures = 4;
    for (int i = pictures_.size() - 1; i >= 0; --i) {
        if (pictures_[i].image.size() != size)
            pictures_.removeAt(i); // the shown size changed: gone once let go of
    }
    for (int i = 0; i < pictures_.size(); ++i) {
        if (pictures_[i].image.isDetached()) {
            pictures_.move(i, pictures_.size() - 1);
            return pictures_.last().image;
        }
    }
    if (pictures_.size() >= kPictures)
        pictures_.removeFirst(); // still held elsewhere; freed when let go of
    // Whole 64-byte blocks per row: the converter writes pixels in blocks
    // and may run past the last one of a row.
    const qsizetype stride = (qsizetype(size.width()) * 4 + 63) / 64 * 64;
    auto *bits = static_cast<uchar *>(av_malloc(size_t(stride) * size_t(size.height())));
    if (!bits)
        return QImage();
    QImage image(bits, size.width(), size.height(), stride, QImage::Format_RGB32, [](void *p) { av_free(p); }, bits);
    if (image.isNull()) {
        av_free(bits);
        return QImage();
    }
    pictures_.append(Picture{image, bits});
    return image;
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
    t.converted = shared_->converted.load();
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
