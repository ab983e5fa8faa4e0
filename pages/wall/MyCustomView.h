#pragma once

#include "link/state/DeviceState.h"
#include "pages/wall/model/MultiviewGeometry.h"

#include <QColor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QVector>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;

// The multiview editor's scene: one coloured rectangle per window of the shown
// multiview entry, in device pixels of the output (0..W, 0..H). It draws and
// forwards the mouse; the arithmetic is MultiviewGeometry's. The scene keeps
// the shown entry as its own form: what the device last reported of it, with
// the operator's changes on top. The device record is never written here: it
// changes only with the device's answers, which the page passes back in.
// Frames go out on a release, a snap, a placed window or a menu choice, never
// on a move step, and carry the form's values.
//
// Window item i always stands for window i of the record: a device window too
// small to draw keeps a hidden placeholder item, so the windows after it keep
// their own slots.
class MyCustomScene : public QGraphicsScene
{
    Q_OBJECT
public:
    enum MouseMode { Idle = 0, Selected = 1, Drawing = 2, Stretching = 3, Moving = 4 };

    explicit MyCustomScene(QObject *parent = nullptr);
    ~MyCustomScene() override;

    quint32 multiviewIndex() const { return multiviewIndex_; }
    // Shows another entry: the form starts from what the device reported.
    void setMultiviewIndex(quint32 entry);
    // The shown entry as the editor holds it.
    const MultiviewRecord &entryValues() const { return form_; }
    // One window of the form, for the page's Set (window limited to 3).
    MultiviewWindow &windowValues(int i) { return formWindow(i); }

    // W / 20 and a quarter of it; 48 and 12 before the first resolution.
    void setMinWindowSize(int minSize);
    int minWindowSize() const { return minWindowSize_; }

    int windowItemCount() const { return windowItems_.size(); }
    QRectF windowRect(int i) const;
    bool windowShown(int i) const;
    int windowLayer(int i) const;
    int mouseMode() const { return mouseMode_; }
    int selectedWindow() const { return selectedWindow_; }
    QMenu *contextMenu() const { return contextMenu_; }

    void syncWindowItems();
    void setWindowGeometry(int i, const QRectF &rect);
    void setWindowLayer(int i, int layer);
    void moveWindowToLayer(int i, int layer);
    void setWindowVisible(int i, bool on);

    // The device answered for window i (the record holds its answer). An
    // answer to a command the editor sent is taken only when the operator
    // has changed nothing it carries since that command left, and never in
    // the middle of a drag of that window: a late answer must not undo what
    // the operator did after it. The selection stays.
    void refreshWindowFromRecord(int i);
    void takeReportedGeometry(int i);
    void takeReportedLayer(int i);
    void takeReportedStatus(int i);
    // The page sent window i whole from the form (its Set button).
    void noteWindowSent(int i);
    // Takes the rectangle by value: it is often the mouse rectangle, which
    // placing clears.
    void placeWindow(QRectF rect, bool userForm);
    int firstFreeWindowSlot() const;
    void removeWindowsFrom(int i);
    // Every item goes, and the values the editor kept of its entry with them.
    void removeAllItems();

signals:
    void SGL_SyncMV_WinInfo(unsigned char window);

public slots:
    void SLT_Scene_Resize_Handler(const QRectF &rect);
    void SLT_Menu_CurAudioSelect(bool checked);
    void SLT_Menu_NextWindowStatus(bool checked);
    void SLT_Menu_CurInputSelect(bool checked);
    void SLT_Menu_CurLayer(bool checked);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void loadSceneColors();
    double outputWidth() const { return sceneRect().width(); }
    double outputHeight() const { return sceneRect().height(); }
    bool hasWindow(int i) const { return i >= 0 && i < windowItems_.size(); }
    void createWindowItem(int i);
    void centreName(int i);

    void updateMouseRect(QPointF p);
    void resetMouseRect();
    void clearSelection();
    void drawStretchHandles(int i);
    void hitTestHandles(QPointF p);
    bool selectWindowAt(QPointF p);
    void moveSelectedWindow();
    void stretchSelectedWindow();
    void toggleWindowSnap(int i);
    void buildContextMenu();

    // What a command to the device carries of a window.
    enum Part { GeometryPart, LayerPart, StatusPart, PartCount };
    enum class Sent { Window, Geometry, Layer, Status };
    struct SentCommand
    {
        quint64 serial = 0;
        int window = 0;
        Sent kind = Sent::Window;
        MultiviewWindow values{};
    };
    void noteSent(Sent kind, int i);
    void noteChanged(Part part, int i);
    // Whether the device's answer for window i (kind, values) may replace
    // what the editor shows; forgets the commands it answers.
    bool answerIsCurrent(Sent kind, int i, const MultiviewWindow &reported);
    bool dragging(int i) const;
    void reorderLayers(int i, int layer);
    void showWindow(int i, bool on);
    void applyRecordWindow(int i);
    // The handles follow the selected window after the device moved it.
    void redrawSelection();

    // Queues one command for the shown entry when a link is up.
    template <typename Cmd> void send(Cmd cmd);
    MultiviewWindow &formWindow(int i);
    void sendWindow(int i);
    void sendWindowGeometry(int i);
    void sendWindowLayer(int i);
    void sendWindowStatus(int i);

    quint32 multiviewIndex_ = 0;
    MultiviewRecord form_{};
    int minWindowSize_ = kDefaultMinWindowSize;
    int handleSize_ = kDefaultHandleSize;

    QVector<QGraphicsRectItem *> windowItems_;
    QVector<QGraphicsSimpleTextItem *> nameItems_;
    // Made once and moved with the selection; hidden while none is selected.
    QVector<QGraphicsRectItem *> handleItems_;
    bool handlesShown_ = false;
    QGraphicsRectItem *mouseRectItem_ = nullptr;
    QVector<QGraphicsLineItem *> auxLines_;
    QVector<QGraphicsSimpleTextItem *> coordinateTexts_;
    WindowSnapper snapper_;
    QPointer<QMenu> contextMenu_;

    // The editor's commands the device has not answered yet, oldest first
    // (the link sends one at a time, so answers come in this order).
    QVector<SentCommand> unanswered_;
    quint64 sentSerial_ = 0;
    // Per window and part: sentSerial_ when the operator last changed it.
    quint64 changedAt_[DeviceLimits::kMultiviewWindows][PartCount] = {};
    bool takingDeviceValues_ = false;

    int mouseMode_ = Idle;
    bool leftPressed_ = false;
    int selectedWindow_ = 0;
    int activeHandle_ = kNoHandle;
    QPointF mouseRectStart_, mouseRectEnd_;
    QRectF mouseRect_;
    QPointF stretchPress_, stretchLast_, stretchCurrent_;
    QPointF movePress_, moveLast_, moveCurrent_;

    QColor backgroundColor_;
    QColor windowColors_[4];
    QColor windowNameColor_, stretchBorderColor_, auxLineColor_, auxCoordinateColor_, mouseRectColor_;
    int windowNameSize_ = 60;
    int auxCoordinateTextSize_ = 36;
};

// The view of the editor: 960 x 540 logical pixels showing the whole output,
// so every mouse position is already a device coordinate.
class MyCustomView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MyCustomView(QWidget *parent = nullptr);
    ~MyCustomView() override;

    MyCustomScene *customScene() const { return scene_; }

    // The scene becomes W x H and is scaled into the view; a side below 100
    // (the 1 x 1 of "no multiview") keeps the plain scale.
    void setMultiviewResolution(int width, int height);
    void syncWindowItems() { scene_->syncWindowItems(); }

private:
    void resetViewScale();
    MyCustomScene *scene_;
};
