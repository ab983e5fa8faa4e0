/*
 * Builds an audio card page, sends the operator's changes as commands and shows the values the
 * card reports. The matrix buttons and strip controls carry their number as a property, which
 * shared slots read back from the sender. A change goes out as a command; replies come in through
 * audioRefresh, which repaints the named part from deviceState.audioCard, so the records must be
 * up to date before it is called. linkUp_ holds the last link status and decides whether freshly
 * built widgets are enabled. Names live in shared text arrays and are changed here through one
 * rename box.
 */
#include "pages/peripheral/Ui_AudioProcessor.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/transport/AudioSend.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "pages/LinkGate.h"
#include "pages/peripheral/AudioValues.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRect>
#include <QSlider>

using namespace audiovalues;

namespace {

constexpr quint32 Right = MyUiLayout::kRightOf;
constexpr quint32 Below = MyUiLayout::kBelow;

// Every widget made in a loop carries its number here; the shared slots read
// it back from their sender.
constexpr char kNumberProperty[] = "number";
// What a double-click on a label renames: 1 input, 2 output, 3 the IN7 caption.
constexpr char kRenameProperty[] = "renameKind";
enum RenameKind { NoRename = 0, RenameInput = 1, RenameOutput = 2, RenameIn7Caption = 3 };

// The grid fits its 598 x 216 group: seven columns from x = 132 end at 132 + 7 * 66 = 594, and six
// rows from y = 80 end at 80 + 6 * 22 = 212.
constexpr int kCellWidth = 66;
constexpr int kCellHeight = 22;
constexpr int kStripY = 46;
constexpr int kStripPitch = 26;
constexpr int kStripHeight = 24;
constexpr int kPageMargin = 4;         // right of and below the last widget

const AudioCard &card() { return deviceState.audioCard; }

// A button asks for the opposite of what it shows: flat is on.
quint8 toggled(const QPushButton *b) { return b->isFlat() ? 0 : 1; }

// The flat flag is the page's record of on or off: toggled() derives the next command from it, so
// a button painted wrongly here would send the wrong value on the next click.
void setFlatIfChanged(QPushButton *b, bool flat)
{
    if (b->isFlat() != flat)
        b->setFlat(flat);
}

// Built afresh from deviceState at each use, so the entry mapping follows the current input counts
// even when the combo was filled earlier. syncIn7Source therefore checks its entry against the
// combo's own count.
SourceList sourceList()
{
    SourceList list;
    list.inputCount = qMin(deviceState.inputCount, DeviceLimits::kPorts);
    list.expandCount = qMin(deviceState.expandInputCount, 1u); // one expand-input name exists
    list.expandCardInput = deviceState.expandInputCard.inputNumber;
    return list;
}

} // namespace

Ui_AudioProcessor::Ui_AudioProcessor() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_AudioProcessor"));
    buildUi();
}

Ui_AudioProcessor::~Ui_AudioProcessor()
{
    deleteChannelWidgets();
}

// Widgets are placed from anchor to dependent: matrixGroup_ first, then readButton_ below it,
// inputGroup_ below that and outputGroup_ beside it. Moving a placement above that of its anchor
// would take the position from a widget not yet laid out.
void Ui_AudioProcessor::buildUi()
{
    matrixGroup_ = new QGroupBox(this);
    matrixGroup_->setObjectName(QStringLiteral("matrixGroup"));
    MyUiLayout::placeWidget(matrixGroup_, nullptr, MyUiLayout::kAbsolute, 2, 2, 598, 216);

    readButton_ = new QPushButton(this);
    readButton_->setObjectName(QStringLiteral("readMatrix"));
    MyUiLayout::placeWidget(readButton_, matrixGroup_, Below, 0, 4, 120, 34);
    in7Frame_ = new QFrame(this);
    in7Frame_->setObjectName(QStringLiteral("in7Frame"));
    MyUiLayout::placeWidget(in7Frame_, readButton_, Right, 40, 0, 338, 34);
    in7Caption_ = new QLineEdit(in7Frame_);
    in7Caption_->setObjectName(QStringLiteral("in7Caption"));
    in7Caption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    in7Caption_->setProperty(kRenameProperty, int(RenameIn7Caption));
    in7Caption_->installEventFilter(this);
    in7Source_ = new MyComboBox(in7Frame_);
    in7Source_->setObjectName(QStringLiteral("in7Source"));
    in7Source_->setView(new QListView(in7Source_));
    MyUiLayout::placeWidget(in7Caption_, nullptr, MyUiLayout::kAbsolute, 4, 4, 160, 26);
    MyUiLayout::placeWidget(in7Source_, in7Caption_, Right, 6, 0, 160, 26);

    layoutGroup_ = new QGroupBox(this);
    layoutGroup_->setObjectName(QStringLiteral("layoutGroup"));
    MyUiLayout::placeWidget(layoutGroup_, matrixGroup_, Right, 10, 0, 656, 96);
    saveLabel_ = makeLabel(layoutGroup_, nullptr, Qt::AlignCenter);
    loadLabel_ = makeLabel(layoutGroup_, nullptr, Qt::AlignCenter);
    layoutNameLabel_ = makeLabel(layoutGroup_, nullptr, Qt::AlignCenter);
    saveCombo_ = new QComboBox(layoutGroup_);
    saveCombo_->setObjectName(QStringLiteral("savePreset"));
    saveCombo_->setView(new QListView(saveCombo_));
    loadCombo_ = new QComboBox(layoutGroup_);
    loadCombo_->setObjectName(QStringLiteral("loadPreset"));
    loadCombo_->setView(new QListView(loadCombo_));
    presetName_ = new QLineEdit(layoutGroup_);
    presetName_->setObjectName(QStringLiteral("presetName"));
    MyUiLayout::placeWidget(saveLabel_, nullptr, MyUiLayout::kAbsolute, 10, 22, 70, 26);
    MyUiLayout::placeWidget(saveCombo_, saveLabel_, Right, 4, 0, 240, 26);
    MyUiLayout::placeWidget(layoutNameLabel_, saveCombo_, Right, 20, 0, 240, 26);
    MyUiLayout::placeWidget(loadLabel_, saveLabel_, Below, 0, 10, 70, 26);
    MyUiLayout::placeWidget(loadCombo_, loadLabel_, Right, 4, 0, 240, 26);
    MyUiLayout::placeWidget(presetName_, loadCombo_, Right, 20, 0, 240, 26);

    renameGroup_ = new QGroupBox(this);
    renameGroup_->setObjectName(QStringLiteral("renameGroup"));
    MyUiLayout::placeWidget(renameGroup_, layoutGroup_, Below, 0, 10, 168, 80);
    renameLabel_ = makeLabel(renameGroup_, nullptr, Qt::AlignLeft | Qt::AlignVCenter);
    renameEdit_ = new QLineEdit(renameGroup_);
    renameEdit_->setObjectName(QStringLiteral("renameEdit"));
    MyUiLayout::placeWidget(renameLabel_, nullptr, MyUiLayout::kAbsolute, 4, 20, 160, 24);
    MyUiLayout::placeWidget(renameEdit_, renameLabel_, Below, 0, 4, 160, 26);
    // Escape leaves the name as it was.
    auto *cancelRename = new QAction(renameEdit_);
    cancelRename->setShortcut(Qt::Key_Escape);
    cancelRename->setShortcutContext(Qt::WidgetShortcut);
    renameEdit_->addAction(cancelRename);
    connect(cancelRename, &QAction::triggered, this, &Ui_AudioProcessor::closeRename);

    inputGroup_ = new QGroupBox(this);
    inputGroup_->setObjectName(QStringLiteral("inputGroup"));
    MyUiLayout::placeWidget(inputGroup_, readButton_, Below, 0, 10, 710, 232);
    readAllInput_ = new QPushButton(this);
    readAllInput_->setObjectName(QStringLiteral("readAllInput"));
    MyUiLayout::placeWidget(readAllInput_, inputGroup_, Below, 0, 4, 120, 26);
    outputGroup_ = new QGroupBox(this);
    outputGroup_->setObjectName(QStringLiteral("outputGroup"));
    MyUiLayout::placeWidget(outputGroup_, inputGroup_, Right, 10, 0, 500, 206);
    readAllOutput_ = new QPushButton(this);
    readAllOutput_->setObjectName(QStringLiteral("readAllOutput"));
    MyUiLayout::placeWidget(readAllOutput_, outputGroup_, Below, 0, 4, 120, 26);

    // The headings line up with the strips of buildStrips: name 98 and number 30 from x = 4 put
    // the slider at 132, 210 wide; volume 60 then puts mute at 402, phantom at 492 and sensitivity
    // at 582. The volume heading spans the slider alone. A width changed there has to be changed
    // here too.
    const struct { int x; int width; } inputColumns[] = {{132, 210}, {402, 90}, {492, 90}, {582, 120}};
    for (const auto &c : inputColumns) {
        QLabel *l = makeLabel(inputGroup_, nullptr, Qt::AlignCenter);
        MyUiLayout::placeWidget(l, nullptr, MyUiLayout::kAbsolute, c.x, 20, c.width, 22);
        inputColumnLabels_.append(l);
    }
    for (int i = 0; i < 2; ++i) {
        QLabel *l = makeLabel(outputGroup_, nullptr, Qt::AlignCenter);
        MyUiLayout::placeWidget(l, nullptr, MyUiLayout::kAbsolute, inputColumns[i].x, 20, inputColumns[i].width, 22);
        outputColumnLabels_.append(l);
    }

    buildChannelWidgets();
    applyLanguageTexts(true, true);
    // The page scrolls when the window is smaller than what it shows.
    QRect used;
    for (QWidget *w : {static_cast<QWidget *>(layoutGroup_), static_cast<QWidget *>(outputGroup_),
                       static_cast<QWidget *>(readAllInput_), static_cast<QWidget *>(readAllOutput_)})
        used |= w->geometry();
    // QRect::right() is left + width - 1, hence the + 1: a widget at 10 with width 20 has right 29
    // and gives a minimum of 30 plus the margin.
    setMinimumSize(used.right() + 1 + kPageMargin, used.bottom() + 1 + kPageMargin);

    connect(readButton_, &QPushButton::clicked, this, &Ui_AudioProcessor::SLT_BTN_ReadMatrix);
    connect(readAllInput_, &QPushButton::clicked, this, &Ui_AudioProcessor::SLT_BTN_ReadAllInput);
    connect(readAllOutput_, &QPushButton::clicked, this, &Ui_AudioProcessor::SLT_BTN_ReadAllOutput);
    // A preset pick that is refused or declined leaves the list on its entry.
    rememberShownEntry(saveCombo_);
    rememberShownEntry(loadCombo_);
    // activated reports the user's picks alone, so the setCurrentIndex calls that refill or
    // synchronise the lists send no command.
    connect(saveCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_AudioProcessor::SLT_SetSaveLayout);
    connect(loadCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_AudioProcessor::SLT_SetLoadLayout);
    connect(in7Source_, &MyComboBox::SGL_Auto_UpdateComboBox, this, &Ui_AudioProcessor::SLT_AutoAddSource);
    connect(in7Source_, QOverload<int>::of(&QComboBox::activated), this, &Ui_AudioProcessor::SLT_SetAudioCard_IN7Source);
}

void Ui_AudioProcessor::deleteChannelWidgets()
{
    // matrixInputNames_ and matrixOutputNames_ hold pointers that are also in matrixLabels_, so
    // they are cleared below but not collected; adding them would delete those labels twice.
    QList<QWidget *> all;
    for (QLabel *w : matrixLabels_) all.append(w);
    for (QPushButton *w : crosspoints_) all.append(w);
    for (const QList<Strip> *strips : {&inputs_, &outputs_})
        for (const Strip &s : *strips)
            for (QWidget *w : std::initializer_list<QWidget *>{s.name, s.number, s.slider, s.volume, s.mute,
                                                                s.phantom, s.sensitivity})
                if (w)
                    all.append(w);
    for (QWidget *w : all) {
        // Cut off from the page before deletion, so a signal emitted while a widget goes down
        // cannot reach a slot here.
        w->disconnect(this);
        delete w;
    }
    matrixLabels_.clear();
    matrixInputNames_.clear();
    matrixOutputNames_.clear();
    crosspoints_.clear();
    inputs_.clear();
    outputs_.clear();
    audioWidgetsBuilt_ = false;
}

void Ui_AudioProcessor::buildChannelWidgets()
{
    if (audioWidgetsBuilt_)
        deleteChannelWidgets();

    // The corner must be the first label in the list, since applyLanguageTexts finds it as
    // matrixLabels_.at(0) to give it its text.
    QLabel *corner = makeLabel(matrixGroup_, nullptr, Qt::AlignCenter);
    corner->setWordWrap(true);
    MyUiLayout::placeWidget(corner, nullptr, MyUiLayout::kAbsolute, 4, 20, 128, 60);
    matrixLabels_.append(corner);
    for (int i = 0; i < kAudioInputCount; ++i) {
        QLabel *name = makeLabel(matrixGroup_, nullptr, Qt::AlignCenter);
        name->setWordWrap(true);
        name->setText(S_AudioProcessor_InputName[i]);
        name->setObjectName(QStringLiteral("matrixInputName-%1").arg(i));
        name->setProperty(kNumberProperty, i);
        name->setProperty(kRenameProperty, int(RenameInput));
        name->installEventFilter(this);
        MyUiLayout::placeWidget(name, nullptr, MyUiLayout::kAbsolute, 132 + kCellWidth * i, 20, kCellWidth, 38);
        matrixLabels_.append(name);
        matrixInputNames_.append(name);
    }
    for (int i = 0; i < kAudioInputCount; ++i) {
        QLabel *number = makeLabel(matrixGroup_, nullptr, Qt::AlignCenter);
        number->setText(QString::number(i + 1));
        MyUiLayout::placeWidget(number, nullptr, MyUiLayout::kAbsolute, 132 + kCellWidth * i, 58, kCellWidth, kCellHeight);
        matrixLabels_.append(number);
    }
    for (int o = 0; o < kAudioOutputCount; ++o) {
        QLabel *name = makeLabel(matrixGroup_, nullptr, Qt::AlignLeft | Qt::AlignVCenter);
        name->setText(S_AudioProcessor_OutputName[o]);
        name->setObjectName(QStringLiteral("matrixOutputName-%1").arg(o));
        name->setProperty(kNumberProperty, o);
        name->setProperty(kRenameProperty, int(RenameOutput));
        name->installEventFilter(this);
        MyUiLayout::placeWidget(name, nullptr, MyUiLayout::kAbsolute, 4, 80 + kCellHeight * o, 98, kCellHeight);
        matrixLabels_.append(name);
        matrixOutputNames_.append(name);
    }
    for (int o = 0; o < kAudioOutputCount; ++o) {
        QLabel *number = makeLabel(matrixGroup_, nullptr, Qt::AlignCenter);
        number->setText(QString::number(o + 1));
        MyUiLayout::placeWidget(number, nullptr, MyUiLayout::kAbsolute, 102, 80 + kCellHeight * o, 30, kCellHeight);
        matrixLabels_.append(number);
    }
    // Buttons are appended in index order, so crosspoints_.at(n) is the button numbered n, and n =
    // input + 7 * output as in crosspointIndex. Button 16 is input 2, output 2, at x = 132 + 2 *
    // 66 = 264 and y = 80 + 2 * 22 = 124.
    for (int n = 0; n < kAudioMatrixSize; ++n) {
        auto *b = new QPushButton(matrixGroup_);
        b->setObjectName(QStringLiteral("MatrixButton-%1").arg(n));
        b->setProperty(kNumberProperty, n);
        MyUiLayout::placeWidget(b, nullptr, MyUiLayout::kAbsolute, 132 + kCellWidth * (n % 7),
                                80 + kCellHeight * (n / 7), kCellWidth, kCellHeight);
        connect(b, &QPushButton::clicked, this, &Ui_AudioProcessor::SLT_BTN_SwitchMatrix);
        crosspoints_.append(b);
    }

    buildStrips(inputGroup_, inputs_, kAudioInputCount, true);
    buildStrips(outputGroup_, outputs_, kAudioOutputCount, false);
    // Children added to a parent that is already visible stay hidden until shown. The test takes
    // direct children of the three groups, because findChildren also returns nested widgets such
    // as a combo's list view, which must not be shown by itself.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->parentWidget() == matrixGroup_ || w->parentWidget() == inputGroup_ || w->parentWidget() == outputGroup_)
            w->show();
    audioWidgetsBuilt_ = true;
    setDeviceValuesEnabled(linkUp_);
}

void Ui_AudioProcessor::buildStrips(QGroupBox *group, QList<Strip> &strips, int count, bool inputs)
{
    const QChar side = inputs ? QLatin1Char('I') : QLatin1Char('O');
    for (int i = 0; i < count; ++i) {
        Strip s;
        const int y = kStripY + kStripPitch * i;
        // Gives a control its object name and the property channelOf reads; the slider of the
        // third input becomes slider_Volume-I2.
        auto number = [&](QWidget *w, const QString &prefix) {
            w->setObjectName(prefix + QString::number(i));
            w->setProperty(kNumberProperty, i);
        };
        s.name = makeLabel(group, nullptr, Qt::AlignLeft | Qt::AlignVCenter);
        s.name->setText(inputs ? S_AudioProcessor_InputName[i] : S_AudioProcessor_OutputName[i]);
        s.number = makeLabel(group, nullptr, Qt::AlignCenter);
        s.number->setText(QString::number(i + 1));
        s.slider = new QSlider(Qt::Horizontal, group);
        number(s.slider, QStringLiteral("slider_Volume-%1").arg(side));
        s.slider->setRange(-72, 12);
        s.slider->setSingleStep(1);
        // A page step of 0 leaves the handle where it is; otherwise a page move would shift the
        // value without sliderReleased, the signal that sends a volume.
        s.slider->setPageStep(0);
        s.slider->setTickPosition(QSlider::TicksAbove);
        s.slider->setTickInterval(12);
        s.slider->setValue(0);
        s.volume = new QLineEdit(group);
        number(s.volume, QStringLiteral("lineEdit_Volume-%1").arg(side));
        // The validator has no range; parseVolumeText does the -72..12 check when Enter is
        // pressed. Five characters are just enough for -72.0.
        s.volume->setValidator(new QDoubleValidator(s.volume));
        s.volume->setMaxLength(5);
        s.volume->setText(volumeText(0.0f));
        s.mute = new QPushButton(group);
        number(s.mute, QStringLiteral("Mute-%1").arg(side));
        MyUiLayout::placeWidget(s.name, nullptr, MyUiLayout::kAbsolute, 4, y, 98, kStripHeight);
        MyUiLayout::placeWidget(s.number, s.name, Right, 0, 0, 30, kStripHeight);
        MyUiLayout::placeWidget(s.slider, s.number, Right, 0, 0, 210, kStripHeight);
        MyUiLayout::placeWidget(s.volume, s.slider, Right, 0, 0, 60, kStripHeight);
        MyUiLayout::placeWidget(s.mute, s.volume, Right, 0, 0, 90, kStripHeight);
        if (inputs) {
            s.phantom = new QPushButton(group);
            number(s.phantom, QStringLiteral("Phantom-I"));
            s.sensitivity = new QComboBox(group);
            number(s.sensitivity, QStringLiteral("Sensitivity-I"));
            s.sensitivity->setView(new QListView(s.sensitivity));
            for (const char *text : kSensitivityTexts)
                s.sensitivity->addItem(QLatin1String(text));
            MyUiLayout::placeWidget(s.phantom, s.mute, Right, 0, 0, 90, kStripHeight);
            MyUiLayout::placeWidget(s.sensitivity, s.phantom, Right, 0, 0, 120, kStripHeight);
            // The connected signals come from user actions, not from setValue, setText or
            // setCurrentIndex. That lets refreshes write reported values into the same widgets
            // without echoing them to the card, and a drag sends one command, on release.
            connect(s.slider, &QSlider::sliderReleased, this, &Ui_AudioProcessor::SLT_Input_sliderVolume);
            connect(s.volume, &QLineEdit::returnPressed, this, &Ui_AudioProcessor::SLT_Input_lineEditVolume);
            connect(s.mute, &QPushButton::clicked, this, &Ui_AudioProcessor::SLT_Input_Mute);
            connect(s.phantom, &QPushButton::clicked, this, &Ui_AudioProcessor::SLT_Input_Phantom);
            connect(s.sensitivity, QOverload<int>::of(&QComboBox::activated), this,
                    &Ui_AudioProcessor::SLT_Input_Sensitivity);
        } else {
            connect(s.slider, &QSlider::sliderReleased, this, &Ui_AudioProcessor::SLT_Output_sliderVolume);
            connect(s.volume, &QLineEdit::returnPressed, this, &Ui_AudioProcessor::SLT_Output_lineEditVolume);
            connect(s.mute, &QPushButton::clicked, this, &Ui_AudioProcessor::SLT_Output_Mute);
        }
        strips.append(s);
    }
}

// ---- Texts ------------------------------------------------------------------

void Ui_AudioProcessor::fillSourceList()
{
    // Adding the first item to an empty combo selects it, so the index is taken before clearing
    // and put back afterwards; an earlier -1 brings back the blank display. The position is kept,
    // not the name.
    const int shown = in7Source_->currentIndex();
    const SourceList list = sourceList();
    in7Source_->clear();
    for (quint32 i = 0; i < list.inputCount; ++i)
        in7Source_->addItem(S_InputName[i]);
    for (quint32 e = 0; e < list.expandCount; ++e)
        in7Source_->addItem(S_ExpandInputName[0]);
    if (shown < in7Source_->count())
        in7Source_->setCurrentIndex(shown);
}

void Ui_AudioProcessor::fillPresetLists()
{
    for (QComboBox *combo : {saveCombo_, loadCombo_}) {
        const int shown = combo->currentIndex();
        combo->clear();
        for (const QString &name : S_AudioProcessor_Layout)
            combo->addItem(name);
        // Before the first fill the index is -1, which qMax turns into the first preset. Later
        // fills keep the position, so a change of texts does not alter the choice.
        combo->setCurrentIndex(qMax(0, shown));
    }
}

void Ui_AudioProcessor::applyLanguageTexts(bool firstTime, bool)
{
    matrixGroup_->setTitle(SgroupBox_Matrix);
    matrixLabels_.at(0)->setText(S_OutPut + QLatin1Char('\\') + S_Input);
    readButton_->setText(S_ReadWrite[0]);
    in7Caption_->setText(SlineEdit_AC_IN7Source);
    fillSourceList();
    layoutGroup_->setTitle(SgroupBox_Layout);
    saveLabel_->setText(Slabel_SaveLayout);
    loadLabel_->setText(Slabel_LoadLayout);
    fillPresetLists();
    layoutNameLabel_->setText(Slabel_LayoutName);
    presetName_->clear();
    renameGroup_->setTitle(S_Rename);
    inputGroup_->setTitle(S_Input);
    outputGroup_->setTitle(S_OutPut);
    // Both heading lists index this array, so its order must match the left-to-right order of
    // inputColumns in buildUi; the outputs use its first two entries.
    const QString *columns[] = {&Slabel_Volume, &Slabel_Mute, &Slabel_Phantom, &Slabel_Sensitivity};
    for (int i = 0; i < inputColumnLabels_.size(); ++i)
        inputColumnLabels_.at(i)->setText(*columns[i]);
    for (int i = 0; i < outputColumnLabels_.size(); ++i)
        outputColumnLabels_.at(i)->setText(*columns[i]);
    readAllInput_->setText(SpushButton_ReadAllInput);
    readAllOutput_->setText(SpushButton_ReadAllOutput);
    // The first call leaves the rename box hidden and the caption not editable in place. Later
    // calls have just refilled the source list, so the selection is matched to the route again if
    // an audio processor is present.
    if (firstTime) {
        renameGroup_->hide();
        in7Caption_->setEnabled(false);
    } else if (deviceState.audioProcessorCount != 0) {
        syncIn7Source();
    }
}

// ---- Read actions ------------------------------------------------------------

void Ui_AudioProcessor::setDeviceValuesEnabled(bool enabled)
{
    // Covers the controls that show card values. The read buttons and preset lists are left alone;
    // their slots test the link themselves.
    for (QPushButton *b : crosspoints_)
        b->setEnabled(enabled);
    in7Source_->setEnabled(enabled);
    for (const QList<Strip> *strips : {&inputs_, &outputs_})
        for (const Strip &s : *strips)
            for (QWidget *w : std::initializer_list<QWidget *>{s.slider, s.volume, s.mute, s.phantom, s.sensitivity})
                if (w)
                    w->setEnabled(enabled);
}

void Ui_AudioProcessor::SLT_ConnectStatus(bool connected)
{
    // Kept for buildChannelWidgets, which applies it to the widgets it creates.
    linkUp_ = connected;
    if (!connected) {
        // Nothing the card reported stays: no crosspoint, level, mute or
        // source, until the next link reads them again.
        clearMatrixButtons();
        clearStrips(inputs_, false);
        clearStrips(outputs_, false);
        in7Source_->setCurrentIndex(-1);
    }
    setDeviceValuesEnabled(connected);
}

// Resets the strips in one of two ways. With a read pending, the field shows 0.0 and sensitivity
// its first entry until replies arrive; without one, both are blank, so no level appears to be
// reported. The slider has no blank state and rests at 0 either way.
void Ui_AudioProcessor::clearStrips(const QList<Strip> &strips, bool readPending)
{
    for (const Strip &s : strips) {
        s.slider->setValue(0);
        if (readPending)
            s.volume->setText(volumeText(0.0f));
        else
            s.volume->clear();
        setFlatIfChanged(s.mute, false);
        if (s.phantom)
            setFlatIfChanged(s.phantom, false);
        if (s.sensitivity)
            s.sensitivity->setCurrentIndex(readPending ? 0 : -1);
    }
}

void Ui_AudioProcessor::clearMatrixButtons()
{
    for (QPushButton *b : crosspoints_)
        setFlatIfChanged(b, false);
}

// Each read clears the records it reads first, so a value the card does not
// answer shows as cleared rather than stale.
void Ui_AudioProcessor::SLT_BTN_ReadMatrix(bool)
{
    // The link test sits in the operator's slot; readMatrix has none and is also called by
    // audioReadMatrix and readAllAudio.
    if (switcherLinkUpOrSay(this))
        readMatrix();
}

void Ui_AudioProcessor::readMatrix()
{
    clearMatrixButtons();
    startAudioMatrixRead();
}

void Ui_AudioProcessor::SLT_BTN_ReadAllInput(bool)
{
    if (switcherLinkUpOrSay(this))
        readInputs();
}

void Ui_AudioProcessor::readInputs()
{
    clearStrips(inputs_, true);
    startAudioInputsRead();
}

void Ui_AudioProcessor::SLT_BTN_ReadAllOutput(bool)
{
    if (switcherLinkUpOrSay(this))
        readOutputs();
}

void Ui_AudioProcessor::readOutputs()
{
    clearStrips(outputs_, true);
    startAudioOutputsRead();
}

// The whole card: crosspoints, then the inputs, then the outputs.
void Ui_AudioProcessor::readAllAudio()
{
    readMatrix();
    readInputs();
    readOutputs();
}

// ---- Operator's changes ------------------------------------------------------

int Ui_AudioProcessor::channelOf(QObject *sender, int count) const
{
    // sender() is null when a slot is called directly rather than by a signal. An unset property
    // leaves ok false, and the range test makes the result usable as a list index, so callers need
    // only test for -1.
    if (!sender)
        return -1;
    bool ok = false;
    const int n = sender->property(kNumberProperty).toInt(&ok);
    return ok && n >= 0 && n < count ? n : -1;
}

void Ui_AudioProcessor::SLT_BTN_SwitchMatrix(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    quint32 input = 0, output = 0;
    const int n = channelOf(sender(), kAudioMatrixSize);
    if (!crosspointOf(n, input, output))
        return;
    // The button is not repainted here: its flat flag follows when refreshMatrixPoint or
    // refreshMatrixButtons shows the card's record. Until then a second click asks for the same
    // value again.
    cmdAudioSetMatrixPoint(input, output, toggled(crosspoints_.at(n)));
}

void Ui_AudioProcessor::SLT_Input_Mute()
{
    if (!switcherLinkUpOrSay(this))
        return;
    const int i = channelOf(sender(), kAudioInputCount);
    if (i < 0)
        return;
    cmdAudioSetInputMute(quint32(i), toggled(inputs_.at(i).mute));
}

void Ui_AudioProcessor::SLT_Input_Phantom()
{
    if (!switcherLinkUpOrSay(this))
        return;
    const int i = channelOf(sender(), kAudioInputCount);
    if (i < 0)
        return;
    cmdAudioSetInputPhantom(quint32(i), toggled(inputs_.at(i).phantom));
}

void Ui_AudioProcessor::SLT_Input_Sensitivity(int level)
{
    const int i = channelOf(sender(), kAudioInputCount);
    // The combo index is the level itself: picking the fourth entry, 18dB, sends level 3.
    if (i < 0 || !validSensitivity(level))
        return;
    cmdAudioSetInputSensitivity(quint32(i), quint32(level));
}

void Ui_AudioProcessor::SLT_Input_sliderVolume()
{
    const int i = channelOf(sender(), kAudioInputCount);
    if (i < 0)
        return;
    // The handle moves in whole dB, so a release at -12 writes -12.0 to the field and sends -12.
    // The field is filled at once, as the slider already shows the new value.
    const float db = float(inputs_.at(i).slider->value());
    inputs_.at(i).volume->setText(volumeText(db));
    cmdAudioSetInputVolume(quint32(i), db);
}

// The slider follows when the card acknowledges the volume.
void Ui_AudioProcessor::SLT_Input_lineEditVolume()
{
    const int i = channelOf(sender(), kAudioInputCount);
    float db = 0.0f;
    // Text that does not parse sends nothing and stays in the field. A typed -12.5 is sent with
    // its fraction, which the slider cannot show: sliderPosition gives -12 for it.
    if (i < 0 || !parseVolumeText(inputs_.at(i).volume->text(), db))
        return;
    cmdAudioSetInputVolume(quint32(i), db);
}

void Ui_AudioProcessor::SLT_Output_Mute()
{
    if (!switcherLinkUpOrSay(this))
        return;
    const int o = channelOf(sender(), kAudioOutputCount);
    if (o < 0)
        return;
    cmdAudioSetOutputMute(quint32(o), toggled(outputs_.at(o).mute));
}

void Ui_AudioProcessor::SLT_Output_sliderVolume()
{
    const int o = channelOf(sender(), kAudioOutputCount);
    if (o < 0)
        return;
    const float db = float(outputs_.at(o).slider->value());
    // Same path as an input slider, with outputs_ and its own channel count; the two lists are
    // numbered separately, both from 0.
    outputs_.at(o).volume->setText(volumeText(db));
    cmdAudioSetOutputVolume(quint32(o), db);
}

void Ui_AudioProcessor::SLT_Output_lineEditVolume()
{
    const int o = channelOf(sender(), kAudioOutputCount);
    float db = 0.0f;
    if (o < 0 || !parseVolumeText(outputs_.at(o).volume->text(), db))
        return;
    cmdAudioSetOutputVolume(quint32(o), db);
}

// ---- Presets -----------------------------------------------------------------

void Ui_AudioProcessor::SLT_SetSaveLayout(int layout)
{
    if (layout < 0 || layout >= AudioFrame::kPresetCount)
        return;
    // With no link the card stores nothing: the preset keeps its name.
    if (!switcherLinkUpOrTakeBack(saveCombo_, this))
        return;
    if (!askYesNo(SMSG_SaveMessage, this)) {
        // The combo has already moved to the new entry when activated arrives, so a declined
        // question has to put the former one back.
        takeBackPick(saveCombo_);
        return;
    }
    // The command carries the preset number alone; the name is kept on this side, in the shared
    // array and both lists. With an empty name field the save still goes out and the old name
    // stays.
    cmdAudioSavePreset(quint32(layout));
    const QString name = presetName_->text();
    if (name.isEmpty())
        return;
    S_AudioProcessor_Layout[layout] = name;
    saveCombo_->setItemText(layout, name);
    loadCombo_->setItemText(layout, name);
    // Emptied so that the next save does not give the same name to another preset.
    presetName_->clear();
}

void Ui_AudioProcessor::SLT_SetLoadLayout(int preset)
{
    if (preset < 0 || preset >= AudioFrame::kPresetCount)
        return;
    if (!switcherLinkUpOrTakeBack(loadCombo_, this))
        return;
    if (!askYesNo(SMSG_LoadMessage, this)) {
        takeBackPick(loadCombo_);
        return;
    }
    // Nothing is repainted here; new values reach the page through audioRefresh.
    startAudioPresetLoad(quint32(preset));
}

// ---- IN7 source --------------------------------------------------------------

void Ui_AudioProcessor::SLT_AutoAddSource()
{
    fillSourceList();
}

void Ui_AudioProcessor::SLT_SetAudioCard_IN7Source(int entry)
{
    quint32 input = 0;
    // With 16 inputs and an expand card on input 9, entry 4 routes input 4 and entry 16 routes
    // input 9.
    if (!sourceInputOf(entry, sourceList(), input))
        return;
    const quint32 feed = card().in7FeedOutputPort;
    // An IN7 source is chosen by switching the switcher output that feeds the card, so the feed
    // must be a port the switcher has before it goes into a command.
    if (!feedOutputUsable(feed, deviceState.outputCount))
        return;
    cmdSwitch(input, feed);
}

void Ui_AudioProcessor::syncIn7Source()
{
    if (deviceState.audioProcessorCount == 0)
        return;
    const quint32 feed = qMin(card().in7FeedOutputPort, DeviceLimits::kPorts - 1);
    const int entry = sourceEntryOf(routeTable[feed], sourceList());
    // With -1 the route matches no entry and the shown choice stays. The upper test is needed
    // because sourceList() reflects the counts now, while the combo holds those of its last fill.
    if (entry >= 0 && entry < in7Source_->count())
        in7Source_->setCurrentIndex(entry);
}

// ---- Renaming ----------------------------------------------------------------

bool Ui_AudioProcessor::eventFilter(QObject *watched, QEvent *event)
{
    // QLabel has no double-click signal, so the page filters events instead. ok is false for a
    // widget without the rename property, and index is unsigned, so one comparison bounds it. The
    // event is passed on in either case.
    if (event->type() == QEvent::MouseButtonDblClick) {
        bool ok = false;
        const int kind = watched->property(kRenameProperty).toInt(&ok);
        const quint32 index = watched->property(kNumberProperty).toUInt();
        if (ok && kind == RenameInput && index < quint32(kAudioInputCount))
            openRename(kind, index, S_AudioProcessor_InputName[index]);
        else if (ok && kind == RenameOutput && index < quint32(kAudioOutputCount))
            openRename(kind, index, S_AudioProcessor_OutputName[index]);
        else if (ok && kind == RenameIn7Caption)
            openRename(kind, 0, in7Caption_->text());
    }
    return QWidget::eventFilter(watched, event);
}

void Ui_AudioProcessor::openRename(int kind, quint32 index, const QString &current)
{
    // Drops the slot of an earlier rename. Without this, opening the box for an input and then for
    // an output would leave the input's slot connected first, and Enter would rename the input.
    disconnect(renameEdit_, &QLineEdit::returnPressed, nullptr, nullptr);
    switch (kind) {
    case RenameInput:
        connect(renameEdit_, &QLineEdit::returnPressed, this, &Ui_AudioProcessor::SLT_I_Rename);
        renameInputIndex_ = index;
        break;
    case RenameOutput:
        connect(renameEdit_, &QLineEdit::returnPressed, this, &Ui_AudioProcessor::SLT_O_Rename);
        renameOutputIndex_ = index;
        break;
    default:
        connect(renameEdit_, &QLineEdit::returnPressed, this, &Ui_AudioProcessor::SLT_ACSourceSelect_Rename);
        break;
    }
    renameEdit_->setToolTip(STIPS_EnterKeyFinishInputAndClose);
    renameEdit_->clear();
    // The label shows the old name while the field starts empty; Enter on an empty field therefore
    // keeps the old name.
    renameLabel_->setText(current);
    renameGroup_->show();
    renameEdit_->setFocus();
}

void Ui_AudioProcessor::closeRename()
{
    // Shared end of a rename, by Enter or Escape. The rename slots copy their index before calling
    // it, because it resets both to 0, which is itself a valid channel.
    renameInputIndex_ = 0;
    renameOutputIndex_ = 0;
    disconnect(renameEdit_, &QLineEdit::returnPressed, nullptr, nullptr);
    renameGroup_->hide();
}

void Ui_AudioProcessor::SLT_I_Rename()
{
    const QString name = renameEdit_->text();
    const quint32 i = renameInputIndex_;
    // An input name is held in three places: the matrix label, the strip label and the shared
    // array that a rebuild reads. They are changed together so they cannot differ.
    if (!name.isEmpty() && i < quint32(kAudioInputCount)) {
        matrixInputNames_.at(int(i))->setText(name);
        inputs_.at(int(i)).name->setText(name);
        S_AudioProcessor_InputName[i] = name;
    }
    closeRename();
}

void Ui_AudioProcessor::SLT_O_Rename()
{
    const QString name = renameEdit_->text();
    const quint32 o = renameOutputIndex_;
    if (!name.isEmpty() && o < quint32(kAudioOutputCount)) {
        matrixOutputNames_.at(int(o))->setText(name);
        outputs_.at(int(o)).name->setText(name);
        S_AudioProcessor_OutputName[o] = name;
    }
    closeRename();
}

void Ui_AudioProcessor::SLT_ACSourceSelect_Rename()
{
    const QString name = renameEdit_->text();
    if (!name.isEmpty()) {
        in7Caption_->setText(name);
        SlineEdit_AC_IN7Source = name;
    }
    closeRename();
}

// ---- State display -------------------------------------------------------------

void Ui_AudioProcessor::showVolume(const Strip &s, float db)
{
    // -6.5 dB puts the slider at -6 and -6.5 in the field; -80 rests the slider at -72 while the
    // field shows -80.0. setValue does not send, since volumes go out on sliderReleased.
    s.slider->setValue(sliderPosition(db));
    s.volume->setText(volumeText(db));
}

// Like the other single-value refresh methods, copies one value from the card record to its
// widget. The bound check guards both the array and the strip list, and rejects the out-of-range
// number audioRefresh passes for a negative channel.
void Ui_AudioProcessor::refreshInputVolume(quint32 input)
{
    if (input < quint32(kAudioInputCount))
        showVolume(inputs_.at(int(input)), card().audioInputs[input].volumeDb);
}

void Ui_AudioProcessor::refreshInputMute(quint32 input)
{
    // Just the value 1 counts as on; another, such as 2, shows as off. Crosspoints differ: there a
    // nonzero value is on.
    if (input < quint32(kAudioInputCount))
        setFlatIfChanged(inputs_.at(int(input)).mute, card().audioInputs[input].mute == 1);
}

void Ui_AudioProcessor::refreshInputPhantom(quint32 input)
{
    if (input < quint32(kAudioInputCount))
        setFlatIfChanged(inputs_.at(int(input)).phantom, card().audioInputs[input].phantom == 1);
}

// A level the selector does not list leaves it as it is.
void Ui_AudioProcessor::refreshInputSensitivity(quint32 input)
{
    if (input >= quint32(kAudioInputCount))
        return;
    const qint32 level = card().audioInputs[input].sensitivity;
    if (validSensitivity(level))
        inputs_.at(int(input)).sensitivity->setCurrentIndex(level);
}

void Ui_AudioProcessor::refreshAllInputs()
{
    for (quint32 i = 0; i < quint32(kAudioInputCount); ++i) {
        refreshInputVolume(i);
        refreshInputMute(i);
        refreshInputPhantom(i);
        refreshInputSensitivity(i);
    }
}

void Ui_AudioProcessor::refreshOutputVolume(quint32 output)
{
    if (output < quint32(kAudioOutputCount))
        showVolume(outputs_.at(int(output)), card().audioOutputs[output].volumeDb);
}

void Ui_AudioProcessor::refreshOutputMute(quint32 output)
{
    if (output < quint32(kAudioOutputCount))
        setFlatIfChanged(outputs_.at(int(output)).mute, card().audioOutputs[output].mute == 1);
}

void Ui_AudioProcessor::refreshAllOutputs()
{
    for (quint32 o = 0; o < quint32(kAudioOutputCount); ++o) {
        refreshOutputVolume(o);
        refreshOutputMute(o);
    }
}

void Ui_AudioProcessor::refreshMatrixPoint(quint32 input, quint32 output)
{
    // Both bounds are needed: input 7 with output 0 would give index 7, which is input 0 of output
    // 1.
    if (input >= quint32(kAudioInputCount) || output >= quint32(kAudioOutputCount))
        return;
    const int n = crosspointIndex(input, output);
    setFlatIfChanged(crosspoints_.at(n), card().audioMatrix[n] != 0);
}

void Ui_AudioProcessor::refreshMatrixButtons()
{
    for (int n = 0; n < kAudioMatrixSize; ++n)
        setFlatIfChanged(crosspoints_.at(n), card().audioMatrix[n] != 0);
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_AudioProcessor::audioReadMatrix() { readMatrix(); }

// Takes a reply's outcome and updates the part it names. For the single-channel kinds a is the
// channel; for MatrixPoint a is the input and b the output.
void Ui_AudioProcessor::audioRefresh(AudioRefresh what, int a, int b)
{
    // A negative channel is none the card has.
    const quint32 ua = a < 0 ? quint32(kAudioMatrixSize) : quint32(a);
    // kAudioMatrixSize serves as the invalid number because it is above both channel counts, so
    // the checks in the refresh methods drop it.
    const quint32 ub = b < 0 ? quint32(kAudioMatrixSize) : quint32(b);
    switch (what) {
    case AudioRefresh::None: break;
    case AudioRefresh::InputVolume: refreshInputVolume(ua); break;
    case AudioRefresh::InputMute: refreshInputMute(ua); break;
    case AudioRefresh::InputSensitivity: refreshInputSensitivity(ua); break;
    case AudioRefresh::InputPhantom: refreshInputPhantom(ua); break;
    case AudioRefresh::OutputVolume: refreshOutputVolume(ua); break;
    case AudioRefresh::OutputMute: refreshOutputMute(ua); break;
    case AudioRefresh::MatrixPoint: refreshMatrixPoint(ua, ub); break;
    case AudioRefresh::AllInputs: refreshAllInputs(); break;
    case AudioRefresh::AllOutputs: refreshAllOutputs(); break;
    case AudioRefresh::MatrixButtons: refreshMatrixButtons(); break;
    // Unlike the other kinds, this one starts new reads, clearing the matrix and strips first.
    case AudioRefresh::ReadAllAudio: readAllAudio(); break;
    }
}
