/*
 * Runs a page on which the operator sets the size of a screen wall and the bezels of a splice,
 * beside a grid widget that holds the layout being edited. The constructor builds the widgets
 * first, because filling captions and lists needs them to exist. A size goes straight to the grid,
 * bezel values reach it by signal, and the grid in turn enables or blanks the bezel fields.
 * Reading only sends a request; the answer arrives through the overridden reply methods, which set
 * the lists or pass the news on to the grid.
 */
#include "pages/wall/Ui_TVWall.h"

#include "core/UiTexts.h"
#include "core/ui/UiLayout.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/LinkStatus.h"
#include "pages/LinkGate.h"
#include "pages/wall/MyTableWidget.h"
#include "pages/wall/WallForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace wallform;

namespace {

constexpr quint32 kMaxSide = 16;   // rows or columns of screens
constexpr quint32 kMaxCells = 256; // entries of the cell-count list
constexpr uint kMaxBezel = 255;    // one byte on the wire

} // namespace

Ui_TVWall::Ui_TVWall() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_TVWall"));
    buildUi();
    applyLanguageTexts(true, false);
}

Ui_TVWall::~Ui_TVWall() = default;

void Ui_TVWall::buildUi()
{
    wallGroup_ = new QGroupBox(this);
    wallGroup_->setObjectName(QStringLiteral("wallGroup"));
    MyUiLayout::placeWidget(wallGroup_, nullptr, MyUiLayout::kAbsolute, 4, 4, 212, 140);
    rowLabel_ = makeLabel(wallGroup_);
    columnLabel_ = makeLabel(wallGroup_);
    availableLabel_ = makeLabel(wallGroup_);
    rowBox_ = makeListBox(wallGroup_, "rowBox");
    columnBox_ = makeListBox(wallGroup_, "columnBox");
    availableBox_ = makeListBox(wallGroup_, "availableBox");
    availableBox_->setEnabled(false);
    writeButton_ = new QPushButton(wallGroup_);
    writeButton_->setObjectName(QStringLiteral("wallWrite"));
    readButton_ = new QPushButton(wallGroup_);
    readButton_->setObjectName(QStringLiteral("wallRead"));
    MyUiLayout::placeWidget(rowLabel_, nullptr, MyUiLayout::kAbsolute, 4, 22, 140, 26);
    MyUiLayout::placeWidget(rowBox_, rowLabel_, Right, 2, 0, 60, 26);
    MyUiLayout::placeWidget(columnLabel_, rowLabel_, Below, 0, 2, 140, 26);
    MyUiLayout::placeWidget(columnBox_, columnLabel_, Right, 2, 0, 60, 26);
    MyUiLayout::placeWidget(availableLabel_, columnLabel_, Below, 0, 2, 140, 26);
    MyUiLayout::placeWidget(availableBox_, availableLabel_, Right, 2, 0, 60, 26);
    MyUiLayout::placeWidget(writeButton_, availableLabel_, Below, 0, 4, 100, 26);
    MyUiLayout::placeWidget(readButton_, writeButton_, Right, 4, 0, 100, 26);

    bezelGroup_ = new QGroupBox(this);
    bezelGroup_->setObjectName(QStringLiteral("bezelGroup"));
    MyUiLayout::placeWidget(bezelGroup_, wallGroup_, Below, 0, 4, 212, 170);
    static const char *const kEdgeNames[4] = {"edgeLeft", "edgeRight", "edgeUp", "edgeBottom"};
    QWidget *anchor = nullptr;
    for (int i = 0; i < 4; ++i) {
        edgeLabels_[i] = makeLabel(bezelGroup_);
        edgeEdits_[i] = new QLineEdit(bezelGroup_);
        edgeEdits_[i]->setObjectName(QLatin1String(kEdgeNames[i]));
        edgeEdits_[i]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), edgeEdits_[i]));
        edgeEdits_[i]->setMaxLength(3);
        edgeEdits_[i]->setEnabled(false);
        if (anchor)
            MyUiLayout::placeWidget(edgeLabels_[i], anchor, Below, 0, 2, 140, 26);
        else
            MyUiLayout::placeWidget(edgeLabels_[i], nullptr, MyUiLayout::kAbsolute, 4, 22, 140, 26);
        MyUiLayout::placeWidget(edgeEdits_[i], edgeLabels_[i], Right, 2, 0, 60, 26);
        anchor = edgeLabels_[i];
    }
    bezelWriteButton_ = new QPushButton(bezelGroup_);
    bezelWriteButton_->setObjectName(QStringLiteral("bezelWrite"));
    bezelWriteButton_->setEnabled(false);
    MyUiLayout::placeWidget(bezelWriteButton_, anchor, Below, 0, 8, 100, 26);

    displayLabel_ = makeLabel(this);
    MyUiLayout::placeWidget(displayLabel_, wallGroup_, Right, 8, 0, 140, 26);
    grid_ = new MyTableWidget(this);
    MyUiLayout::placeWidget(grid_, displayLabel_, Below, 0, 4, 640, 640);

    // QComboBox emits activated for a choice by the user but not for setCurrentIndex, so
    // SLT_ModifyAvailableShow can change these lists without calling itself.
    connect(rowBox_, QOverload<int>::of(&QComboBox::activated), this, &Ui_TVWall::SLT_ModifyAvailableShow);
    connect(columnBox_, QOverload<int>::of(&QComboBox::activated), this, &Ui_TVWall::SLT_ModifyAvailableShow);
    connect(writeButton_, &QPushButton::clicked, this, &Ui_TVWall::SLT_SetTvWallInfo);
    connect(readButton_, &QPushButton::clicked, this, &Ui_TVWall::SLT_ReadTvWallInfo);
    connect(bezelWriteButton_, &QPushButton::clicked, this, &Ui_TVWall::SLT_SetBezelInfo);
    connect(grid_, &MyTableWidget::SGL_EnableBezel, this, &Ui_TVWall::SLT_EnableBezel);
    connect(this, &Ui_TVWall::SGL_UpdateContent_TvWall, grid_, &MyTableWidget::SLT_UpdateContent_TvWall);
    connect(this, &Ui_TVWall::SGL_SetTvWall_Bezel, grid_, &MyTableWidget::SLT_SetTvWall_Bezel);
}

// The lists are refilled in either case; keepContents only decides whether the former choices are
// put back afterwards. The bezel edits are emptied on every call.
void Ui_TVWall::applyLanguageTexts(bool firstTime, bool keepContents)
{
    Q_UNUSED(firstTime);
    wallGroup_->setTitle(SgroupBox_TvWallConfig);
    bezelGroup_->setTitle(SgroupBox_BezelConfig);
    rowLabel_->setText(Slabel_Row);
    columnLabel_->setText(Slabel_Column);
    availableLabel_->setText(Slabel_Available);
    const QString *edges[4] = {&Slabel_EdgeLeft, &Slabel_EdgeRight, &Slabel_EdgeUp, &Slabel_EdgeBottom};
    for (int i = 0; i < 4; ++i) {
        edgeLabels_[i]->setText(*edges[i]);
        edgeEdits_[i]->clear();
    }
    writeButton_->setText(S_ReadWrite[1]);
    readButton_->setText(S_ReadWrite[0]);
    bezelWriteButton_->setText(S_ReadWrite[1]);
    displayLabel_->setText(Slabel_TvWallDisplay);
    // The lists hold numbers only: a language switch keeps what they show.
    const int shown[3] = {rowBox_->currentIndex(), columnBox_->currentIndex(), availableBox_->currentIndex()};
    rowBox_->clear();
    columnBox_->clear();
    availableBox_->clear();
    fillWallCombos();
    if (!keepContents)
        return;
    QComboBox *const boxes[3] = {rowBox_, columnBox_, availableBox_};
    for (int i = 0; i < 3; ++i) {
        // A former index can be -1 or lie beyond a list that has since become shorter; then the
        // first entry stays selected.
        if (shown[i] >= 0 && shown[i] < boxes[i]->count())
            boxes[i]->setCurrentIndex(shown[i]);
    }
}

// Bounds each list by the outputs the device reports, so 36 outputs give 1 to 16 for rows and
// columns and 1 to 36 for the cell count, provided kPorts is no smaller. With no outputs all three
// lists end up empty and their currentIndex is -1. Every refill also selects the first entry.
void Ui_TVWall::fillWallCombos()
{
    const quint32 outputs = qMin(deviceState.outputCount, DeviceLimits::kPorts);
    fillNumbers(rowBox_, qMin(outputs, kMaxSide));
    fillNumbers(columnBox_, qMin(outputs, kMaxSide));
    fillNumbers(availableBox_, qMin(outputs, kMaxCells));
    availableBox_->setEnabled(false);
    const QString *edges[4] = {&Slabel_EdgeLeft, &Slabel_EdgeRight, &Slabel_EdgeUp, &Slabel_EdgeBottom};
    for (int i = 0; i < 4; ++i)
        edgeLabels_[i]->setText(*edges[i]);
}

void Ui_TVWall::SLT_ModifyAvailableShow(int)
{
    // The cell-count list shows rows x columns; a product beyond the outputs
    // sends both lists back to one screen.
    int n = (rowBox_->currentIndex() + 1) * (columnBox_->currentIndex() + 1) - 1;
    // Rows 3 and columns 4 have indices 2 and 3, so n is 3 * 4 - 1 = 11, the entry showing 12.
    // With 9 outputs the list ends at index 8 and both lists drop to 1. Empty lists have index -1,
    // which makes n -1 and also ends here.
    if (n < 0 || n >= availableBox_->count()) {
        if (rowBox_->count() > 0)
            rowBox_->setCurrentIndex(0);
        if (columnBox_->count() > 0)
            columnBox_->setCurrentIndex(0);
        n = 0;
    }
    if (n < availableBox_->count())
        availableBox_->setCurrentIndex(n);
}

void Ui_TVWall::SLT_SetTvWallInfo(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    const int r = rowBox_->currentIndex();
    const int c = columnBox_->currentIndex();
    if (r < 0 || c < 0)
        return;
    grid_->setWallGrid(quint32(r + 1), quint32(c + 1), false);
}

void Ui_TVWall::SLT_ReadTvWallInfo(bool)
{
    if (switcherLinkUpOrSay(this))
        requestTvWall();
}

// The wall reply fills the layout records; the decoder then sets the size
// lists and asks the grid to rebuild itself from them.
void Ui_TVWall::requestTvWall()
{
    cmdReadTvWall();
}

// Takes over a given size. A value that is 0 or larger than its list leaves that list as it was;
// rows and columns are checked separately.
void Ui_TVWall::setWallSize(quint32 rows, quint32 columns)
{
    const quint32 outputs = deviceState.outputCount;
    if (rows >= 1 && outputs >= rows && int(rows) <= rowBox_->count())
        rowBox_->setCurrentIndex(int(rows) - 1);
    if (columns >= 1 && outputs >= columns && int(columns) <= columnBox_->count())
        columnBox_->setCurrentIndex(int(columns) - 1);
    // setCurrentIndex did not trigger the slot, so the cell count is brought up to date here; a
    // product above the outputs sets both lists back to 1.
    SLT_ModifyAvailableShow(0);
}

void Ui_TVWall::SLT_SetBezelInfo(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    uint values[4];
    for (int i = 0; i < 4; ++i) {
        // The validator lets only digits through, at most three.
        const uint v = edgeEdits_[i]->text().toUInt();
        // An empty field converts to 0. An entry of 300 is passed on as 255, and the field is
        // corrected to show the value used.
        values[i] = qMin(v, kMaxBezel);
        if (v > kMaxBezel)
            edgeEdits_[i]->setText(QString::number(kMaxBezel));
    }
    emit SGL_SetTvWall_Bezel(values[0], values[1], values[2], values[3]);
}

void Ui_TVWall::SLT_EnableBezel(bool enabled)
{
    // Without a selected splice there is nothing the values would belong to.
    for (QLineEdit *edit : edgeEdits_) {
        edit->setEnabled(enabled);
        if (!enabled)
            edit->clear();
    }
    bezelWriteButton_->setEnabled(enabled);
}

void Ui_TVWall::SLT_JudgeMutex_MVAndSplicing(unsigned int port)
{
    // A multiview output cannot stay in a splice: take it out as a single exit.
    // The grid's wall: what the operator sees, edits not yet read back included.
    const WallLayout &wall = grid_->layout();
    const quint32 output = qMin(port, DeviceLimits::kPorts - 1);
    // wallCells is read in two ways: here by output number for the splice flags, in the loop by
    // cell position for the output shown there.
    const WallCellRecord &o = wall.wallCells[output];
    // An output that is already a single exit must stop here, since toggleSingleExit below would
    // switch it back. Zero columns would make the division below fail.
    if (!o.spliced || o.singleExit || wall.wallColumns == 0)
        return;
    const quint32 cells = qMin(wall.wallCellCount, DeviceLimits::kWallCells);
    for (quint32 cell = 0; cell < cells; ++cell) {
        if (wall.wallCells[cell].cellOutput != output)
            continue;
        // Cells count row by row: cell 6 of a wall with 4 columns is row 1, column 2, both from 0.
        // The click comes first so that the toggle applies to this cell.
        grid_->SLT_ItemClicked(int(cell / wall.wallColumns), int(cell % wall.wallColumns));
        grid_->toggleSingleExit();
        return;
    }
}

// The refill reads deviceState.outputCount at this moment, so the lists are empty afterwards only
// if that count is already 0.
void Ui_TVWall::SLT_ConnectStatus(bool connected)
{
    if (connected)
        return;
    grid_->clearGrid();
    // The wall size lists offer what the next device has; none until then.
    fillWallCombos();
}

// The flag is kept here for the key check and also handed to the grid. Withdrawing it leaves
// serviceEntriesOn_ as it was.
void Ui_TVWall::setAdminAllowed(bool allowed)
{
    adminAllowed_ = allowed;
    grid_->setServiceEntriesAllowed(allowed);
}

void Ui_TVWall::keyPressEvent(QKeyEvent *event)
{
    // Alt+Q / Alt+E switch the grid's two service entries: administrator
    // only, and only while a link is up.
    if (event->modifiers() == Qt::AltModifier && (event->key() == Qt::Key_Q || event->key() == Qt::Key_E)
        && adminAllowed_ && LinkStatus::isConnected()) {
        // Both keys flip the same flag, so Alt+Q followed by Alt+E ends where it started.
        serviceEntriesOn_ = !serviceEntriesOn_;
        grid_->setServiceEntriesOn(serviceEntriesOn_);
    }
    QWidget::keyPressEvent(event);
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_TVWall::wallUpdateContent() { emit SGL_UpdateContent_TvWall(); }


void Ui_TVWall::wallRoutesChanged() { grid_->SLT_RoutesChanged(); }
