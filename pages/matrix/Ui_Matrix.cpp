/*
 * Shows the switcher's routing as a grid with inputs as columns and outputs as rows, at most 16 by
 * 16 per page, and turns clicks into switch commands. Counts come from deviceState and names from
 * the shared name tables; rebuildMatrix makes the widgets to fit, layoutMatrixPage places them,
 * and the refresh methods update texts, visibility and the flat look that marks a route. A click
 * changes no cell itself: the cells follow when a route table arrives through matrixRefreshPage.
 * The grid has to be built before the expand column, which takes its number of buttons from
 * pageRows. Renaming edits the name tables without sending a command. The page also opens the
 * dialogs and passes link changes and decoded replies on to them as signals.
 */
#include "pages/matrix/Ui_Matrix.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/transport/LinkStatus.h"
#include "link/state/DeviceState.h"
#include "link/transport/SwitcherSend.h"
#include "pages/LinkGate.h"
#include "pages/ReplyTexts.h"
#include "pages/matrix/Ui_Edid.h"
#include "pages/matrix/Ui_SaveLoad.h"
#include "pages/matrix/Ui_ScenePolling.h"

#include <QEvent>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace {

constexpr quint32 kPageSize = 16;      // ports per page on either side
constexpr int kCellWidth = 66;
constexpr int kCellHeight = 22;
constexpr int kPageMargin = 4;         // right of and below the last widget

// Every widget made in a loop carries its number here; the shared slots read
// it back from their sender.
constexpr char kNumberProperty[] = "number";
// Which name a label shows: 1 input, 2 output, 3 expand input (0: none).
constexpr char kNameKindProperty[] = "nameKind";
enum NameKind { NoName = 0, InputNameLabel = 1, OutputNameLabel = 2, ExpandNameLabel = 3 };

constexpr quint32 Right = MyUiLayout::kRightOf;
constexpr quint32 Below = MyUiLayout::kBelow;

// Counts as the page uses them: never beyond the name tables.
quint32 knownInputs() { return qMin(deviceState.inputCount, DeviceLimits::kPorts); }
quint32 knownOutputs() { return qMin(deviceState.outputCount, DeviceLimits::kPorts); }
quint32 knownExpandInputs() { return qMin(deviceState.expandInputCount, DeviceLimits::kPorts); }

// Every table of expand inputs holds one entry; a larger index means entry 0.
QString &expandInputName(quint32 index)
{
    // The entry count comes from the array itself, so the bound follows a change of the table. The
    // returned reference is writable and SLT_EI_Rename stores through it, so the fallback to entry
    // 0 applies to writes as well as reads.
    const quint32 held = sizeof(S_ExpandInputName) / sizeof(S_ExpandInputName[0]);
    return S_ExpandInputName[index < held ? index : 0];
}

// Names are the operator's text and may take two lines.
QLabel *makeWrappedLabel(QWidget *parent, Qt::Alignment alignment)
{
    QLabel *label = makeLabel(parent, nullptr, alignment);
    label->setWordWrap(true);
    return label;
}

// A port name: the operator's text, broken between words over the lines the
// label has room for. A name that needs more room ends in "..." on the last
// line, and the whole name shows as the label's tooltip. text() stays the
// whole name.
class PortNameLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Replaces QLabel's own painting completely, so a frame or pixmap set on the label would not
    // appear. The lines from shownLines are centred as one block: with a box 38 pixels high and
    // two lines of 15, y starts (38 - 30) / 2 = 4 pixels below the top. Only the horizontal part
    // of the alignment is used, since y already settles the vertical place.
    void paintEvent(QPaintEvent *) override
    {
        bool cut = false;
        const QStringList lines = shownLines(&cut);
        QPainter painter(this);
        const QRect box = contentsRect();
        const int step = fontMetrics().lineSpacing();
        const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
        int y = box.top() + (box.height() - step * lines.size()) / 2;
        for (const QString &line : lines) {
            style()->drawItemText(&painter, QRect(box.left(), y, box.width(), step), int(across | Qt::AlignVCenter),
                                  palette(), isEnabled(), line, foregroundRole());
            y += step;
        }
    }

    // The lines are worked out again when the tooltip is asked for, so the answer fits the present
    // text, font and size. Returning true keeps QLabel from handling the event; hideText removes a
    // tooltip left from another label when this name fits.
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::ToolTip)
            return QLabel::event(e);
        bool cut = false;
        shownLines(&cut);
        const auto *help = static_cast<QHelpEvent *>(e);
        if (cut)
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }

private:
    // Gives the lines to draw and sets *cut when the name can't be shown whole on unbroken words.
    // It first lets QTextLayout wrap the name; if that fits, those lines are used, otherwise the
    // words are distributed by hand and the last line is elided. paintEvent and event both call
    // it, so the tooltip appears exactly when the drawn name was cut.
    QStringList shownLines(bool *cut) const
    {
        const QRect box = contentsRect();
        const QFontMetrics metrics = fontMetrics();
        // A line counts when all but its leading below the text fits.
        const int step = qMax(1, metrics.lineSpacing());
        // A quarter of a line may be missing: with a step of 15, a box of 38 gives (38 + 3) / 15 =
        // 2 lines and one of 22 gives 1. The lower bound of 1 leaves a line for the elided text
        // even in a very flat box.
        const int room = qMax(1, (box.height() + step / 4) / step);
        // Collapsing whitespace to single blanks is what lets the test for broken words look at
        // just one character and lets split return no empty words between neighbours.
        const QString name = text().simplified();
        QTextLayout layout(name, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QList<QPair<int, int>> spans;
        layout.beginLayout();
        // createLine returns an invalid line once the text is used up. Each line needs its width
        // set before its length is read, because setLineWidth is what decides where the line ends.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            spans.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        // A word broken inside counts as not fitting as well.
        bool broken = false;
        // A line that starts after a blank was wrapped between words; the blank belongs to the
        // line before, which is why the spans are trimmed later. Any other character in front
        // means a break inside a word. A break after a hyphen counts as broken too, since only a
        // blank is accepted.
        for (int i = 1; i < spans.size(); ++i)
            broken = broken || name.at(spans.at(i).first - 1) != QLatin1Char(' ');
        *cut = spans.size() > room || broken;
        QStringList lines;
        if (!*cut) {
            for (const auto &span : spans)
                lines << name.mid(span.first, span.second).trimmed();
            return lines;
        }
        // Whole words on the lines before the last; the rest elided on it.
        QStringList words = name.split(QLatin1Char(' '));
        // Fills every line but the last with as many whole words as fit. With room for two lines,
        // "Meeting room left camera" may become "Meeting room" and "left cam...". With room for
        // one line the loop doesn't run and the whole name goes to the elided line.
        while (lines.size() < room - 1 && !words.isEmpty()) {
            QString line = words.takeFirst();
            while (!words.isEmpty() && metrics.horizontalAdvance(line + QLatin1Char(' ') + words.first()) <= box.width())
                line += QLatin1Char(' ') + words.takeFirst();
            // A single word wider than the box can't stand on a line of its own uncut. It goes
            // back to the front of the list, so that the elided line starts with it and no word is
            // lost or reordered.
            if (metrics.horizontalAdvance(line) > box.width()) {
                words.prepend(line);
                break;
            }
            lines << line;
        }
        // elidedText returns the text unchanged when it fits, so the dots appear only if the
        // remaining words are too wide.
        lines << metrics.elidedText(words.join(QLatin1Char(' ')), Qt::ElideRight, box.width());
        return lines;
    }
};

QLabel *makeNameLabel(QWidget *parent, Qt::Alignment alignment)
{
    auto *label = new PortNameLabel(parent);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText); // names are the operator's text
    return label;
}

// The arrows are 22 pixels wide: the common button padding would leave no
// room for a horizontal arrow.
QPushButton *makeArrow(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("padding: 0px;"));
    return button;
}

// The dialog buttons are 100 pixels wide; their captions need the room.
QPushButton *makeDialogButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setStyleSheet(QStringLiteral("padding: 2px 2px;"));
    return button;
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// Compares with isHidden rather than isVisible: isVisible is also false while the page itself is
// not on screen, so it would not tell whether this widget was hidden on its own account.
void setShown(QWidget *w, bool shown)
{
    if (w->isHidden() == shown)
        w->setVisible(shown);
}

void setFlatIfChanged(QPushButton *b, bool flat)
{
    if (b->isFlat() != flat)
        b->setFlat(flat);
}

} // namespace

Ui_Matrix::Ui_Matrix() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Matrix"));
    buildUi();
}

Ui_Matrix::~Ui_Matrix() = default;

// Makes the widgets that live as long as the page; the grid and the expand buttons come from
// rebuildMatrix at the end and may be replaced later. The texts are set before that call, with
// both flags true, because there is no grid to refresh yet and it is about to be built anyway.
void Ui_Matrix::buildUi()
{
    gridGroup = new QGroupBox(this);
    expandGroup = new QGroupBox(this);
    expandNameLabel = makeNameLabel(expandGroup, Qt::AlignCenter);
    expandNameLabel->setProperty(kNameKindProperty, int(ExpandNameLabel));
    // The filter is what notices a double-click for renaming. This label carries no number
    // property, since eventFilter takes the port from expandInputIndex instead.
    expandNameLabel->installEventFilter(this);
    expandNumberLabel = makeWrappedLabel(expandGroup, Qt::AlignCenter);
    expandPrevious = makeArrow(this);
    expandNext = makeArrow(this);
    moveUp = makeArrow(this);
    moveDown = makeArrow(this);
    moveLeft = makeArrow(this);
    moveRight = makeArrow(this);

    renameBox = new QGroupBox(this);
    renameLabel = makeNameLabel(renameBox, Qt::AlignLeft | Qt::AlignVCenter);
    renameEdit = new QLineEdit(renameBox);
    MyUiLayout::placeWidget(renameLabel, nullptr, MyUiLayout::kAbsolute, 4, 20, 160, 26);
    MyUiLayout::placeWidget(renameEdit, renameLabel, Below, 0, 4, 160, 26);

    allOutputsLabel = new QLabel(this);
    allOutputsCombo = new MyComboBox(this);
    allOutputsCombo->setView(new QListView(allOutputsCombo));
    saveLoadButton = makeDialogButton(this);
    edidButton = makeDialogButton(this);
    scenePollingButton = makeDialogButton(this);

    const struct { QWidget *widget; const char *name; } named[] = {
        {gridGroup, "gridGroup"}, {expandGroup, "expandGroup"}, {expandNameLabel, "expandNameLabel"},
        {expandNumberLabel, "expandNumberLabel"}, {expandPrevious, "expandPrevious"}, {expandNext, "expandNext"},
        {moveUp, "moveUp"}, {moveDown, "moveDown"}, {moveLeft, "moveLeft"}, {moveRight, "moveRight"},
        {renameBox, "renameBox"}, {renameLabel, "renameLabel"}, {renameEdit, "renameEdit"},
        {allOutputsLabel, "allOutputsLabel"}, {allOutputsCombo, "allOutputsCombo"},
        {saveLoadButton, "saveLoadButton"}, {edidButton, "edidButton"}, {scenePollingButton, "scenePollingButton"},
    };
    for (const auto &n : named)
        n.widget->setObjectName(QLatin1String(n.name));

    applyLanguageTexts(true, true);

    connect(expandPrevious, &QPushButton::clicked, this, &Ui_Matrix::SLT_EI_Previous);
    connect(expandNext, &QPushButton::clicked, this, &Ui_Matrix::SLT_EI_Next);
    connect(moveUp, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_Move_Up);
    connect(moveDown, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_Move_Down);
    connect(moveLeft, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_Move_Left);
    connect(moveRight, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_Move_Right);
    connect(allOutputsCombo, &MyComboBox::SGL_Auto_UpdateComboBox, this, &Ui_Matrix::SLT_AutoAddSource);
    // activated is emitted only for a choice made by the user, including choosing the current
    // entry again. Refilling the list in fillAllOutputsCombo therefore sends no switch command,
    // which currentIndexChanged would cause.
    connect(allOutputsCombo, QOverload<int>::of(&QComboBox::activated), this, &Ui_Matrix::SLT_SetAllOutput);
    connect(saveLoadButton, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_SaveLoadWin);
    connect(edidButton, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_EDIDWin);
    connect(scenePollingButton, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_ScenePollingWin);

    // Before any device has identified itself the page shows a 16 x 16 grid.
    rebuildMatrix();
}

// ---- Texts ------------------------------------------------------------------

QString Ui_Matrix::cornerText() const
{
    return S_OutPut + QLatin1Char('\\') + S_Input;
}

// Puts the current language's texts on the page. initial is for the first call, when no grid
// exists: it hides the rename box instead of refreshing. Later calls rewrite the port names too.
// With keepGrid false the grid is also rebuilt from deviceState, and SGL_PortsChanged goes out.
void Ui_Matrix::applyLanguageTexts(bool initial, bool keepGrid)
{
    gridGroup->setTitle(SgroupBox_Matrix);
    expandGroup->setTitle(SgroupBox_ExpandIn);
    expandPrevious->setText(QStringLiteral("\u2190"));
    expandNext->setText(QStringLiteral("\u2192"));
    moveLeft->setText(QStringLiteral("\u2190"));
    moveRight->setText(QStringLiteral("\u2192"));
    moveUp->setText(QStringLiteral("\u2191"));
    moveDown->setText(QStringLiteral("\u2193"));
    renameBox->setTitle(S_Rename);
    allOutputsLabel->setText(Slabel_AllOutputSet);
    allOutputsLabel->setAlignment(Qt::AlignCenter);
    saveLoadButton->setText(SpushButton_SaveLoadWin);
    edidButton->setText(SpushButton_EDIDWin);
    scenePollingButton->setText(S_ScenePolling);
    fillAllOutputsCombo();

    if (initial) {
        renameBox->hide();
    } else {
        refreshMatrixPage(true, true);
        refreshExpandInputRow(true);
    }
    if (!keepGrid)
        rebuildMatrix();
}

// ---- Building -----------------------------------------------------------------

void Ui_Matrix::rebuildMatrix()
{
    // The order matters: buildMatrixGrid sets pageRows, from which buildExpandInputRow takes its
    // number of buttons. The signal comes last, so listeners run when the page already matches the
    // new counts.
    buildMatrixGrid(deviceState.inputCount, deviceState.outputCount);
    buildExpandInputRow(deviceState.expandInputCount);
    emit SGL_PortsChanged();
}

// Makes one page of widgets, not one per port: 40 inputs and 8 outputs give 16 columns and 8 rows,
// so 49 labels and 128 buttons. Paging only changes what these show. With counts of 0 just the
// corner label remains, and since c * r is then 0 the divisions by c in the button loop are never
// reached.
void Ui_Matrix::buildMatrixGrid(quint32 inputs, quint32 outputs)
{
    const quint32 c = qMin(inputs, kPageSize);
    const quint32 r = qMin(outputs, kPageSize);

    // The widgets of a grid of the same shape are kept: the labels and
    // buttons hold nothing that depends on the device beyond their place.
    if (gridBuilt && (c != pageColumns || r != pageRows)) {
        // qDeleteAll deletes the widgets but leaves their pointers in the list, so the list has to
        // be cleared before anything indexes it again.
        qDeleteAll(gridLabels);
        gridLabels.clear();
        for (QPushButton *b : qAsConst(gridButtons))
            b->disconnect(this);
        qDeleteAll(gridButtons);
        gridButtons.clear();
        gridBuilt = false;
    }

    if (!gridBuilt) {
        // The order of appending is how every other method finds a label: 0 is the corner, then c
        // input names from 1, c input numbers from c + 1, r output names from 2c + 1 and r output
        // numbers from 2c + r + 1. For 16 by 16 these start at 1, 17, 33 and 49. Adding or moving
        // a label here means changing those offsets in the refresh and rename methods as well.
        gridLabels.reserve(int(2 * c + 2 * r + 1));
        QLabel *corner = makeWrappedLabel(gridGroup, Qt::AlignCenter);
        MyUiLayout::placeWidget(corner, nullptr, MyUiLayout::kAbsolute, 4, 20, 128, 60);
        // A child made while its parent is already visible starts hidden, so a grid rebuilt on a
        // shown page needs this call. The other labels and the buttons are shown by
        // refreshMatrixPage, which doesn't touch the corner's visibility.
        corner->show();
        gridLabels.append(corner);
        for (quint32 j = 0; j < c; ++j) {
            QLabel *name = makeNameLabel(gridGroup, Qt::AlignCenter);
            MyUiLayout::placeWidget(name, gridLabels.last(), Right, 0, 0, kCellWidth, 38);
            name->setProperty(kNameKindProperty, int(InputNameLabel));
            // The number is the column on the page, not the port. It stays valid when the page
            // turns, and eventFilter adds the first input shown to get the port.
            name->setProperty(kNumberProperty, j);
            name->installEventFilter(this);
            gridLabels.append(name);
        }
        for (quint32 j = 0; j < c; ++j) {
            QLabel *number = makeWrappedLabel(gridGroup, Qt::AlignCenter);
            MyUiLayout::placeWidget(number, gridLabels.at(int(1 + j)), Below, 0, 0, kCellWidth, kCellHeight);
            gridLabels.append(number);
        }
        for (quint32 k = 0; k < r; ++k) {
            QLabel *name = makeNameLabel(gridGroup, Qt::AlignLeft | Qt::AlignVCenter);
            // The first output name hangs below the corner, because the last label at that point
            // is an input number. From then on the last label is the output name just made, which
            // holds only while names and numbers are made in separate loops.
            QLabel *anchor = k == 0 ? corner : gridLabels.last();
            MyUiLayout::placeWidget(name, anchor, Below, 0, 0, 98, kCellHeight);
            name->setProperty(kNameKindProperty, int(OutputNameLabel));
            name->setProperty(kNumberProperty, k);
            name->installEventFilter(this);
            gridLabels.append(name);
        }
        for (quint32 k = 0; k < r; ++k) {
            QLabel *number = makeWrappedLabel(gridGroup, Qt::AlignLeft | Qt::AlignVCenter);
            MyUiLayout::placeWidget(number, gridLabels.at(int(2 * c + 1 + k)), Right, 0, 0, 30, kCellHeight);
            gridLabels.append(number);
        }

        gridButtons.reserve(int(c * r));
        // Buttons run row by row, so n stands for row n / c and column n % c: with 16 columns,
        // button 35 is row 2, column 3. SLT_BTN_SwitchMatrix and refreshMatrixPage rely on this
        // order.
        for (quint32 n = 0; n < c * r; ++n) {
            auto *b = new QPushButton(gridGroup);
            b->setObjectName(QStringLiteral("MatrixButton-") + QString::number(n));
            b->setProperty(kNumberProperty, n);
            b->setFocusPolicy(Qt::NoFocus);
            // The first button of a row stands beside that row's output number, label 2c + r + 1 +
            // row; the others stand beside the button made just before.
            QWidget *anchor = n % c == 0 ? static_cast<QWidget *>(gridLabels.at(int(2 * c + r + 1 + n / c)))
                                          : gridButtons.last();
            MyUiLayout::placeWidget(b, anchor, Right, 0, 0, kCellWidth, kCellHeight);
            connect(b, &QPushButton::clicked, this, &Ui_Matrix::SLT_BTN_SwitchMatrix);
            gridButtons.append(b);
        }
        gridBuilt = true;
        pageColumns = c;
        pageRows = r;
    }

    // This part runs for a kept grid too: devices with 32 and 48 inputs both give 16 columns, yet
    // differ in pages, names and routes. clampPages needs pageColumns and pageRows, so it can't
    // run before they are set.
    clampPages();
    layoutMatrixPage(c, r);
    refreshMatrixPage(true, true);
}

void Ui_Matrix::buildExpandInputRow(quint32 count)
{
    // One button per row of the grid, or none without expand inputs. The column is thrown away
    // when that number differs from the buttons it has, so it stays level with the output rows.
    const quint32 wanted = count >= 1 ? pageRows : 0;
    if (expandColumnBuilt && quint32(expandButtons.size()) != wanted) {
        for (QPushButton *b : qAsConst(expandButtons))
            b->disconnect(this);
        qDeleteAll(expandButtons);
        expandButtons.clear();
        expandColumnBuilt = false;
    }

    MyUiLayout::placeWidget(expandNameLabel, nullptr, MyUiLayout::kAbsolute, 26, 20, kCellWidth, 38);
    MyUiLayout::placeWidget(expandNumberLabel, expandNameLabel, Below, 0, 0, kCellWidth, kCellHeight);
    if (count >= 1) {
        setTextIfChanged(expandNameLabel, expandInputName(expandInputIndex));
        // The number shown counts from 1. The sum is made in 64 bits so that the largest 32-bit
        // input number doesn't wrap round to 0.
        setTextIfChanged(expandNumberLabel, QString::number(quint64(expandCardInput()) + 1));
        expandNameLabel->show();
        expandNumberLabel->show();
        if (!expandColumnBuilt) {
            for (quint32 i = 0; i < pageRows; ++i) {
                auto *b = new QPushButton(expandGroup);
                b->setObjectName(QStringLiteral("EIButton-") + QString::number(i));
                b->setProperty(kNumberProperty, i);
                b->setFocusPolicy(Qt::NoFocus);
                QWidget *anchor = i == 0 ? static_cast<QWidget *>(expandNumberLabel) : expandButtons.last();
                MyUiLayout::placeWidget(b, anchor, Below, 0, 0, kCellWidth, kCellHeight);
                connect(b, &QPushButton::clicked, this, &Ui_Matrix::SLT_Switch_ExpandInput);
                b->show();
                expandButtons.append(b);
            }
            expandColumnBuilt = true;
        }
    }

    clampPages();
    layoutMatrixPage(pageColumns, pageRows);
    refreshExpandInputRow(true);
}

// Keeps the page indexes on a page the current counts have: a smaller
// device after a larger one, or the counts a disconnect left, must never
// leave the grid addressing ports past its end or stuck on an empty page.
void Ui_Matrix::clampPages()
{
    // On page 2 of a device with 40 inputs, a change to one with 16 brings the page back to 0. The
    // expand index needs its own test for 0, because expand - 1 would wrap to a huge unsigned
    // value and leave the index unlimited.
    inputPage = qMin(inputPage, lastInputPage());
    outputPage = qMin(outputPage, lastOutputPage());
    const quint32 expand = knownExpandInputs();
    expandInputIndex = expand == 0 ? 0 : qMin(expandInputIndex, expand - 1);
}

namespace {

// The grid group's size for a page of columns x rows.
QSize gridGroupSize(quint32 columns, quint32 rows)
{
    // The fixed parts come from the corner label, placed at (4, 20) with a size of 128 by 60: 4 +
    // 128 and 20 + 60, plus 4 pixels at the right and below. A page of 16 by 16 needs 1192 by 436.
    // A change to the corner has to be repeated here.
    return QSize(kCellWidth * int(columns) + 136, kCellHeight * int(rows) + 84);
}

} // namespace

QSize Ui_Matrix::largestPageSize()
{
    // As layoutMatrixPage places them: the grid at (2, 2) with the expand
    // group at its right; below it the rename box (4 + 80), the Allset row
    // (10 + 26) and the row of dialog buttons (20 + 26). The arrows lie
    // within these bounds.
    const QSize grid = gridGroupSize(kPageSize, kPageSize);
    // Gives 1316 by 608 with the present constants. The sum repeats the offsets of
    // layoutMatrixPage by hand, so the two have to be changed together.
    return QSize(2 + grid.width() + 118 + kPageMargin, 2 + grid.height() + 84 + 36 + 46 + kPageMargin);
}

// Places everything outside the grid's own cells for a page of this shape, also when the widgets
// were kept. The widgets form a chain in which each is placed from one placed before, so an anchor
// has to come earlier in the code than whatever hangs on it.
void Ui_Matrix::layoutMatrixPage(quint32 columns, quint32 rows)
{
    const int gridWidth = gridGroupSize(columns, rows).width();
    const int gridHeight = gridGroupSize(columns, rows).height();
    MyUiLayout::placeWidget(gridGroup, nullptr, MyUiLayout::kAbsolute, 2, 2, gridWidth, gridHeight);
    MyUiLayout::placeWidget(expandGroup, gridGroup, Right, 0, 0, 118, gridHeight);
    MyUiLayout::placeWidget(expandPrevious, expandGroup, Below, 0, 2, 22, 22);
    MyUiLayout::placeWidget(expandNext, expandPrevious, Right, 2, 0, 22, 22);

    const QRect grid = gridGroup->geometry();
    // The grid's geometry is read after it has been placed above. The arrows are 22 pixels wide on
    // steps of 24, which leaves 2 pixels between them and forms a cross: up and down at x, left
    // and right on the middle row at either side.
    const int x = grid.x() + grid.width() + 2;
    const int y = grid.y() + grid.height() + 30;
    MyUiLayout::placeWidget(moveUp, nullptr, MyUiLayout::kAbsolute, x, y, 22, 22);
    MyUiLayout::placeWidget(moveLeft, nullptr, MyUiLayout::kAbsolute, x - 24, y + 24, 22, 22);
    MyUiLayout::placeWidget(moveRight, nullptr, MyUiLayout::kAbsolute, x + 24, y + 24, 22, 22);
    MyUiLayout::placeWidget(moveDown, nullptr, MyUiLayout::kAbsolute, x, y + 48, 22, 22);

    MyUiLayout::placeWidget(renameBox, gridGroup, Below, 0, 4, 168, 80);
    MyUiLayout::placeWidget(allOutputsLabel, renameBox, Below, 0, 10, 60, 26);
    MyUiLayout::placeWidget(allOutputsCombo, allOutputsLabel, Right, 10, 0, 100, 26);
    // The three dialog buttons stand in one row, so that a page of 16 rows
    // fits a window on a screen 768 pixels high.
    MyUiLayout::placeWidget(saveLoadButton, allOutputsLabel, Below, 0, 20, 100, 26);
    MyUiLayout::placeWidget(edidButton, saveLoadButton, Right, 20, 0, 100, 26);
    MyUiLayout::placeWidget(scenePollingButton, edidButton, Right, 20, 0, 100, 26);

    const bool pagedInputs = deviceState.inputCount > kPageSize;
    const bool pagedOutputs = deviceState.outputCount > kPageSize;
    moveLeft->setVisible(pagedInputs);
    moveRight->setVisible(pagedInputs);
    moveUp->setVisible(pagedOutputs);
    moveDown->setVisible(pagedOutputs);
    expandGroup->setVisible(deviceState.expandInputCount > 0);
    expandPrevious->setVisible(deviceState.expandInputCount > 1);
    expandNext->setVisible(deviceState.expandInputCount > 1);

    // Everything placed needs its room: in a window smaller than that the
    // main window scrolls the page rather than cut off its edges.
    const QRect used = childrenRect();
    // childrenRect leaves out hidden children, so the visibility calls above have to come first.
    // right() and bottom() name the last pixel inside the rectangle, hence the + 1 to turn them
    // into a size.
    setMinimumSize(used.right() + 1 + kPageMargin, used.bottom() + 1 + kPageMargin);

    fillAllOutputsCombo();
}

// ---- Refreshing ------------------------------------------------------------------

quint32 Ui_Matrix::lastInputPage() const
{
    // Pages count from 0: with 16 columns, 32 inputs give 31 / 16 = 1 and 33 give 32 / 16 = 2.
    // Without inputs or columns the result is 0, which avoids both a wrapped inputs - 1 and a
    // division by zero.
    const quint32 inputs = knownInputs();
    return pageColumns == 0 || inputs == 0 ? 0 : (inputs - 1) / pageColumns;
}

quint32 Ui_Matrix::lastOutputPage() const
{
    const quint32 outputs = knownOutputs();
    return pageRows == 0 || outputs == 0 ? 0 : (outputs - 1) / pageRows;
}

quint32 Ui_Matrix::inputsShown() const
{
    // The last page may be partly filled: with 20 inputs and the first shown at 16, four columns
    // are in use. The comparison comes before the subtraction because an unsigned inputs - first
    // would wrap when the page lies past the end.
    const quint32 first = firstInputShown();
    const quint32 inputs = knownInputs();
    return first < inputs ? qMin(inputs - first, pageColumns) : 0;
}

quint32 Ui_Matrix::outputsShown() const
{
    const quint32 first = firstOutputShown();
    const quint32 outputs = knownOutputs();
    return first < outputs ? qMin(outputs - first, pageRows) : 0;
}

// Counts from 0. This one input stands for all expand inputs: the expand buttons and the
// all-outputs list switch it whichever expand input is meant.
quint32 Ui_Matrix::expandCardInput() const
{
    return deviceState.expandInputCard.inputNumber;
}

// The flags choose which names and numbers are rewritten; if either is set, all buttons are
// checked as well, because a cell depends on both its row and its column. With neither set only
// the corner text is brought up to date.
void Ui_Matrix::refreshMatrixPage(bool inputsChanged, bool outputsChanged)
{
    if (!gridBuilt)
        return;
    // A refresh must stay inside the grid even when the counts changed
    // without a rebuild (a disconnect, or an identification with Stop Sync).
    clampPages();
    const quint32 c = pageColumns;
    const quint32 r = pageRows;
    const quint32 firstIn = firstInputShown();
    const quint32 firstOut = firstOutputShown();
    const quint32 n = inputsShown();
    const quint32 m = outputsShown();

    setTextIfChanged(gridLabels.at(0), cornerText());
    if (inputsChanged) {
        for (quint32 j = 0; j < c; ++j) {
            QLabel *name = gridLabels.at(int(1 + j));
            QLabel *number = gridLabels.at(int(c + 1 + j));
            const bool shown = j < n;
            setTextIfChanged(name, shown ? S_InputName[portIndex(firstIn + j)] : QString());
            setTextIfChanged(number, shown ? QString::number(firstIn + j + 1) : QString());
            setShown(name, shown);
            setShown(number, shown);
        }
    }
    if (outputsChanged) {
        for (quint32 k = 0; k < r; ++k) {
            QLabel *name = gridLabels.at(int(2 * c + 1 + k));
            QLabel *number = gridLabels.at(int(2 * c + r + 1 + k));
            const bool shown = k < m;
            setTextIfChanged(name, shown ? S_OutputName[portIndex(firstOut + k)] : QString());
            setTextIfChanged(number, shown ? QString::number(firstOut + k + 1) : QString());
            setShown(name, shown);
            setShown(number, shown);
        }
    }
    if (!inputsChanged && !outputsChanged)
        return;

    // Only what differs is touched: a route-table reply changes a few cells.
    for (quint32 row = 0; row < r; ++row) {
        // The 0 for a row past the last output is only a filler: shown is false there, so it can't
        // mark input 0 as routed.
        const quint32 routed = row < m ? routedInputOf(firstOut + row) : 0;
        for (quint32 col = 0; col < c; ++col) {
            QPushButton *b = gridButtons.at(int(row * c + col));
            const bool shown = row < m && col < n;
            // A flat button marks the route, and a row has at most one, since an output has a
            // single routed input. Until routesReported is set no cell is flat, so a route left
            // from an earlier connection isn't shown as current.
            setFlatIfChanged(b, shown && routesReported && routed == firstIn + col);
            setShown(b, shown);
        }
    }
}

// Updates the expand label and the column beside the grid. The flat buttons show which outputs
// take the card's input, so stepping to another expand input changes the name but not the marks.
// With apply false, or without expand inputs, nothing happens.
void Ui_Matrix::refreshExpandInputRow(bool apply)
{
    if (deviceState.expandInputCount == 0 || !apply)
        return;
    clampPages();
    setTextIfChanged(expandNameLabel, expandInputName(expandInputIndex));
    setTextIfChanged(expandNumberLabel, QString::number(quint64(expandCardInput()) + 1));
    expandNameLabel->show();
    expandNumberLabel->show();
    const quint32 firstOut = firstOutputShown();
    const quint32 m = outputsShown();
    const quint32 card = expandCardInput();
    for (int i = 0; i < expandButtons.size(); ++i) {
        QPushButton *b = expandButtons.at(i);
        const bool shown = quint32(i) < m;
        setFlatIfChanged(b, shown && routesReported && routedInputOf(firstOut + quint32(i)) == card);
        setShown(b, shown);
    }
}

// Only allows routes to be shown; the cells change at the next refresh. The permission lasts until
// SLT_ConnectStatus takes it back.
void Ui_Matrix::routeTableArrived()
{
    routesReported = true;
}

void Ui_Matrix::requestRouteTable()
{
    cmdReadRouteTable();
}

// ---- Paging ------------------------------------------------------------------------

void Ui_Matrix::SLT_BTN_Move_Up(bool)
{
    if (outputPage > 0)
        --outputPage;
    refreshMatrixPage(false, true);
    // The expand column's rows are the same outputs as the grid's, so it has to turn with the
    // output page. Left and Right move only the inputs and leave it alone.
    refreshExpandInputRow(true);
}

void Ui_Matrix::SLT_BTN_Move_Down(bool)
{
    if (outputPage < lastOutputPage())
        ++outputPage;
    refreshMatrixPage(false, true);
    refreshExpandInputRow(true);
}

void Ui_Matrix::SLT_BTN_Move_Left(bool)
{
    if (inputPage > 0)
        --inputPage;
    refreshMatrixPage(true, false);
}

void Ui_Matrix::SLT_BTN_Move_Right(bool)
{
    if (inputPage < lastInputPage())
        ++inputPage;
    refreshMatrixPage(true, false);
}

void Ui_Matrix::SLT_EI_Previous()
{
    if (expandInputIndex > 0) {
        --expandInputIndex;
        refreshExpandInputRow(true);
    }
}

void Ui_Matrix::SLT_EI_Next()
{
    const quint32 expand = knownExpandInputs();
    // The test for 2 also protects the subtraction: with no expand inputs, expand - 1 would wrap
    // and let the index grow.
    if (expand >= 2 && expandInputIndex < expand - 1) {
        ++expandInputIndex;
        refreshExpandInputRow(true);
    }
}

// ---- Switching ---------------------------------------------------------------------

void Ui_Matrix::SLT_BTN_SwitchMatrix(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    // sender() is null when the slot is called directly rather than through a signal. pageColumns
    // is tested because it divides the button number below.
    QObject *button = sender();
    if (!button || pageColumns == 0)
        return;
    // The button knows only its place on the page, so the page offsets are added here. With 16
    // columns, input page 1 and output page 0, button 35 gives input 16 + 3 = 19 and output 0 + 2
    // = 2, both counted from 0.
    const quint32 n = button->property(kNumberProperty).toUInt();
    const quint32 input = inputPage * pageColumns + n % pageColumns;
    const quint32 output = outputPage * pageRows + n / pageColumns;
    cmdSwitch(input, output);
}

void Ui_Matrix::SLT_Switch_ExpandInput()
{
    if (!switcherLinkUpOrSay(this))
        return;
    QObject *button = sender();
    if (!button || pageRows == 0)
        return;
    const quint32 i = button->property(kNumberProperty).toUInt();
    const quint32 output = outputPage * pageRows + i % pageRows;
    cmdSwitch(expandCardInput(), output);
}

// Lists the inputs first and the expand inputs after them; SLT_SetAllOutput takes the source from
// an entry's position, so the two have to agree on this order. It is called after renames and
// layouts, whenever names or counts may differ.
void Ui_Matrix::fillAllOutputsCombo()
{
    const quint32 inputs = knownInputs();
    const quint32 expand = knownExpandInputs();
    QStringList names;
    names.reserve(int(inputs + expand));
    for (quint32 i = 0; i < inputs; ++i)
        names.append(S_InputName[i]);
    for (quint32 e = 0; e < expand; ++e)
        names.append(expandInputName(e));
    QStringList present;
    present.reserve(allOutputsCombo->count());
    for (int i = 0; i < allOutputsCombo->count(); ++i)
        present.append(allOutputsCombo->itemText(i));
    // An unchanged list is left alone, since clearing it would lose the user's current choice.
    if (present == names)
        return;
    allOutputsCombo->clear();
    allOutputsCombo->addItems(names);
}

void Ui_Matrix::SLT_AutoAddSource()
{
    fillAllOutputsCombo();
}

void Ui_Matrix::SLT_SetAllOutput(int index)
{
    if (index < 0)
        return;
    const quint32 inputs = knownInputs();
    const quint32 expand = knownExpandInputs();
    // Positions below the input count are the inputs themselves. With 16 inputs and one expand
    // input, position 16 is the expand entry and becomes the card's input number, because an
    // expand input has no number of its own to switch.
    quint32 source = quint32(index);
    if (source >= inputs && source < inputs + expand)
        source = expandCardInput();
    cmdSwitchToAllOutputs(source);
}

// ---- Renaming ----------------------------------------------------------------------

bool Ui_Matrix::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click on a name label opens the rename box for its port. The number is checked
    // against the ports now on the page before it is turned into a port. The event is passed on
    // rather than consumed, so the label still handles it as usual.
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *label = qobject_cast<QLabel *>(watched);
        const int kind = watched->property(kNameKindProperty).toInt();
        if (label && kind != NoName) {
            const quint32 number = watched->property(kNumberProperty).toUInt();
            if (kind == InputNameLabel && number < inputsShown()) {
                renameInputColumn = number;
                startRename(RenameTarget::Input, firstInputShown() + number, label);
            } else if (kind == OutputNameLabel && number < outputsShown()) {
                renameOutputRow = number;
                startRename(RenameTarget::Output, firstOutputShown() + number, label);
            } else if (kind == ExpandNameLabel) {
                startRename(RenameTarget::ExpandInput, expandInputIndex, label);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Drops the earlier connection first: a double-click on another name while the box is open must
// replace the target, not leave two slots waiting for Enter. The port is stored as a device port
// instead of a page position, so turning the page before pressing Enter doesn't rename a different
// one.
void Ui_Matrix::startRename(RenameTarget target, quint32 port, QLabel *label)
{
    disconnect(renameEdit, &QLineEdit::returnPressed, this, nullptr);
    renameTarget = target;
    renamePort = port;
    switch (target) {
    case RenameTarget::Input:
        connect(renameEdit, &QLineEdit::returnPressed, this, &Ui_Matrix::SLT_I_Rename);
        break;
    case RenameTarget::Output:
        connect(renameEdit, &QLineEdit::returnPressed, this, &Ui_Matrix::SLT_O_Rename);
        break;
    case RenameTarget::ExpandInput:
        connect(renameEdit, &QLineEdit::returnPressed, this, &Ui_Matrix::SLT_EI_Rename);
        break;
    case RenameTarget::None:
        break;
    }
    renameEdit->setToolTip(STIPS_EnterKeyFinishInputAndClose);
    // The field starts empty and the old name stands in the label above it, in full even where the
    // grid shows it cut. Pressing Enter without typing keeps the old name.
    renameEdit->clear();
    renameLabel->setText(label->text());
    renameBox->show();
    renameEdit->setFocus(Qt::OtherFocusReason);
}

// A name is one line: line breaks typed or pasted into it become blanks,
// since the language file keeps one name per line.
QString Ui_Matrix::takeRenameText() const
{
    QString text = renameEdit->text();
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Each rename slot ends here, also when the text was empty, so Enter closes the box either way.
// Dropping the connection leaves the field idle until startRename picks the next target.
void Ui_Matrix::finishRename()
{
    renameInputColumn = 0;
    renameOutputRow = 0;
    renameTarget = RenameTarget::None;
    disconnect(renameEdit, &QLineEdit::returnPressed, this, nullptr);
    renameBox->hide();
}

// Stores the name in the table, then corrects the label only if the port is still on the page;
// otherwise the refresh after paging picks it up. The test port >= first comes before the unsigned
// subtraction. With 16 the first input shown, port 19 is label 1 + 3 = 4.
void Ui_Matrix::SLT_I_Rename()
{
    const QString text = takeRenameText();
    if (renameTarget == RenameTarget::Input && !text.isEmpty()) {
        const quint32 port = portIndex(renamePort);
        S_InputName[port] = text;
        const quint32 first = firstInputShown();
        if (port >= first && port - first < inputsShown())
            gridLabels.at(int(1 + port - first))->setText(text);
        fillAllOutputsCombo();
    }
    finishRename();
    emit SGL_Refresh_DispalyWindowList();
}

// Works like SLT_I_Rename with the output names, which start at label 2 * pageColumns + 1. The
// all-outputs list holds only sources, so it needs no refill.
void Ui_Matrix::SLT_O_Rename()
{
    const QString text = takeRenameText();
    if (renameTarget == RenameTarget::Output && !text.isEmpty()) {
        const quint32 port = portIndex(renamePort);
        S_OutputName[port] = text;
        const quint32 first = firstOutputShown();
        if (port >= first && port - first < outputsShown())
            gridLabels.at(int(2 * pageColumns + 1 + port - first))->setText(text);
    }
    finishRename();
}

void Ui_Matrix::SLT_EI_Rename()
{
    const QString text = takeRenameText();
    if (renameTarget == RenameTarget::ExpandInput && !text.isEmpty()) {
        // Assigns through the reference into the name table. The label is changed only if the
        // arrows haven't moved on to another expand input since the box was opened.
        expandInputName(renamePort) = text;
        if (renamePort == expandInputIndex)
            expandNameLabel->setText(text);
        fillAllOutputsCombo();
    }
    finishRename();
    emit SGL_Refresh_DispalyWindowList();
}

// ---- Dialogs -------------------------------------------------------------------------

// A new dialog on every click while a link is active, shown by the caller;
// the dialogs outlive the page and queue their commands through it.
template <class Dialog>
Dialog *Ui_Matrix::makePageDialog()
{
    if (!switcherLinkUpOrSay(this))
        return nullptr;
    auto *dialog = new Dialog();
    // The dialog is made without a parent, so deleting the page doesn't delete it. destroyed is
    // emitted from QObject's destructor, when the Ui_Matrix part is already gone, so the receiving
    // slot must not use the page.
    connect(this, &QObject::destroyed, dialog, &Dialog::SLT_CloseMyDialog);
    return dialog;
}

void Ui_Matrix::SLT_BTN_SaveLoadWin(bool)
{
    if (auto *dialog = makePageDialog<Ui_SaveLoad>())
        openPageDialog(*dialog);
}

// The page relays the decoder's EDID reports to every EDID dialog.
void Ui_Matrix::SLT_BTN_EDIDWin(bool)
{
    auto *dialog = makePageDialog<Ui_Edid>();
    if (!dialog)
        return;
    // These connections are in place before the dialog is shown and asked for input 1, so whatever
    // the page reports from then on reaches it.
    connect(this, &Ui_Matrix::SGL_Update_InEdidMode, dialog, &Ui_Edid::SLT_Update_InEdidMode);
    connect(this, &Ui_Matrix::SGL_Update_EdidMessage, dialog, &Ui_Edid::SLT_Update_EdidMessage);
    connect(this, &Ui_Matrix::SGL_Update_OutEdid, dialog, &Ui_Edid::SLT_Update_OutEdid);
    connect(this, &Ui_Matrix::SGL_LinkDown, dialog, &Ui_Edid::SLT_LinkDown);
    connect(this, &Ui_Matrix::SGL_PortsChanged, dialog, &Ui_Edid::SLT_PortsChanged);
    openPageDialog(*dialog);
    // The mode list and mode of input 1.
    dialog->SLT_IN_EdidWritePort(0);
}

void Ui_Matrix::SLT_BTN_ScenePollingWin(bool)
{
    auto *dialog = makePageDialog<Ui_ScenePolling>();
    if (!dialog)
        return;
    connect(this, &Ui_Matrix::SGL_LinkDown, dialog, &Ui_ScenePolling::SLT_LinkDown);
    // Joins signal to signal: the dialog's status text leaves as the page's own, so a listener
    // needs to know only the page.
    connect(dialog, &Ui_ScenePolling::SGL_StatusLine, this, &Ui_Matrix::SGL_StatusLine);
    openPageDialog(*dialog);
}

// Known routes are dropped in both directions, so after a reconnect no cell is marked until a new
// table arrives. Connecting keeps the grid's shape, which changes with the next rebuildMatrix. On
// a disconnect the dialogs are told first, then the grid shrinks to its corner and the expand
// column goes; with no rows or columns clampPages also returns both page indexes to 0.
void Ui_Matrix::SLT_ConnectStatus(bool connected)
{
    routesReported = false;
    if (connected) {
        refreshMatrixPage(true, true);
        refreshExpandInputRow(true);
        return;
    }
    emit SGL_LinkDown();
    buildMatrixGrid(0, 0);
    buildExpandInputRow(0);
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_Matrix::matrixRefreshPage(bool inputsChanged, bool outputsChanged)
{
    // Only a stored route table refreshes the grid from the decoder.
    routeTableArrived();
    // Has to follow routeTableArrived: with the flag still unset, the refresh would leave all
    // cells unmarked in spite of the new table.
    refreshMatrixPage(inputsChanged, outputsChanged);
}

void Ui_Matrix::matrixInEdidMode(quint32 input, int mode) { emit SGL_Update_InEdidMode(input, mode); }

// The message code becomes text here, so the dialogs receive a string that is ready to show and
// need not know the decoder's codes.
void Ui_Matrix::matrixEdidMessage(DeviceMessage message) { emit SGL_Update_EdidMessage(deviceMessageText(message)); }

void Ui_Matrix::matrixOutEdid(quint32 port, const QString &hexText, quint32 length)
{
    emit SGL_Update_OutEdid(port, hexText, length);
}
