#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "core/ui/WidgetKit.h"
#include "link/protocol/NetworkModule.h"

// Small pieces the connection folder's absolutely laid-out forms share;
// named widgets and labels come from the widget kit.

// The network-module search list both the Connect and the System tab show:
// Number, Device Name, IP, MAC, Version: row `index` of the module search
// (ModuleSearch keeps one row per MAC).
inline void addFoundModuleRow(QTreeWidget *tree, const FoundModule &module, int index)
{
    tree->addTopLevelItem(
        new QTreeWidgetItem(QStringList{QString::number(index + 1), module.name, module.ip, module.mac, module.version}));
}

inline void clearFoundModuleRows(QTreeWidget *tree)
{
    tree->setCurrentItem(nullptr);
    tree->clear(); // deletes the items
}
