#pragma once

#include "pages/wall/model/RgbaColor.h"
#include "pages/wall/model/SpliceGeometry.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTableWidget>
#include <QVector>

#include <QMenu>

// The splicing grid of the "TV Wall" tab: one cell per screen of the wall,
// row by row, each showing one switcher output. It draws the splices and the
// screens taken out of them, lets the operator mark cells with a selection
// band, and offers the wall commands in its context menu.
//
// The arithmetic and what each command does to the wall records live in the
// splice model (pages/wall/model); this class keeps the wall as its own form
// (what the device last reported of it, with the operator's changes on top),
// what it draws (the frame lists, the selection, the band), and hands each
// command the model emits to its builder with the form's values (queueing
// it wakes the link). The device record (wallLayout) is never
// written here: a wall reply replaces the form with it, and every route-table
// reply (a switch made anywhere, a scene, a reset) its routes.
class MyTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit MyTableWidget(QWidget *parent);
    ~MyTableWidget() override;

    // Builds rows x columns cells over the viewport. keep false first cancels
    // every splice on the switcher and gives cell i output i; keep true lays
    // the cells over the records as they are (after a wall reply). Nothing
    // happens for an empty size or a viewport too small for the cells.
    void setWallGrid(quint32 rows, quint32 columns, bool keep);
    // The link went down: no cells, no frames, no selection, no menu.
    void clearGrid();
    void rebuildSpliceFrames();
    void loadGridColors();

    int cellAtPoint(int x, int y);
    bool bandToCellRange(quint32 &firstRow, quint32 &lastRow, quint32 &firstColumn, quint32 &lastColumn) const;
    void showCellToolTip(quint32 cell);
    void buildCellMenu(quint32 cell);

    void spliceSelectedCells();
    void cancelSelectedSplice();
    void cancelAllSplices();
    void toggleSingleExit();
    void toggleSpliceSync();

    // The service entries (multi-panel, screen angle) are offered only while
    // the operator switched them on (Alt+Q / Alt+E on the page, for the
    // session) and this is allowed (the administrator's account).
    void setServiceEntriesAllowed(bool allowed) { serviceEntriesAllowed = allowed; }
    void setServiceEntriesOn(bool on) { serviceEntriesOn = on; }
    bool serviceEntriesOffered() const { return serviceEntriesOn && serviceEntriesAllowed; }

    // What the grid shows, for the page and for tests.
    bool isGridReady() const { return gridReady; }
    // The wall as the grid holds it.
    const WallLayout &layout() const { return layout_; }
    quint32 clickedCellIndex() const { return clickedCell; }
    int selectedSpliceIndex() const { return selectedSplice; }
    const QVector<QRect> &spliceFrameList() const { return spliceFrames; }
    const QVector<QRect> &singleExitFrameList() const { return singleExitFrames; }
    QRect selectionBand() const { return bandRect; }
    bool selectionBandHidden() const { return bandHidden; }
    QMenu *contextMenu() const { return cellMenu; }

signals:
    void SGL_EnableBezel(bool enabled);

public slots:
    void SLT_ItemClicked(int row, int column);
    void SLT_ShowContextMenu(const QPoint &point);
    void SLT_UpdateContent_TvWall();
    // The device reported its route table: the form takes the routes, and a
    // tool tip or menu on show says what the device now routes.
    void SLT_RoutesChanged();

    void SLT_ScreenSplicing(bool checked);
    void SLT_CancelSplicing(bool checked);
    void SLT_SingleCancelSplicing(bool checked);
    void SLT_CurInputSelect(bool checked);
    void SLT_CurOutputSelect(bool checked);
    void SLT_SyncLock(bool checked);
    void SLT_MultiPanel(bool checked);
    void SLT_CurScreenAngleSelect(bool checked);
    void SLT_SetTvWall_Bezel(uint left, uint right, uint top, uint bottom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Hands one command of the model to its builder.
    void submit(const WallCommand &command);
    WallCommandSink sink();
    QPoint clampToViewport(const QPoint &p) const;
    void judgeBand(bool updateRect);
    void setItemLook(quint32 cell, bool spliced);
    void dropMenu();
    QString cellToolTip(quint32 cell) const;
    // Ticks the entry of the input the cell's output is routed to.
    void checkRoutedInput(QMenu *inputs, quint32 cell) const;
    // The number an action of the sender carries, or -1.
    int senderNumber() const;
    // The selected splice still belongs to the clicked cell's output.
    bool hasSelectedSplice() const;
    WallCellRecord &formCell(quint32 index);
    // The record of the output shown in a cell.
    WallCellRecord &formOutputOf(quint32 cell);
    const WallCellRecord &formOutputOf(quint32 cell) const;
    quint32 formCellCount() const;
    // The routes of the form become the ones the device last reported.
    void takeReportedRoutes();

    WallLayout layout_{};
    bool gridReady = false;
    WallGrid grid;
    QPointer<QMenu> cellMenu;
    quint32 menuCell = 0;
    QString shownToolTip;
    QPoint dragStart, dragCurrent;
    bool dragging = false;
    QRect bandRect;
    bool bandHidden = false;
    QVector<QRect> spliceFrames;
    QVector<QRect> singleExitFrames;
    int selectedSplice = -1;
    int selectedSingleExit = -1;
    QVector<QTableWidgetItem *> cellItems;
    quint32 clickedCell = 0;
    bool serviceEntriesAllowed = false;
    bool serviceEntriesOn = false;

    QColor defaultBg, defaultFg, splicingBg, splicingFg;
    QColor frameColor, frameHighlight, singleExitColor, singleExitHighlight;
};
