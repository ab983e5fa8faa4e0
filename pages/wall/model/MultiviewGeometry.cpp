/*
 * Computes window rectangles for an editor as plain functions of rectangle, pointer step and
 * output size, with clampValue keeping moved and stretched results in range. Only WindowSnapper
 * holds state: a free rectangle for each window, which remember stores and toggle gives back until
 * clear() drops them. The layer functions work on the caller's list, which moveWindowToLayer
 * changes in place.
 */
#include "pages/wall/model/MultiviewGeometry.h"

double clampValue(double v, double lo, double hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi < lo ? lo : hi;
    return v;
}

int minWindowSizeFor(int outputWidth) { return outputWidth / 20; }
int handleSizeFor(int minWindowSize) { return minWindowSize / 4; }

bool windowLargeEnough(double width, double height, int minWindowSize)
{
    return width > minWindowSize && height > minWindowSize;
}

// The two scales are independent, so the view is filled without keeping the aspect ratio: 1024 x
// 768 gives 0.9375 and 0.703125.
bool viewScaleFor(int outputWidth, int outputHeight, double &scaleX, double &scaleY)
{
    if (outputWidth < kMinScaledSide || outputHeight < kMinScaledSide)
        return false;
    scaleX = double(kViewWidth) / outputWidth;
    scaleY = double(kViewHeight) / outputHeight;
    return true;
}

QRectF handleRect(const QRectF &w, int handle, double s)
{
    const double x = w.x(), y = w.y(), cx = w.x() + w.width() / 2, cy = w.y() + w.height() / 2;
    const double r = w.x() + w.width(), b = w.y() + w.height();
    switch (handle) {
    case 0: return QRectF(x, y, s, s);
    case 1: return QRectF(cx - s, y, 2 * s, s);
    case 2: return QRectF(r - s, y, s, s);
    case 3: return QRectF(x, cy - s, s, 2 * s);
    case 4: return QRectF(r - s, cy - s, s, 2 * s);
    case 5: return QRectF(x, b - s, s, s);
    case 6: return QRectF(cx - s, b - s, 2 * s, s);
    case 7: return QRectF(r - s, b - s, s, s);
    default: return QRectF();
    }
}

// With handles a quarter of the minimum size, the three on an edge of 48 just meet: 12 + 24 + 12.
// QRectF::contains counts the border in, so a point on a shared border goes to the lower handle
// number.
int handleAt(const QRectF &window, double handleSize, QPointF p)
{
    for (int h = 0; h < kHandleCount; ++h)
        if (handleRect(window, h, handleSize).contains(p))
            return h;
    return kNoHandle;
}

QRectF mouseRectOf(QPointF start, QPointF end)
{
    return QRectF(qMin(start.x(), end.x()), qMin(start.y(), end.y()), qAbs(start.x() - end.x()),
                  qAbs(start.y() - end.y()));
}

QRectF moveWindow(const QRectF &w, QPointF d, double W, double H)
{
    return QRectF(clampValue(w.x() + d.x(), 0, W - w.width()), clampValue(w.y() + d.y(), 0, H - w.height()),
                  w.width(), w.height());
}

QRectF stretchWindow(const QRectF &win, int handle, QPointF d, double W, double H, double m)
{
    double x = win.x(), y = win.y(), w = win.width(), h = win.height();
    const bool left = handle == 0 || handle == 3 || handle == 5;
    const bool right = handle == 2 || handle == 4 || handle == 7;
    const bool top = handle == 0 || handle == 1 || handle == 2;
    const bool bottom = handle == 5 || handle == 6 || handle == 7;
    if (handle < 0 || handle >= kHandleCount)
        return win;
    // The left and top edges move first; the size follows what the edge
    // really moved, so an edge held at 0 keeps the far edge in place.
    if (left) {
        // For example, x 100, w 400 and a step of -150 give nx 0, not -50, and w 400 + 100 = 500,
        // so the right edge stays at 500.
        const double nx = clampValue(x + d.x(), 0, W - w);
        w = clampValue(w - (nx - x), m, W - nx);
        x = nx;
    }
    if (top) {
        const double ny = clampValue(y + d.y(), 0, H - h);
        h = clampValue(h - (ny - y), m, H - ny);
        y = ny;
    }
    if (right)
        w = clampValue(w + d.x(), m, W - x);
    if (bottom)
        h = clampValue(h + d.y(), m, H - y);
    return QRectF(x, y, w, h);
}

bool isSnapLayout(const QRectF &r, double W, double H)
{
    const QRectF layouts[] = {
        {0, 0, W, H},
        {0, 0, W / 2, H / 2}, {W / 2, 0, W / 2, H / 2}, {0, H / 2, W / 2, H / 2}, {W / 2, H / 2, W / 2, H / 2},
        {0, 0, W, H / 2}, {0, H / 2, W, H / 2}, {0, 0, W / 2, H}, {W / 2, 0, W / 2, H},
    };
    // Exact comparison: a layout is only ever set from these same values.
    for (const QRectF &l : layouts)
        if (r.x() == l.x() && r.y() == l.y() && r.width() == l.width() && r.height() == l.height())
            return true;
    return false;
}

// The half tests rely on the quadrant tests having failed. On 1920 x 1080, a window from (800,
// 100) to (1200, 400) crosses x = 960 above the middle and gets the top half; one reaching down to
// y = 800 crosses both centre lines and falls through to the full output.
QRectF snapLayoutFor(const QRectF &r, double W, double H)
{
    const double x = r.x(), y = r.y(), R = r.x() + r.width(), B = r.y() + r.height();
    const double hw = W / 2, hh = H / 2;
    if (R <= hw && B <= hh)
        return {0, 0, hw, hh};
    if (x >= hw && R <= W && B <= hh)
        return {hw, 0, hw, hh};
    if (R <= hw && y >= hh && B <= H)
        return {0, hh, hw, hh};
    if (x >= hw && R <= W && y >= hh && B <= H)
        return {hw, hh, hw, hh};
    if (x < hw && R >= hw && B <= hh)
        return {0, 0, W, hh};
    if (x < hw && R >= hw && y >= hh && B <= H)
        return {0, hh, W, hh};
    if (R <= hw && y < hh && B >= hh)
        return {0, 0, hw, H};
    if (x >= hw && R <= W && y < hh && B >= hh)
        return {hw, 0, hw, H};
    return {0, 0, W, H};
}

void WindowSnapper::fill(double W, double H)
{
    if (filled_)
        return;
    saved_ = {QRectF(0, 0, W / 4, H / 4), QRectF(3 * W / 4, 0, W / 4, H / 4), QRectF(0, 3 * H / 4, W / 4, H / 4),
              QRectF(3 * W / 4, 3 * H / 4, W / 4, H / 4)};
    filled_ = true;
}

void WindowSnapper::remember(int window, const QRectF &rect, double W, double H)
{
    // Must come before the store: a later first fill would overwrite the remembered rectangle with
    // the corner default.
    fill(W, H);
    if (window >= 0 && window < kWindows && !isSnapLayout(rect, W, H))
        saved_[size_t(window)] = rect;
}

QRectF WindowSnapper::toggle(int window, const QRectF &rect, double W, double H, double m)
{
    // A free rectangle is stored before it snaps, so the next double click can bring it back.
    remember(window, rect, W, H);
    if (window < 0 || window >= kWindows)
        return rect;
    if (!isSnapLayout(rect, W, H))
        return snapLayoutFor(rect, W, H);
    const QRectF &s = saved_[size_t(window)];
    // The rectangle may date from a larger output: a saved x of 1440 and width of 480 on an output
    // now 1280 wide give x 800. The position is settled first because the size limits depend on
    // it.
    const double x = clampValue(s.x(), 0, W - s.width());
    const double y = clampValue(s.y(), 0, H - s.height());
    return QRectF(x, y, clampValue(s.width(), m, W - x), clampValue(s.height(), m, H - y));
}

// With layers {0, 1, 2, 3}, window 0 going to 2 lowers windows 1 and 2 and gives {2, 0, 1, 3}.
// Distinct layers stay distinct.
void moveWindowToLayer(QVector<int> &layers, int window, int target)
{
    if (window < 0 || window >= layers.size() || target < 0 || target >= WindowSnapper::kWindows)
        return;
    const int current = layers[window];
    for (int j = 0; j < layers.size(); ++j) {
        if (j == window)
            continue;
        const int b = layers[j];
        if (b > current && b <= target)
            layers[j] = b - 1;
        else if (b <= current && b >= target)
            layers[j] = b + 1;
    }
    layers[window] = target;
}

int firstFreeLayer(const QVector<int> &layers, int window)
{
    for (int layer = 0; layer < WindowSnapper::kWindows; ++layer) {
        bool taken = false;
        // The window's own entry is skipped: for {0, 1, 0, 3} and window 2 the result is 2.
        for (int j = 0; j < layers.size() && !taken; ++j)
            taken = j != window && layers.at(j) == layer;
        if (!taken)
            return layer;
    }
    return -1;
}
