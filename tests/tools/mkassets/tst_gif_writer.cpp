// The build tool's GIF encoder: what it writes must decode to exactly the
// pixels it was given, across palette sizes, code-width growth and table
// resets.
#include <QtTest>
#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include "tools/mkassets/GifWriter.h"

namespace {

enum Pattern { Flat, Stripes, Gradient, Noise };

// The multiplier 37 is odd, so red alone differs between any two of the first 256 entries and a
// wrong index shows up as a wrong colour. Entry 1 is (37, 104, 202); from entry 5 on blue would go
// negative and the mask wraps it, -10 to 246. A count of 0 gives an empty palette, which
// rejectsBadInput() needs.
QVector<QRgb> makePalette(int colours)
{
    QVector<QRgb> palette;
    for (int i = 0; i < colours; ++i)
        palette << qRgb((i * 37) & 0xFF, (i * 91 + 13) & 0xFF, (255 - i * 53) & 0xFF);
    return palette;
}

// Fills the image with palette indices, so `colours` must be 1 to 256. The same arguments give the
// same picture on every run; only Flat and Noise look at the seed.
QImage makeFrame(int w, int h, int colours, Pattern pattern, quint32 seed)
{
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(makePalette(colours));
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        // Rows are written one by one because QImage pads each to a multiple of four bytes: a row
        // 33 pixels wide takes 36.
        uchar *line = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int v = 0;
            switch (pattern) {
            // Seed 1234 with 256 colours gives index 210 for the whole frame.
            case Flat: v = int(seed % quint32(colours)); break;
            case Stripes: v = (x / 3 + y / 5) % colours; break;
            // Scales x to the palette: with width 97 and 16 colours the last column is 96 * 16 /
            // 97 = 15, the last index.
            case Gradient: v = (x * colours / qMax(1, w)) % colours; break;
            case Noise: v = int(rng.bounded(colours)); break;
            }
            line[x] = uchar(v);
        }
    }
    return img;
}

// A reference LZW decoder with the usual decoder rules; true when the stream
// is well formed and its last code is the end code read at the right width.
bool endsWithEndCode(const QByteArray &codes, int minCodeSize)
{
    // The two codes after the literals are reserved, so with minCodeSize 2 clear is 4, end is 5,
    // the first table entry is 6 and reading starts at 3 bits. A `prev` of -1 means that no code
    // has come since the start or the last clear.
    const int clear = 1 << minCodeSize, end = clear + 1;
    int width = minCodeSize + 1, next = end + 1, bitPos = 0, prev = -1;
    const int totalBits = codes.size() * 8;
    // GIF packs codes from the lowest bit of each byte upwards, and a code may run across a byte
    // border. The caller checks that enough bits are left.
    auto read = [&](int bits) {
        int v = 0;
        for (int i = 0; i < bits; ++i, ++bitPos)
            v |= ((quint8(codes.at(bitPos / 8)) >> (bitPos % 8)) & 1) << i;
        return v;
    };
    // Running out of bits leads to the false at the bottom: a stream without an end code is not
    // well formed.
    while (bitPos + width <= totalBits) {
        const int code = read(width);
        if (code == clear) {
            width = minCodeSize + 1;
            next = end + 1;
            prev = -1;
            continue;
        }
        if (code == end)
            return totalBits - bitPos < 8; // only padding may follow
        // A code equal to `next` is the entry the decoder is just about to add, built from the
        // previous code, so it is valid only when there is one. Anything higher cannot have been
        // defined yet.
        if (code > next || (code == next && prev < 0))
            return false;
        // The first code after a clear adds no entry. With minCodeSize 2, the second and third
        // codes take `next` from 6 to 8, which is 1 << 3, so the fourth is read with 4 bits. The
        // width stops at 12 bits, and a full table stays as it is until a clear.
        if (prev >= 0 && next < 4096) {
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        }
        prev = code;
    }
    return false;
}

} // namespace

class tst_GifWriter : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("colours");
        QTest::addColumn<int>("pattern");
        QTest::addColumn<int>("frames");
        // -1 stands for no transparent colour; it can never equal a pixel index.
        QTest::addColumn<int>("transparent");
        QTest::newRow("1x1 two colours") << 1 << 1 << 2 << int(Flat) << 1 << -1;
        QTest::newRow("flat 64x64") << 64 << 64 << 256 << int(Flat) << 1 << -1;
        QTest::newRow("stripes 4 colours") << 50 << 30 << 4 << int(Stripes) << 2 << -1;
        QTest::newRow("gradient 16 colours") << 97 << 13 << 16 << int(Gradient) << 1 << -1;
        // GIF colour tables have a power of two entries, so three colours need a table of four.
        QTest::newRow("3 colours odd table") << 33 << 33 << 3 << int(Noise) << 1 << -1;
        // Noise in 256 colours fills the 4096-code table several times.
        QTest::newRow("noise 256 colours resets") << 200 << 150 << 256 << int(Noise) << 3 << -1;
        QTest::newRow("noise 2 colours") << 300 << 200 << 2 << int(Noise) << 1 << -1;
        QTest::newRow("noise 32 colours transparent") << 120 << 90 << 32 << int(Noise) << 4 << 0;
    }
    void roundTrip()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, colours);
        QFETCH(int, pattern);
        QFETCH(int, frames);
        QFETCH(int, transparent);

        QVector<GifFrame> input;
        // The seed changes with the frame, so noise frames differ and a mixed-up order is noticed.
        // Stripes ignores the seed: its two frames are identical, and both must still come back.
        for (int f = 0; f < frames; ++f)
            input.append({makeFrame(width, height, colours, Pattern(pattern), quint32(1234 + f)), 5});
        const QVector<QRgb> palette = makePalette(colours);
        QByteArray bytes = GifWriter::encode(palette, transparent, input);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(bytes.startsWith("GIF89a"));
        QCOMPARE(bytes.at(bytes.size() - 1), char(0x3B));

        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "gif");
        for (int f = 0; f < frames; ++f) {
            const QImage decoded = reader.read();
            QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(decoded.size(), QSize(width, height));
            // One fixed format with alpha makes the comparison independent of the format the
            // reader chose.
            const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
            const QImage &want = input.at(f).pixels;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int index = want.pixelIndex(x, y);
                    const QRgb got = argb.pixel(x, y);
                    // Only the alpha of a transparent pixel counts; its colour is never seen.
                    if (index == transparent) {
                        QCOMPARE(qAlpha(got), 0);
                    } else if (got != (palette.at(index) | 0xFF000000u)) {
                        QFAIL(qPrintable(QStringLiteral("frame %1 pixel (%2,%3): %4 instead of %5")
                                             .arg(f).arg(x).arg(y)
                                             .arg(got, 8, 16, QLatin1Char('0'))
                                             .arg(palette.at(index), 8, 16, QLatin1Char('0'))));
                    }
                }
            }
        }
        QVERIFY(reader.read().isNull()); // no extra frame

        // The code stream itself is well formed to its last code.
        int bits = 2;
        // GIF allows no code size below 2, so 2, 3 and 4 colours all give 2 bits, while 32 give 5
        // and 256 give 8.
        while ((1 << bits) < colours)
            ++bits;
        QByteArray indices;
        // Takes `width` bytes of each row and leaves out the padding, which is no part of the
        // pixel stream.
        for (int y = 0; y < height; ++y)
            indices.append(reinterpret_cast<const char *>(input.first().pixels.constScanLine(y)), width);
        QVERIFY(endsWithEndCode(GifWriter::lzwEncode(indices, bits), bits));
    }

    void manyLengths()
    {
        // Every stream length from 1 to 600 pixels ends at a different point
        // of the code-width growth; all must decode.
        for (int n = 1; n <= 600; ++n) {
            // The length is also the seed, so a length that fails can be repeated alone with the
            // same pixels.
            const QImage frame = makeFrame(n, 1, 4, Noise, quint32(n));
            QByteArray bytes = GifWriter::encode(makePalette(4), -1, {{frame, 5}});
            QImage decoded;
            QVERIFY(decoded.loadFromData(bytes, "GIF"));
            QCOMPARE(decoded.width(), n);
            for (int x = 0; x < n; ++x)
                QCOMPARE(decoded.pixel(x, 0) | 0xFF000000u, makePalette(4).at(frame.pixelIndex(x, 0)) | 0xFF000000u);
            // The code stream ends exactly with the end code: decoding the
            // LZW stream by hand must consume every code.
            QVERIFY2(endsWithEndCode(GifWriter::lzwEncode(QByteArray(reinterpret_cast<const char *>(frame.constScanLine(0)), n), 2), 2),
                     qPrintable(QString::number(n)));
        }
    }

    void rejectsBadInput_data()
    {
        QTest::addColumn<int>("colours");
        QTest::addColumn<bool>("mixedSizes");
        QTest::addColumn<bool>("wrongFormat");
        QTest::newRow("no palette") << 0 << false << false;
        QTest::newRow("palette too big") << 257 << false << false;
        QTest::newRow("frames of different sizes") << 4 << true << false;
        QTest::newRow("not indexed") << 4 << false << true;
    }
    void rejectsBadInput()
    {
        QFETCH(int, colours);
        QFETCH(bool, mixedSizes);
        QFETCH(bool, wrongFormat);
        // Starts from one frame that is valid by itself; each row of the table then spoils a
        // single thing.
        QVector<GifFrame> frames;
        frames.append({makeFrame(10, 10, 4, Stripes, 1), 5});
        if (mixedSizes)
            frames.append({makeFrame(11, 10, 4, Stripes, 1), 5});
        if (wrongFormat)
            frames.first().pixels = frames.first().pixels.convertToFormat(QImage::Format_RGB32);
        // The frames keep their own four colours; only the palette handed to the encoder has the
        // row's size. An empty result is how encode() reports a refusal.
        QVERIFY(GifWriter::encode(makePalette(colours), -1, frames).isEmpty());
        QVERIFY(GifWriter::encode(makePalette(4), -1, {}).isEmpty());
    }

    void writeIsAtomic()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("x.gif");
        QVector<GifFrame> frames;
        frames.append({makeFrame(8, 8, 4, Stripes, 1), 5});
        QVERIFY(GifWriter::write(path, makePalette(4), -1, frames));
        QVERIFY(!QImage(path).isNull());
        // A failed encode leaves the existing file as it was.
        const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // The empty palette makes the encoder refuse, as rejectsBadInput() checks, while path and
        // frames stay the same as in the write that worked.
        QVERIFY(!GifWriter::write(path, {}, -1, frames));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_MAIN(tst_GifWriter)
#include "tst_gif_writer.moc"
