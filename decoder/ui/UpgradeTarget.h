#pragma once

#include <QList>
#include <QString>

// One box the operator ticked for a firmware upgrade, as the Preview page
// lists it. Only the address is used to reach the box; the rest is kept for
// the page.
struct UpgradeTarget
{
    QString ip;
    QString name;
    int devType = 0;
    int devModel = 0;
};

using UpgradeTargetList = QList<UpgradeTarget>;
