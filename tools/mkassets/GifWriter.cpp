#include "GifWriter.h"

#include <QSaveFile>

#include <vector>

namespace {

void putU16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Packs variable-width codes least significant bit first.
class BitPacker
{
public:
    void put(int code, int width)
    {
        buffer_ |= quint32(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            out_.append(char(buffer_ & 0xFF));
            buffer_ >>= 8;
            bits_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (bits_ > 0)
            out_.append(char(buffer_ & 0xFF));
        buffer_ = 0;
        bits_ = 0;
        return out_;
    }

private:
    QByteArray out_;
    quint32 buffer_ = 0;
    int bits_ = 0;
};

} // namespace

QByteArray GifWriter::lzwEncode(const QByteArray &indices, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const int maxCodes = 4096;
    // dictionary[prefix * 256 + byte] -> code, 0 = absent (no real entry is 0
    // because entries start above the end code).
    std::vector<quint16> dictionary(size_t(maxCodes) * 256, 0);
    BitPacker packer;

    int codeSize = minCodeSize + 1;
    int lastCode = endCode; // highest code assigned so far
    packer.put(clearCode, codeSize);
    if (indices.isEmpty()) {
        packer.put(endCode, codeSize);
        return packer.finish();
    }

    int current = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int next = quint8(indices.at(i));
        const quint16 found = dictionary[size_t(current) * 256 + size_t(next)];
        if (found != 0) {
            current = found;
            continue;
        }
        packer.put(current, codeSize);
        ++lastCode;
        dictionary[size_t(current) * 256 + size_t(next)] = quint16(lastCode);
        if (lastCode >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        if (lastCode >= maxCodes - 1) {
            // Table full: start over so the decoder never has to grow past 12 bits.
            packer.put(clearCode, codeSize);
            std::fill(dictionary.begin(), dictionary.end(), quint16(0));
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        current = next;
    }
    packer.put(current, codeSize);
    // The decoder adds one more entry after reading the last code; if that
    // entry fills the current width it reads the end code one bit wider.
    if (lastCode > endCode && lastCode + 1 >= (1 << codeSize) && codeSize < 12)
        ++codeSize;
    packer.put(endCode, codeSize);
    return packer.finish();
}

QByteArray GifWriter::encode(const QVector<QRgb> &palette, int transparentIndex,
                             const QVector<GifFrame> &frames)
{
    if (frames.isEmpty() || palette.isEmpty() || palette.size() > 256)
        return {};
    const int width = frames.first().pixels.width();
    const int height = frames.first().pixels.height();
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return {};

    int tableBits = 1; // the colour table holds 2^tableBits entries
    while ((1 << tableBits) < palette.size())
        ++tableBits;

    QByteArray out("GIF89a");
    putU16(out, width);
    putU16(out, height);
    out.append(char(0x80 | 0x70 | (tableBits - 1))); // global table, 8-bit colour resolution
    out.append(char(transparentIndex >= 0 ? transparentIndex : 0)); // background index
    out.append(char(0)); // square pixels
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = i < palette.size() ? palette.at(i) : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }

    if (frames.size() > 1) {
        // Loop forever.
        out.append("\x21\xFF\x0B", 3);
        out.append("NETSCAPE2.0");
        out.append("\x03\x01", 2);
        putU16(out, 0);
        out.append(char(0));
    }

    const int minCodeSize = qMax(2, tableBits);
    for (const GifFrame &frame : frames) {
        const QImage &img = frame.pixels;
        if (img.format() != QImage::Format_Indexed8 || img.width() != width || img.height() != height)
            return {};

        // Graphic control: restore to background after each frame so that
        // transparent pixels never show the previous frame.
        out.append("\x21\xF9\x04", 3);
        out.append(char((2 << 2) | (transparentIndex >= 0 ? 1 : 0)));
        putU16(out, qBound(0, frame.delayCentis, 0xFFFF));
        out.append(char(transparentIndex >= 0 ? transparentIndex : 0));
        out.append(char(0));

        out.append(char(0x2C));
        putU16(out, 0);
        putU16(out, 0);
        putU16(out, width);
        putU16(out, height);
        out.append(char(0)); // no local table, not interlaced

        QByteArray indices;
        indices.reserve(width * height);
        for (int y = 0; y < height; ++y) {
            const uchar *line = img.constScanLine(y);
            for (int x = 0; x < width; ++x)
                indices.append(char(qMin<int>(line[x], palette.size() - 1)));
        }
        const QByteArray codes = lzwEncode(indices, minCodeSize);
        out.append(char(minCodeSize));
        for (int pos = 0; pos < codes.size(); pos += 255) {
            const int n = qMin(255, codes.size() - pos);
            out.append(char(n));
            out.append(codes.constData() + pos, n);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

bool GifWriter::write(const QString &path, const QVector<QRgb> &palette, int transparentIndex,
                      const QVector<GifFrame> &frames)
{
    const QByteArray bytes = encode(palette, transparentIndex, frames);
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
