#include "core/ui/UiLayout.h"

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
    QComboBox::showPopup();
}
