#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <initializer_list>

class QGridLayout;
class QLabel;
class QPushButton;

// ---- Geometry shared by the frameless windows -------------------------------

constexpr int kTitleBarHeight = 48;   // pixels, also the width of each title button
constexpr int kBorderBandWidth = 5;   // pixels along each edge that resize the window

// Border areas, numbered as the Windows non-client hit-test codes so that the
// same answers serve both platforms.
enum FramelessHit {
    HitNone = 0,
    HitLeft = 10,
    HitRight = 11,
    HitTop = 12,
    HitTopLeft = 13,
    HitTopRight = 14,
    HitBottom = 15,
    HitBottomLeft = 16,
    HitBottomRight = 17,
};

// Which border band of a window with the given geometry the point lies in
// (point and geometry in the same coordinates, screen coordinates may be
// negative). Bands: left 1..5 and right w-5..w-1 of the local x, top 1..5
// and bottom h-5..h-1 of the local y; the outermost left column and top row
// are in no band. Depends on the position alone.
int framelessBorderHit(const QPoint &pos, const QRect &geometry);

// The edges a resize from that band moves (none for HitNone).
Qt::Edges framelessHitEdges(int hit);

// Where a new frameless window opens on a screen of the given size: from the
// box min(width, 1920) x min(height, 1080), 7/10 of its width and 4/10 of its
// height, at (120, 120).
QRect framelessInitialGeometry(const QSize &screenSize);

class FramelessBorder;

// ---- What the frameless window and dialog share -------------------------------

// One title-bar button: its object name and its picture below "/TitleBar/Image/".
struct FramelessTitleButton {
    const char *objectName;
    const char *picture;
};

// The frame both top-level kinds are built on: a "CentralWidget" covering the
// window, a 48-pixel title bar (icon, title, then the given buttons from left
// to right, flush right) above the content area, dragging by the title bar,
// and resizing from the 5-pixel border bands. Base is QWidget or QDialog.
// The title text and icon are also the window's own title and icon.
template <class Base>
class FramelessFrame : public Base
{
public:
    void setTitleIcon(const QString &path);
    void setTitleText(const QString &text);
    void addContentWidget(QWidget *page);

protected:
    FramelessFrame(QWidget *parent, std::initializer_list<FramelessTitleButton> buttons);
    ~FramelessFrame() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    void layoutTitleBar();
    bool onTitleBar(const QPoint &windowPos) const;

    QWidget *centralWidget_ = nullptr;   // "CentralWidget", covers the window
    QWidget *titleBar_ = nullptr;
    QLabel *titleIcon_ = nullptr;        // "TitleBarIcon"
    QLabel *titleText_ = nullptr;        // "TitleBarText"
    QList<QPushButton *> titleButtons_;  // as given, left to right
    QPushButton *closeButton_ = nullptr; // "TitleBarClose", the last button
    QWidget *contentWidget_ = nullptr;
    QGridLayout *contentLayout_ = nullptr;
    bool dragging_ = false;              // a left press not yet released
    QPoint pressPos_;                    // where the left press happened, window coordinates
    // The press was on the title bar: once the pointer has moved past the
    // drag distance the window system is asked to move the window.
    bool systemMovePending_ = false;

private:
    FramelessBorder *border_ = nullptr;
};

extern template class FramelessFrame<QWidget>;
extern template class FramelessFrame<QDialog>;

// ---- Window with the program's own title bar ---------------------------------

// A top-level widget without the system frame: a 48-pixel title bar (icon,
// title, minimise, maximise and close buttons) above the page given to
// addContentWidget. Dragging the title bar moves the window, the 5-pixel
// border bands resize it. Pictures come from "/TitleBar/Image/", the look
// from "/TitleBar/StyleSheet/SystemTitle.qss"; either may be missing.
class MyFramelessWindow : public FramelessFrame<QWidget>
{
    Q_OBJECT
public:
    explicit MyFramelessWindow(QWidget *parent = nullptr);
    ~MyFramelessWindow() override;

public slots:
    void SLOT_WindowMin();
    void SLOT_WindowMax();
    void SLOT_WindowClose();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    QPushButton *minButton_ = nullptr;   // "TitleBarMin"
    QPushButton *maxButton_ = nullptr;   // "TitleBarMax", shows what a click leads to
    bool maximized_ = false;             // maximised by the maximise button

private:
    void setMaxButtonPicture(const QString &name);
};

// ---- Dialog with the program's own title bar ---------------------------------

// The dialog counterpart: icon, title and close button only. It too is a plain
// top-level window (same window flags as MyFramelessWindow).
class MyFramelessDialog : public FramelessFrame<QDialog>
{
    Q_OBJECT
public:
    explicit MyFramelessDialog(QWidget *parent = nullptr);
    ~MyFramelessDialog() override;

public slots:
    void SLOT_WindowClose();
};
