#pragma once

// Small pieces of the absolutely placed forms of the wall folder's pages.

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QString>
#include <QStringList>

namespace wallform {

constexpr quint32 Right = 0x42;  // right of the anchor, tops aligned
constexpr quint32 Below = 0x24;  // below the anchor, left edges aligned

// A combo box with a plain list view, so the style sheet reaches its pop-up.
inline QComboBox *makeListBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setView(new QListView(box));
    return box;
}

inline QLabel *makeLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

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
