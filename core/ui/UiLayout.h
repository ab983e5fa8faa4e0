#pragma once

#include <QComboBox>
#include <QWidget>

// Places the widgets of the absolutely laid-out forms: each one either at a
// fixed point of its parent or beside, above or below a widget placed before
// it. A page keeps one of these objects (never shown) to reach placeWidget.
class MyUiLayout : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Relation codes: the high nibble is the horizontal rule (1 left of the
    // anchor, 2 left edges aligned, 4 right of it), the low nibble the
    // vertical one (1 above, 2 tops aligned, 4 below); kAbsolute puts the
    // widget at (dx, dy) of its parent.
    static constexpr quint32 kAbsolute = 0x88;
    // The relations the forms use, by name.
    static constexpr quint32 kRightOf = 0x42; // right of the anchor, tops aligned
    static constexpr quint32 kBelow = 0x24;   // below the anchor, left edges aligned
    static constexpr quint32 kAbove = 0x21;   // above the anchor, left edges aligned

    // Moves widget by the relation to anchor (read now, in the common
    // parent's coordinates) with gaps dx and dy, then resizes it to w x h.
    // An unknown code leaves the position alone but still resizes.
    static void placeWidget(QWidget *widget, QWidget *anchor, quint32 code,
                            int dx, int dy, int w, int h);
};

// A combo box that tells its page just before its list opens, so the page can
// refill the list from what is present now (ports, addresses, sources).
// Names longer than the box are cut with an ellipsis, and the box then
// shows the whole name as its tool tip; the open list is as wide as its
// longest entry.
class MyComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit MyComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    // The current entry as the closed box shows it.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

signals:
    // Delivered directly, before the list is shown.
    void SGL_Auto_UpdateComboBox();
};
