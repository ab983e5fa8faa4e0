/*
 * Shows a multiview output as a scene of window rectangles that the operator draws, moves,
 * stretches, snaps and layers with the mouse or a right-click menu. An edit goes to the graphics
 * items and to form_, a working copy of the entry; while linked, a command built from that copy
 * follows. Window commands are noted with a serial, so a report coming back can be matched and
 * refused if the operator has changed the same values since. One index ties together a window's
 * item, name and form values. mouseMode_ carries the mouse state between events, and
 * clearSelection returns it to Idle.
 */
#include "pages/wall/MyCustomView.h"

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/LinkStatus.h"
#include "pages/wall/model/RgbaColor.h"

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPen>

namespace {

constexpr int kWindows = int(DeviceLimits::kMultiviewWindows);
constexpr int kLayers = 4;
// Above everything a window can use: the top layer, 3, puts its rectangle at z 7 and its name at z
// 8.
constexpr double kMouseRectZ = 9;
// Commands the device never answered are forgotten past this many.
constexpr int kMaxUnanswered = 64;

// Text that gives no colour yields the built-in one, so a missing or damaged setting still leaves
// the item visible.
QColor settingColor(const QString &text, const RgbaColor &fallback)
{
    const RgbaColor c = rgbaColorOr(text, fallback);
    return QColor(c.r, c.g, c.b, c.a);
}

// A point size setting: a whole number above 0, else the built-in size.
int settingSize(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// The pen is not cosmetic, so its width is in scene units and shrinks or grows with the view's
// scale like the windows themselves.
QPen dashedPen(const QColor &colour, double width)
{
    QPen pen(colour, width, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(false);
    return pen;
}

// Layers 0 to 3 put windows at z 1, 3, 5, 7 and their names at 2, 4, 6, 8. A name thus lies over
// its own window but under a window of the next layer. windowLayer reverses this formula, so the
// two must change together.
double windowZ(int layer) { return 2 * layer + 1; }
double nameZ(int layer) { return 2 * layer + 2; }

// Opposite corners share a diagonal cursor: 0 with 7, and 2 with 5. Handles 1 and 6 stretch
// vertically, the remaining two horizontally.
Qt::CursorShape handleCursor(int handle)
{
    switch (handle) {
    case 0: case 7: return Qt::SizeFDiagCursor;
    case 2: case 5: return Qt::SizeBDiagCursor;
    case 1: case 6: return Qt::SizeVerCursor;
    default: return Qt::SizeHorCursor;
    }
}

// Compares the coordinates exactly, where QPointF's own operators are fuzzy: the smallest real
// movement counts as a drag.
bool moved(QPointF from, QPointF to) { return from.x() != to.x() || from.y() != to.y(); }

// Packs the window and value into the action's data, the pair that actionTarget unpacks in the
// menu slots. The menu owns the action, so deleting the menu deletes it too.
QAction *numberedAction(QMenu *menu, const QString &text, const QString &name, int window, int value,
                        bool checkable, bool checked)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    a->setData(QVariantList{window, value});
    a->setCheckable(checkable);
    a->setChecked(checked);
    return a;
}

// The window and value a menu entry carries; false for a foreign sender.
bool actionTarget(QObject *sender, int &window, int &value)
{
    auto *a = qobject_cast<QAction *>(sender);
    if (!a)
        return false;
    const QVariantList data = a->data().toList();
    // Data of another shape leaves window and value untouched, so a caller must test the result
    // before using them.
    if (data.size() != 2)
        return false;
    window = data.at(0).toInt();
    value = data.at(1).toInt();
    return true;
}

} // namespace

// ---- scene ------------------------------------------------------------------

MyCustomScene::MyCustomScene(QObject *parent) : QGraphicsScene(parent)
{
    // Comes first because the background, the mouse rectangle and the handles below take their
    // colours from it.
    loadSceneColors();
    // A rectangle of our own from the start: a scene that grows with its
    // items would report every new guide line as a change of size.
    setSceneRect(0, 0, 1, 1);
    setBackgroundBrush(backgroundColor_);
    mouseRectItem_ = new QGraphicsRectItem;
    mouseRectItem_->setPen(dashedPen(mouseRectColor_, 3));
    mouseRectItem_->setZValue(kMouseRectZ);
    addItem(mouseRectItem_);
    // The handles are made once and then just moved, shown and hidden. They are appended in order,
    // so the position in the list is the handle number used for hit tests and stretching.
    for (int h = 0; h < kHandleCount; ++h) {
        auto *item = new QGraphicsRectItem;
        item->setPen(dashedPen(stretchBorderColor_, 1));
        item->setBrush(stretchBorderColor_);
        item->setCursor(handleCursor(h));
        item->setVisible(false);
        addItem(item);
        handleItems_.append(item);
    }
    // Connected last, so the 1 by 1 rectangle set above does not run the handler, which needs the
    // mouse rectangle item to exist.
    connect(this, &QGraphicsScene::sceneRectChanged, this, &MyCustomScene::SLT_Scene_Resize_Handler);
}

// The menu has no parent and must be deleted here. removeAllItems still touches the handles and
// the mouse rectangle through clearSelection; those remain in the scene, whose base destructor
// deletes them.
MyCustomScene::~MyCustomScene()
{
    delete contextMenu_;
    removeAllItems();
}

void MyCustomScene::loadSceneColors()
{
    backgroundColor_ = settingColor(SMV_Scene_Default_BG, {0, 0, 0, 255});
    static const RgbaColor kWindowColors[kWindows] = {
        {100, 149, 237, 255}, {153, 50, 204, 255}, {72, 209, 204, 255}, {218, 165, 32, 255}};
    for (int i = 0; i < kWindows; ++i)
        windowColors_[i] = settingColor(SMV_Item_Window_BG[i], kWindowColors[i]);
    windowNameColor_ = settingColor(SMV_Item_WindowName_FG, {255, 255, 255, 255});
    stretchBorderColor_ = settingColor(SMV_Item_WindowStretchBorder_BG, {255, 255, 255, 255});
    auxLineColor_ = settingColor(SMV_Item_AuxLine_BG, {255, 255, 255, 255});
    auxCoordinateColor_ = settingColor(SMV_Item_AuxCoordinate_FG, {255, 0, 0, 255});
    mouseRectColor_ = settingColor(SMV_Item_MouseRect_BG, {255, 255, 0, 255});
    windowNameSize_ = settingSize(SMV_Item_WindowNameSize, 60);
    auxCoordinateTextSize_ = settingSize(SMV_Item_AuxCoordinate_TextSize, 36);
}

// The handle size follows from the minimum window size. Handles already on screen keep their old
// size until drawStretchHandles runs again.
void MyCustomScene::setMinWindowSize(int minSize)
{
    minWindowSize_ = minSize;
    handleSize_ = handleSizeFor(minSize);
}

// Switches the form to another entry but leaves the items alone; syncWindowItems rebuilds those.
// Commands noted for the former entry are forgotten, since answers for the new one must not be
// matched with them.
void MyCustomScene::setMultiviewIndex(quint32 entry)
{
    multiviewIndex_ = entry;
    form_ = multiviewEntry(entry);
    unanswered_.clear();
}

// A negative index reads as window 0 instead of wrapping to a huge unsigned number.
MultiviewWindow &MyCustomScene::formWindow(int i) { return form_.windows[windowIndex(quint32(qMax(0, i)))]; }

// This and the three senders below note the command before issuing it, and take both the noted and
// the sent values from the form, so the form must be up to date first. They do not check the link
// themselves; callers wrap them in send().
void MyCustomScene::sendWindow(int i)
{
    noteSent(Sent::Window, i);
    cmdSetMultiviewWindow(multiviewIndex_, form_.windowCount, quint32(i), formWindow(i));
}

void MyCustomScene::sendWindowGeometry(int i)
{
    noteSent(Sent::Geometry, i);
    cmdSetMultiviewWindowGeometry(multiviewIndex_, form_.windowCount, quint32(i), formWindow(i));
}

void MyCustomScene::sendWindowLayer(int i)
{
    noteSent(Sent::Layer, i);
    cmdSetMultiviewWindowLayer(multiviewIndex_, form_.windowCount, quint32(i), formWindow(i).layer);
}

void MyCustomScene::sendWindowStatus(int i)
{
    noteSent(Sent::Status, i);
    cmdSetMultiviewWindowStatus(multiviewIndex_, form_.windowCount, quint32(i), formWindow(i).status);
}

// Records a whole-window command without issuing one, so that its answer can still be matched in
// answerIsCurrent.
void MyCustomScene::noteWindowSent(int i) { noteSent(Sent::Window, i); }

// Keeps a snapshot of the form's values as they are now. The serial keeps counting when the list
// is cleared, so the stamps in changedAt_ stay comparable. A 65th entry pushes out the oldest.
void MyCustomScene::noteSent(Sent kind, int i)
{
    unanswered_.append({++sentSerial_, i, kind, formWindow(i)});
    if (unanswered_.size() > kMaxUnanswered)
        unanswered_.removeFirst();
}

// Stamps the changed part with the serial of the latest command. An edit made after command 7 gets
// stamp 7, which makes the answer to 7 outdated; the edit's own command is 8, and its answer is
// accepted. Values taken from the device are not edits and leave no stamp.
void MyCustomScene::noteChanged(Part part, int i)
{
    if (!takingDeviceValues_ && i >= 0 && i < kWindows)
        changedAt_[i][part] = sentSerial_;
}

bool MyCustomScene::dragging(int i) const
{
    return leftPressed_ && selectedWindow_ == i && (mouseMode_ == Moving || mouseMode_ == Stretching);
}

// Decides whether reported values may replace those in the editor. It also takes the matched
// command off the list, so it must be called once per report, even when the values turn out to be
// equal.
bool MyCustomScene::answerIsCurrent(Sent kind, int i, const MultiviewWindow &reported)
{
    const auto carries = [kind, &reported](const MultiviewWindow &v) {
        const bool geometry = v.x == reported.x && v.y == reported.y && v.width == reported.width
            && v.height == reported.height;
        const bool layer = v.layer == reported.layer;
        // Status is compared as on or off, because any nonzero value means on.
        const bool status = (v.status != 0) == (reported.status != 0);
        switch (kind) {
        case Sent::Geometry: return geometry;
        case Sent::Layer: return layer;
        case Sent::Status: return status;
        case Sent::Window: return geometry && layer && status;
        }
        return false;
    };
    // The command this answers: the oldest unanswered one of the window and
    // kind that carried these values, else (the device adjusted them) the
    // oldest of the window and kind. Answers come in sending order, so every
    // command before it went unanswered.
    int found = -1;
    // The first pass wants matching values, the second accepts any command of this window and
    // kind. With geometry commands A and B pending, a report carrying B's values matches B and
    // drops A as well; a report matching neither is taken as the answer to A.
    for (int pass = 0; pass < 2 && found < 0; ++pass)
        for (int k = 0; k < unanswered_.size(); ++k) {
            const SentCommand &c = unanswered_.at(k);
            if (c.window == i && c.kind == kind && (pass == 1 || carries(c.values))) {
                found = k;
                break;
            }
        }
    const quint64 serial = found >= 0 ? unanswered_.at(found).serial : 0;
    if (found >= 0)
        unanswered_.remove(0, found + 1);
    // Tested after the removal: a report arriving during a drag still settles its command, though
    // its values are refused so the window does not jump under the mouse.
    if (dragging(i))
        return false;
    if (found < 0)
        return true; // a change the device made of its own
    // Equality counts as changed, since an edit made right after command 7 is stamped 7 itself.
    const auto changedSince = [&](Part part) { return changedAt_[i][part] >= serial; };
    switch (kind) {
    case Sent::Geometry: return !changedSince(GeometryPart);
    case Sent::Layer: return !changedSince(LayerPart);
    case Sent::Status: return !changedSince(StatusPart);
    case Sent::Window: break;
    }
    // A whole-window answer carries all three parts, so one newer edit to any of them refuses the
    // entire report.
    return !changedSince(GeometryPart) && !changedSince(LayerPart) && !changedSince(StatusPart);
}

// Run after device values were applied: the handles follow the window's new place and layer, or
// the selection ends if the window is no longer drawn.
void MyCustomScene::redrawSelection()
{
    if (!handlesShown_)
        return;
    if (windowShown(selectedWindow_))
        drawStretchHandles(selectedWindow_);
    else
        clearSelection();
}

// Without a link the command is skipped, but the edit stays in the form and on screen. Because
// noting happens inside cmd, nothing is recorded as unanswered for a command that was not issued.
template <typename Cmd> void MyCustomScene::send(Cmd cmd)
{
    if (!LinkStatus::isConnected())
        return;
    cmd();
}

// Window items stay at position 0,0 and carry their place in the rectangle itself, so rect() is
// already in scene coordinates. Hit tests, handles and moves rely on this; calling setPos on a
// window would break them.
QRectF MyCustomScene::windowRect(int i) const { return hasWindow(i) ? windowItems_.at(i)->rect() : QRectF(); }
bool MyCustomScene::windowShown(int i) const { return hasWindow(i) && windowItems_.at(i)->isVisible(); }

// Reverses windowZ: z 5 gives (5 - 1) / 2 = 2. A new item at z 0 gives -0.5, which truncates to
// layer 0.
int MyCustomScene::windowLayer(int i) const
{
    return hasWindow(i) ? int((windowItems_.at(i)->zValue() - 1) / 2) : 0;
}

// ---- items ------------------------------------------------------------------

void MyCustomScene::createWindowItem(int i)
{
    // Both lists grow by one, so i must equal their present size. The items are not in the scene
    // yet; the caller sets geometry and layer and then adds them.
    auto *window = new QGraphicsRectItem;
    window->setPen(dashedPen(windowColors_[i], 1));
    window->setBrush(windowColors_[i]);
    window->setZValue(0);
    auto *name = new QGraphicsSimpleTextItem(QString::number(i + 1));
    name->setBrush(windowNameColor_);
    QFont font = name->font();
    font.setPointSize(windowNameSize_);
    name->setFont(font);
    name->setZValue(0);
    windowItems_.append(window);
    nameItems_.append(name);
}

void MyCustomScene::centreName(int i)
{
    const QRectF r = windowItems_.at(i)->rect();
    const QRectF t = nameItems_.at(i)->boundingRect();
    // A name wider than its window could start left of the scene: at x 0, width 100 and text width
    // 140 the result is -20, which is held at 0.
    nameItems_.at(i)->setPos(qMax(0.0, r.x() + r.width() / 2 - t.width() / 2),
                             qMax(0.0, r.y() + r.height() / 2 - t.height() / 2));
}

void MyCustomScene::setWindowGeometry(int i, const QRectF &rect)
{
    if (!hasWindow(i))
        return;
    windowItems_.at(i)->setRect(rect);
    centreName(i);
    MultiviewWindow &w = formWindow(i);
    // Compared before the form is overwritten below; afterwards the old values would be gone and
    // no edit would be noticed.
    if (QRectF(w.x, w.y, w.width, w.height) != rect)
        noteChanged(GeometryPart, i);
    // Negative values are raised to 0 first, because converting a negative double to an unsigned
    // integer is undefined. Fractions are cut off, so the form may hold 100 while the item stands
    // at 100.7.
    w.x = quint32(qMax(0.0, rect.x()));
    w.y = quint32(qMax(0.0, rect.y()));
    w.width = quint32(qMax(0.0, rect.width()));
    w.height = quint32(qMax(0.0, rect.height()));
    snapper_.remember(i, rect, outputWidth(), outputHeight());
}

// Sets this one window and does not look at the others, so two windows can end up on the same
// layer. reorderLayers is the way to move a window among the others.
void MyCustomScene::setWindowLayer(int i, int layer)
{
    if (!hasWindow(i) || layer < 0 || layer >= kLayers)
        return;
    windowItems_.at(i)->setZValue(windowZ(layer));
    nameItems_.at(i)->setZValue(nameZ(layer));
    if (formWindow(i).layer != layer)
        noteChanged(LayerPart, i);
    formWindow(i).layer = quint8(layer);
}

// The variant for the operator's actions: it ends the selection and any press in progress.
// Reported layers go straight to reorderLayers, which leaves the selection alone.
void MyCustomScene::moveWindowToLayer(int i, int layer)
{
    if (!hasWindow(i) || layer < 0 || layer >= kLayers)
        return;
    clearSelection();
    reorderLayers(i, layer);
}

void MyCustomScene::reorderLayers(int i, int layer)
{
    if (!hasWindow(i) || layer < 0 || layer >= kLayers)
        return;
    // The present layers are read from the items' z values. The free function that the member of
    // the same name would hide, hence the leading ::, then works out the new arrangement.
    QVector<int> layers;
    for (int j = 0; j < windowItems_.size(); ++j)
        layers.append(windowLayer(j));
    ::moveWindowToLayer(layers, i, layer);
    for (int j = 0; j < windowItems_.size(); ++j)
        if (j != i)
            setWindowLayer(j, layers.at(j));
    // Window i takes the requested layer itself, not the value in the list.
    setWindowLayer(i, layer);
}

// Ends the selection before switching the window. Device reports use showWindow directly, so that
// a report about one window does not deselect another.
void MyCustomScene::setWindowVisible(int i, bool on)
{
    if (!hasWindow(i))
        return;
    clearSelection();
    showWindow(i, on);
}

void MyCustomScene::showWindow(int i, bool on)
{
    if (!hasWindow(i))
        return;
    // A window the device reports below the minimum stays a hidden
    // placeholder; every other window that is on is drawn, so it can be
    // selected and moved. The form keeps what the device or the operator
    // said.
    const QRectF r = windowItems_.at(i)->rect();
    // Reads the item's rectangle, so a new geometry must be set before this is called.
    const bool drawn = on && !windowBelowMinimum(r.width(), r.height(), minWindowSize_);
    windowItems_.at(i)->setVisible(drawn);
    nameItems_.at(i)->setVisible(drawn);
    if ((formWindow(i).status != 0) != on)
        noteChanged(StatusPart, i);
    formWindow(i).status = on ? 1 : 0;
}

void MyCustomScene::applyRecordWindow(int i)
{
    // What the device reported replaces what the editor held.
    const MultiviewWindow w = multiviewWindow(multiviewIndex_, quint32(i));
    // While this is set, noteChanged ignores the setters; otherwise the device's own values would
    // count as edits and make later answers look outdated.
    takingDeviceValues_ = true;
    // The whole window is copied, including fields such as the crop that the setters below do not
    // touch. Geometry then precedes visibility, which depends on the size.
    formWindow(i) = w;
    setWindowGeometry(i, QRectF(w.x, w.y, w.width, w.height));
    setWindowLayer(i, w.layer);
    showWindow(i, w.status != 0);
    takingDeviceValues_ = false;
    // Emitted once the flag is off again, so an edit that a receiver makes in response is stamped
    // as an edit.
    emit SGL_SyncMV_WinInfo(quint8(i));
}

void MyCustomScene::refreshWindowFromRecord(int i)
{
    if (!hasWindow(i) || !answerIsCurrent(Sent::Window, i, multiviewWindow(multiviewIndex_, quint32(i))))
        return;
    applyRecordWindow(i);
    redrawSelection();
}

void MyCustomScene::takeReportedGeometry(int i)
{
    if (!hasWindow(i))
        return;
    const MultiviewWindow w = multiviewWindow(multiviewIndex_, quint32(i));
    const MultiviewWindow &shown = formWindow(i);
    // answerIsCurrent stands first so that it runs even when the values already agree; the other
    // way round, the answered command would stay on the list.
    if (!answerIsCurrent(Sent::Geometry, i, w)
        || (w.x == shown.x && w.y == shown.y && w.width == shown.width && w.height == shown.height))
        return;
    takingDeviceValues_ = true;
    setWindowGeometry(i, QRectF(w.x, w.y, w.width, w.height));
    takingDeviceValues_ = false;
    redrawSelection();
    emit SGL_SyncMV_WinInfo(quint8(i));
}

void MyCustomScene::takeReportedLayer(int i)
{
    if (!hasWindow(i))
        return;
    const MultiviewWindow w = multiviewWindow(multiviewIndex_, quint32(i));
    if (!answerIsCurrent(Sent::Layer, i, w) || w.layer == formWindow(i).layer)
        return;
    takingDeviceValues_ = true;
    // The other windows may shift to make room. Those shifts happen under the flag too, so they do
    // not count as edits of theirs.
    reorderLayers(i, w.layer);
    takingDeviceValues_ = false;
    redrawSelection();
}

void MyCustomScene::takeReportedStatus(int i)
{
    if (!hasWindow(i))
        return;
    const MultiviewWindow w = multiviewWindow(multiviewIndex_, quint32(i));
    if (!answerIsCurrent(Sent::Status, i, w) || (w.status != 0) == (formWindow(i).status != 0))
        return;
    takingDeviceValues_ = true;
    // showWindow rather than setWindowVisible, which would end the selection; redrawSelection
    // below ends it just when the selected window itself has gone.
    showWindow(i, w.status != 0);
    takingDeviceValues_ = false;
    redrawSelection();
}

void MyCustomScene::syncWindowItems()
{
    // The editor starts again from what the device reported of the entry.
    form_ = multiviewEntry(multiviewIndex_);
    unanswered_.clear();
    const MultiviewRecord &m = form_;
    const int c = m.windowCount;
    const int n = windowItems_.size();
    // An entry with more windows than there are slots leaves the existing items as they are.
    if (c > kWindows)
        return;
    clearSelection();
    if (c < n)
        removeWindowsFrom(c);
    // Window k of the record always gets item k; one too small to draw is
    // made all the same and stays hidden, so the next one keeps its slot.
    takingDeviceValues_ = true;
    // Makes the missing items and no others: with two items and a count of four, windows 2 and 3
    // are created. Kept items get their values in the loop at the end.
    for (int k = n; k < c; ++k) {
        const MultiviewWindow &w = m.windows[k];
        createWindowItem(k);
        setWindowGeometry(k, QRectF(w.x, w.y, w.width, w.height));
        setWindowLayer(k, w.layer);
        addItem(windowItems_.at(k));
        addItem(nameItems_.at(k));
    }
    takingDeviceValues_ = false;
    // Runs for old and new windows alike, so visibility is decided here for each of them and
    // SGL_SyncMV_WinInfo goes out once per window.
    for (int k = 0; k < c; ++k)
        applyRecordWindow(k);
}

int MyCustomScene::firstFreeWindowSlot() const
{
    // A hidden item whose window the record has switched off; a placeholder
    // of a device window too small to draw is not free.
    for (int i = 0; i < windowItems_.size(); ++i)
        if (!windowItems_.at(i)->isVisible() && form_.windows[i].status == 0)
            return i;
    // No free slot gives the next new index, which may equal kWindows; the caller must check for
    // that.
    return windowItems_.size();
}

// Turns a rectangle into a window, either as a new item or, for one the operator drew, by reusing
// a slot that is switched off. A mere click is too small and does nothing.
void MyCustomScene::placeWindow(QRectF rect, bool userForm)
{
    if (!windowLargeEnough(rect.width(), rect.height(), minWindowSize_))
        return;
    const int m = userForm ? firstFreeWindowSlot() : windowItems_.size();
    // The release handler must clear leftPressed_ before calling this, or the new window would be
    // refused.
    if (leftPressed_ || m >= kWindows)
        return;
    MultiviewWindow &w = formWindow(m);
    if (m >= windowItems_.size()) {
        createWindowItem(m);
        setWindowGeometry(m, rect);
        if (userForm) {
            // A new item has no layer of its own yet (its z value reads as
            // layer 0, which another window may hold): it takes the lowest
            // layer nobody holds, so no two windows share one.
            QVector<int> layers;
            for (int j = 0; j < windowItems_.size(); ++j)
                layers.append(windowLayer(j));
            const int free = firstFreeLayer(layers, m);
            setWindowLayer(m, free >= 0 ? free : m);
        } else
            setWindowLayer(m, w.layer);
        addItem(windowItems_.at(m));
        addItem(nameItems_.at(m));
        resetMouseRect();
        if (userForm) {
            // Set before sending, because the command carries the form's window count along with
            // the window.
            form_.windowCount = quint8(windowItems_.size());
            w.id = quint8(m);
            w.status = 1;
            w.cropX = 0;
            w.cropY = 0;
            w.cropWidth = 100;
            w.cropHeight = 100;
        }
        // Also clears the selection, which takes mouseMode_ from Drawing back to Idle.
        setWindowVisible(m, w.status != 0);
        if (userForm) {
            emit SGL_SyncMV_WinInfo(quint8(m));
            send([this, m] { sendWindow(m); });
        }
        return;
    }
    clearSelection();
    setWindowGeometry(m, rect);
    // A reused slot goes to the layer of its own number, slot 2 to layer 2, and the others make
    // room for it.
    moveWindowToLayer(m, m);
    windowItems_.at(m)->setVisible(true);
    nameItems_.at(m)->setVisible(true);
    w.status = 1;
    w.id = quint8(m);
    // The same starting crop as for a new window, so nothing of the slot's former window carries
    // over.
    w.cropX = 0;
    w.cropY = 0;
    w.cropWidth = 100;
    w.cropHeight = 100;
    emit SGL_SyncMV_WinInfo(quint8(m));
    send([this, m] { sendWindow(m); });
}

// Deletes from the end, so the remaining windows keep their indices. The selection goes first,
// since it may point at a window about to be deleted; a negative i removes them all.
void MyCustomScene::removeWindowsFrom(int i)
{
    clearSelection();
    while (windowItems_.size() > qMax(0, i)) {
        delete windowItems_.takeLast();
        delete nameItems_.takeLast();
    }
}

// Handles and mouse rectangle are kept, as the scene uses them for its whole life.
void MyCustomScene::removeAllItems()
{
    clearSelection();
    qDeleteAll(windowItems_);
    windowItems_.clear();
    qDeleteAll(nameItems_);
    nameItems_.clear();
    qDeleteAll(auxLines_);
    auxLines_.clear();
    qDeleteAll(coordinateTexts_);
    coordinateTexts_.clear();
    snapper_.clear();
    // No window left to edit: nothing of the entry's values either.
    form_ = MultiviewRecord{};
    unanswered_.clear();
}

void MyCustomScene::SLT_Scene_Resize_Handler(const QRectF &rect)
{
    const double W = rect.width(), H = rect.height();
    resetMouseRect();
    qDeleteAll(auxLines_);
    auxLines_.clear();
    qDeleteAll(coordinateTexts_);
    coordinateTexts_.clear();
    // A scene too small for an output (the empty one of no multiview) has
    // nothing to measure: no centre lines and no coordinates, which would
    // otherwise stand unscaled over the whole view.
    if (W < kMinScaledSide || H < kMinScaledSide)
        return;
    const QPen linePen = dashedPen(auxLineColor_, 2);
    // Centre lines: a scene of 1920 by 1080 gets one at y 540 and one at x 960. At z 0 they lie
    // beneath the windows.
    auxLines_.append(addLine(0, H / 2, W, H / 2, linePen));
    auxLines_.append(addLine(W / 2, 0, W / 2, H, linePen));
    for (QGraphicsLineItem *line : qAsConst(auxLines_))
        line->setZValue(0);

    QFont font;
    font.setPointSize(auxCoordinateTextSize_);
    const QString texts[3] = {QStringLiteral("0"), QString::number(W, 'g', 10), QString::number(H, 'g', 10)};
    for (const QString &t : texts) {
        QGraphicsSimpleTextItem *item = addSimpleText(t, font);
        item->setBrush(auxCoordinateColor_);
        item->setZValue(0);
        coordinateTexts_.append(item);
    }
    // The width is right-aligned in the top right corner and the height sits on the bottom edge at
    // the left; the "0" stays at the origin, where addSimpleText put it.
    coordinateTexts_.at(1)->setPos(W - coordinateTexts_.at(1)->boundingRect().width(), 0);
    coordinateTexts_.at(2)->setPos(0, H - coordinateTexts_.at(2)->boundingRect().height());
}

// ---- selection and the mouse ------------------------------------------------

void MyCustomScene::updateMouseRect(QPointF p)
{
    mouseRectEnd_ = p;
    mouseRect_ = mouseRectOf(mouseRectStart_, mouseRectEnd_);
    mouseRectItem_->setRect(mouseRect_);
}

// Besides the rectangle this drops the pressed state, so a caller in the middle of a press has to
// set leftPressed_ again.
void MyCustomScene::resetMouseRect()
{
    leftPressed_ = false;
    mouseRectStart_ = mouseRectEnd_ = QPointF();
    mouseRect_ = QRectF();
    mouseRectItem_->setRect(QRectF());
}

// selectedWindow_ keeps its old number; it is the Idle mode that stops the mouse handlers from
// acting on it.
void MyCustomScene::clearSelection()
{
    if (handlesShown_) {
        for (QGraphicsRectItem *h : qAsConst(handleItems_))
            h->setVisible(false);
        handlesShown_ = false;
    }
    mouseMode_ = Idle;
    resetMouseRect();
}

void MyCustomScene::drawStretchHandles(int i)
{
    if (!hasWindow(i))
        return;
    const QRectF r = windowItems_.at(i)->rect();
    // Handles share the z of the window's name, so they cover their own window while windows on
    // higher layers still cover them.
    const double z = nameZ(windowLayer(i));
    for (int h = 0; h < kHandleCount; ++h) {
        QGraphicsRectItem *item = handleItems_.at(h);
        item->setRect(handleRect(r, h, handleSize_));
        item->setZValue(z);
        if (!handlesShown_)
            item->setVisible(true);
    }
    handlesShown_ = true;
}

// Handles are tried before the window's area: a hit sets Stretching, and the move test below then
// fails because it requires Selected. The press point is stored twice, as the start of the whole
// drag and as the start of its first step.
void MyCustomScene::hitTestHandles(QPointF p)
{
    activeHandle_ = kNoHandle;
    if (handlesShown_) {
        for (int h = 0; h < kHandleCount; ++h) {
            if (handleItems_.at(h)->rect().contains(p)) {
                mouseMode_ = Stretching;
                activeHandle_ = h;
                stretchPress_ = stretchLast_ = p;
                break;
            }
        }
    }
    if (mouseMode_ == Selected && windowShown(selectedWindow_) && windowRect(selectedWindow_).contains(p)) {
        mouseMode_ = Moving;
        movePress_ = moveLast_ = p;
    }
}

bool MyCustomScene::selectWindowAt(QPointF p)
{
    // top is the highest item, hidden ones included; chosen is the highest visible one under the
    // point. On equal z the later window wins in both.
    int top = -1, chosen = -1;
    for (int i = 0; i < windowItems_.size(); ++i) {
        const double z = windowItems_.at(i)->zValue();
        if (top < 0 || z >= windowItems_.at(top)->zValue())
            top = i;
        if (windowItems_.at(i)->isVisible() && windowItems_.at(i)->rect().contains(p)
            && (chosen < 0 || z >= windowItems_.at(chosen)->zValue()))
            chosen = i;
    }
    if (chosen < 0)
        return false;
    selectedWindow_ = chosen;
    if (chosen != top) {
        // Clears the selection on the way, so the handles have to be drawn afterwards, when the
        // window's new layer is known as well.
        moveWindowToLayer(chosen, windowLayer(top));
        send([this, chosen] { sendWindowLayer(chosen); });
    }
    emit SGL_SyncMV_WinInfo(quint8(chosen));
    drawStretchHandles(chosen);
    return true;
}

// Serves both mouse moves and the release. Each call applies the step since the last one: pressed
// at x 100, then 110, 115 and released at 115 gives steps of 10, 5 and 0. The command waits for
// the release and is skipped if the pointer ended where it was pressed.
void MyCustomScene::moveSelectedWindow()
{
    const int i = selectedWindow_;
    if (hasWindow(i)) {
        setWindowGeometry(i, moveWindow(windowRect(i), moveCurrent_ - moveLast_, outputWidth(), outputHeight()));
        drawStretchHandles(i);
        emit SGL_SyncMV_WinInfo(quint8(i));
        if (!leftPressed_ && moved(movePress_, moveCurrent_))
            send([this, i] { sendWindowGeometry(i); });
    }
    moveLast_ = moveCurrent_;
}

// Works in steps and sends on release like moveSelectedWindow, with the active handle choosing
// what is stretched and the minimum window size passed as a limit.
void MyCustomScene::stretchSelectedWindow()
{
    const int i = selectedWindow_;
    if (hasWindow(i) && activeHandle_ < kHandleCount) {
        setWindowGeometry(i, stretchWindow(windowRect(i), activeHandle_, stretchCurrent_ - stretchLast_,
                                           outputWidth(), outputHeight(), minWindowSize_));
        drawStretchHandles(i);
        emit SGL_SyncMV_WinInfo(quint8(i));
        if (!leftPressed_ && moved(stretchPress_, stretchCurrent_))
            send([this, i] { sendWindowGeometry(i); });
    }
    stretchLast_ = stretchCurrent_;
}

void MyCustomScene::toggleWindowSnap(int i)
{
    if (!hasWindow(i))
        return;
    const QRectF next = snapper_.toggle(i, windowRect(i), outputWidth(), outputHeight(), minWindowSize_);
    setWindowGeometry(i, next);
    drawStretchHandles(i);
    emit SGL_SyncMV_WinInfo(quint8(i));
    // There is no release to wait for as in a drag, so the new geometry is sent at once.
    send([this, i] { sendWindowGeometry(i); });
}

void MyCustomScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (deviceState.multiviewCount == 0)
        return;
    QGraphicsScene::mousePressEvent(event);
    const QPointF p = event->scenePos();
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = true;
        // A selected window can be grabbed by a handle or its area. The press that first selects a
        // window does not drag it, since moves are ignored in the Selected mode; dragging takes a
        // second press.
        if (mouseMode_ == Selected)
            hitTestHandles(p);
        if (mouseMode_ == Stretching || mouseMode_ == Moving)
            return;
        if (selectWindowAt(p)) {
            mouseMode_ = Selected;
        } else {
            clearSelection();
            // clearSelection has just dropped the pressed state, without which the moves that
            // follow would not draw the rectangle.
            leftPressed_ = true;
            mouseMode_ = Drawing;
            mouseRectStart_ = p;
            updateMouseRect(p);
        }
    } else if (event->button() == Qt::RightButton && !leftPressed_) {
        // Builds the menu from the current values; contextMenuEvent shows it.
        buildContextMenu();
    }
}

void MyCustomScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (deviceState.multiviewCount == 0)
        return;
    QGraphicsScene::mouseMoveEvent(event);
    if (!leftPressed_)
        return;
    const QPointF p = event->scenePos();
    switch (mouseMode_) {
    case Drawing: updateMouseRect(p); break;
    case Stretching: stretchCurrent_ = p; stretchSelectedWindow(); break;
    case Moving: moveCurrent_ = p; moveSelectedWindow(); break;
    default: break;
    }
}

void MyCustomScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (deviceState.multiviewCount == 0)
        return;
    QGraphicsScene::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasPressed = leftPressed_;
    // Cleared before the switch, because placeWindow refuses to work while the button is down and
    // the move and stretch steps send when it is up. The earlier value still tells whether a
    // drawing was really in progress.
    leftPressed_ = false;
    const QPointF p = event->scenePos();
    switch (mouseMode_) {
    case Drawing:
        if (wasPressed) {
            updateMouseRect(p);
            placeWindow(mouseRect_, true);
        }
        break;
    case Stretching: stretchCurrent_ = p; stretchSelectedWindow(); break;
    case Moving: moveCurrent_ = p; moveSelectedWindow(); break;
    default: break;
    }
    // The window stays selected after a drag, so the next press can grab it again.
    if (mouseMode_ == Stretching || mouseMode_ == Moving)
        mouseMode_ = Selected;
}

void MyCustomScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (deviceState.multiviewCount == 0)
        return;
    QGraphicsScene::mouseDoubleClickEvent(event);
    // The first click of the pair has already selected the window, so a double click on an
    // unselected one snaps it too.
    if (event->button() == Qt::LeftButton && mouseMode_ == Selected)
        toggleWindowSnap(selectedWindow_);
}

// ---- right-click menu -------------------------------------------------------

void MyCustomScene::buildContextMenu()
{
    // Rebuilt for each right click so texts and check marks match the present state. Submenus and
    // actions go with the old menu.
    delete contextMenu_;
    contextMenu_ = new QMenu;
    contextMenu_->setObjectName(QStringLiteral("multiviewMenu"));
    contextMenu_->setAttribute(Qt::WA_DeleteOnClose, false);
    const MultiviewRecord &m = form_;

    // Keeps the index within the five names. A source of 7 would show name 2 in the title, while
    // no entry is checked because the check below compares the unreduced value.
    const int audio = m.audioSource % 5;
    QMenu *audioMenu = contextMenu_->addMenu(QStringLiteral("%1 -> %2").arg(S_AudioSource, SMenu_MV_AudioSource[audio]));
    audioMenu->setObjectName(QStringLiteral("audioMenu"));
    for (int a = 0; a < 5; ++a) {
        // Audio belongs to the whole multiview, so the entry carries -1 as its window.
        QAction *act = numberedAction(audioMenu, SMenu_MV_AudioSource[a], QStringLiteral("%1%2").arg(S_AudioSource).arg(a),
                                      -1, a, true, m.audioSource == a);
        connect(act, &QAction::triggered, this, &MyCustomScene::SLT_Menu_CurAudioSelect);
    }
    contextMenu_->addSeparator();

    for (int i = 0; i < windowItems_.size(); ++i) {
        if (i > 0)
            contextMenu_->addSeparator();
        QMenu *windowMenu = contextMenu_->addMenu(QStringLiteral("%1-%2").arg(S_Window).arg(i + 1));
        windowMenu->setObjectName(QStringLiteral("windowMenu%1").arg(i + 1));
        const bool shown = formWindow(i).status != 0;
        QAction *onOff = numberedAction(windowMenu, S_OnOff[shown ? 1 : 0], QStringLiteral("%1%2").arg(S_Window).arg(i + 1),
                                        i, 0, false, false);
        connect(onOff, &QAction::triggered, this, &MyCustomScene::SLT_Menu_NextWindowStatus);
        windowMenu->addSeparator();

        QMenu *inputMenu = windowMenu->addMenu(S_Input);
        inputMenu->setObjectName(QStringLiteral("inputMenu%1").arg(i + 1));
        // The windows occupy consecutive outputs: with a first output port of 8, the window at
        // index 2 is output 10.
        const quint32 routed = routedInputOf(m.firstOutputPort + quint32(i));
        const int inputs = int(qMin(deviceState.inputCount, DeviceLimits::kPorts));
        for (int k = 0; k < inputs; ++k) {
            // The entry carries the input counted from 1, whereas routing counts from 0;
            // SLT_Menu_CurInputSelect takes the 1 off again.
            QAction *act = numberedAction(inputMenu, S_InputName[k],
                                          QStringLiteral("%1%2-%3-%4").arg(S_Window).arg(i + 1).arg(S_Input).arg(k + 1),
                                          i, k + 1, true, routed == quint32(k));
            connect(act, &QAction::triggered, this, &MyCustomScene::SLT_Menu_CurInputSelect);
        }
        if (deviceState.expandInputCount == 1) {
            const quint32 number = deviceState.expandInputCard.inputNumber;
            QAction *act = numberedAction(inputMenu, S_ExpandInputName[0],
                                          QStringLiteral("%1%2-%3-%4").arg(S_Window).arg(i + 1).arg(S_Input).arg(number + 1),
                                          i, int(number) + 1, true, routed == number);
            connect(act, &QAction::triggered, this, &MyCustomScene::SLT_Menu_CurInputSelect);
        }
        windowMenu->addSeparator();

        QMenu *layerMenu = windowMenu->addMenu(S_Layer);
        layerMenu->setObjectName(QStringLiteral("layerMenu%1").arg(i + 1));
        const int layer = formWindow(i).layer;
        for (int l = 0; l < kLayers; ++l) {
            // The label counts from 1, the carried layer from 0, so "3" stands for layer 2.
            QAction *act = numberedAction(layerMenu, QString::number(l + 1),
                                          QStringLiteral("%1%2-%3-%4").arg(S_Window).arg(i + 1).arg(S_Layer).arg(l + 1),
                                          i, l, true, layer == l);
            connect(act, &QAction::triggered, this, &MyCustomScene::SLT_Menu_CurLayer);
        }
    }
}

void MyCustomScene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (deviceState.multiviewCount != 0 && contextMenu_)
        contextMenu_->popup(event->screenPos());
}

void MyCustomScene::SLT_Menu_CurAudioSelect(bool)
{
    int window = 0, audio = 0;
    if (!actionTarget(sender(), window, audio) || audio < 0 || audio > kWindows)
        return;
    form_.audioSource = quint8(audio);
    send([this] { cmdSetMultiviewAudio(multiviewIndex_, form_.audioSource); });
}

void MyCustomScene::SLT_Menu_NextWindowStatus(bool)
{
    int window = 0, unused = 0;
    if (!actionTarget(sender(), window, unused) || !hasWindow(window))
        return;
    // Writes the new status into the form, from which sendWindowStatus then takes it. The choice
    // is made from the status at click time, not from when the menu was built.
    setWindowVisible(window, formWindow(window).status == 0);
    send([this, window] { sendWindowStatus(window); });
}

void MyCustomScene::SLT_Menu_CurInputSelect(bool)
{
    int window = 0, input = 0;
    if (!actionTarget(sender(), window, input) || !hasWindow(window) || input < 1)
        return;
    // Routing is not part of the form, so a switch leaves it unchanged; the check mark follows the
    // routing state when the menu is next built.
    const quint32 output = multiviewEntry(multiviewIndex_).firstOutputPort + quint32(window);
    send([input, output] { cmdSwitch(quint32(input - 1), output); });
}

void MyCustomScene::SLT_Menu_CurLayer(bool)
{
    int window = 0, layer = 0;
    if (!actionTarget(sender(), window, layer) || !hasWindow(window) || layer < 0 || layer >= kLayers)
        return;
    moveWindowToLayer(window, layer);
    send([this, window] { sendWindowLayer(window); });
}

// ---- view -------------------------------------------------------------------

MyCustomView::MyCustomView(QWidget *parent) : QGraphicsView(parent), scene_(new MyCustomScene)
{
    setObjectName(QStringLiteral("MyCustomView"));
    setScene(scene_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    show();
}

MyCustomView::~MyCustomView()
{
    // The view does not own a scene set on it, so it is detached first and then deleted here.
    setScene(nullptr);
    delete scene_;
}

void MyCustomView::resetViewScale()
{
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    const QTransform t = transform();
    // Resets just the two scale factors. scale() multiplies into the present transform, so two
    // rounds of 0.5 would otherwise end at 0.25.
    setTransform(QTransform(1, t.m12(), t.m21(), 1, t.dx(), t.dy()));
}

void MyCustomView::setMultiviewResolution(int width, int height)
{
    // The change of rectangle runs SLT_Scene_Resize_Handler, which redraws the centre lines and
    // coordinates. Windows are not adapted here, although the minimum size set next decides in
    // showWindow whether they are drawn.
    scene_->setSceneRect(0, 0, width, height);
    scene_->setMinWindowSize(minWindowSizeFor(width));
    resetViewScale();
    double sx = 1, sy = 1;
    // With no usable scale the view stays at 1 to 1.
    if (viewScaleFor(width, height, sx, sy))
        scale(sx, sy);
}
