/*
 * Checks the geometry of the screen wall and the commands that splicing its cells gives out. A
 * Wall lays out a small grid, passes its sink to the splice functions and logs a Sent per command,
 * so a test can compare the order of the commands as well as the record as it stood when a command
 * went out. Cells are numbered row by row from 0. Splice state is kept in the record of the output
 * a cell shows, and Wall::out() finds it from the cell.
 */
#include <QtTest>

#include "pages/wall/model/SpliceGeometry.h"

#include <memory>

Q_DECLARE_METATYPE(QVector<quint32>)
Q_DECLARE_METATYPE(CellRange)

namespace {

// One command as the page would hand it to its builder, with what that
// builder reads from the output's record at that moment.
struct Sent
{
    WallCommand::Kind kind;
    quint32 input, output, cell, count;
    QVector<quint32> outputs;
    WallCellRecord record; // the record of the cell's shown output, for per-cell commands
};

// Owns a layout and its command log. The sink holds a pointer to this object, so the Wall must
// stay where it is for as long as the sink may be called.
struct Wall
{
    std::unique_ptr<WallLayout> layout = std::make_unique<WallLayout>();
    WallGrid grid;
    QVector<Sent> sent;

    Wall(quint32 rows, quint32 columns, int width = 640, int height = 480)
    {
        *layout = WallLayout{};
        quint32 route[DeviceLimits::kPorts];
        // Output i gets input 100 + i, so that on these small walls an input cannot be mistaken
        // for a cell or an output: output 5 carries 105.
        for (quint32 i = 0; i < DeviceLimits::kPorts; ++i)
            route[i] = 100 + i;
        grid = makeWallGrid(rows, columns, width, height);
        layoutWallCells(*layout, grid, false, route);
    }
    WallCommandSink sink()
    {
        return [this](const WallCommand &c) {
            // The record is copied during the call, because later steps of the same operation may
            // change it.
            Sent s{c.kind, c.input, c.output, c.cell, c.count, c.outputs, WallCellRecord{}};
            s.record = out(c.cell);
            sent.append(s);
        };
    }
    // Reads wallCells twice: first by cell, for the output it shows, then by that output, for its
    // splice state. With cell 1 showing output 7, out(1) is wallCells[7]. Both numbers must be
    // inside the array.
    WallCellRecord &out(quint32 cell) { return layout->wallCells[layout->wallCells[cell].cellOutput]; }
    QVector<WallCommand::Kind> kinds() const
    {
        QVector<WallCommand::Kind> k;
        for (const Sent &s : sent)
            k.append(s.kind);
        return k;
    }
};

// Rows come first, then columns, and both ends are included: range(0, 1, 0, 1) is a block of 2 x 2
// cells.
CellRange range(quint32 r0, quint32 r1, quint32 c0, quint32 c1)
{
    CellRange r;
    r.firstRow = r0;
    r.lastRow = r1;
    r.firstColumn = c0;
    r.lastColumn = c1;
    return r;
}

QVector<WallCommand::Kind> repeat(WallCommand::Kind k, int n) { return QVector<WallCommand::Kind>(n, k); }

} // namespace

class tst_SpliceGeometry : public QObject
{
    Q_OBJECT

private slots:
    void grid_data()
    {
        QTest::addColumn<quint32>("rows");
        QTest::addColumn<quint32>("columns");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("columnWidth"); // 0: no cells
        QTest::addColumn<int>("rowHeight");
        // 640 / 3 is rounded down to 213, which leaves 1 px over at the right.
        QTest::newRow("3 columns in 640 px") << 3u << 3u << 640 << 480 << 213 << 160;
        QTest::newRow("0 rows") << 0u << 3u << 640 << 480 << 0 << 0;
        QTest::newRow("0 columns") << 3u << 0u << 640 << 480 << 0 << 0;
        QTest::newRow("viewport narrower than the columns") << 2u << 4u << 3 << 480 << 0 << 0;
        QTest::newRow("viewport lower than the rows") << 4u << 2u << 640 << 3 << 0 << 0;
        QTest::newRow("one pixel per cell") << 4u << 4u << 4 << 4 << 1 << 1;
        QTest::newRow("empty viewport") << 1u << 1u << 0 << 0 << 0 << 0;
        QTest::newRow("160 cells") << 10u << 16u << 1600 << 900 << 100 << 90;
        QTest::newRow("176 cells: more than the records") << 11u << 16u << 1600 << 900 << 0 << 0;
        // The product is 2^32, which is 0 in 32 bits; a limit tested on the wrapped product would
        // let this size through.
        QTest::newRow("absurd size") << 0x10000u << 0x10000u << 1600 << 900 << 0 << 0;
    }
    void grid()
    {
        QFETCH(quint32, rows);
        QFETCH(quint32, columns);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, columnWidth);
        QFETCH(int, rowHeight);
        const WallGrid g = makeWallGrid(rows, columns, width, height);
        QCOMPARE(g.columnWidth, columnWidth);
        QCOMPARE(g.rowHeight, rowHeight);
        QCOMPARE(g.ready(), columnWidth > 0);
        QCOMPARE(g.cellCount(), g.ready() ? rows * columns : 0u);
        // A grid that is not ready answers -1 for a point, a null rectangle for a cell and false
        // for a band or a layout.
        if (!g.ready()) {
            QCOMPARE(cellAtPoint(g, QPoint(1, 1)), -1);
            QCOMPARE(cellRect(g, 0), QRect());
            CellRange r = range(7, 7, 7, 7);
            QVERIFY(!bandToCellRange(g, QRect(0, 0, 100, 100), r));
            QVERIFY(r == range(7, 7, 7, 7));
            quint32 route[DeviceLimits::kPorts] = {};
            auto wall = std::make_unique<WallLayout>();
            QVERIFY(!layoutWallCells(*wall, g, false, route));
        }
    }

    void cellAt_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("cell");
        QTest::newRow("origin") << QPoint(0, 0) << 0;
        // Three columns of 213 px end at x = 638. 639 / 213 is already 3, so it takes the clamp to
        // the last column to give 2.
        QTest::newRow("x 639 is the third column") << QPoint(639, 0) << 2;
        QTest::newRow("left-over strip counts as the last column") << QPoint(640, 10) << 2;
        QTest::newRow("centre") << QPoint(213, 160) << 4;
        QTest::newRow("outside clamped to the bottom right") << QPoint(5000, 5000) << 8;
        QTest::newRow("negative clamped to the top left") << QPoint(-5, -5) << 0;
        QTest::newRow("bottom row") << QPoint(10, 479) << 6;
    }
    void cellAt()
    {
        QFETCH(QPoint, point);
        QFETCH(int, cell);
        QCOMPARE(cellAtPoint(makeWallGrid(3, 3, 640, 480), point), cell);
    }

    void cellGeometry()
    {
        Wall w(3, 3);
        QCOMPARE(cellRect(w.grid, 4), QRect(213, 160, 213, 160));
        QCOMPARE(cellRect(w.grid, 9), QRect());
        QCOMPARE(toQRect(w.layout->wallCells[8].cellRect), QRect(426, 320, 213, 160));
        QCOMPARE(w.layout->wallRows, 3u);
        QCOMPARE(w.layout->wallCellCount, 9u);
        QCOMPARE(w.layout->wallCells[5].cellOutput, 5u);
        QCOMPARE(w.layout->wallCells[5].routedInput, 105u);
    }

    // hidden is about showing the band, manyCells about what it covers, and one does not follow
    // from the other: the 4 x 50 band is hidden, yet it picks two cells because the rows meet at y
    // = 160.
    void band_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("current");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("manyCells");
        // The size is the plain difference of the points, 15 - 10 = 5; a QRect built from two
        // corner points would count both ends and give 6.
        QTest::newRow("5 x 5 shown") << QPoint(10, 10) << QPoint(15, 15) << QRect(10, 10, 5, 5) << false << false;
        QTest::newRow("4 x 50 across a row boundary: hidden, still two cells")
            << QPoint(10, 140) << QPoint(14, 190) << QRect(10, 140, 4, 50) << true << true;
        QTest::newRow("click without movement") << QPoint(300, 200) << QPoint(300, 200) << QRect(300, 200, 0, 0)
                                                << true << false;
        QTest::newRow("dragged up and left") << QPoint(400, 300) << QPoint(100, 100) << QRect(100, 100, 300, 200)
                                             << false << true;
        // x 220 to 420 lies inside column 1 (213 to 425) and y 170 to 310 inside row 1 (160 to
        // 319). A single cell is no range, so the answer is false.
        QTest::newRow("exactly one cell") << QPoint(220, 170) << QPoint(420, 310) << QRect(220, 170, 200, 140)
                                          << false << false;
    }
    void band()
    {
        QFETCH(QPoint, start);
        QFETCH(QPoint, current);
        QFETCH(QRect, rect);
        QFETCH(bool, hidden);
        QFETCH(bool, manyCells);
        const SelectionBand b = judgeBand(start, current);
        QCOMPARE(b.rect, rect);
        QCOMPARE(b.hidden, hidden);
        CellRange r;
        QCOMPARE(bandToCellRange(makeWallGrid(3, 3, 640, 480), b.rect, r), manyCells);
    }

    void bandRange()
    {
        CellRange r;
        // The band reaches x = 400 and y = 300: 400 / 213 = 1 and 300 / 160 = 1, so it covers
        // columns 0 to 1 and rows 0 to 1.
        QVERIFY(bandToCellRange(makeWallGrid(3, 3, 640, 480), QRect(100, 100, 300, 200), r));
        QVERIFY(r == range(0, 1, 0, 1));
        QCOMPARE(cellsOfRange(3, r), (QVector<quint32>{0, 1, 3, 4}));
        QCOMPARE(topLeftCellOf(3, range(1, 2, 1, 2)), 4u);
        QVERIFY(bandToCellRange(makeWallGrid(3, 3, 640, 480), QRect(0, 0, 5000, 5000), r));
        QVERIFY(r == range(0, 2, 0, 2));
    }

    void frames()
    {
        // The two cells together span 426 x 320, and 3 px off each side leaves 420 x 314. The
        // single-exit frame below takes 9 px off each side: 213 - 18 = 195.
        QCOMPARE(spliceFrameOf(QRect(0, 0, 213, 160), QRect(213, 160, 213, 160)), QRect(3, 3, 420, 314));
        QCOMPARE(singleExitFrameOf(QRect(213, 160, 213, 160)), QRect(222, 169, 195, 142));
    }

    void splice2x2()
    {
        Wall w(3, 3);
        // Cell and output numbers now differ, so code that mixes them up fails below: the splice
        // state has to land in wallCells[7] and the output list has to name 7, while the position
        // command still names cell 1.
        w.layout->wallCells[1].cellOutput = 7; // the cell shows output 7
        QRect frame;
        QVERIFY(spliceCells(*w.layout, range(0, 1, 0, 1), w.sink(), &frame));
        QCOMPARE(frame, QRect(3, 3, 420, 314));
        // The common input goes first, taken from the top-left cell, then one position per cell
        // row by row, and the wall write last.
        QCOMPARE(w.kinds(), QVector<WallCommand::Kind>({WallCommand::SwitchToOutputs, WallCommand::SetSplicePosition,
                                                        WallCommand::SetSplicePosition, WallCommand::SetSplicePosition,
                                                        WallCommand::SetSplicePosition, WallCommand::WriteTvWall}));
        QCOMPARE(w.sent[0].input, 100u);
        QCOMPARE(w.sent[0].outputs, (QVector<quint32>{0, 7, 3, 4}));
        const quint32 cells[4] = {0, 1, 3, 4};
        const quint32 pos[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
        for (int i = 0; i < 4; ++i) {
            const Sent &s = w.sent[1 + i];
            QCOMPARE(s.cell, cells[i]);
            // These are the records at the time of sending: they have to be filled in before the
            // command reaches the sink, or a builder would read old values.
            QCOMPARE(s.record.spliced, quint8(1));
            QCOMPARE(s.record.spliceRows, 2u);
            QCOMPARE(s.record.spliceColumns, 2u);
            QCOMPARE(s.record.spliceRowPosition, pos[i][0]);
            QCOMPARE(s.record.spliceColumnPosition, pos[i][1]);
            QCOMPARE(s.record.topLeftCell, 0u);
            QCOMPARE(s.record.routedInput, 100u);
            QCOMPARE(toQRect(s.record.spliceFrame), frame);
        }
        QCOMPARE(w.sent[5].count, 9u);
        QCOMPARE(w.layout->wallCells[1].spliced, quint8(0)); // output 1 is not shown, not spliced

        // Cancelling it: four zero positions, then the wall.
        w.sent.clear();
        // The splice is named by one of its members; here the bottom right one cancels all four.
        QVERIFY(cancelSplice(*w.layout, 4, w.sink()));
        QCOMPARE(w.kinds(), repeat(WallCommand::SetSplicePosition, 4) + repeat(WallCommand::WriteTvWall, 1));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.sent[i].cell, cells[i]);
            QCOMPARE(w.sent[i].record.spliced, quint8(0));
            QCOMPARE(w.sent[i].record.spliceRows, 0u);
            QCOMPARE(w.sent[i].record.spliceRowPosition, 0u);
        }
        w.sent.clear();
        QVERIFY(!cancelSplice(*w.layout, 4, w.sink()));
        QVERIFY(w.sent.isEmpty());
    }

    void splice4x4()
    {
        Wall w(4, 4, 1600, 900);
        QVERIFY(spliceCells(*w.layout, range(0, 3, 0, 3), w.sink()));
        // 1 switch + 16 positions + 1 wall write = 18, so sent[16] is the last position, that of
        // cell 15.
        QCOMPARE(w.sent.size(), 18);
        QCOMPARE(w.sent[0].outputs.size(), 16);
        QCOMPARE(w.sent[16].cell, 15u);
        QCOMPARE(w.sent[16].record.spliceRowPosition, 4u);
        QCOMPARE(w.sent[16].record.spliceColumnPosition, 4u);
        QCOMPARE(w.sent[17].kind, WallCommand::WriteTvWall);
        QCOMPARE(w.sent[17].count, 16u);
        QCOMPARE(toQRect(w.out(0).spliceFrame), QRect(3, 3, 1594, 894));
    }

    void spliceRefusals_data()
    {
        QTest::addColumn<CellRange>("cells");
        QTest::newRow("one cell") << range(1, 1, 1, 1);
        QTest::newRow("over the spliced cell") << range(1, 2, 1, 2);
        QTest::newRow("past the last row") << range(2, 3, 0, 1);
        // Row 0, column 3 would number as 0 * 3 + 3 = 3, a real cell of the next row, so a bound
        // test on the cell number alone would miss it.
        QTest::newRow("past the last column") << range(0, 1, 2, 3);
        QTest::newRow("reversed") << range(1, 0, 0, 1);
    }
    void spliceRefusals()
    {
        QFETCH(CellRange, cells);
        Wall w(3, 3);
        QVERIFY(spliceCells(*w.layout, range(0, 1, 0, 1), w.sink()));
        w.sent.clear();
        // The whole layout is compared byte by byte, so a refusal that had already changed a
        // single field would show. The checks therefore have to come before the first write.
        const QByteArray before(reinterpret_cast<const char *>(w.layout.get()), sizeof(WallLayout));
        QVERIFY(!spliceCells(*w.layout, cells, w.sink()));
        QVERIFY(w.sent.isEmpty());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(w.layout.get()), sizeof(WallLayout)), before);
    }

    void singleExitAndInput()
    {
        Wall w(3, 3);
        QVERIFY(spliceCells(*w.layout, range(0, 1, 0, 1), w.sink()));
        w.sent.clear();
        // One output changes, so a single position command goes out ahead of the wall write, not
        // one per member.
        QVERIFY(toggleSingleExit(*w.layout, 4, w.sink()));
        QCOMPARE(w.kinds(), QVector<WallCommand::Kind>({WallCommand::SetSplicePosition, WallCommand::WriteTvWall}));
        QCOMPARE(w.sent[0].cell, 4u);
        QCOMPARE(w.sent[0].record.singleExit, quint8(1));
        QCOMPARE(toQRect(w.out(4).singleExitFrame), QRect(222, 169, 195, 142));

        // Input of the single exit: that output alone; of the splice: the rest.
        w.sent.clear();
        // Changing an input sends the switch and nothing else, as the splice itself stays the
        // same.
        QVERIFY(selectSpliceInput(*w.layout, 4, 2, w.sink()));
        QCOMPARE(w.sent.size(), 1);
        QCOMPARE(w.sent[0].kind, WallCommand::Switch);
        QCOMPARE(w.sent[0].input, 2u);
        QCOMPARE(w.sent[0].output, 4u);
        w.sent.clear();
        // Output 4 is missing from the list because it is taken out, and it keeps input 2 below.
        QVERIFY(selectSpliceInput(*w.layout, 0, 5, w.sink()));
        QCOMPARE(w.sent[0].kind, WallCommand::SwitchToOutputs);
        QCOMPARE(w.sent[0].outputs, (QVector<quint32>{0, 1, 3}));
        QCOMPARE(w.out(3).routedInput, 5u);
        QCOMPARE(w.out(4).routedInput, 2u);

        // Back into the splice: position 2/2 of 2 x 2 again.
        w.sent.clear();
        QVERIFY(toggleSingleExit(*w.layout, 4, w.sink()));
        QCOMPARE(w.sent[0].record.singleExit, quint8(0));
        QCOMPARE(w.sent[0].record.spliceRowPosition, 2u);
        QCOMPARE(w.sent[0].record.spliceColumns, 2u);
        QCOMPARE(toQRect(w.out(4).singleExitFrame), QRect());

        // Nothing for a screen outside any splice.
        w.sent.clear();
        QVERIFY(!toggleSingleExit(*w.layout, 8, w.sink()));
        QVERIFY(!selectSpliceInput(*w.layout, 8, 1, w.sink()));
        QVERIFY(w.sent.isEmpty());
    }

    void memberCommands()
    {
        Wall w(3, 3);
        // The members are cells 4, 5, 7 and 8. The calls below name different ones of them, yet
        // the commands start from cell 4 and run row by row.
        QVERIFY(spliceCells(*w.layout, range(1, 2, 1, 2), w.sink()));
        w.sent.clear();
        QVERIFY(toggleSpliceSync(*w.layout, 8, w.sink()));
        QCOMPARE(w.kinds(), repeat(WallCommand::SetSyncLock, 4) + repeat(WallCommand::WriteTvWall, 1));
        QCOMPARE(w.sent[0].cell, 4u);
        QCOMPARE(w.sent[3].cell, 8u);
        QCOMPARE(w.sent[3].record.syncLock, quint8(1));
        w.sent.clear();
        QVERIFY(setSpliceBezel(*w.layout, 5, 1, 2, 3, 4, w.sink()));
        QCOMPARE(w.kinds(), repeat(WallCommand::SetBezel, 4) + repeat(WallCommand::WriteTvWall, 1));
        QCOMPARE(w.sent[1].record.bezelBottom, 4u);
        w.sent.clear();
        QVERIFY(setSpliceAngle(*w.layout, 7, 2, w.sink()));
        QCOMPARE(w.kinds(), repeat(WallCommand::SetScreenAngle, 4) + repeat(WallCommand::WriteTvWall, 1));
        QCOMPARE(w.sent[2].record.screenAngle, quint8(2));
        w.sent.clear();
        // Angle 2 was taken just above, while 3 is refused; cell 0 in the next call lies outside
        // the splice.
        QVERIFY(!setSpliceAngle(*w.layout, 7, 3, w.sink()));
        QVERIFY(!toggleSpliceSync(*w.layout, 0, w.sink()));
        QVERIFY(w.sent.isEmpty());
        QCOMPARE(multiPanelOutputsOf(*w.layout, 4), (QVector<quint8>{4, 5, 7, 8}));
        QVERIFY(multiPanelOutputsOf(*w.layout, 0).isEmpty());

        // Cancel all: every spliced cell, then the wall; nothing when none is left.
        QVERIFY(cancelAllSplices(*w.layout, w.sink()));
        QCOMPARE(w.kinds(), repeat(WallCommand::SetSplicePosition, 4) + repeat(WallCommand::WriteTvWall, 1));
        QCOMPARE(w.out(4).bezelLeft, 0u);
        w.sent.clear();
        QVERIFY(!cancelAllSplices(*w.layout, w.sink()));
        QVERIFY(w.sent.isEmpty());
    }

    void rebuildFromWallReply()
    {
        // A wall reply describing a 2 x 2 splice at the top left of a 3 x 3
        // wall, output 4 taken out; positions and frames not yet known.
        Wall w(3, 3);
        // Fills in just the member flag and the top-left cell; the rebuild has to derive size,
        // positions and frames from these.
        for (quint32 c : {0u, 1u, 3u, 4u}) {
            w.out(c).spliced = 1;
            w.out(c).topLeftCell = 0;
        }
        w.out(4).singleExit = 1;
        const WallFrames f = rebuildSpliceFrames(*w.layout);
        QCOMPARE(f.spliceFrames, (QVector<QRect>{QRect(3, 3, 420, 314)}));
        QCOMPARE(f.singleExitFrames, (QVector<QRect>{QRect(222, 169, 195, 142)}));
        // Cell 4 is false although it is a member: an output taken out does not get the spliced
        // look.
        QCOMPARE(f.splicedLook, (QVector<bool>{true, true, false, true, false, false, false, false, false}));
        for (quint32 c : {0u, 1u, 3u, 4u}) {
            QCOMPARE(w.out(c).spliceRows, 2u);
            QCOMPARE(w.out(c).spliceColumns, 2u);
            // Positions count from 1: cell 3 gives row 3 / 3 + 1 = 2 and column 3 % 3 + 1 = 1.
            QCOMPARE(w.out(c).spliceRowPosition, c / 3 + 1);
            QCOMPARE(w.out(c).spliceColumnPosition, c % 3 + 1);
        }
        SpliceExtent s;
        QVERIFY(findSplice(*w.layout, 3, s));
        QCOMPARE(s.topLeftCell, 0u);
        QCOMPARE(s.cells, (QVector<quint32>{0, 1, 3, 4}));
    }

    void inconsistentRecordsActOnNothing()
    {
        // Spliced outputs naming a top-left cell that is not part of a splice.
        Wall w(3, 3);
        w.out(4).spliced = 1;
        // Cell 8 exists but is not spliced, so no block can be found from output 4.
        w.out(4).topLeftCell = 8;
        SpliceExtent s;
        QVERIFY(!findSplice(*w.layout, 4, s));
        QVERIFY(!toggleSpliceSync(*w.layout, 4, w.sink()));
        QVERIFY(rebuildSpliceFrames(*w.layout).spliceFrames.isEmpty());
        // Far past the nine cells of this wall: a number read from a record has to be checked
        // before it serves as an index.
        w.out(4).topLeftCell = 200;
        QVERIFY(!findSplice(*w.layout, 4, s));
        // Cancel matches frames of spliced outputs only, never every unspliced cell.
        QVERIFY(cancelSplice(*w.layout, 4, w.sink()));
        // Unlike the toggle, cancel does act on such a record: output 4 alone is reset, so one
        // position command goes out.
        QCOMPARE(w.kinds(), QVector<WallCommand::Kind>({WallCommand::SetSplicePosition, WallCommand::WriteTvWall}));
    }

    void keepLayoutOnWallReply()
    {
        Wall w(2, 2);
        QVERIFY(spliceCells(*w.layout, range(0, 1, 0, 1), w.sink()));
        // A reassigned cell shows whether a layout keeps the cell's output or goes back to the
        // plain numbering.
        w.layout->wallCells[3].cellOutput = 9;
        quint32 route[DeviceLimits::kPorts] = {};
        // With true, outputs and splice flags stay, while the rectangles follow the new viewport:
        // 800 / 2 = 400 and 600 / 2 = 300.
        QVERIFY(layoutWallCells(*w.layout, makeWallGrid(2, 2, 800, 600), true, route));
        QCOMPARE(w.layout->wallCells[3].cellOutput, 9u);
        QCOMPARE(w.out(0).spliced, quint8(1));
        QCOMPARE(w.out(0).spliceRows, 0u); // positions come back with the rebuild
        QCOMPARE(toQRect(w.layout->wallCells[3].cellRect), QRect(400, 300, 400, 300));
        // With false the wall starts afresh: cell 3 shows output 3 again, the splice is gone and
        // the input comes from route, here 0.
        QVERIFY(layoutWallCells(*w.layout, makeWallGrid(2, 2, 800, 600), false, route));
        QCOMPARE(w.layout->wallCells[3].cellOutput, 3u);
        QCOMPARE(w.out(0).spliced, quint8(0));
        QCOMPARE(w.out(0).routedInput, 0u);
    }
};

QTEST_GUILESS_MAIN(tst_SpliceGeometry)
#include "tst_splice_geometry.moc"
