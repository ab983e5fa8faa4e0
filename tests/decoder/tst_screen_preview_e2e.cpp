// A person opens the Preview tab, clicks Search, clicks the decoder box that
// appears, changes its bitrate, clicks Modify and double-clicks the box to
// watch its live picture. The main window runs in this process on the
// private X server of xvfb-run, inside a network namespace the test makes;
// the simulated box and a real RTSP server sit on the far end of a veth
// pair; every click is a real pointer click. Leaves screenshots of the tab
// at 1920x1080 and 1366x768 in MC_ARTIFACT_DIR.
#include <QtTest>

#include "BoxNetKit.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/Screenshots.h"
#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/app/AppMessages.h"
#include "core/app/Startup.h"
#include "core/app/Ui_Main.h"
#include "decoder/media/playThread.h"
#include "decoder/ui/Ui_Preview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

using namespace boxtest;

namespace {

int jsonCount(const QList<QJsonObject> &list, const QString &cmd)
{
    int n = 0;
    for (const QJsonObject &o : list)
        n += o.value(QStringLiteral("cmd")).toString() == cmd;
    return n;
}

} // namespace

class tst_ScreenPreviewE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    FarBox far;
    QStringList messages;

    // A real pointer action at a point of a widget, with the event loop
    // running meanwhile.
    bool pointer(QWidget *w, QPoint local, const QStringList &action)
    {
        const QPoint at = w->mapToGlobal(local);
        QProcess p;
        p.start(QStringLiteral("xdotool"),
                QStringList{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())} + action);
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000))
            return false;
        QTest::qWait(150);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool click(QWidget *w, QPoint local = QPoint(-1, -1))
    {
        return pointer(w, local.x() < 0 ? w->rect().center() : local, {QStringLiteral("click"), QStringLiteral("1")});
    }
    bool doubleClick(QWidget *w, QPoint local)
    {
        return pointer(w, local,
                       {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    }
    bool keys(const QStringList &names)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                       QStringLiteral("80")} + names);
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000))
            return false;
        QTest::qWait(150);
        return p.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is missing (scripts/deps installs it)");
        SimDecoderBox::Config cfg;
        cfg.name = QStringLiteral("Hall A");
        QString why = far.setUp(QStringLiteral("10.79.2"), QStringLiteral("mdE0"), QStringLiteral("mdE1"), cfg);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("preview end-to-end test skipped: ") + why));
        why = far.startStream(1280, 720);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("preview end-to-end test skipped: ") + why));
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        loadStartupSettings();
        applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
        Key_UI_Preview = QStringLiteral("1");
        PREVIEW_Searchmode = QStringLiteral("3");
        setAppMessageSink([this](const QString &text, QWidget *) { messages << text; });
    }

    void cleanupTestCase()
    {
        far.stopStream();
        far.peer.reset();
        setAppMessageSink({});
    }

    void searchClickModifyAndWatch()
    {
        Ui_Main window;
        window.applyLanguageTexts(false);
        window.resize(1920, 1080);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
        Ui_Preview *page = window.previewPage();
        QTabWidget *tabs = window.tabWidget();
        // The page may sit in a scroll area of its tab.
        int tab = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page))
                tab = i;
        QVERIFY(tab >= 0);

        // The Preview tab, by its tab.
        QVERIFY(click(tabs->tabBar(), tabs->tabBar()->tabRect(tab).center()));
        QTRY_COMPARE(tabs->currentIndex(), tab);

        // Search: the box hears it on the group and on the broadcast port.
        auto *search = page->findChild<QPushButton *>(QStringLiteral("pushButton_Search"));
        auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        QVERIFY(search && list);
        QVERIFY(click(search));
        QTRY_VERIFY_WITH_TIMEOUT(list->count() == 1, 10000);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), far.boxIp);
        QSet<quint16> heardOn;
        for (const auto &d : far.box().received())
            if (d.payload.size() == 36)
                heardOn << d.port;
        QCOMPARE(heardOn, (QSet<quint16>{8803, 8805}));

        // A click on the row reads the box's settings over JSON.
        const QRect row = list->visualItemRect(list->item(0));
        QVERIFY(click(list->viewport(), row.center()));
        auto *ip = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Ip"));
        auto *dev = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Dev"));
        auto *encOut = page->findChild<QComboBox *>(QStringLiteral("comboBox_EncOut"));
        auto *encIn = page->findChild<QComboBox *>(QStringLiteral("comboBox_EncIn"));
        auto *rate = page->findChild<QComboBox *>(QStringLiteral("comboBox_Rate"));
        auto *devOut = page->findChild<QComboBox *>(QStringLiteral("comboBox_DevOut"));
        QCOMPARE(ip->text(), far.boxIp);
        QTRY_COMPARE(dev->text(), QStringLiteral("Hall A"));
        QTRY_COMPARE(encOut->currentText(), QStringLiteral("1280X720@50"));
        QTRY_COMPARE(rate->currentText(), QStringLiteral("2000 kbps"));
        QTRY_COMPARE(encIn->currentText(), QStringLiteral("1920X1080@60"));
        QCOMPARE(devOut->currentText(), QStringLiteral("1920X1080@60"));
        QVERIFY(jsonCount(far.box().jsonReceived(), QStringLiteral("getuserboardinfo")) >= 1);
        QCOMPARE(page->currentBitrate(), 2000);

        // The bitrate one step up with the keyboard, then Modify.
        QVERIFY(click(rate));
        QVERIFY(keys({QStringLiteral("Down"), QStringLiteral("Return")}));
        QTRY_COMPARE(rate->currentText(), QStringLiteral("4000 kbps"));
        const int sentBefore = far.box().jsonReceived().size();
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Modify"))));
        QTRY_COMPARE(far.box().state().bitrate, 4000);
        const auto sent = far.box().jsonReceived().mid(sentBefore);
        QCOMPARE(jsonCount(sent, QStringLiteral("setvencattr")), 2); // the format, then the bitrate
        QCOMPARE(sent.at(0).value(QStringLiteral("width")).toInt(), 1280);
        QCOMPARE(sent.at(1).value(QStringLiteral("bitrate")).toInt(), 4000);
        QVERIFY(far.box().networkRequests().isEmpty());
        QVERIFY(messages.isEmpty());

        // A double click plays the box's stream.
        auto *video = page->findChild<QLabel *>(QStringLiteral("label_Video"));
        auto *title = page->findChild<QLabel *>(QStringLiteral("label_Title"));
        QVERIFY(doubleClick(list->viewport(), row.center()));
        QTRY_COMPARE(title->text(), far.boxIp);
        QTRY_VERIFY_WITH_TIMEOUT(!video->pixmap(Qt::ReturnByValue).isNull(), 15000);
        const QRect area(video->mapTo(&window, QPoint(0, 0)), video->size());
        QTest::qWait(500);
        QImage first = screenshots::grabScreenWith(window);
        QTest::qWait(700);
        QImage second = screenshots::grabScreenWith(window);
        const QRect onScreen(window.mapToGlobal(area.topLeft()), area.size());
        QVERIFY(second.save(screenshots::artifactPath(QStringLiteral("preview_tab_1920x1080.png"))));
        QVERIFY2(screenshots::distinctColours(second, onScreen) > 8,
                 qPrintable(QStringLiteral("video at %1,%2").arg(onScreen.x()).arg(onScreen.y())));
        QVERIFY2(first.copy(onScreen) != second.copy(onScreen), "the picture does not move");

        // The same tab in a 1366x768 window.
        window.resize(1366, 768);
        QTest::qWait(700);
        const QImage small = screenshots::grabScreenWith(window)
                                 .copy(QRect(window.frameGeometry().topLeft(), QSize(1366, 768)));
        QVERIFY(small.save(screenshots::artifactPath(QStringLiteral("preview_tab_1366x768.png"))));
        QVERIFY(screenshots::distinctColours(small, small.rect()) > 8);

        // A second double click while pictures arrive changes nothing.
        auto *player = page->findChild<playThread *>();
        QVERIFY(player);
        const QPoint rowAt = list->visualItemRect(list->item(0)).center();
        QVERIFY(player->isReceiving());
        QVERIFY(doubleClick(list->viewport(), rowAt));
        const quint64 decoded = player->decodedFrames();
        QTRY_VERIFY(player->decodedFrames() > decoded + 5);
        QVERIFY(player->isRunning());

        // The box's stream stops: the preview gives up; once the stream is
        // back, a double click plays it again.
        far.stopStream();
        QTRY_VERIFY_WITH_TIMEOUT(!player->isRunning(), 15000);
        QCOMPARE(far.startStream(1280, 720), QString());
        QVERIFY(doubleClick(list->viewport(), rowAt));
        QTRY_VERIFY_WITH_TIMEOUT(player->isReceiving(), 15000);
        const quint64 after = player->decodedFrames();
        QTRY_VERIFY(player->decodedFrames() > after + 5);
        window.close();
    }
};

QTEST_MAIN(tst_ScreenPreviewE2E)
#include "tst_screen_preview_e2e.moc"
