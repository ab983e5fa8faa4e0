#pragma once

#include <QString>

// The decoder-box side's message: an information box without parent, one OK
// button, the text shown as plain text (it may carry a box's data). Runs
// modally and returns when it is closed.
void showInfoBox(const QString &title, const QString &text);
