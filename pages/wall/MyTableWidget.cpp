/*
 * Shows a video wall as a table of equal cells with splice frames painted over it, and turns
 * clicks, drags and menu choices into switcher commands. The widget works on its own copy of the
 * wall, layout_, which a device report replaces whole; the grid is then rebuilt and the frames are
 * derived from the records. A click sets the clicked cell and looks up its frame, and the splice
 * commands act on that pair after hasSelectedSplice has confirmed it. Free functions, often named
 * like the methods here, change layout_ and hand each command to the sink. Until setWallGrid has
 * succeeded, gridReady is false and mouse and grid actions do nothing.
 */
#include "pages/wall/MyTableWidget.h"

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Splices carry no number of their own: two records belong to the same splice when their frame
// rectangles are equal.
bool sameFrame(const QRect &frame, const CellRect &record)
{
    return frame == toQRect(record);
}

// Gives the first match, or -1, which the selection fields also use for "nothing selected".
int indexOfFrame(const QVector<QRect> &frames, const CellRect &record)
{
    for (int i = 0; i < frames.size(); ++i)
        if (sameFrame(frames.at(i), record))
            return i;
    return -1;
}

QColor toColor(const RgbaColor &c) { return QColor(c.r, c.g, c.b, c.a); }

QColor settingColor(const QString &text, const RgbaColor &fallback)
{
    return toColor(rgbaColorOr(text, fallback));
}

// Every numbered menu entry carries its number as data; the language file
// names none of them.
QAction *numberedAction(QMenu *menu, const QString &text, int number, bool checked)
{
    QAction *a = menu->addAction(text);
    // Inputs and outputs store their index plus one, screen angles store 0 to 2. senderNumber
    // reads the value back when the entry is chosen.
    a->setData(number);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

} // namespace

MyTableWidget::MyTableWidget(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // With no scroll bars and no auto scroll the contents stay put, so mouse positions and painted
    // frames share the viewport's coordinates and need no scroll offset.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewport(), &QWidget::customContextMenuRequested, this, &MyTableWidget::SLT_ShowContextMenu);
    connect(this, &QTableWidget::cellClicked, this, &MyTableWidget::SLT_ItemClicked);
    setObjectName(QStringLiteral("MyTableWidget"));
    loadGridColors();
    resetWallCells(layout_);
}

WallCellRecord &MyTableWidget::formCell(quint32 index) { return layout_.wallCells[wallIndex(index)]; }

// A cell holds only the number of its output; splice, route, bezel, angle and sync lock are read
// from the record at that output's index. If cell 0 has cellOutput 5, its state is in record 5,
// not in record 0.
WallCellRecord &MyTableWidget::formOutputOf(quint32 cell) { return formCell(formCell(cell).cellOutput); }

const WallCellRecord &MyTableWidget::formOutputOf(quint32 cell) const
{
    return layout_.wallCells[wallIndex(layout_.wallCells[wallIndex(cell)].cellOutput)];
}

// The count can come from a device report, so it is limited to the size of the record array before
// loops use it.
quint32 MyTableWidget::formCellCount() const { return qMin(layout_.wallCellCount, DeviceLimits::kWallCells); }

// Copies the routes alone, so the operator's other changes in layout_ stay. It runs over the whole
// array, not just the wall's cells, because a cell may name an output beyond the last cell.
void MyTableWidget::takeReportedRoutes()
{
    for (quint32 i = 0; i < DeviceLimits::kWallCells; ++i)
        layout_.wallCells[i].routedInput = wallLayout.wallCells[i].routedInput;
}

MyTableWidget::~MyTableWidget()
{
    dropMenu();
}

void MyTableWidget::loadGridColors()
{
    defaultBg = settingColor(SItem_Default_BG, {128, 128, 128, 255});
    defaultFg = settingColor(SItem_Default_FG, {255, 0, 0, 255});
    splicingBg = settingColor(SItem_Splicing_BG, {0, 255, 0, 255});
    splicingFg = settingColor(SItem_Splicing_FG, {255, 255, 0, 255});
    frameColor = settingColor(SItem_Splicing_Frame, {0, 0, 255, 255});
    frameHighlight = settingColor(SItem_Splicing_HighLight, {255, 0, 0, 255});
    singleExitColor = settingColor(SItem_Splicing_SingleExit_Frame, {0, 255, 255, 255});
    singleExitHighlight = settingColor(SItem_Splicing_SingleExit_HighLight, {255, 0, 0, 255});
}

// ---- commands to the switcher --------------------------------------------------

void MyTableWidget::submit(const WallCommand &c)
{
    // The two switch commands carry their own input and outputs. The position, bezel, angle and
    // sync commands carry only a cell and take the values from layout_, so the form must hold the
    // new values before the command is submitted.
    switch (c.kind) {
    case WallCommand::Switch:
        cmdSwitch(c.input, c.output);
        break;
    case WallCommand::SwitchToOutputs:
        cmdSwitchToOutputs(c.input, c.outputs.constData(), quint32(c.outputs.size()));
        break;
    case WallCommand::SetSplicePosition:
        cmdSetSplicePosition(layout_, c.cell);
        break;
    case WallCommand::SetBezel:
        cmdSetBezel(layout_, c.cell);
        break;
    case WallCommand::SetScreenAngle:
        cmdSetScreenAngle(layout_, c.cell);
        break;
    case WallCommand::SetSyncLock:
        cmdSetSyncLock(layout_, c.cell);
        break;
    case WallCommand::WriteTvWall:
        cmdWriteTvWall(layout_, c.count);
        break;
    }
}

WallCommandSink MyTableWidget::sink()
{
    // Every grid action starts from the routes the device last reported
    // (each switch is answered with the route table); what the action
    // itself routes then goes out with its commands.
    takeReportedRoutes();
    // Callers pass sink() as an argument, so the routes above are refreshed before the called
    // function starts. The lambda holds this and must not outlive the widget.
    return [this](const WallCommand &c) { submit(c); };
}

// ---- building the grid ---------------------------------------------------------

void MyTableWidget::setWallGrid(quint32 rows, quint32 columns, bool keep)
{
    // maximumViewportSize: the viewport's size even before the table is shown.
    const QSize area = maximumViewportSize();
    // Checked before anything is touched: a size that gives no usable grid leaves the grid on
    // screen as it is.
    const WallGrid next = makeWallGrid(rows, columns, area.width(), area.height());
    if (!next.ready())
        return;
    // keep is true when the device reported the wall, and then nothing is sent. For a new size the
    // old splices are cancelled here, while layout_ and spliceFrames still describe the old wall;
    // after the clear below, cancelAllSplices would find no frames and send nothing.
    if (!keep)
        cancelAllSplices();
    dropMenu();
    spliceFrames.clear();
    singleExitFrames.clear();
    // A rebuilt grid has no splice selected: the bezel fields have nothing
    // to act on until the operator picks one.
    selectedSplice = selectedSingleExit = -1;
    emit SGL_EnableBezel(false);
    // clear() deletes the table's items, so the list of plain pointers to them is emptied first.
    cellItems.clear();
    clear();
    // Stays false until every cell has its item, so slots reached during the rebuild return early.
    gridReady = false;
    grid = next;
    // The old band was measured on the old grid; left in place it could mark cells of the new one
    // for splicing.
    bandRect = QRect();
    bandHidden = true;

    setRowCount(int(rows));
    setColumnCount(int(columns));
    for (quint32 c = 0; c < columns; ++c)
        setColumnWidth(int(c), grid.columnWidth);
    for (quint32 r = 0; r < rows; ++r)
        setRowHeight(int(r), grid.rowHeight);
    // Must come before the whole-wall write at the end, which takes its cell count from layout_.
    layoutWallCells(layout_, grid, keep, routeTable);
    for (quint32 e = 0; e < grid.cellCount(); ++e) {
        // Cells count from 0 row by row, while labels count from 1: with 4 columns, e = 6 goes to
        // row 1, column 2 and reads "7".
        auto *item = new QTableWidgetItem(QString::number(e + 1));
        item->setTextAlignment(Qt::AlignCenter);
        setItem(int(e / columns), int(e % columns), item);
        cellItems.append(item);
        // Needs the item already in cellItems. Each cell starts with the plain look; after a
        // device report, rebuildSpliceFrames colours the spliced ones.
        setItemLook(e, false);
    }
    gridReady = true;
    if (!keep) {
        // The switcher learns a wall's size only from a whole-wall write, and
        // the cancels above (if any) carried the old size: end with one of the
        // new size, so that a Read right after returns what was written.
        WallCommand write;
        write.kind = WallCommand::WriteTvWall;
        write.count = layout_.wallCellCount;
        submit(write);
    }
}

// Returns the widget to its state without a grid. Nothing is sent, and layout_ keeps its records.
void MyTableWidget::clearGrid()
{
    dropMenu();
    spliceFrames.clear();
    singleExitFrames.clear();
    cellItems.clear();
    clear();
    setRowCount(0);
    setColumnCount(0);
    gridReady = false;
    grid = WallGrid{};
    dragging = false;
    bandRect = QRect();
    bandHidden = true;
    clickedCell = 0;
    selectedSplice = selectedSingleExit = -1;
    emit SGL_EnableBezel(false);
    viewport()->update();
}

void MyTableWidget::setItemLook(quint32 cell, bool spliced)
{
    // Cells beyond the drawn grid are ignored, so callers may pass numbers taken from records.
    if (cell >= quint32(cellItems.size()))
        return;
    QTableWidgetItem *item = cellItems.at(int(cell));
    // A spliced cell cannot join the table's selection, but it stays enabled so that a click can
    // still pick its splice.
    item->setFlags(spliced ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(spliced ? splicingBg : defaultBg);
    item->setForeground(spliced ? splicingFg : defaultFg);
}

void MyTableWidget::SLT_UpdateContent_TvWall()
{
    // The device reported its wall: the grid starts again from that.
    layout_ = wallLayout;
    // keep = true: the report is laid out without cancelling splices or writing the wall back. The
    // frames must be rebuilt afterwards, because this call empties both frame lists.
    setWallGrid(layout_.wallRows, layout_.wallColumns, true);
    rebuildSpliceFrames();
}

void MyTableWidget::rebuildSpliceFrames()
{
    if (!gridReady)
        return;
    // The leading :: reaches the free function; the plain name would find this method. The same
    // holds for the other calls written this way.
    const WallFrames f = ::rebuildSpliceFrames(layout_);
    spliceFrames = f.spliceFrames;
    singleExitFrames = f.singleExitFrames;
    for (int cell = 0; cell < f.splicedLook.size(); ++cell) {
        // The second test catches a cell whose output is still spliced but which has left as a
        // single exit: it gets the plain look, as toggleSingleExit gives it. Other cells keep the
        // look setWallGrid set.
        if (f.splicedLook.at(cell) || formOutputOf(quint32(cell)).spliced)
            setItemLook(quint32(cell), f.splicedLook.at(cell));
    }
    viewport()->update();
}

// ---- selection -----------------------------------------------------------------

void MyTableWidget::SLT_ItemClicked(int row, int column)
{
    if (!gridReady || row < 0 || column < 0 || quint32(row) >= grid.rows || quint32(column) >= grid.columns)
        return;
    // Row by row, as the items were placed: row 2, column 1 of a 4-column wall is cell 9.
    clickedCell = quint32(row) * grid.columns + quint32(column);
    const WallCellRecord &o = formOutputOf(clickedCell);
    // A record that names a frame nobody drew selects nothing, so no command
    // acts on a splice the clicked output does not belong to.
    selectedSplice = o.spliced ? indexOfFrame(spliceFrames, o.spliceFrame) : -1;
    selectedSingleExit = o.spliced && o.singleExit ? indexOfFrame(singleExitFrames, o.singleExitFrame) : -1;
    emit SGL_EnableBezel(selectedSplice != -1);
    viewport()->update();
    showCellToolTip(clickedCell);
}

// The precondition of every splice command. selectedSplice is only an index remembered from the
// last click, so the clicked output's record must still be spliced and still name the frame at
// that index.
bool MyTableWidget::hasSelectedSplice() const
{
    if (!gridReady || selectedSplice < 0 || selectedSplice >= spliceFrames.size())
        return false;
    const WallCellRecord &o = formOutputOf(clickedCell);
    return o.spliced && sameFrame(spliceFrames.at(selectedSplice), o.spliceFrame);
}

QString MyTableWidget::cellToolTip(quint32 cell) const
{
    const WallCellRecord &o = formOutputOf(cell);
    const quint32 output = layout_.wallCells[wallIndex(cell)].cellOutput;
    // A single exit is still marked spliced in its record, but reads "No" here because it shows
    // its own picture frame apart from the splice.
    const QString yesNo = o.spliced && !o.singleExit ? QStringLiteral("Yes") : QStringLiteral("No");
    // Lines end in "\n": the tool tip is plain text on every platform.
    QString text = QStringLiteral("%1: \n").arg(cell + 1);
    text += QStringLiteral("%1 -> %2 \n").arg(SMenu_ScreenSplicing, yesNo);
    text += QStringLiteral("%1 -> %2 \n").arg(SMenu_InputSelect).arg(o.routedInput + 1);
    text += QStringLiteral("%1 -> %2 \n").arg(SMenu_OutputSelect).arg(output + 1);
    text += QStringLiteral("\n%1 -> %2 %3 \n").arg(Slabel_EdgeLeft).arg(o.bezelLeft).arg(S_Pixel);
    text += QStringLiteral("%1 -> %2 %3 \n").arg(Slabel_EdgeRight).arg(o.bezelRight).arg(S_Pixel);
    text += QStringLiteral("%1 -> %2 %3 \n").arg(Slabel_EdgeUp).arg(o.bezelTop).arg(S_Pixel);
    text += QStringLiteral("%1 -> %2 %3").arg(Slabel_EdgeBottom).arg(o.bezelBottom).arg(S_Pixel);
    return text;
}

void MyTableWidget::showCellToolTip(quint32 cell)
{
    // Remembered so that SLT_RoutesChanged can tell this tip from one another widget put up.
    shownToolTip = cellToolTip(cell);
    QToolTip::showText(QCursor::pos(), shownToolTip, viewport());
}

void MyTableWidget::SLT_RoutesChanged()
{
    takeReportedRoutes();
    if (!gridReady)
        return;
    // Tool tips are shared by the whole application, so the text is compared first and a foreign
    // tip is left alone. The count check covers a wall that has become smaller since the click.
    if (QToolTip::isVisible() && QToolTip::text() == shownToolTip && clickedCell < formCellCount())
        showCellToolTip(clickedCell);
    // An open menu gets its ticks moved in place rather than being rebuilt under the cursor.
    if (cellMenu && menuCell < formCellCount())
        checkRoutedInput(cellMenu->findChild<QMenu *>(QStringLiteral("inputSelect")), menuCell);
}

void MyTableWidget::checkRoutedInput(QMenu *inputs, quint32 cell) const
{
    if (!inputs)
        return;
    const quint32 routed = formOutputOf(cell).routedInput;
    // The entries are not an exclusive group, so each one is set or cleared here. Routed input 4
    // ticks the entry with data 5; a route without an entry leaves none ticked.
    for (QAction *a : inputs->actions())
        a->setChecked(a->data().toInt() == int(routed + 1));
}

// ---- mouse ---------------------------------------------------------------------

QPoint MyTableWidget::clampToViewport(const QPoint &p) const
{
    // A drag can go on outside the widget; clamping keeps the band inside. Both ends are included,
    // so x may equal the width.
    return QPoint(qBound(0, p.x(), viewport()->width()), qBound(0, p.y(), viewport()->height()));
}

int MyTableWidget::cellAtPoint(int x, int y)
{
    // The grid's own cell size, which is the viewport's at the last build.
    const int cell = ::cellAtPoint(grid, QPoint(x, y));
    if (!gridReady || cell < 0)
        return -1;
    // Raises the table's own click signal, so a right press runs SLT_ItemClicked and sets the
    // clicked cell and splice before the menu is built.
    emit cellClicked(int(quint32(cell) / grid.columns), int(quint32(cell) % grid.columns));
    return cell;
}

bool MyTableWidget::bandToCellRange(quint32 &firstRow, quint32 &lastRow, quint32 &firstColumn,
                                    quint32 &lastColumn) const
{
    CellRange r;
    const bool more = ::bandToCellRange(grid, bandRect, r);
    // Without a grid the four outputs are left untouched. A false result alone does not tell
    // whether they were written, so callers check the grid themselves.
    if (!grid.ready())
        return false;
    firstRow = r.firstRow;
    lastRow = r.lastRow;
    firstColumn = r.firstColumn;
    lastColumn = r.lastColumn;
    return more;
}

void MyTableWidget::judgeBand(bool updateRect)
{
    const SelectionBand b = ::judgeBand(dragStart, dragCurrent);
    bandHidden = b.hidden;
    // A press passes false: only the hidden flag changes, and bandRect keeps the last band until
    // the mouse moves or is released.
    if (updateRect) {
        bandRect = b.rect;
        viewport()->update();
    }
}

void MyTableWidget::mousePressEvent(QMouseEvent *event)
{
    if (!gridReady)
        return;
    const QPoint pos = clampToViewport(event->pos());
    if (event->button() == Qt::LeftButton) {
        dragStart = dragCurrent = pos;
        judgeBand(false);
        dragging = true;
    } else if (event->button() == Qt::RightButton && !dragging) {
        // Ignored during a left drag. The order matters: cellAtPoint sets the clicked cell that
        // the menu's slots act on, and the menu must exist before the signal, since
        // SLT_ShowContextMenu only opens one already built.
        const int cell = cellAtPoint(pos.x(), pos.y());
        if (cell >= 0) {
            buildCellMenu(quint32(cell));
            emit viewport()->customContextMenuRequested(pos);
        }
    }
    QTableWidget::mousePressEvent(event);
}

void MyTableWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!gridReady)
        return;
    if (dragging) {
        dragCurrent = clampToViewport(event->pos());
        judgeBand(true);
    }
    QTableWidget::mouseMoveEvent(event);
}

void MyTableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!gridReady)
        return;
    if (event->button() == Qt::LeftButton) {
        dragging = false;
        dragCurrent = clampToViewport(event->pos());
        // The final band stays stored after the release; the menu and spliceSelectedCells read it
        // later.
        judgeBand(true);
    }
    QTableWidget::mouseReleaseEvent(event);
}

// ---- painting ------------------------------------------------------------------

void MyTableWidget::paintEvent(QPaintEvent *event)
{
    // The base class paints the cells first, so the band and the frames end up on top of them.
    QTableWidget::paintEvent(event);
    QPainter painter(viewport());
    if (!bandHidden) {
        QPen pen(QColor(255, 255, 0, 255), 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::transparent);
        painter.drawRect(bandRect);
    }
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < spliceFrames.size(); ++i) {
        // With nothing selected the index is -1, which matches no frame.
        painter.setPen(QPen(i == selectedSplice ? frameHighlight : frameColor, 4, Qt::SolidLine));
        painter.drawRect(spliceFrames.at(i));
    }
    for (int i = 0; i < singleExitFrames.size(); ++i) {
        painter.setPen(QPen(i == selectedSingleExit ? singleExitHighlight : singleExitColor, 2, Qt::DotLine));
        painter.drawRect(singleExitFrames.at(i));
    }
}

// ---- context menu --------------------------------------------------------------

void MyTableWidget::dropMenu()
{
    if (cellMenu) {
        cellMenu->hide();
        // Deletion waits for the event loop, so the menu may be dropped while one of its own
        // actions is still being handled.
        cellMenu->deleteLater();
    }
    cellMenu = nullptr;
}

void MyTableWidget::buildCellMenu(quint32 cell)
{
    // Runs before the checks, so a cell that gets no menu does not leave the previous one behind.
    dropMenu();
    if (!gridReady || cell >= formCellCount())
        return;
    auto *menu = new QMenu(viewport());
    menu->setObjectName(QStringLiteral("cellMenu"));
    cellMenu = menu;
    menuCell = cell;
    const WallCellRecord &o = formOutputOf(cell);
    const bool spliced = o.spliced != 0;

    quint32 r0, r1, c0, c1;
    const bool band = bandToCellRange(r0, r1, c0, c1);
    QAction *splice = menu->addAction(SMenu_ScreenSplicing, this, &MyTableWidget::SLT_ScreenSplicing);
    splice->setObjectName(QStringLiteral("screenSplicing"));
    splice->setCheckable(true);
    splice->setChecked(spliced);
    // Splicing needs a dragged band and a right-clicked cell that is not spliced yet.
    splice->setEnabled(band && !spliced);

    QAction *cancel = menu->addAction(SMenu_CancelSplicing, this, &MyTableWidget::SLT_CancelSplicing);
    cancel->setObjectName(QStringLiteral("cancelSplicing"));
    cancel->setEnabled(spliced);

    QAction *single = menu->addAction(QStringLiteral("%1 - %2").arg(cell + 1).arg(SMenu_CancelSplicing), this,
                                      &MyTableWidget::SLT_SingleCancelSplicing);
    single->setObjectName(QStringLiteral("singleExit"));
    single->setCheckable(true);
    single->setChecked(o.singleExit != 0);
    single->setEnabled(spliced);
    menu->addSeparator();

    QMenu *inputs = menu->addMenu(SMenu_InputSelect);
    inputs->setObjectName(QStringLiteral("inputSelect"));
    inputs->setEnabled(spliced);
    // An unspliced cell gets an empty, disabled input menu, since inputs are chosen for a whole
    // splice.
    if (spliced) {
        const quint32 count = qMin(deviceState.inputCount, DeviceLimits::kPorts);
        for (quint32 i = 0; i < count; ++i)
            connect(numberedAction(inputs, S_InputName[i], int(i + 1), false), &QAction::triggered, this,
                    &MyTableWidget::SLT_CurInputSelect);
        if (deviceState.expandInputCount != 0) {
            // The expansion input is numbered by its card, not by its place in the menu: card
            // number 8 is stored as 9, and SLT_CurInputSelect turns it back into 8.
            const quint32 index = deviceState.expandInputCard.inputNumber;
            connect(numberedAction(inputs, S_ExpandInputName[0], int(index + 1), false), &QAction::triggered, this,
                    &MyTableWidget::SLT_CurInputSelect);
        }
        checkRoutedInput(inputs, cell);
    }

    QMenu *outputs = menu->addMenu(SMenu_OutputSelect);
    outputs->setObjectName(QStringLiteral("outputSelect"));
    const quint32 outputCount = qMin(deviceState.outputCount, DeviceLimits::kPorts);
    for (quint32 i = 0; i < outputCount; ++i) {
        // The tick comes from the cell's own record, which names the output; the splice state
        // comes from that output's record.
        QAction *a = numberedAction(outputs, S_OutputName[i], int(i + 1), formCell(cell).cellOutput == i);
        a->setEnabled(!spliced);
        connect(a, &QAction::triggered, this, &MyTableWidget::SLT_CurOutputSelect);
    }
    menu->addSeparator();

    QAction *sync = menu->addAction(SMenu_SyncLock, this, &MyTableWidget::SLT_SyncLock);
    sync->setObjectName(QStringLiteral("syncLock"));
    sync->setCheckable(true);
    sync->setChecked(o.syncLock != 0);
    sync->setEnabled(spliced);

    if (serviceEntriesOffered()) {
        QAction *panel = menu->addAction(SMenu_MultiPanel, this, &MyTableWidget::SLT_MultiPanel);
        panel->setObjectName(QStringLiteral("multiPanel"));
        panel->setEnabled(spliced);
        QMenu *angles = menu->addMenu(SMenu_ScreenAngle);
        angles->setObjectName(QStringLiteral("screenAngle"));
        angles->setEnabled(spliced);
        static const char *const kAngles[] = {"0", "90", "270"};
        for (int n = 0; n < 3; ++n) {
            // The data is the position in the list, not the degrees: "270" stores 2, and
            // screenAngle holds the same kind of number.
            QAction *a = numberedAction(angles, QString::fromLatin1(kAngles[n]), n, o.screenAngle == n);
            a->setEnabled(spliced);
            connect(a, &QAction::triggered, this, &MyTableWidget::SLT_CurScreenAngleSelect);
        }
    }
}

void MyTableWidget::SLT_ShowContextMenu(const QPoint &point)
{
    Q_UNUSED(point);
    // The window system asks again for the menu the right press opened.
    if (cellMenu && !cellMenu->isVisible())
        cellMenu->popup(QCursor::pos());
}

// Works only inside a slot an action triggered. Any other sender, or data that is no number, gives
// -1. Zero is a valid number for the angles, so each caller sets its own lower limit.
int MyTableWidget::senderNumber() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return -1;
    bool ok = false;
    const int n = action->data().toInt(&ok);
    return ok ? n : -1;
}

// ---- grid commands -------------------------------------------------------------

void MyTableWidget::spliceSelectedCells()
{
    CellRange range;
    if (!gridReady || !::bandToCellRange(grid, bandRect, range))
        return;
    QRect frame;
    // The frame is used only on success; a refused splice leaves the drawing as it was.
    if (!spliceCells(layout_, range, sink(), &frame))
        return;
    // Appending keeps the existing indices valid, so the current selection still points at its
    // frame. The new splice is selected only by a later click.
    spliceFrames.append(frame);
    for (quint32 cell : cellsOfRange(grid.columns, range))
        setItemLook(cell, true);
    viewport()->update();
}

void MyTableWidget::cancelSelectedSplice()
{
    if (!hasSelectedSplice())
        return;
    // A copy, not a reference, because the record it comes from is changed by the cancel below.
    const CellRect frame = formOutputOf(clickedCell).spliceFrame;
    // The members and their single-exit frames, before the records forget them.
    QVector<quint32> members;
    for (quint32 i = 0; i < formCellCount(); ++i) {
        const WallCellRecord &o = formOutputOf(i);
        if (o.spliced && sameFrame(toQRect(frame), o.spliceFrame)) {
            members.append(i);
            if (o.singleExit) {
                const int k = indexOfFrame(singleExitFrames, o.singleExitFrame);
                if (k >= 0)
                    singleExitFrames.remove(k);
            }
        }
    }
    // Removing a frame shifts the later indices, so the selection is reset before this method
    // ends.
    spliceFrames.remove(selectedSplice);
    ::cancelSplice(layout_, clickedCell, sink());
    for (quint32 cell : members)
        setItemLook(cell, false);
    viewport()->update();
    selectedSplice = selectedSingleExit = -1;
    emit SGL_EnableBezel(false);
}

void MyTableWidget::cancelAllSplices()
{
    // The frame list is left as it is; setWallGrid empties it right after calling this.
    if (!spliceFrames.isEmpty())
        ::cancelAllSplices(layout_, sink());
    selectedSplice = selectedSingleExit = -1;
    emit SGL_EnableBezel(false);
}

void MyTableWidget::toggleSingleExit()
{
    if (!hasSelectedSplice())
        return;
    // A reference into layout_, so the tests after the toggle see the new state, while the block
    // below still sees the old one.
    WallCellRecord &o = formOutputOf(clickedCell);
    if (o.singleExit) {
        // The old frame is looked up before the toggle, while the record still names it.
        const int k = indexOfFrame(singleExitFrames, o.singleExitFrame);
        if (k >= 0)
            singleExitFrames.remove(k);
        selectedSingleExit = -1;
    }
    if (!::toggleSingleExit(layout_, clickedCell, sink()))
        return;
    if (o.singleExit)
        singleExitFrames.append(toQRect(o.singleExitFrame));
    // A single exit gets the plain look; a cell that rejoins its splice gets the spliced one back.
    setItemLook(clickedCell, !o.singleExit);
    viewport()->update();
}

void MyTableWidget::toggleSpliceSync()
{
    if (hasSelectedSplice())
        ::toggleSpliceSync(layout_, clickedCell, sink());
}

void MyTableWidget::SLT_ScreenSplicing(bool) { spliceSelectedCells(); }

void MyTableWidget::SLT_CancelSplicing(bool) { cancelSelectedSplice(); }

void MyTableWidget::SLT_SingleCancelSplicing(bool) { toggleSingleExit(); }

void MyTableWidget::SLT_SyncLock(bool) { toggleSpliceSync(); }

void MyTableWidget::SLT_CurInputSelect(bool)
{
    const int n = senderNumber();
    // Entries count from 1, so this turns away both 0 and the -1 of an unknown sender. Entry 3
    // selects input 2.
    if (n < 1 || !hasSelectedSplice())
        return;
    selectSpliceInput(layout_, clickedCell, quint32(n - 1), sink());
}

void MyTableWidget::SLT_CurOutputSelect(bool)
{
    const int n = senderNumber();
    // Repeats the menu's rule that a spliced cell keeps its output: changing it would make the
    // cell read another output's record and drop out of its splice.
    if (!gridReady || n < 1 || quint32(n) > DeviceLimits::kPorts || clickedCell >= formCellCount()
        || formOutputOf(clickedCell).spliced)
        return;
    // Sent with the next whole-wall write.
    formCell(clickedCell).cellOutput = quint32(n - 1);
}

void MyTableWidget::SLT_CurScreenAngleSelect(bool)
{
    const int n = senderNumber();
    // The lower limit is 0 here, unlike for inputs and outputs, because 0 is the first angle.
    if (n < 0 || n > 2 || !hasSelectedSplice())
        return;
    setSpliceAngle(layout_, clickedCell, quint32(n), sink());
}

void MyTableWidget::SLT_SetTvWall_Bezel(uint left, uint right, uint top, uint bottom)
{
    if (hasSelectedSplice())
        setSpliceBezel(layout_, clickedCell, left, right, top, bottom, sink());
}

void MyTableWidget::SLT_MultiPanel(bool)
{
    // A new batch is not started while multiPanelBusy is set.
    if (!hasSelectedSplice() || multiPanelBusy)
        return;
    const QVector<quint8> outputs = multiPanelOutputsOf(layout_, clickedCell);
    startMultiPanelBatch(outputs.constData(), quint32(outputs.size()));
}
