#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// Minimal GIF89a writer for small animations: one global palette, full-size
// frames, optional transparent colour, endless looping. Qt reads GIF but
// cannot write it, so the build tool carries its own LZW encoder.
struct GifFrame
{
    QImage pixels;      // Format_Indexed8, every frame the same size
    int delayCentis = 8; // display time in 1/100 s
};

class GifWriter
{
public:
    // palette: at most 256 colours; transparentIndex: -1 for none.
    static QByteArray encode(const QVector<QRgb> &palette, int transparentIndex,
                             const QVector<GifFrame> &frames);
    static bool write(const QString &path, const QVector<QRgb> &palette,
                      int transparentIndex, const QVector<GifFrame> &frames);

    // LZW-compresses indices with the GIF variant (variable code width,
    // LSB-first packing) and returns the raw code stream without sub-blocks.
    static QByteArray lzwEncode(const QByteArray &indices, int minCodeSize);
};
