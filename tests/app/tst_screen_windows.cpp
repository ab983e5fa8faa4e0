// Screenshots of the login window and the main window on a 1920x1080 screen,
// kept as build artifacts so that a person can look at them.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QtTest>

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "app/Ui_Login.h"
#include "app/Ui_Main.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/Screenshots.h"

// Puts two windows through one check, a data row each: the window gets its texts, the screen is
// grabbed and saved, then the picture is measured. initTestCase runs once beforehand and loads the
// settings and style sheet both rows share. Saving comes before the position and colour checks, so
// a failure there still leaves a picture.
class tst_ScreenWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        // A skip here also skips the data rows, as Qt Test then runs no test function.
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        loadStartupSettings();
        applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
        // windows() measures against this same fixed size, so another screen size stops the run
        // here.
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    }

    void windows_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<QString>("file");
        QTest::newRow("login") << false << "login_window.png";
        QTest::newRow("main") << true << "main_window.png";
    }

    void windows()
    {
        QFETCH(bool, mainWindow);
        QFETCH(QString, file);
        Ui_Main main;
        Ui_Login login;
        // The casts give both branches one type, which the conditional operator needs.
        QWidget &window = mainWindow ? static_cast<QWidget &>(main) : static_cast<QWidget &>(login);
        if (mainWindow)
            main.applyLanguageTexts(false);
        else
            login.applyLanguageTexts(false);

        const QImage shot = screenshots::grabScreenWith(window);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(screenshots::artifactPath(file)));

        // The window lies wholly on the 1920x1080 screen and shows a drawn form.
        const QRect frame = window.frameGeometry();
        QVERIFY2(QRect(0, 0, 1920, 1080).contains(frame), qPrintable(QStringLiteral("window at %1,%2 %3x%4")
                     .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // A blank frame of one colour counts 1 and fails; 9 is the least that passes.
        QVERIFY(screenshots::distinctColours(shot, frame) > 8);
        window.close();
    }
};

QTEST_MAIN(tst_ScreenWindows)
#include "tst_screen_windows.moc"
