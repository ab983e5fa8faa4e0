#pragma once

// Shared by the screenshot tests (tst_screen_*), which CTest runs under
// xvfb-run on a private 1920x1080 X server.

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

namespace screenshots {

// True when the test runs on a real X server; otherwise the caller skips.
bool onXServer();

// Where a picture kept for people goes: MC_ARTIFACT_DIR (made if missing),
// or the temporary folder when the variable is not set.
QString artifactPath(const QString &fileName);

// Shows the window, waits until it is exposed and painted, and returns the
// whole screen as it looks then (a null image when the window never showed).
QImage grabScreenWith(QWidget &window);

// Distinct colours in an area, sampled every third pixel: a blank or
// one-colour picture means nothing was drawn.
int distinctColours(const QImage &image, const QRect &area);

} // namespace screenshots
