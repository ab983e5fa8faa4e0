#pragma once

#include <QImage>
#include <QLabel>

// The preview's picture area: a label (its frame, its style, children laid
// over it) that draws the newest picture itself, straight from the image,
// centred in its contents. The picture comes already at the size it is
// shown at, so a new one is one copy into the window and no conversion.
// The label paints every pixel of its own, so nothing behind it is painted
// again for a picture. It says when it is shown or hidden, also when the
// window system hides it (a minimised window), so that no one converts
// pictures for it while they cannot be seen.
class PictureLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PictureLabel(QWidget *parent = nullptr);

    // Shows `image` in place of the last one (a null image shows none). A
    // picture larger than the contents is scaled down to fit.
    void setPicture(QImage image);
    QImage picture() const { return picture_; }
    // Shown on screen now: false while hidden or in a minimised window.
    bool isShown() const { return shown_; }

signals:
    void shownChanged(bool shown);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRect pictureRect() const;
    void setShown(bool shown);

    QImage picture_;
    bool shown_ = false;
};
