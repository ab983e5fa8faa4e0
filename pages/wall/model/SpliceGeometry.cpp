/*
 * Turns a wall of screens into a pixel grid and keeps its splices (several screens joined to show
 * one picture) in the wall records. A drag passes through judgeBand, bandToCellRange and
 * spliceCells; later clicks change or cancel the splice that the clicked cell's output belongs to.
 * These actions check their arguments first, then edit the records and hand commands to the sink,
 * so the sink sees records that match each command. The shared state is the WallLayout, whose
 * frames are derived: layoutWallCells empties them, and rebuildSpliceFrames must refill them
 * before an action that compares frames.
 */
#include "pages/wall/model/SpliceGeometry.h"

#include <cstdlib>

namespace {

// One array serves two roles. Indexed by cell, a record gives cellRect and cellOutput; indexed by
// output, it gives the routed input and the splice state. Mixing the two goes unnoticed while cell
// n shows output n, and breaks once outputs are rearranged.
WallCellRecord &rec(WallLayout &wall, quint32 index) { return wall.wallCells[wallIndex(index)]; }
const WallCellRecord &rec(const WallLayout &wall, quint32 index) { return wall.wallCells[wallIndex(index)]; }

// The record of the output shown in a cell.
WallCellRecord &outputAt(WallLayout &wall, quint32 cell) { return rec(wall, rec(wall, cell).cellOutput); }
const WallCellRecord &outputAt(const WallLayout &wall, quint32 cell)
{
    return rec(wall, rec(wall, cell).cellOutput);
}

// Bounds the stored count by the number of records, so loops over cells do not run past them
// whatever count the layout holds.
quint32 cellCountOf(const WallLayout &wall) { return qMin(wall.wallCellCount, DeviceLimits::kWallCells); }

bool sameRect(const CellRect &a, const CellRect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Leaves routedInput alone, so an output taken out of a splice keeps the input it was showing.
// cellRect and cellOutput stay too: they describe the cell with this index, which may show another
// output.
void clearSplice(WallCellRecord &r)
{
    r.spliced = 0;
    r.singleExit = 0;
    r.singleExitFrame = CellRect{};
    r.bezelLeft = r.bezelRight = r.bezelTop = r.bezelBottom = 0;
    r.spliceFrame = CellRect{};
    r.topLeftCell = 0;
    r.spliceRowPosition = r.spliceColumnPosition = 0;
    r.spliceRows = r.spliceColumns = 0;
    r.syncLock = 0;
    r.screenAngle = 0;
}

// Called with the same cell twice, it asks whether that cell is itself the top-left of a splice.
bool heads(const WallLayout &wall, quint32 cell, quint32 topLeft)
{
    const WallCellRecord &o = outputAt(wall, cell);
    return o.spliced && o.topLeftCell == topLeft;
}

// Height and width of the splice whose top-left cell is t: the cells below t
// in its column, and right of t in its row, that belong to it.
void spliceSize(const WallLayout &wall, quint32 t, quint32 &rows, quint32 &columns)
{
    // With 4 columns and a splice of cells 1, 2, 5 and 6, t is 1: the column walk meets 1, 5, 9...
    // and counts 2 rows, the row walk meets 1, 2, 3 and counts 2 columns. Columns must not be 0,
    // or the first walk would never advance.
    const quint32 cols = wall.wallColumns;
    const quint32 count = cellCountOf(wall);
    rows = columns = 0;
    for (quint32 c = t; c < count; c += cols)
        rows += heads(wall, c, t) ? 1 : 0;
    // The quotient test ends the walk at the end of t's row; without it the count would run on
    // into the next row.
    for (quint32 c = t; c < count && c / cols == t / cols; ++c)
        columns += heads(wall, c, t) ? 1 : 0;
}

void emitCommand(const WallCommandSink &sink, WallCommand::Kind kind, quint32 cell = 0)
{
    WallCommand c;
    c.kind = kind;
    c.cell = cell;
    sink(c);
}

void emitWallWrite(const WallLayout &wall, const WallCommandSink &sink)
{
    WallCommand c;
    c.kind = WallCommand::WriteTvWall;
    c.count = cellCountOf(wall);
    sink(c);
}

} // namespace

WallGrid makeWallGrid(quint32 rows, quint32 columns, int viewportWidth, int viewportHeight)
{
    WallGrid g;
    g.rows = rows;
    g.columns = columns;
    g.viewportWidth = viewportWidth;
    g.viewportHeight = viewportHeight;
    // Each side is limited before the product is taken, so rows * columns cannot overflow. A
    // refused grid keeps its rows and columns but has zero cell sizes, so callers must go by
    // ready() or cellCount().
    if (rows == 0 || columns == 0 || rows > DeviceLimits::kWallCells || columns > DeviceLimits::kWallCells
        || rows * columns > DeviceLimits::kWallCells || viewportWidth <= 0 || viewportHeight <= 0)
        return g;
    // Integer division leaves the remainder over: 1000 pixels in 3 columns give 333 each and a
    // strip of 1.
    g.columnWidth = viewportWidth / int(columns);
    g.rowHeight = viewportHeight / int(rows);
    // When only one direction is too small for a pixel per cell, the other size is zeroed as well.
    if (!g.ready())
        g.columnWidth = g.rowHeight = 0;
    return g;
}

QRect cellRect(const WallGrid &grid, quint32 cell)
{
    if (cell >= grid.cellCount())
        return QRect();
    return QRect(int(cell % grid.columns) * grid.columnWidth, int(cell / grid.columns) * grid.rowHeight,
                 grid.columnWidth, grid.rowHeight);
}

int cellAtPoint(const WallGrid &grid, QPoint point)
{
    if (!grid.ready())
        return -1;
    const int x = qBound(0, point.x(), grid.viewportWidth);
    const int y = qBound(0, point.y(), grid.viewportHeight);
    // The leftover strip and the far edge divide to one column too many: with 3 columns of 333, x
    // = 999 gives 3, which becomes 2.
    const quint32 column = qMin(quint32(x / grid.columnWidth), grid.columns - 1);
    const quint32 row = qMin(quint32(y / grid.rowHeight), grid.rows - 1);
    return int(row * grid.columns + column);
}

SelectionBand judgeBand(QPoint start, QPoint current)
{
    const int dx = std::abs(start.x() - current.x());
    const int dy = std::abs(start.y() - current.y());
    SelectionBand b;
    b.rect = QRect(qMin(start.x(), current.x()), qMin(start.y(), current.y()), dx, dy);
    // Both directions must pass: a band of 5 x 5 is shown, one of 200 x 4 is not.
    b.hidden = !(dx > 4 && dy > 4);
    return b;
}

bool bandToCellRange(const WallGrid &grid, const QRect &band, CellRange &range)
{
    if (!grid.ready())
        return false;
    // Negative coordinates become 0 before the conversion to unsigned; otherwise a drag past the
    // left edge could wrap round and select the last column.
    auto column = [&](int x) { return qMin(quint32(qMax(0, x) / grid.columnWidth), grid.columns - 1); };
    auto row = [&](int y) { return qMin(quint32(qMax(0, y) / grid.rowHeight), grid.rows - 1); };
    // Adds the width instead of using QRect::right(), which is one pixel less.
    const int x0 = band.x(), x1 = band.x() + band.width();
    const int y0 = band.y(), y1 = band.y() + band.height();
    range.firstColumn = column(qMin(x0, x1));
    range.lastColumn = column(qMax(x0, x1));
    range.firstRow = row(qMin(y0, y1));
    range.lastRow = row(qMax(y0, y1));
    // The range is filled in even when it is a single cell and the result is false.
    return range.firstRow != range.lastRow || range.firstColumn != range.lastColumn;
}

QVector<quint32> cellsOfRange(quint32 columns, const CellRange &range)
{
    QVector<quint32> cells;
    // Both bounds are inclusive, and the bottom-right cell comes last, which spliceCells relies on
    // for its frame.
    for (quint32 r = range.firstRow; r <= range.lastRow; ++r)
        for (quint32 c = range.firstColumn; c <= range.lastColumn; ++c)
            cells.append(r * columns + c);
    return cells;
}

quint32 topLeftCellOf(quint32 columns, const CellRange &range)
{
    return range.firstRow * columns + range.firstColumn;
}

QRect spliceFrameOf(const QRect &topLeftCell, const QRect &bottomRightCell)
{
    const int x = topLeftCell.x() + 3;
    const int y = topLeftCell.y() + 3;
    const int right = bottomRightCell.x() + bottomRightCell.width();
    const int bottom = bottomRightCell.y() + bottomRightCell.height();
    // Two cells of 100 x 50 side by side: x = 3 and right = 200, so the width is 194; y = 3 and
    // bottom = 50, so the height is 44.
    return QRect(x, y, std::abs(right - x - 3), std::abs(bottom - y - 3));
}

QRect singleExitFrameOf(const QRect &cell)
{
    return QRect(cell.x() + 9, cell.y() + 9, cell.width() - 18, cell.height() - 18);
}

QRect toQRect(const CellRect &r) { return QRect(r.x, r.y, r.width, r.height); }
CellRect toCellRect(const QRect &r) { return CellRect{r.x(), r.y(), r.width(), r.height()}; }

bool layoutWallCells(WallLayout &wall, const WallGrid &grid, bool keep,
                     const quint32 (&routes)[DeviceLimits::kPorts])
{
    if (!grid.ready())
        return false;
    wall.wallRows = grid.rows;
    wall.wallColumns = grid.columns;
    wall.wallCellCount = grid.cellCount();
    for (quint32 e = 0; e < wall.wallCellCount; ++e) {
        WallCellRecord &r = rec(wall, e);
        r.cellRect = toCellRect(cellRect(grid, e));
        r.singleExitFrame = CellRect{};
        r.spliceFrame = CellRect{};
        r.spliceRowPosition = r.spliceColumnPosition = 0;
        r.spliceRows = r.spliceColumns = 0;
        // With keep, the splice flags and top-left cells survive, and rebuildSpliceFrames can
        // restore positions and frames from them. Until it does, all splices share the same empty
        // frame, and cancelSplice or selectSpliceInput would take them for one.
        if (!keep) {
            r.cellOutput = e;
            r.routedInput = routes[e];
            r.spliced = r.singleExit = 0;
            r.bezelLeft = r.bezelRight = r.bezelTop = r.bezelBottom = 0;
            r.topLeftCell = 0;
            r.syncLock = r.screenAngle = 0;
        }
    }
    return true;
}

bool findSplice(const WallLayout &wall, quint32 cell, SpliceExtent &splice)
{
    const quint32 count = cellCountOf(wall);
    if (cell >= count || wall.wallColumns == 0 || !outputAt(wall, cell).spliced)
        return false;
    const quint32 t = outputAt(wall, cell).topLeftCell;
    // The top-left index is read from a record, so it is checked against the cell count before it
    // is used as a cell.
    if (t >= count || !heads(wall, t, t))
        return false;
    SpliceExtent s;
    s.topLeftCell = t;
    spliceSize(wall, t, s.rows, s.columns);
    const quint32 row0 = t / wall.wallColumns, col0 = t % wall.wallColumns;
    for (quint32 r = row0; r < row0 + s.rows && r < wall.wallRows; ++r)
        for (quint32 c = col0; c < col0 + s.columns && c < wall.wallColumns; ++c) {
            // Walks the rectangle that spliceSize measured and keeps only cells naming t, so a
            // cell inside it that belongs elsewhere is left out.
            const quint32 m = r * wall.wallColumns + c;
            if (m < count && heads(wall, m, t))
                s.cells.append(m);
        }
    splice = s;
    return true;
}

WallFrames rebuildSpliceFrames(WallLayout &wall)
{
    WallFrames f;
    const quint32 count = cellCountOf(wall);
    f.splicedLook.fill(false, int(count));
    for (quint32 i = 0; i < count; ++i) {
        // Only top-left cells go on, so each splice is handled once, not once per member.
        if (!heads(wall, i, i))
            continue;
        SpliceExtent s;
        if (!findSplice(wall, i, s) || s.rows == 0 || s.columns == 0)
            continue;
        // Top-left 1, 2 x 2, 4 columns: 1 + 4 + 2 - 1 = 6. The sums are unsigned, which is why a
        // size of 0 is turned away above.
        const quint32 bottomRight = i + (s.rows - 1) * wall.wallColumns + s.columns - 1;
        const QRect frame = spliceFrameOf(toQRect(rec(wall, i).cellRect), toQRect(rec(wall, bottomRight).cellRect));
        f.spliceFrames.append(frame);
        const quint32 row0 = i / wall.wallColumns, col0 = i % wall.wallColumns;
        for (quint32 t : s.cells) {
            WallCellRecord &o = outputAt(wall, t);
            f.splicedLook[int(t)] = true;
            o.spliceFrame = toCellRect(frame);
            // Positions count from 1 within the splice: for top-left 1 and 4 columns, cell 6 is
            // row 2, column 2.
            o.spliceRowPosition = t / wall.wallColumns - row0 + 1;
            o.spliceColumnPosition = t % wall.wallColumns - col0 + 1;
            o.spliceRows = s.rows;
            o.spliceColumns = s.columns;
            // A single exit keeps its place and frame in the splice and gets a second, smaller
            // frame of its own.
            if (o.singleExit) {
                const QRect single = singleExitFrameOf(toQRect(rec(wall, t).cellRect));
                f.singleExitFrames.append(single);
                o.singleExitFrame = toCellRect(single);
                f.splicedLook[int(t)] = false;
            }
        }
    }
    return f;
}

bool spliceCells(WallLayout &wall, const CellRange &range, const WallCommandSink &sink, QRect *frame)
{
    const quint32 cols = wall.wallColumns;
    if (cols == 0 || range.firstRow > range.lastRow || range.firstColumn > range.lastColumn
        || range.lastRow >= wall.wallRows || range.lastColumn >= cols
        || (range.rowCount() == 1 && range.columnCount() == 1))
        return false;
    const QVector<quint32> cells = cellsOfRange(cols, range);
    // All cells are checked before the first change, so a refusal leaves the wall as it was.
    for (quint32 c : cells)
        if (c >= cellCountOf(wall) || outputAt(wall, c).spliced)
            return false;
    const quint32 topLeft = topLeftCellOf(cols, range);
    const QRect spliceFrame =
        spliceFrameOf(toQRect(rec(wall, topLeft).cellRect), toQRect(rec(wall, cells.last()).cellRect));
    if (frame)
        *frame = spliceFrame;

    WallCommand sw;
    sw.kind = WallCommand::SwitchToOutputs;
    sw.input = outputAt(wall, topLeft).routedInput;
    for (quint32 c : cells) {
        sw.outputs.append(rec(wall, c).cellOutput);
        // The records take the new input before the switch is sent, and the switch goes out ahead
        // of the positions.
        outputAt(wall, c).routedInput = sw.input;
    }
    sink(sw);

    for (quint32 c : cells) {
        WallCellRecord &o = outputAt(wall, c);
        // Starts from a cleared record, so a bezel, angle, sync lock or single exit left in it
        // does not carry over into the new splice.
        clearSplice(o);
        o.spliced = 1;
        o.spliceFrame = toCellRect(spliceFrame);
        o.topLeftCell = topLeft;
        o.spliceRowPosition = c / cols - range.firstRow + 1;
        o.spliceColumnPosition = c % cols - range.firstColumn + 1;
        o.spliceRows = range.rowCount();
        o.spliceColumns = range.columnCount();
        emitCommand(sink, WallCommand::SetSplicePosition, c);
    }
    emitWallWrite(wall, sink);
    return true;
}

bool cancelSplice(WallLayout &wall, quint32 clickedCell, const WallCommandSink &sink)
{
    const quint32 count = cellCountOf(wall);
    if (clickedCell >= count || !outputAt(wall, clickedCell).spliced)
        return false;
    // A copy: the clicked output's own frame is cleared on the way.
    const CellRect frame = outputAt(wall, clickedCell).spliceFrame;
    for (quint32 i = 0; i < count; ++i) {
        WallCellRecord &o = outputAt(wall, i);
        // Members are recognised by their equal frame. Single exits keep that frame, so they are
        // cancelled along with the rest.
        if (!o.spliced || !sameRect(o.spliceFrame, frame))
            continue;
        clearSplice(o);
        emitCommand(sink, WallCommand::SetSplicePosition, i);
    }
    emitWallWrite(wall, sink);
    return true;
}

bool cancelAllSplices(WallLayout &wall, const WallCommandSink &sink)
{
    const quint32 count = cellCountOf(wall);
    bool any = false;
    for (quint32 i = 0; i < count; ++i) {
        WallCellRecord &o = outputAt(wall, i);
        if (!o.spliced)
            continue;
        any = true;
        clearSplice(o);
        emitCommand(sink, WallCommand::SetSplicePosition, i);
    }
    // One write covers all the cancelled splices, and none is sent when nothing changed.
    if (any)
        emitWallWrite(wall, sink);
    return any;
}

bool toggleSingleExit(WallLayout &wall, quint32 clickedCell, const WallCommandSink &sink)
{
    if (clickedCell >= cellCountOf(wall) || !outputAt(wall, clickedCell).spliced)
        return false;
    WallCellRecord &o = outputAt(wall, clickedCell);
    if (o.singleExit) {
        // The splice frame and position were never removed, so clearing the flag is enough to
        // rejoin. No switch is sent: the screen keeps its own input until selectSpliceInput next
        // routes the splice.
        o.singleExit = 0;
        o.singleExitFrame = CellRect{};
    } else {
        // The rectangle comes from the clicked cell's record, not from o, which is the output's
        // and may have another cell's geometry.
        o.singleExitFrame = toCellRect(singleExitFrameOf(toQRect(rec(wall, clickedCell).cellRect)));
        o.singleExit = 1;
    }
    emitCommand(sink, WallCommand::SetSplicePosition, clickedCell);
    emitWallWrite(wall, sink);
    return true;
}

bool selectSpliceInput(WallLayout &wall, quint32 clickedCell, quint32 input, const WallCommandSink &sink)
{
    const quint32 count = cellCountOf(wall);
    if (clickedCell >= count || !outputAt(wall, clickedCell).spliced)
        return false;
    WallCellRecord &o = outputAt(wall, clickedCell);
    WallCommand c;
    c.input = input;
    if (o.singleExit) {
        o.routedInput = input;
        c.kind = WallCommand::Switch;
        c.output = rec(wall, clickedCell).cellOutput;
    } else {
        c.kind = WallCommand::SwitchToOutputs;
        const CellRect frame = o.spliceFrame;
        for (quint32 i = 0; i < count; ++i) {
            WallCellRecord &m = outputAt(wall, i);
            // The clicked output passes this test itself, so the list holds at least one output.
            // Single exits are skipped and keep their own input.
            if (m.spliced && !m.singleExit && sameRect(m.spliceFrame, frame)) {
                c.outputs.append(rec(wall, i).cellOutput);
                m.routedInput = input;
            }
        }
    }
    // Only routing changed, so no wall write follows, unlike the other splice actions.
    sink(c);
    return true;
}

namespace {

// Shared by the settings that apply to a whole splice. Members come from findSplice, by top-left
// cell and not by frame, and each is changed just before its own command, so the command carries
// the new value.
template <typename Change>
bool forEachMember(WallLayout &wall, quint32 clickedCell, WallCommand::Kind kind, const WallCommandSink &sink,
                   Change change)
{
    SpliceExtent s;
    if (!findSplice(wall, clickedCell, s))
        return false;
    for (quint32 t : s.cells) {
        change(outputAt(wall, t));
        emitCommand(sink, kind, t);
    }
    emitWallWrite(wall, sink);
    return true;
}

} // namespace

bool toggleSpliceSync(WallLayout &wall, quint32 clickedCell, const WallCommandSink &sink)
{
    // Each member is inverted on its own, so mixed members stay mixed: 1, 1, 0 becomes 0, 0, 1.
    return forEachMember(wall, clickedCell, WallCommand::SetSyncLock, sink,
                         [](WallCellRecord &o) { o.syncLock = o.syncLock ? 0 : 1; });
}

bool setSpliceBezel(WallLayout &wall, quint32 clickedCell, quint32 left, quint32 right, quint32 top,
                    quint32 bottom, const WallCommandSink &sink)
{
    return forEachMember(wall, clickedCell, WallCommand::SetBezel, sink, [&](WallCellRecord &o) {
        o.bezelLeft = left;
        o.bezelRight = right;
        o.bezelTop = top;
        o.bezelBottom = bottom;
    });
}

bool setSpliceAngle(WallLayout &wall, quint32 clickedCell, quint32 angle, const WallCommandSink &sink)
{
    // Refused before the splice is looked up, so nothing is changed or sent.
    if (angle > 2)
        return false;
    return forEachMember(wall, clickedCell, WallCommand::SetScreenAngle, sink,
                         [&](WallCellRecord &o) { o.screenAngle = quint8(angle); });
}

QVector<quint8> multiPanelOutputsOf(const WallLayout &wall, quint32 clickedCell)
{
    QVector<quint8> outputs;
    SpliceExtent s;
    // Single exits are included, since findSplice does not look at that flag.
    if (findSplice(wall, clickedCell, s))
        for (quint32 t : s.cells)
            outputs.append(quint8(rec(wall, t).cellOutput));
    return outputs;
}
