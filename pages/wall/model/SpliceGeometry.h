#pragma once

#include "link/state/DeviceState.h"

#include <QPoint>
#include <QRect>
#include <QVector>
#include <QtGlobal>

#include <functional>

// The splicing grid's arithmetic, apart from the table widget that draws it:
// cell geometry, which cells a selection band covers, the splice and
// single-exit frames, and what each grid command does to the wall records and
// which switcher commands it queues. Everything works on a WallLayout passed
// in (the page passes the device's), never on a global.

// ---- cell geometry ---------------------------------------------------------

// The grid as laid out in a viewport: every cell columnWidth x rowHeight
// pixels from the top left; a strip of up to columns - 1 pixels may be left
// at the right (rows - 1 at the bottom) and counts as the last column (row).
struct WallGrid
{
    quint32 rows = 0, columns = 0;
    int viewportWidth = 0, viewportHeight = 0;
    int columnWidth = 0, rowHeight = 0;

    // False while rows or columns is 0, the wall holds more cells than the
    // records do (160), or the viewport is smaller than one pixel per cell:
    // such a grid has no cells, and no point hits one.
    bool ready() const { return columnWidth > 0 && rowHeight > 0; }
    quint32 cellCount() const { return ready() ? rows * columns : 0; }
};

WallGrid makeWallGrid(quint32 rows, quint32 columns, int viewportWidth, int viewportHeight);

// Cell index = row x columns + column. An empty rectangle for a cell outside
// the grid.
QRect cellRect(const WallGrid &grid, quint32 cell);

// The cell under a viewport point, clamped to the viewport first; -1 when the
// grid is not ready.
int cellAtPoint(const WallGrid &grid, QPoint point);

// The selection band of a left-button drag: the rectangle between the two
// points, hidden (not drawn) unless it is more than 4 pixels in both
// directions. A hidden band still counts for the cell range.
struct SelectionBand
{
    QRect rect;
    bool hidden = true;
};
SelectionBand judgeBand(QPoint start, QPoint current);

struct CellRange
{
    quint32 firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;

    quint32 rowCount() const { return lastRow - firstRow + 1; }
    quint32 columnCount() const { return lastColumn - firstColumn + 1; }
    bool operator==(const CellRange &o) const
    {
        return firstRow == o.firstRow && lastRow == o.lastRow && firstColumn == o.firstColumn
            && lastColumn == o.lastColumn;
    }
};

// The cells the band's corners (x, y) and (x + width, y + height) fall in,
// limited to the last row and column. True when that is more than one cell;
// false (range untouched) when the grid is not ready.
bool bandToCellRange(const WallGrid &grid, const QRect &band, CellRange &range);

// The cells of a range, row by row.
QVector<quint32> cellsOfRange(quint32 columns, const CellRange &range);
quint32 topLeftCellOf(quint32 columns, const CellRange &range);

// From 3 pixels inside the top-left cell's corner to 3 pixels inside the
// bottom-right cell's far corner.
QRect spliceFrameOf(const QRect &topLeftCell, const QRect &bottomRightCell);
// The cell inset by 9 pixels.
QRect singleExitFrameOf(const QRect &cell);

QRect toQRect(const CellRect &r);
CellRect toCellRect(const QRect &r);

// Lays the wall records out for the grid: wall size and every cell's
// geometry; the splice positions and frames are cleared. Unless keep, each
// cell shows its own output again, taking its input from routes (the route
// table), and every output's splice, bezels, sync and angle are cleared.
// False (nothing changed) when the grid is not ready.
bool layoutWallCells(WallLayout &wall, const WallGrid &grid, bool keep,
                     const quint32 (&routes)[DeviceLimits::kPorts]);

// ---- splices in the records ------------------------------------------------

// A splice found from one of its cells.
struct SpliceExtent
{
    quint32 topLeftCell = 0;
    quint32 rows = 0, columns = 0;
    QVector<quint32> cells; // member cells, row by row
};

// The splice the output shown in cell belongs to: its top-left cell must
// show a spliced output naming itself as top-left. False when the cell's
// output is not spliced or the records name no such cell.
bool findSplice(const WallLayout &wall, quint32 cell, SpliceExtent &splice);

// The frames to draw, rebuilt from the records after a wall reply; each
// member output's splice position, size and frame (and single-exit frame)
// is written back. splicedLook[cell] says which cells take the splicing
// colours (a single exit takes the default ones).
struct WallFrames
{
    QVector<QRect> spliceFrames;
    QVector<QRect> singleExitFrames;
    QVector<bool> splicedLook;
};
WallFrames rebuildSpliceFrames(WallLayout &wall);

// ---- commands --------------------------------------------------------------

// One switcher command of a grid action, with exactly the arguments of its
// builder besides the wall: cmdSwitch(input, output), cmdSwitchToOutputs(input,
// outputs, count), cmdSetSplicePosition(wall, cell), cmdSetBezel(wall, cell),
// cmdSetScreenAngle(wall, cell), cmdSetSyncLock(wall, cell),
// cmdWriteTvWall(wall, count).
struct WallCommand
{
    enum Kind { Switch, SwitchToOutputs, SetSplicePosition, SetBezel, SetScreenAngle, SetSyncLock, WriteTvWall };
    Kind kind = WriteTvWall;
    quint32 input = 0;
    quint32 output = 0;
    QVector<quint32> outputs;
    quint32 cell = 0;
    quint32 count = 0;
};

// Called for each command at the moment it is due: the wall the action works
// on already holds what that command sends, so the sink calls the builder
// with it at once.
using WallCommandSink = std::function<void(const WallCommand &)>;

// Splices a range of more than one cell, none of whose outputs is spliced:
// all outputs take the top-left cell's input (one switch to all of them),
// each cell gets its position (one 0x90 per cell, row by row), then the whole
// wall is written. False and nothing sent otherwise. frame receives the
// splice frame.
bool spliceCells(WallLayout &wall, const CellRange &range, const WallCommandSink &sink,
                 QRect *frame = nullptr);

// Cancels the splice of the clicked cell: every output sharing its frame is
// cleared and its cell's zero position sent, then the whole wall.
bool cancelSplice(WallLayout &wall, quint32 clickedCell, const WallCommandSink &sink);

// Cancels every splice (before the grid is rebuilt for a new size). False
// and nothing sent when no shown output is spliced.
bool cancelAllSplices(WallLayout &wall, const WallCommandSink &sink);

// Takes the clicked screen out of its splice, or puts it back.
bool toggleSingleExit(WallLayout &wall, quint32 clickedCell, const WallCommandSink &sink);

// Routes input (0-based) to the clicked screen when it is a single exit,
// otherwise to every output of its splice that is not a single exit.
bool selectSpliceInput(WallLayout &wall, quint32 clickedCell, quint32 input, const WallCommandSink &sink);

// Per member cell of the clicked splice: invert the sync lock, set the four
// bezels, or set the screen angle (0, 1, 2 for "0", "90", "270"); then the
// whole wall.
bool toggleSpliceSync(WallLayout &wall, quint32 clickedCell, const WallCommandSink &sink);
bool setSpliceBezel(WallLayout &wall, quint32 clickedCell, quint32 left, quint32 right, quint32 top,
                    quint32 bottom, const WallCommandSink &sink);
bool setSpliceAngle(WallLayout &wall, quint32 clickedCell, quint32 angle, const WallCommandSink &sink);

// The outputs of the clicked splice whose resolutions a multi-panel batch
// collects (low byte of each, cell order); empty when no splice.
QVector<quint8> multiPanelOutputsOf(const WallLayout &wall, quint32 clickedCell);
