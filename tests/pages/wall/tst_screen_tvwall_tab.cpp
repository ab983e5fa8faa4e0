// A person works the TV Wall tab of the main window on a real X server
// (Xvfb, 1920 x 1080) with the real pointer and keyboard (xdotool): picks a
// 4 x 4 wall from the lists, writes it, marks all sixteen screens with the
// selection band, splices them from the right-click menu, takes one screen
// out, switches the service entries on with Alt+Q, turns the splice by 90
// degrees from the submenu, sets a bezel and closes a menu with Escape. The frames the
// simulated switcher received and what it made of them are checked after
// each step; pictures at 1920 x 1080 and 1366 x 768 go to MC_ARTIFACT_DIR.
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

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "pages/wall/MyTableWidget.h"
#include "pages/wall/Ui_TVWall.h"

#include "SimFrames.h"
#include "SimSwitcher.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QtTest>

using namespace xpointer;

namespace {

// The command codes of a list of frames, in order.
QVector<int> codes(const QList<QByteArray> &frames)
{
    QVector<int> out;
    for (const QByteArray &f : frames)
        out << quint8(f.at(2));
    return out;
}

QVector<int> codes(std::initializer_list<std::pair<int, int>> runs)
{
    QVector<int> out;
    for (const auto &run : runs)
        for (int i = 0; i < run.second; ++i)
            out << run.first;
    return out;
}

} // namespace

class tst_TvWallScreen : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    std::unique_ptr<Ui_Main> window;
    std::unique_ptr<sim::SimSwitcher> device;
    Ui_TVWall *page = nullptr;
    MyTableWidget *grid = nullptr;

    QPoint cellCentre(quint32 cell) const
    {
        const int w = 640 / int(grid->layout().wallColumns), h = 640 / int(grid->layout().wallRows);
        return QPoint(int(cell % grid->layout().wallColumns) * w + w / 2, int(cell / grid->layout().wallColumns) * h + h / 2);
    }
    bool rightClickCell(quint32 cell) { return click(grid->viewport(), cellCentre(cell), 3); }
    bool clickEntry(QMenu *menu, QAction *action)
    {
        return menu && action && click(menu, menu->actionGeometry(action).center());
    }
    QMenu *openMenu()
    {
        QMenu *menu = grid->contextMenu();
        return menu && menu->isVisible() ? menu : nullptr;
    }

    // Every queued frame to the simulator, its answers through the window.
    QList<QByteArray> pump() { return apptest::pumpThroughSim(*window, *device); }

    std::unique_ptr<QTemporaryDir> home;
    // The main window on the screen, its TV wall page and grid.
    void openWindow()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(apptest::openStyledHome(*home));
        window = apptest::showMainWindow(QRect(0, 0, 1920, 1080));
        QVERIFY(window);
        page = apptest::pageOf<Ui_TVWall>(*window);
        grid = page->findChild<MyTableWidget *>(QStringLiteral("MyTableWidget"));
        QVERIFY(grid);
    }

private slots:
    void initTestCase();
    void cleanup();
    void spliceAFourByFourWall();
    void routesMadeElsewhereShowInTheGrid();
};

void tst_TvWallScreen::initTestCase()
{
    const QString missing = missingScreen();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void tst_TvWallScreen::cleanup()
{
    window.reset();
    device.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

void tst_TvWallScreen::spliceAFourByFourWall()
{
    openWindow();
    if (QTest::currentTestFailed())
        return;

    // A 16 x 16 switcher whose wall is still 1 x 1.
    device = std::make_unique<sim::SimSwitcher>(sim::SimDeviceModel::make(16, 16));
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    cmdIdentifyDevice();
    const QList<QByteArray> sync = pump();
    QVERIFY(codes(sync).contains(0x93));
    QVERIFY(grid->isGridReady());
    QCOMPARE(grid->rowCount(), 1);

    // The tab, clicked.
    QVERIFY(clickTab(window->findChild<QTabWidget *>(), window->tabIndexOf(page)));

    // 4 rows, 4 columns from the lists' pop-ups, then Write.
    for (const char *name : {"rowBox", "columnBox"}) {
        auto *box = page->findChild<QComboBox *>(QLatin1String(name));
        QVERIFY(click(box));
        QTRY_VERIFY(box->view()->isVisible());
        QVERIFY(keys({"Down", "Down", "Down", "Return"}));
        QTRY_COMPARE(box->currentText(), QStringLiteral("4"));
    }
    QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("availableBox"))->currentText(), QStringLiteral("16"));
    QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("wallWrite"))));
    QTRY_COMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->columnCount(), 4);
    // Nothing spliced: only the new size's whole-wall write.
    QCOMPARE(codes(pump()), codes({{0x93, 1}}));
    QCOMPARE(int(device->model().wallRows), 4);
    QCOMPARE(int(device->model().wallColumns), 4);

    // The band from the top-left screen to the bottom-right one.
    const QPoint from = grid->viewport()->mapToGlobal(cellCentre(0));
    const QPoint to = grid->viewport()->mapToGlobal(cellCentre(15));
    QVERIFY(xdo(at(from) << QStringLiteral("mousedown") << QStringLiteral("1") << at(from + QPoint(40, 40))
                         << at(to) << QStringLiteral("mouseup") << QStringLiteral("1")));
    QTRY_VERIFY(!grid->selectionBandHidden());

    // Right-click: Escape closes the menu and sends nothing.
    QVERIFY(rightClickCell(15));
    QTRY_VERIFY(openMenu());
    QVERIFY(keys({"Escape"}));
    QTRY_VERIFY(!grid->contextMenu()->isVisible());
    QCOMPARE(pump(), QList<QByteArray>());

    // Right-click, the first entry by keyboard: the splice.
    QVERIFY(rightClickCell(15));
    QTRY_VERIFY(openMenu());
    QVERIFY(keys({"Down", "Return"}));
    QTRY_COMPARE(grid->spliceFrameList().size(), 1);
    QList<QByteArray> sent = pump();
    QCOMPARE(codes(sent), codes({{0x94, 1}, {0x90, 16}, {0x93, 1}}));
    sim::SimDeviceModel m = device->model();
    QCOMPARE(int(m.wallRows), 4);
    QCOMPARE(int(m.wallColumns), 4);
    QCOMPARE(m.wallCells.size(), 16);
    for (const sim::SimWallEntry &e : m.wallCells) {
        QCOMPARE(int(e.flags), 1);
        QCOMPARE(int(e.topLeftCell), 0);
    }
    QCOMPARE(int(m.outputPorts[10].spliceRowPos), 3);
    QCOMPARE(int(m.outputPorts[10].spliceColumnPos), 3);
    QCOMPARE(int(m.outputPorts[10].spliceRows), 4);
    QCOMPARE(int(m.routes[15]), 0);

    // Screen 6 out of the splice, with the pointer.
    QVERIFY(rightClickCell(5));
    QMenu *menu = openMenu();
    QTRY_VERIFY((menu = openMenu()));
    QAction *single = menu->findChild<QAction *>(QStringLiteral("singleExit"));
    QCOMPARE(single->text(), QStringLiteral("6 - Cancel Splicing"));
    QVERIFY(clickEntry(menu, single));
    QTRY_COMPARE(grid->singleExitFrameList().size(), 1);
    sent = pump();
    QCOMPARE(codes(sent), codes({{0x90, 1}, {0x93, 1}}));
    QCOMPARE(int(device->model().wallCells[5].flags), 5);
    QCOMPARE(int(device->model().outputPorts[5].spliceRows), 0);

    // Sync Delay on the splice, from another screen.
    QVERIFY(rightClickCell(0));
    QTRY_VERIFY((menu = openMenu()));
    QVERIFY(clickEntry(menu, menu->findChild<QAction *>(QStringLiteral("syncLock"))));
    sent = pump();
    QCOMPARE(codes(sent), codes({{0x92, 16}, {0x93, 1}}));
    QCOMPARE(int(device->model().outputPorts[12].syncLock), 1);

    // Alt+Q, then Screen Angle -> 90 by hovering the submenu and keys.
    QVERIFY(click(grid->viewport(), cellCentre(0)));
    QVERIFY(keys({"alt+q"}));
    QTRY_VERIFY(grid->serviceEntriesOffered());
    QVERIFY(rightClickCell(0));
    QTRY_VERIFY((menu = openMenu()));
    QMenu *angles = menu->findChild<QMenu *>(QStringLiteral("screenAngle"));
    QVERIFY(angles);
    QVERIFY(clickEntry(menu, angles->menuAction()));
    QTRY_VERIFY(angles->isVisible());
    QVERIFY(clickEntry(angles, angles->actions().at(1)));
    QCOMPARE(angles->actions().at(1)->text(), QStringLiteral("90"));
    sent = pump();
    QCOMPARE(codes(sent), codes({{0x8F, 16}, {0x93, 1}}));
    QCOMPARE(int(device->model().outputPorts[3].screenAngle), 1);
    QCOMPARE(int(device->model().wallCells[3].flags), 1 | 2 | (1 << 3));

    // A bezel of 12 pixels on the left, typed, then Write.
    QVERIFY(click(grid->viewport(), cellCentre(0)));
    auto *left = page->findChild<QLineEdit *>(QStringLiteral("edgeLeft"));
    QTRY_VERIFY(left->isEnabled());
    QVERIFY(click(left));
    QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("12x")}));
    QTRY_COMPARE(left->text(), QStringLiteral("12"));
    QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("bezelWrite"))));
    sent = pump();
    QCOMPARE(codes(sent), codes({{0x91, 16}, {0x93, 1}}));
    QCOMPARE(int(device->model().outputPorts[9].bezelLeft), 12);
    QCOMPARE(int(device->model().wallCells[9].bezelLeft), 12);
    QCOMPARE(int(device->model().wallCells[5].bezelLeft), 0); // the single exit

    // Pictures: the spliced 4 x 4 wall with its selected splice.
    QVERIFY(click(grid->viewport(), cellCentre(0)));
    QToolTip::hideText(); // it would hide the cells under it
    QVERIFY(xdo(at(QPoint(1800, 1000))));
    QTest::qWait(300);
    QVERIFY(saveScreen(QStringLiteral("tvwall-4x4-1920x1080.png"), QRect(0, 0, 1920, 1080)));
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QPoint inside = grid->viewport()->mapToGlobal(cellCentre(10) + QPoint(30, 30));
    const QPoint outside = grid->viewport()->mapToGlobal(cellCentre(5) + QPoint(30, 30));
    QCOMPARE(image.pixelColor(inside), QColor(0, 255, 0));
    QCOMPARE(image.pixelColor(outside), QColor(128, 128, 128));

    window->setGeometry(0, 0, 1366, 768);
    QTest::qWait(400);
    QVERIFY(saveScreen(QStringLiteral("tvwall-4x4-1366x768.png"), QRect(0, 0, 1366, 768)));
    // The grid still fits the smaller screen.
    const QRect onScreen(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    QVERIFY(QRect(0, 0, 1366, 768).contains(onScreen));
}

// A route made away from the grid (another tab, a scene) shows in the
// grid's tool tip and in the ticks of its "Input Select" menu, the open one
// as well as the next.
void tst_TvWallScreen::routesMadeElsewhereShowInTheGrid()
{
    openWindow();
    if (QTest::currentTestFailed())
        return;

    // A 2 x 2 wall spliced whole, every screen on input 1.
    sim::SimDeviceModel model = sim::SimDeviceModel::make(16, 16);
    model.wallRows = model.wallColumns = 2;
    model.wallCells.clear();
    for (quint8 c = 0; c < 4; ++c) {
        sim::SimWallEntry e;
        e.flags = 1;
        e.output = c;
        model.wallCells.append(e);
        model.routes[c] = 0;
    }
    device = std::make_unique<sim::SimSwitcher>(model);
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    apptest::synchroniseWithSim(*window, *device);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->spliceFrameList().size(), 1);
    QVERIFY(clickTab(window->findChild<QTabWidget *>(), window->tabIndexOf(page)));

    const auto tickedInput = [this]() -> int {
        QMenu *menu = grid->contextMenu();
        QMenu *inputs = menu ? menu->findChild<QMenu *>(QStringLiteral("inputSelect")) : nullptr;
        if (!inputs)
            return -1;
        for (QAction *a : inputs->actions())
            if (a->isChecked())
                return a->data().toInt();
        return 0;
    };
    const auto tipSays = [](int input) {
        return QToolTip::isVisible()
            && QToolTip::text().contains(QStringLiteral("Input Select -> %1 ").arg(input));
    };

    // Screen 3 (output 3) clicked: its tool tip.
    const int w = grid->viewport()->width() / 2, h = grid->viewport()->height() / 2;
    const QPoint screen3(w / 2, h + h / 2);
    QVERIFY(click(grid->viewport(), screen3));
    QTRY_VERIFY(tipSays(1));

    // Input 5 to output 3 from elsewhere, answered with the route table,
    // while the tool tip shows.
    QVERIFY(cmdSwitch(4, 2));
    pump();
    QCOMPARE(int(device->model().routes[2]), 4);
    QVERIFY(tipSays(5));

    // The menu ticks input 5, and input 7 once routed while it is open.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(click(grid->viewport(), screen3, 3));
    QTRY_VERIFY(grid->contextMenu() && grid->contextMenu()->isVisible());
    QCOMPARE(tickedInput(), 5);
    QVERIFY(cmdSwitch(6, 2));
    pump();
    QCOMPARE(tickedInput(), 7);
    QVERIFY(keys({"Escape"}));
    QTRY_VERIFY(!grid->contextMenu()->isVisible());
    QTest::qWait(QApplication::doubleClickInterval() + 100); // a click of its own, not a double click
    QVERIFY(click(grid->viewport(), screen3));
    QTRY_VERIFY(tipSays(7));
}

QTEST_MAIN(tst_TvWallScreen)
#include "tst_screen_tvwall_tab.moc"
