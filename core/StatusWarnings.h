#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Warnings for the operator that arise below the windows: a damaged or
// oversized settings or language file, a copy kept of a damaged file, a save
// refused, a doubtful network-module login file. They are shown in the
// Connect page's status log. Until the top layer names where they go (once
// that page exists), they are kept here in order; from then on each goes
// there at once. Every warning is also logged to "mc.status". GUI thread only.
void reportStatusWarning(const QString &text);

// Takes the warnings kept so far, oldest first.
QStringList takeStatusWarnings();

// Names where warnings go from now on and hands over the ones kept so far.
// An empty function makes them be kept again.
void setStatusWarningSink(std::function<void(const QString &)> sink);
