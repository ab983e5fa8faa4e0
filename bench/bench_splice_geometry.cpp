// Splice arithmetic of the largest wall (10 x 16 = 160 cells): lay out the
// cells, splice every cell into one picture, rebuild the frames from the
// records as a wall reply does, and cancel again. The commands go to a sink
// that only counts them, so the figures are the model's own cost.
#include "pages/wall/model/SpliceGeometry.h"

#include "BenchShort.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    const int kRounds = bench::shortMode(argc, argv) ? 100 : 2000;
    auto wall = std::make_unique<WallLayout>();
    quint32 route[DeviceLimits::kPorts] = {};
    const WallGrid grid = makeWallGrid(10, 16, 1600, 900);
    CellRange all;
    all.lastRow = 9;
    all.lastColumn = 15;
    quint64 commands = 0;
    const WallCommandSink sink = [&](const WallCommand &) { ++commands; };

    qint64 layoutNs = 0, spliceNs = 0, rebuildNs = 0, cancelNs = 0;
    QElapsedTimer t;
    for (int i = 0; i < kRounds; ++i) {
        t.start();
        layoutWallCells(*wall, grid, false, route);
        layoutNs += t.nsecsElapsed();
        t.start();
        if (!spliceCells(*wall, all, sink))
            return 1;
        spliceNs += t.nsecsElapsed();
        t.start();
        const WallFrames f = rebuildSpliceFrames(*wall);
        rebuildNs += t.nsecsElapsed();
        if (f.spliceFrames.size() != 1)
            return 1;
        t.start();
        if (!cancelSplice(*wall, 77, sink))
            return 1;
        cancelNs += t.nsecsElapsed();
    }
    auto ms = [kRounds](qint64 ns) { return double(ns) / kRounds / 1e6; };
    std::printf("160-cell wall, mean of %d rounds:\n", kRounds);
    std::printf("  layout cells       %.4f ms\n", ms(layoutNs));
    std::printf("  splice all cells   %.4f ms (%llu commands in all)\n", ms(spliceNs),
                static_cast<unsigned long long>(commands));
    std::printf("  rebuild frames     %.4f ms\n", ms(rebuildNs));
    std::printf("  cancel the splice  %.4f ms\n", ms(cancelNs));
    return bench::finish(true);
}
