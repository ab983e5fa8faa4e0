#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

// Draws one subtitle into a picture of the subtitle box's size and writes it
// as a 24-bit BMP, the form a decoder box takes for its subtitle layer.
// One renderer per rendering, in the GUI thread (the font database is the
// application's). A refusal shows nothing: the renderer says why, and the
// editor that asked shows it to the operator.
class CreatTextBmp : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The font may be at most this share of the box height.
    static constexpr double kFontHeightShare = 0.88;

    // True when image() holds the picture; false when the subtitle cannot be
    // drawn (font too large, text too tall, an empty or unallocatable
    // canvas), with the reason for the operator in refusal().
    bool render(int width, int height, const QString &fontFile, int fontSize, const QString &text,
                const QColor &textColour, const QColor &backgroundColour, bool transparent,
                Qt::Alignment alignment, bool bold);

    // Writes the picture to path as an uncompressed 24-bit BMP, whole beside
    // the name and then renamed over it (a link at the name is replaced, its
    // target left alone). False, and no file at the name, when the write
    // failed; false and nothing touched when nothing was rendered.
    bool save(const QString &path) const;

    const QImage &image() const { return image_; }
    // Why the last render() drew nothing, in the operator's words; empty
    // after a picture was drawn.
    const QString &refusal() const { return refusal_; }
    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }

    // The largest font size a box of this height takes.
    static int fontSizeLimit(int height) { return int(height * kFontHeightShare); }

private:
    QImage image_;
    QString refusal_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
};
