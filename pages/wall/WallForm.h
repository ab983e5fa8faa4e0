#pragma once

// Small pieces of the absolutely placed forms of the wall folder's pages;
// named widgets, labels and list boxes come from the widget kit.

#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QStringList>

#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"

namespace wallform {

constexpr quint32 Right = MyUiLayout::kRightOf;
constexpr quint32 Below = MyUiLayout::kBelow;

// Items "1" .. last, the first one shown.
inline void fillNumbers(QComboBox *box, quint32 last)
{
    box->clear();
    QStringList numbers;
    for (quint32 i = 1; i <= last; ++i)
        numbers << QString::number(i);
    box->addItems(numbers);
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

} // namespace wallform
