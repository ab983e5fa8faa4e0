/*
 * Checks the frameless window and dialog from the outside in: two tables drive the pure geometry
 * functions, then real windows are built, shown, resized, clicked, dragged and hovered. Before
 * each test the environment points the program's home at an empty temporary folder. Pictures and
 * style sheets are read from there while a window is being built, so a test that needs them writes
 * them before it creates the window. The probe classes widen access to inherited state, which lets
 * a test compare the kit's own flags with what the window system reports.
 */
#include <QtTest>

#include "core/ui/FramelessWindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Exposes the kit's state to the test, as a subclass sees it.
class ProbeWindow : public MyFramelessWindow
{
public:
    using MyFramelessWindow::dragging_;
    using MyFramelessWindow::maximized_;
    using MyFramelessWindow::maxButton_;
    using MyFramelessWindow::titleBar_;
};

// Gives the dialog tests the same access. There is no maximise state to expose here, since the
// dialog has no minimise or maximise button.
class ProbeDialog : public MyFramelessDialog
{
public:
    using MyFramelessDialog::dragging_;
    using MyFramelessDialog::titleBar_;
};

// Saves an 8 by 8 picture of one colour. A failed save marks the running test as failed but
// returns from this helper alone, so the caller carries on with its next line.
void writePng(const QString &path, QColor colour)
{
    // Saving an image does not create folders, so the whole path above the file is made first.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

} // namespace

class tst_Frameless : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void borderHit_data();
    void borderHit();
    void hitEdges();
    void initialGeometry_data();
    void initialGeometry();
    void windowTitleBar_data();
    void windowTitleBar();
    void dialogTitleBar();
    void picturesAndStyleSheet();
    void missingFilesAreNoError();
    void maximiseAndDoubleClick();
    void dragFallback();
    void keysNeverReachTheTitleBar_data();
    void keysNeverReachTheTitleBar();
    void borderCursor_data();
    void borderCursor();

private:
    // Owns the folder on disk: resetting or destroying it removes the folder with everything a
    // test wrote there.
    std::unique_ptr<QTemporaryDir> home_;
};

// Runs before each test and again before each row of a table, so no row sees the files of another.
// The table functions themselves run earlier and must not use the folder.
void tst_Frameless::init()
{
    home_.reset(new QTemporaryDir);
    qputenv("MATRIX_CONSOLE_HOME", home_->path().toLocal8Bit());
}

// Runs after a failed test as well, so the variable does not stay behind pointing at a deleted
// folder.
void tst_Frameless::cleanup()
{
    qunsetenv("MATRIX_CONSOLE_HOME");
    home_.reset();
}

// Each band is five pixels deep, but the two sides are not mirror images. On the left and top,
// offset 0 is no hit and offsets 1 to 5 are. On the right and bottom the band runs up to the last
// pixel: with a width of 480 that is offsets 475 to 479.
void tst_Frameless::borderHit_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("hit");
    const QRect g(100, 50, 480, 270); // the smallest window: bands never overlap
    QTest::newRow("outermost column") << QPoint(100, 150) << g << int(HitNone);
    QTest::newRow("outermost row") << QPoint(300, 50) << g << int(HitNone);
    QTest::newRow("outermost corner") << QPoint(100, 50) << g << int(HitNone);
    QTest::newRow("left first") << QPoint(101, 150) << g << int(HitLeft);
    QTest::newRow("left last") << QPoint(105, 150) << g << int(HitLeft);
    QTest::newRow("left past band") << QPoint(106, 150) << g << int(HitNone);
    // Written as origin plus offset, so the expected band can be read directly: 480 - 5 = 475 is
    // its first column.
    QTest::newRow("right first") << QPoint(100 + 475, 150) << g << int(HitRight);
    QTest::newRow("right last column") << QPoint(100 + 479, 150) << g << int(HitRight);
    QTest::newRow("right before band") << QPoint(100 + 474, 150) << g << int(HitNone);
    QTest::newRow("top") << QPoint(300, 51) << g << int(HitTop);
    QTest::newRow("top last") << QPoint(300, 55) << g << int(HitTop);
    QTest::newRow("below top band") << QPoint(300, 56) << g << int(HitNone);
    QTest::newRow("bottom last row") << QPoint(300, 50 + 269) << g << int(HitBottom);
    QTest::newRow("bottom first") << QPoint(300, 50 + 265) << g << int(HitBottom);
    QTest::newRow("above bottom band") << QPoint(300, 50 + 264) << g << int(HitNone);
    QTest::newRow("top left") << QPoint(103, 53) << g << int(HitTopLeft);
    QTest::newRow("top right") << QPoint(100 + 479, 51) << g << int(HitTopRight);
    QTest::newRow("bottom left") << QPoint(101, 50 + 269) << g << int(HitBottomLeft);
    QTest::newRow("bottom right") << QPoint(100 + 479, 50 + 269) << g << int(HitBottomRight);
    // Row offset 0 is outside the top band, while column offset 3 is inside the left one, so the
    // result is the plain left edge and not the corner.
    QTest::newRow("left on outer row") << QPoint(103, 50) << g << int(HitLeft);
    QTest::newRow("inside") << QPoint(300, 150) << g << int(HitNone);
    // A monitor left of and above the primary one.
    const QRect n(-1500, -900, 800, 600);
    // Offsets are taken from the window's own corner, so the sign of the coordinates must not
    // matter: -1499 - (-1500) = 1 and -899 - (-900) = 1, the first pixel of both bands.
    QTest::newRow("negative top left") << QPoint(-1499, -899) << n << int(HitTopLeft);
    // Offsets 799 and 599, the last column and row of an 800 by 600 window.
    QTest::newRow("negative bottom right") << QPoint(-701, -301) << n << int(HitBottomRight);
    QTest::newRow("negative outermost") << QPoint(-1500, -600) << n << int(HitNone);
    // Offset 795 is 800 - 5, the first column of the right band.
    QTest::newRow("negative right") << QPoint(-705, -600) << n << int(HitRight);
}

void tst_Frameless::borderHit()
{
    QFETCH(QPoint, pos);
    QFETCH(QRect, geometry);
    QFETCH(int, hit);
    QCOMPARE(framelessBorderHit(pos, geometry), hit);
}

// A corner must turn into two combined edges and a side into one. No hit gives an empty set, so a
// caller can test the result for emptiness.
void tst_Frameless::hitEdges()
{
    QCOMPARE(framelessHitEdges(HitTopLeft), Qt::TopEdge | Qt::LeftEdge);
    QCOMPARE(framelessHitEdges(HitBottomRight), Qt::BottomEdge | Qt::RightEdge);
    // The explicit wrapping gives both sides of the comparison the same type; a single edge is a
    // plain enum value.
    QCOMPARE(framelessHitEdges(HitRight), Qt::Edges(Qt::RightEdge));
    QCOMPARE(framelessHitEdges(HitNone), Qt::Edges());
}

// The size is 70 % of the screen's width and 40 % of its height, with the screen counted as at
// most 1920 by 1080. So 1280 by 720 gives 896 by 288, and 2560 by 1440 gives the same 1344 by 432
// as the full-HD row. The position is fixed.
void tst_Frameless::initialGeometry_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(120, 120, 1344, 432);
    QTest::newRow("1280x720") << QSize(1280, 720) << QRect(120, 120, 896, 288);
    QTest::newRow("2560x1440") << QSize(2560, 1440) << QRect(120, 120, 1344, 432);
    // Fractions are dropped here: 1366 * 0.7 = 956.2 becomes 956 and 768 * 0.4 = 307.2 becomes
    // 307.
    QTest::newRow("1366x768") << QSize(1366, 768) << QRect(120, 120, 956, 307);
}

void tst_Frameless::initialGeometry()
{
    QFETCH(QSize, screen);
    QFETCH(QRect, geometry);
    QCOMPARE(framelessInitialGeometry(screen), geometry);
}

void tst_Frameless::windowTitleBar_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("small") << 480 << 270;
    QTest::newRow("wide") << 1344 << 432;
}

// Walks the layout from the outside in, at the minimum size and at a wide one, so that stretching
// is seen to go to the title text alone.
void tst_Frameless::windowTitleBar()
{
    QFETCH(int, width);
    QFETCH(int, height);
    ProbeWindow window;
    // The flags are compared as one number, so an extra hint fails the test just as a lost one
    // does. Flags, position and minimum size must be in place before the window is shown.
    QCOMPARE(int(window.windowFlags()), 0x4801);
    QCOMPARE(window.pos(), QPoint(120, 120));
    QCOMPARE(window.minimumSize(), QSize(480, 270));
    // Declared after the window, so it is destroyed first and takes itself off its parent. In the
    // other order the window would delete an object that lives on the stack.
    QLabel page(QStringLiteral("page"));
    window.addContentWidget(&page);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(width, height);
    // The window system may apply a resize later, so the size is polled before geometry is read
    // from it.
    QTRY_COMPARE(window.size(), QSize(width, height));

    auto *central = window.findChild<QWidget *>(QStringLiteral("CentralWidget"));
    QVERIFY(central);
    QCOMPARE(central->geometry(), QRect(0, 0, width, height));
    QCOMPARE(window.titleBar_->geometry(), QRect(0, 0, width, 48));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("TitleBarIcon"))->geometry(), QRect(0, 0, 48, 48));
    // The text gets what the icon and three buttons leave: 4 * 48 = 192. At width 480 it is 288
    // wide and ends at 336, where the minimise button starts (480 - 144).
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("TitleBarText"))->geometry(), QRect(48, 0, width - 192, 48));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("TitleBarMin"))->geometry(), QRect(width - 144, 0, 48, 48));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("TitleBarMax"))->geometry(), QRect(width - 96, 0, 48, 48));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("TitleBarClose"))->geometry(), QRect(width - 48, 0, 48, 48));
    // The page fills the area below the title bar.
    QCOMPARE(page.parentWidget()->geometry(), QRect(0, 48, width, height - 48));
    // Polled, because a layout may place its widgets in a later pass of the event loop.
    QTRY_COMPARE(page.geometry(), QRect(0, 0, width, height - 48));

    window.setTitleText(QStringLiteral("Matrix"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("TitleBarText"))->text(), QStringLiteral("Matrix"));
    // The window system shows the same title, without the drawn bar's blank.
    window.setTitleText(QStringLiteral(" Matrix Console"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Matrix Console"));
}

// With just the icon and the close button beside it, the text keeps 600 - 96 = 504 pixels and ends
// at 552, where the button begins.
void tst_Frameless::dialogTitleBar()
{
    ProbeDialog dialog;
    QCOMPARE(int(dialog.windowFlags()), 0x4801);
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("TitleBarMin")));
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("TitleBarMax")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(600, 300);
    QTRY_COMPARE(dialog.size(), QSize(600, 300));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("TitleBarText"))->geometry(), QRect(48, 0, 600 - 96, 48));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("TitleBarClose"))->geometry(), QRect(552, 0, 48, 48));

    // The close button closes the dialog.
    QSignalSpy finished(&dialog, &QDialog::finished);
    // A real click is sent, so the button's connection is tested along with the closing. The
    // dialog is on the stack and can still be asked for its visibility afterwards.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("TitleBarClose")), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialog.isVisible());
}

// Covers pictures that exist: files are written first, then a window and a dialog are built on
// them.
void tst_Frameless::picturesAndStyleSheet()
{
    const QString root = home_->path();
    for (const char *name : { "App.png", "MinSize.png", "MaxSize.png", "NormalSize.png", "Close.png" })
        writePng(root + "/TitleBar/Image/" + name, Qt::blue);
    // Green, unlike the blue title-bar pictures, so that the later change of icon can be proved by
    // looking at a pixel.
    writePng(root + "/APP/Image/mainui_logo.png", Qt::green);
    QDir().mkpath(root + "/TitleBar/StyleSheet");
    QFile qss(root + "/TitleBar/StyleSheet/SystemTitle.qss");
    QVERIFY(qss.open(QIODevice::WriteOnly));
    qss.write("#TitleBarText { color: #102030; }\n");
    // Closing flushes the text to disk; the window built next reads the file.
    qss.close();

    ProbeWindow window;
    QCOMPARE(window.styleSheet(), QStringLiteral("#TitleBarText { color: #102030; }\n"));
    // The sheet belongs to the window. Set on the application, it would restyle unrelated widgets
    // too.
    QCOMPARE(qApp->styleSheet(), QString());
    auto *icon = window.findChild<QLabel *>(QStringLiteral("TitleBarIcon"));
    QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(icon->hasScaledContents());
    for (const char *name : { "TitleBarMin", "TitleBarMax", "TitleBarClose" })
    {
        QVERIFY2(!window.findChild<QPushButton *>(QLatin1String(name))->icon().isNull(), name);
        // A button that has its picture shows no text; the text is the fallback for a missing
        // picture.
        QVERIFY2(window.findChild<QPushButton *>(QLatin1String(name))->text().isEmpty(), name);
    }

    // The key identifies a pixmap's contents, so comparing keys shows whether the icon was
    // replaced without comparing pixels.
    const qint64 before = icon->pixmap(Qt::ReturnByValue).cacheKey();
    QVERIFY(!window.windowIcon().isNull());
    window.setTitleIcon(root + "/APP/Image/mainui_logo.png");
    QVERIFY(icon->pixmap(Qt::ReturnByValue).cacheKey() != before);
    // The icon given to the window system must follow the drawn one. The pixel sampled lies in the
    // middle of the 8 by 8 picture.
    QCOMPARE(window.windowIcon().pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::green));
    // A missing picture leaves the icon as it was.
    const qint64 shown = icon->pixmap(Qt::ReturnByValue).cacheKey();
    window.setTitleIcon(root + "/APP/Image/absent.png");
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).cacheKey(), shown);

    ProbeDialog dialog;
    QCOMPARE(dialog.styleSheet(), window.styleSheet());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("TitleBarClose"))->icon().isNull());
}

// The home folder is left empty here, so each lookup of a picture or style sheet fails and the
// window must still come up usable.
void tst_Frameless::missingFilesAreNoError()
{
    ProbeWindow window;
    QVERIFY(window.styleSheet().isEmpty());
    auto *icon = window.findChild<QLabel *>(QStringLiteral("TitleBarIcon"));
    QVERIFY(icon->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("TitleBarClose"))->icon().isNull());
    // Without its picture the close button still shows what it does.
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("TitleBarClose"))->text(), QStringLiteral("\u00D7"));
}

void tst_Frameless::maximiseAndDoubleClick()
{
    // Both pictures must exist, or the button would have no icon to swap and the key comparison
    // below would prove nothing.
    writePng(home_->path() + "/TitleBar/Image/MaxSize.png", Qt::red);
    writePng(home_->path() + "/TitleBar/Image/NormalSize.png", Qt::green);
    ProbeWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qint64 maxIcon = window.maxButton_->icon().cacheKey();

    QTest::mouseClick(window.maxButton_, Qt::LeftButton);
    // The kit's flag changes within the click, whereas the window system may report the new state
    // later. That is why the second check polls.
    QVERIFY(window.maximized_);
    QTRY_VERIFY(window.isMaximized());
    QVERIFY(window.maxButton_->icon().cacheKey() != maxIcon);

    // A double-click on the title bar restores and never maximises.
    auto *text = window.findChild<QLabel *>(QStringLiteral("TitleBarText"));
    QTest::mouseDClick(text, Qt::LeftButton);
    QVERIFY(!window.maximized_);
    QTRY_VERIFY(!window.isMaximized());
    // The second double-click meets a window that is already restored and must leave it so.
    QTest::mouseDClick(text, Qt::LeftButton);
    QVERIFY(!window.maximized_);
    QVERIFY(!window.isMaximized());

    // Maximising once more shows that restoring by double-click left the button and the flag in
    // step.
    QTest::mouseClick(window.maxButton_, Qt::LeftButton);
    QVERIFY(window.maximized_);
    QTRY_VERIFY(window.isMaximized());
}

void tst_Frameless::dragFallback()
{
    // Without a window system that moves windows itself the title bar is
    // dragged by hand.
    ProbeWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    auto *text = window.findChild<QLabel *>(QStringLiteral("TitleBarText"));

    // The right button must not start a drag, so this is checked before the left press sets the
    // flag.
    QTest::mousePress(text, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(!window.dragging_);
    QTest::mouseRelease(text, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));

    QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    if (!window.dragging_)
        QSKIP("the window system moves this window itself");
    // Built by hand so that it carries the held left button. From the press at (20, 20) to (50,
    // 30) the pointer moves by (30, 10), which is the shift expected of the window.
    QMouseEvent move(QEvent::MouseMove, QPoint(20 + 30, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &move);
    QTRY_COMPARE(window.pos(), start + QPoint(30, 10));
    // A release of any button ends the drag.
    QTest::mouseRelease(text, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(!window.dragging_);

    // Presses below the title bar do not move the window when dragged.
    const QPoint now = window.pos();
    // Row 100 lies below the 48-pixel title bar and clear of the border bands, so neither a move
    // nor a resize may start.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    QMouseEvent below(QEvent::MouseMove, QPoint(260, 140), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &below);
    QCOMPARE(window.pos(), now);
    QTest::mouseRelease(&window, Qt::LeftButton);
}

void tst_Frameless::keysNeverReachTheTitleBar_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
    // Tab could carry the focus to a title-bar button, and the Space that follows would then press
    // it.
    QTest::newRow("Tab then Space") << int(Qt::Key_Tab);
}

void tst_Frameless::keysNeverReachTheTitleBar()
{
    // The title-bar buttons are for the mouse: they take no focus and are
    // never a dialog's default button, so no key closes the window.
    QFETCH(int, key);
    ProbeDialog dialog;
    QLineEdit field(&dialog);
    dialog.addContentWidget(&field);
    ProbeWindow window;
    for (QWidget *w : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(&window)}) {
        w->show();
        // Keys go to the focus widget of the active window, so without this wait they could be
        // lost and the test would pass for nothing.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Sent to the native window and not to a widget, so Qt chooses the receiver as it does for
        // a real key press.
        QTest::keyClick(w->windowHandle(), Qt::Key(key));
        if (key == Qt::Key_Tab)
            QTest::keyClick(w->windowHandle(), Qt::Key_Space);
        QVERIFY(w->isVisible());
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY(!b->isDefault());
            // Inside a dialog a push button is auto-default unless this is turned off, and Enter
            // could then press it.
            QVERIFY(!b->autoDefault());
        }
    }
}

// Positions are relative to a dialog of 600 by 300, so the right band is columns 595 to 599 and
// the bottom band rows 295 to 299. Opposite corners share one diagonal cursor.
void tst_Frameless::borderCursor_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("shape");
    QTest::newRow("left") << QPoint(3, 150) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << QPoint(599, 150) << int(Qt::SizeHorCursor);
    QTest::newRow("bottom") << QPoint(300, 298) << int(Qt::SizeVerCursor);
    QTest::newRow("top left") << QPoint(2, 2) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom left") << QPoint(2, 297) << int(Qt::SizeBDiagCursor);
    QTest::newRow("inside") << QPoint(300, 150) << int(Qt::ArrowCursor);
}

void tst_Frameless::borderCursor()
{
    // Hovering a border band shows the resize cursor of that band.
    QFETCH(QPoint, pos);
    QFETCH(int, shape);
    ProbeDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(600, 300);
    QTRY_COMPARE(dialog.size(), QSize(600, 300));
    QTest::mouseMove(dialog.windowHandle(), pos);
    QTRY_COMPARE(int(dialog.cursor().shape()), shape);
    // Leaving the band must bring the arrow back; a cursor set once and not cleared would fail
    // here.
    QTest::mouseMove(dialog.windowHandle(), QPoint(300, 150));
    QTRY_COMPARE(int(dialog.cursor().shape()), int(Qt::ArrowCursor));
}

QTEST_MAIN(tst_Frameless)
#include "tst_frameless.moc"
