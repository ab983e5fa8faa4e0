/*
 * Builds the fixed-position dialog of further output settings and turns each press or pick into a
 * switcher command. Commands and results are separate: a slot sends and returns, and the
 * SLT_Update slots later set the widgets, from deviceState for the device-wide switches and from
 * their arguments for a single output. Replies about an output are compared with the port picked
 * at that moment, so a late answer for another port is dropped. The lists depend on the device's
 * port counts and board kinds, so SLT_PortsChanged has to run before the port, rotation, pattern
 * and mode boxes offer anything. After a lost link SLT_LinkDown blanks the reported values, and
 * readMoreSettings asks for them again.
 */
#include "pages/matrix/Ui_More.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "pages/LinkGate.h"
#include "pages/matrix/SignalRows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace signalrows;

namespace {

constexpr int kContentWidth = 382;
// Rows are 34 apart (10, 44, 78 up to 214), which leaves 8 between rows of 26. The three groups
// are 76 high and also 8 apart, at 248, 332 and 416, so the last ends at 492, 12 above the bottom
// edge. A new row means moving everything below it and raising this height.
constexpr int kContentHeight = 504;
constexpr int kButtonWidth = 110;
constexpr int kRowHeight = 26;
// The button pair is centred: 71 + 110 ends at 181, the right button starts 20 later at 201 and
// ends at 311, which leaves 71 of the 382 on the right. Changing the content or button width means
// working out both positions again.
constexpr int kLeftButtonX = 71;
constexpr int kRightButtonX = 201;


QPushButton *placeButton(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    QPushButton *button = makeButton(parent, text, name);
    MyUiLayout::placeWidget(button, nullptr, MyUiLayout::kAbsolute, x, y, kButtonWidth, kRowHeight);
    return button;
}

QComboBox *placeBox(QWidget *parent, const char *name, int x, int y, int w)
{
    QComboBox *box = makeListBox(parent, name);
    MyUiLayout::placeWidget(box, nullptr, MyUiLayout::kAbsolute, x, y, w, kRowHeight);
    return box;
}

QLabel *placeLabel(QWidget *parent, const QString &text, int x, int y, int w, Qt::Alignment alignment)
{
    QLabel *label = makeLabel(parent, nullptr, alignment);
    label->setText(text);
    MyUiLayout::placeWidget(label, nullptr, MyUiLayout::kAbsolute, x, y, w, kRowHeight);
    return label;
}

QLineEdit *placeNumberEdit(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *edit = makeNamed<QLineEdit>(parent, name);
    edit->setMaxLength(4);
    // The validator is a child of the edit and is deleted with it. It takes digits only, so the
    // text is either empty or a number from 0 to 9999, and toUInt in SLT_WriteRes cannot overflow.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), edit));
    MyUiLayout::placeWidget(edit, nullptr, MyUiLayout::kAbsolute, x, y, w, kRowHeight);
    return edit;
}

// The current state shows as the flat button of its pair.
void showPair(QPushButton *on, QPushButton *off, bool state)
{
    on->setFlat(state);
    off->setFlat(!state);
}

} // namespace

// The order matters here: all boxes exist before SLT_PortsChanged fills them, and they are filled
// before their signals are connected.
Ui_More::Ui_More(QWidget *parent) : MyFramelessDialog(parent)
{
    setObjectName(QStringLiteral("Ui_More"));
    QWidget *page = makePageDialogContent(kContentWidth, kContentHeight);

    allBindOn = placeButton(page, "allBindOn", SpushButton_AllBindOn, kLeftButtonX, 10);
    allBindOff = placeButton(page, "allBindOff", SpushButton_AllBindOff, kRightButtonX, 10);
    reportOn = placeButton(page, "reportOn", SpushButton_ReportOn, kLeftButtonX, 44);
    reportOff = placeButton(page, "reportOff", SpushButton_ReportOff, kRightButtonX, 44);
    irOn = placeButton(page, "irOn", SpushButton_IR_On, kLeftButtonX, 78);
    irOff = placeButton(page, "irOff", SpushButton_IR_Off, kRightButtonX, 78);

    // Starting 40 further left with a width of 150, the label spans 31 to 181 and ends where the
    // left button column ends.
    placeLabel(page, Slabel_NAdd1_Backup, kLeftButtonX - 40, 112, 150, Qt::AlignRight | Qt::AlignVCenter);
    backupBox = placeBox(page, "backupBox", kRightButtonX, 112, kButtonWidth);
    nAdd1On = placeButton(page, "nAdd1On", SpushButton_NAdd1_On, kLeftButtonX, 146);
    nAdd1Off = placeButton(page, "nAdd1Off", SpushButton_NAdd1_Off, kRightButtonX, 146);

    placeLabel(page, Slabel_InputNoSignal_OutputMode, 4, 180, 220, Qt::AlignRight | Qt::AlignVCenter);
    inputNoSignalBox = placeBox(page, "inputNoSignalBox", 228, 180, 150);
    placeLabel(page, Slabel_OutputNoSignal_OutputMode, 4, 214, 220, Qt::AlignRight | Qt::AlignVCenter);
    outputNoSignalBox = placeBox(page, "outputNoSignalBox", 228, 214, 150);
    // The position of an entry is the mode number sent to the device, so these texts must stay in
    // the order of the device's values.
    for (int i = 0; i < 3; ++i) {
        inputNoSignalBox->addItem(ScomboBox_InputNoSignal_OutputMode[i]);
        outputNoSignalBox->addItem(ScomboBox_OutputNoSignal_OutputMode[i]);
    }

    // Output: port, rotation, test pattern.
    auto *outputGroup = new QGroupBox(SgroupBox_Output, page);
    outputGroup->setObjectName(QStringLiteral("outputGroup"));
    MyUiLayout::placeWidget(outputGroup, nullptr, MyUiLayout::kAbsolute, (kContentWidth - 274) / 2, 248, 274, 76);
    placeLabel(outputGroup, S_Port, 6, 18, 84, Qt::AlignCenter);
    placeLabel(outputGroup, S_Rotate, 95, 18, 84, Qt::AlignCenter);
    placeLabel(outputGroup, S_TestPattern, 184, 18, 84, Qt::AlignCenter);
    portBox = placeBox(outputGroup, "portBox", 6, 44, 84);
    rotateBox = placeBox(outputGroup, "rotateBox", 95, 44, 84);
    patternBox = placeBox(outputGroup, "patternBox", 184, 44, 84);

    // User-defined resolution of one output.
    resolutionGroup = new QGroupBox(SgroupBox_UserDefineResolution, page);
    resolutionGroup->setObjectName(QStringLiteral("resolutionGroup"));
    MyUiLayout::placeWidget(resolutionGroup, nullptr, MyUiLayout::kAbsolute, (kContentWidth - 354) / 2, 332, 354, 76);
    placeLabel(resolutionGroup, S_Port, 6, 18, 64, Qt::AlignCenter);
    placeLabel(resolutionGroup, Slabel_HWidth, 74, 18, 64, Qt::AlignCenter);
    placeLabel(resolutionGroup, Slabel_VHeight, 142, 18, 64, Qt::AlignCenter);
    resPortBox = placeBox(resolutionGroup, "resPortBox", 6, 44, 64);
    widthEdit = placeNumberEdit(resolutionGroup, "widthEdit", 74, 44, 64);
    heightEdit = placeNumberEdit(resolutionGroup, "heightEdit", 142, 44, 64);
    writeRes = new QPushButton(S_ReadWrite[1], resolutionGroup);
    writeRes->setObjectName(QStringLiteral("writeRes"));
    MyUiLayout::placeWidget(writeRes, nullptr, MyUiLayout::kAbsolute, 212, 44, 64, kRowHeight);
    readRes = new QPushButton(S_ReadWrite[0], resolutionGroup);
    readRes->setObjectName(QStringLiteral("readRes"));
    MyUiLayout::placeWidget(readRes, nullptr, MyUiLayout::kAbsolute, 282, 44, 64, kRowHeight);

    // Normal or multiview mode of a group of four outputs.
    auto *multiviewGroup = new QGroupBox(SgroupBox_MultiviewConfig, page);
    multiviewGroup->setObjectName(QStringLiteral("multiviewGroup"));
    MyUiLayout::placeWidget(multiviewGroup, nullptr, MyUiLayout::kAbsolute, (kContentWidth - 192) / 2, 416, 192, 76);
    placeLabel(multiviewGroup, S_Port, 6, 18, 84, Qt::AlignCenter);
    placeLabel(multiviewGroup, Slabel_OutputMode, 98, 18, 88, Qt::AlignCenter);
    mvPortBox = placeBox(multiviewGroup, "mvPortBox", 6, 44, 84);
    modeBox = placeBox(multiviewGroup, "modeBox", 98, 44, 88);
    // A device may already be known when the dialog is made, so the lists are filled here without
    // waiting for the next change of ports. Without a device this call returns at once and the
    // port lists stay empty.
    SLT_PortsChanged();

    connect(allBindOn, &QPushButton::clicked, this, &Ui_More::SLT_BTN_AllBindOn);
    connect(allBindOff, &QPushButton::clicked, this, &Ui_More::SLT_BTN_AllBindOff);
    connect(reportOn, &QPushButton::clicked, this, &Ui_More::SLT_BTN_ReportOn);
    connect(reportOff, &QPushButton::clicked, this, &Ui_More::SLT_BTN_ReportOff);
    connect(irOn, &QPushButton::clicked, this, &Ui_More::SLT_BTN_IR_On);
    connect(irOff, &QPushButton::clicked, this, &Ui_More::SLT_BTN_IR_Off);
    connect(nAdd1On, &QPushButton::clicked, this, &Ui_More::SLT_BTN_NAdd1_On);
    connect(nAdd1Off, &QPushButton::clicked, this, &Ui_More::SLT_BTN_NAdd1_Off);
    // The lists that change the device go back to their entry when a pick
    // is refused for want of a link.
    for (QComboBox *box : {backupBox, inputNoSignalBox, outputNoSignalBox, rotateBox, patternBox, modeBox})
        rememberShownEntry(box);
    // Qt emits activated only for a pick by the user, not for setCurrentIndex. The reply slots can
    // therefore move a box without sending the value back to the device as a new command. It also
    // fires when the shown entry is picked again, which makes picking the same port a way to read
    // it anew. QOverload selects the int form where Qt also has one with the text.
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    connect(backupBox, activated, this, &Ui_More::SLT_NAdd1_Backup);
    connect(inputNoSignalBox, activated, this, &Ui_More::SLT_InputNoSignal_OutputMode);
    connect(outputNoSignalBox, activated, this, &Ui_More::SLT_OutputNoSignal_OutputMode);
    connect(portBox, activated, this, &Ui_More::SLT_Output_Port);
    connect(rotateBox, activated, this, &Ui_More::SLT_Output_Rotate);
    connect(patternBox, activated, this, &Ui_More::SLT_Output_TestPattern);
    connect(resPortBox, activated, this, &Ui_More::SLT_Output_ResPort);
    connect(mvPortBox, activated, this, &Ui_More::SLT_Output_MVPort);
    connect(modeBox, activated, this, &Ui_More::SLT_Output_OutputMode);
    connect(writeRes, &QPushButton::clicked, this, &Ui_More::SLT_WriteRes);
    // The output list reads the resolution silently when picked; only the
    // button tells the operator that no link is up.
    connect(readRes, &QPushButton::clicked, this, [this] {
        if (switcherLinkUpOrSay(this))
            SLT_ReadRes();
    });
    // Enter in a size field writes it, as the Write button beside it would.
    connect(widthEdit, &QLineEdit::returnPressed, this, &Ui_More::SLT_WriteRes);
    // QLineEdit holds back returnPressed while its validator does not accept the text, so Enter in
    // an empty field sends nothing, whereas the Write button sends that field as 0.
    connect(heightEdit, &QLineEdit::returnPressed, this, &Ui_More::SLT_WriteRes);

    settlePageDialog(*this, page, Ui_More_AppName);
}

void Ui_More::SLT_CloseMyDialog()
{
}

// ---- Choices -----------------------------------------------------------------

quint32 Ui_More::chosenOutput() const
{
    // The entry's position is the output number, counted from 0. An empty box has index -1, which
    // becomes output 0, so callers always get a usable number but cannot tell from it that nothing
    // is picked.
    return quint32(qMax(portBox->currentIndex(), 0));
}

quint32 Ui_More::resolutionOutput() const
{
    // The resolution group has its own port box, so this output can differ from chosenOutput;
    // replies about a resolution must be compared with this one.
    return quint32(qMax(resPortBox->currentIndex(), 0));
}

// This list holds just the first port of each multiview group, so the position says nothing about
// the output and the text is parsed instead. With entries 1 and 9, picking the second gives output
// 8, not 1.
int Ui_More::multiviewOutput() const
{
    if (mvPortBox->count() == 0)
        return -1;
    bool ok = false;
    const int number = mvPortBox->currentText().toInt(&ok);
    return ok && number >= 1 ? number - 1 : -1;
}

void Ui_More::SLT_PortsChanged()
{
    // Without a device the lists stay as they were: a pick is then refused
    // for want of a link and taken back. The next device brings its ports.
    if (knownInputs() == 0 && knownOutputs() == 0)
        return;
    // A pick stays where the device has that port.
    setEntriesKeepingPick(backupBox, portNumbers(knownInputs()));
    setEntriesKeepingPick(portBox, portNumbers(knownOutputs()));
    setEntriesKeepingPick(resPortBox, portNumbers(knownOutputs()));

    // Outputs are taken in groups of four, and the board kind of the first one decides for the
    // group. With 8 outputs where only outputs 4 to 7 sit on a multiview board, o = 0 is skipped
    // and o = 4 adds the single entry 5.
    const quint32 outputs = knownOutputs();
    QStringList groups;
    for (quint32 o = 0; o < outputs; o += 4) {
        if (isMultiviewBoard(outputPort(o).boardKind))
            groups << QString::number(o + 1);
    }
    setEntriesKeepingPick(mvPortBox, groups);
    // The mode box has either both modes or no entry at all; SLT_Update_OutputMode relies on this
    // when it tests for a count of 2.
    setEntriesKeepingPick(modeBox, groups.isEmpty() ? QStringList() : QStringList{ScomboBox_OutputMode[0], ScomboBox_OutputMode[1]});
    mvPortBox->setEnabled(!groups.isEmpty());
    modeBox->setEnabled(!groups.isEmpty());

    // This slot also runs when some other port reports its board, so the rotation and pattern
    // lists are remade only when the picked output's kind differs from the one they were made for.
    // Otherwise each such report would reset the shown rotation and pattern.
    if (outputPort(chosenOutput()).boardKind != choicesKind_)
        fillOutputChoices(chosenOutput());
}

// Refills both lists for the board kind of the output. The kind is noted before the early return
// below, so that a board without patterns also counts as done and is not refilled at each change
// of ports.
void Ui_More::fillOutputChoices(quint32 output)
{
    const quint32 kind = outputPort(output).boardKind;
    choicesKind_ = kind;
    rotateBox->clear();
    const QStringList rotations = rotationChoices(kind);
    rotateBox->addItems(rotations);
    rotateBox->setEnabled(!rotations.isEmpty());

    patternBox->clear();
    const int patterns = testPatternCount(kind);
    // A negative count means the board has no test pattern function and the box is left empty and
    // disabled. A count of 0 still gives an enabled box with the off entry alone.
    if (patterns < 0) {
        patternBox->setEnabled(false);
        return;
    }
    patternBox->addItem(S_OnOff[1]);
    // With 3 patterns the box holds off, 1, 2, 3; picking the entry 3 sends pattern 2, since the
    // device counts from 0.
    for (int n = 1; n <= patterns; ++n)
        patternBox->addItem(QString::number(n));
    patternBox->setEnabled(true);
}

// ---- Device switches ------------------------------------------------------------

// The dialog stays open when the link goes down: its buttons then say so.
void Ui_More::sendSwitch(bool (*command)(quint32), quint32 on)
{
    // The command comes in as a function pointer so that all eight switch slots share this one
    // link check. The buttons are not touched here: the pair changes when the matching SLT_Update
    // slot runs.
    if (!switcherLinkUpOrSay(this))
        return;
    command(on);
}

void Ui_More::SLT_BTN_AllBindOn(bool) { sendSwitch(cmdSetAllBind, 1); }
void Ui_More::SLT_BTN_AllBindOff(bool) { sendSwitch(cmdSetAllBind, 0); }
void Ui_More::SLT_BTN_ReportOn(bool) { sendSwitch(cmdSetReport, 1); }
void Ui_More::SLT_BTN_ReportOff(bool) { sendSwitch(cmdSetReport, 0); }
void Ui_More::SLT_BTN_IR_On(bool) { sendSwitch(cmdSetIrSwitch, 1); }
void Ui_More::SLT_BTN_IR_Off(bool) { sendSwitch(cmdSetIrSwitch, 0); }
void Ui_More::SLT_BTN_NAdd1_On(bool) { sendSwitch(cmdSetNPlus1, 1); }
void Ui_More::SLT_BTN_NAdd1_Off(bool) { sendSwitch(cmdSetNPlus1, 0); }

void Ui_More::SLT_NAdd1_Backup(int index)
{
    // A negative index ends the slot before the link is looked at, because there is no pick to
    // take back.
    if (index < 0 || !switcherLinkUpOrTakeBack(backupBox, this))
        return;
    cmdSetNPlus1Backup(quint32(index));
}

void Ui_More::SLT_InputNoSignal_OutputMode(int index)
{
    if (index < 0 || !switcherLinkUpOrTakeBack(inputNoSignalBox, this))
        return;
    // The first argument selects the side: 1 for inputs without a signal, 0 for outputs without a
    // signal.
    cmdSetNoSignalMode(1, quint32(index));
}

void Ui_More::SLT_OutputNoSignal_OutputMode(int index)
{
    if (index < 0 || !switcherLinkUpOrTakeBack(outputNoSignalBox, this))
        return;
    cmdSetNoSignalMode(0, quint32(index));
}

// ---- One output ----------------------------------------------------------------

void Ui_More::SLT_Output_Port(int index)
{
    // Picking a port changes nothing on the device, so the pick stands even without a link.
    if (index < 0)
        return;
    // The lists must fit the new port before its rotation arrives, because SLT_Update_OutputRotate
    // drops a value beyond the end of the list.
    fillOutputChoices(quint32(index));
    cmdReadOutputRotate(quint32(index));
}

void Ui_More::SLT_Output_Rotate(int index)
{
    if (index < 0 || !switcherLinkUpOrTakeBack(rotateBox, this))
        return;
    cmdSetOutputRotate(chosenOutput(), quint32(index));
}

// Entry 0 switches the pattern off; entry n shows pattern n - 1.
void Ui_More::SLT_Output_TestPattern(int index)
{
    if (index < 0 || !switcherLinkUpOrTakeBack(patternBox, this))
        return;
    if (index == 0)
        cmdSetOutputTestPattern(chosenOutput(), 0, 0);
    else
        cmdSetOutputTestPattern(chosenOutput(), quint32(index - 1), 1);
}

void Ui_More::SLT_Output_ResPort(int)
{
    SLT_ReadRes();
}

void Ui_More::SLT_ReadRes()
{
    cmdReadOutputResolution(resolutionOutput());
}

void Ui_More::SLT_WriteRes()
{
    if (!switcherLinkUpOrSay(this))
        return;
    // The fields take at most four digits; an empty one is 0.
    const quint32 width = widthEdit->text().toUInt();
    const quint32 height = heightEdit->text().toUInt();
    cmdWriteOutputResolution(resolutionOutput(), width, height);
}

// ---- Multiview mode ---------------------------------------------------------------

void Ui_More::SLT_Output_MVPort(int)
{
    const int output = multiviewOutput();
    if (output < 0)
        return;
    cmdReadOutputMode(quint32(output));
}

// The typed resolution applies to normal mode, so the group is enabled for mode 0 and disabled for
// any other. On another board, or with a format other than kUserFormat, the group keeps the state
// it had.
void Ui_More::enableUserResolutionFor(quint32 output, quint32 mode)
{
    const OutputPortState &s = outputPort(output);
    if (isMultiviewBoard(s.boardKind) && s.formatIndex == kUserFormat)
        resolutionGroup->setEnabled(mode == 0);
}

void Ui_More::SLT_Output_OutputMode(int mode)
{
    const int found = multiviewOutput();
    if (found < 0 || mode < 0 || !switcherLinkUpOrTakeBack(modeBox, this))
        return;
    const quint32 output = quint32(found);
    const OutputPortState &s = outputPort(output);
    // The board kind is looked up again here, since it can have changed after the group list was
    // made.
    if (!isMultiviewBoard(s.boardKind))
        return;
    // An output with the automatic format cannot become a multiview. The box is set back to normal
    // before the message appears, and setCurrentIndex emits no activated, so no command follows
    // from it.
    if (mode == 1 && s.formatIndex == kAutoFormat) {
        modeBox->setCurrentIndex(0);
        showMessage(SMSG_AUTOResIsOnlyNormalMode, this);
        return;
    }
    enableUserResolutionFor(output, quint32(mode));
    // The wall takes the group's outputs out of their splices only when
    // they become multiview outputs; back to normal leaves the wall alone.
    if (mode == 1) {
        // All four outputs of the group are announced, for example 4, 5, 6 and 7 for the entry 5.
        // This comes before the command, so directly connected slots have finished with the
        // splices by the time the mode is sent.
        for (quint32 k = 0; k < 4; ++k)
            emit SGL_JudgeMutex_MVAndSplicing(output + k);
    }
    cmdSetOutputMode(output, quint32(mode));
}

// ---- Reading and replies -----------------------------------------------------------

void Ui_More::readMoreSettings()
{
    // The reads follow the current picks, so the port lists should be filled first. The backup
    // port, the no-signal modes and the test pattern are not asked for: those boxes show what the
    // operator picked, not what the device reports.
    cmdReadAllBind();
    cmdReadReport();
    cmdReadIrSwitch();
    cmdReadNPlus1();
    cmdReadOutputRotate(chosenOutput());
    cmdReadOutputResolution(resolutionOutput());
    const int output = multiviewOutput();
    if (output >= 0) {
        cmdReadOutputMode(quint32(output));
    }
}

void Ui_More::SLT_LinkDown()
{
    // Nothing of the device that is gone stays shown: no switch state, no
    // rotation, resolution or mode it reported. The operator's own picks
    // (ports, patterns, no-signal modes) stay until the next device reports
    // its ports (SLT_PortsChanged).
    for (QPushButton *b : {allBindOn, allBindOff, reportOn, reportOff, irOn, irOff, nAdd1On, nAdd1Off})
        b->setFlat(false);
    // Index -1 shows an empty box while the entries stay, so the next reply can select one again.
    // With both buttons of a pair raised, neither state is claimed.
    rotateBox->setCurrentIndex(-1);
    modeBox->setCurrentIndex(-1);
    widthEdit->clear();
    heightEdit->clear();
}

// The four switch slots carry no value and read deviceState, so the reply has to be stored there
// before they are called. Any value but 0 counts as on.
void Ui_More::SLT_Update_AllBind() { showPair(allBindOn, allBindOff, deviceState.allBindOn != 0); }

void Ui_More::SLT_Update_ReportOn() { showPair(reportOn, reportOff, deviceState.reportOn != 0); }

void Ui_More::SLT_Update_IR() { showPair(irOn, irOff, deviceState.irOn != 0); }

void Ui_More::SLT_Update_NAdd1Backup() { showPair(nAdd1On, nAdd1Off, deviceState.nAdd1BackupOn != 0); }

// The port is compared because the pick can have moved on since the read was sent. With 4 entries,
// rotation 3 is shown and 4 is ignored; an empty list ignores every rotation.
void Ui_More::SLT_Update_OutputRotate(uint port, uint rotation)
{
    // A rotation the list does not hold leaves the box as it is.
    if (port == chosenOutput() && rotation < uint(rotateBox->count()))
        rotateBox->setCurrentIndex(int(rotation));
}

void Ui_More::SLT_Update_UserResolution(uint port, uint width, uint height)
{
    // A reply for the picked output replaces whatever stands in the two fields, including digits
    // typed but not yet written.
    if (port != resolutionOutput())
        return;
    widthEdit->setText(QString::number(width));
    heightEdit->setText(QString::number(height));
}

void Ui_More::SLT_Update_OutputMode(uint port, uint mode)
{
    // Only a report for the first output of the picked group counts: with entry 5 picked, port 4
    // is taken and ports 5 to 7 are passed over.
    const int output = multiviewOutput();
    if (output < 0 || port != uint(output))
        return;
    // Any mode but 0 is a multiview.
    if (modeBox->count() == 2)
        modeBox->setCurrentIndex(mode == 0 ? 0 : 1);
    // The reported mode is applied to the resolution group as well, which corrects the state
    // SLT_Output_OutputMode set ahead of the device's answer if the two differ.
    enableUserResolutionFor(port, mode);
}
