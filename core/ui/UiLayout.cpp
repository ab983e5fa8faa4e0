#include "core/ui/UiLayout.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

void MyUiLayout::placeWidget(QWidget *widget, QWidget *anchor, quint32 code,
                             int dx, int dy, int w, int h)
{
    if (!widget)
        return;
    if (code == kAbsolute) {
        widget->move(dx, dy);
    } else if (anchor) {
        const QRect a = anchor->geometry();
        int x = 0;
        int y = 0;
        bool known = true;
        switch (code >> 4) {
        case 0x1: x = a.x() - dx - w; break;
        case 0x2: x = a.x(); break;
        case 0x4: x = a.x() + a.width() + dx; break;
        default: known = false; break;
        }
        switch (code & 0x0F) {
        case 0x1: y = a.y() - dy - h; break;
        case 0x2: y = a.y(); break;
        case 0x4: y = a.y() + a.height() + dy; break;
        default: known = false; break;
        }
        // Only the nine combinations of the two nibbles are placements; bits
        // above the low byte make the code unknown as well.
        if (known && code <= 0xFF)
            widget->move(x, y);
    }
    widget->resize(w, h);
}

MyComboBox::MyComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void MyComboBox::showPopup()
{
    emit SGL_Auto_UpdateComboBox();
    // The list shows every entry whole, even where the box is narrower.
    if (QAbstractItemView *list = view())
        list->setMinimumWidth(qMax(width(), list->sizeHintForColumn(0) + 2 * list->frameWidth() + 4));
    QComboBox::showPopup();
}

QString MyComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The label is drawn a pixel in from either side of the edit field.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, qMax(0, field.width() - 2));
}

void MyComboBox::paintEvent(QPaintEvent *)
{
    // As the base class paints, with the label cut to the field.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (!isEditable())
        option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool MyComboBox::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString whole = currentText();
        if (!isEditable() && shownText() != whole)
            QToolTip::showText(help->globalPos(), whole, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::event(event);
}
