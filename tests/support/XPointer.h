#pragma once

// The real pointer and keyboard on the X server of a tst_screen_* test,
// through xdotool. Header-only; each call waits a little so that the X
// events reach the window before the test looks.

#include "tests/support/Screenshots.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

namespace xpointer {

// Why a pointer test cannot run here, or an empty text when it can.
inline QString missingScreen()
{
    if (!screenshots::onXServer())
        return QStringLiteral("needs an X server (CTest runs this test under xvfb-run)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is missing (scripts/deps installs it)");
    return {};
}

// Runs xdotool with args on the display named by DISPLAY.
inline bool xdo(const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(QStringLiteral("xdotool"), args);
    const bool ok = p.waitForFinished(15000) && p.exitCode() == 0;
    QTest::qWait(150);
    return ok;
}

// The arguments that move the pointer to a screen position.
inline QStringList at(const QPoint &global)
{
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

inline bool click(QWidget *w, QPoint local, int button = 1)
{
    return xdo(at(w->mapToGlobal(local)) << QStringLiteral("click") << QString::number(button));
}

inline bool click(QWidget *w, int button = 1) { return click(w, w->rect().center(), button); }

// Clicks tab `index` and waits until it shows.
inline bool clickTab(QTabWidget *tabs, int index)
{
    if (!tabs || index < 0 || !click(tabs->tabBar(), tabs->tabBar()->tabRect(index).center()))
        return false;
    return QTest::qWaitFor([tabs, index] { return tabs->currentIndex() == index; }, mctest::kTryBoundMs);
}

// Keys as xdotool names them ("Down", "Return", "alt+q").
inline bool keys(const QStringList &names) { return xdo(QStringList{QStringLiteral("key")} << names); }

// Saves the screen area as a picture kept for people (MC_ARTIFACT_DIR).
inline bool saveScreen(const QString &name, const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = screenshots::artifactPath(name);
    qInfo("screenshot: %s", qPrintable(file));
    return !shot.isNull() && shot.save(file, "PNG");
}

} // namespace xpointer
