#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>
#include <QtGlobal>

#include <array>

// The multiview editor's arithmetic, apart from the graphics scene: window
// sizes, dragging, stretching with the eight handles, snapping to layouts and
// back, layer order and the view scale. Coordinates are device pixels of the
// multiview output, 0..W by 0..H.

// Lo wins when lo > hi, so a window larger than the output sticks to 0.
double clampValue(double v, double lo, double hi);

// ---- sizes and scale -------------------------------------------------------

constexpr int kDefaultMinWindowSize = 48; // before the first resolution is known
constexpr int kDefaultHandleSize = 12;

// W / 20 and a quarter of that (integer divisions).
int minWindowSizeFor(int outputWidth);
int handleSizeFor(int minWindowSize);

// A drawn or reported window is placed only when strictly larger than the
// minimum in both directions.
bool windowLargeEnough(double width, double height, int minWindowSize);

// The scale that fits a W x H output into the view area (960 x 540). False
// (scale untouched) for a width or height below 100: the placeholder 1 x 1 of
// "no multiview" would blow the view up to 960 times.
constexpr int kViewWidth = 960;
constexpr int kViewHeight = 540;
constexpr int kMinScaledSide = 100;
bool viewScaleFor(int outputWidth, int outputHeight, double &scaleX, double &scaleY);

// ---- handles ---------------------------------------------------------------

// 0 top left, 1 top middle, 2 top right, 3 middle left, 4 middle right,
// 5 bottom left, 6 bottom middle, 7 bottom right.
constexpr int kHandleCount = 8;
constexpr int kNoHandle = 255;

QRectF handleRect(const QRectF &window, int handle, double handleSize);
// The first handle (in list order) containing p, or kNoHandle.
int handleAt(const QRectF &window, double handleSize, QPointF p);

// The rectangle drawn for a new window between press and current point.
QRectF mouseRectOf(QPointF start, QPointF end);

// ---- move and stretch ------------------------------------------------------

// The window moved by delta, kept inside the output.
QRectF moveWindow(const QRectF &window, QPointF delta, double outputWidth, double outputHeight);

// The window after a drag step of delta on a handle; sizes stay at least
// minSize and the window inside the output. A left or top edge stopped at 0
// leaves the opposite edge where it was: the size changes by what the edge
// really moved, not by the whole step. Any other handle number changes
// nothing.
QRectF stretchWindow(const QRectF &window, int handle, QPointF delta, double outputWidth,
                     double outputHeight, double minSize);

// ---- snapping --------------------------------------------------------------

// Exactly one of the nine layouts: full, a quadrant, a half.
bool isSnapLayout(const QRectF &window, double outputWidth, double outputHeight);

// The layout a free window snaps to: a quadrant when it lies in one, a half
// when it crosses one centre line, the full output otherwise.
QRectF snapLayoutFor(const QRectF &window, double outputWidth, double outputHeight);

// Remembers each window's last free rectangle and toggles between it and
// the layout.
class WindowSnapper
{
public:
    static constexpr int kWindows = 4;

    // Called whenever a window's geometry is set: a free rectangle is
    // remembered, a layout is not.
    void remember(int window, const QRectF &rect, double outputWidth, double outputHeight);

    // The double click: a snapped window returns to its remembered rectangle
    // (clamped to the output, at least minSize), a free one snaps. A window
    // never free in this editor returns to its corner rectangle of W/4 x H/4.
    QRectF toggle(int window, const QRectF &rect, double outputWidth, double outputHeight, double minSize);

    // Forget everything (the scene's items were removed).
    void clear() { filled_ = false; }

private:
    void fill(double outputWidth, double outputHeight);
    std::array<QRectF, kWindows> saved_;
    bool filled_ = false;
};

// ---- layers ----------------------------------------------------------------

// Window i goes to layer target; the windows between its old and new layer
// close up (moving up lowers those above by one, moving down raises those
// below by one). layers[j] is window j's layer; targets of 4 or more and
// unknown windows change nothing.
void moveWindowToLayer(QVector<int> &layers, int window, int target);

// The lowest layer (0..3) that no window other than `window` holds, so a
// newly drawn window never shares a layer with another one and the stacking
// the device gets stays unambiguous; -1 when every layer is taken.
int firstFreeLayer(const QVector<int> &layers, int window);
