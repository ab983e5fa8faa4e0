#include "decoder/ui/PictureLabel.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>

PictureLabel::PictureLabel(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureLabel::event(QEvent *event)
{
    const bool done = QLabel::event(event);
    // A style sheet's polish takes the attribute away again; without it
    // every picture would first have the window's and the style's
    // background painted under it.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return done;
}

void PictureLabel::setPicture(QImage image)
{
    const QSize area = contentsRect().size();
    if (!image.isNull() && (image.width() > area.width() || image.height() > area.height()))
        image = image.scaled(area, Qt::KeepAspectRatio, Qt::FastTransformation);
    // Only where the old and the new picture lie is drawn again.
    const QRect before = pictureRect();
    picture_ = std::move(image);
    update(before | pictureRect());
}

QRect PictureLabel::pictureRect() const
{
    if (picture_.isNull())
        return QRect();
    const QRect area = contentsRect();
    QRect r(QPoint(0, 0), picture_.size());
    r.moveCenter(area.center());
    return r;
}

void PictureLabel::paintEvent(QPaintEvent *event)
{
    const bool withinContents = contentsRect().contains(event->rect());
    {
        QPainter painter(this);
        if (!withinContents) {
            // The style's border, which Qt leaves to an opaque widget.
            QStyleOption option;
            option.initFrom(this);
            style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        }
        const QRect shown = pictureRect();
        // What the picture leaves free gets the background here.
        const QRegion around = QRegion(event->rect() & contentsRect()) - shown;
        for (const QRect &r : around)
            painter.fillRect(r, palette().window());
        if (!shown.isNull() && shown.intersects(event->rect()))
            painter.drawImage(shown.topLeft(), picture_);
    }
    // The frame and any text; a new picture alone leaves both as they are,
    // and the style's frame drawing costs more than the picture.
    if (!withinContents || !text().isEmpty())
        QLabel::paintEvent(event);
}

void PictureLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    setShown(true);
}

void PictureLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    setShown(false);
}

void PictureLabel::setShown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    emit shownChanged(shown);
}
