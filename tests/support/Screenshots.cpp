#include "Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace screenshots {

bool onXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QString artifactPath(const QString &fileName)
{
    QString dir = qEnvironmentVariable("MC_ARTIFACT_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

QImage grabScreenWith(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return QImage();
    QTest::qWait(300); // the first paint and the style sheet settle
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

int distinctColours(const QImage &image, const QRect &area)
{
    QSet<QRgb> colours;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace screenshots
