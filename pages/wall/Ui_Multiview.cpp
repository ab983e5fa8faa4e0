/*
 * Shows the device's multiview cards in a list, draws the chosen card's windows in an editor view,
 * and lets the operator read and write one window's numbers in a form beside it. Choosing an entry
 * sends a read command; the replies come back through multiviewRefresh, which passes on only what
 * concerns the entry and windows on show. The form is filled from the values the scene holds, and
 * a write goes the other way: typed numbers are checked, put into the scene's values, then sent.
 * The current entry number is held both here and in the scene, and the two have to change
 * together.
 */
#include "pages/wall/Ui_Multiview.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/UiLayout.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/LinkStatus.h"
#include "pages/LinkGate.h"
#include "pages/wall/MyCustomView.h"
#include "pages/wall/WallForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace wallform;

namespace {

// The window count as an int, because it is compared with list indexes. It is the length of the
// window list and of the layer list alike.
constexpr int kWindows = int(DeviceLimits::kMultiviewWindows);

// The eight number edits in form order: position and size, then the crop.
enum Value { X, Y, Width, Height, CropX, CropY, CropWidth, CropHeight };
// Object names of the edits, indexed by Value. This table, the label table below and the values
// array in SLT_SyncMV_WinInfo must keep the same order, or a number lands under another label.
const char *const kValueNames[8] = {"winX", "winY", "winW", "winH", "cropX", "cropY", "cropW", "cropH"};

// Gives the address of a label text, not a copy. The static table is built once, so a text changed
// with the language is still seen at the next call.
QString *valueLabelText(int v)
{
    static QString *const texts[8] = {&Slabel_WinX, &Slabel_WinY, &Slabel_WinW, &Slabel_WinH,
                                      &Slabel_SrcCropXRatio, &Slabel_SrcCropYRatio, &Slabel_SrcCropWRatio,
                                      &Slabel_SrcCropHRatio};
    return texts[v];
}

// Words a broken upper limit. With labels X and W and limit 1920 the last line reads "X+W <=
// 1920".
QString sumLimit(const QString &a, const QString &b, const QString &limit)
{
    return QStringLiteral("%1:\r\n\r\n%2+%3 <= %4").arg(SConditionsLimit, a, b, limit);
}

QString lowerLimit(const QString &a, quint32 limit)
{
    return QStringLiteral("%1:\r\n\r\n%2 >= %3").arg(SConditionsLimit, a).arg(limit);
}

// An entry of the list: the card's number and the first output it drives.
QString multiviewEntryText(quint32 entry)
{
    // Both numbers are shown counting from one: entry 0 with first output port 16 gives 1 and 17.
    // Each arg call fills the lowest marker left, so the calls must stay in this order.
    return QStringLiteral("%1-%2 [%3-%4]")
        .arg(S_Multiview)
        .arg(entry + 1)
        .arg(S_OutPut)
        .arg(multiviewEntry(entry).firstOutputPort + 1);
}

} // namespace

// The widgets must exist before the texts are applied, since applyLanguageTexts writes into them.
// Passing false for keepContents also fills the multiview list from the device state.
Ui_Multiview::Ui_Multiview() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Multiview"));
    buildUi();
    applyLanguageTexts(true, false);
}

Ui_Multiview::~Ui_Multiview() = default;

// Creates the widgets without their words, which applyLanguageTexts sets. Each one is placed
// against a widget made earlier, so moving a line up can leave it without its anchor.
void Ui_Multiview::buildUi()
{
    selectLabel_ = makeLabel(this);
    MyUiLayout::placeWidget(selectLabel_, nullptr, MyUiLayout::kAbsolute, 4, 4, 140, 26);
    selectBox_ = new QComboBox(this);
    selectBox_->setObjectName(QStringLiteral("mvSelect"));
    MyUiLayout::placeWidget(selectBox_, selectLabel_, Right, 2, 0, 200, 26);
    displayLabel_ = makeLabel(this);
    MyUiLayout::placeWidget(displayLabel_, selectLabel_, Below, 0, 4, 140, 26);
    view_ = new MyCustomView(this);
    MyUiLayout::placeWidget(view_, displayLabel_, Below, 0, 4, 962, 542);
    view_->setMultiviewResolution(kViewWidth, kViewHeight);

    infoGroup_ = new QGroupBox(this);
    infoGroup_->setObjectName(QStringLiteral("multiviewInfo"));
    MyUiLayout::placeWidget(infoGroup_, view_, Right, 8, 0, 292, 426);
    windowLabel_ = makeLabel(infoGroup_);
    MyUiLayout::placeWidget(windowLabel_, nullptr, MyUiLayout::kAbsolute, 6, 22, 170, 26);
    windowBox_ = makeListBox(infoGroup_, "curWindow");
    MyUiLayout::placeWidget(windowBox_, windowLabel_, Right, 2, 0, 100, 26);
    statusLabel_ = makeLabel(infoGroup_);
    MyUiLayout::placeWidget(statusLabel_, windowLabel_, Below, 0, 4, 170, 26);
    statusBox_ = makeListBox(infoGroup_, "winStatus");
    MyUiLayout::placeWidget(statusBox_, statusLabel_, Right, 2, 0, 100, 26);
    layerLabel_ = makeLabel(infoGroup_);
    MyUiLayout::placeWidget(layerLabel_, statusLabel_, Below, 0, 4, 170, 26);
    layerBox_ = makeListBox(infoGroup_, "winLayer");
    MyUiLayout::placeWidget(layerBox_, layerLabel_, Right, 2, 0, 100, 26);
    // Each row hangs below the label of the row before. After the loop the anchor is the last crop
    // label, which the input row continues from.
    QWidget *anchor = layerLabel_;
    for (int v = 0; v < 8; ++v) {
        valueLabels_[v] = makeLabel(infoGroup_);
        MyUiLayout::placeWidget(valueLabels_[v], anchor, Below, 0, 4, 170, 26);
        valueEdits_[v] = new QLineEdit(infoGroup_);
        valueEdits_[v]->setObjectName(QLatin1String(kValueNames[v]));
        // Digits only, so no sign or decimal point can be typed. An edit may still be left empty.
        valueEdits_[v]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), valueEdits_[v]));
        // Position and size take up to 9999, crop values up to 999. The sums checked in
        // SLT_SetMultiview therefore stay far below the range of quint32.
        valueEdits_[v]->setMaxLength(v < CropX ? 4 : 3);
        MyUiLayout::placeWidget(valueEdits_[v], valueLabels_[v], Right, 2, 0, 100, 26);
        anchor = valueLabels_[v];
    }
    inputLabel_ = makeLabel(infoGroup_);
    MyUiLayout::placeWidget(inputLabel_, anchor, Below, 0, 4, 170, 26);
    inputEdit_ = new QLineEdit(infoGroup_);
    inputEdit_->setObjectName(QStringLiteral("inputSource"));
    inputEdit_->setEnabled(false);
    MyUiLayout::placeWidget(inputEdit_, inputLabel_, Right, 2, 0, 100, 26);
    writeButton_ = new QPushButton(infoGroup_);
    writeButton_->setObjectName(QStringLiteral("mvWrite"));
    MyUiLayout::placeWidget(writeButton_, inputLabel_, Below, 0, 10, 100, 26);

    MyCustomScene *scene = view_->customScene();
    // The activated signal comes only from a choice by the user, not from setCurrentIndex. Filling
    // the lists from code thus neither sends a read nor fills the form a second time.
    connect(selectBox_, QOverload<int>::of(&QComboBox::activated), this, &Ui_Multiview::SLT_MV_Select);
    connect(scene, &MyCustomScene::SGL_SyncMV_WinInfo, this, &Ui_Multiview::SLT_SyncMV_WinInfo);
    connect(windowBox_, QOverload<int>::of(&QComboBox::activated), this, &Ui_Multiview::SLT_CurrentWindow);
    connect(writeButton_, &QPushButton::clicked, this, &Ui_Multiview::SLT_SetMultiview);
}

// With keepContents false the multiview list is built anew and read again; with true only the
// words change. An empty first edit is the mark that no window is shown, so it has to be tested
// before the edits are cleared.
void Ui_Multiview::applyLanguageTexts(bool firstTime, bool keepContents)
{
    Q_UNUSED(firstTime);
    // The form shows a window of the device: the same window again once the
    // lists are refilled in the new language.
    const int shownWindow = valueEdits_[0]->text().isEmpty() ? -1 : windowBox_->currentIndex();
    selectLabel_->setText(Slabel_MV_Select);
    displayLabel_->setText(Slabel_MultiviewDisplay);
    infoGroup_->setTitle(SgroupBox_MultiviewInfo);
    windowLabel_->setText(Slabel_CurWin);
    statusLabel_->setText(Slabel_WinStatus);
    layerLabel_->setText(Slabel_WinLayerRank);
    for (int v = 0; v < 8; ++v) {
        valueLabels_[v]->setText(*valueLabelText(v));
        valueEdits_[v]->clear();
    }
    inputLabel_->setText(Slabel_InputSource);
    showInputSource(QString());
    writeButton_->setText(S_ReadWrite[1]);
    fillNumbers(windowBox_, kWindows);
    statusBox_->clear();
    // The texts go in with index 1 first, so that the list index equals the status value: 0 and 1
    // are stored and shown without conversion.
    statusBox_->addItems({S_OnOff[1], S_OnOff[0]});
    fillNumbers(layerBox_, kWindows);
    if (!keepContents) {
        refreshMultiviewList();
        return;
    }
    // The entries and the one chosen stay; only their words change.
    for (int i = 0; i < selectBox_->count(); ++i)
        selectBox_->setItemText(i, multiviewEntryText(quint32(i)));
    if (shownWindow >= 0)
        SLT_SyncMV_WinInfo(quint8(shownWindow));
}

// ---- the multiview list -----------------------------------------------------------

void Ui_Multiview::refreshMultiviewList()
{
    selectBox_->clear();
    // Capped at the number of cards the program holds, so a larger count from the device gives no
    // entry numbers beyond it.
    const quint32 count = qMin(deviceState.multiviewCount, DeviceLimits::kMultiviewCards);
    MyCustomScene *scene = view_->customScene();
    if (count == 0) {
        scene->removeAllItems();
        view_->setMultiviewResolution(1, 1);
        lastMultiviewCount_ = 0;
        return;
    }
    for (quint32 i = 0; i < count; ++i)
        selectBox_->addItem(multiviewEntryText(i));
    // The editor's items belong to the entry they were read for: shown under
    // another entry, a drag would write them into that entry's record.
    const bool otherEntryShown = currentMultiview_ != 0;
    // Replies are matched against this number, while the form reads its values through the scene's
    // index. Both are set to 0 before anything is drawn or requested.
    currentMultiview_ = 0;
    selectBox_->setCurrentIndex(0);
    scene->setMultiviewIndex(0);
    if (otherEntryShown)
        showEntryFromTable(0);
    startMultiviewListRead();
    // Taken when the list became shorter, for example from three entries to one: the first entry
    // is drawn from its record at once. A change of the link zeroes the former count, so the first
    // refresh after it does not come here.
    if (lastMultiviewCount_ > count) {
        const MultiviewRecord &m = multiviewEntry(0);
        view_->setMultiviewResolution(int(m.width), int(m.height));
        view_->syncWindowItems();
    }
    lastMultiviewCount_ = count;
}

// Redraws the editor from the stored record without asking the device. The old items go first, so
// that the early return leaves an empty scene and not the windows of another entry.
void Ui_Multiview::showEntryFromTable(quint32 entry)
{
    MyCustomScene *scene = view_->customScene();
    scene->removeWindowsFrom(0);
    const MultiviewRecord &m = multiviewEntry(entry);
    // An entry not read yet has no size: it is drawn when its reply comes.
    if (m.width < quint32(kMinScaledSide) || m.height < quint32(kMinScaledSide))
        return;
    view_->setMultiviewResolution(int(m.width), int(m.height));
    view_->syncWindowItems();
}

void Ui_Multiview::SLT_ConnectStatus(bool connected)
{
    // Zeroed when the link comes up as well as when it goes down, so the next list is not compared
    // with the count of an earlier connection.
    lastMultiviewCount_ = 0;
    if (connected)
        return;
    // Nothing of the former device stays on the screen.
    selectBox_->clear();
    view_->customScene()->removeAllItems();
    view_->setMultiviewResolution(1, 1);
    clearWindowForm();
}

// Index -1 leaves a list with nothing chosen. The emptied edits also tell applyLanguageTexts that
// there is no window to show again. The window list keeps its choice.
void Ui_Multiview::clearWindowForm()
{
    statusBox_->setCurrentIndex(-1);
    layerBox_->setCurrentIndex(-1);
    for (QLineEdit *edit : valueEdits_)
        edit->clear();
    showInputSource(QString());
}

void Ui_Multiview::SLT_MV_Select(int index)
{
    // Both tests protect the next line: a count of 0 would wrap in the subtraction, and a negative
    // index would turn into a huge unsigned number and select the last entry.
    if (deviceState.multiviewCount == 0 || index < 0)
        return;
    // With two entries the highest result is 1, even for index 5.
    const quint32 entry = qMin(quint32(index), qMin(deviceState.multiviewCount, DeviceLimits::kMultiviewCards) - 1);
    if (entry != currentMultiview_) {
        // Nothing of the former entry stays to be dragged until the new
        // one is read back.
        view_->customScene()->removeWindowsFrom(0);
    }
    // Set before the read is sent, so that the replies are recognised as belonging to the entry on
    // show. Choosing the same entry again keeps its items and simply reads it once more.
    currentMultiview_ = entry;
    view_->customScene()->setMultiviewIndex(entry);
    cmdReadMultiview(entry);
}

// ---- the window form --------------------------------------------------------------

void Ui_Multiview::SLT_CurrentWindow(int index) { SLT_SyncMV_WinInfo(quint8(qBound(0, index, kWindows - 1))); }

// Fills the form for one window. The window list, the scene's signal and a language change all end
// here, so the list is moved to the window as well.
void Ui_Multiview::SLT_SyncMV_WinInfo(unsigned char window)
{
    // Without a multiview there is no window to show: the form stays empty
    // whichever window is chosen.
    if (deviceState.multiviewCount == 0) {
        clearWindowForm();
        return;
    }
    const quint32 w = windowIndex(window);
    // The editor's values: what the device reported, with the operator's
    // changes that have not come back from the device yet.
    const MultiviewRecord &m = view_->customScene()->entryValues();
    const MultiviewWindow &win = m.windows[w];
    windowBox_->setCurrentIndex(int(w));
    // Values the device reported beyond the lists leave the lists alone.
    if (win.status < 2)
        statusBox_->setCurrentIndex(win.status);
    if (win.layer < kWindows)
        layerBox_->setCurrentIndex(win.layer);
    // In the order of Value, which is also the order of the edits.
    const quint32 values[8] = {win.x, win.y, win.width, win.height, win.cropX, win.cropY, win.cropWidth, win.cropHeight};
    for (int v = 0; v < 8; ++v)
        valueEdits_[v]->setText(QString::number(values[v]));
    // The windows of an entry sit on consecutive outputs: with first port 16, window 2 is output
    // 18. Its input comes from the routes, not from the multiview record.
    const quint32 input = routedInputOf(m.firstOutputPort + w);
    // An input number at or beyond the device's count has no name to look up and gets the fallback
    // text.
    showInputSource(input < deviceState.inputCount ? S_InputName[input] : S_ExpandInputName[0]);
}

void Ui_Multiview::showInputSource(const QString &name)
{
    // A long name is cut to the field with an ellipsis; the whole name is
    // its tool tip.
    showElided(inputEdit_, name);
}

// Fills the form again for the window chosen now. An empty choice (-1) becomes window 0; cast
// directly to quint8 it would be 255.
void Ui_Multiview::SLT_Refresh_DispalyWindowList() { SLT_SyncMV_WinInfo(quint8(qMax(0, windowBox_->currentIndex()))); }

// Checks the typed numbers, stores them in the scene's values and sends them as one window
// command. Nothing is stored until every check has passed.
void Ui_Multiview::SLT_SetMultiview()
{
    if (!switcherLinkUpOrSay(this) || deviceState.multiviewCount == 0)
        return;
    const quint32 w = windowIndex(quint32(qMax(0, windowBox_->currentIndex())));
    // An emptied edit counts as 0.
    quint32 v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = valueEdits_[i]->text().toUInt();
    // The limits come from the size the device reported for this entry, not from values edited
    // here.
    const MultiviewRecord &m = multiviewEntry(currentMultiview_);
    const QString W = QString::number(m.width), H = QString::number(m.height);
    // A twentieth of the multiview's width, rounded down, is the least for both sides of a window:
    // 96 for a width of 1920.
    const quint32 minSize = m.width / 20;
    const QString *T[8];
    for (int i = 0; i < 8; ++i)
        T[i] = valueLabelText(i);
    // The first broken rule ends the chain, so the operator sees one message at a time. At a width
    // of 1920, X 1000 with width 960 makes 1960 and is refused; X 960 just fits.
    QString failure;
    if (!(v[X] + v[Width] <= m.width))
        failure = sumLimit(*T[X], *T[Width], W);
    else if (!(v[Width] >= minSize))
        failure = lowerLimit(*T[Width], minSize);
    else if (!(v[Y] + v[Height] <= m.height))
        failure = sumLimit(*T[Y], *T[Height], H);
    else if (!(v[Height] >= minSize))
        failure = lowerLimit(*T[Height], minSize);
    else if (!(v[CropX] + v[CropWidth] <= 100))
        failure = sumLimit(*T[CropX], *T[CropWidth], QStringLiteral("100"));
    else if (!(v[CropY] + v[CropHeight] <= 100))
        failure = sumLimit(*T[CropY], *T[CropHeight], QStringLiteral("100"));
    if (!failure.isEmpty()) {
        showMessage(failure, this);
        return;
    }
    // The typed values go into the editor's form, never into the device
    // record: that changes only when the device answers.
    MyCustomScene *scene = view_->customScene();
    // A reference into the scene's values: each assignment below changes the editor's form at
    // once, and the command at the end is filled from it.
    MultiviewWindow &win = scene->windowValues(int(w));
    win.status = statusBox_->currentIndex() != 0 ? 1 : 0;
    win.x = v[X];
    win.y = v[Y];
    win.width = v[Width];
    win.height = v[Height];
    // The crop sums were limited to 100 above, so no crop value loses anything when narrowed to
    // eight bits.
    win.cropX = quint8(v[CropX]);
    win.cropY = quint8(v[CropY]);
    win.cropWidth = quint8(v[CropWidth]);
    win.cropHeight = quint8(v[CropHeight]);
    // No choice in the list (-1) counts as layer 0.
    const int layer = qMax(0, layerBox_->currentIndex());
    if (int(w) < scene->windowItemCount())
        scene->moveWindowToLayer(int(w), layer);
    else
        win.layer = quint8(layer); // no item to reorder: the frame carries the chosen layer
    if (LinkStatus::isConnected()) {
        // Noted before the command goes out, so the scene already knows of this change when it has
        // to judge an answer.
        scene->noteWindowSent(int(w));
        cmdSetMultiviewWindow(currentMultiview_, scene->entryValues().windowCount, w, win);
    }
}

// ---- replies of the switcher --------------------------------------------------------

bool Ui_Multiview::isShown(quint32 entry, quint32 window) const
{
    // Gate for the window replies: they must concern the chosen entry and a window that has an
    // item. While the scene is emptied for a newly chosen entry, every window reply is held back
    // here.
    return entry == currentMultiview_ && int(window) < view_->customScene()->windowItemCount();
}

void Ui_Multiview::updateMultiviewResolution(quint32 entry)
{
    const MultiviewRecord &m = multiviewEntry(entry);
    // Only the entry is compared, not isShown: the size must also be taken while the scene has no
    // items yet, and isShown would refuse it then.
    if (entry != currentMultiview_)
        return;
    view_->setMultiviewResolution(int(m.width), int(m.height));
    view_->syncWindowItems();
}

void Ui_Multiview::refreshWindowFromTable(quint32 entry, quint32 window)
{
    // Takes the window from the record as it stands, whereas the three updates below hand the
    // answer to the scene to judge.
    if (isShown(entry, window))
        view_->customScene()->refreshWindowFromRecord(int(window));
}

// The scene judges whether the device's answer is still what the operator
// sees (a late answer to an earlier command is not).
void Ui_Multiview::updateWindowGeometry(quint32 entry, quint32 window)
{
    if (isShown(entry, window))
        view_->customScene()->takeReportedGeometry(int(window));
}

void Ui_Multiview::updateWindowLayer(quint32 entry, quint32 window)
{
    if (isShown(entry, window))
        view_->customScene()->takeReportedLayer(int(window));
}

void Ui_Multiview::updateWindowStatus(quint32 entry, quint32 window)
{
    if (isShown(entry, window))
        view_->customScene()->takeReportedStatus(int(window));
}

// Single entry point for the replies: the kind of change selects which part of the editor is
// brought up to date.
void Ui_Multiview::multiviewRefresh(MultiviewRefresh what, quint32 entry, int window)
{
    // A negative number stands for no particular window and becomes 0 before the unsigned
    // conversion. The resolution branch does not use it.
    const quint32 win = window < 0 ? 0 : quint32(window);
    // There is no default branch, so a kind added to the enumeration does nothing here until it
    // gets its own case.
    switch (what) {
    case MultiviewRefresh::Resolution: updateMultiviewResolution(entry); break;
    case MultiviewRefresh::Window: refreshWindowFromTable(entry, win); break;
    case MultiviewRefresh::Geometry: updateWindowGeometry(entry, win); break;
    case MultiviewRefresh::Layer: updateWindowLayer(entry, win); break;
    case MultiviewRefresh::Status: updateWindowStatus(entry, win); break;
    }
}
