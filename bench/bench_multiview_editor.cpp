// Multiview editor timings: the mouse-move handling of the window editor on a
// 3840 x 2160 output with four windows, in microseconds per move step, for a
// window being moved, a window being stretched by its corner handle and a new
// rectangle being drawn. Each figure is given for the handler alone and for
// the handler with the repaint it causes. The selection handles are moved,
// not made again, on every step: the scene's item count is printed before
// and after the runs. Nothing is sent while the button is held.
#include "link/state/DeviceState.h"
#include "link/state/write/DeviceRecord.h"
#include "link/transport/CommandQueue.h"
#include "pages/wall/MyCustomView.h"
#include "pages/wall/Ui_Multiview.h"
#include "tests/support/SimDelivery.h"

#include "BenchShort.h"
#include "tests/support/ActingLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Move steps per drag: 2000, or 200 in a short run.
int kSteps = 2000;

struct Rig
{
    Ui_Multiview page;
    MyCustomView *view = page.editor();
    MyCustomScene *scene = view->customScene();

    Rig()
    {
        page.resize(1300, 620);
        page.show();
        record::deviceState.inputCount = 16;
        record::deviceState.outputCount = 16;
        record::deviceState.multiviewCount = 1;
        MultiviewRecord &m = record::multiviewEntry(0);
        m.firstOutputPort = 4;
        m.width = 3840;
        m.height = 2160;
        m.windowCount = 4;
        for (int k = 0; k < 4; ++k) {
            MultiviewWindow &w = m.windows[k];
            w = MultiviewWindow{quint8(k), 1, quint8(k), quint32(200 + 800 * k), 300, 700, 500, 0, 0, 100, 100};
        }
        page.updateMultiviewResolution(0);
        QApplication::processEvents();
    }
    void mouse(QEvent::Type type, QPointF device, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget *v = view->viewport();
        const QPoint at = view->mapFromScene(device);
        QMouseEvent e(type, at, v->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }
};

struct Figures
{
    double median = 0, worst = 0;
};

// Presses at `from`, then times kSteps moves along a zigzag of `span`
// device pixels; the release comes after the timing.
Figures timeSteps(Rig &rig, QPointF from, double span, bool withPaint)
{
    rig.mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> us;
    us.reserve(kSteps);
    QElapsedTimer t;
    QPointF last = from;
    for (int i = 0; i < kSteps; ++i) {
        const double d = (i % 100 < 50 ? i % 50 : 50 - i % 50) * span / 50;
        last = from + QPointF(d, d / 2);
        t.start();
        rig.mouse(QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
        if (withPaint)
            QApplication::processEvents();
        us.push_back(double(t.nsecsElapsed()) / 1e3);
        if (!withPaint && i % 50 == 0)
            QApplication::processEvents();
    }
    rig.mouse(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us.back()};
}

void select(Rig &rig, QPointF at)
{
    rig.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    rig.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void line(const char *what, const Figures &alone, const Figures &painted)
{
    std::printf("%-40s %8.1f us median %8.1f us worst | with repaint %8.1f us median %8.1f us worst\n", what,
                alone.median, alone.worst, painted.median, painted.worst);
}

int dropQueued() { return simtest::takeQueuedFrames().size(); }

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (bench::shortMode(argc, argv))
        kSteps = 200;
    linktest::ActingLink acting(LinkState::Tcp);
    Rig rig;
    const int itemsBefore = rig.scene->items().size();
    std::printf("move steps of %d each, 3840 x 2160 output, four windows\n", kSteps);

    // Window 1 (200, 300, 700, 500), selected first.
    select(rig, {550, 550});
    dropQueued();
    Figures a = timeSteps(rig, {550, 550}, 400, false);
    Figures b = timeSteps(rig, {550, 550}, 400, true);
    line("move a window", a, b);
    const int afterMove = dropQueued();

    // Its bottom-right handle (handle size 48).
    const QRectF r = rig.scene->windowRect(0);
    const QPointF corner = r.bottomRight() - QPointF(20, 20);
    a = timeSteps(rig, corner, 400, false);
    b = timeSteps(rig, corner, 400, true);
    line("stretch by the corner handle", a, b);
    const int afterStretch = dropQueued();

    // A rectangle on the empty part of the output.
    a = timeSteps(rig, {100, 1200}, 600, false);
    b = timeSteps(rig, {100, 1200}, 600, true);
    line("draw a new rectangle", a, b);
    dropQueued();

    std::printf("scene items before %d, after %d (handles reused)\n", itemsBefore, rig.scene->items().size());
    std::printf("frames queued per drag: move %d, stretch %d (one per release)\n", afterMove / 2, afterStretch / 2);
    acting.become(LinkState::None);
    return bench::finish(afterMove > 0 && afterStretch > 0);
}
