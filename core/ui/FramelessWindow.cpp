#include "core/ui/FramelessWindow.h"

#include "core/AppPaths.h"
#include "core/FileRead.h"
#include "core/ui/Pictures.h"

#include <QApplication>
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
    const int lx = pos.x() - geometry.x();
    const int ly = pos.y() - geometry.y();
    const int w = geometry.width();
    const int h = geometry.height();
    const bool left = lx >= 1 && lx <= kBorderBandWidth;
    const bool right = lx >= w - kBorderBandWidth && lx <= w - 1;
    const bool top = ly >= 1 && ly <= kBorderBandWidth;
    const bool bottom = ly >= h - kBorderBandWidth && ly <= h - 1;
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
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int hit = framelessBorderHit(mouse->pos(), QRect(QPoint(0, 0), window_->size()));
        if (event->type() == QEvent::MouseMove) {
            if (mouse->buttons() == Qt::NoButton)
                showCursorFor(hit);
            return false;
        }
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

constexpr Qt::WindowFlags kFramelessFlags =
    Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint;
// Style sheets are small; anything far larger is not one.
constexpr qint64 kMaxStyleSheetBytes = 4 * 1024 * 1024;

QString titleBarPicture(const QString &name)
{
    return programPath(QStringLiteral("/TitleBar/Image/") + name);
}

// What a title-bar button shows when its picture cannot be had (missing,
// or refused because it is no regular file): without it the close button
// would be an invisible spot on the bar.
QString titleButtonGlyph(const QString &name)
{
    if (name == QLatin1String("Close.png"))
        return QStringLiteral("\u00D7");
    if (name == QLatin1String("MinSize.png"))
        return QStringLiteral("\u2013");
    if (name == QLatin1String("MaxSize.png"))
        return QStringLiteral("\u25A1");
    if (name == QLatin1String("NormalSize.png"))
        return QStringLiteral("\u25F1");
    return QString();
}

void setButtonPicture(QPushButton *button, const QString &name)
{
    const QPixmap picture = loadPicture(titleBarPicture(name));
    if (!picture.isNull()) {
        button->setIcon(QIcon(picture));
        button->setText(QString());
    } else {
        button->setIcon(QIcon());
        button->setText(titleButtonGlyph(name));
    }
}

// The title-bar icon is the window's own icon as well, which the task list
// and the window switcher show.
void setTitlePicture(QWidget *window, QLabel *label, const QString &path)
{
    const QPixmap picture = loadPicture(path);
    if (!picture.isNull()) {
        label->setPixmap(picture);
        label->setScaledContents(true);
        window->setWindowIcon(QIcon(picture));
    }
}

void applyTitleBarStyleSheet(QWidget *window)
{
    QByteArray bytes;
    if (!readFileAtMost(programPath(QStringLiteral("/TitleBar/StyleSheet/SystemTitle.qss")), kMaxStyleSheetBytes, bytes))
        return;
    window->setStyleSheet(QString::fromLocal8Bit(bytes));
}

void placeInitially(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    const QRect geometry = framelessInitialGeometry(screenSize);
    window->resize(geometry.size());
    window->move(geometry.topLeft());
    window->setMinimumSize(480, 270);
}

QPushButton *titleButton(QWidget *titleBar, const char *name)
{
    auto *button = new QPushButton(titleBar);
    button->setObjectName(QLatin1String(name));
    // Mouse only: a dialog would otherwise make the first of them (Close)
    // its default button and give it the first focus, so that Enter or
    // Space anywhere closed the window.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}


} // namespace

// ---- FramelessFrame -------------------------------------------------------------

template <class Base>
FramelessFrame<Base>::FramelessFrame(QWidget *parent,
                                     std::initializer_list<FramelessTitleButton> buttons)
    : Base(parent)
{
    placeInitially(this);

    centralWidget_ = new QWidget(this);
    centralWidget_->setObjectName(QStringLiteral("CentralWidget"));
    titleBar_ = new QWidget(centralWidget_);
    titleIcon_ = new QLabel(titleBar_);
    titleIcon_->setObjectName(QStringLiteral("TitleBarIcon"));
    titleText_ = new QLabel(titleBar_);
    titleText_->setObjectName(QStringLiteral("TitleBarText"));
    for (const FramelessTitleButton &button : buttons)
        titleButtons_.append(titleButton(titleBar_, button.objectName));
    closeButton_ = titleButtons_.isEmpty() ? nullptr : titleButtons_.last();
    contentWidget_ = new QWidget(centralWidget_);
    contentLayout_ = new QGridLayout(contentWidget_);

    layoutTitleBar();
    this->setWindowFlags(kFramelessFlags);
    setTitlePicture(this, titleIcon_, titleBarPicture(QStringLiteral("App.png")));
    int i = 0;
    for (const FramelessTitleButton &button : buttons)
        setButtonPicture(titleButtons_.at(i++), QLatin1String(button.picture));
    applyTitleBarStyleSheet(this);

    border_ = new FramelessBorder(this);
}

template <class Base>
FramelessFrame<Base>::~FramelessFrame() = default;

template <class Base>
void FramelessFrame<Base>::setTitleIcon(const QString &path)
{
    setTitlePicture(this, titleIcon_, path);
}

template <class Base>
void FramelessFrame<Base>::setTitleText(const QString &text)
{
    titleText_->setText(text);
    // The drawn title bar has no system frame: the window system learns the
    // title from here (the texts carry a leading blank for the drawn bar).
    this->setWindowTitle(text.trimmed());
}

template <class Base>
void FramelessFrame<Base>::addContentWidget(QWidget *page)
{
    if (!page)
        return;
    const int row = contentLayout_->count() == 0 ? 0 : contentLayout_->rowCount();
    contentLayout_->addWidget(page, row, 0);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
}

template <class Base>
bool FramelessFrame<Base>::onTitleBar(const QPoint &windowPos) const
{
    return titleBar_->rect().contains(titleBar_->mapFrom(this, windowPos));
}

// A left press starts a drag. Dragged from the title bar past the drag
// distance, the window system moves the window itself where it can; a press
// alone asks for nothing, so that a window manager, which takes the pointer
// for a move, still lets the second click of a double-click arrive.
// Elsewhere, or where the window system cannot move it, the mouse handlers
// move the window.
template <class Base>
void FramelessFrame<Base>::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    pressPos_ = event->pos();
    systemMovePending_ = onTitleBar(event->pos());
}

template <class Base>
void FramelessFrame<Base>::mouseReleaseEvent(QMouseEvent *)
{
    dragging_ = false;
    systemMovePending_ = false;
}

template <class Base>
void FramelessFrame<Base>::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    if (systemMovePending_) {
        if ((event->pos() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return;
        systemMovePending_ = false;
        QWindow *handle = this->windowHandle();
        if (handle && handle->startSystemMove()) {
            dragging_ = false;
            return;
        }
    }
    if (onTitleBar(event->pos()))
        this->move(this->pos() + (event->pos() - pressPos_));
}

template <class Base>
void FramelessFrame<Base>::resizeEvent(QResizeEvent *event)
{
    Base::resizeEvent(event);
    layoutTitleBar();
}

template <class Base>
void FramelessFrame<Base>::showEvent(QShowEvent *event)
{
    Base::showEvent(event);
    layoutTitleBar();
    border_->attach();
}

template <class Base>
void FramelessFrame<Base>::layoutTitleBar()
{
    if (!contentWidget_)
        return; // a resize during construction, before the title bar exists
    const int w = this->width();
    const int h = this->height();
    const int b = kTitleBarHeight;
    const int buttons = titleButtons_.size();
    centralWidget_->setGeometry(0, 0, w, h);
    titleBar_->setGeometry(0, 0, w, b);
    titleIcon_->setGeometry(0, 0, b, b);
    titleText_->setGeometry(b, 0, w - (buttons + 1) * b, b);
    for (int i = 0; i < buttons; ++i)
        titleButtons_.at(i)->setGeometry(w - (buttons - i) * b, 0, b, b);
    contentWidget_->setGeometry(0, b, w, h - b);
}

template class FramelessFrame<QWidget>;
template class FramelessFrame<QDialog>;

// ---- MyFramelessWindow ----------------------------------------------------------

MyFramelessWindow::MyFramelessWindow(QWidget *parent)
    : FramelessFrame<QWidget>(parent, {{"TitleBarMin", "MinSize.png"},
                                       {"TitleBarMax", "MaxSize.png"},
                                       {"TitleBarClose", "Close.png"}})
{
    minButton_ = titleButtons_.at(0);
    maxButton_ = titleButtons_.at(1);

    connect(minButton_, &QPushButton::clicked, this, &MyFramelessWindow::SLOT_WindowMin);
    connect(maxButton_, &QPushButton::clicked, this, &MyFramelessWindow::SLOT_WindowMax);
    connect(closeButton_, &QPushButton::clicked, this, &MyFramelessWindow::SLOT_WindowClose);
}

MyFramelessWindow::~MyFramelessWindow() = default;

void MyFramelessWindow::SLOT_WindowMin()
{
    showMinimized();
}

void MyFramelessWindow::SLOT_WindowMax()
{
    maximized_ = !maximized_;
    if (maximized_) {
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

void MyFramelessWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click only ever restores.
    if (!onTitleBar(event->pos()))
        return;
    showNormal();
    setMaxButtonPicture(QStringLiteral("MaxSize.png"));
    maximized_ = false;
}

void MyFramelessWindow::setMaxButtonPicture(const QString &name)
{
    setButtonPicture(maxButton_, name);
}

// ---- MyFramelessDialog ----------------------------------------------------------

MyFramelessDialog::MyFramelessDialog(QWidget *parent)
    : FramelessFrame<QDialog>(parent, {{"TitleBarClose", "Close.png"}})
{
    connect(closeButton_, &QPushButton::clicked, this, &MyFramelessDialog::SLOT_WindowClose);
}

MyFramelessDialog::~MyFramelessDialog() = default;

void MyFramelessDialog::SLOT_WindowClose()
{
    close();
}
