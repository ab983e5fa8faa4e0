#include "decoder/media/playThread.h"

#include "decoder/protocol/JsonMessages.h"

#include <QDateTime>
#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
constexpr int kRetryPauseMs = 1000;
constexpr int kRetryStepMs = 20;
} // namespace

playThread::playThread(QObject *parent) : QThread(parent) {}

playThread::~playThread()
{
    stopVideo();
    wait();
}

QString playThread::previewUrl(const QString &boxIp)
{
    return QStringLiteral("rtsp://%1:8554/ch0/%2").arg(boxIp).arg(2);
}

QString playThread::url() const
{
    QMutexLocker lock(&urlMutex_);
    return url_;
}

void playThread::startVideo(const QString &url)
{
    if (isRunning())
        wait();
    {
        QMutexLocker lock(&urlMutex_);
        url_ = url;
    }
    receiving_.store(0);
    stopRequested_.store(0);
    start(QThread::InheritPriority);
}

void playThread::stopVideo() { stopRequested_.store(1); }

int playThread::interruptCallback(void *opaque)
{
    auto *self = static_cast<playThread *>(opaque);
    if (self->stopRequested_.load())
        return 1;
    // A stalled stream (box gone, network cut) ends the blocking call, so the
    // loop can end and a new start can follow.
    return nowMs() > self->deadlineMs_.load() ? 1 : 0;
}

void playThread::armDeadline() { deadlineMs_.store(nowMs() + ioTimeoutMs_.load()); }

bool playThread::openStream()
{
    const QString address = url();
    format_ = avformat_alloc_context();
    if (!format_) {
        qDebug() << "avformat_alloc_context error: " << redactUrlCredentials(address);
        return false;
    }
    format_->interrupt_callback.callback = &playThread::interruptCallback;
    format_->interrupt_callback.opaque = this;
    AVDictionary *options = nullptr;
    // Only the protocols a box's stream needs: a URL can never make the
    // player read a file or reach another kind of server.
    av_dict_set(&options, "protocol_whitelist", "rtsp,rtp,udp,tcp", 0);
    av_dict_set(&options, "timeout", QByteArray::number(qint64(ioTimeoutMs_.load()) * 1000).constData(), 0);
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
        stopRequested_.store(1);
        release();
        return false;
    }
    frame_ = av_frame_alloc();
    if (!frame_)
        avcodec_free_context(&codec_);
    return true;
}

void playThread::release()
{
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    videoStream_ = -1;
}

void playThread::run()
{
    while (!openStream()) {
        release();
        if (stopRequested_.load())
            return;
        for (int waited = 0; waited < kRetryPauseMs && !stopRequested_.load(); waited += kRetryStepMs)
            msleep(kRetryStepMs);
        if (stopRequested_.load())
            return;
        qDebug() << "goto start";
    }
    qDebug() << "start playthread";
    AVPacket *packet = av_packet_alloc();
    while (packet && !stopRequested_.load()) {
        armDeadline();
        if (av_read_frame(format_, packet) < 0) {
            receiving_.store(0);
            qDebug() << "read frame error";
            break;
        }
        if (packet->stream_index == videoStream_) {
            receiving_.store(1);
            if (codec_ && frame_)
                decodePacket(packet);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    receiving_.store(0);
    release();
    qDebug() << "exit playthread";
}

void playThread::decodePacket(AVPacket *packet)
{
    if (avcodec_send_packet(codec_, packet) < 0) {
        qDebug() << "Error sending a packet for decoding";
        return;
    }
    while (avcodec_receive_frame(codec_, frame_) == 0) {
        const int w = frame_->width;
        const int h = frame_->height;
        if (w <= 0 || h <= 0 || frame_->format < 0) {
            av_frame_unref(frame_);
            continue;
        }
        // The scaler follows every picture's size and pixel format; it is
        // made anew only when one of them changes.
        scaler_ = sws_getCachedContext(scaler_, w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_BGRA,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) {
            qDebug() << "Failed to recreate sws context";
            av_frame_unref(frame_);
            return;
        }
        // A fresh image per picture: the GUI owns the one it took, and the
        // slot drops a picture the GUI never took.
        QImage image(w, h, QImage::Format_RGB32);
        if (image.isNull()) {
            qDebug() << "Failed to create QImage";
            av_frame_unref(frame_);
            return;
        }
        uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, dst, dstStride);
        av_frame_unref(frame_);
        decoded_.fetch_add(1);
        if (slot_.put(std::move(image)))
            emit frameReady();
    }
}
