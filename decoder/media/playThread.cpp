#include "decoder/media/playThread.h"

#include "decoder/protocol/DecoderLog.h"
#include "decoder/protocol/JsonMessages.h"

#include <QDateTime>
#include <QDeadlineTimer>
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

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include <cmath>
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

// YUV to RGB in 16-bit fixed point: each value is taken times 128,
// multiplied by its coefficient times 8192 and the upper half of the
// product kept, which leaves the colour times 16.
struct YuvToRgb
{
    int colorspace = -1;
    bool fullRange = false;
    int16_t lumaOffset = 16, luma = 0, rFromV = 0, gFromU = 0, gFromV = 0, bFromU = 0;

    // The matrix and range the stream declares; BT.601 where it declares
    // none, as swscale assumes.
    void set(int space, bool full)
    {
        if (space == colorspace && full == fullRange)
            return;
        colorspace = space;
        fullRange = full;
        double kr = 0.299, kb = 0.114;
        switch (space) {
        case AVCOL_SPC_BT709: kr = 0.2126; kb = 0.0722; break;
        case AVCOL_SPC_FCC: kr = 0.30; kb = 0.11; break;
        case AVCOL_SPC_SMPTE240M: kr = 0.212; kb = 0.087; break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: kr = 0.2627; kb = 0.0593; break;
        default: break;
        }
        const double kg = 1.0 - kr - kb;
        const double lumaScale = full ? 1.0 : 255.0 / 219.0;
        const double chromaScale = full ? 1.0 : 255.0 / 224.0;
        const auto fixed = [](double c) { return int16_t(std::lround(c * 8192.0)); };
        lumaOffset = full ? 0 : 16;
        luma = fixed(lumaScale);
        rFromV = fixed(2.0 * (1.0 - kr) * chromaScale);
        gFromU = fixed(2.0 * kb * (1.0 - kb) / kg * chromaScale);
        gFromV = fixed(2.0 * kr * (1.0 - kr) / kg * chromaScale);
        bFromU = fixed(2.0 * (1.0 - kb) * chromaScale);
    }

    static int mulHigh(int a, int b) { return (a * b) >> 16; }
    static uint32_t clamp(int c) { return uint32_t(c < 0 ? 0 : c > 255 ? 255 : c); }

    // One row of `n` pixels, 0xffRRGGBB each, from their luma and their
    // chroma pairs (U then V).
    void row(const uint8_t *y, const uint8_t *uv, uint32_t *out, int n) const
    {
        int x = 0;
#ifdef __SSE2__
        static const bool haveAvx2 = __builtin_cpu_supports("avx2");
        if (haveAvx2)
            x = sixteenAtATime(y, uv, out, n);
        // Eight pixels at a time, with the same arithmetic as below.
        const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xff);
        const __m128i offset = _mm_set1_epi16(lumaOffset), half = _mm_set1_epi16(128), round = _mm_set1_epi16(8);
        const __m128i cy = _mm_set1_epi16(luma), crv = _mm_set1_epi16(rFromV), cgu = _mm_set1_epi16(gFromU),
                      cgv = _mm_set1_epi16(gFromV), cbu = _mm_set1_epi16(bFromU), alpha = _mm_set1_epi8(char(0xff));
        for (; x + 8 <= n; x += 8) {
            const __m128i y8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(y + x)), zero);
            const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(uv + 2 * x));
            const __m128i ys = _mm_slli_epi16(_mm_sub_epi16(y8, offset), 7);
            const __m128i us = _mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(pairs, low), half), 7);
            const __m128i vs = _mm_slli_epi16(_mm_sub_epi16(_mm_srli_epi16(pairs, 8), half), 7);
            const __m128i l = _mm_add_epi16(_mm_mulhi_epi16(ys, cy), round);
            const __m128i r = _mm_srai_epi16(_mm_add_epi16(l, _mm_mulhi_epi16(vs, crv)), 4);
            const __m128i g =
                _mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(l, _mm_mulhi_epi16(us, cgu)), _mm_mulhi_epi16(vs, cgv)), 4);
            const __m128i b = _mm_srai_epi16(_mm_add_epi16(l, _mm_mulhi_epi16(us, cbu)), 4);
            const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, zero), _mm_packus_epi16(g, zero));
            const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, zero), alpha);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_unpacklo_epi16(bg, ra));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 4), _mm_unpackhi_epi16(bg, ra));
        }
#endif
        for (; x < n; ++x) {
            const int l = mulHigh((y[x] - lumaOffset) * 128, luma) + 8;
            const int us = (uv[2 * x] - 128) * 128, vs = (uv[2 * x + 1] - 128) * 128;
            const int r = (l + mulHigh(vs, rFromV)) >> 4;
            const int g = (l - mulHigh(us, gFromU) - mulHigh(vs, gFromV)) >> 4;
            const int b = (l + mulHigh(us, bFromU)) >> 4;
            out[x] = 0xff000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
        }
    }

#ifdef __SSE2__
    // The eight-at-a-time arithmetic of row() on sixteen pixels, where the
    // processor has the wider registers; returns how many pixels it made.
    __attribute__((target("avx2"))) int sixteenAtATime(const uint8_t *y, const uint8_t *uv, uint32_t *out,
                                                       int n) const
    {
        const __m256i zero = _mm256_setzero_si256(), low = _mm256_set1_epi16(0xff);
        const __m256i offset = _mm256_set1_epi16(lumaOffset), half = _mm256_set1_epi16(128),
                      round = _mm256_set1_epi16(8);
        const __m256i cy = _mm256_set1_epi16(luma), crv = _mm256_set1_epi16(rFromV),
                      cgu = _mm256_set1_epi16(gFromU), cgv = _mm256_set1_epi16(gFromV),
                      cbu = _mm256_set1_epi16(bFromU), alpha = _mm256_set1_epi8(char(0xff));
        int x = 0;
        for (; x + 16 <= n; x += 16) {
            // Pixels 0-7 in the lower half of each register, 8-15 in the upper.
            const __m256i y16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + x)));
            const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(uv + 2 * x));
            const __m256i ys = _mm256_slli_epi16(_mm256_sub_epi16(y16, offset), 7);
            const __m256i us = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_and_si256(pairs, low), half), 7);
            const __m256i vs = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_srli_epi16(pairs, 8), half), 7);
            const __m256i l = _mm256_add_epi16(_mm256_mulhi_epi16(ys, cy), round);
            const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(l, _mm256_mulhi_epi16(vs, crv)), 4);
            const __m256i g = _mm256_srai_epi16(
                _mm256_sub_epi16(_mm256_sub_epi16(l, _mm256_mulhi_epi16(us, cgu)), _mm256_mulhi_epi16(vs, cgv)), 4);
            const __m256i b = _mm256_srai_epi16(_mm256_add_epi16(l, _mm256_mulhi_epi16(us, cbu)), 4);
            const __m256i bg = _mm256_unpacklo_epi8(_mm256_packus_epi16(b, zero), _mm256_packus_epi16(g, zero));
            const __m256i ra = _mm256_unpacklo_epi8(_mm256_packus_epi16(r, zero), alpha);
            // Pixels 0-3 and 8-11, then 4-7 and 12-15.
            const __m256i first = _mm256_unpacklo_epi16(bg, ra), second = _mm256_unpackhi_epi16(bg, ra);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_permute2x128_si256(first, second, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x + 8),
                                _mm256_permute2x128_si256(first, second, 0x31));
        }
        return x;
    }
#endif
};

// Where the shown pixels of a row are picked eight at a time: wherever the
// source pixels of four neighbours lie within 16 bytes of luma, and those of
// eight within 16 bytes of each chroma plane (so at up to about three source
// pixels to one shown), one load per half of the luma and one per chroma
// plane, and byte shuffles pick them. Groups go from the left as long as
// they fit and their loads stay inside the row; the rest of the row is
// picked one pixel at a time.
struct PickGroups
{
    int count = 0;
    // Per group: the first luma column of each half and the first chroma
    // column; the shuffles for the first luma pixel of each pair in either
    // half, and for the chroma.
    std::vector<int> starts;
    std::vector<int8_t> shuffles;

    void set(const std::vector<int> &columns, const std::vector<int> &chromaColumns, int sourceW)
    {
        count = 0;
        starts.clear();
        shuffles.clear();
#ifdef __SSE2__
        static const bool haveShuffle = __builtin_cpu_supports("ssse3");
        if (!haveShuffle)
            return;
        const int chromaW = (sourceW + 1) / 2;
        for (size_t x = 0; x + 8 <= columns.size(); x += 8) {
            const int first = columns[x], second = columns[x + 4], chroma = chromaColumns[x];
            if (columns[x + 3] + 1 - first > 15 || columns[x + 7] + 1 - second > 15
                || chromaColumns[x + 7] - chroma > 15 || second + 16 > sourceW || chroma + 16 > chromaW)
                break;
            starts.insert(starts.end(), {first, second, chroma});
            int8_t picks[48];
            std::memset(picks, -128, sizeof picks); // zero bytes
            for (int i = 0; i < 4; ++i) {
                picks[i] = int8_t(columns[x + size_t(i)] - first);
                picks[16 + i] = int8_t(columns[x + 4 + size_t(i)] - second);
            }
            for (int i = 0; i < 8; ++i)
                picks[32 + i] = int8_t(chromaColumns[x + size_t(i)] - chroma);
            shuffles.insert(shuffles.end(), picks, picks + 48);
            ++count;
        }
#else
        Q_UNUSED(columns);
        Q_UNUSED(chromaColumns);
        Q_UNUSED(sourceW);
#endif
    }
};

#ifdef __SSE2__
// The groups' pixels of one row: y[k] the mean of the two luma samples from
// the pixel's column, uv[2k], uv[2k + 1] its chroma.
__attribute__((target("ssse3"))) void pickByGroups(const PickGroups &groups, const uint8_t *luma,
                                                   const uint8_t *u, const uint8_t *v, uint8_t *y, uint8_t *uv)
{
    const int *start = groups.starts.data();
    const int8_t *shuffle = groups.shuffles.data();
    const __m128i one = _mm_set1_epi8(1);
    for (int g = 0; g < groups.count; ++g, start += 3, shuffle += 48) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(luma + start[0]));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(luma + start[1]));
        const __m128i pickFirst = _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffle));
        const __m128i pickSecond = _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffle + 16));
        const __m128i pickChroma = _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffle + 32));
        // The zeroing bytes of a shuffle stay negative after adding one.
        const __m128i left = _mm_or_si128(_mm_shuffle_epi8(first, pickFirst),
                                          _mm_slli_si128(_mm_shuffle_epi8(second, pickSecond), 4));
        const __m128i right =
            _mm_or_si128(_mm_shuffle_epi8(first, _mm_add_epi8(pickFirst, one)),
                         _mm_slli_si128(_mm_shuffle_epi8(second, _mm_add_epi8(pickSecond, one)), 4));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(y + 8 * g), _mm_avg_epu8(left, right));
        const __m128i us = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + start[2])), pickChroma);
        const __m128i vs = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + start[2])), pickChroma);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(uv + 16 * g), _mm_unpacklo_epi8(us, vs));
    }
}
#endif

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
    // Where each shown pixel's luma and chroma come from (see pickToRgb),
    // worked out once per pair of sizes.
    struct Nearest
    {
        QSize from, to;
        std::vector<int> rows, columns, chromaRows, chromaColumns;
        PickGroups groups;
    };
    void pickToRgb(const QSize &shown, uchar *bits, int stride);
    bool fullRange() const;
    // swscale's converter for the frame's size, format, colour matrix and
    // range to the shown size (null when it cannot be had).
    SwsContext *converterTo(const QSize &shown);
    QImage freePicture(const QSize &size);

    std::shared_ptr<PlayerShared> shared_;
    std::shared_ptr<RunControl> control_;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
    // A 4:2:0 picture shown smaller or larger is made RGB at the shown size
    // here, each shown pixel from the source pixels at its centre (its luma
    // and its chroma from that same place). A picture shown at its own size, or
    // of another format, goes through swscale (`toRgb_`).
    SwsContext *toRgb_ = nullptr;
    struct ConverterKey
    {
        QSize from, to;
        int format = -1, colorspace = -1;
        bool fullRange = false;
        bool operator==(const ConverterKey &o) const
        {
            return from == o.from && to == o.to && format == o.format && colorspace == o.colorspace
                   && fullRange == o.fullRange;
        }
    } toRgbKey_;
    Nearest nearest_;
    YuvToRgb matrix_;
    std::vector<uint8_t> rowY_, rowUV_;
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
            qCDebug(lcPlayer) << "goto start";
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
        qCDebug(lcPlayer) << "avformat_alloc_context error: " << redactUrlCredentials(address);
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
        qCDebug(lcPlayer) << "Failed to open input stream";
        format_ = nullptr; // freed by a failed open
        return false;
    }
    armDeadline();
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        qCDebug(lcPlayer) << "Failed to find stream information";
        return true;
    }
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ < 0) {
        qCDebug(lcPlayer) << "Failed to find a video stream";
        videoStream_ = -1;
        return true;
    }
    const AVCodecParameters *par = format_->streams[videoStream_]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) {
        qCDebug(lcPlayer) << "Failed to find codec";
        return true;
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_) {
        qCDebug(lcPlayer) << "Failed to allocate video codec context";
        return true;
    }
    if (avcodec_parameters_to_context(codec_, par) < 0) {
        qCDebug(lcPlayer) << "Failed to copy codec parameters to decoder context";
        avcodec_free_context(&codec_);
        return true;
    }
    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
        qCDebug(lcPlayer) << "Failed to open codec";
        avcodec_free_context(&codec_);
        return true;
    }
    // A stream that does not tell its picture size cannot be shown: it is
    // no stream, tried again like a failed open so the operator is told.
    if (codec_->width == 0 || codec_->height == 0) {
        qCDebug(lcPlayer) << "stream without a picture size";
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
    sws_freeContext(toRgb_);
    toRgb_ = nullptr;
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    videoStream_ = -1;
}

void PlayWorker::play()
{
    qCDebug(lcPlayer) << "start playthread";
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
            qCDebug(lcPlayer) << "read frame error";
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
    qCDebug(lcPlayer) << "exit playthread";
    finish(lost);
}

void PlayWorker::decodePacket(AVPacket *packet)
{
    quint64 mark = threadCpuNs();
    if (avcodec_send_packet(codec_, packet) < 0) {
        shared_->decodeNs.fetch_add(threadCpuNs() - mark);
        qCDebug(lcPlayer) << "Error sending a packet for decoding";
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

// A 4:2:0 picture made RGB at the shown size: each shown pixel takes the
// chroma sample under the source pixel nearest its centre, and the mean
// luma of the two source pixels on either side of that centre in its row.
// Each pixel has a colour of its own, so thin coloured lines keep theirs,
// and the luma is closer to the area it stands for than one pixel's. Only
// the source rows nearest the shown ones are read.
void PlayWorker::pickToRgb(const QSize &shown, uchar *bits, int stride)
{
    const QSize from(frame_->width, frame_->height);
    const int w = shown.width(), h = shown.height();
    const int sourceW = from.width(), sourceH = from.height();
    if (nearest_.from != from || nearest_.to != shown) {
        // The source row nearest each centre; the first of the two source
        // columns around it; the chroma sample under the nearest pixel.
        const auto nearestTo = [](std::vector<int> &index, int n, int source, int halved) {
            index.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                index[size_t(i)] = int((qint64(i) * 2 + 1) * source / (qint64(n) * 2)) >> halved;
        };
        nearestTo(nearest_.rows, h, sourceH, 0);
        nearestTo(nearest_.chromaRows, h, sourceH, 1);
        nearestTo(nearest_.chromaColumns, w, sourceW, 1);
        nearest_.columns.resize(size_t(w));
        for (int x = 0; x < w; ++x)
            nearest_.columns[size_t(x)] =
                qBound(0, int(((qint64(x) * 2 + 1) * sourceW - w) / (qint64(w) * 2)), qMax(0, sourceW - 2));
        nearest_.from = from;
        nearest_.to = shown;
        nearest_.groups.set(nearest_.columns, nearest_.chromaColumns, sourceW);
        rowY_.assign(size_t(w), 0);
        rowUV_.assign(size_t(w) * 2, 0);
    }
    matrix_.set(frame_->colorspace, fullRange());
    const int chromaW = (sourceW + 1) / 2;
    const int lumaStride = frame_->linesize[0];
    const auto lumaAt = [&](int row) { return frame_->data[0] + qint64(nearest_.rows[size_t(row)]) * lumaStride; };
    const auto chromaAt = [&](int plane, int row) {
        return frame_->data[plane] + qint64(nearest_.chromaRows[size_t(row)]) * frame_->linesize[plane];
    };
    const int *column = nearest_.columns.data();
    const int *chromaColumn = nearest_.chromaColumns.data();
    // (A source one pixel wide has no second pixel.)
    const int nextColumn = sourceW > 1 ? 1 : 0;
    uint8_t *y = rowY_.data(), *uv = rowUV_.data();
    for (int row = 0; row < h; ++row) {
        // The next rows wanted lie a few rows down, where the processor's
        // own prefetching does not look: asked for while this one is made.
        if (row + 1 < h) {
            const uint8_t *next = lumaAt(row + 1), *nextU = chromaAt(1, row + 1), *nextV = chromaAt(2, row + 1);
            for (int k = 0; k < sourceW; k += 64)
                __builtin_prefetch(next + k);
            for (int k = 0; k < chromaW; k += 64) {
                __builtin_prefetch(nextU + k);
                __builtin_prefetch(nextV + k);
            }
        }
        const uint8_t *luma = lumaAt(row), *u = chromaAt(1, row), *v = chromaAt(2, row);
        int x = 0;
#ifdef __SSE2__
        if (nearest_.groups.count > 0) {
            pickByGroups(nearest_.groups, luma, u, v, y, uv);
            x = 8 * nearest_.groups.count;
        }
#endif
        for (; x < w; ++x) {
            const uint8_t *pair = luma + column[x];
            y[x] = uint8_t((pair[0] + pair[nextColumn] + 1) >> 1);
            uv[2 * x] = u[chromaColumn[x]];
            uv[2 * x + 1] = v[chromaColumn[x]];
        }
        matrix_.row(y, uv, reinterpret_cast<uint32_t *>(bits + qint64(row) * stride), w);
    }
}

bool PlayWorker::fullRange() const
{
    const int f = frame_->format;
    return frame_->color_range == AVCOL_RANGE_JPEG || f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P
           || f == AV_PIX_FMT_YUVJ444P;
}

SwsContext *PlayWorker::converterTo(const QSize &shown)
{
    const QSize from(frame_->width, frame_->height);
    const ConverterKey key{from, shown, frame_->format, frame_->colorspace, fullRange()};
    if (toRgb_ && key == toRgbKey_)
        return toRgb_;
    sws_freeContext(toRgb_);
    // At its own size swscale's fast converter does it; other formats are
    // scaled by area.
    toRgb_ = sws_getContext(from.width(), from.height(), AVPixelFormat(key.format), shown.width(), shown.height(),
                            AV_PIX_FMT_BGRA, shown == from ? SWS_POINT : SWS_AREA, nullptr, nullptr, nullptr);
    if (toRgb_) {
        sws_setColorspaceDetails(toRgb_, sws_getCoefficients(key.colorspace), key.fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        toRgbKey_ = key;
    }
    return toRgb_;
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
    // Even sides, as chroma comes in pairs of pixels.
    if (!area.isEmpty() && shown != shown.scaled(area, Qt::KeepAspectRatio)) {
        shown = shown.scaled(area, Qt::KeepAspectRatio);
        shown = QSize(qMax(2, shown.width() & ~1), qMax(2, shown.height() & ~1));
    }
    const AVPixelFormat format = AVPixelFormat(frame_->format);
    const bool picked =
        shown != QSize(w, h) && (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P);
    if (!picked && !converterTo(shown)) {
        qCDebug(lcPlayer) << "Failed to recreate sws context";
        return false;
    }
    image = freePicture(shown);
    if (image.isNull()) {
        qCDebug(lcPlayer) << "Failed to create QImage";
        return false;
    }
    uchar *bits = pictures_.last().bits;
    if (picked) {
        pickToRgb(shown, bits, int(image.bytesPerLine()));
        return true;
    }
    uint8_t *dst[4] = {bits, nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(toRgb_, frame_->data, frame_->linesize, 0, h, dst, dstStride);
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
