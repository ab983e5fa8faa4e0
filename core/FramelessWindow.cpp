/*
 * Gives top-level windows and dialogs their own title bar, dragging and border resizing in place
 * of the system frame. Both constructors build the same tree, a central widget holding the title
 * bar and a content area, and place it by hand on each resize and show. A mouse press meets the
 * border filter on the native window first; what that leaves alone goes to the child widgets, and
 * a press no child takes starts a drag. The filter can only be attached once the native window
 * exists, so this happens on show.
 */
#include "core/FramelessWindow.h"

#include "core/AppPaths.h"
#include "core/Conversions.h"

#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

// ---- Pure geometry ----------------------------------------------------------

int framelessBorderHit(const QPoint &pos, const QRect &geometry)
{
    // Offsets count from the window's corner. A band covers offsets 1 to kBorderBandWidth at the
    // left and top, and the last kBorderBandWidth pixels at the right and bottom; offset 0 is in
    // neither the left nor the top band.
    const int lx = pos.x() - geometry.x();
    const int ly = pos.y() - geometry.y();
    const int w = geometry.width();
    const int h = geometry.height();
    const bool left = lx >= 1 && lx <= kBorderBandWidth;
    const bool right = lx >= w - kBorderBandWidth && lx <= w - 1;
    const bool top = ly >= 1 && ly <= kBorderBandWidth;
    const bool bottom = ly >= h - kBorderBandWidth && ly <= h - 1;
    // Corners come before sides: a corner point lies in two bands, so testing left first would
    // report HitLeft and the diagonal resize could never start.
    if (top && left)
        return HitTopLeft;
    if (top && right)
        return HitTopRight;
    if (bottom && left)
        return HitBottomLeft;
    if (bottom && right)
        return HitBottomRight;
    if (left)
        return HitLeft;
    if (right)
        return HitRight;
    if (top)
        return HitTop;
    if (bottom)
        return HitBottom;
    return HitNone;
}

// Turns a hit code into the edges that startSystemResize expects; a corner gives two edges, and
// HitNone or an unknown code gives none.
Qt::Edges framelessHitEdges(int hit)
{
    switch (hit) {
    case HitLeft: return Qt::LeftEdge;
    case HitRight: return Qt::RightEdge;
    case HitTop: return Qt::TopEdge;
    case HitTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case HitTopRight: return Qt::TopEdge | Qt::RightEdge;
    case HitBottom: return Qt::BottomEdge;
    case HitBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case HitBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return Qt::Edges();
    }
}

QRect framelessInitialGeometry(const QSize &screenSize)
{
    // The cap keeps the window from growing with very large screens: 3840x2160 counts as 1920x1080
    // and gives 1344x432 at (120, 120), while 1366x768 gives 956x307.
    const int w = qMin(screenSize.width(), 1920);
    const int h = qMin(screenSize.height(), 1080);
    return QRect(120, 120, w * 7 / 10, h * 4 / 10);
}

// ---- Border resizing --------------------------------------------------------

// Watches the mouse events of a frameless window's native window, before any
// child widget sees them, and hands a left press in a border band to the
// window system's own resize. Hovering a band shows the matching cursor.
class FramelessBorder : public QObject
{
public:
    explicit FramelessBorder(QWidget *window)
        : QObject(window), window_(window)
    {
    }

    // Puts the filter on the native window. windowHandle() is null until that window has been
    // created, and the comparison with attached_ makes repeated shows harmless while still picking
    // up a new handle.
    void attach()
    {
        QWindow *handle = window_->windowHandle();
        if (handle && handle != attached_) {
            handle->installEventFilter(this);
            attached_ = handle;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != attached_)
            return false;
        // Returning false lets the event travel on to the widgets; only a press that starts a
        // resize is swallowed.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Positions in events of the native window are relative to it, so the rectangle starts at
        // (0, 0) rather than at the window's place on the screen.
        const int hit = framelessBorderHit(mouse->pos(), QRect(QPoint(0, 0), window_->size()));
        if (event->type() == QEvent::MouseMove) {
            // With a button held the cursor stays as it is, so a drag that crosses a band does not
            // change it.
            if (mouse->buttons() == Qt::NoButton)
                showCursorFor(hit);
            return false;
        }
        // A true result from startSystemResize stops the press here, which keeps a button or the
        // title bar under the band from acting on it too.
        if (hit == HitNone || mouse->button() != Qt::LeftButton)
            return false;
        // Where the window system cannot resize for us the press goes on as usual.
        return attached_->startSystemResize(framelessHitEdges(hit));
    }

private:
    void showCursorFor(int hit)
    {
        Qt::CursorShape shape = Qt::ArrowCursor;
        switch (hit) {
        case HitLeft:
        case HitRight: shape = Qt::SizeHorCursor; break;
        case HitTop:
        case HitBottom: shape = Qt::SizeVerCursor; break;
        case HitTopLeft:
        case HitBottomRight: shape = Qt::SizeFDiagCursor; break;
        case HitTopRight:
        case HitBottomLeft: shape = Qt::SizeBDiagCursor; break;
        default:
            // The cursor is reset only after this filter has set one, so plain moves inside the
            // window do not clear a cursor given to it elsewhere.
            if (cursorSet_) {
                window_->unsetCursor();
                cursorSet_ = false;
            }
            return;
        }
        window_->setCursor(shape);
        cursorSet_ = true;
    }

    QWidget *window_;
    QWindow *attached_ = nullptr;
    bool cursorSet_ = false;
};

// ---- Helpers shared by the window and the dialog --------------------------------

namespace {

// Qt::Window keeps a window with a parent top-level; without it the widget would be embedded in
// its parent and have no native window of its own to move or resize.
constexpr Qt::WindowFlags kFramelessFlags =
    Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint;
// Style sheets are small; anything far larger is not one.
constexpr qint64 kMaxStyleSheetBytes = 4 * 1024 * 1024;

QString titleBarPicture(const QString &name)
{
    return programPath(QStringLiteral("/TitleBar/Image/") + name);
}

void setButtonPicture(QPushButton *button, const QString &name)
{
    // A picture that cannot be loaded leaves the button's current icon in place.
    const QPixmap picture = loadPicture(titleBarPicture(name));
    if (!picture.isNull())
        button->setIcon(QIcon(picture));
}

void setLabelPicture(QLabel *label, const QString &path)
{
    const QPixmap picture = loadPicture(path);
    if (!picture.isNull()) {
        label->setPixmap(picture);
        // Scaling fits a picture of any size to the label, which layoutTitleBar makes a square as
        // high as the title bar.
        label->setScaledContents(true);
    }
}

void applyTitleBarStyleSheet(QWidget *window)
{
    QFile file(programPath(QStringLiteral("/TitleBar/StyleSheet/SystemTitle.qss")));
    // A missing or oversized file leaves the window's style as it is. The read below is capped as
    // well, so a file that grows after this test still cannot exceed the limit.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStyleSheetBytes)
        return;
    window->setStyleSheet(QString::fromLocal8Bit(file.read(kMaxStyleSheetBytes)));
}

void placeInitially(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1920x1080 one is assumed.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    const QRect geometry = framelessInitialGeometry(screenSize);
    window->resize(geometry.size());
    window->move(geometry.topLeft());
    // The minimum also corrects a small start size: an 800x600 screen gives 560x240, which is
    // raised to 560x270.
    window->setMinimumSize(480, 270);
}

QPushButton *titleButton(QWidget *titleBar, const char *name)
{
    auto *button = new QPushButton(titleBar);
    // The object name is what a style sheet selector such as #TitleBarClose matches.
    button->setObjectName(QLatin1String(name));
    return button;
}

void addToContent(QGridLayout *layout, QWidget *page)
{
    if (!page)
        return;
    // An empty QGridLayout already reports one row, so rowCount() alone would put the first page
    // in row 1. The first page goes to row 0, the second to row 1, and so on downwards.
    const int row = layout->count() == 0 ? 0 : layout->rowCount();
    layout->addWidget(page, row, 0);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool onTitleBar(QWidget *window, QWidget *titleBar, const QPoint &windowPos)
{
    // mapFrom needs window to be an ancestor of titleBar, which holds through the central widget.
    return titleBar->rect().contains(titleBar->mapFrom(window, windowPos));
}

// A left press starts a drag. On the title bar the window system moves the
// window itself where it can; elsewhere, or where it cannot, the mouse
// handlers move it.
void beginDrag(QWidget *window, QWidget *titleBar, QMouseEvent *event,
               bool &dragging, QPoint &pressPos)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWindow *handle = window->windowHandle();
    if (handle && onTitleBar(window, titleBar, event->pos()) && handle->startSystemMove()) {
        // The window system now owns the move; a drag left active here would make continueDrag
        // shift the window a second time.
        dragging = false;
        return;
    }
    dragging = true;
    pressPos = event->pos();
}

void continueDrag(QWidget *window, QWidget *titleBar, QMouseEvent *event,
                  bool dragging, const QPoint &pressPos)
{
    // pressPos stays fixed because the window follows the pointer: pressed at (50, 10) and moved
    // to (57, 12), the window shifts by (7, 2) and the pointer is at (50, 10) in it again.
    if (dragging && onTitleBar(window, titleBar, event->pos()))
        window->move(window->pos() + (event->pos() - pressPos));
}

} // namespace

// ---- MyFramelessWindow ----------------------------------------------------------

MyFramelessWindow::MyFramelessWindow(QWidget *parent)
    : QWidget(parent)
{
    placeInitially(this);

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("CentralWidget"));
    titleBar = new QWidget(centralWidget);
    titleIcon = new QLabel(titleBar);
    titleIcon->setObjectName(QStringLiteral("TitleBarIcon"));
    titleText = new QLabel(titleBar);
    titleText->setObjectName(QStringLiteral("TitleBarText"));
    minButton = titleButton(titleBar, "TitleBarMin");
    maxButton = titleButton(titleBar, "TitleBarMax");
    closeButton = titleButton(titleBar, "TitleBarClose");
    contentWidget = new QWidget(centralWidget);
    contentLayout = new QGridLayout(contentWidget);

    layoutTitleBar();
    setWindowFlags(kFramelessFlags);
    loadTitleBarImages();
    applyTitleBarStyleSheet(this);

    connect(minButton, &QPushButton::clicked, this, &MyFramelessWindow::SLOT_WindowMin);
    connect(maxButton, &QPushButton::clicked, this, &MyFramelessWindow::SLOT_WindowMax);
    connect(closeButton, &QPushButton::clicked, this, &MyFramelessWindow::SLOT_WindowClose);

    // Created as a child of the window, so it is deleted with it; it sees no events until
    // showEvent attaches it.
    border = new FramelessBorder(this);
}

MyFramelessWindow::~MyFramelessWindow() = default;

void MyFramelessWindow::setTitleIcon(const QString &path)
{
    setLabelPicture(titleIcon, path);
}

void MyFramelessWindow::setTitleText(const QString &text)
{
    titleText->setText(text);
}

void MyFramelessWindow::addContentWidget(QWidget *page)
{
    addToContent(contentLayout, page);
}

void MyFramelessWindow::SLOT_WindowMin()
{
    showMinimized();
}

void MyFramelessWindow::SLOT_WindowMax()
{
    // The state is kept in this flag, not asked of Qt, so every path that restores the window has
    // to clear it. The button shows what the next click does: NormalSize.png while maximized.
    maximized = !maximized;
    if (maximized) {
        setMaxButtonPicture(QStringLiteral("NormalSize.png"));
        showMaximized();
    } else {
        setMaxButtonPicture(QStringLiteral("MaxSize.png"));
        showNormal();
    }
}

void MyFramelessWindow::SLOT_WindowClose()
{
    close();
}

void MyFramelessWindow::mousePressEvent(QMouseEvent *event)
{
    // Child widgets that ignore the press, such as the title bar and its labels, pass it up with
    // the position already in this window's coordinates; the buttons keep theirs.
    beginDrag(this, titleBar, event, dragging, pressPos);
}

void MyFramelessWindow::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void MyFramelessWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click only ever restores.
    if (!onTitleBar(this, titleBar, event->pos()))
        return;
    showNormal();
    setMaxButtonPicture(QStringLiteral("MaxSize.png"));
    // Were the flag left true, the next click on the maximize button would flip it to false and
    // restore again instead of maximizing.
    maximized = false;
}

void MyFramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    continueDrag(this, titleBar, event, dragging, pressPos);
}

void MyFramelessWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the central widget or the title bar's children, so they keep their old
    // geometry unless placed again here.
    layoutTitleBar();
}

void MyFramelessWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutTitleBar();
    // The native window exists by the time the show event arrives, which is not so in the
    // constructor.
    border->attach();
}

void MyFramelessWindow::layoutTitleBar()
{
    if (!contentWidget)
        return; // a resize during construction, before the title bar exists
    const int w = width();
    const int h = height();
    const int b = kTitleBarHeight;
    centralWidget->setGeometry(0, 0, w, h);
    titleBar->setGeometry(0, 0, w, b);
    titleIcon->setGeometry(0, 0, b, b);
    // The text gets what the icon and three buttons leave, each a square of side b. If b were 30
    // and w 800, it would span 30 to 710, where the minimize button begins.
    titleText->setGeometry(b, 0, w - 4 * b, b);
    minButton->setGeometry(w - 3 * b, 0, b, b);
    maxButton->setGeometry(w - 2 * b, 0, b, b);
    closeButton->setGeometry(w - b, 0, b, b);
    contentWidget->setGeometry(0, b, w, h - b);
}

void MyFramelessWindow::loadTitleBarImages()
{
    setLabelPicture(titleIcon, titleBarPicture(QStringLiteral("App.png")));
    setButtonPicture(minButton, QStringLiteral("MinSize.png"));
    setButtonPicture(maxButton, QStringLiteral("MaxSize.png"));
    setButtonPicture(closeButton, QStringLiteral("Close.png"));
}

void MyFramelessWindow::setMaxButtonPicture(const QString &name)
{
    setButtonPicture(maxButton, name);
}

// ---- MyFramelessDialog ----------------------------------------------------------

MyFramelessDialog::MyFramelessDialog(QWidget *parent)
    : QDialog(parent)
{
    placeInitially(this);

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("CentralWidget"));
    titleBar = new QWidget(centralWidget);
    titleIcon = new QLabel(titleBar);
    titleIcon->setObjectName(QStringLiteral("TitleBarIcon"));
    titleText = new QLabel(titleBar);
    titleText->setObjectName(QStringLiteral("TitleBarText"));
    closeButton = titleButton(titleBar, "TitleBarClose");
    contentWidget = new QWidget(centralWidget);
    contentLayout = new QGridLayout(contentWidget);

    layoutTitleBar();
    // Replaces the window type that QDialog sets for itself, so the dialog gets the same frameless
    // flags as the window.
    setWindowFlags(kFramelessFlags);
    loadTitleBarImages();
    applyTitleBarStyleSheet(this);

    connect(closeButton, &QPushButton::clicked, this, &MyFramelessDialog::SLOT_WindowClose);

    border = new FramelessBorder(this);
}

MyFramelessDialog::~MyFramelessDialog() = default;

void MyFramelessDialog::setTitleIcon(const QString &path)
{
    setLabelPicture(titleIcon, path);
}

void MyFramelessDialog::setTitleText(const QString &text)
{
    titleText->setText(text);
}

void MyFramelessDialog::addContentWidget(QWidget *page)
{
    addToContent(contentLayout, page);
}

void MyFramelessDialog::SLOT_WindowClose()
{
    // Closing a visible QDialog goes through reject() by default, so a running exec() returns
    // QDialog::Rejected.
    close();
}

void MyFramelessDialog::mousePressEvent(QMouseEvent *event)
{
    beginDrag(this, titleBar, event, dragging, pressPos);
}

void MyFramelessDialog::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void MyFramelessDialog::mouseMoveEvent(QMouseEvent *event)
{
    continueDrag(this, titleBar, event, dragging, pressPos);
}

void MyFramelessDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutTitleBar();
}

void MyFramelessDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    layoutTitleBar();
    border->attach();
}

void MyFramelessDialog::layoutTitleBar()
{
    // contentWidget is created after the other widgets placed here, so this one test covers them
    // all.
    if (!contentWidget)
        return; // a resize during construction, before the title bar exists
    const int w = width();
    const int h = height();
    const int b = kTitleBarHeight;
    centralWidget->setGeometry(0, 0, w, h);
    titleBar->setGeometry(0, 0, w, b);
    titleIcon->setGeometry(0, 0, b, b);
    // Only the icon and the close button take room here, hence two squares rather than the
    // window's four.
    titleText->setGeometry(b, 0, w - 2 * b, b);
    closeButton->setGeometry(w - b, 0, b, b);
    contentWidget->setGeometry(0, b, w, h - b);
}

void MyFramelessDialog::loadTitleBarImages()
{
    setLabelPicture(titleIcon, titleBarPicture(QStringLiteral("App.png")));
    setButtonPicture(closeButton, QStringLiteral("Close.png"));
}
