// Matrix grid timings for a 160 x 160 device, with the program's style sheet
// and the page shown: rebuilding the grid (the identification of a device),
// refreshing a page (paging), and the refresh that follows a route-table
// reply. Each figure is given for the call alone and for the call with the
// repaint it causes.
#include "core/AppPaths.h"
#include "link/state/write/DeviceRecord.h"
#include "app/Startup.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyDecoder.h"
#include "link/protocol/SwitcherFrame.h"
#include "tests/support/RecordingReplyTargets.h"
#include "pages/matrix/Ui_Matrix.h"

#include "bench/BenchShort.h"
#include "bench/BenchTiming.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::Step;

// Runs of each step: 200, or 10 in a short run.
int gRuns = 200;

void report(const char *what, const Step &step, const Step &prepare = nullptr)
{
    bench::report(52, what, step, prepare, gRuns);
}

// The main window's forwarding of the route-table refresh calls.
class MatrixTargets : public RecordingReplyTargets
{
public:
    explicit MatrixTargets(Ui_Matrix &p) : page(p) { record = false; }
    void matrixRefreshPage(bool inputsChanged, bool outputsChanged) override
    {
        page.refreshMatrixPage(inputsChanged, outputsChanged);
    }
    void refreshExpandInputRow(bool relabel) override { page.refreshExpandInputRow(relabel); }

private:
    Ui_Matrix &page;
};

// A route-table reply (0x11) for 160 outputs.
QByteArray routeTableReply(const quint8 *routes)
{
    std::vector<quint8> out(2048);
    const quint32 n = buildSwitcherFrame(0x11, routes, DeviceLimits::kPorts, out.data());
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(n));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (bench::shortMode(argc, argv))
        gRuns = 10;
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    // No link: nothing is queued.

    record::resetDeviceState();
    Ui_Matrix page;
    page.resize(1900, 1000);
    page.show();
    QApplication::processEvents();

    auto device = [](quint32 inputs, quint32 outputs, quint32 expand) {
        record::setDeviceCounts(inputs, outputs, inputs, outputs, 30);
        record::deviceState.expandInputCount = expand;
        record::deviceState.expandInputCard.inputNumber = inputs - 1;
        for (quint32 o = 0; o < DeviceLimits::kPorts; ++o)
            record::routedInputOf(o) = o % (inputs ? inputs : 1);
    };

    std::printf("Matrix grid, 160 inputs x 160 outputs (16 x 16 cells shown), median of %d runs\n", gRuns);

    device(160, 160, 1);
    report("rebuild 160x160, grid of the same shape", [&](int) { page.rebuildMatrix(); });

    report("rebuild 160x160 after an 8x8 device (widgets made)",
           [&](int) {
               device(160, 160, 1);
               page.rebuildMatrix();
           },
           [&](int) {
               device(8, 8, 1);
               page.rebuildMatrix();
           });

    device(160, 160, 1);
    page.rebuildMatrix();
    report("refresh both sides, paging through 10 x 10 pages", [&](int i) {
        const int steps = i % 20;
        if (steps < 10)
            page.SLT_BTN_Move_Right(false);
        else
            page.SLT_BTN_Move_Left(false);
        if (i % 10 == 9)
            page.SLT_BTN_Move_Down(false);
        page.refreshMatrixPage(true, true);
        page.refreshExpandInputRow(true);
    });

    device(160, 160, 1);
    page.rebuildMatrix();
    for (int i = 0; i < 10; ++i) {
        page.SLT_BTN_Move_Left(false);
        page.SLT_BTN_Move_Up(false);
    }
    report("route-table reply: one output switched", [&](int i) {
        record::routedInputOf(quint32(i % 16)) = quint32(i % 16 + 1 + (i / 16) % 3);
        page.refreshMatrixPage(true, true);
        page.refreshExpandInputRow(true);
    });
    report("route-table reply: every output switched", [&](int i) {
        for (quint32 o = 0; o < DeviceLimits::kPorts; ++o)
            record::routedInputOf(o) = (o + quint32(i)) % 16;
        page.refreshMatrixPage(true, true);
        page.refreshExpandInputRow(true);
    });
    report("route-table reply: nothing changed", [&](int) {
        page.refreshMatrixPage(true, true);
        page.refreshExpandInputRow(true);
    });

    // The whole reply path: the decoder stores the table and refreshes.
    MatrixTargets targets(page);
    ReplyDecoder decoder(targets);
    std::vector<QByteArray> replies;
    for (int k = 0; k < 16; ++k) {
        quint8 routes[DeviceLimits::kPorts];
        for (quint32 o = 0; o < DeviceLimits::kPorts; ++o)
            routes[o] = quint8(o == quint32(k) ? (o + 1) % 16 : o % 16);
        replies.push_back(routeTableReply(routes));
    }
    report("route-table reply decoded, one output switched",
           [&](int i) { decoder.decodeDeviceReply(replies[size_t(i % 16)]); });
    return bench::finish(true);
}
