/*
 * Builds a page that drives the switcher's I/O lines, relays and serial command rows. Reads and
 * writes are queued towards the device, and the radio buttons take their state from the answers
 * that arrive through peripheralUpdate. The command rows live in parallel lists in which one index
 * means one row, so the lists are filled, cleared and indexed together. A group send goes from
 * SLT_GroupSend into sequence_, and the single-shot timer then takes one step per timeout.
 * Rebuilding the rows or losing the link stops that sequence first, because its steps refer to
 * rows by number.
 */
#include "pages/peripheral/Ui_Peripheral.h"

#include "core/AppPaths.h"
#include "core/FixedTexts.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "link/files/CommandLineFile.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/SwitcherLink.h"
#include "pages/LinkGate.h"

#include <QAction>
#include <QBrush>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <iterator>

namespace {

// Function codes of the peripheral port command.
enum PeripheralFunction : quint8 { SerialLine = 0, IoIn = 1, IoOut = 2, Relay = 3 };
// These go out as the second argument of cmdPeripheralPort, the place where a serial line passes
// its type byte instead.
constexpr quint8 kRead = 0x80;
constexpr quint8 kWrite = 0x00;

constexpr quint32 Right = MyUiLayout::kRightOf;
constexpr quint32 Below = MyUiLayout::kBelow;

// Every widget made in a loop carries its row here; the shared slots read it
// back from their sender.
constexpr char kNumberProperty[] = "number";
// The port an entry of a port list names (cmdline::kAllEntry for "All").
constexpr int kPortRole = Qt::UserRole;

// Pixels. The heads sit at 60 and row r, counted from 0, at 60 + 36 * (r + 1), so the first row
// starts at 96 and the third at 168. sizeCmdGroup relies on the same pitch.
constexpr int kRowHeight = 26;
constexpr int kRowPitch = 36;
constexpr int kHeaderY = 60;
constexpr int kGroupWidth = 1348;
constexpr int kPageMargin = 4;         // right of and below the last widget
const QString kFileFilter = QStringLiteral("Text File(*.txt)");

// Column x and width of a command row, in the group's coordinates; the
// command field gives up a few pixels so that the Delay field clears the
// group's frame.
struct Column { int x; int width; };
// Each column starts two pixels after the one before it ends: 6 + 96 gives 102, and Port starts at
// 104. The last one ends at 1264 + 76 = 1340, inside the group's 1348. Widening one column means
// moving those to its right.
constexpr Column kTypeColumn = {6, 96};
constexpr Column kPortColumn = {104, 56};
constexpr Column kBaudColumn = {162, 80};
constexpr Column kHexColumn = {244, 30};
constexpr Column kCmdColumn = {276, 576};
constexpr Column kSendColumn = {854, 318};
constexpr Column kEditColumn = {1174, 40};
constexpr Column kOrderColumn = {1216, 46};
constexpr Column kDelayColumn = {1264, 76};

// The column heads above the command rows; a language switch re-reads the
// texts through the pointers.
struct ColumnHead { const QString *text; const char *suffix; Column column; Qt::Alignment align; };
// The order matters: buildCmdRows appends one label per entry to headers_, and applyLanguageTexts
// pairs label and entry by index. The Edit column has no head, so this table is one shorter than
// the list of columns.
const ColumnHead kColumnHeads[] = {
    {&S_Peripheral, "", kTypeColumn, Qt::AlignLeft | Qt::AlignVCenter},
    {&S_Port, "", kPortColumn, Qt::AlignLeft | Qt::AlignVCenter},
    {&S_Baudrate, "", kBaudColumn, Qt::AlignLeft | Qt::AlignVCenter},
    {&S_HEX, "", kHexColumn, Qt::AlignLeft | Qt::AlignVCenter},
    {&S_CmdLine, "", kCmdColumn, Qt::AlignLeft | Qt::AlignVCenter},
    {&S_Send, "", kSendColumn, Qt::AlignLeft | Qt::AlignVCenter},
    {&S_Order, "", kOrderColumn, Qt::AlignCenter},
    {&S_Delay, "(ms)", kDelayColumn, Qt::AlignCenter},
};

QString columnHeadText(const ColumnHead &h) { return *h.text + QLatin1String(h.suffix); }

// Queues a one-byte request for the I/O lines or the relays. A read carries 0 as its value; a
// write carries the channel mask, bit 0 for channel 1. The port byte stays 0, since the mask
// addresses the channels.
void queueIo(quint8 readOrWrite, quint8 function, quint8 value)
{
    cmdPeripheralPort(0, readOrWrite, function, &value, 1, 0);
}

// Folder in which both the import and the export dialog open.
QString commandFolder()
{
    return programDirectory() + QStringLiteral("/UserCmdConfig/");
}

} // namespace

Ui_Peripheral::Ui_Peripheral() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Peripheral"));
    buildUi();
}

// Deletes the rows while the lists that point at them still exist. The remaining widgets and the
// timer are children of this page or of its boxes, and Qt deletes them with their parent.
Ui_Peripheral::~Ui_Peripheral()
{
    sendTimer_->stop();
    deleteCmdRows();
}

// Makes one box of four channels with its Read button, and a Write button only if the group is
// writable. Without an anchor the box takes the fixed place at the page's left; otherwise it goes
// to the right of the anchor, which must therefore exist already.
void Ui_Peripheral::buildChannelGroup(ChannelGroup &g, const char *name, QWidget *anchor, bool writable)
{
    g.box = new QGroupBox(this);
    g.box->setObjectName(QLatin1String(name));
    if (anchor)
        MyUiLayout::placeWidget(g.box, anchor, Right, 10, 0, 164, 150);
    else
        MyUiLayout::placeWidget(g.box, nullptr, MyUiLayout::kAbsolute, 10, 4, 164, 150);
    for (int k = 0; k < 4; ++k) {
        g.numbers[k] = new QLabel(g.box);
        g.high[k] = new QRadioButton(g.box);
        g.low[k] = new QRadioButton(g.box);
        g.high[k]->setObjectName(QStringLiteral("%1-High%2").arg(QLatin1String(name)).arg(k + 1));
        g.low[k]->setObjectName(QStringLiteral("%1-Low%2").arg(QLatin1String(name)).arg(k + 1));
        // All eight radio buttons of a box share one parent, and Qt would let only one of them be
        // checked. A button group per channel limits the exclusion to that channel's High and Low.
        g.pairs[k] = new QButtonGroup(g.box);
        g.pairs[k]->setExclusive(true);
        g.pairs[k]->addButton(g.high[k]);
        g.pairs[k]->addButton(g.low[k]);
        MyUiLayout::placeWidget(g.numbers[k], nullptr, MyUiLayout::kAbsolute, 8, 24 + 30 * k, 20, kRowHeight);
        MyUiLayout::placeWidget(g.high[k], g.numbers[k], Right, 4, 0, 64, kRowHeight);
        MyUiLayout::placeWidget(g.low[k], g.high[k], Right, 2, 0, 64, kRowHeight);
        if (!writable) {
            // The input states only show what the switcher reports.
            g.high[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
            g.low[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
            g.high[k]->setFocusPolicy(Qt::NoFocus);
            g.low[k]->setFocusPolicy(Qt::NoFocus);
        }
    }
    // The buttons are children of the page, not of the box, so they can stand below its frame.
    g.read = new QPushButton(this);
    g.read->setObjectName(QStringLiteral("%1-Read").arg(QLatin1String(name)));
    MyUiLayout::placeWidget(g.read, g.box, Below, 0, 4, 64, kRowHeight);
    // For a read-only group g.write is not set here, which is why applyLanguageTexts tests it
    // before use.
    if (writable) {
        g.write = new QPushButton(this);
        g.write->setObjectName(QStringLiteral("%1-Write").arg(QLatin1String(name)));
        MyUiLayout::placeWidget(g.write, g.read, Right, 30, 0, 64, kRowHeight);
    }
}

// Creates everything except the command rows, which come later from buildCmdRows. The order
// follows the placing: each widget is laid out against one that is already placed, so the channel
// groups come before the command group that hangs under the first Read button.
void Ui_Peripheral::buildUi()
{
    buildChannelGroup(ioIn_, "IO-IN", nullptr, false);
    buildChannelGroup(ioOut_, "IO-OUT", ioIn_.box, true);
    buildChannelGroup(relay_, "Relay", ioOut_.box, true);

    cmdGroup_ = new QGroupBox(this);
    cmdGroup_->setObjectName(QStringLiteral("UserCmdLine"));
    MyUiLayout::placeWidget(cmdGroup_, ioIn_.read, Below, 0, 10, kGroupWidth, 82);
    // Gives the group its empty height of 82 and sets the page's minimum size, which placing alone
    // does not do.
    sizeCmdGroup(0);
    lineCountLabel_ = new QLabel(cmdGroup_);
    lineCountCombo_ = new MyComboBox(cmdGroup_);
    lineCountCombo_->setObjectName(QStringLiteral("lineCountCombo"));
    lineCountCombo_->setView(new QListView(lineCountCombo_));
    loopSend_ = new QCheckBox(cmdGroup_);
    loopSend_->setObjectName(QStringLiteral("loopSend"));
    importButton_ = new QPushButton(cmdGroup_);
    importButton_->setObjectName(QStringLiteral("importButton"));
    exportButton_ = new QPushButton(cmdGroup_);
    exportButton_->setObjectName(QStringLiteral("exportButton"));
    noteLabel_ = new QLabel(cmdGroup_);
    noteEdit_ = new QLineEdit(cmdGroup_);
    noteEdit_->setObjectName(QStringLiteral("noteEdit"));
    MyUiLayout::placeWidget(lineCountLabel_, nullptr, MyUiLayout::kAbsolute, 10, 24, 160, kRowHeight);
    MyUiLayout::placeWidget(lineCountCombo_, lineCountLabel_, Right, 0, 0, 50, kRowHeight);
    MyUiLayout::placeWidget(loopSend_, lineCountCombo_, Right, 40, 0, 100, kRowHeight);
    MyUiLayout::placeWidget(importButton_, loopSend_, Right, 40, 0, 120, kRowHeight);
    MyUiLayout::placeWidget(exportButton_, importButton_, Right, 4, 0, 120, kRowHeight);
    MyUiLayout::placeWidget(noteLabel_, exportButton_, Right, 40, 0, 70, kRowHeight);
    MyUiLayout::placeWidget(noteEdit_, noteLabel_, Right, 0, 0, 318, kRowHeight);
    noteLabel_->hide();
    noteEdit_->hide();
    // Escape leaves the note as it was.
    auto *cancelNote = new QAction(noteEdit_);
    cancelNote->setShortcut(Qt::Key_Escape);
    // Limits Escape to the note field while it has the focus, so the key keeps its usual meaning
    // elsewhere on the page.
    cancelNote->setShortcutContext(Qt::WidgetShortcut);
    noteEdit_->addAction(cancelNote);
    connect(cancelNote, &QAction::triggered, this, &Ui_Peripheral::closeNoteEditor);

    sendTimer_ = new QTimer(this);
    sendTimer_->setObjectName(QStringLiteral("groupSendTimer"));
    // One timeout means one step. The next is armed only by the step itself, so each line can have
    // its own pause and a finished sequence simply leaves the timer off.
    sendTimer_->setSingleShot(true);
    connect(sendTimer_, &QTimer::timeout, this, &Ui_Peripheral::SLT_SendTimer_Timeout);

    // Must follow the creation of the widgets above, since their pointers are used without a
    // check. The row lists are still empty at this point and their loops do nothing.
    applyLanguageTexts(true, true);

    connect(ioIn_.read, &QPushButton::clicked, this, &Ui_Peripheral::SLT_IO_IN_Read);
    connect(ioOut_.read, &QPushButton::clicked, this, &Ui_Peripheral::SLT_IO_OUT_Read);
    connect(ioOut_.write, &QPushButton::clicked, this, &Ui_Peripheral::SLT_IO_OUT_Write);
    connect(relay_.read, &QPushButton::clicked, this, &Ui_Peripheral::SLT_Relay_Read);
    connect(relay_.write, &QPushButton::clicked, this, &Ui_Peripheral::SLT_Relay_Write);
    connect(lineCountCombo_, &MyComboBox::SGL_Auto_UpdateComboBox, this, &Ui_Peripheral::SLT_AutoAddCmdNum);
    // The activated signal comes from the operator's choice only, not from setCurrentIndex. Code
    // that changes the count, as applyFileLines does, has to call buildCmdRows itself.
    connect(lineCountCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_Peripheral::SLT_SetCmdLineNum);
    connect(loopSend_, &QCheckBox::clicked, this, &Ui_Peripheral::SLT_LoopSend);
    connect(importButton_, &QPushButton::clicked, this, &Ui_Peripheral::SLT_ConfigImport);
    connect(exportButton_, &QPushButton::clicked, this, &Ui_Peripheral::SLT_ConfigExport);
}

// Sets every text again from the current language; neither argument is used. It runs once from
// buildUi and may run again with rows present, so it changes texts in place and leaves selections,
// commands and notes alone.
void Ui_Peripheral::applyLanguageTexts(bool, bool)
{
    ioIn_.box->setTitle(SgroupBox_IO_IN);
    ioOut_.box->setTitle(SgroupBox_IO_OUT);
    relay_.box->setTitle(SgroupBox_Relay);
    cmdGroup_->setTitle(SgroupBox_UserCmdLine);
    for (ChannelGroup *g : {&ioIn_, &ioOut_, &relay_}) {
        // Relays show the On/Off pair, both I/O groups High/Low. Element 0 belongs to the button
        // that stands for a set bit.
        const QString *pair = g == &relay_ ? S_OnOff : S_HighLow;
        for (int k = 0; k < 4; ++k) {
            g->numbers[k]->setText(QString::number(k + 1));
            g->high[k]->setText(pair[0]);
            g->low[k]->setText(pair[1]);
        }
        g->read->setText(S_ReadWrite[0]);
        if (g->write)
            g->write->setText(S_ReadWrite[1]);
    }
    lineCountLabel_->setText(Slabel_SetCmdLineNum);
    loopSend_->setText(ScheckBox_LoopSend);
    importButton_->setText(S_Import + QLatin1Char(' ') + S_Config);
    exportButton_->setText(S_Export + QLatin1Char(' ') + S_Config);
    noteLabel_->setText(Slabel_EditNote);
    // Rows made before the switch; the Send buttons carry the operator's
    // notes and keep them.
    for (int i = 0; i < headers_.size() && i < int(std::size(kColumnHeads)); ++i)
        headers_.at(i)->setText(columnHeadText(kColumnHeads[i]));
    for (QPushButton *edit : qAsConst(editButtons_))
        edit->setText(S_Edit);
    // Null while no rows exist, because deleteCmdRows resets it.
    if (groupSendButton_)
        groupSendButton_->setText(S_Send);
    // Renaming the entries keeps the current index; clearing and refilling the list would lose the
    // chosen type.
    for (QComboBox *type : qAsConst(typeCombos_))
        for (int k = 0; k < type->count() && k < int(std::size(ScomboBox_Peripheral)); ++k)
            type->setItemText(k, ScomboBox_Peripheral[k]);
    for (int line = 0; line < portCombos_.size(); ++line) {
        QComboBox *port = portCombos_.at(line);
        // Looked up by its data, as the visible text still has the previous language. An empty
        // list, as a row without ports has, gives -1.
        const int all = port->findData(cmdline::kAllEntry, kPortRole);
        if (all >= 0)
            port->setItemText(all, S_All);
        markPortOnDevice(line);
    }
}

// ---- I/O and relays -------------------------------------------------------------

// After identification: IO inputs, IO outputs, then relays. The queue drops
// the reads by itself when no link is up.
void Ui_Peripheral::SLT_ConnectStatus(bool connected)
{
    // Radio buttons can be used only while the link is up. Coming up does no more than that here;
    // the states are filled in by later answers to reads.
    for (ChannelGroup *g : {&ioIn_, &ioOut_, &relay_})
        for (int k = 0; k < 4; ++k)
            for (QRadioButton *b : {g->high[k], g->low[k]})
                if (b)
                    b->setEnabled(connected);
    if (connected)
        return;
    // The levels were the old device's: none is shown until the next read.
    for (ChannelGroup *g : {&ioIn_, &ioOut_, &relay_})
        for (int k = 0; k < 4; ++k) {
            if (!g->pairs[k])
                continue;
            // An exclusive group refuses to uncheck its checked button. The exclusion is lifted
            // just long enough to clear both, then restored so that the next answer again selects
            // one of the two.
            g->pairs[k]->setExclusive(false);
            for (QRadioButton *b : {g->high[k], g->low[k]})
                if (b)
                    b->setChecked(false);
            g->pairs[k]->setExclusive(true);
        }
    // Left running, the sequence would send its lines on whatever link comes
    // up next, without the operator asking.
    const bool looping = loopSend_->isChecked();
    // The tick is read before this and cleared after it, since stopGroupSend does not touch the
    // box. The status line is told only if a loop was ticked, so a plain disconnect stays silent.
    stopGroupSend();
    loopSend_->setChecked(false);
    if (looping)
        emit SGL_StatusLine(SMSG_LoopSendStoppedLinkDown);
}

// Queues three reads, one per group. The answers come back separately through peripheralUpdate, so
// nothing on the page changes here.
void Ui_Peripheral::readAllIoStates()
{
    for (quint8 function : {IoIn, IoOut, Relay}) {
        queueIo(kRead, function, 0);
    }
}

// Spreads a mask over the four channels, bit k to channel k + 1. With 0x05, bits 0 and 2 are set,
// so channels 1 and 3 show High and channels 2 and 4 Low. The upper four bits are ignored.
// Checking one button clears its partner through the pair's exclusive group.
void Ui_Peripheral::showChannelStates(ChannelGroup &g, quint8 mask)
{
    for (int k = 0; k < 4; ++k) {
        if (mask & (1u << k))
            g.high[k]->setChecked(true);
        else
            g.low[k]->setChecked(true);
    }
}

// The reverse of showChannelStates: High on channels 1 and 3 gives 1 + 4 = 0x05. A channel with
// neither button checked, as after a link loss, contributes 0 just like Low.
quint8 Ui_Peripheral::channelMask(const ChannelGroup &g) const
{
    quint8 mask = 0;
    for (int k = 0; k < 4; ++k)
        if (g.high[k]->isChecked())
            mask |= quint8(1u << k);
    return mask;
}

// These three only redraw. The radio buttons have no slot connected, so showing an answer does not
// send a write back.
void Ui_Peripheral::updateIoInStates(quint8 mask) { showChannelStates(ioIn_, mask); }
void Ui_Peripheral::updateIoOutStates(quint8 mask) { showChannelStates(ioOut_, mask); }
void Ui_Peripheral::updateRelayStates(quint8 mask) { showChannelStates(relay_, mask); }

void Ui_Peripheral::SLT_IO_IN_Read()
{
    // Without a link the request is dropped before anything is queued; the page passes itself
    // along for the message. The other read and write slots start the same way.
    if (!switcherLinkUpOrSay(this))
        return;
    queueIo(kRead, IoIn, 0);
}

void Ui_Peripheral::SLT_IO_OUT_Read()
{
    if (!switcherLinkUpOrSay(this))
        return;
    queueIo(kRead, IoOut, 0);
}

// The radio buttons stay as they are: the switcher's answer sets them.
void Ui_Peripheral::SLT_IO_OUT_Write()
{
    if (!switcherLinkUpOrSay(this))
        return;
    // Writes all four channels at once, so a channel the operator did not touch is sent with the
    // state it currently shows.
    queueIo(kWrite, IoOut, channelMask(ioOut_));
}

void Ui_Peripheral::SLT_Relay_Read()
{
    if (!switcherLinkUpOrSay(this))
        return;
    queueIo(kRead, Relay, 0);
}

void Ui_Peripheral::SLT_Relay_Write()
{
    if (!switcherLinkUpOrSay(this))
        return;
    // Same mask layout as the outputs: On stands in the High position and sets the channel's bit.
    queueIo(kWrite, Relay, channelMask(relay_));
}

// ---- Command rows ---------------------------------------------------------------

void Ui_Peripheral::SLT_AutoAddCmdNum()
{
    // Refills the list on the combo box's own request. Clearing sets the index to -1 and the first
    // added item moves it to 0, so the old index is kept here and put back at the end, -1
    // included.
    const int shown = lineCountCombo_->currentIndex();
    lineCountCombo_->clear();
    for (int n = 1; n <= cmdline::kMaxLines; ++n)
        lineCountCombo_->addItem(QString::number(n));
    // The list opens on the count shown, not on "1".
    lineCountCombo_->setCurrentIndex(shown);
}

// Entries count from one and indexes from zero: choosing "3" arrives as index 2 and builds three
// rows. Rows are made anew, so texts typed into the old ones are not carried over.
void Ui_Peripheral::SLT_SetCmdLineNum(int index)
{
    buildCmdRows((index + 1) % 10);
}

// Three lines give 36 * 3 + 154 = 262 pixels. The third row ends at 168 + 26 = 194, which leaves
// 68 below it for the group Send button. Without lines only the top controls remain and 82 is
// enough.
void Ui_Peripheral::sizeCmdGroup(int lines)
{
    cmdGroup_->resize(kGroupWidth, lines > 0 ? kRowPitch * lines + 154 : 82);
    // The page scrolls when the window is smaller than what it shows.
    setMinimumSize(cmdGroup_->geometry().right() + 1 + kPageMargin, cmdGroup_->geometry().bottom() + 1 + kPageMargin);
}

// Deletes the row widgets at once, not through the event loop, so it must not run from a signal of
// one of them. Callers stop the sequence and close the note editor first, as buildCmdRows does.
void Ui_Peripheral::deleteCmdRows()
{
    QList<QWidget *> all;
    for (QLabel *w : headers_) all.append(w);
    for (QComboBox *w : typeCombos_) all.append(w);
    for (QComboBox *w : portCombos_) all.append(w);
    for (QComboBox *w : baudCombos_) all.append(w);
    for (QCheckBox *w : hexBoxes_) all.append(w);
    for (QLineEdit *w : cmdEdits_) all.append(w);
    for (QPushButton *w : sendButtons_) all.append(w);
    for (QPushButton *w : editButtons_) all.append(w);
    for (QLineEdit *w : orderEdits_) all.append(w);
    for (QLineEdit *w : delayEdits_) all.append(w);
    if (groupSendButton_)
        all.append(groupSendButton_);
    for (QWidget *w : all) {
        // Cut the connections to this page first, so that no signal sent during deletion, such as
        // a field losing focus, reaches a slot while the lists still hold deleted pointers.
        w->disconnect(this);
        delete w;
    }
    // Every list is emptied together with the others; a list left over would hold dangling
    // pointers and shift the row indexes of the next build.
    headers_.clear();
    typeCombos_.clear();
    portCombos_.clear();
    baudCombos_.clear();
    hexBoxes_.clear();
    cmdEdits_.clear();
    sendButtons_.clear();
    editButtons_.clear();
    orderEdits_.clear();
    delayEdits_.clear();
    groupSendButton_ = nullptr;
}

// Replaces all rows with the given number of fresh ones, with the count clamped to 0 up to
// kMaxLines. Zero leaves just the top controls. Contents start from defaults, and applyFileLines
// overwrites them afterwards.
void Ui_Peripheral::buildCmdRows(int lines)
{
    lines = qBound(0, lines, cmdline::kMaxLines);
    // The rows the running sequence and the note editor point at go away,
    // and with them a running loop: the tick goes too.
    stopGroupSend();
    loopSend_->setChecked(false);
    closeNoteEditor();
    sizeCmdGroup(lines);
    deleteCmdRows();
    if (lines == 0)
        return;

    for (const ColumnHead &h : kColumnHeads) {
        auto *label = new QLabel(columnHeadText(h), cmdGroup_);
        label->setAlignment(h.align);
        MyUiLayout::placeWidget(label, nullptr, MyUiLayout::kAbsolute, h.column.x, kHeaderY, h.column.width, kRowHeight);
        label->show();
        headers_.append(label);
    }

    for (int row = 0; row < lines; ++row) {
        const int y = kHeaderY + kRowPitch * (row + 1);
        const QString n = QString::number(row);
        // Tags a widget with its zero-based row for rowOf and puts it in its column. The explicit
        // show is needed because a child added to a parent that is already visible stays hidden.
        auto place = [&](QWidget *w, const char *prefix, const Column &c) {
            w->setObjectName(QLatin1String(prefix) + n);
            w->setProperty(kNumberProperty, row);
            MyUiLayout::placeWidget(w, nullptr, MyUiLayout::kAbsolute, c.x, y, c.width, kRowHeight);
            w->show();
        };
        auto *type = new QComboBox(cmdGroup_);
        type->setView(new QListView(type));
        for (const QString &t : ScomboBox_Peripheral)
            type->addItem(t);
        place(type, "Peripheral-Peripheral", kTypeColumn);
        auto *port = new QComboBox(cmdGroup_);
        port->setView(new QListView(port));
        // A new row has no port list; fillPortList enables it once a type with ports is chosen.
        port->setEnabled(false);
        place(port, "Peripheral-Port", kPortColumn);
        auto *baud = new QComboBox(cmdGroup_);
        baud->setView(new QListView(baud));
        baud->addItems(ScomboBox_BaudRate);
        // The last rate in the list is the default.
        baud->setCurrentIndex(ScomboBox_BaudRate.size() - 1);
        place(baud, "Peripheral-Baudrate", kBaudColumn);
        auto *hex = new QCheckBox(cmdGroup_);
        place(hex, "Peripheral-HEX", kHexColumn);
        auto *cmd = new QLineEdit(cmdGroup_);
        place(cmd, "Peripheral-CmdLine", kCmdColumn);
        auto *send = new QPushButton(S_Note + QString::number(row + 1), cmdGroup_);
        place(send, "Peripheral-SingleSend", kSendColumn);
        auto *edit = new QPushButton(S_Edit, cmdGroup_);
        edit->setStyleSheet(QStringLiteral("padding: 0px;"));
        place(edit, "Peripheral-Edit", kEditColumn);
        // Defaults that work untouched: the orders run 1, 2, 3 down the rows, with 1000 ms after
        // each line.
        auto *order = new QLineEdit(QString::number(row + 1), cmdGroup_);
        order->setAlignment(Qt::AlignCenter);
        place(order, "Peripheral-Order", kOrderColumn);
        auto *delay = new QLineEdit(QStringLiteral("1000"), cmdGroup_);
        delay->setAlignment(Qt::AlignCenter);
        place(delay, "Peripheral-Delay", kDelayColumn);

        // The same position in every list, so index i means row i in all of them.
        typeCombos_.append(type);
        portCombos_.append(port);
        baudCombos_.append(baud);
        hexBoxes_.append(hex);
        cmdEdits_.append(cmd);
        sendButtons_.append(send);
        editButtons_.append(edit);
        orderEdits_.append(order);
        delayEdits_.append(delay);

        connect(type, QOverload<int>::of(&QComboBox::activated), this, &Ui_Peripheral::SLT_Peripheral);
        connect(port, QOverload<int>::of(&QComboBox::activated), this, &Ui_Peripheral::SLT_PortChosen);
        connect(send, &QPushButton::clicked, this, &Ui_Peripheral::SLT_SingleSend);
        connect(edit, &QPushButton::clicked, this, &Ui_Peripheral::SLT_Edit);
    }

    groupSendButton_ = new QPushButton(S_Send, cmdGroup_);
    groupSendButton_->setObjectName(QStringLiteral("Peripheral-GroupSend0"));
    // Hangs below the last Delay field, so it needs at least one row; the early return for zero
    // lines guarantees that.
    MyUiLayout::placeWidget(groupSendButton_, delayEdits_.last(), Below, 0, 10, 64, kRowHeight);
    groupSendButton_->show();
    connect(groupSendButton_, &QPushButton::clicked, this, &Ui_Peripheral::SLT_GroupSend);
}

// Finds the row of the widget that sent a signal. A null sender, a widget without the number
// property or a row out of range gives -1, which the functions taking a line reject, so slots can
// pass the result on unchecked.
int Ui_Peripheral::rowOf(QObject *sender) const
{
    if (!sender)
        return -1;
    bool ok = false;
    const int row = sender->property(kNumberProperty).toInt(&ok);
    return ok && row >= 0 && row < lineCount() ? row : -1;
}

// The device's count for the type, capped at kPorts. A type without ports gives 0, and so does an
// index of -1.
quint32 Ui_Peripheral::portCountOf(int typeIndex) const
{
    switch (typeIndex) {
    case cmdline::Input: return qMin(deviceState.inputCount, DeviceLimits::kPorts);
    case cmdline::Output: return qMin(deviceState.outputCount, DeviceLimits::kPorts);
    default: return 0;
    }
}

// Rebuilds a row's port list for a type and selects keepPort. A port the device lacks is still
// added rather than replaced: with 4 ports and keepPort 6 the entries are 1 to 4, All and 6, and 6
// is selected. The row's type combo must already show typeIndex, because markPortOnDevice reads
// the type from there.
void Ui_Peripheral::fillPortList(int line, int typeIndex, quint32 keepPort)
{
    if (line < 0 || line >= lineCount())
        return;
    QComboBox *port = portCombos_.at(line);
    // This type takes no port, so the list is emptied and locked. The marking still runs, to
    // remove a red left from the previous type.
    if (typeIndex == cmdline::Peripheral) {
        port->clear();
        port->setEnabled(false);
        markPortOnDevice(line);
        return;
    }
    if (typeIndex != cmdline::Input && typeIndex != cmdline::Output)
        return;
    const quint32 count = portCountOf(typeIndex);
    port->clear();
    for (quint32 p = 1; p <= count; ++p)
        port->addItem(QString::number(p), p);
    port->addItem(S_All, cmdline::kAllEntry);
    if (keepPort > count)
        port->addItem(QString::number(keepPort), keepPort);
    // The selection comes before the marking, which judges the port that is currently chosen.
    port->setCurrentIndex(port->findData(keepPort, kPortRole));
    port->setEnabled(true);
    markPortOnDevice(line);
}

// Reads the entry's data and not its text, so it does not depend on the language. An empty list
// has no data and counts as All.
quint32 Ui_Peripheral::chosenPort(int line) const
{
    if (line < 0 || line >= lineCount())
        return cmdline::kAllEntry;
    const QVariant data = portCombos_.at(line)->currentData(kPortRole);
    return data.isValid() ? data.toUInt() : cmdline::kAllEntry;
}

// Marks a chosen port beyond the device's count in red and drops other such entries. With 4 ports
// and 6 chosen, 6 stays and turns red; once the operator picks 2, entry 6 is removed. All is
// compared the same way, so kAllEntry must not exceed a port count.
void Ui_Peripheral::markPortOnDevice(int line)
{
    if (line < 0 || line >= lineCount())
        return;
    QComboBox *port = portCombos_.at(line);
    const int type = typeCombos_.at(line)->currentIndex();
    const quint32 count = portCountOf(type);
    const quint32 chosen = chosenPort(line);
    const bool lacking = type != cmdline::Peripheral && chosen > count;
    // Runs from the end, since removing an entry shifts the ones after it.
    for (int k = port->count() - 1; k >= 0; --k) {
        const quint32 p = port->itemData(k, kPortRole).toUInt();
        if (p > count && p != chosen)
            port->removeItem(k);
        else if (p > count)
            port->setItemData(k, QBrush(Qt::red), Qt::ForegroundRole);
    }
    port->setProperty("portOnDevice", !lacking);
    // The item colour affects the opened list, the style sheet the closed box. An empty style
    // sheet and tooltip undo an earlier marking.
    port->setStyleSheet(lacking ? QStringLiteral("QComboBox { color: red; }") : QString());
    port->setToolTip(lacking ? SMSG_PortNotOnDevice : QString());
}

void Ui_Peripheral::SLT_Peripheral(int index)
{
    fillPortList(rowOf(sender()), index);
}

void Ui_Peripheral::SLT_PortChosen()
{
    markPortOnDevice(rowOf(sender()));
}

// Refits the lists to changed port counts. The chosen port is read before the list is cleared and
// then kept: going from 8 ports to 4 with port 6 chosen leaves 6 selected in red, and going back
// to 8 makes it an ordinary entry again.
void Ui_Peripheral::peripheralPortCounts()
{
    for (int line = 0; line < lineCount(); ++line) {
        const int type = typeCombos_.at(line)->currentIndex();
        if (type == cmdline::Input || type == cmdline::Output)
            fillPortList(line, type, chosenPort(line));
    }
}

// ---- Sending ---------------------------------------------------------------------

void Ui_Peripheral::sendCmdLine(int line, quint32 gapMs, bool quiet)
{
    // Checks run from the row's own content to the link: port, then text, then connection. A
    // failure ends the call with nothing queued, and quiet only decides whether the operator is
    // told.
    if (line < 0 || line >= lineCount())
        return;
    const int type = typeCombos_.at(line)->currentIndex();
    // A line that names a port the device lacks is never sent: as "All" it
    // would reach every port.
    const int portByte = cmdline::portByte(type, chosenPort(line), portCountOf(cmdline::Input),
                                           portCountOf(cmdline::Output));
    if (portByte < 0) {
        if (!quiet)
            showMessage(SMSG_PortNotOnDevice, this);
        return;
    }
    QByteArray converted;
    switch (cmdline::convertText(cmdEdits_.at(line)->text(), hexBoxes_.at(line)->isChecked(), converted)) {
    case cmdline::DataCheck::FormatError:
        if (!quiet)
            showMessage(SMSG_Error_DataFormatError, this);
        return;
    case cmdline::DataCheck::Overflow:
        if (!quiet)
            showMessage(SMSG_Error_DataOverflow, this);
        return;
    case cmdline::DataCheck::Ok:
        break;
    }
    // switcherLinkUpOrSay may open a message, so a quiet call asks for the link state alone.
    if (quiet ? !LinkStatus::isConnected() : !switcherLinkUpOrSay(this))
        return;
    // The baud rate travels as its index in the list, with -1 raised to 0. The text was converted
    // above, so it is the row's present content that is sent.
    const QByteArray data = cmdline::commandData(quint8(qMax(0, baudCombos_.at(line)->currentIndex())), converted);
    cmdPeripheralPort(quint8(portByte), cmdline::typeByte(type), SerialLine,
                      reinterpret_cast<const quint8 *>(data.constData()), quint8(data.size()), gapMs);
}

void Ui_Peripheral::SLT_SingleSend()
{
    sendCmdLine(rowOf(sender()), 0);
}

// The smaller of the count selected and the rows that exist. An index of -1 gives 0 lines, so an
// unset selection sends and exports nothing.
int Ui_Peripheral::shownLineCount() const
{
    return qMin(lineCountCombo_->currentIndex() + 1, lineCount());
}

void Ui_Peripheral::setSendMark(quint32 line, bool on)
{
    if (line >= 1 && int(line) <= sendButtons_.size())
        sendButtons_.at(int(line) - 1)->setFlat(on);
}

// Starts the sequence from the beginning, even if one is running. The sending order is fixed here
// from the Order fields; command text and pause are read again when a line's turn comes, so edits
// to those take effect during a run.
void Ui_Peripheral::SLT_GroupSend()
{
    QVector<cmdline::Candidate> lines;
    for (int i = 0; i < shownLineCount(); ++i)
        lines.append({cmdEdits_.at(i)->text(), hexBoxes_.at(i)->isChecked(), orderEdits_.at(i)->text(),
                      delayEdits_.at(i)->text()});
    if (lines.isEmpty() || !switcherLinkUpOrSay(this))
        return;
    // Clears the marks of a run that is being replaced; the new sequence does not know which
    // button was flat.
    for (QPushButton *b : sendButtons_)
        b->setFlat(false);
    sequence_.setLoop(loopSend_->isChecked());
    sequence_.start(cmdline::groupOrder(lines));
    // The first line leaves from the timer's slot, after the click has been handled, so first and
    // later lines take the same path.
    sendTimer_->start(0);
}

void Ui_Peripheral::SLT_SendTimer_Timeout()
{
    sendTimer_->stop();
    // Lines queued earlier have not left yet (a slow serial link): wait a
    // cycle instead of piling more behind them.
    if (SwitcherLink::pendingSends() > 0 && sequence_.running()) {
        sendTimer_->start(int(cmdline::kMinPauseMs));
        return;
    }
    // Only Restart and Send arm the timer again; Idle and Finished leave it stopped, which ends
    // the run.
    const cmdline::GroupSequence::Step s = sequence_.step();
    switch (s.kind) {
    case cmdline::GroupSequence::Step::Idle:
        return;
    case cmdline::GroupSequence::Step::Finished:
        setSendMark(s.previous, false);
        // A loop over no sendable line ends at once: it is not running.
        loopSend_->setChecked(false);
        return;
    // A new round begins through the event loop, so clicks are handled in between and the round
    // cannot recurse.
    case cmdline::GroupSequence::Step::Restart:
        setSendMark(s.previous, false);
        sendTimer_->start(0);
        return;
    case cmdline::GroupSequence::Step::Send:
        break;
    }
    // The step counts lines from 1, the lists from 0. A row that does not exist ends the run, as
    // the timer is not armed again.
    const int row = int(s.line) - 1;
    if (row < 0 || row >= lineCount())
        return;
    setSendMark(s.line, true);
    // A line whose text no longer converts is passed over without a message:
    // a box in the middle of a loop would come back at every turn.
    sendCmdLine(row, 0, true);
    // With a single line in the loop, previous and current are the same button, and clearing it
    // would wipe the mark just set.
    if (s.previous != s.line)
        setSendMark(s.previous, false);
    // The pause follows this line whether or not it was sent, so a refused line still holds its
    // place in the rhythm.
    sendTimer_->start(int(cmdline::pauseAfter(delayEdits_.at(row)->text())));
}

// Ends a run at once and clears every mark, because the position in the sequence is lost with it.
// It uses the Send buttons, so it has to run before they are deleted. Callers clear the loop box
// themselves.
void Ui_Peripheral::stopGroupSend()
{
    sendTimer_->stop();
    sequence_.cancel();
    sequence_.setLoop(false);
    for (QPushButton *b : qAsConst(sendButtons_))
        b->setFlat(false);
}

// Runs on the operator's click only: setChecked does not emit clicked, so the places that clear
// the box in code do not come back here.
void Ui_Peripheral::SLT_LoopSend(bool checked)
{
    // A tick that cannot start the loop goes back, as a refused button
    // changes nothing: a ticked box would read as a loop that is not running.
    // It goes back before the box opens, so the box never stands over it.
    if (checked && !LinkStatus::isConnected()) {
        loopSend_->setChecked(false);
        sequence_.setLoop(false);
        switcherLinkUpOrSay(this);
        return;
    }
    // Unticking leaves the timer armed, so the run is wound up by the coming timeouts and the mark
    // is not cleared here. Ticking starts a fresh group send.
    sequence_.setLoop(checked);
    if (checked)
        SLT_GroupSend();
    else
        sequence_.stopAfterCurrent();
}

// ---- Note editor -----------------------------------------------------------------

void Ui_Peripheral::SLT_Edit()
{
    // One note field serves all rows. It starts with the text of the row's Send button, which is
    // where the note is stored; pressing Edit on another row drops what was typed and loads that
    // row's note.
    const int row = rowOf(sender());
    if (row < 0)
        return;
    noteEdit_->setText(sendButtons_.at(row)->text());
    // Removed before it is made again; pressing Edit twice would otherwise connect twice and run
    // SLT_EditNote twice for one Enter.
    disconnect(noteEdit_, &QLineEdit::returnPressed, nullptr, nullptr);
    connect(noteEdit_, &QLineEdit::returnPressed, this, &Ui_Peripheral::SLT_EditNote);
    noteEdit_->setToolTip(STIPS_EnterKeyFinishInputAndClose);
    noteLabel_->show();
    noteEdit_->show();
    noteEdit_->setFocus();
    noteEditLine_ = quint32(row);
}

// Enter stores the text as the Send button's caption, even when it is empty. The remembered row is
// checked against the present count before it is used.
void Ui_Peripheral::SLT_EditNote()
{
    if (int(noteEditLine_) < lineCount())
        sendButtons_.at(int(noteEditLine_))->setText(noteEdit_->text());
    closeNoteEditor();
}

// Hides the field without storing anything, so it serves Escape, a finished edit and a rebuild
// alike. Calling it while the editor is closed does no harm.
void Ui_Peripheral::closeNoteEditor()
{
    disconnect(noteEdit_, &QLineEdit::returnPressed, nullptr, nullptr);
    noteLabel_->hide();
    noteEdit_->hide();
}

// ---- Command-line files ----------------------------------------------------------

QVector<UserCmdLine> Ui_Peripheral::rowsAsFileLines() const
{
    // Type and baud rate are numbered from 1 in the file and from 0 in the lists: type index 2 is
    // written as 3, and subtracting 1 gives back the index portCountOf expects. Type 1 takes no
    // port and is written with port 0.
    QVector<UserCmdLine> lines;
    for (int i = 0; i < shownLineCount(); ++i) {
        UserCmdLine l;
        l.type = quint32(qMax(0, typeCombos_.at(i)->currentIndex()) + 1);
        l.port = l.type == 1 ? 0 : cmdline::entryToFilePort(chosenPort(i), portCountOf(int(l.type) - 1));
        l.baud = quint32(qMax(0, baudCombos_.at(i)->currentIndex()) + 1);
        l.hex = hexBoxes_.at(i)->isChecked();
        l.command = cmdEdits_.at(i)->text();
        l.note = sendButtons_.at(i)->text();
        l.order = orderEdits_.at(i)->text();
        l.delay = delayEdits_.at(i)->text();
        lines.append(l);
    }
    return lines;
}

void Ui_Peripheral::applyFileLines(const QVector<UserCmdLine> &lines)
{
    // The count list is filled on request and may still be empty, in which case setting an index
    // would select nothing. It is filled first, and the rows are then built explicitly, because
    // setting the index does not emit activated.
    SLT_AutoAddCmdNum();
    lineCountCombo_->setCurrentIndex(lines.size() - 1);
    buildCmdRows(lines.size());
    for (int i = 0; i < lines.size() && i < lineCount(); ++i) {
        const UserCmdLine &l = lines.at(i);
        const int type = int(l.type) - 1;
        // The type goes first: fillPortList ends by marking the port against the type shown in
        // this combo. It is called here because setting the index does not trigger SLT_Peripheral.
        typeCombos_.at(i)->setCurrentIndex(type);
        fillPortList(i, type, cmdline::filePortToEntry(l.port, portCountOf(type)));
        baudCombos_.at(i)->setCurrentIndex(int(l.baud) - 1);
        hexBoxes_.at(i)->setChecked(l.hex);
        cmdEdits_.at(i)->setText(l.command);
        sendButtons_.at(i)->setText(l.note);
        orderEdits_.at(i)->setText(l.order);
        delayEdits_.at(i)->setText(l.delay);
    }
}

void Ui_Peripheral::SLT_ConfigExport()
{
    // An empty path ends the export before any file is touched. Otherwise the shown rows are
    // written, and a failed save displays the text the writer returned.
    const QString path = askSaveFileName(this, QStringLiteral("Save user command file"), commandFolder(), kFileFilter);
    if (path.isEmpty())
        return;
    QString error;
    if (!saveCommandLineFile(path, rowsAsFileLines(), &error))
        showMessage(error, this);
}

void Ui_Peripheral::SLT_ConfigImport()
{
    const QString path = askOpenFileName(this, QStringLiteral("Select user command file"), commandFolder(), kFileFilter);
    if (path.isEmpty())
        return;
    // Lines are loaded into a local list and the rows are replaced only on Ok, so a failed import
    // leaves the page and a running sequence as they were. Of the failures, only DataError brings
    // a message.
    QVector<UserCmdLine> lines;
    switch (loadCommandLineFile(path, deviceState.inputCount, deviceState.outputCount, lines)) {
    case CommandLineFileResult::Ok:
        applyFileLines(lines);
        break;
    case CommandLineFileResult::DataError:
        showMessage(SMSG_FileDataError, this);
        break;
    case CommandLineFileResult::Unreadable:
    case CommandLineFileResult::NoValues:
        break;
    }
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_Peripheral::peripheralUpdate(quint8 group, quint8 mask)
{
    // Answers use the same codes as the requests in queueIo. A group other than these three
    // changes nothing.
    switch (group) {
    case IoIn: updateIoInStates(mask); break;
    case IoOut: updateIoOutStates(mask); break;
    case Relay: updateRelayStates(mask); break;
    default: break;
    }
}
