/*
 * Pointer and key input comes from xdotool run as a separate process, so it reaches the windows
 * through the X server. The click and key functions end in xdotool(), which blocks until that
 * process is done and then handles events for the settle time.
 */
#include "PointerKit.h"

#include "Screenshots.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace pointer {

bool available() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

bool xdotool(const QStringList &args, int settleMs)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // False when xdotool cannot start, takes over 15 s, crashes or returns non-zero. The settle
    // time below is spent either way.
    const bool ok = p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (settleMs > 0)
        QTest::qWait(settleMs);
    return ok;
}

QStringList moveTo(const QPoint &global)
{
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

bool clickAt(QWidget *widget, const QPoint &local, int button, int settleMs)
{
    // Move and click go in one command: "mousemove 40 25 click 1".
    return widget
        && xdotool(moveTo(widget->mapToGlobal(local)) << QStringLiteral("click") << QString::number(button),
                   settleMs);
}

bool click(QWidget *widget, int button, int settleMs)
{
    // The null check is needed here too, since rect() is read before clickAt() runs.
    return widget && clickAt(widget, widget->rect().center(), button, settleMs);
}

bool keys(const QStringList &names) { return xdotool(QStringList{QStringLiteral("key")} << names); }

bool type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

bool saveScreen(const QString &fileName, const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = screenshots::artifactPath(fileName);
    qInfo("screenshot: %s", qPrintable(file));
    return !shot.isNull() && shot.save(file, "PNG");
}

} // namespace pointer
