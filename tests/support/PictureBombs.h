#pragma once

// Picture files that are small on disk but declare a huge picture: a PNG of
// one bit a pixel whose rows are all there (zeros compress about a
// thousandfold, so 16000 x 16000 takes some 30 KB) and a GIF whose single
// frame holds nothing but the end code (about a hundred bytes whatever it
// declares). Both decode: whoever reads them whole gets the whole picture.

#include <QByteArray>
#include <QtEndian>

namespace picturebomb {

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + typed + be32(crc32(typed));
}

// A black-and-white PNG of width x height, every row present.
inline QByteArray png(int width, int height)
{
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, not interlaced
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    const QByteArray zlib = qCompress(rows, 9).mid(4); // qCompress puts the length first
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
           + pngChunk("IEND", QByteArray());
}

// A GIF of width x height with one frame of that size and no pixel data.
inline QByteArray gif(int width, int height)
{
    const auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    QByteArray out("GIF89a");
    out += le16(width) + le16(height);
    out += QByteArray("\x80\x00\x00", 3);            // a global table of two colours
    out += QByteArray("\x00\x00\x00\xff\xff\xff", 6); // black, white
    out += char(0x2C) + le16(0) + le16(0) + le16(width) + le16(height) + char(0);
    out += QByteArray("\x02\x01\x2c\x00", 4); // code size 2; one block: clear code, end code
    out += char(0x3B);
    return out;
}

} // namespace picturebomb
