// A person works the Multiview tab of the main window on a real X server
// (Xvfb, 1920 x 1080) with the real pointer and keyboard (xdotool): the
// switcher's four windows come in through the signal page's sync, then a
// window is dragged, stretched by its corner handle, another is snapped with
// a double click, one is switched off from the form and a new one is drawn in
// its place. The frames the simulated switcher received and what it made of
// them are checked after each step; pictures at 1920 x 1080 and 1366 x 768
// go to MC_ARTIFACT_DIR.
//
// The main window queues its commands as over a TCP link; the simulator's
// answers go onto the link's receive list and through the window's own
// receive drain and reply decoder. CTest runs it under xvfb-run; elsewhere
// it is skipped.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowSimKit.h"
#include "tests/support/XPointer.h"

#include "app/Ui_Main.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "pages/wall/MyCustomView.h"
#include "pages/wall/Ui_Multiview.h"

#include "SimFrames.h"
#include "SimSwitcher.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace xpointer;

namespace {

QVector<int> codes(const QList<QByteArray> &frames)
{
    QVector<int> out;
    for (const QByteArray &f : frames)
        out << quint8(f.at(2));
    return out;
}

QRect simRect(const sim::SimMultiviewWindow &w) { return QRect(w.x, w.y, w.width, w.height); }

} // namespace

class tst_MultiviewScreen : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    std::unique_ptr<Ui_Main> window;
    std::unique_ptr<sim::SimSwitcher> device;
    Ui_Multiview *page = nullptr;
    MyCustomView *view = nullptr;

    // A device coordinate of the output on the screen.
    QPoint onScreen(QPointF device) const { return view->viewport()->mapToGlobal(view->mapFromScene(device)); }
    // Presses apart by more than the double-click interval, so that no
    // press is taken for the second half of a double click.
    static void pause() { QTest::qWait(QApplication::doubleClickInterval() + 100); }
    bool drag(QPointF from, QPointF to)
    {
        pause();
        QStringList args = at(onScreen(from)) << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int s = 1; s <= 4; ++s)
            args << at(onScreen(from + (to - from) * s / 4.0)) << QStringLiteral("sleep") << QStringLiteral("0.05");
        args << QStringLiteral("mouseup") << QStringLiteral("1");
        return xdo(args);
    }
    bool doubleClick(QPointF p)
    {
        pause();
        return xdo(at(onScreen(p)) << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
                                   << QStringLiteral("--delay") << QStringLiteral("80") << QStringLiteral("1"));
    }
    bool choose(const char *name, const QStringList &keyNames)
    {
        auto *box = page->findChild<QComboBox *>(QLatin1String(name));
        if (!box || !click(box))
            return false;
        if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }, mctest::kTryBoundMs))
            return false;
        return keys(keyNames);
    }

    QList<QByteArray> pump(int limit = 10000) { return apptest::pumpThroughSim(*window, *device, limit); }
    sim::SimMultiviewCard card() const { return device->model().multiview.value(4); }

    // Where the card's four windows start, on layers 0..3.
    const QRect start[4] = {{80, 60, 640, 360}, {1000, 100, 700, 400}, {200, 560, 800, 450}, {1200, 600, 600, 400}};
    std::unique_ptr<QTemporaryDir> home;

    // The main window synchronised with a 16 x 16 switcher whose multiview
    // card on outputs 5..8 shows the four windows at `start`; the Multiview
    // tab clicked.
    void openWithCard();

private slots:
    void initTestCase();
    void cleanup();
    void editFourWindows();
    void lateAnswersUndoNothing();
};

void tst_MultiviewScreen::initTestCase()
{
    const QString missing = missingScreen();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void tst_MultiviewScreen::cleanup()
{
    window.reset();
    device.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

void tst_MultiviewScreen::openWithCard()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(apptest::openStyledHome(*home));
    window = apptest::showMainWindow(QRect(0, 0, 1920, 1080));
    QVERIFY(window);
    page = apptest::pageOf<Ui_Multiview>(*window);
    view = page->editor();
    QVERIFY(view);

    sim::SimDeviceModel model = sim::SimDeviceModel::make(16, 16);
    model.addMultiviewCard(4);
    for (int k = 0; k < 4; ++k) {
        sim::SimMultiviewWindow &w = model.multiview[4].windows[k];
        w.x = quint16(start[k].x());
        w.y = quint16(start[k].y());
        w.width = quint16(start[k].width());
        w.height = quint16(start[k].height());
        w.layer = quint8(k);
        w.cropWidth = 100;
        w.cropHeight = 100;
    }
    device = std::make_unique<sim::SimSwitcher>(model);
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    cmdIdentifyDevice();
    const QList<QByteArray> sync = pump();
    // The signal page entered the card, the page read it once.
    QCOMPARE(record::deviceState.multiviewCount, 1u);
    QCOMPARE(codes(sync).count(0x9C), 1);
    MyCustomScene *scene = view->customScene();
    QCOMPARE(scene->windowItemCount(), 4);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(scene->windowRect(k).toRect(), start[k]);
    QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("mvSelect"))->currentText(), QStringLiteral("MV-1 [Output-5]"));

    QVERIFY(clickTab(window->findChild<QTabWidget *>(), window->tabIndexOf(page)));
}

void tst_MultiviewScreen::editFourWindows()
{
    openWithCard();
    if (QTest::currentTestFailed())
        return;
    MyCustomScene *scene = view->customScene();

    // Window 1 clicked (raised to the top layer), then dragged by 100, 60:
    // its place goes out on the release.
    QVERIFY(xdo(at(onScreen({400, 240})) << QStringLiteral("click") << QStringLiteral("1")));
    QCOMPARE(scene->selectedWindow(), 0);
    QVERIFY(drag({400, 240}, {500, 300}));
    QList<QByteArray> sent = pump();
    QCOMPARE(codes(sent), (QVector<int>{0x9F, 0x9D}));
    QCOMPARE(simRect(card().windows[0]), QRect(180, 120, 640, 360));
    QCOMPARE(int(card().windows[0].layer), 3);
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("winX"))->text(), QStringLiteral("180"));

    // Its bottom-right handle pulled out by 200, 100.
    QVERIFY(drag({808, 468}, {1008, 568}));
    sent = pump();
    QCOMPARE(codes(sent), QVector<int>{0x9D});
    QCOMPARE(simRect(card().windows[0]), QRect(180, 120, 840, 460));

    // A double click on window 4 snaps it to the bottom-right quarter.
    QVERIFY(doubleClick({1500, 800}));
    sent = pump();
    QCOMPARE(codes(sent), (QVector<int>{0x9F, 0x9D}));
    QCOMPARE(simRect(card().windows[3]), QRect(960, 540, 960, 540));

    // Window 2 switched off from the form.
    QVERIFY(choose("curWindow", {"Home", "Down", "Return"}));
    QTRY_COMPARE(page->findChild<QComboBox *>(QStringLiteral("curWindow"))->currentIndex(), 1);
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("winW"))->text(), QStringLiteral("700"));
    QVERIFY(choose("winStatus", {"Home", "Return"}));
    QTRY_COMPARE(page->findChild<QComboBox *>(QStringLiteral("winStatus"))->currentIndex(), 0);
    QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("mvWrite"))));
    sent = pump();
    QCOMPARE(codes(sent), QVector<int>{0x9C});
    QCOMPARE(int(card().windows[1].status), 0);
    QTRY_VERIFY(!scene->windowShown(1));

    // A new window drawn in the free space takes window 2's slot.
    QVERIFY(drag({1100, 80}, {1800, 480}));
    sent = pump();
    QCOMPARE(codes(sent), QVector<int>{0x9C});
    QCOMPARE(int(card().windows[1].status), 1);
    QCOMPARE(simRect(card().windows[1]), QRect(1100, 80, 700, 400));
    QVERIFY(scene->windowShown(1));

    // Pictures: the four windows.
    QVERIFY(xdo(at(QPoint(1900, 1060))));
    QTest::qWait(300);
    QVERIFY(saveScreen(QStringLiteral("multiview-4-windows-1920x1080.png"), QRect(0, 0, 1920, 1080)));
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QCOMPARE(image.pixelColor(onScreen({1600, 1000})), QColor(218, 165, 32)); // window 4
    QCOMPARE(image.pixelColor(onScreen({1700, 200})), QColor(153, 50, 204));  // window 2
    QCOMPARE(image.pixelColor(onScreen({300, 1000})), QColor(72, 209, 204));  // window 3

    window->setGeometry(0, 0, 1366, 768);
    QTest::qWait(400);
    QVERIFY(saveScreen(QStringLiteral("multiview-4-windows-1366x768.png"), QRect(0, 0, 1366, 768)));
    const QRect shown(view->mapToGlobal(QPoint(0, 0)), view->size());
    QVERIFY(QRect(0, 0, 1366, 768).contains(shown));
}

// The device answers only after the operator has gone on: an answer to an
// earlier command neither drops the selection nor moves a window back.
void tst_MultiviewScreen::lateAnswersUndoNothing()
{
    openWithCard();
    if (QTest::currentTestFailed())
        return;
    MyCustomScene *scene = view->customScene();

    // Two quick selections: window 1, then window 2, each raised to the top
    // layer; both answers come after the second.
    pause();
    QVERIFY(xdo(at(onScreen({400, 240})) << QStringLiteral("click") << QStringLiteral("1")));
    pause();
    QVERIFY(xdo(at(onScreen({1350, 300})) << QStringLiteral("click") << QStringLiteral("1")));
    QCOMPARE(scene->selectedWindow(), 1);
    QCOMPARE(codes(pump()), (QVector<int>{0x9F, 0x9F}));
    QCOMPARE(scene->selectedWindow(), 1);
    QCOMPARE(scene->mouseMode(), int(MyCustomScene::Selected));
    QCOMPARE(scene->windowLayer(1), 3);
    QVERIFY(scene->windowLayer(0) < 3);
    QCOMPARE(int(card().windows[1].layer), 3);

    // Window 2 dragged twice; the first drag's answer comes after the second
    // drag, one answer at a time.
    QVERIFY(drag({1350, 300}, {1450, 350}));
    QVERIFY(drag({1450, 350}, {1550, 400}));
    const QRect twice = start[1].translated(200, 100);
    QCOMPARE(scene->windowRect(1).toRect(), twice);
    QCOMPARE(codes(pump(1)), QVector<int>{0x9D});
    QCOMPARE(simRect(card().windows[1]), start[1].translated(100, 50));
    QCOMPARE(scene->windowRect(1).toRect(), twice);
    QCOMPARE(codes(pump()), QVector<int>{0x9D});
    QCOMPARE(scene->windowRect(1).toRect(), twice);
    QCOMPARE(simRect(card().windows[1]), twice);

    // A third drag, answered while the fourth is under way: the window
    // follows the pointer to the end of the fourth.
    QVERIFY(drag({1550, 400}, {1250, 500}));
    const QRect third = twice.translated(-300, 100);
    pause();
    QVERIFY(xdo(at(onScreen({1250, 500})) << QStringLiteral("mousedown") << QStringLiteral("1")
                                          << at(onScreen({1200, 500})) << QStringLiteral("sleep")
                                          << QStringLiteral("0.05") << at(onScreen({1150, 500}))));
    QTRY_COMPARE(scene->windowRect(1).toRect(), third.translated(-100, 0));
    QCOMPARE(codes(pump()), QVector<int>{0x9D});
    QCOMPARE(simRect(card().windows[1]), third);
    QVERIFY(xdo(at(onScreen({1100, 500})) << QStringLiteral("sleep") << QStringLiteral("0.05")
                                          << at(onScreen({1050, 500})) << QStringLiteral("mouseup")
                                          << QStringLiteral("1")));
    const QRect fourth = third.translated(-200, 0);
    QTRY_COMPARE(scene->windowRect(1).toRect(), fourth);
    QCOMPARE(codes(pump()), QVector<int>{0x9D});
    QCOMPARE(simRect(card().windows[1]), fourth);
    QCOMPARE(scene->windowRect(1).toRect(), fourth);
    QCOMPARE(scene->selectedWindow(), 1);
}

QTEST_MAIN(tst_MultiviewScreen)
#include "tst_screen_multiview_tab.moc"
