/*
 * Fills two lists, the device's scenes on the left and the chosen group's on the right, and
 * recalls the right-hand scenes in turn. Edits to the right list go through addPollingRow and
 * removePollingRow, which also update the group in the table shared by the dialogs. While polling
 * runs, a single-shot timer moves the current cell of the right list; that change of cell triggers
 * the recall, and the timer is started again for the next row. Start locks the editing controls,
 * so the row count taken at that moment holds for the run. Stop, a lost link and closing all pass
 * through endPolling, which also withdraws commands still queued. Closing does its work once,
 * whichever path reaches it first.
 */
#include "pages/matrix/Ui_ScenePolling.h"

#include "core/AppPaths.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "pages/LinkGate.h"
#include "pages/matrix/ScenePollingStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyleFactory>
#include <QTableWidget>

namespace {

constexpr int kFrameWidth = 888;
constexpr int kFrameHeight = 608;
constexpr quint32 kAt = MyUiLayout::kAbsolute;
constexpr int kCheckSize = 28;
const QString kFileFilter = QStringLiteral("Bin File(*.bin)");

// The smaller of the two counts keeps list rows within the DeviceLimits::kScenes names that
// layoutName can look up, even if the device reports more scenes.
quint32 knownScenes() { return qMin(deviceState.sceneCount, DeviceLimits::kScenes); }

ScenePollingGroup &groupAt(int index)
{
    // qMax lifts a negative index, such as the -1 that pollingGroupIndex_ starts with, to 0 before
    // the cast; as a quint32, -1 would become 4294967295.
    return scenePollingTable()[size_t(limitIndex(quint32(qMax(index, 0)), DeviceLimits::kScenePollingGroups))];
}

QString layoutName(quint32 scene)
{
    // A scene past the limit gets an empty name instead of an index beyond the array.
    return scene < DeviceLimits::kScenes ? ScomboBox_Layout[scene] : QString();
}

// The tick boxes share one Fusion style, so that they look alike whatever
// style sheet the program runs with.
QStyle *tickStyle()
{
    // Created at the first call and then shared by every tick box. The factory can return null;
    // fillRow then leaves the box with its normal style.
    static QStyle *style = [] {
        QStyle *s = QStyleFactory::create(QStringLiteral("Fusion"));
        // QWidget::setStyle does not take ownership, so the application object is made the owner
        // and deletes the style when it goes.
        if (s)
            s->setParent(qApp);
        return s;
    }();
    return style;
}

QTableWidget *makeTable(QWidget *parent, const char *name)
{
    // Both lists have the same three columns, which the helpers below address by number: 0 the
    // tick box, 1 the scene number counted from 1, 2 the scene name.
    auto *table = named(new QTableWidget(0, 3, parent), name);
    table->setHorizontalHeaderLabels({S_SelectAll, S_Id, S_SceneName});
    table->horizontalHeader()->setMinimumSectionSize(50);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list; Space ticks the current row.
    table->setTabKeyNavigation(false);
    return table;
}

QCheckBox *tickOf(QTableWidget *table, int row)
{
    // The box sits inside a plain holder widget (see fillRow), so it has to be searched for below
    // the cell widget. A row without a cell widget gives null, which isTicked treats as unticked
    // and setTicked ignores.
    QWidget *cell = table->cellWidget(row, 0);
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

bool isTicked(QTableWidget *table, int row)
{
    QCheckBox *box = tickOf(table, row);
    return box && box->isChecked();
}

void setTicked(QTableWidget *table, int row, bool ticked)
{
    if (QCheckBox *box = tickOf(table, row))
        box->setChecked(ticked);
}

QList<int> tickedRows(QTableWidget *table)
{
    // Rows come out in ascending order. SLT_Add relies on this to append scenes in list order, and
    // SLT_Delete to take the topmost ticked row first.
    QList<int> rows;
    for (int r = 0; r < table->rowCount(); ++r)
        if (isTicked(table, r))
            rows.append(r);
    return rows;
}

void setText(QTableWidget *table, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    if (column == 1)
        item->setTextAlignment(Qt::AlignCenter);
    // The table owns the item and deletes the one it replaces, so a cell can be rewritten freely,
    // as moveTickedRow does.
    table->setItem(row, column, item);
}

QString textAt(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// A row with an unticked box and the scene's number and name.
void fillRow(QTableWidget *table, int row, const QString &number, const QString &name)
{
    // The holder lets the layout centre the box; set directly as the cell widget, the box would be
    // stretched over the cell. setCellWidget hands the holder, with the box in it, to the table.
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *box = new QCheckBox(cell);
    box->setFocusPolicy(Qt::NoFocus); // the table takes the keys
    if (QStyle *style = tickStyle())
        box->setStyle(style);
    // Both %1 marks take the same value, giving an indicator of 28 by 28 pixels.
    box->setStyleSheet(QStringLiteral(".QCheckBox {margin:0px;border:0px;} "
                                      ".QCheckBox::indicator {width: %1px; height: %1px;}")
                           .arg(kCheckSize));
    layout->addWidget(box, 0, Qt::AlignCenter);
    table->setCellWidget(row, 0, cell);
    setText(table, row, 1, number);
    setText(table, row, 2, name);
}

void clearRows(QTableWidget *table)
{
    // Headers survive clearContents. If the current cell goes with the rows, currentCellChanged
    // can fire; SLT_SelectCellItem ignores it because the column is then not 2.
    table->clearContents();
    table->setRowCount(0);
}

// Header section 0: ticks every row, or unticks them all when all are ticked.
void toggleAll(QTableWidget *table, int section)
{
    if (section != 0 || table->rowCount() == 0)
        return;
    // With 2 of 3 rows ticked this is false and all 3 end up ticked; with 3 of 3 it is true and
    // all are unticked.
    const bool all = tickedRows(table).size() == table->rowCount();
    for (int r = 0; r < table->rowCount(); ++r)
        setTicked(table, r, !all);
}

QPushButton *placeButton(QWidget *parent, const QString &text, const char *name, int y)
{
    QPushButton *b = makeButton(parent, text, name);
    // The buttons share one column, x 384 to 504, between the left list ending at 364 and the
    // right one starting at 524; y alone varies.
    MyUiLayout::placeWidget(b, nullptr, kAt, 384, y, 120, 26);
    return b;
}

} // namespace

// The origin number marks this dialog's queued commands, so that endPolling can withdraw them by
// it.
Ui_ScenePolling::Ui_ScenePolling(QWidget *parent) : MyFramelessDialog(parent), pollingOrigin_(newCommandOrigin())
{
    setObjectName(QStringLiteral("Ui_ScenePolling"));
    // A dialog opened again starts on the group selected last.
    pollingGroupIndex_ = scenePollingGroupIndex();
    QWidget *form = makePageDialogContent(kFrameWidth, kFrameHeight);

    // Made in reading order, which is also the Tab order.
    sceneTable_ = makeTable(form, "sceneTable");
    MyUiLayout::placeWidget(sceneTable_, nullptr, kAt, 4, 4, 360, 600);
    groupCombo_ = new QComboBox(form);
    groupCombo_->setObjectName(QStringLiteral("groupCombo"));
    groupCombo_->setView(new QListView(groupCombo_));
    MyUiLayout::placeWidget(groupCombo_, nullptr, kAt, 384, 4, 120, 26);
    QPushButton *add = placeButton(form, S_AddDelete[0], "addButton", 50);
    QPushButton *remove = placeButton(form, S_AddDelete[1], "deleteButton", 96);
    QPushButton *up = placeButton(form, S_MoveUpDown[0], "moveUpButton", 142);
    QPushButton *down = placeButton(form, S_MoveUpDown[1], "moveDownButton", 188);
    QPushButton *exportButton = placeButton(form, S_ImportExport[1], "exportButton", 234);
    QPushButton *importButton = placeButton(form, S_ImportExport[0], "importButton", 280);
    auto *timeLabel = new QLabel(QStringLiteral("%1(s)").arg(S_PollingTime), form);
    timeLabel->setAlignment(Qt::AlignCenter);
    MyUiLayout::placeWidget(timeLabel, nullptr, kAt, 384, 346, 120, 26);
    timeEdit_ = new QLineEdit(form);
    timeEdit_->setObjectName(QStringLiteral("timeEdit"));
    timeEdit_->setAlignment(Qt::AlignCenter);
    // This limits typing to digits. The permitted range is tested later, by checkPollingStart when
    // the button is pressed.
    timeEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), timeEdit_));
    MyUiLayout::placeWidget(timeEdit_, nullptr, kAt, 384, 382, 120, 26);
    startStop_ = placeButton(form, S_StartStop[0], "startStopButton", 448);
    QPushButton *minimise = placeButton(form, SpushButton_MinWin, "minimizeButton", 554);
    pollingTable_ = makeTable(form, "pollingTable");
    MyUiLayout::placeWidget(pollingTable_, nullptr, kAt, 524, 4, 360, 600);
    // After the buttons in Tab order, as in reading order of the right half.
    setTabOrder(minimise, pollingTable_);

    // Space is handled in eventFilter, because the tick boxes refuse the focus and the key goes to
    // the table.
    sceneTable_->installEventFilter(this);
    pollingTable_->installEventFilter(this);
    // Start/Stop and minimise are left out, so both stay usable during polling. A new control that
    // edits the group or the right list belongs in here, since a run counts on an unchanged list.
    lockedWhilePolling_ = {sceneTable_, groupCombo_, add, remove, up, down, exportButton, importButton,
                           timeEdit_, pollingTable_};

    connect(sceneTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &Ui_ScenePolling::SLT_SRC_HHeadClicked);
    connect(pollingTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &Ui_ScenePolling::SLT_DES_HHeadClicked);
    // activated fires for the operator's choice and not for changes made in code, so
    // refreshScenePolling can rebuild the box without calling SLT_SelectGroup again.
    connect(groupCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_ScenePolling::SLT_SelectGroup);
    connect(add, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_Add);
    connect(remove, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_Delete);
    connect(up, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_MoveUp);
    connect(down, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_MoveDown);
    connect(exportButton, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_Export);
    connect(importButton, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_Import);
    connect(startStop_, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_StartStop);
    connect(minimise, &QPushButton::clicked, this, &Ui_ScenePolling::SLT_MinWindow);
    // This connection is what recalls scenes during a run: the timer moves the current cell and
    // the slot sends the command.
    connect(pollingTable_, &QTableWidget::currentCellChanged, this, &Ui_ScenePolling::SLT_SelectCellItem);
    pollingTimer_ = new QTimer(this);
    pollingTimer_->setObjectName(QStringLiteral("pollingTimer"));
    // Each shot starts the next one itself, so a changed interval takes effect from the following
    // shot.
    pollingTimer_->setSingleShot(true);
    connect(pollingTimer_, &QTimer::timeout, this, &Ui_ScenePolling::SLT_SendTimer_Timeout);
    // Every way of closing (title bar, Escape) ends in finished.
    connect(this, &QDialog::finished, this, &Ui_ScenePolling::closeScenePolling);

    settlePageDialog(*this, form, Ui_scenepolling_AppName);

    // The groups must be opened before refreshScenePolling reads them. Of the possible results,
    // only a wrong size is reported here.
    if (openScenePollingTable() == ScenePollingFileResult::WrongSize)
        showMessage(SMSG_ImportError_FileSizeError, this);
    refreshScenePolling();
}

Ui_ScenePolling::~Ui_ScenePolling()
{
    // Closing has normally run already; a message box cannot open from here.
    finishScenePolling(false);
}

// ---- the two lists ------------------------------------------------------------------

void Ui_ScenePolling::refreshScenePolling()
{
    // Both lists are rebuilt from nothing, so ticks are lost, and so is an order made with the
    // move buttons.
    const quint32 scenes = knownScenes();
    clearRows(sceneTable_);
    // The rows are created first because fillRow writes into an existing row and adds none.
    sceneTable_->setRowCount(int(scenes));
    for (quint32 s = 0; s < scenes; ++s)
        fillRow(sceneTable_, int(s), QString::number(s + 1), layoutName(s));

    groupCombo_->clear();
    for (quint32 g = 0; g < DeviceLimits::kScenePollingGroups; ++g)
        groupCombo_->addItem(QStringLiteral("%1 %2").arg(S_Group).arg(g + 1));
    // The first addItem already made entry 0 current, so only a higher index needs setting; a
    // negative one is brought to 0 to match.
    if (pollingGroupIndex_ > 0)
        groupCombo_->setCurrentIndex(pollingGroupIndex_);
    else
        pollingGroupIndex_ = 0;
    const ScenePollingGroup &group = groupAt(pollingGroupIndex_);
    timeEdit_->setText(QString::number(group.seconds()));

    // Emptied before the fit test, so that a group which does not fit leaves the right list blank.
    clearRows(pollingTable_);
    // A group naming scenes this device does not have belongs to another
    // device: the whole table is given up.
    if (!groupFitsDevice(group, deviceState.sceneCount)) {
        // This resets every group, not just the selected one. The reference group points into the
        // same table, so its old contents are gone after this line.
        scenePollingTable() = {};
        return;
    }
    // addPollingRow stores each scene in the group as well as listing it, so filling the list also
    // writes to the group.
    for (quint32 s : scenesOfGroup(group, deviceState.sceneCount))
        addPollingRow(s);
}

void Ui_ScenePolling::addPollingRow(quint32 scene)
{
    if (scene >= DeviceLimits::kScenes)
        return;
    // The new row copies its texts from the left list, which must therefore reach this scene. With
    // 8 rows and scene 9, rows 8 and 9 are added, showing the numbers 9 and 10.
    if (int(scene) >= sceneTable_->rowCount()) {
        const int from = sceneTable_->rowCount();
        sceneTable_->setRowCount(int(scene) + 1);
        for (int r = from; r <= int(scene); ++r)
            fillRow(sceneTable_, r, QString::number(r + 1), layoutName(quint32(r)));
    }
    const int row = pollingTable_->rowCount();
    pollingTable_->insertRow(row);
    fillRow(pollingTable_, row, textAt(sceneTable_, int(scene), 1), textAt(sceneTable_, int(scene), 2));
    // A member's slot is the scene and its value the scene plus one, with 0 for no member: scene 4
    // sets members[4] to 5. The group thus records neither the order of the list nor a scene
    // listed twice.
    groupAt(pollingGroupIndex_).members[scene] = quint8(scene + 1);
}

void Ui_ScenePolling::removePollingRow(int row)
{
    // Read before the row is removed, as the text goes with it. An empty or non-numeric text gives
    // 0, and then only the row is dropped.
    const quint32 number = textAt(pollingTable_, row, 1).toUInt();
    pollingTable_->removeRow(row);
    if (number == 0 || number > DeviceLimits::kScenes)
        return;
    // A scene added twice stays in the group while another row lists it.
    for (int r = 0; r < pollingTable_->rowCount(); ++r)
        if (textAt(pollingTable_, r, 1).toUInt() == number)
            return;
    // Numbers count from 1 and slots from 0, so number 5 clears members[4].
    groupAt(pollingGroupIndex_).members[number - 1] = 0;
}

void Ui_ScenePolling::SLT_SRC_HHeadClicked(int section) { toggleAll(sceneTable_, section); }

void Ui_ScenePolling::SLT_DES_HHeadClicked(int section) { toggleAll(pollingTable_, section); }

void Ui_ScenePolling::SLT_SelectGroup(int index)
{
    pollingGroupIndex_ = index;
    // The shared index is what the next dialog opened will start on.
    scenePollingGroupIndex() = index;
    refreshScenePolling();
}

void Ui_ScenePolling::SLT_Add()
{
    const QList<int> ticked = tickedRows(sceneTable_);
    if (ticked.isEmpty()) {
        showMessage(SMSG_AddFailed_NoSelect, this);
        return;
    }
    // Rows already listed count too, duplicates included. With 8 scenes on the device, 6 rows
    // listed and 3 ticked, 9 > 8 refuses the whole addition and nothing is added.
    if (quint32(ticked.size() + pollingTable_->rowCount()) > deviceState.sceneCount) {
        showMessage(QStringLiteral("%1(>%2)").arg(SMSG_AddFailed_OutOfRange).arg(deviceState.sceneCount), this);
        return;
    }
    for (int row : ticked)
        addPollingRow(quint32(row));
}

void Ui_ScenePolling::SLT_Delete()
{
    if (tickedRows(pollingTable_).isEmpty()) {
        showMessage(SMSG_DelFailed_NoSelect, this);
        return;
    }
    // The ticked rows are looked up again after each removal because the rows below move up: with
    // rows 1 and 3 ticked, removing 1 turns 3 into 2. Each pass removes one row, so the loop ends.
    for (QList<int> ticked = tickedRows(pollingTable_); !ticked.isEmpty(); ticked = tickedRows(pollingTable_))
        removePollingRow(ticked.first());
}

void Ui_ScenePolling::moveTickedRow(int step)
{
    const QList<int> ticked = tickedRows(pollingTable_);
    if (ticked.isEmpty()) {
        showMessage(SMSG_MoveFailed_NoSelect, this);
        return;
    }
    if (ticked.size() > 1) {
        showMessage(SMSG_MoveFailed_OnlyOneObject, this);
        return;
    }
    const int row = ticked.first();
    // The step is -1 for up and 1 for down. At either end of the list the move does nothing and
    // gives no message.
    const int other = row + step;
    if (other < 0 || other >= pollingTable_->rowCount())
        return;
    // The group keeps its record: the new order holds for this dialog's
    // polling until the list is refreshed.
    for (int column = 1; column <= 2; ++column) {
        // Only number and name are exchanged; the tick boxes stay in their rows.
        const QString mine = textAt(pollingTable_, row, column);
        setText(pollingTable_, row, column, textAt(pollingTable_, other, column));
        setText(pollingTable_, other, column, mine);
    }
    // The tick follows the moved scene, so pressing the button again moves the same scene one row
    // further.
    setTicked(pollingTable_, row, false);
    setTicked(pollingTable_, other, true);
}

void Ui_ScenePolling::SLT_MoveUp() { moveTickedRow(-1); }

void Ui_ScenePolling::SLT_MoveDown() { moveTickedRow(1); }

// ---- files ---------------------------------------------------------------------------

void Ui_ScenePolling::SLT_Export()
{
    const QString path = askSaveFileName(this, QStringLiteral("Save Scene Polling file"),
                                         programPath(QStringLiteral("/UserScenePollingConfig/")), kFileFilter);
    if (path.isEmpty())
        return;
    QString error;
    // What is written is the table in memory with all its groups, not just the one on show.
    if (!saveScenePollingFile(path, scenePollingTable(), &error))
        showMessage(error, this);
}

void Ui_ScenePolling::SLT_Import()
{
    const QString path = askOpenFileName(this, QStringLiteral("Select Scene Polling file"),
                                         programPath(QStringLiteral("/UserScenePollingConfig/")), kFileFilter);
    if (path.isEmpty())
        return;
    // A refused file leaves the groups as they were.
    switch (loadScenePollingFile(path, scenePollingTable())) {
    case ScenePollingFileResult::Ok:
    // A missing file is passed over without a message.
    case ScenePollingFileResult::Missing:
        break;
    case ScenePollingFileResult::WrongSize:
    case ScenePollingFileResult::Unreadable:
        showMessage(SMSG_ImportError_FileSizeError, this);
        break;
    }
    // Runs after a refused file too, so the lists are rebuilt from the groups in either case.
    refreshScenePolling();
}

// ---- polling ------------------------------------------------------------------------

void Ui_ScenePolling::SLT_StartStop()
{
    // Stopping needs no link; starting would recall scenes nobody receives.
    if (!pollingActive_ && !switcherLinkUpOrSay(this))
        return;
    quint32 seconds = 0;
    // The check runs for Stop as well as Start. The fields it reads are locked during a run, so
    // Stop sees the values that passed at Start.
    switch (checkPollingStart(pollingGroupIndex_, timeEdit_->text(), pollingTable_->rowCount(), &seconds)) {
    case PollingStartCheck::GroupIdError:
        showMessage(SMSG_GroupIdError, this);
        return;
    case PollingStartCheck::PollingTimeError:
        showMessage(QStringLiteral("%1%2~%3").arg(SMSG_PollingTimeError).arg(kPollingSecondsMin).arg(kPollingSecondsMax),
                    this);
        return;
    case PollingStartCheck::PollingItemError:
        showMessage(SMSG_PollingItemError, this);
        return;
    case PollingStartCheck::Ok:
        break;
    }
    // Flipped first, since applyPollingControls and the branch below both go by the new state.
    pollingActive_ = !pollingActive_;
    applyPollingControls();
    // The typed time enters the group here. The timer takes its interval from the group and not
    // from the edit field.
    groupAt(pollingGroupIndex_).setSeconds(seconds);
    if (pollingActive_)
        startPolling();
    else
        endPolling();
}

void Ui_ScenePolling::applyPollingControls()
{
    for (QWidget *w : qAsConst(lockedWhilePolling_))
        w->setEnabled(!pollingActive_);
    // Entry 0 is the idle caption, also set by the constructor, and entry 1 the one shown during a
    // run.
    startStop_->setText(S_StartStop[pollingActive_ ? 1 : 0]);
}

void Ui_ScenePolling::startPolling()
{
    pollingItemCount_ = pollingTable_->rowCount();
    pollingPosition_ = 0;
    firstShot_ = true;
    // A zero delay fires at the next turn of the event loop, so the first scene is recalled at
    // once and not after a full interval.
    pollingTimer_->start(0);
}

void Ui_ScenePolling::endPolling()
{
    // SLT_StartStop has already cleared the flag, but SLT_LinkDown and finishScenePolling have
    // not.
    pollingActive_ = false;
    pollingTimer_->stop();
    // A recall still waiting on the link (a silent device holds every
    // command for its reply time-out) must not reach the device after Stop.
    withdrawSwitcherCommands(pollingOrigin_);
}

void Ui_ScenePolling::SLT_SendTimer_Timeout()
{
    const quint32 seconds = groupAt(pollingGroupIndex_).seconds();
    pollingTimer_->stop();
    // With no items, position 0 is not below count 0 and the shot ends here, which also keeps the
    // modulo further down from dividing by zero.
    if (!pollingActive_ || pollingPosition_ >= pollingItemCount_)
        return;
    const int row = pollingPosition_;
    if (row < pollingTable_->rowCount()) {
        // The first scene of a run is recalled even when its cell is
        // current already (the list was clicked before Start, or an earlier
        // run ended there); later shots recall only when the cell changes.
        const bool already = pollingTable_->currentRow() == row && pollingTable_->currentColumn() == 2;
        // setCurrentCell emits currentCellChanged only for a different cell. A list of one row is
        // therefore recalled on the first shot and not again in that run, because its cell stays
        // current.
        if (already && firstShot_)
            recallRow(row);
        else
            pollingTable_->setCurrentCell(row, 2);
    }
    firstShot_ = false;
    // Wraps round to the top: with 3 items the positions run 0, 1, 2, 0.
    pollingPosition_ = (pollingPosition_ + 1) % pollingItemCount_;
    // Seconds become milliseconds, 5 giving 5000. The cap is applied before the multiplication, so
    // a huge stored value cannot overflow the int.
    pollingTimer_->start(int(qMin(seconds, kPollingSecondsMax)) * 1000);
}

void Ui_ScenePolling::SLT_SelectCellItem(int row, int column, int, int)
{
    // Clicks outside a run recall nothing. Column 2 is the one the timer selects.
    if (!pollingActive_ || column != 2)
        return;
    recallRow(row);
}

void Ui_ScenePolling::recallRow(int row)
{
    // The scene comes from the row's text and not its position, so the order made with the move
    // buttons is the order recalled.
    const quint32 number = textAt(pollingTable_, row, 1).toUInt();
    if (number == 0)
        return;
    // The list counts scenes from 1 and the command from 0. If the recall is not accepted, the
    // read-back is skipped, as there is no new routing to show.
    if (!submitSwitcherCommand(buildLoadScene(number - 1), pollingOrigin_))
        return;
    // The recall switches the device's routes without a word: the grid reads
    // them back.
    submitSwitcherCommand(buildReadRouteTable(), pollingOrigin_);
}

// The timer and pollingActive_ are left alone, so a run goes on while the window is minimised.
void Ui_ScenePolling::SLT_MinWindow() { showMinimized(); }

void Ui_ScenePolling::SLT_LinkDown()
{
    // Left running, the timer would recall scenes on whatever link comes up
    // next, without the operator asking.
    if (!pollingActive_)
        return;
    // Must come before applyPollingControls, which unlocks the controls and restores the Start
    // caption only once pollingActive_ is false.
    endPolling();
    applyPollingControls();
    emit SGL_StatusLine(SMSG_PollingStoppedLinkDown);
}

// ---- closing -------------------------------------------------------------------------

void Ui_ScenePolling::SLT_CloseMyDialog() { closeScenePolling(); }

void Ui_ScenePolling::closeScenePolling() { finishScenePolling(true); }

void Ui_ScenePolling::finishScenePolling(bool reportFailure)
{
    if (closed_)
        return;
    // Set before the work starts, so a second call arriving through finished, closeEvent or the
    // destructor returns at once, even while the message below is open.
    closed_ = true;
    // Polling ends before the lists are emptied, so that a change of current cell during clearing
    // cannot recall a scene.
    endPolling();
    clearRows(sceneTable_);
    clearRows(pollingTable_);
    QString error;
    // The table is closed in every case; reportFailure decides only whether an error is shown.
    if (!closeScenePollingTable(&error) && reportFailure)
        showMessage(error, this);
}

void Ui_ScenePolling::closeEvent(QCloseEvent *event)
{
    // The base class goes first because it may refuse the close; the dialog must then keep its
    // lists and its polling.
    MyFramelessDialog::closeEvent(event);
    // A dialog closed before it was ever shown ends here, not in finished.
    if (event->isAccepted())
        closeScenePolling();
}

bool Ui_ScenePolling::eventFilter(QObject *watched, QEvent *event)
{
    auto *table = qobject_cast<QTableWidget *>(watched);
    if (table && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const int row = table->currentRow();
        // Without a current row, or with the list locked by a run, Space is left to the normal
        // handling.
        if (row >= 0 && table->isEnabled()) {
            setTicked(table, row, !isTicked(table, row));
            // Returning true consumes the key, so the table does not act on Space as well.
            return true;
        }
    }
    return MyFramelessDialog::eventFilter(watched, event);
}
