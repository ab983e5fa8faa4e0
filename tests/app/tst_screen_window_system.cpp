// The windows as a window manager sees them: on the private X server of
// xvfb-run with a real window manager (openbox) started by the test, what
// the task list and the window switcher read from each window, and the
// title bar driven with the real pointer (xdotool).
//
// Skipped without an X server or without openbox, xprop and xdotool
// (scripts/deps installs them).

#include <QApplication>
#include "link/state/write/DeviceRecord.h"
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include "tests/support/AppTestHome.h"
#include "core/AppPaths.h"
#include "core/ui/FramelessWindow.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/Startup.h"
#include "app/Ui_Login.h"
#include "app/Ui_Main.h"
#include "link/state/DeviceState.h"
#include "pages/matrix/Ui_Edid.h"
#include "pages/matrix/Ui_SaveLoad.h"
#include "pages/matrix/Ui_ScenePolling.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/Screenshots.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace {

// Runs a command-line X tool on the test's display; its standard output.
QByteArray runTool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// One property of a window as the window manager reads it.
QByteArray windowProperty(QWidget &window, const char *name)
{
    return runTool(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("-notype"),
                    QLatin1String(name)});
}

} // namespace

class tst_ScreenWindowSystem : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QProcess windowManager;

private slots:
    void initTestCase()
    {
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        for (const char *needed : {"openbox", "xprop", "xdotool"})
            if (QStandardPaths::findExecutable(QLatin1String(needed)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is missing (scripts/deps installs it)").arg(needed)));
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        loadStartupSettings();

        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(windowManager.waitForStarted(5000));
        // The manager is up once it has named itself on the root window.
        QTRY_VERIFY_WITH_TIMEOUT(!runTool(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                                     QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                      .contains("not found"),
                                 10000);
    }

    void cleanupTestCase()
    {
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            if (!windowManager.waitForFinished(5000))
                windowManager.kill();
            windowManager.waitForFinished(2000);
        }
    }

    // The task list and the window switcher show each window's own title
    // and icon, not the program's file name and a generic picture.
    void titlesAndIcons_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("main window") << "main" << Ui_Main_AppName.trimmed();
        QTest::newRow("login") << "login" << Ui_Login_AppName.trimmed();
        QTest::newRow("layout dialog") << "saveload" << Ui_SaveLoad_AppName.trimmed();
    }

    void titlesAndIcons()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        Ui_Main main;
        Ui_Login login;
        record::deviceState.sceneCount = 4;
        Ui_SaveLoad layouts;
        main.applyLanguageTexts(false);
        login.applyLanguageTexts(false);
        QWidget &shown = window == QLatin1String("main")    ? static_cast<QWidget &>(main)
                         : window == QLatin1String("login") ? static_cast<QWidget &>(login)
                                                            : static_cast<QWidget &>(layouts);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QVERIFY(!title.isEmpty());
        QTRY_COMPARE(QString::fromUtf8(windowProperty(shown, "_NET_WM_NAME")).trimmed(),
                     QStringLiteral("_NET_WM_NAME = \"%1\"").arg(title));
        QVERIFY(windowProperty(shown, "_NET_WM_ICON").startsWith("_NET_WM_ICON = "));
        shown.close();
    }

    // A box opens above the window it comes from, even when that window, or
    // another of the program's, stays on top (the scene polling and EDID
    // dialogs): the operator sees it and clicks its button with the real
    // pointer. A box nobody can click is closed after a while and fails the
    // test.
    void boxOpensAboveTheWindowItComesFrom_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("fromMainWindow");
        QTest::newRow("time-out while scene polling") << "polling" << true;
        QTest::newRow("time-out while the EDID dialog is open") << "edid" << true;
        QTest::newRow("the EDID dialog's own box") << "edid" << false;
        QTest::newRow("the scene polling dialog's own box") << "polling" << false;
    }

    void boxOpensAboveTheWindowItComesFrom()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, fromMainWindow);
        // A main window closed by an earlier test asked the application to
        // quit, which ends every box's loop at once; a turn of the
        // application's own loop forgets that request.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        Ui_Main main;
        main.applyLanguageTexts(false);
        QRect mainArea(QPoint(0, 0), QSize(1000, 700));
        mainArea.moveCenter(screen.center());
        main.setGeometry(mainArea);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        record::deviceState.sceneCount = 4;
        std::unique_ptr<QWidget> onTop;
        if (dialog == QLatin1String("polling"))
            onTop = std::make_unique<Ui_ScenePolling>();
        else
            onTop = std::make_unique<Ui_Edid>();
        QVERIFY(onTop->windowFlags() & Qt::WindowStaysOnTopHint);
        onTop->show();
        QVERIFY(QTest::qWaitForWindowExposed(onTop.get()));
        onTop->activateWindow();
        QTRY_VERIFY(onTop->isActiveWindow());

        // Clicks the open box's button where the screen shows it, again
        // every half second while the box stays; gives up after ten seconds.
        bool clickedAway = true;
        QElapsedTimer sinceOpen;
        QElapsedTimer sinceClick;
        QTimer pointer;
        pointer.setInterval(50);
        connect(&pointer, &QTimer::timeout, this, [&] {
            QMessageBox *box = MessageBoxDriver::openBox();
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            if (!sinceOpen.isValid())
                sinceOpen.start();
            if (sinceOpen.elapsed() > 30000) {
                clickedAway = false;
                box->reject();
                return;
            }
            if (sinceClick.isValid() && sinceClick.elapsed() < 500)
                return;
            QAbstractButton *ok = box->buttons().value(0);
            QVERIFY(ok);
            const QPoint at = ok->mapToGlobal(ok->rect().center());
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
            sinceClick.start();
        });
        pointer.start();

        bool returned = false;
        QTimer::singleShot(0, this, [&] {
            if (fromMainWindow)
                main.SLT_WaitReplyTimeoutMessage(QByteArray::fromHex("7b7b01020304"));
            else if (auto *edid = qobject_cast<Ui_Edid *>(onTop.get()))
                edid->SLT_Update_EdidMessage(QStringLiteral("EDID box"));
            else
                QMetaObject::invokeMethod(onTop.get(), "SLT_Delete"); // nothing ticked: a refusal box
            returned = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(returned, 30000);
        pointer.stop();
        QVERIFY(sinceOpen.isValid()); // a box was open
        QVERIFY2(clickedAway, "the box was under another window: the pointer could not reach it");
    }

    // The title bar with the real pointer while the window manager runs: a
    // drag moves the window, a double-click restores a maximised one.
    void titleBarUnderTheWindowManager_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("double-click restores") << "double-click";
        QTest::newRow("drag moves") << "drag";
        QTest::newRow("click, then double-click restores") << "click, double-click";
        QTest::newRow("a press that trembles moves nothing") << "tremble";
    }

    void titleBarUnderTheWindowManager()
    {
        QFETCH(QString, gesture);
        MyFramelessWindow window;
        window.setTitleText(QStringLiteral("Frame"));
        window.setGeometry(200, 150, 800, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        auto xdotool = [](const QStringList &args) {
            int code = -1;
            runTool(QStringLiteral("xdotool"), args, &code);
            return code;
        };
        auto pointAt = [](QWidget *w, QPoint at) {
            const QPoint p = w->mapToGlobal(at);
            return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
        };
        auto *text = window.findChild<QLabel *>(QStringLiteral("TitleBarText"));
        QVERIFY(text);
        // Presses on the title bar, moves the pointer by each offset from
        // there in turn and releases.
        auto pressMoveRelease = [&](const QList<QPoint> &offsets) {
            const QPoint start = text->mapToGlobal(QPoint(100, 24));
            xdotool(pointAt(text, QPoint(100, 24)) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
            for (const QPoint &d : offsets) {
                const QPoint p = start + d;
                xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
                QTest::qWait(25);
            }
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        };

        if (gesture == QLatin1String("tremble")) {
            // A hand on the mouse moves it a little between press and
            // release: less than the drag distance is a click, not a move.
            QTRY_VERIFY(window.geometry().topLeft() != QPoint());
            const QPoint before = window.pos();
            pressMoveRelease({QPoint(2, 1), QPoint(3, 2), QPoint(1, 3)});
            QTest::qWait(300);
            QCOMPARE(window.pos(), before);
            return;
        }
        if (gesture == QLatin1String("drag")) {
            QTRY_VERIFY(window.geometry().topLeft() != QPoint());
            const QPoint before = window.pos();
            QList<QPoint> path;
            for (int step = 1; step <= 10; ++step)
                path << QPoint(12 * step, 6 * step);
            pressMoveRelease(path);
            QTRY_VERIFY2((window.pos() - before - QPoint(120, 60)).manhattanLength() <= 12,
                         qPrintable(QStringLiteral("moved by %1,%2").arg(window.pos().x() - before.x())
                                        .arg(window.pos().y() - before.y())));
            return;
        }

        // Maximised with the title bar's button.
        auto *maxButton = window.findChild<QPushButton *>(QStringLiteral("TitleBarMax"));
        QCOMPARE(xdotool(pointAt(maxButton, QPoint(24, 24)) + QStringList{QStringLiteral("click"),
                                                                          QStringLiteral("1")}),
                 0);
        QTRY_VERIFY(window.isMaximized());
        QTest::qWait(200);
        if (gesture.startsWith(QLatin1String("click,"))) {
            QCOMPARE(xdotool(pointAt(text, QPoint(100, 24)) + QStringList{QStringLiteral("click"),
                                                                          QStringLiteral("1")}),
                     0);
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            QVERIFY(window.isMaximized()); // a single click changes nothing
        }
        QCOMPARE(xdotool(pointAt(text, QPoint(100, 24)) + QStringList{QStringLiteral("click"),
                                                                      QStringLiteral("--repeat"),
                                                                      QStringLiteral("2"),
                                                                      QStringLiteral("--delay"),
                                                                      QStringLiteral("60"),
                                                                      QStringLiteral("1")}),
                 0);
        QTRY_VERIFY(!window.isMaximized());
    }
};

QTEST_MAIN(tst_ScreenWindowSystem)
#include "tst_screen_window_system.moc"
