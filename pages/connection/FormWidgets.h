#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "core/ui/WidgetKit.h"

// Small pieces the connection folder's absolutely laid-out forms share;
// named widgets and labels come from the widget kit.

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
