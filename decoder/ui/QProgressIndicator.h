#pragma once

#include <QColor>
#include <QRegion>
#include <QWidget>

// A spinning busy indicator: twelve capsule bars around a circle, each one
// twelfth more transparent than the one before, turned one bar per delay.
class QProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    // Bar layout for a square of side pixels (the smaller widget side).
    struct Geometry
    {
        int outer;
        int inner;
        int barLength;
        int barWidth;
        int radius;
    };
    static Geometry geometryFor(int side);

    explicit QProgressIndicator(QWidget *parent = nullptr);

    int animationDelay() const { return delay_; }
    bool isAnimated() const { return timerId_ != -1; }
    bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
    const QColor &color() const { return color_; }
    int angle() const { return angle_; }

    // Where the bars can ever be, in widget coordinates: the same for every
    // angle, since the bars turn in steps of one bar.
    QRegion barRegion() const;

    QSize sizeHint() const override { return QSize(80, 80); }
    int heightForWidth(int w) const override { return w; }

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(const QColor &color);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int angle_ = 0;
    int timerId_ = -1;
    int delay_ = 40;
    bool displayedWhenStopped_ = false;
    QColor color_ = Qt::black;
};
