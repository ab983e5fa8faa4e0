/*
 * Shows and edits the on-screen text and its attributes for one picked output or input port of the
 * switcher. A pick in SLT_OSDSelect sends read commands; replies arrive in osdRefresh, whose
 * refreshers copy the device records into the widgets, and the Write buttons send the widgets'
 * contents back. Commands and refreshers share the pick: osdCurrentPort_ and osdCurrentSide_ (1
 * output, 0 input) count for nothing while portPicked_ is false. The port list holds the outputs
 * first, then the inputs, and the methods that turn an entry into a port or back depend on that
 * order. buildUi must run before applyLanguageTexts or a reply, since both use its widgets.
 */
#include "pages/wall/Ui_OSD.h"

#include "core/FixedTexts.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "pages/LinkGate.h"
#include "pages/wall/WallForm.h"
#include "pages/wall/model/OsdValues.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>

namespace {

using wallform::Below;
using wallform::Right;

constexpr quint32 kAllPorts = 255;
constexpr int kRowHeight = 26;
// Top of one row to the top of the next: 28 - 26 leaves the 2 pixel gap that the row helper in
// buildUi puts between rows.
constexpr int kRowStep = 28;
constexpr int kLabelWidth = 136;
constexpr int kFieldWidth = 200;
constexpr quint32 kMaxEditValue = 9999; // X and Y edits: four digits

QLabel *makeRowLabel(QWidget *parent)
{
    return makeLabel(parent, nullptr, Qt::AlignRight | Qt::AlignVCenter);
}

// The pattern decides which characters can be typed and maxLength how many, but neither checks the
// value: two digits still allow 99 for the transparency. The slots that use the number check its
// range. The validator is a child of the edit and is deleted with it.
QLineEdit *makeNumberEdit(QWidget *parent, const char *name, const QString &pattern, int maxLength)
{
    auto *edit = makeNamed<QLineEdit>(parent, name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    edit->setMaxLength(maxLength);
    return edit;
}

// `texts` must hold at least `count` strings. Refilling loses the former choice: clear() drops it
// and the first item added to an empty box becomes current, so a caller that wants the old entry
// back has to choose it again afterwards.
void fillList(QComboBox *box, const QString *texts, int count)
{
    box->clear();
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << texts[i];
    box->addItems(items);
}

// An integer typed into an edit whose validator lets only digits (and a
// leading minus) through; an empty edit counts as 0.
int typedNumber(const QLineEdit *edit) { return edit->text().toInt(); }

QString outOfRange(const QString &range) { return QStringLiteral("%1: %2 ").arg(SMSG_DataOutOfRange, range); }

} // namespace

// The widgets have to exist before the texts are set. Passing keepContents as false makes
// applyLanguageTexts end in clearPick(), so the page starts with no port and with its groups
// hidden.
Ui_OSD::Ui_OSD() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_OSD"));
    buildUi();
    applyLanguageTexts(true, false);
    // The device keeps its on-screen text in GBK. Without that codec the
    // page can neither show nor write text: say so once, at start.
    if (!osd::osdTextCodec())
        reportStatusWarning(QStringLiteral("The GBK text codec is missing: OSD texts can be neither read nor written."));
}

// The widgets are children of the page or of its groups, so Qt deletes them with it.
Ui_OSD::~Ui_OSD() = default;

// Creates the widgets without texts, which applyLanguageTexts adds. Most are placed relative to a
// neighbour, so a neighbour must be placed before the widgets that refer to it; reordering these
// blocks would anchor widgets to something without a position yet.
void Ui_OSD::buildUi()
{
    selectLabel_ = new QLabel(this);
    selectLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MyUiLayout::placeWidget(selectLabel_, nullptr, MyUiLayout::kAbsolute, 4, 4, 100, kRowHeight);
    portBox_ = new MyComboBox(this);
    portBox_->setObjectName(QStringLiteral("portBox"));
    portBox_->setView(new QListView(portBox_));
    portBox_->setMaxVisibleItems(16);
    MyUiLayout::placeWidget(portBox_, selectLabel_, Right, 4, 0, kFieldWidth, kRowHeight);
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MyUiLayout::placeWidget(statusLabel_, portBox_, Right, 20, 0, 90, kRowHeight);
    statusBox_ = makeListBox(this, "statusBox");
    MyUiLayout::placeWidget(statusBox_, statusLabel_, Right, 4, 0, 100, kRowHeight);
    jumpButton_ = makeNamed<QPushButton>(this, "jumpButton");
    MyUiLayout::placeWidget(jumpButton_, statusBox_, Right, 20, 0, 240, kRowHeight);

    // Content: the text box with its Read and Write.
    contentGroup_ = new QGroupBox(this);
    contentGroup_->setObjectName(QStringLiteral("contentGroup"));
    MyUiLayout::placeWidget(contentGroup_, selectLabel_, Below, 0, 8, 648, 534);
    textEdit_ = new QPlainTextEdit(contentGroup_);
    textEdit_->setObjectName(QStringLiteral("textEdit"));
    // Tab moves on to the buttons, as in every other field of the page.
    textEdit_->setTabChangesFocus(true);
    MyUiLayout::placeWidget(textEdit_, nullptr, MyUiLayout::kAbsolute, 4, 18, 640, 480);
    textRead_ = makeNamed<QPushButton>(contentGroup_, "textRead");
    textWrite_ = makeNamed<QPushButton>(contentGroup_, "textWrite");
    MyUiLayout::placeWidget(textRead_, textEdit_, Below, 0, 4, 100, kRowHeight);
    MyUiLayout::placeWidget(textWrite_, textRead_, Right, 8, 0, 100, kRowHeight);

    // Attributes, one row each; X and Y take the place of the horizontal
    // and vertical rows in absolute mode.
    attributeGroup_ = new QGroupBox(this);
    attributeGroup_->setObjectName(QStringLiteral("attributeGroup"));
    MyUiLayout::placeWidget(attributeGroup_, contentGroup_, Right, 8, 0, 584, 340);
    QWidget *g = attributeGroup_;
    transparencyLabel_ = makeRowLabel(g);
    MyUiLayout::placeWidget(transparencyLabel_, nullptr, MyUiLayout::kAbsolute, 8, 24, kLabelWidth, kRowHeight);
    transparencySlider_ = new QSlider(Qt::Horizontal, g);
    transparencySlider_->setObjectName(QStringLiteral("transparencySlider"));
    transparencySlider_->setRange(0, osd::kMaxTransparency);
    transparencySlider_->setSingleStep(1);
    // With a page step of 0, Page Up and Page Down leave the value where it is; the arrow keys
    // still move it by 1.
    transparencySlider_->setPageStep(0);
    transparencySlider_->setTickPosition(QSlider::NoTicks);
    transparencySlider_->setValue(0);
    MyUiLayout::placeWidget(transparencySlider_, transparencyLabel_, Right, 4, 0, 300, kRowHeight);
    // "-1" must be typeable to be refused: a minus, then digits.
    transparencyEdit_ = makeNumberEdit(g, "transparencyEdit", QStringLiteral("-?[0-9]+"), 2);
    MyUiLayout::placeWidget(transparencyEdit_, transparencySlider_, Right, 8, 0, 48, kRowHeight);

    // A row under `above`: its right-aligned label, then its field.
    auto row = [g](QLabel *&label, QWidget *above, QWidget *field, int fieldWidth) {
        // `label` is a reference to the member pointer, so this assignment is what sets
        // textColourLabel_ and the others. The next row names that label as its `above`, which is
        // why the calls must run from top to bottom.
        label = makeRowLabel(g);
        MyUiLayout::placeWidget(label, above, Below, 0, kRowStep - kRowHeight, kLabelWidth, kRowHeight);
        MyUiLayout::placeWidget(field, label, Right, 4, 0, fieldWidth, kRowHeight);
    };
    textColourBox_ = makeListBox(g, "textColourBox");
    row(textColourLabel_, transparencyLabel_, textColourBox_, kFieldWidth);
    backgroundBox_ = makeListBox(g, "backgroundColourBox");
    row(backgroundLabel_, textColourLabel_, backgroundBox_, kFieldWidth);
    fontBox_ = makeListBox(g, "fontBox");
    row(fontLabel_, backgroundLabel_, fontBox_, kFieldWidth);
    fontSizeBox_ = makeListBox(g, "fontSizeBox");
    MyUiLayout::placeWidget(fontSizeBox_, fontBox_, Right, 8, 0, 120, kRowHeight);
    positionBox_ = makeListBox(g, "positionBox");
    row(positionLabel_, fontLabel_, positionBox_, kFieldWidth);
    horizontalBox_ = makeListBox(g, "horizontalBox");
    row(horizontalLabel_, positionLabel_, horizontalBox_, kFieldWidth);
    verticalBox_ = makeListBox(g, "verticalBox");
    row(verticalLabel_, horizontalLabel_, verticalBox_, kFieldWidth);
    // X hangs under the position label just as the horizontal row does, and Y under X, so both
    // pairs cover the same two rows. SLT_PositionInfo must keep one of the pairs hidden, or they
    // would be drawn over each other.
    xEdit_ = makeNumberEdit(g, "xEdit", QStringLiteral("[0-9]+"), 4);
    row(xLabel_, positionLabel_, xEdit_, 80);
    yEdit_ = makeNumberEdit(g, "yEdit", QStringLiteral("[0-9]+"), 4);
    row(yLabel_, xLabel_, yEdit_, 80);

    attributeRead_ = makeNamed<QPushButton>(g, "attributeRead");
    MyUiLayout::placeWidget(attributeRead_, verticalBox_, Below, 0, 16, 100, kRowHeight);
    attributeWrite_ = makeNamed<QPushButton>(g, "attributeWrite");
    MyUiLayout::placeWidget(attributeWrite_, attributeRead_, Right, 8, 0, 100, kRowHeight);
    allPortsWrite_ = makeNamed<QPushButton>(g, "allPortsWrite");
    MyUiLayout::placeWidget(allPortsWrite_, attributeRead_, Below, 0, 8, 300, kRowHeight);

    // Everything placed needs its room: a smaller window scrolls the page.
    const QRect used = contentGroup_->geometry().united(attributeGroup_->geometry()).united(jumpButton_->geometry());
    // QRect::right() and bottom() name the last pixel inside, not the edge: a rectangle at x 4
    // with width 648 has right() 651. Adding 1 gives the edge, and 4 more the margin.
    setMinimumSize(used.right() + 1 + 4, used.bottom() + 1 + 4);

    connect(portBox_, &MyComboBox::SGL_Auto_UpdateComboBox, this, &Ui_OSD::SLT_OSD_AutoAddSource);
    // activated comes from the operator's choice and not from setCurrentIndex(), so refilling the
    // list sends no commands. It also comes when the current entry is chosen again, which reads
    // the port anew.
    connect(portBox_, QOverload<int>::of(&QComboBox::activated), this, &Ui_OSD::SLT_OSDSelect);
    connect(statusBox_, QOverload<int>::of(&QComboBox::activated), this, &Ui_OSD::SLT_OSDStatus);
    connect(jumpButton_, &QPushButton::clicked, this, &Ui_OSD::SLT_JumpToLabelConfig);
    connect(textRead_, &QPushButton::clicked, this, &Ui_OSD::SLT_OSD_TextRead);
    connect(textWrite_, &QPushButton::clicked, this, &Ui_OSD::SLT_OSD_TextWrite);
    // Slider and edit follow each other without a loop: moving the slider rewrites the edit, while
    // the edit moves the slider on Enter, a signal that setText() does not raise.
    connect(transparencySlider_, &QSlider::valueChanged, this, &Ui_OSD::SLT_slider_Transparency);
    connect(transparencyEdit_, &QLineEdit::returnPressed, this, &Ui_OSD::SLT_lineEdit_Transparency);
    connect(positionBox_, QOverload<int>::of(&QComboBox::activated), this, &Ui_OSD::SLT_PositionInfo);
    connect(attributeRead_, &QPushButton::clicked, this, &Ui_OSD::SLT_AttributeRead);
    connect(attributeWrite_, &QPushButton::clicked, this, &Ui_OSD::SLT_AttributeWrite);
    connect(allPortsWrite_, &QPushButton::clicked, this, &Ui_OSD::SLT_AllPort_AttributeWrite);
}

// Sets every text and refills every list. Refilling resets the choices, so a kept pick gets them
// back from the device's records; whatever was typed or chosen but not yet written is replaced by
// the reported values.
void Ui_OSD::applyLanguageTexts(bool, bool keepContents)
{
    selectLabel_->setText(Slabel_OSDSelect);
    statusLabel_->setText(Slabel_OSDStatus);
    jumpButton_->setText(SpushButton_JumpToLabelConfig);
    contentGroup_->setTitle(SgroupBox_OSD_Content);
    attributeGroup_->setTitle(SgroupBox_OSD_Attribute);
    textRead_->setText(S_ReadWrite[0]);
    textWrite_->setText(S_ReadWrite[1]);
    attributeRead_->setText(S_ReadWrite[0]);
    attributeWrite_->setText(S_ReadWrite[1]);
    transparencyLabel_->setText(Slabel_Transparency);
    textColourLabel_->setText(Slabel_TextColor);
    backgroundLabel_->setText(Slabel_BackgroundColor);
    fontLabel_->setText(Slabel_FontInfo);
    positionLabel_->setText(Slabel_PositionInfo);
    horizontalLabel_->setText(Slabel_PositionH);
    verticalLabel_->setText(Slabel_PositionV);
    xLabel_->setText(QStringLiteral("X:"));
    yLabel_->setText(QStringLiteral("Y:"));

    fillList(statusBox_, ScomboBox_OSDStauts, osd::kStatusCount);
    fillList(textColourBox_, ScomboBox_TextColor_BgColor, osd::kColourCount);
    fillList(backgroundBox_, ScomboBox_TextColor_BgColor, osd::kColourCount);
    fillList(fontBox_, ScomboBox_Font, osd::kFontCount);
    fontSizeBox_->clear();
    // The font sizes come as a string list and not as an array, so mid() does the limiting here; a
    // list shorter than kFontSizeCount is simply taken whole.
    fontSizeBox_->addItems(ScomboBox_FontSize.mid(0, osd::kFontSizeCount));
    fillList(positionBox_, ScomboBox_PositionInfo, osd::kPositionModeCount);
    fillList(horizontalBox_, ScomboBox_PositionH, osd::kAlignmentCount);
    fillList(verticalBox_, ScomboBox_PositionV, osd::kAlignmentCount);
    if (!keepContents || entryOfPick() < 0) {
        clearPick();
        return;
    }
    // A language switch keeps the picked port and shows again what the
    // device reported for it, in the refilled lists.
    SLT_OSD_AutoAddSource();
    const bool output = osdCurrentSide_ != 0;
    allPortsWrite_->setText(output ? SpushButton_AllPort_AttributeWrite_OUT : SpushButton_AllPort_AttributeWrite_IN);
    // Both calls read the stored records and send nothing. refreshAttributes does not cover the
    // text, so the text needs its own call.
    refreshText(osdCurrentPort_, output);
    refreshAttributes(osdCurrentPort_, output);
}

// Puts the page into its state without a port: empty list, groups and status hidden, alignment
// rows in place of X and Y. portPicked_ is what marks the state; port 0 on the output side are
// just idle values, since that is also a real port.
void Ui_OSD::clearPick()
{
    portBox_->clear();
    portPicked_ = false;
    osdCurrentPort_ = 0;
    osdCurrentSide_ = 1;
    statusLabel_->hide();
    statusBox_->hide();
    jumpButton_->hide();
    contentGroup_->hide();
    attributeGroup_->hide();
    SLT_PositionInfo(0);
    allPortsWrite_->setText(QString());
}

// ---- picking a port ----------------------------------------------------------------

int Ui_OSD::entryOfPick() const
{
    // Gives the pick's place in the port list, or -1 when nothing is picked or the device no
    // longer has that port. Callers use it both as a list index and as the test whether the pick
    // still holds.
    if (!portPicked_)
        return -1;
    // The counts come from the device and are capped at kPorts. The list is built with the same
    // cap, so the offset between outputs and inputs agrees in each place that computes it.
    const quint32 outputs = qMin(deviceState.outputCount, DeviceLimits::kPorts);
    const quint32 inputs = qMin(deviceState.inputCount, DeviceLimits::kPorts);
    if (osdCurrentSide_ != 0)
        return osdCurrentPort_ < outputs ? int(osdCurrentPort_) : -1;
    // Inputs follow the outputs: with 4 outputs and 6 inputs, input 1 is entry 5, and input 6 does
    // not exist and gives -1.
    return osdCurrentPort_ < inputs ? int(outputs + osdCurrentPort_) : -1;
}

void Ui_OSD::SLT_OSD_AutoAddSource()
{
    // The list is about to open: refill it from the device's counts, showing
    // the port picked so far. Only a pick (activated) changes the port, so a
    // list closed without one leaves the page where it was.
    const quint32 outputs = qMin(deviceState.outputCount, DeviceLimits::kPorts);
    const quint32 inputs = qMin(deviceState.inputCount, DeviceLimits::kPorts);
    QStringList names;
    for (quint32 o = 0; o < outputs; ++o)
        names << S_OutputName[o];
    for (quint32 i = 0; i < inputs; ++i)
        names << S_InputName[i];
    // Taken before clearPick() can run. A lost pick has already given -1 here, and the same -1
    // later leaves the refilled list without a current entry.
    const int entry = entryOfPick();
    if (portPicked_ && entry < 0)
        clearPick(); // the picked port left with the device's new counts
    portBox_->clear();
    portBox_->addItems(names);
    // Needed even for -1: adding items to the empty box made entry 0 current, which would show the
    // first output as if it had been picked.
    portBox_->setCurrentIndex(entry);
}

// Turns a list entry into port and side, shows the parts that apply and asks the device for text
// and attributes. With 4 outputs and 6 inputs, entry 2 is output 2, entry 5 is input 1, and entry
// 10 returns before the pick is touched.
void Ui_OSD::SLT_OSDSelect(int index)
{
    if (index < 0)
        return;
    const quint32 outputs = qMin(deviceState.outputCount, DeviceLimits::kPorts);
    const quint32 inputs = qMin(deviceState.inputCount, DeviceLimits::kPorts);
    bool readable = false;
    if (quint32(index) < outputs) {
        osdCurrentPort_ = quint32(index);
        osdCurrentSide_ = 1;
        // An output without the OSD flag still becomes the pick, but its status and groups stay
        // hidden and nothing is read for it.
        readable = (outputPort(osdCurrentPort_).flags & OutputPortState::FlagCanShowOsd) != 0;
        statusLabel_->setVisible(readable);
        statusBox_->setVisible(readable);
        contentGroup_->setVisible(readable);
        attributeGroup_->setVisible(readable);
        allPortsWrite_->setText(SpushButton_AllPort_AttributeWrite_OUT);
    } else if (quint32(index) < outputs + inputs) {
        osdCurrentPort_ = quint32(index) - outputs;
        osdCurrentSide_ = 0;
        // An input's label is shown on the outputs: only worth editing when
        // one of them can show OSD.
        readable = anyOutputHasOsd();
        // Status belongs to outputs here: for an input the box is hidden, and SLT_AttributeWrite
        // sends 0 in its place.
        statusLabel_->hide();
        statusBox_->hide();
        contentGroup_->setVisible(readable);
        attributeGroup_->setVisible(readable);
        allPortsWrite_->setText(SpushButton_AllPort_AttributeWrite_IN);
    } else {
        return; // an entry of a list made for other counts
    }
    portPicked_ = true;
    // Whether the button applies depends on the new port's status, which is not known yet.
    // refreshStatus shows it again once an output reports status 1.
    jumpButton_->hide();
    if (!readable)
        return;
    // The fields are filled when the replies reach osdRefresh, not here. The pick must be set by
    // now, because isShown drops replies for any other port.
    cmdReadOsdText(osdCurrentPort_, osdCurrentSide_);
    cmdReadOsdAttributes(osdCurrentPort_, osdCurrentSide_);
}

void Ui_OSD::SLT_OSDStatus(int index)
{
    if (index < 0 || !portPicked_)
        return;
    cmdSetOsdStatus(osdCurrentPort_, osdCurrentSide_, quint32(index));
}

void Ui_OSD::SLT_JumpToLabelConfig()
{
    // An output's label is the label of the input routed to it.
    if (!portPicked_ || osdCurrentSide_ == 0)
        return;
    // Jumps from the picked output to its routed input by making that input the pick. With 4
    // outputs, input 1 leads to entry 5.
    const quint32 input = routedInputOf(osdCurrentPort_);
    const quint32 outputs = qMin(deviceState.outputCount, DeviceLimits::kPorts);
    const quint32 inputs = qMin(deviceState.inputCount, DeviceLimits::kPorts);
    const quint32 entry = outputs + input;
    // Two separate tests: the routed number may name no input the device has, and the list may
    // have been filled for smaller counts and lack the entry.
    if (input >= inputs || entry >= quint32(portBox_->count())) {
        showMessage(SMSG_LabelSourceIsInvaild, this);
        return;
    }
    // setCurrentIndex() changes what the box shows without raising activated, so SLT_OSDSelect has
    // to be called by hand to change the port and start the reads.
    portBox_->setCurrentIndex(int(entry));
    SLT_OSDSelect(int(entry));
}

// ---- text ----------------------------------------------------------------------------

void Ui_OSD::SLT_OSD_TextRead()
{
    if (!switcherLinkUpOrSay(this) || !portPicked_)
        return;
    // Emptied before asking, so that text appearing afterwards is the device's answer and not what
    // stood there before.
    textEdit_->clear();
    cmdReadOsdText(osdCurrentPort_, osdCurrentSide_);
}

void Ui_OSD::SLT_OSD_TextWrite()
{
    if (!switcherLinkUpOrSay(this) || !portPicked_)
        return;
    const osd::EncodedText text =
        osd::encodeOsdText(textEdit_->toPlainText(), osdCurrentSide_ != 0, osd::osdTextCodec());
    // Only Ok goes on to the write. Each other result shows its message and returns, sending
    // nothing and leaving the typed text in the box for correction.
    switch (text.result) {
    case osd::EncodedText::NoCodec:
        showMessage(QStringLiteral("%1: GBK").arg(S_FormatError), this);
        return;
    case osd::EncodedText::Unencodable:
        // Never replaced by a stand-in: the operator decides what to type instead.
        showMessage(QStringLiteral("%1: %2%3").arg(S_FormatError, text.refused,
                                                   text.refusedMore ? QStringLiteral("...") : QString()),
                    this);
        return;
    case osd::EncodedText::TooLong:
        // The size counts encoded bytes, not characters: in GBK a Latin letter takes one byte and
        // a Chinese character two, so one of each makes 3. With 70 bytes against a limit of 64 the
        // message would end in "70 != <0~64>".
        showMessage(QStringLiteral("%1: %2 != <0~%3> ")
                        .arg(SMSG_TextContentIsOverflow)
                        .arg(text.bytes.size())
                        .arg(text.limit),
                    this);
        return;
    case osd::EncodedText::Ok:
        break;
    }
    cmdWriteOsdText(osdCurrentPort_, osdCurrentSide_, reinterpret_cast<const quint8 *>(text.bytes.constData()),
                    quint32(text.bytes.size()));
}

// ---- attributes ----------------------------------------------------------------------

void Ui_OSD::SLT_slider_Transparency(int value) { transparencyEdit_->setText(QString::number(value)); }

// Takes a typed value over into the slider on Enter. A value out of range gets a message and
// leaves the slider where it was.
void Ui_OSD::SLT_lineEdit_Transparency()
{
    const int v = typedNumber(transparencyEdit_);
    if (v < 0 || v > osd::kMaxTransparency) {
        showMessage(outOfRange(QStringLiteral("<0~15>")), this);
        return;
    }
    // If this changes the slider, its valueChanged rewrites the edit, so "07" becomes "7".
    transparencySlider_->setValue(v);
}

// Entry 0 places the text by horizontal and vertical alignment; any other index shows X and Y
// instead. This changes visibility alone: the hidden fields keep their values, and
// SLT_AttributeWrite collects them too.
void Ui_OSD::SLT_PositionInfo(int index)
{
    const bool relative = index == 0;
    horizontalLabel_->setVisible(relative);
    horizontalBox_->setVisible(relative);
    verticalLabel_->setVisible(relative);
    verticalBox_->setVisible(relative);
    xLabel_->setVisible(!relative);
    xEdit_->setVisible(!relative);
    yLabel_->setVisible(!relative);
    yEdit_->setVisible(!relative);
}

void Ui_OSD::SLT_AttributeRead()
{
    if (!switcherLinkUpOrSay(this) || !portPicked_)
        return;
    cmdReadOsdAttributes(osdCurrentPort_, osdCurrentSide_);
}

// Collects all attributes from the widgets, checks them together and sends them as one block, so a
// single value out of range holds back the whole write. The target is whatever osdCurrentPort_
// holds, which SLT_AllPort_AttributeWrite makes use of.
void Ui_OSD::SLT_AttributeWrite()
{
    if (!switcherLinkUpOrSay(this) || !portPicked_)
        return;
    // A box without a current entry reports -1, which would turn into 255 as a quint8; it counts
    // as entry 0 instead.
    auto entry = [](const QComboBox *box) { return quint8(qMax(0, box->currentIndex())); };
    osd::OsdAttributes a;
    a.status = osdCurrentSide_ != 0 ? entry(statusBox_) : 0;
    // Read from the edit and not the slider, so a number typed without pressing Enter is written
    // as well. It has not been through SLT_lineEdit_Transparency then, which is why the range is
    // checked again below.
    a.transparency = typedNumber(transparencyEdit_);
    a.textColour = entry(textColourBox_);
    a.backgroundColour = entry(backgroundBox_);
    a.font = entry(fontBox_);
    a.fontSize = entry(fontSizeBox_);
    a.positionMode = entry(positionBox_);
    a.horizontal = entry(horizontalBox_);
    a.vertical = entry(verticalBox_);
    a.x = typedNumber(xEdit_);
    a.y = typedNumber(yEdit_);
    switch (osd::checkAttributes(a)) {
    case osd::AttributeCheck::Transparency:
        showMessage(outOfRange(QStringLiteral("<0~15>")), this);
        return;
    case osd::AttributeCheck::Position:
        showMessage(outOfRange(QStringLiteral("X<0~4096>,Y<0~2160>")), this);
        return;
    case osd::AttributeCheck::Ok:
        break;
    }
    const QByteArray block = osd::attributeBlock(a);
    cmdWriteOsdAttributes(osdCurrentPort_, osdCurrentSide_, reinterpret_cast<const quint8 *>(block.constData()),
                          quint32(block.size()));
}

void Ui_OSD::SLT_AllPort_AttributeWrite()
{
    // The question comes last, so it is asked only when the link is up and a port is picked. That
    // port decides the side being written and, for outputs, the status sent along.
    if (!switcherLinkUpOrSay(this) || !portPicked_ || !askYesNo(SMSG_AllPort_OSDAttributeSameMessage, this))
        return;
    // Port 255 addresses every port of the side; the pick stays.
    const quint32 picked = osdCurrentPort_;
    osdCurrentPort_ = kAllPorts;
    SLT_AttributeWrite();
    // Runs whether the write was sent or stopped at a range message. Without it isShown would
    // compare replies with 255, and the picked port's values would no longer reach the page.
    osdCurrentPort_ = picked;
}

// ---- refreshers (the replies) --------------------------------------------------------

bool Ui_OSD::isShown(quint32 port, bool output) const
{
    // Gate for all refreshers: a reply for a port that is not picked must not overwrite the
    // fields. The side has to match too, since output 3 and input 3 carry the same number.
    return portPicked_ && port == osdCurrentPort_ && output == (osdCurrentSide_ != 0);
}

// A device value that names no entry of the list leaves the list alone.
void Ui_OSD::chooseEntry(QComboBox *box, int entry)
{
    // Covers -1 as well as an entry past the end. Passing -1 on to setCurrentIndex() would empty
    // the choice instead of keeping it.
    if (entry >= 0 && entry < box->count())
        box->setCurrentIndex(entry);
}

void Ui_OSD::refreshText(quint32 port, bool output)
{
    if (!isShown(port, output))
        return;
    const OsdPortState &s = osdPort(output, port);
    // The record holds the length as two bytes: high 1 and low 4 give 1 * 256 + 4 = 260.
    const int length = s.textLengthHigh << 8 | s.textLengthLow;
    textEdit_->setPlainText(osd::decodeOsdText(s.text, length, osd::osdTextCodec()));
}

void Ui_OSD::refreshStatus(quint32 port, bool output)
{
    if (!isShown(port, output))
        return;
    const OsdPortState &s = osdPort(output, port);
    chooseEntry(statusBox_, osd::listEntry(s.status, osd::kStatusCount));
    // Tested on the reported status and not on the box, so the button follows the device even
    // while the operator has chosen another entry.
    jumpButton_->setVisible(output && s.status == 1);
}

void Ui_OSD::refreshTransparency(quint32 port, bool output)
{
    if (!isShown(port, output))
        return;
    const quint32 v = osdPort(output, port).transparency;
    // Compared before the conversion to int, so a huge unsigned value cannot turn negative and
    // pass. A value above the maximum leaves slider and edit as they are.
    if (v > quint32(osd::kMaxTransparency))
        return;
    transparencySlider_->setValue(int(v));
    // Not redundant: the slider raises no valueChanged when its value stays the same. With the
    // slider at 3 and "7" typed but not entered, a reported 3 would otherwise leave the "7"
    // standing.
    transparencyEdit_->setText(QString::number(v));
}

void Ui_OSD::refreshTextColor(quint32 port, bool output)
{
    if (!isShown(port, output))
        return;
    chooseEntry(textColourBox_, osd::listEntry(osdPort(output, port).textColor, osd::kColourCount));
}

void Ui_OSD::refreshBackgroundColor(quint32 port, bool output)
{
    if (!isShown(port, output))
        return;
    chooseEntry(backgroundBox_, osd::listEntry(osdPort(output, port).backgroundColor, osd::kColourCount));
}

void Ui_OSD::refreshFont(quint32 port, bool output)
{
    if (!isShown(port, output))
        return;
    const OsdPortState &s = osdPort(output, port);
    chooseEntry(fontBox_, osd::listEntry(s.font, osd::kFontCount));
    chooseEntry(fontSizeBox_, osd::listEntry(s.fontSize, osd::kFontSizeCount));
}

void Ui_OSD::refreshPosition(quint32 port, bool output)
{
    if (!isShown(port, output))
        return;
    const OsdPortState &s = osdPort(output, port);
    chooseEntry(positionBox_, osd::positionEntry(s.positionMode));
    chooseEntry(horizontalBox_, osd::listEntry(s.horizontal, osd::kAlignmentCount));
    chooseEntry(verticalBox_, osd::listEntry(s.vertical, osd::kAlignmentCount));
    // The edits hold four digits: a longer value would show cut short.
    if (s.x <= kMaxEditValue)
        xEdit_->setText(QString::number(s.x));
    if (s.y <= kMaxEditValue)
        yEdit_->setText(QString::number(s.y));
    // Choosing the entry from code does not raise activated, so the rows are switched by hand.
    // Using the box's index instead of the reported mode keeps rows and box in agreement when the
    // mode named no entry.
    SLT_PositionInfo(positionBox_->currentIndex());
}

// Refreshes everything but the text. Each part tests isShown itself, so a call for another port
// changes nothing.
void Ui_OSD::refreshAttributes(quint32 port, bool output)
{
    refreshStatus(port, output);
    refreshTransparency(port, output);
    refreshTextColor(port, output);
    refreshBackgroundColor(port, output);
    refreshFont(port, output);
    refreshPosition(port, output);
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_OSD::SLT_ConnectStatus(bool connected)
{
    // Losing the link drops the pick, so a later resetPage() finds entryOfPick() at -1 and starts
    // the page empty. Connecting changes nothing here.
    if (!connected)
        clearPick();
}

void Ui_OSD::resetPage()
{
    // An identification on the same link (a language switch asks for one):
    // a picked port the device still has stays picked with what was read for
    // it; any other pick is dropped. A new link starts with no pick.
    if (entryOfPick() < 0) {
        clearPick();
        return;
    }
    // Rebuilds the names for the current counts and moves the selection along: when the outputs
    // grow from 4 to 8, input 1 goes from entry 5 to entry 9. Nothing is read again.
    SLT_OSD_AutoAddSource();
}

// Entry point for replies: maps what has changed to the refresher that shows it. The values
// themselves are not passed; each refresher fetches them from the port's record, which must
// therefore be up to date before this is called.
void Ui_OSD::osdRefresh(OsdRefresh what, quint32 port, bool output)
{
    switch (what) {
    case OsdRefresh::Text: refreshText(port, output); break;
    case OsdRefresh::Status: refreshStatus(port, output); break;
    case OsdRefresh::Transparency: refreshTransparency(port, output); break;
    case OsdRefresh::TextColor: refreshTextColor(port, output); break;
    case OsdRefresh::BackgroundColor: refreshBackgroundColor(port, output); break;
    case OsdRefresh::Font: refreshFont(port, output); break;
    case OsdRefresh::Position: refreshPosition(port, output); break;
    case OsdRefresh::Attributes: refreshAttributes(port, output); break;
    }
}
