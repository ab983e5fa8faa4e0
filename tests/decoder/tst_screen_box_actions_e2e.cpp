// A person on the Preview tab works on the box the search found: opens the
// background-picture window and applies a picture, resets the box, and types
// a network mask the box could not use. The main window runs in this process
// on the private X server of xvfb-run, inside a network namespace the test
// makes; the simulated box, with its upload port, sits on the far end of a
// veth pair; every click is a real pointer click. Leaves screenshots at
// 1920x1080 and 1366x768 in MC_ARTIFACT_DIR.
#include <QtTest>

#include "BoxNetKit.h"
#include "SimUploadServer.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/Screenshots.h"
#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "core/app/Startup.h"
#include "core/app/Ui_Main.h"
#include "decoder/ui/Ui_Preview.h"
#include "decoder/ui/bgpicture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace boxtest;
using simdecoder::ReceivedUpload;
using simdecoder::SimUploadServer;

class tst_ScreenBoxActionsE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    FarBox far;
    SimUploadServer *upload = nullptr; // lives in the box's thread

    bool run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000))
            return false;
        QTest::qWait(150);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool click(QWidget *w, QPoint local = QPoint(-1, -1))
    {
        const QPoint at = w->mapToGlobal(local.x() < 0 ? w->rect().center() : local);
        return run({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
    }
    bool type(const QString &text)
    {
        return run({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})
               && run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }
    QList<ReceivedUpload> uploads()
    {
        return far.peer->call([this](SimDecoderBox &) { return upload->uploads(); });
    }
    int jsonCount(const QString &cmd)
    {
        int n = 0;
        for (const QJsonObject &o : far.box().jsonReceived())
            n += o.value(QStringLiteral("cmd")).toString() == cmd;
        return n;
    }

private slots:
    void initTestCase()
    {
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is missing (scripts/deps installs it)");
        const QString why = far.setUp(QStringLiteral("10.79.23"), QStringLiteral("mdB0"), QStringLiteral("mdB1"));
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("box actions end-to-end test skipped: ") + why));
        const QString boxIp = far.boxIp;
        QVERIFY(far.peer->call([this, boxIp](SimDecoderBox &b) {
            upload = new SimUploadServer(&b);
            return upload->listen(QHostAddress(boxIp), 9720);
        }));
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        loadStartupSettings();
        applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
        Key_UI_Preview = QStringLiteral("1");
        PREVIEW_Searchmode = QStringLiteral("3");
    }

    void cleanupTestCase()
    {
        if (far.peer)
            far.peer->call([this](SimDecoderBox &) { delete upload; upload = nullptr; });
        far.peer.reset();
    }

    void pictureResetAndRefusedMask()
    {
        MessageBoxDriver boxes;
        Ui_Main window;
        window.applyLanguageTexts(false);
        window.resize(1920, 1080);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
        Ui_Preview *page = window.previewPage();
        QTabWidget *tabs = window.tabWidget();
        int tab = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page))
                tab = i;
        QVERIFY(tab >= 0);
        QVERIFY(click(tabs->tabBar(), tabs->tabBar()->tabRect(tab).center()));
        QTRY_COMPARE(tabs->currentIndex(), tab);

        auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Search"))));
        QTRY_VERIFY_WITH_TIMEOUT(list->count() == 1, 10000);
        QVERIFY(click(list->viewport(), list->visualItemRect(list->item(0)).center()));
        QTRY_COMPARE(page->currentBitrate(), 2000);

        // The picture window, a picture, Apply: the box receives logo.jpg and
        // only then does the window say so.
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Picture"))));
        bgpicture *bg = page->pictureWidget();
        QTRY_VERIFY(bg->isVisible());
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 160));
        const QString path = home.path() + QStringLiteral("/hall.jpg");
        QVERIFY(picture.save(path, "JPG"));
        bg->loadPicture(path); // what the file dialog hands over
        bg->move(1200, 200);
        QTest::qWait(300);
        const QImage shot = screenshots::grabScreenWith(*bg);
        QVERIFY(shot.save(screenshots::artifactPath(QStringLiteral("preview_box_actions_1920x1080.png"))));
        QVERIFY(screenshots::distinctColours(shot, bg->frameGeometry()) > 4);
        boxes.queueAnswer(MessageBoxDriver::Ok);
        QVERIFY(click(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, 10000);
        QCOMPARE(boxes.boxes().at(0).text, M_Tip_Sendsucces);
        QTRY_COMPARE(uploads().size(), 1);
        QCOMPARE(uploads().at(0).name, QByteArray("logo.jpg"));
        QCOMPARE(uploads().at(0).length, 68u);
        QVERIFY(uploads().at(0).complete);
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Picture"))));
        QTRY_VERIFY(!bg->isVisible());

        // Reset, confirmed.
        boxes.queueAnswers({MessageBoxDriver::Yes, MessageBoxDriver::Ok});
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Reset"))));
        QTRY_COMPARE(boxes.boxes().size(), 3);
        QCOMPARE(boxes.boxes().at(1).text, M_Tip_Resetsure);
        QCOMPARE(boxes.boxes().at(2).text, M_Success);
        QTRY_COMPARE(jsonCount(QStringLiteral("lytchcmdreset")), 1);

        // A mask with a hole, typed: refused, nothing goes to the box.
        auto *mask = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Mask"));
        QVERIFY(click(mask));
        QVERIFY(type(QStringLiteral("255.0.255.0")));
        QTRY_COMPARE(mask->text(), QStringLiteral("255.0.255.0"));
        const int sent = far.box().jsonReceived().size();
        boxes.queueAnswer(MessageBoxDriver::Ok);
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Modify"))));
        QTRY_COMPARE(boxes.boxes().size(), 4);
        QCOMPARE(boxes.boxes().at(3).text, SMSG_Network_Param_Fail);
        QTest::qWait(300);
        QCOMPARE(far.box().jsonReceived().size(), sent);
        QVERIFY(far.box().networkRequests().isEmpty());
        QCOMPARE(boxes.unexpectedCount(), 0);

        window.resize(1366, 768);
        QTest::qWait(700);
        const QImage small = screenshots::grabScreenWith(window)
                                 .copy(QRect(window.frameGeometry().topLeft(), QSize(1366, 768)));
        QVERIFY(small.save(screenshots::artifactPath(QStringLiteral("preview_box_actions_1366x768.png"))));
        QVERIFY(screenshots::distinctColours(small, small.rect()) > 8);
        window.close();
    }
};

QTEST_MAIN(tst_ScreenBoxActionsE2E)
#include "tst_screen_box_actions_e2e.moc"
