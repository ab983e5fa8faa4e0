/*
 * Draws a program's pictures in code and writes them under an output folder as PNG files plus one
 * animated GIF. Each picture function makes an image, draws on it with a QPainter and returns it
 * by value. Nearly all measurements are fractions of the requested size, so one function serves
 * several resolutions. The small helpers at the top hold what the pictures share: a cleared image,
 * painter settings, the routing symbol, the round badge and the glyph pen. writeAll ties it
 * together: it renders the still pictures, saves them one by one, then builds the spinner frames
 * and passes them to GifWriter, stopping at the first failure.
 */
#include "Artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include <cmath>

namespace Artwork {
namespace {

// A new QImage holds uninitialised pixels, so the fill is what makes the undrawn parts
// transparent. The 32-bit format also matters to spinnerFrames, which reads the rows back as QRgb
// values.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Render hints belong to a painter and not to the image, so each new painter needs this call
// before it draws.
void prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// The switcher symbol: three inputs on the left routed across to three
// outputs on the right. Drawn into the square `box`.
void drawRoutingSymbol(QPainter &p, const QRectF &box, const QColor &colour)
{
    // Every distance, vertical ones included, is derived from the width. A box that is not square
    // would leave the symbol off centre.
    const qreal s = box.width();
    const qreal left = box.left() + s * 0.27;
    const qreal right = box.left() + s * 0.73;
    const qreal rows[3] = {box.top() + s * 0.28, box.top() + s * 0.50, box.top() + s * 0.72};
    // Each output appears exactly once, so no two curves end on the same square. The top input
    // runs to the bottom output, and the other two each move up one row.
    const int routes[3] = {2, 0, 1}; // input i goes to output routes[i]

    QPen line(colour, s * 0.055, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        QPainterPath path(QPointF(left, rows[i]));
        const QPointF end(right, rows[routes[i]]);
        // Both control points sit on the vertical centre line, one at the start height and one at
        // the end height. The curve therefore leaves and arrives horizontally and does its
        // climbing in the middle.
        path.cubicTo(QPointF(box.center().x(), rows[i]), QPointF(box.center().x(), end.y()), end);
        p.drawPath(path);
    }
    // The end markers come after the curves so that they cover the line ends. Inputs are circles
    // and outputs are rounded squares.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal r = s * 0.075;
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(QPointF(left, rows[i]), r, r);
        p.drawRoundedRect(QRectF(right - r, rows[i] - r, 2 * r, 2 * r), r * 0.35, r * 0.35);
    }
}

// Fills a circle with a vertical gradient, slightly lighter than the colour at the top and
// slightly darker at the bottom. The painter is left with no pen and the gradient as its brush, so
// callers must set what they need before drawing the symbol on top.
void drawBadge(QPainter &p, int size, QRgb colour)
{
    const qreal m = size * 0.06;
    const QRectF circle(m, m, size - 2 * m, size - 2 * m);
    QLinearGradient g(circle.topLeft(), circle.bottomLeft());
    g.setColorAt(0, QColor(colour).lighter(112));
    g.setColorAt(1, QColor(colour).darker(108));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(circle);
}

// The width scales with the picture: 40 pixels gives a 2.4 pixel stroke. Square caps extend a line
// by half that width at both ends.
QPen glyphPen(int size)
{
    return QPen(Qt::white, size * 0.06, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// QSaveFile collects the data in a temporary file and replaces the target only in commit.
// Returning early drops the temporary data and leaves an existing picture as it was.
bool savePng(const QImage &img, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Stored the way the program re-saves its pictures, so that re-saving
    // them at run time changes nothing.
    if (!img.convertToFormat(QImage::Format_ARGB32).save(&file, "PNG"))
        return false;
    return file.commit();
}

} // namespace

QImage logo(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    const qreal m = size * 0.04;
    const QRectF tile(m, m, size - 2 * m, size - 2 * m);
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, QColor(0x4A, 0x98, 0xF2));
    g.setColorAt(1, QColor(AccentDark));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tile, size * 0.22, size * 0.22);
    // The symbol is fitted to the tile and not to the whole image, so it keeps its place inside
    // the margin at any size.
    drawRoutingSymbol(p, tile, Qt::white);
    return img;
}

QImage loginPicture(int width, int height)
{
    // No transparent fill is needed here, because the opaque background gradient below covers
    // every pixel.
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    prepare(p);
    QLinearGradient bg(0, 0, width, height);
    bg.setColorAt(0, QColor(TitleBar));
    bg.setColorAt(1, QColor(0x24, 0x4F, 0x8A));
    p.fillRect(img.rect(), bg);

    // Soft light behind the wall.
    QRadialGradient glow(QPointF(width * 0.72, height * 0.45), width * 0.45);
    glow.setColorAt(0, QColor(255, 255, 255, 40));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);

    // A 3 x 3 video wall on the right, one screen lit per row.
    const qreal cellW = width * 0.13, cellH = cellW * 9.0 / 16.0, gap = width * 0.012;
    const qreal wallX = width * 0.52, wallY = height * 0.5 - (3 * cellH + 2 * gap) / 2;
    const QColor screens[3][3] = {
        {QColor(0x3B, 0x8C, 0xF0), QColor(0x2A, 0x3E, 0x5A), QColor(0x2A, 0x3E, 0x5A)},
        {QColor(0x2A, 0x3E, 0x5A), QColor(0x35, 0xB5, 0x8A), QColor(0x2A, 0x3E, 0x5A)},
        {QColor(0x2A, 0x3E, 0x5A), QColor(0x2A, 0x3E, 0x5A), QColor(0xF0, 0xA8, 0x3B)},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QRectF cell(wallX + c * (cellW + gap), wallY + r * (cellH + gap), cellW, cellH);
            p.setPen(QPen(QColor(255, 255, 255, 70), width * 0.002));
            p.setBrush(screens[r][c]);
            p.drawRoundedRect(cell, width * 0.006, width * 0.006);
        }
    }

    // The routing symbol on the left, as on the logo.
    const qreal sym = height * 0.36;
    drawRoutingSymbol(p, QRectF(width * 0.07, height * 0.5 - sym / 2, sym, sym), QColor(255, 255, 255, 235));

    // A thin accent line along the bottom.
    p.fillRect(QRectF(0, height - height * 0.025, width, height * 0.025), QColor(Accent));
    p.end();
    return img;
}

QImage infoIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    drawBadge(p, size, Accent);
    // Only the brush changes. The dot and the stem have no outline because drawBadge left the pen
    // off.
    p.setBrush(Qt::white);
    const qreal w = size * 0.12;
    p.drawEllipse(QPointF(size * 0.5, size * 0.29), w * 0.62, w * 0.62);
    p.drawRoundedRect(QRectF(size * 0.5 - w / 2, size * 0.41, w, size * 0.36), w / 2, w / 2);
    return img;
}

QImage successIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    drawBadge(p, size, Success);
    // The y axis points down, so the tick first drops to its lowest point and then rises along the
    // longer arm.
    QPainterPath tick(QPointF(size * 0.28, size * 0.52));
    tick.lineTo(size * 0.44, size * 0.67);
    tick.lineTo(size * 0.73, size * 0.36);
    p.setPen(QPen(Qt::white, size * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return img;
}

QImage failIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    drawBadge(p, size, Failure);
    p.setPen(QPen(Qt::white, size * 0.1, Qt::SolidLine, Qt::RoundCap));
    const qreal a = size * 0.34, b = size * 0.66;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
    return img;
}

// Title-bar glyphs: white strokes on transparent ground, sized for a 2x
// picture that the title bar shows at half size.
QImage minimiseGlyph(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    p.setPen(glyphPen(size));
    // At size 40 the line runs from 12 to 28, and the square caps stretch it to 10.8 and 29.2, the
    // same outer width as the maximise square.
    const qreal y = size * 0.5;
    p.drawLine(QPointF(size * 0.3, y), QPointF(size * 0.7, y));
    return img;
}

QImage maximiseGlyph(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    p.setPen(glyphPen(size));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
    return img;
}

QImage restoreGlyph(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    p.setPen(glyphPen(size));
    p.setBrush(Qt::NoBrush);
    // The window side and the offset add up to 0.4 of the size, so both windows together fill the
    // same square as the maximise glyph. At size 40 the front spans x 12 to 24.8 and y 15.2 to 28,
    // and the back reaches up to y 12 and right to x 28.
    const qreal s = size * 0.32, off = size * 0.08;
    const QRectF front(size * 0.3, size * 0.3 + off, s, s);
    // Back window: only the parts not covered by the front one.
    QPainterPath back(QPointF(front.left() + off, front.top()));
    back.lineTo(front.left() + off, front.top() - off);
    back.lineTo(front.right() + off, front.top() - off);
    back.lineTo(front.right() + off, front.bottom() - off);
    back.lineTo(front.right(), front.bottom() - off);
    p.drawPath(back);
    p.drawRect(front);
    return img;
}

QImage closeGlyph(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    QPen pen = glyphPen(size);
    // Round caps give the diagonal strokes soft ends in place of the square corners of the shared
    // pen.
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal a = size * 0.31, b = size * 0.69;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
    return img;
}

// An arrow pointing up out of a tray: the firmware upgrade window.
QImage upgradeGlyph(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    prepare(p);
    QPen pen = glyphPen(size);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Replaces the white of the shared pen, so this glyph does not depend on a dark background.
    pen.setColor(QColor(Accent));
    p.setPen(pen);
    const qreal mid = size * 0.5;
    // The shaft and both halves of the head are separate lines starting at the same tip, where the
    // round caps merge them into one point.
    p.drawLine(QPointF(mid, size * 0.18), QPointF(mid, size * 0.62));
    p.drawLine(QPointF(mid, size * 0.18), QPointF(size * 0.32, size * 0.38));
    p.drawLine(QPointF(mid, size * 0.18), QPointF(size * 0.68, size * 0.38));
    p.drawPolyline(QPolygonF({QPointF(size * 0.2, size * 0.6), QPointF(size * 0.2, size * 0.8),
                              QPointF(size * 0.8, size * 0.8), QPointF(size * 0.8, size * 0.6)}));
    return img;
}

// Both output pointers are written without a check, so they must be valid. Whatever the palette
// held before is discarded, and each returned frame carries a copy of the same colour table.
QVector<GifFrame> spinnerFrames(int size, QVector<QRgb> *palette, int *transparentIndex)
{
    // Index 0 is transparent; 1..255 run from the surface colour to the
    // accent colour, so antialiased edges blend into the page background.
    const QColor surface(Surface), accent(Accent);
    palette->clear();
    palette->append(Surface);
    for (int i = 1; i < 256; ++i) {
        // Entry 1 gives t = 0, the plain surface colour, and entry 255 gives t = 1, the full
        // accent colour.
        const qreal t = (i - 1) / 254.0;
        palette->append(qRgb(qRound(surface.red() + (accent.red() - surface.red()) * t),
                             qRound(surface.green() + (accent.green() - surface.green()) * t),
                             qRound(surface.blue() + (accent.blue() - surface.blue()) * t)));
    }
    *transparentIndex = 0;

    // Twelve bars at 30 degrees make a full turn. One frame per bar means the step after the last
    // frame would repeat the first, so the loop has no jump. The angles below rely on this number.
    const int bars = 12;
    QVector<GifFrame> frames;
    for (int f = 0; f < bars; ++f) {
        // Only the opacity of this picture is used; the colour comes later from the palette. The
        // inner block ends the painter before the pixels are read.
        QImage alpha = canvas(size, size);
        {
            QPainter p(&alpha);
            prepare(p);
            p.setPen(Qt::NoPen);
            const qreal outer = (size - 1) * 0.5, inner = outer * 0.38;
            const qreal length = outer - inner, barWidth = length * 0.32;
            for (int i = 0; i < bars; ++i) {
                p.save();
                p.translate(size / 2.0, size / 2.0);
                // Bar 0 is the brightest and moves 30 degrees clockwise with each frame, while
                // higher bars trail behind it. The faintest, bar 11, still has an opacity of 55
                // out of 255. Saving and restoring the painter keeps the rotations from adding up.
                p.rotate(30.0 * f - 30.0 * i);
                p.setBrush(QColor(0, 0, 0, qRound(255 * (1.0 - i / 14.0))));
                p.drawRoundedRect(QRectF(-barWidth / 2, -(inner + length), barWidth, length),
                                  barWidth / 2, barWidth / 2);
                p.restore();
            }
        }
        QImage indexed(size, size, QImage::Format_Indexed8);
        indexed.setColorTable(*palette);
        for (int y = 0; y < size; ++y) {
            // Both images are addressed row by row, since an indexed row may be padded to a
            // multiple of four bytes.
            const QRgb *src = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
            uchar *dst = indexed.scanLine(y);
            for (int x = 0; x < size; ++x) {
                const int a = qAlpha(src[x]);
                // Very faint edge pixels become fully transparent. The others map onto the colour
                // ramp and never hit index 0: an opacity of 8 gives 9, 55 gives 56, and 255 gives
                // 255, the last entry.
                dst[x] = a < 8 ? 0 : uchar(1 + qRound(a * 254 / 255.0));
            }
        }
        frames.append({indexed, 8});
    }
    return frames;
}

// Returns the paths relative to outDir, in the order written. On failure it returns an empty list
// and sets error, which must therefore be a valid pointer; files saved before that point stay on
// disk. On success error is left untouched.
QStringList writeAll(const QString &outDir, QString *error)
{
    struct Item { const char *path; QImage image; };
    // Building this array renders all the still pictures before the first one is saved.
    const Item items[] = {
        {"APP/Image/mainui_logo.png", logo(128)},
        {"APP/Image/loginui_logo.png", logo(128)},
        {"APP/Image/loginui_pic.png", loginPicture(640, 360)},
        {"APP/Image/MessageShow_pic.png", infoIcon(48)},
        {"APP/Image/success.png", successIcon(64)},
        {"APP/Image/fail.png", failIcon(64)},
        {"APP/Image/update.png", upgradeGlyph(64)},
        {"TitleBar/Image/App.png", logo(96)},
        {"TitleBar/Image/MinSize.png", minimiseGlyph(40)},
        {"TitleBar/Image/MaxSize.png", maximiseGlyph(40)},
        {"TitleBar/Image/NormalSize.png", restoreGlyph(40)},
        {"TitleBar/Image/Close.png", closeGlyph(40)},
    };
    QStringList written;
    const QDir root(outDir);
    for (const Item &item : items) {
        const QString path = root.filePath(QString::fromLatin1(item.path));
        // mkpath also succeeds when the folder already exists, so repeated runs work.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !savePng(item.image, path)) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return {};
        }
        written << QString::fromLatin1(item.path);
    }

    QVector<QRgb> palette;
    int transparent = -1;
    const QVector<GifFrame> frames = spinnerFrames(64, &palette, &transparent);
    // No folder is created here, because the loop above has already made APP/Image for the PNG
    // files.
    const QString gif = root.filePath(QStringLiteral("APP/Image/loading.gif"));
    if (!GifWriter::write(gif, palette, transparent, frames)) {
        *error = QStringLiteral("cannot write %1").arg(gif);
        return {};
    }
    written << QStringLiteral("APP/Image/loading.gif");
    return written;
}

} // namespace Artwork
