// Every landed tab is usable on the screen the test runs on: CTest runs it
// under xvfb-run at 1920 x 1080 and again at 1366 x 768 (where neither the
// tab row nor a full Matrix page fits the usual 1024 x 614, so the window
// opens over the whole screen). The main window is sized by the program itself and
// synchronised with a simulated 160 x 160 switcher with an expand input.
// For each tab, every control an operator needs can be brought into view
// (the page scrolls when the window is smaller than the page) and then lies
// inside the window, uncovered; the tabs never run under the corner controls.
// Screenshots of each tab go to MC_ARTIFACT_DIR, named with the screen size.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"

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
#include "pages/connection/Ui_Uart_Network.h"
#include "pages/connection/Ui_System.h"
#include "decoder/ui/Ui_Preview.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/wall/Ui_TVWall.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "SimFrames.h"
#include "SimSwitcher.h"
#include "tests/support/Screenshots.h"

namespace {

QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

class tst_ScreenLandedTabs : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    QTemporaryDir home;
    std::unique_ptr<Ui_Main> window;
    QString screenName;

private slots:
    void initTestCase()
    {
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
        record::resetDeviceState();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        screenName = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());

        // Names longer than their labels, cut short there.
        S_InputName[1] = QStringLiteral("Conference Room Camera Left");
        S_OutputName[2] = QStringLiteral("Conference Room Projector");
        window = std::make_unique<Ui_Main>();
        window->applyLanguageTexts(false);

        sim::SimDeviceModel model = sim::SimDeviceModel::make(160, 160);
        sim::SimDeviceModel::ExpandCard card;
        card.inputNumber = 159;
        card.feedOutput = 159;
        model.expandCards = {card};
        model.audioCardIn7Feed.append(7);
        sim::SimSwitcher device(model);
        tcpClientQueues.open();
        acting.become(LinkState::Tcp);
        apptest::synchroniseWithSim(*window, device);
        QCOMPARE(record::deviceState.inputCount, 160u);
        QCOMPARE(apptest::pageOf<Ui_Matrix>(*window)->columns(), 16u);
        // The window opens with room for this page at its largest.
        QCOMPARE(apptest::pageOf<Ui_Matrix>(*window)->minimumSize(), Ui_Matrix::largestPageSize());

        // Opened as the program opens it after the login.
        window->showOnScreen();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(300);
        // The program's own size for this screen, wholly on it.
        QVERIFY(QRect(QPoint(0, 0), screen).contains(window->frameGeometry()));
    }

    void cleanupTestCase()
    {
        window.reset();
        acting.become(LinkState::None);
        tcpClientQueues.close();
        record::resetDeviceState();
    }

    void tabsClearOfTheCorner()
    {
        QTabWidget *tabs = apptest::tabsOf(*window);
        QWidget *corner = tabs->cornerWidget(Qt::TopRightCorner);
        QVERIFY(corner);
        QVERIFY(corner->isVisible());
        QVERIFY(corner->isAncestorOf(apptest::stopSyncButtonOf(*window)));
        QVERIFY(corner->isAncestorOf(apptest::languageComboOf(*window)));
        QVERIFY(tabs->tabBar()->count() >= 8); // the device brought its optional tabs
        QVERIFY(!globalRect(tabs->tabBar()).intersects(globalRect(corner)));
        QVERIFY(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(globalRect(corner)));
        // Every tab, the last ones too, can be reached: it is shown, or the
        // bar scrolls to it when it is chosen.
        tabs->setCurrentIndex(tabs->count() - 1);
        QTest::qWait(100);
        const QRect last = tabs->tabBar()->tabRect(tabs->count() - 1);
        QVERIFY(tabs->tabBar()->rect().contains(last.center()));
        tabs->setCurrentIndex(0);
    }

    // As the window opens: every tab shown at once (no scroll arrows), the
    // corner controls beside them, and on the Matrix tab the paging arrows
    // and the dialog buttons in view without scrolling. Screenshots of the
    // Matrix, System and TV Wall tabs as they open.
    void everyTabInViewOnOpening()
    {
        QTabWidget *tabs = apptest::tabsOf(*window);
        QTabBar *bar = tabs->tabBar();
        const QRect inWindow(window->mapToGlobal(QPoint(0, 0)), window->size());
        QVERIFY(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->size()).contains(window->frameGeometry()));
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i) + " not shown whole"));
        for (QWidget *arrow : bar->findChildren<QWidget *>())
            QVERIFY2(!arrow->isVisible(), "the tab row scrolls");
        QWidget *corner = tabs->cornerWidget(Qt::TopRightCorner);
        QVERIFY(inWindow.contains(globalRect(corner)));
        QVERIFY(!globalRect(bar).intersects(globalRect(corner)));

        const struct
        {
            QWidget *page;
            const char *name;
            QStringList controls;
        } shown[] = {
            {apptest::pageOf<Ui_Matrix>(*window), "matrix",
             {"moveUp", "moveDown", "moveLeft", "moveRight", "saveLoadButton", "edidButton", "scenePollingButton",
              "allOutputsCombo", "EIButton-15", "MatrixButton-255"}},
            {apptest::pageOf<Ui_System>(*window), "system",
             {"pushButton_SearchDevice", "pushButton_LoadDefault", "pushButton_BasicWrite", "pushButton_PortWrite",
              "pushButton_Reset", "comboBox_FirmwareVersion"}},
            {apptest::pageOf<Ui_TVWall>(*window), "tvwall", {}},
        };
        for (const auto &tab : shown) {
            const int index = window->tabIndexOf(tab.page);
            QVERIFY(index >= 0);
            bar->setCurrentIndex(index);
            QTest::qWait(100);
            auto *scroll = qobject_cast<QScrollArea *>(tabs->widget(index));
            QVERIFY(scroll);
            const QImage shot = screenshots::grabScreenWith(*window);
            QVERIFY(shot.save(screenshots::artifactPath(
                QStringLiteral("opening-%1-tab-%2.png").arg(QLatin1String(tab.name), screenName))));
            const QRect view = globalRect(scroll->viewport());
            for (const QString &name : tab.controls) {
                auto *control = tab.page->findChild<QWidget *>(name);
                QVERIFY2(control && control->isVisible(), qPrintable(name));
                QVERIFY2(view.contains(globalRect(control)), qPrintable(name + " not in view on opening"));
            }
            // The TV wall's page needs no scrolling at all.
            if (tab.controls.isEmpty()) {
                QVERIFY(!scroll->horizontalScrollBar()->isVisible());
                QVERIFY(!scroll->verticalScrollBar()->isVisible());
            }
        }
        // The Preview form fits the window as it opens: at 1920 x 1080 with
        // the full picture, at 1366 x 768 with a narrower one.
        {
            Ui_Preview *preview = apptest::pageOf<Ui_Preview>(*window);
            const int index = window->tabIndexOf(preview);
            QVERIFY(index >= 0);
            bar->setCurrentIndex(index);
            QTest::qWait(100);
            auto *scroll = qobject_cast<QScrollArea *>(tabs->widget(index));
            QVERIFY(scroll);
            QVERIFY(screenshots::grabScreenWith(*window).save(
                screenshots::artifactPath(QStringLiteral("opening-preview-tab-%1.png").arg(screenName))));
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
            auto *video = preview->findChild<QLabel *>(QStringLiteral("label_Video"));
            auto *group = preview->findChild<QWidget *>(QStringLiteral("groupBox_Boxes"));
            QVERIFY(video && group);
            QVERIFY(globalRect(scroll->viewport()).contains(globalRect(group)));
            if (QGuiApplication::primaryScreen()->size().width() >= 1920) {
                QVERIFY(!scroll->verticalScrollBar()->isVisible());
                QCOMPARE(video->size(), QSize(720, 576));
            } else {
                QVERIFY(video->width() < 720);
                QCOMPARE(video->height(), video->width() * 576 / 720);
                QCOMPARE(group->x(), video->geometry().right() + 1 + 10);
            }
        }
        bar->setCurrentIndex(0);
    }

    void keyControlsReachable_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("Connect") << "connect"
                                 << QStringList{"pushButton_UartConnect", "pushButton_NetworkConnect",
                                                "lineEdit_Gateway", "textEdit_Status", "comboBox_MyIpv4"};
        QTest::newRow("Matrix") << "matrix"
                                << QStringList{"MatrixButton-15", "MatrixButton-255", "EIButton-15",
                                               "allOutputsCombo", "saveLoadButton", "edidButton",
                                               "scenePollingButton", "moveDown"};
    }

    void keyControlsReachable()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, controls);
        QWidget *page = tab == QLatin1String("connect") ? static_cast<QWidget *>(window->connectionPage())
                                                        : static_cast<QWidget *>(apptest::pageOf<Ui_Matrix>(*window));
        const int index = window->tabIndexOf(page);
        QVERIFY(index >= 0);
        apptest::tabsOf(*window)->setCurrentIndex(index);
        QTest::qWait(100);
        auto *scroll = qobject_cast<QScrollArea *>(apptest::tabsOf(*window)->widget(index));
        QVERIFY(scroll);
        // The page has at least the room it asks for: nothing overlaps.
        QVERIFY(page->width() >= page->minimumSizeHint().width());
        QVERIFY(page->height() >= page->minimumSizeHint().height());

        const QImage first = screenshots::grabScreenWith(*window);
        QVERIFY(first.save(screenshots::artifactPath(QStringLiteral("%1-tab-%2.png").arg(tab, screenName))));

        const QRect inWindow(window->mapToGlobal(QPoint(0, 48)), QSize(window->width(), window->height() - 48));
        for (const QString &name : controls) {
            auto *control = page->findChild<QWidget *>(name);
            QVERIFY2(control, qPrintable(name));
            QVERIFY2(!control->isHidden(), qPrintable(name));
            // As the operator scrolls to it.
            scroll->ensureWidgetVisible(control, 0, 0);
            QTest::qWait(20);
            QVERIFY2(control->isVisible(), qPrintable(name));
            const QRect at = globalRect(control);
            QVERIFY2(inWindow.contains(at), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside the window")
                                                            .arg(name).arg(at.x()).arg(at.y())
                                                            .arg(at.width()).arg(at.height())));
            QVERIFY2(globalRect(scroll->viewport()).contains(at), qPrintable(name + " clipped by the page"));
            // Nothing else of the page lies over its centre.
            QWidget *top = page->childAt(page->mapFromGlobal(at.center()));
            QVERIFY2(top == control || control->isAncestorOf(top), qPrintable(name + " covered"));
        }
        scroll->ensureWidgetVisible(page->findChild<QWidget *>(controls.last()));
        const QImage scrolled = screenshots::grabScreenWith(*window);
        QVERIFY(scrolled.save(
            screenshots::artifactPath(QStringLiteral("%1-tab-%2-scrolled.png").arg(tab, screenName))));
    }
};

QTEST_MAIN(tst_ScreenLandedTabs)
#include "tst_screen_landed_tabs.moc"
