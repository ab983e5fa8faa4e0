/*
 * Runs a page of input and output rows that shows the recorded port states and turns the
 * operator's clicks into switcher commands. A row widget's slot finds its row from the sender,
 * combines it with the page index to get the port, and sends a command for that port. The refresh
 * methods go the other way, copying the port records into the row widgets. Paging moves no
 * widgets: row numbers stay fixed and only the port behind each row changes. New port counts
 * delete and rebuild the rows, so the counts in deviceState must be set before rebuildSignalRows
 * runs.
 */
#include "pages/matrix/Ui_SignalConfig.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/LinkStatus.h"
#include "pages/LinkGate.h"
#include "pages/matrix/SignalRows.h"
#include "pages/matrix/Ui_More.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace signalrows;

namespace {

// With cells 26 high, a pitch of 30 leaves 4 pixels between rows. Row 2, for instance, starts at
// 46 + 2 * 30 = 106.
constexpr int kRowPitch = 30;      // rows are 30 pixels apart
constexpr int kFirstRowY = 46;     // below the column headers
constexpr int kHeaderY = 18;
constexpr int kCellHeight = 26;
constexpr int kGap = 2;

// Every widget made in a loop carries its row here; the shared slots read it
// back from their sender.
constexpr char kRowProperty[] = "row";

// Column widths, left to right.
constexpr int kInputColumns[] = {40, 100, 144, 144, 104, 40, 50};   // port, type, timing x2, audio, bind, Read
constexpr int kOutputColumns[] = {40, 100, 144, 144, 60, 60, 60, 50}; // port, type, timing, format, mute, freeze, black, Read
// The group widths follow from the columns above and must grow with them. The last input column
// starts at 588 and ends at 638, and the last output column starts at 626 and ends at 676, which
// leaves 6 pixels at the right of both groups.
constexpr int kInputGroupWidth = 644;
constexpr int kOutputGroupWidth = 682;


// Adds up the widths and gaps to the left of a column, starting from a margin of 4. Input column 2
// comes to 4 + (40 + 2) + (100 + 2) = 148.
int columnX(const int *widths, int column)
{
    int x = 4;
    for (int i = 0; i < column; ++i)
        x += widths[i] + kGap;
    return x;
}

// Headers and row cells both go through here with the same width table, which keeps them aligned.
// The column must be a valid index of that table, because its width is read as well.
void place(QWidget *w, const int *widths, int column, int y)
{
    // A check box answers clicks on its box only: it is made no wider than
    // the box and set in the middle of its column.
    if (qobject_cast<QCheckBox *>(w)) {
        // Half of the spare width goes to the left of the box: the bind column starts at 546 and
        // is 40 wide, so its box is placed at 546 + (40 - 20) / 2 = 556.
        constexpr int kCheckWidth = 20;
        MyUiLayout::placeWidget(w, nullptr, MyUiLayout::kAbsolute,
                                columnX(widths, column) + (widths[column] - kCheckWidth) / 2, y, kCheckWidth, kCellHeight);
        return;
    }
    MyUiLayout::placeWidget(w, nullptr, MyUiLayout::kAbsolute, columnX(widths, column), y, widths[column], kCellHeight);
}

// The number in an object name is the row, not the port, so a widget keeps its name when the page
// changes and the row shows another port.
QString rowName(const char *prefix, quint32 row)
{
    return QLatin1String(prefix) + QString::number(row);
}

QComboBox *makeCombo(QWidget *parent, const char *prefix, quint32 row)
{
    auto *box = new QComboBox(parent);
    box->setView(new QListView(box));
    box->setObjectName(rowName(prefix, row));
    box->setProperty(kRowProperty, row);
    return box;
}

// Gets no row property, because no slot is connected to it and senderRow has no need to find it.
QLineEdit *makeTiming(QWidget *parent, const char *prefix, quint32 row)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(rowName(prefix, row));
    edit->setEnabled(false); // display only
    return edit;
}

QCheckBox *makeCheck(QWidget *parent, const char *prefix, quint32 row)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(rowName(prefix, row));
    box->setProperty(kRowProperty, row);
    return box;
}

QPushButton *makeRead(QWidget *parent, const char *prefix, quint32 row)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(rowName(prefix, row));
    button->setProperty(kRowProperty, row);
    button->setStyleSheet(QStringLiteral("padding: 0px;"));
    return button;
}

QLabel *makePortLabel(QWidget *parent, const char *prefix, quint32 row)
{
    auto *label = new QLabel(parent);
    label->setObjectName(rowName(prefix, row));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Copies a row's choices into its box: entries with their numbers as data,
// the chosen one and whether it can be changed.
void fillBox(QComboBox *box, const Choices &choices)
{
    // Clearing and refilling moves the current index, but the row slots listen to activated, which
    // Qt emits only for a choice made by the user. Filling a box from the record therefore sends
    // no command.
    box->clear();
    for (int i = 0; i < choices.entries.size(); ++i)
        box->addItem(choices.entries.at(i), choices.values.value(i));
    // A selection beyond the entries becomes -1, which leaves the box without a current entry
    // instead of showing a wrong one. With 3 entries, selected 2 is kept and 3 gives -1.
    box->setCurrentIndex(choices.selected < box->count() ? choices.selected : -1);
    box->setEnabled(choices.enabled);
}

// Programmatic changes do not emit clicked, the signal the row slots use, so showing a reported
// state here is not sent back to the device.
void setChecked(QCheckBox *box, bool on)
{
    if (box->isChecked() != on)
        box->setChecked(on);
}

// The text must be UTF-8, since it is decoded as such. The padding is removed because the arrow
// has a button only 26 pixels wide to fit in.
QPushButton *makeArrow(QWidget *parent, const char *name, const char *text)
{
    QPushButton *button = makeButton(parent, QString::fromUtf8(text), name);
    button->setStyleSheet(QStringLiteral("padding: 0px;"));
    return button;
}

} // namespace

// The row's widgets from left to right, as its columns are laid out.
QList<QWidget *> Ui_SignalConfig::InputRow::widgets() const
{
    // The position in this list is the column index into kInputColumns, so both must keep the same
    // order. Showing, hiding and deleting a row also walk this list: a widget left out would stay
    // behind after a rebuild.
    return {port, type, timing, secondTiming, audio, bind, read};
}

QList<QWidget *> Ui_SignalConfig::OutputRow::widgets() const
{
    // Same rule as for the inputs, here with the eight entries of kOutputColumns.
    return {port, type, timing, format, mute, freeze, black, read};
}

Ui_SignalConfig::Ui_SignalConfig() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_SignalConfig"));
    buildUi();
}

Ui_SignalConfig::~Ui_SignalConfig()
{
    // Runs while the row lists and the group boxes still exist. Each deleted widget leaves its
    // group's list of children, so the groups do not delete it a second time when Qt destroys them
    // later.
    deleteSignalRows();
}

void Ui_SignalConfig::buildUi()
{
    inputGroup = new QGroupBox(this);
    inputGroup->setObjectName(QStringLiteral("inputGroup"));
    outputGroup = new QGroupBox(this);
    outputGroup->setObjectName(QStringLiteral("outputGroup"));
    // One header fewer than there are columns, as the Read column has none. applyLanguageTexts
    // indexes its caption arrays by the number of labels made here, so a header added here needs a
    // caption there.
    for (int c = 0; c < 6; ++c) {
        auto *label = new QLabel(inputGroup);
        label->setAlignment(Qt::AlignCenter);
        place(label, kInputColumns, c, kHeaderY);
        inputHeaders.append(label);
    }
    for (int c = 0; c < 7; ++c) {
        auto *label = new QLabel(outputGroup);
        label->setAlignment(Qt::AlignCenter);
        place(label, kOutputColumns, c, kHeaderY);
        outputHeaders.append(label);
    }
    // The arrows sit above the Read column, where no header is.
    inputUp = makeArrow(inputGroup, "inputUp", "\u2191");
    inputDown = makeArrow(inputGroup, "inputDown", "\u2193");
    outputUp = makeArrow(outputGroup, "outputUp", "\u2191");
    outputDown = makeArrow(outputGroup, "outputDown", "\u2193");
    // The two arrows share the space over the 50 pixel Read column and reach slightly beyond it.
    // For the inputs the column starts at 588, so the arrows cover 586 to 612 and 614 to 640,
    // still inside the group width of 644.
    const int inRead = columnX(kInputColumns, 6);
    const int outRead = columnX(kOutputColumns, 7);
    MyUiLayout::placeWidget(inputUp, nullptr, MyUiLayout::kAbsolute, inRead - 2, kHeaderY - 2, 26, 26);
    MyUiLayout::placeWidget(inputDown, nullptr, MyUiLayout::kAbsolute, inRead + 26, kHeaderY - 2, 26, 26);
    MyUiLayout::placeWidget(outputUp, nullptr, MyUiLayout::kAbsolute, outRead - 2, kHeaderY - 2, 26, 26);
    MyUiLayout::placeWidget(outputDown, nullptr, MyUiLayout::kAbsolute, outRead + 26, kHeaderY - 2, 26, 26);

    readAllInput = new QPushButton(this);
    readAllInput->setObjectName(QStringLiteral("readAllInput"));
    readAllOutput = new QPushButton(this);
    readAllOutput->setObjectName(QStringLiteral("readAllOutput"));
    moreButton = new QPushButton(this);
    moreButton->setObjectName(QStringLiteral("moreButton"));

    connect(inputUp, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_I_Up);
    connect(inputDown, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_I_Down);
    connect(outputUp, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_O_Up);
    connect(outputDown, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_O_Down);
    connect(readAllInput, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_BTN_ReadAllInput);
    connect(readAllOutput, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_BTN_ReadAllOutput);
    connect(moreButton, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_BTN_MoreWin);

    // Until a device identifies itself the page shows 16 ports a side.
    rebuildSignalRows();
    // Comes after the rows are built and keeps them: it sets the captions and refills the existing
    // rows rather than building them twice.
    applyLanguageTexts(true, true);
}

// ---- Texts ------------------------------------------------------------------

void Ui_SignalConfig::applyLanguageTexts(bool firstTime, bool keepContents)
{
    Q_UNUSED(firstTime);
    // The captions are read from the text variables at this moment, so a new language must be
    // loaded into them before this method is called.
    inputGroup->setTitle(SgroupBox_Input);
    outputGroup->setTitle(SgroupBox_Output);
    const QString inputTexts[] = {S_Port, S_InputType, S_InputFormat, S_OutputFormat, S_AudioSelect, S_Bind};
    const QString outputTexts[] = {S_Port, S_OutputType, S_InputFormat, S_OutputFormat, S_AudioMute, S_Freeze, S_Black};
    // The loops run over the labels, not over the arrays, so each array needs at least as many
    // texts as there are headers, in column order.
    for (int c = 0; c < inputHeaders.size(); ++c)
        inputHeaders.at(c)->setText(inputTexts[c]);
    for (int c = 0; c < outputHeaders.size(); ++c)
        outputHeaders.at(c)->setText(outputTexts[c]);
    readAllInput->setText(SpushButton_ReadAllInput);
    readAllOutput->setText(SpushButton_ReadAllOutput);
    moreButton->setText(SpushButton_More);
    // Both branches end in a refresh of both sides, because buildSignalRows finishes with one.
    // That also renews the texts inside the rows, such as the Read captions and the no-signal
    // text. Only the rebuild emits SGL_PortsChanged.
    if (!keepContents)
        rebuildSignalRows();
    else
        refreshSignalPage(true, true);
}

// ---- Building -----------------------------------------------------------------

void Ui_SignalConfig::rebuildSignalRows()
{
    // The signal follows the build, so a receiver that looks at the page already finds the new
    // rows.
    buildSignalRows(deviceState.inputCount, deviceState.outputCount);
    emit SGL_PortsChanged();
}

// Deletes the row widgets at once rather than through deleteLater, so it must not run inside a
// signal emitted by one of them. The same holds for the methods that rebuild the rows. With empty
// lists it only resets the flag.
void Ui_SignalConfig::deleteSignalRows()
{
    for (const InputRow &r : qAsConst(inputRowWidgets)) {
        for (QWidget *w : r.widgets()) {
            // Cut the connections first, so that nothing the widget emits while it is being
            // destroyed can reach a slot that looks up rows in a list holding deleted pointers.
            w->disconnect(this);
            delete w;
        }
    }
    for (const OutputRow &r : qAsConst(outputRowWidgets)) {
        for (QWidget *w : r.widgets()) {
            w->disconnect(this);
            delete w;
        }
    }
    inputRowWidgets.clear();
    outputRowWidgets.clear();
    signalRowsBuilt = false;
}

void Ui_SignalConfig::buildSignalRows(quint32 inputs, quint32 outputs)
{
    // The arguments are limited to the ports the program has room for. This affects only how many
    // rows are built; the counts in deviceState stay as they are.
    inputs = qMin(inputs, DeviceLimits::kPorts);
    outputs = qMin(outputs, DeviceLimits::kPorts);
    deleteSignalRows();

    const quint32 in = rowsBuilt(inputs);
    const quint32 out = rowsBuilt(outputs);
    // The row number r is fixed for the life of these widgets and is what the slots get back from
    // senderRow. Which port the row stands for is decided later from the page index.
    for (quint32 r = 0; r < in; ++r) {
        InputRow row;
        const int y = kFirstRowY + kRowPitch * int(r);
        row.port = makePortLabel(inputGroup, "SignalConfig-Port-I", r);
        row.type = makeCombo(inputGroup, "SignalConfig-InputType-I", r);
        row.timing = makeTiming(inputGroup, "SignalConfig-Timing-I", r);
        row.secondTiming = makeTiming(inputGroup, "SignalConfig-SecondTiming-I", r);
        row.audio = makeCombo(inputGroup, "SignalConfig-AudioSelect-I", r);
        row.bind = makeCheck(inputGroup, "SignalConfig-Bind-I", r);
        row.read = makeRead(inputGroup, "SignalConfig-Read-I", r);
        const QList<QWidget *> cells = row.widgets();
        for (int c = 0; c < cells.size(); ++c)
            place(cells.at(c), kInputColumns, c, y);
        // activated and clicked are chosen over currentIndexChanged and toggled because they
        // report only the operator's actions. With the other signals, each refresh from the record
        // would send its values to the device again.
        connect(row.type, QOverload<int>::of(&QComboBox::activated), this, &Ui_SignalConfig::SLT_I_InputType);
        connect(row.audio, QOverload<int>::of(&QComboBox::activated), this, &Ui_SignalConfig::SLT_I_AudioSelect);
        connect(row.bind, &QCheckBox::clicked, this, &Ui_SignalConfig::SLT_I_Bind);
        connect(row.read, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_I_Read);
        inputRowWidgets.append(row);
    }
    for (quint32 r = 0; r < out; ++r) {
        OutputRow row;
        const int y = kFirstRowY + kRowPitch * int(r);
        row.port = makePortLabel(outputGroup, "SignalConfig-Port-O", r);
        row.type = makeCombo(outputGroup, "SignalConfig-OutputType-O", r);
        row.timing = makeTiming(outputGroup, "SignalConfig-Timing-O", r);
        row.format = makeCombo(outputGroup, "SignalConfig-OutputFormat-O", r);
        row.mute = makeCheck(outputGroup, "SignalConfig-AudioMute-O", r);
        row.freeze = makeCheck(outputGroup, "SignalConfig-Freeze-O", r);
        row.black = makeCheck(outputGroup, "SignalConfig-Black-O", r);
        row.read = makeRead(outputGroup, "SignalConfig-Read-O", r);
        const QList<QWidget *> cells = row.widgets();
        for (int c = 0; c < cells.size(); ++c)
            place(cells.at(c), kOutputColumns, c, y);
        connect(row.type, QOverload<int>::of(&QComboBox::activated), this, &Ui_SignalConfig::SLT_O_OutputType);
        connect(row.format, QOverload<int>::of(&QComboBox::activated), this, &Ui_SignalConfig::SLT_O_OutputFormat);
        connect(row.mute, &QCheckBox::clicked, this, &Ui_SignalConfig::SLT_O_AudioMute);
        connect(row.freeze, &QCheckBox::clicked, this, &Ui_SignalConfig::SLT_O_Freeze);
        connect(row.black, &QCheckBox::clicked, this, &Ui_SignalConfig::SLT_O_Black);
        connect(row.read, &QPushButton::clicked, this, &Ui_SignalConfig::SLT_O_Read);
        outputRowWidgets.append(row);
    }
    // These counts must be set before layoutPage, which derives the group heights from them, and
    // the flag before refreshSignalPage, which returns at once while it is false.
    signalInputRows = in;
    signalOutputRows = out;
    signalRowsBuilt = true;

    clampPages();
    layoutPage();
    refreshSignalPage(true, true);
}

void Ui_SignalConfig::layoutPage()
{
    // The 50 pixels cover the header area above the first row and a little space below the last.
    // With 16 rows the group is 16 * 30 + 50 = 530 high, while the last row runs from 46 + 15 * 30
    // = 496 to 522.
    const int inHeight = int(signalInputRows) * kRowPitch + 50;
    const int outHeight = int(signalOutputRows) * kRowPitch + 50;
    MyUiLayout::placeWidget(inputGroup, nullptr, MyUiLayout::kAbsolute, 4, 4, kInputGroupWidth, inHeight);
    // The order of placement matters from here on: this group is set relative to the input group,
    // and the buttons below use the position this call gives it.
    MyUiLayout::placeWidget(outputGroup, inputGroup, MyUiLayout::kRightOf, 5, 0, kOutputGroupWidth, outHeight);
    // The buttons go under the taller of the two groups. With 16 input rows and 8 output rows that
    // is 4 + 530 + 10 = 544.
    const int below = 4 + qMax(inHeight, outHeight) + 10;
    MyUiLayout::placeWidget(readAllInput, nullptr, MyUiLayout::kAbsolute, 4, below, 120, 26);
    MyUiLayout::placeWidget(readAllOutput, nullptr, MyUiLayout::kAbsolute, outputGroup->x(), below, 120, 26);
    MyUiLayout::placeWidget(moreButton, readAllOutput, MyUiLayout::kRightOf, 10, 0, 100, 26);
    // The arrows depend on the device's port count and not on the rows built, since only the count
    // tells whether there is more than one page. Each side is decided on its own.
    inputUp->setVisible(deviceState.inputCount > kRowsPerPage);
    inputDown->setVisible(deviceState.inputCount > kRowsPerPage);
    outputUp->setVisible(deviceState.outputCount > kRowsPerPage);
    outputDown->setVisible(deviceState.outputCount > kRowsPerPage);

    // Everything placed needs its room: a window smaller than that scrolls
    // the page rather than cut off its edges.
    const QRect used = childrenRect();
    // QRect::right and bottom give the last pixel inside the rectangle, hence the + 1. The 4
    // repeats the margin used at the left and top edges.
    setMinimumSize(used.right() + 1 + 4, used.bottom() + 1 + 4);
}

// The page indexes survive rebuilds, but never beyond the last page of the
// counts of now: a smaller device after a larger one would otherwise show an
// empty page with no way back.
void Ui_SignalConfig::clampPages()
{
    signalInputPage = clampPage(signalInputPage, knownInputs());
    signalOutputPage = clampPage(signalOutputPage, knownOutputs());
}

// ---- Refreshing ------------------------------------------------------------------

int Ui_SignalConfig::inputRowOf(quint32 port) const
{
    // A port that is on another page, or whose row was not built, must not reach the widget list.
    // Callers test for a negative result and then leave the page alone.
    const int row = rowOfPort(port, signalInputPage, knownInputs());
    return row < inputRowWidgets.size() ? row : -1;
}

int Ui_SignalConfig::outputRowOf(quint32 port) const
{
    const int row = rowOfPort(port, signalOutputPage, knownOutputs());
    return row < outputRowWidgets.size() ? row : -1;
}

// Blanks the values but keeps the port number and the Read button, so a row that waits for an
// answer can still be recognised and read again. Nothing is sent, and the port record is not
// touched.
void Ui_SignalConfig::clearInputRow(const InputRow &row)
{
    row.type->clear();
    row.audio->clear();
    row.timing->clear();
    row.secondTiming->clear();
    setChecked(row.bind, false);
}

void Ui_SignalConfig::clearOutputRow(const OutputRow &row)
{
    row.type->clear();
    row.format->clear();
    row.timing->clear();
    setChecked(row.mute, false);
    setChecked(row.freeze, false);
    setChecked(row.black, false);
}

void Ui_SignalConfig::showInputRow(quint32 r, quint32 port)
{
    const InputRow &row = inputRowWidgets.at(int(r));
    // The row may have shown another port until now, so its old values go before the new port's
    // are filled in.
    clearInputRow(row);
    // Ports count from 0 in the code and from 1 on the page: port 0 is shown as 1.
    row.port->setText(QString::number(port + 1));
    row.read->setText(S_ReadWrite[0]);
    // The bind command carries inputs 0..79 only: a box of a later input
    // could show a bind the device was never told.
    row.bind->setEnabled(port < DeviceLimits::kBoundInputs);
    // Needed for rows hidden on a shorter page and for freshly built ones, because Qt keeps a
    // child added to a visible parent hidden until it is shown.
    for (QWidget *w : row.widgets())
        w->show();
    fillPortRow(true, port, r);
}

void Ui_SignalConfig::showOutputRow(quint32 r, quint32 port)
{
    const OutputRow &row = outputRowWidgets.at(int(r));
    clearOutputRow(row);
    row.port->setText(QString::number(port + 1));
    row.read->setText(S_ReadWrite[0]);
    for (QWidget *w : row.widgets())
        w->show();
    fillPortRow(false, port, r);
    // A row that showed another port before keeps no stale state: the
    // format is fixed while the output shows a multiview.
    row.format->setEnabled(!(outputPort(port).flags & OutputPortState::FlagMultiview));
}

void Ui_SignalConfig::refreshSignalPage(bool inputs, bool outputs)
{
    if (!signalRowsBuilt)
        return;
    // The known counts may have shrunk since the last refresh, so the page index is corrected
    // before any port number is worked out from it.
    clampPages();
    if (inputs) {
        // On the last page fewer ports than rows may be left. With 20 inputs the second page has 4
        // to show, so rows 0 to 3 are filled and the remaining ones are cleared and hidden.
        const quint32 shown = rowsShown(knownInputs(), signalInputPage);
        for (int r = 0; r < inputRowWidgets.size(); ++r) {
            const InputRow &row = inputRowWidgets.at(r);
            if (quint32(r) < shown) {
                showInputRow(quint32(r), portOfRow(quint32(r), signalInputPage));
                continue;
            }
            clearInputRow(row);
            for (QWidget *w : row.widgets())
                w->hide();
        }
    }
    if (outputs) {
        const quint32 shown = rowsShown(knownOutputs(), signalOutputPage);
        for (int r = 0; r < outputRowWidgets.size(); ++r) {
            const OutputRow &row = outputRowWidgets.at(r);
            if (quint32(r) < shown) {
                showOutputRow(quint32(r), portOfRow(quint32(r), signalOutputPage));
                continue;
            }
            clearOutputRow(row);
            for (QWidget *w : row.widgets())
                w->hide();
        }
    }
}

// Updates a single port from its record. If the port is not on the current page no row changes;
// its values are read from the record when the operator turns to its page.
void Ui_SignalConfig::refreshPortRow(bool isInput, quint32 port)
{
    if (!signalRowsBuilt)
        return;
    clampPages();
    const int row = isInput ? inputRowOf(port) : outputRowOf(port);
    if (row < 0)
        return;
    if (isInput) {
        showInputRow(quint32(row), port);
    } else {
        showOutputRow(quint32(row), port);
        emit SGL_PortsChanged(); // its board decides the More dialog's lists
    }
}

void Ui_SignalConfig::fillPortRow(bool isInput, quint32 port, quint32 r)
{
    if (isInput) {
        // This method can be called from outside with any row number, so it checks the range
        // itself.
        if (r >= quint32(inputRowWidgets.size()))
            return;
        const InputRow &row = inputRowWidgets.at(int(r));
        const InputPortState &s = inputPort(port);
        // The choices are worked out again at every fill, because they depend on the board kind
        // and the current type, and both can change with a reply.
        fillBox(row.type, inputTypeChoices(s.boardKind, s.inputType));
        row.timing->setText(timingText(s.signalWidth, s.signalHeight, s.signalInterlaced, s.signalRate, S_NoSignal));
        row.secondTiming->setText(
            timingText(s.secondWidth, s.secondHeight, s.secondInterlaced, s.secondRate, S_NoSignal));
        fillBox(row.audio, audioSelectChoices(s.boardKind, s.inputType, s.audioSelect, ScomboBox_I_AudioSelect[0],
                                              ScomboBox_I_AudioSelect[1]));
        setChecked(row.bind, s.bind != 0);
        // The partner's box shows the partner's flag.
        const quint32 partnerRow = r ^ 1u;
        // Flipping the lowest bit pairs rows 0 and 1, 2 and 3 and so on. The check matters when an
        // odd number of rows is built: with 5 rows, row 4 would have row 5 as its partner, which
        // does not exist.
        if (partnerRow < quint32(inputRowWidgets.size()))
            setChecked(inputRowWidgets.at(int(partnerRow)).bind, inputPort(bindPartner(port)).bind != 0);
        return;
    }
    if (r >= quint32(outputRowWidgets.size()))
        return;
    const OutputRow &row = outputRowWidgets.at(int(r));
    const OutputPortState &s = outputPort(port);
    fillBox(row.type, outputTypeChoices(s.boardKind, s.outputType));
    row.timing->setText(timingText(s.signalWidth, s.signalHeight, s.signalInterlaced, s.signalRate, S_NoSignal));
    // fillBox sets the enabled state from the choices, but for this box it depends on the
    // multiview flag, which showOutputRow and updateOutputMultiviewState apply. The state is
    // therefore saved and put back around the fill.
    const bool formatEnabled = row.format->isEnabled();
    fillBox(row.format, outputFormatChoices(s.boardKind, s.outputType, s.formatIndex, S_NoSignal));
    row.format->setEnabled(formatEnabled);
    setChecked(row.mute, s.mute != 0);
    setChecked(row.freeze, s.freeze != 0);
    setChecked(row.black, s.black != 0);
}

void Ui_SignalConfig::refreshBindBoxes()
{
    // The smaller number counts, because the known inputs and the built rows can differ until the
    // next rebuild. Without any rows it is 0 and the loop does nothing.
    const quint32 shown = qMin(rowsShown(knownInputs(), signalInputPage), quint32(inputRowWidgets.size()));
    for (quint32 r = 0; r < shown; ++r)
        setChecked(inputRowWidgets.at(int(r)).bind, inputPort(portOfRow(r, signalInputPage)).bind != 0);
}

// Touches only the one box, so a reply about muting does not disturb the other cells of the row.
// The freeze and black variants work the same way.
void Ui_SignalConfig::refreshMuteBox(quint32 port)
{
    const int r = outputRowOf(port);
    if (r >= 0)
        setChecked(outputRowWidgets.at(r).mute, outputPort(port).mute != 0);
}

void Ui_SignalConfig::refreshFreezeBox(quint32 port)
{
    const int r = outputRowOf(port);
    if (r >= 0)
        setChecked(outputRowWidgets.at(r).freeze, outputPort(port).freeze != 0);
}

void Ui_SignalConfig::refreshBlackBox(quint32 port)
{
    const int r = outputRowOf(port);
    if (r >= 0)
        setChecked(outputRowWidgets.at(r).black, outputPort(port).black != 0);
}

void Ui_SignalConfig::multiviewCardsChanged() { emit SGL_UpdateSelect_MV(); }

void Ui_SignalConfig::updateOutputMultiviewState(bool isInput, quint32 port)
{
    Q_UNUSED(port)
    if (isInput)
        return;
    // An output showing a multiview takes the card's format.
    const quint32 shown = qMin(rowsShown(knownOutputs(), signalOutputPage), quint32(outputRowWidgets.size()));
    // The port argument is not used: all outputs on the page are checked again, so one call brings
    // every visible format box in line with its flag.
    for (quint32 r = 0; r < shown; ++r) {
        const bool multiview = outputPort(portOfRow(r, signalOutputPage)).flags & OutputPortState::FlagMultiview;
        outputRowWidgets.at(int(r)).format->setEnabled(!multiview);
    }
}

// ---- Paging ------------------------------------------------------------------------

void Ui_SignalConfig::SLT_I_Up(bool)
{
    // The index is unsigned, so going below 0 would wrap to a huge number, which clampPages would
    // then turn into the last page. The refresh reads only the records and asks the device for
    // nothing.
    if (signalInputPage > 0)
        --signalInputPage;
    refreshSignalPage(true, false);
}

void Ui_SignalConfig::SLT_I_Down(bool)
{
    // The last page is worked out from the count known now, so the step follows a count that
    // changed since the rows were built.
    if (signalInputPage < lastPage(knownInputs()))
        ++signalInputPage;
    refreshSignalPage(true, false);
}

void Ui_SignalConfig::SLT_O_Up(bool)
{
    if (signalOutputPage > 0)
        --signalOutputPage;
    refreshSignalPage(false, true);
}

void Ui_SignalConfig::SLT_O_Down(bool)
{
    if (signalOutputPage < lastPage(knownOutputs()))
        ++signalOutputPage;
    refreshSignalPage(false, true);
}

// ---- Operator's changes ----------------------------------------------------------

int Ui_SignalConfig::senderRow() const
{
    // sender() is set only while a slot runs in answer to a signal. A direct call of a slot gives
    // -1 here, and so does a sender without the row property, because its empty value does not
    // convert to a number.
    QObject *w = sender();
    if (!w)
        return -1;
    bool ok = false;
    const int row = w->property(kRowProperty).toInt(&ok);
    return ok ? row : -1;
}

void Ui_SignalConfig::SLT_I_InputType(int index)
{
    const int r = senderRow();
    if (r < 0 || r >= inputRowWidgets.size() || index < 0)
        return;
    const quint32 port = portOfRow(quint32(r), signalInputPage);
    // The lists differ between boards, so an entry's position need not be its type number. The
    // number is looked up by the entry's name: if the second entry's name stands for type 5, then
    // 5 is sent and not 1. The position is used only when the name is not known.
    const int named = typeOfName(inputRowWidgets.at(r).type->currentText());
    cmdSetInputType(port, named >= 0 ? quint32(named) : quint32(index));
    const quint32 kind = inputPort(port).boardKind;
    if (kind == 4 || kind == 5)
        cmdReadInputInfo(port); // the audio source follows the type on these boards
}

void Ui_SignalConfig::SLT_O_OutputType(int index)
{
    const int r = senderRow();
    if (r < 0 || r >= outputRowWidgets.size() || index < 0)
        return;
    const quint32 port = portOfRow(quint32(r), signalOutputPage);
    // The type number comes from the name here too, with the position in the list as the fallback.
    const int named = typeOfName(outputRowWidgets.at(r).type->currentText());
    cmdSetOutputType(port, named >= 0 ? quint32(named) : quint32(index));
    const quint32 kind = outputPort(port).boardKind;
    if (kind == 7 || kind == 8)
        cmdReadOutputInfo(port); // the format list follows the type on these boards
}

void Ui_SignalConfig::SLT_O_OutputFormat(int index)
{
    const int r = senderRow();
    if (r < 0 || r >= outputRowWidgets.size() || index < 0)
        return;
    // The "No-Signal" entry only shows that the output has no signal; it is
    // no format the device could take.
    if (outputRowWidgets.at(r).format->itemData(index).toUInt() == kNoSignalFormat)
        return;
    // The position in the list is what is sent, not the number stored with the entry, so the order
    // in which outputFormatChoices lists the formats is part of the command's meaning.
    cmdSetOutputFormat(portOfRow(quint32(r), signalOutputPage), quint32(index));
}

void Ui_SignalConfig::SLT_I_AudioSelect(int index)
{
    const int r = senderRow();
    if (r < 0 || r >= inputRowWidgets.size() || index < 0)
        return;
    cmdSetInputAudioSelect(portOfRow(quint32(r), signalInputPage), quint32(index));
}

void Ui_SignalConfig::SLT_I_Bind(bool checked)
{
    const int r = senderRow();
    if (r < 0 || r >= inputRowWidgets.size())
        return;
    const quint32 port = portOfRow(quint32(r), signalInputPage);
    // showInputRow already disables the box for these inputs. The check also protects the array
    // below, which has no element for them.
    if (port >= DeviceLimits::kBoundInputs)
        return;
    // The device's binds with this change: the record keeps what the device
    // reported until it answers the write.
    InputBinds binds{};
    // The command carries the binds of all these inputs at once, so the unchanged ones must be
    // sent along as last reported, or the write would alter them.
    for (quint32 in = 0; in < DeviceLimits::kBoundInputs; ++in)
        binds[in] = deviceState.inputPortStates[in].bind;
    binds[port] = checked ? 1 : 0;
    const int partnerRow = r ^ 1;
    const quint32 partner = bindPartner(port);
    // The partner changes together with the port: checking row 2 on the first page also checks row
    // 3 and sets both entries to 1. An input without a known partner is changed alone; with 15
    // inputs, index 14 is one, because 15 is not below the count.
    if (partnerRow < inputRowWidgets.size() && partner < knownInputs()) {
        setChecked(inputRowWidgets.at(partnerRow).bind, checked);
        if (partner < DeviceLimits::kBoundInputs)
            binds[partner] = checked ? 1 : 0;
    }
    cmdWriteInputBinds(binds);
}

void Ui_SignalConfig::setOutputSwitch(int r, bool checked, quint32 item)
{
    // Also catches the -1 that senderRow returns when there is no usable sender.
    if (r < 0 || r >= outputRowWidgets.size())
        return;
    const quint32 port = portOfRow(quint32(r), signalOutputPage);
    // The box keeps the operator's choice; the device's answer stores it.
    const quint8 on = checked ? 1 : 0;
    // The item numbers come only from the three slots below, which pass 5, 3 and 7. A value other
    // than 3 and 5 ends in the black command, so a new switch needs its own case.
    switch (item) {
    case 3: cmdSetOutputFreeze(port, on); break;
    case 5: cmdSetOutputAudioMute(port, on); break;
    default: cmdSetOutputBlack(port, on); break;
    }
}

void Ui_SignalConfig::SLT_O_AudioMute(bool checked) { setOutputSwitch(senderRow(), checked, 5); }

void Ui_SignalConfig::SLT_O_Freeze(bool checked) { setOutputSwitch(senderRow(), checked, 3); }

void Ui_SignalConfig::SLT_O_Black(bool checked) { setOutputSwitch(senderRow(), checked, 7); }

// ---- Reading -----------------------------------------------------------------------

void Ui_SignalConfig::SLT_I_Read(bool)
{
    // The link is checked before the row is cleared; otherwise a click without a link would blank
    // values that no answer could bring back.
    if (!switcherLinkUpOrSay(this))
        return;
    const int r = senderRow();
    if (r < 0 || r >= inputRowWidgets.size())
        return;
    const quint32 port = portOfRow(quint32(r), signalInputPage);
    clearInputRow(inputRowWidgets.at(r));
    startPortRead(true, port);
}

void Ui_SignalConfig::SLT_O_Read(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    const int r = senderRow();
    if (r < 0 || r >= outputRowWidgets.size())
        return;
    const quint32 port = portOfRow(quint32(r), signalOutputPage);
    clearOutputRow(outputRowWidgets.at(r));
    startPortRead(false, port);
}

void Ui_SignalConfig::SLT_BTN_ReadAllInput(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    // Only the rows on the page are blanked, while the loop below reads every known input,
    // including those on other pages. With 40 inputs and 16 rows, 16 rows are cleared and 40 reads
    // are requested.
    const quint32 shown = qMin(rowsShown(knownInputs(), signalInputPage), quint32(inputRowWidgets.size()));
    for (quint32 r = 0; r < shown; ++r)
        clearInputRow(inputRowWidgets.at(int(r)));
    startPortsRead(true);
    const quint32 inputs = knownInputs();
    for (quint32 i = 0; i < inputs; ++i) {
        cmdReadInputInfo(i);
    }
}

void Ui_SignalConfig::SLT_BTN_ReadAllOutput(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    // The answers enter the multiview cards again.
    startMultiviewCardsRead();
    // As with the inputs, clearing is limited to the visible rows and reading covers all known
    // outputs.
    const quint32 shown = qMin(rowsShown(knownOutputs(), signalOutputPage), quint32(outputRowWidgets.size()));
    for (quint32 r = 0; r < shown; ++r)
        clearOutputRow(outputRowWidgets.at(int(r)));
    startPortsRead(false);
    const quint32 outputs = knownOutputs();
    for (quint32 o = 0; o < outputs; ++o) {
        cmdReadOutputInfo(o);
    }
}

// The read pass after identification. Each command is followed by the send
// relay so the device answers port by port, in this order: every input, the
// input binds, then every output. The multiview list is emptied first
// because the output answers rebuild it.
void Ui_SignalConfig::readAllPorts()
{
    // Unlike the buttons for reading all ports, this neither checks the link nor blanks the rows,
    // so they keep their contents until they are refreshed.
    const quint32 inputs = knownInputs();
    for (quint32 i = 0; i < inputs; ++i) {
        cmdReadInputInfo(i);
    }
    cmdReadInputBinds();
    startMultiviewCardsRead();
    const quint32 outputs = knownOutputs();
    for (quint32 o = 0; o < outputs; ++o) {
        cmdReadOutputInfo(o);
    }
}

// ---- Further settings ----------------------------------------------------------------

void Ui_SignalConfig::SLT_ConnectStatus(bool connected)
{
    // The device counts were reset before the pages hear of the disconnect.
    if (connected)
        return;
    // Builds the page from the counts already reset, which also emits SGL_PortsChanged.
    // SGL_LinkDown comes afterwards, so open dialogs follow the new port counts first and then
    // drop their values.
    rebuildSignalRows();
    emit SGL_LinkDown();
}

void Ui_SignalConfig::SLT_BTN_MoreWin(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    auto *dialog = new Ui_More();
    // The dialog is created without a parent, so Qt does not delete it together with this page.
    // This connection makes it close when the page is destroyed.
    connect(this, &QObject::destroyed, dialog, &Ui_More::SLT_CloseMyDialog);
    connect(this, &Ui_SignalConfig::SGL_Update_AllBind, dialog, &Ui_More::SLT_Update_AllBind);
    connect(this, &Ui_SignalConfig::SGL_Update_ReportOn, dialog, &Ui_More::SLT_Update_ReportOn);
    connect(this, &Ui_SignalConfig::SGL_Update_IR, dialog, &Ui_More::SLT_Update_IR);
    connect(this, &Ui_SignalConfig::SGL_Update_NAdd1Backup, dialog, &Ui_More::SLT_Update_NAdd1Backup);
    connect(this, &Ui_SignalConfig::SGL_Update_OutputRotate, dialog, &Ui_More::SLT_Update_OutputRotate);
    connect(this, &Ui_SignalConfig::SGL_Update_UserResolution, dialog, &Ui_More::SLT_Update_UserResolution);
    connect(this, &Ui_SignalConfig::SGL_Update_OutputMode, dialog, &Ui_More::SLT_Update_OutputMode);
    // The one connection that runs the other way: the dialog's signal is passed on as this page's
    // own, so listeners can connect to the page without knowing the dialog.
    connect(dialog, &Ui_More::SGL_JudgeMutex_MVAndSplicing, this, &Ui_SignalConfig::SGL_JudgeMutex_MVAndSplicing);
    connect(this, &Ui_SignalConfig::SGL_LinkDown, dialog, &Ui_More::SLT_LinkDown);
    connect(this, &Ui_SignalConfig::SGL_PortsChanged, dialog, &Ui_More::SLT_PortsChanged);
    openPageDialog(*dialog);
    // Comes last, so that the connections above are in place before the first reply to these reads
    // can arrive.
    dialog->readMoreSettings();
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_SignalConfig::signalAllBind() { emit SGL_Update_AllBind(); }

void Ui_SignalConfig::signalReportOn() { emit SGL_Update_ReportOn(); }

void Ui_SignalConfig::signalIr() { emit SGL_Update_IR(); }

void Ui_SignalConfig::signalNAdd1Backup() { emit SGL_Update_NAdd1Backup(); }

// The values are only passed on and not kept by the page, so a dialog opened later does not get
// them from here. The two methods below do the same.
void Ui_SignalConfig::signalOutputRotate(quint32 port, quint32 rotation)
{
    emit SGL_Update_OutputRotate(port, rotation);
}

void Ui_SignalConfig::signalUserResolution(quint32 port, quint32 width, quint32 height)
{
    emit SGL_Update_UserResolution(port, width, height);
}

void Ui_SignalConfig::signalOutputMode(quint32 port, quint32 mode)
{
    emit SGL_Update_OutputMode(port, mode);
}
