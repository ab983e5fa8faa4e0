// A picture of the Matrix tab in the main window on a real X server (Xvfb,
// 1920 x 1080) after a synchronisation with a simulated 160 x 160 device
// with an expand input, written to MC_ARTIFACT_DIR as matrix-tab-160x160.png.
// The main window queues its commands as over a TCP link; the simulator's
// answers go onto the link's receive list and through the window's own
// receive drain and reply decoder.
//
// CTest runs it under xvfb-run (a private 1920 x 1080 X server); elsewhere it
// is skipped.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/WindowSimKit.h"
#include "tests/support/XPointer.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/transport/QueuedCommand.h"
#include "link/decode/ReplyDecoder.h"
#include "link/protocol/SwitcherCommands.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_SaveLoad.h"

#include <QApplication>
#include <QComboBox>
#include <QToolTip>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QtTest>

#include "tests/support/Screenshots.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

namespace {

} // namespace

class tst_MatrixScreenshot : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void matrixTabAfterSync();
    void longLayoutNamesShowWhole();
};

void tst_MatrixScreenshot::matrixTabAfterSync()
{
    if (!screenshots::onXServer())
        QSKIP("needs an X server (CTest runs this test under xvfb-run)");

    QTemporaryDir home;
    QVERIFY(apptest::openStyledHome(home));

    Ui_Main window;
    window.applyLanguageTexts(true);
    Ui_Matrix *page = apptest::pageOf<Ui_Matrix>(window);
    auto *tabs = window.findChild<QTabWidget *>();
    QVERIFY(tabs);
    QVERIFY(window.tabIndexOf(page) >= 0);
    tabs->setCurrentIndex(window.tabIndexOf(page));

    // The simulated device: 160 x 160, an expand input listed as input 160,
    // output o showing input 5o mod 16, output 5 the expand input and
    // output 10 an input of another page.
    sim::SimDeviceModel model = sim::SimDeviceModel::make(160, 160);
    sim::SimDeviceModel::ExpandCard card;
    card.inputNumber = 159;
    card.feedOutput = 159;
    model.expandCards = {card};
    for (int o = 0; o < 160; ++o)
        model.routes[o] = quint8((o * 5) % 16);
    model.routes[4] = 159;
    model.routes[9] = 40;
    sim::SimSwitcher device(model);

    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    const QSet<quint8> sent = apptest::synchroniseWithSim(window, device);
    QVERIFY(sent.contains(0x95));
    QVERIFY(sent.contains(0x12)); // the matrix page's route-table read
    QCOMPARE(record::deviceState.inputCount, 160u);
    QCOMPARE(record::deviceState.expandInputCount, 1u);
    QCOMPARE(page->columns(), 16u);
    QCOMPARE(record::routedInputOf(4), 159u);

    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);

    int flat = 0;
    for (QPushButton *b : page->buttons())
        flat += b->isVisible() && b->isFlat() ? 1 : 0;
    QCOMPARE(flat, 14); // rows 4 and 9 route inputs of other columns
    QVERIFY(!page->findChild<QPushButton *>("moveDown")->isHidden());

    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->size(), QSize(1920, 1080));
    QPixmap shot = screen->grabWindow(0);
    QVERIFY(!shot.isNull());
    const QString file = screenshots::artifactPath(QStringLiteral("matrix-tab-160x160.png"));
    QVERIFY(shot.save(file, "PNG"));
    qInfo("screenshot: %s", qPrintable(file));

    // Not a blank picture: the grid shows both the on and the off colour.
    const QImage image = shot.toImage();
    const QPoint cellOn = page->buttons().at(0)->mapTo(&window, QPoint(30, 10)) + window.geometry().topLeft();
    const QPoint cellOff = page->buttons().at(1)->mapTo(&window, QPoint(30, 10)) + window.geometry().topLeft();
    QVERIFY(image.pixelColor(cellOn) != image.pixelColor(cellOff));

    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

// A layout name longer than the Save/Load lists is cut there; the pointer
// resting on a list shows it whole.
void tst_MatrixScreenshot::longLayoutNamesShowWhole()
{
    const QString missing = xpointer::missingScreen();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QTemporaryDir home;
    QVERIFY(apptest::openStyledHome(home));
    const QString longName = QStringLiteral("Lecture hall, front projector and both side screens, evening");
    const QString oldName = ScomboBox_Layout[0];
    ScomboBox_Layout[0] = longName;
    std::unique_ptr<Ui_Main> window = apptest::showMainWindow(QRect(0, 0, 1920, 1080));
    QVERIFY(window);
    Ui_Matrix *page = apptest::pageOf<Ui_Matrix>(*window);
    sim::SimSwitcher device(sim::SimDeviceModel::make(16, 16));
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    apptest::synchroniseWithSim(*window, device);
    QVERIFY(xpointer::clickTab(apptest::tabsOf(*window), window->tabIndexOf(page)));

    QVERIFY(xpointer::click(page->findChild<QPushButton *>(QStringLiteral("saveLoadButton"))));
    Ui_SaveLoad *dialog = nullptr;
    QTRY_VERIFY((dialog = apptest::pageOf<Ui_SaveLoad>(*window)) && dialog->isVisible());
    // As a window manager would: the new dialog is the active window, which
    // shows tool tips.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    for (QComboBox *list : {dialog->saveCombo(), dialog->loadCombo()}) {
        QCOMPARE(list->currentText(), longName);
        QToolTip::hideText();
        QVERIFY(xpointer::xdo(xpointer::at(list->mapToGlobal(list->rect().center()))));
        QTRY_VERIFY(QToolTip::isVisible() && QToolTip::text() == longName);
        QVERIFY(xpointer::xdo(xpointer::at(QPoint(1900, 1060))));
    }
    dialog->close();
    ScomboBox_Layout[0] = oldName;
    window.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

QTEST_MAIN(tst_MatrixScreenshot)
#include "tst_screen_matrix_tab.moc"
