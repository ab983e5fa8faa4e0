#pragma once

// A still picture of thin coloured lines and coloured text on black, the
// hardest case for a shrunk preview, and how faithfully a shown picture
// keeps it: the share of line pixels that lost their colour, the PSNR
// against an area scale of the picture, and the colours of its big patches.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace thinlines {

inline const QVector<QColor> &colours()
{
    static const QVector<QColor> c{Qt::red, Qt::green, Qt::blue, Qt::magenta, Qt::cyan, Qt::yellow};
    return c;
}

// The big patches: one square of each colour along the top.
inline QRect patch(const QSize &size, int i)
{
    const int side = size.height() / 8;
    return QRect(side / 2 + i * side * 3 / 2, side / 4, side, side);
}

inline QImage picture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    const QVector<QColor> &c = colours();
    for (int i = 0; i < c.size(); ++i)
        p.fillRect(patch(size, i), c[i]);
    const int top = size.height() / 2 - size.height() / 16;
    // Upright lines 1, 2 and 3 pixels wide, in turn, every 7 pixels; lying
    // ones below them.
    int n = 0;
    for (int x = 4; x + 3 < size.width(); x += 7, ++n)
        p.fillRect(x, top, 1 + n % 3, size.height() / 5, c[(n / 3) % c.size()]);
    n = 0;
    for (int y = top + size.height() / 5 + 8; y + 3 < size.height() * 7 / 8; y += 7, ++n)
        p.fillRect(0, y, size.width() / 2, 1 + n % 3, c[(n / 3) % c.size()]);
    QFont font;
    font.setPixelSize(qMax(8, size.height() / 40));
    p.setFont(font);
    n = 0;
    for (int y = top + size.height() / 5 + 8 + font.pixelSize(); y < size.height() * 7 / 8; y += font.pixelSize() * 3 / 2)
        for (int i = 0; i < 2; ++i, ++n) {
            p.setPen(c[n % c.size()]);
            p.drawText(size.width() / 2 + 8 + i * size.width() / 4, y, QStringLiteral("Preview 0123 ABC xyz"));
        }
    return image;
}

// The source pixel nearest the centre of shown pixel `i` of `n`.
inline int nearest(int i, int n, int source) { return int((qint64(i) * 2 + 1) * source / (qint64(n) * 2)); }

inline int spread(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return std::max({r, g, b}) - std::min({r, g, b});
}

struct Fidelity
{
    double lostShare = 0; // of the line pixels, those shown grey or black
    double psnr = 0;      // dB, against an area scale of the picture
};

inline Fidelity measure(const QImage &shownImage, const QImage &original)
{
    const QImage shown = shownImage.convertToFormat(QImage::Format_RGB32);
    const QImage area =
        original.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    qint64 lines = 0, lost = 0;
    double squares = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *areaRow = reinterpret_cast<const QRgb *>(area.constScanLine(y));
        const auto *source =
            reinterpret_cast<const QRgb *>(original.constScanLine(nearest(y, shown.height(), original.height())));
        for (int x = 0; x < shown.width(); ++x) {
            if (spread(source[nearest(x, shown.width(), original.width())]) >= 200) {
                ++lines;
                if (spread(row[x]) < 48)
                    ++lost;
            }
            for (const int shift : {0, 8, 16}) {
                const int d = int((row[x] >> shift) & 0xff) - int((areaRow[x] >> shift) & 0xff);
                squares += double(d * d);
            }
        }
    }
    Fidelity f;
    f.lostShare = lines > 0 ? double(lost) / double(lines) : 0;
    const double mse = squares / (3.0 * double(shown.width()) * double(shown.height()));
    f.psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
    return f;
}

// The largest difference of one channel between a patch's drawn colour and
// its middle as shown.
inline int patchError(const QImage &shown, const QSize &originalSize)
{
    int worst = 0;
    for (int i = 0; i < colours().size(); ++i) {
        const QRect r = patch(originalSize, i);
        const QRgb c = shown.pixel(int(qint64(r.center().x()) * shown.width() / originalSize.width()),
                                   int(qint64(r.center().y()) * shown.height() / originalSize.height()));
        const QColor want = colours()[i];
        worst = std::max({worst, std::abs(qRed(c) - want.red()), std::abs(qGreen(c) - want.green()),
                          std::abs(qBlue(c) - want.blue())});
    }
    return worst;
}

} // namespace thinlines
