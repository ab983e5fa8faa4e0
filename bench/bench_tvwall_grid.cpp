// TV wall grid timings on the largest wall (10 x 16 = 160 cells), with the
// program's style sheet and the page shown: building the grid, repainting
// it with a splice drawn, splicing all 160 cells from the menu (162 commands
// queued on an open link), cancelling that splice, and the rebuild a wall
// reply causes. Each figure is given for the call alone and for the call with
// the repaint it causes. The commands only queue here: the link's own thread
// sends them later, one every 300 ms, while the GUI thread is free.
#include "core/AppPaths.h"
#include "link/state/write/DeviceRecord.h"
#include "app/Startup.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "pages/wall/MyTableWidget.h"
#include "pages/wall/Ui_TVWall.h"

#include "bench/BenchShort.h"
#include "bench/BenchTiming.h"
#include "tests/support/ActingLink.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::Step;

// Runs of each step: 100, or 10 in a short run.
int gRuns = 100;

void report(const char *what, const Step &step, const Step &prepare = nullptr)
{
    bench::report(44, what, step, prepare, gRuns);
}

int dropQueued()
{
    int n = 0;
    QueueNode node;
    while (takeQueuedSwitcherCommand(node))
        ++n;
    return n;
}

void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The band over the whole wall, as a drag from corner to corner.
void bandOverAll(MyTableWidget *grid)
{
    QWidget *v = grid->viewport();
    const QPoint from(2, 2), to(v->width() - 2, v->height() - 2);
    mouse(v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace

// The offscreen platform cannot raise the tool tip every click shows.
static void quietRaise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.contains(QLatin1String("does not support raise")))
        qt_message_output(type, context, text);
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietRaise);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (bench::shortMode(argc, argv))
        gRuns = 10;
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));

    record::resetDeviceState();
    record::setDeviceCounts(160, 160, 160, 160, 30);
    for (quint32 o = 0; o < DeviceLimits::kPorts; ++o)
        record::routedInputOf(o) = o;
    Ui_TVWall page;
    page.resize(900, 700);
    page.show();
    QApplication::processEvents();
    MyTableWidget *grid = page.grid();
    // An open link, so the builders queue what they are asked for.
    linktest::ActingLink acting(LinkState::Tcp);

    std::printf("TV wall grid, 10 x 16 = 160 cells in 640 x 640 pixels, median of %d runs\n", gRuns);

    report("build the 160-cell grid (nothing spliced)", [&](int) {
        grid->setWallGrid(10, 16, false);
        dropQueued();
    });

    grid->setWallGrid(10, 16, false);
    dropQueued();
    bandOverAll(grid);
    grid->spliceSelectedCells();
    const int spliceCommands = dropQueued();
    grid->SLT_ItemClicked(3, 7);
    grid->toggleSingleExit();
    dropQueued();
    report("repaint, one splice and a single exit drawn", [&](int) { grid->viewport()->repaint(); });
    report("wall reply: rebuild grid and frames", [&](int) { grid->SLT_UpdateContent_TvWall(); });

    auto plain = [&](int) {
        grid->setWallGrid(10, 16, false);
        dropQueued();
        bandOverAll(grid);
    };
    report("splice all 160 cells (162 commands queued)",
           [&](int) {
               grid->spliceSelectedCells();
               dropQueued();
           },
           plain);

    auto spliced = [&](int) {
        plain(0);
        grid->spliceSelectedCells();
        dropQueued();
        grid->SLT_ItemClicked(5, 5);
    };
    report("cancel the 160-cell splice (161 commands)",
           [&](int) {
               grid->cancelSelectedSplice();
               dropQueued();
           },
           spliced);
    int syncCommands = 0;
    report("sync lock on the 160-cell splice",
           [&](int) {
               grid->toggleSpliceSync();
               syncCommands = dropQueued();
           },
           spliced);

    std::printf("commands queued: splice of 160 cells %d, sync lock %d\n", spliceCommands, syncCommands);
    acting.become(LinkState::None);
    return bench::finish(true);
}
