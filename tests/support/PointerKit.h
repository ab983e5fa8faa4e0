#pragma once

// The real pointer and keyboard on the test's X server (xdotool), for the
// tests that work a window as a person would (tst_screen_*). Every call
// waits for xdotool and then lets the X events reach the windows.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace pointer {

// True when xdotool is installed (scripts/deps installs it).
bool available();

// Runs xdotool with `args`, then processes events for settleMs.
bool xdotool(const QStringList &args, int settleMs = 150);

// The xdotool words that move the pointer to a point of the screen.
QStringList moveTo(const QPoint &global);

// A click on a point of the widget (its centre by default).
bool click(QWidget *widget, int button = 1, int settleMs = 150);
bool clickAt(QWidget *widget, const QPoint &local, int button = 1, int settleMs = 150);

// Keys by their xdotool names ("Down", "Return", "ctrl+a"), and typed text.
bool keys(const QStringList &names);
bool type(const QString &text);

// Saves an area of the screen under MC_ARTIFACT_DIR as a PNG.
bool saveScreen(const QString &fileName, const QRect &area);

} // namespace pointer
