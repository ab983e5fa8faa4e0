#include "decoder/render/CreatTextBmp.h"

#include "core/FileSave.h"
#include "core/UiTexts.h"
#include "decoder/render/SubtitleFonts.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>

#include <climits>

// The subtitle and banner bitmaps (this library builds on core alone).
Q_LOGGING_CATEGORY(lcBoxRender, "mc.decoder.render")

namespace {

// The box treats pure black as "no pixel": a colour meant to be seen is
// nudged to the nearest colour it draws.
QColor visibleColour(const QColor &c)
{
    if (c.red() == 0 && c.green() == 0 && c.blue() == 0)
        return QColor(0, 0, 1);
    return QColor(c.red(), c.green(), c.blue());
}

} // namespace

bool CreatTextBmp::render(int width, int height, const QString &fontFile, int fontSize, const QString &text,
                          const QColor &textColour, const QColor &backgroundColour, bool transparent,
                          Qt::Alignment alignment, bool bold)
{
    image_ = QImage();
    imageWidth_ = imageHeight_ = 0;
    refusal_.clear();

    if (width <= 0 || height <= 0) {
        refusal_ = M_Tip_Toolong;
        return false;
    }

    QFont font;
    const QString family = subtitleFontFamily(fontFile);
    if (!family.isEmpty())
        font = QFont(family);
    font.setPixelSize(qMax(1, fontSize));
    font.setWeight(bold ? 75 : 50);

    // Measured as it will be drawn: a text with line feeds takes every one of
    // its lines, so lines that would fall below the picture are refused with
    // the height message instead of being cut off unseen.
    const QFontMetrics metrics(font);
    const QRect measured = text.contains(QLatin1Char('\n'))
                               ? metrics.boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2),
                                                      int(Qt::AlignLeft | Qt::AlignTop), text)
                               : metrics.boundingRect(text);
    const int textWidth = measured.width();
    const int textHeight = measured.height();

    const int limit = fontSizeLimit(height);
    if (fontSize > limit) {
        refusal_ = M_Tip_FontTooHigh + QStringLiteral(" :") + QString::number(limit);
        return false;
    }
    if (textHeight > height) {
        refusal_ = M_Tip_TextTooHigh + QStringLiteral(": ") + QString::number(textHeight)
                   + QStringLiteral(" :") + QString::number(textWidth);
        return false;
    }

    // The box wants even sizes. Computed in 64 bits so that no size can wrap.
    const qint64 w = qint64(width) + (width & 1);
    const qint64 h = qint64(height) + (height & 1);
    QImage canvas;
    if (w <= INT_MAX && h <= INT_MAX && w * h <= qint64(INT_MAX) / 4)
        canvas = QImage(int(w), int(h), transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (canvas.isNull()) {
        refusal_ = M_Tip_Toolong;
        return false;
    }
    canvas.fill(transparent ? QColor(0, 0, 0, 0) : visibleColour(backgroundColour));

    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(visibleColour(textColour));
    painter.setFont(font);
    QRect covered;
    painter.drawText(QRect(0, 0, int(w), int(h)), int(alignment), text, &covered);
    painter.end();
    qCDebug(lcBoxRender) << "boundingRect " << covered;

    image_ = canvas;
    imageWidth_ = int(w);
    imageHeight_ = int(h);
    return true;
}

bool CreatTextBmp::save(const QString &path) const
{
    if (image_.isNull())
        return false;
    // Flattened onto black: untouched pixels of the transparent form are
    // written as 0,0,0, antialiased edges darken toward it.
    QImage flat(image_.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image_);
    }
    flat = flat.convertToFormat(QImage::Format_RGB888);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, "bmp");
    writer.setQuality(100);
    // Written whole beside the name and renamed over it: a link at the name
    // is replaced, never written through. A stale picture must never stand
    // in for a failed write (the upload checks only that the file is
    // there), so a failure removes the name itself, not what it points at.
    if (!buffer.open(QIODevice::WriteOnly) || !writer.write(flat) || !saveFileWhole(path, bytes)) {
        QFile::remove(path);
        return false;
    }
    return true;
}
