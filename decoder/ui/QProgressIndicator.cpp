#include "decoder/ui/QProgressIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

QProgressIndicator::Geometry QProgressIndicator::geometryFor(int side)
{
    Geometry g;
    g.outer = int((side - 1) * 0.5);
    g.inner = int((side - 1) * 0.5 * 0.32);
    g.barLength = g.outer - g.inner;
    g.barWidth = side > 32 ? int(g.barLength * 0.23) : int(g.barLength * 0.35);
    g.radius = g.barWidth / 2;
    return g;
}

QProgressIndicator::QProgressIndicator(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void QProgressIndicator::startAnimation()
{
    angle_ = 0;
    if (timerId_ == -1)
        timerId_ = startTimer(delay_);
}

void QProgressIndicator::stopAnimation()
{
    if (timerId_ != -1)
        killTimer(timerId_);
    timerId_ = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    const bool running = timerId_ != -1;
    if (running)
        killTimer(timerId_);
    timerId_ = -1;
    delay_ = delay;
    if (running)
        timerId_ = startTimer(delay_);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    displayedWhenStopped_ = state;
    update();
}

void QProgressIndicator::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId_) {
        QWidget::timerEvent(event);
        return;
    }
    angle_ = (angle_ + 30) % 360;
    update();
}

QRegion QProgressIndicator::barRegion() const
{
    const Geometry g = geometryFor(qMin(width(), height()));
    QPainterPath bar;
    bar.addRoundedRect(-g.barWidth / 2, -(g.inner + g.barLength), g.barWidth, g.barLength, g.radius, g.radius);
    QRegion region;
    for (int i = 0; i < 12; ++i) {
        QTransform t;
        t.translate(rect().center().x(), rect().center().y());
        t.rotate(30 * i);
        region += QRegion(t.map(bar).toFillPolygon().toPolygon());
    }
    return region;
}

void QProgressIndicator::paintEvent(QPaintEvent *)
{
    if (!displayedWhenStopped_ && !isAnimated())
        return;
    const Geometry g = geometryFor(qMin(width(), height()));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        QColor c = color_;
        c.setAlphaF(1.0 - i / 12.0);
        p.setBrush(c);
        p.save();
        p.translate(rect().center());
        p.rotate(angle_ - 30 * i);
        p.drawRoundedRect(-g.barWidth / 2, -(g.inner + g.barLength), g.barWidth, g.barLength, g.radius, g.radius);
        p.restore();
    }
}
