#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

// Small pieces the connection folder's absolutely laid-out forms share.

// A child widget with its object name (tests and style sheets find it by it).
template <class Widget>
Widget *makeNamed(QWidget *parent, const char *name)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A label that shows its text as plain text.
inline QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *label = makeNamed<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The network-module search list both the Connect and the System tab show:
// Number, Device Name, IP, MAC, Version. A module heard on several
// interfaces, or by unicast and broadcast, answers one search more than
// once: it is listed once (by its MAC).
inline void addFoundModuleRow(QTreeWidget *tree, QList<QTreeWidgetItem *> &rows, const QString &name,
                              const QString &ip, const QString &mac, const QString &version)
{
    for (const QTreeWidgetItem *listed : rows)
        if (listed->text(3) == mac)
            return;
    auto *row = new QTreeWidgetItem(QStringList{QString::number(rows.size() + 1), name, ip, mac, version});
    rows.append(row);
    tree->addTopLevelItem(row);
}

inline void clearFoundModuleRows(QTreeWidget *tree, QList<QTreeWidgetItem *> &rows)
{
    tree->setCurrentItem(nullptr);
    tree->clear(); // deletes the items
    rows.clear();
}
