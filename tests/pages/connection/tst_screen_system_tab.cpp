// The System tab as a person uses it, in the real main window on a private X
// server: the tab chosen with a click on the tab bar, "Search Device" and a
// click on the found module (two simulated modules beyond a veth pair, in
// network namespaces the test makes), a board chosen with the keyboard, the
// Admin button shown with Alt+C and clicked, the serial number read, a device
// name typed and written, and the dialog closed with Escape. The frames the
// simulated switcher received are checked, and screenshots of the tab with
// a found module and of the administrator dialog go to MC_ARTIFACT_DIR,
// named with the screen size (CTest runs it at 1920 x 1080 and 1366 x 768).
// Skipped without root or without an X server.

#include "tests/support/WindowParts.h"
#include "link/state/write/DeviceRecord.h"
#include "ModuleTestKit.h"
#include "SystemTestKit.h"

#include "pages/connection/Ui_Uart_Network.h"

#include "core/AppPaths.h"
#include "app/Startup.h"
#include "tests/support/Screenshots.h"

#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

using namespace systemtest;

class tst_ScreenSystemTab : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    moduletest::FarModules modules;

    static void click(QWidget *w, QPoint at = QPoint())
    {
        QVERIFY(w && w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }

    static void save(QWidget &shown, const QString &name)
    {
        QTest::qWait(200);
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen->grabWindow(0);
        QVERIFY(!shot.isNull());
        const QString file = screenshots::artifactPath(
            QStringLiteral("%1-%2x%3.png").arg(name).arg(screen->size().width()).arg(screen->size().height()));
        QVERIFY(shot.save(file, "PNG"));
        Q_UNUSED(shown)
    }

private slots:
    void operateTheTab()
    {
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        const QString why = modules.setUp(QStringLiteral("10.80.1"), QStringLiteral("mcS0"), QStringLiteral("mcS1"));
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("System tab test skipped: ") + why));
        modules.reset();

        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));

        // The switcher listens on this side of the veth pair.
        sim::SimSwitcher device(sim::SimDeviceModel::make(16, 16));
        QVERIFY(device.listenTcp(0, QHostAddress(QStringLiteral("10.80.1.1"))));
        QStringList messages;
        std::unique_ptr<Ui_Main> owned = apptest::openMainWindow(messages);
        Ui_Main &window = *owned;
        window.setOperatorAccount(OperatorAccount::Administrator);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.link().isModuleRunning());

        // Connect over TCP from the Connect tab, typed and clicked.
        Ui_Uart_Network *connectPage = window.connectionPage();
        const std::pair<const char *, QString> fields[] = {
            {"lineEdit_Ip", QStringLiteral("10.80.1.1")},
            {"lineEdit_Port", QString::number(device.tcpPort())},
            {"lineEdit_SubMask", QStringLiteral("255.255.255.0")},
            {"lineEdit_Gateway", QStringLiteral("10.80.1.254")},
        };
        for (const auto &f : fields) {
            auto *edit = child<QLineEdit>(connectPage, f.first);
            click(edit);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, f.second);
            QCOMPARE(edit->text(), f.second);
        }
        auto *localIps = child<QComboBox>(connectPage, "comboBox_MyIpv4");
        click(localIps); // the list refills as it opens
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QVERIFY(localIps->count() > 0);
        click(child<QPushButton>(connectPage, "pushButton_NetworkConnect"));
        QTRY_COMPARE_WITH_TIMEOUT(record::deviceIdentified, quint8(1), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(connectPage->statusText().contains(QStringLiteral("Sync Matrix Message.")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tcpClientQueues.sendCount(), 0, 20000);

        // The System tab, by a click on its tab.
        QTabWidget *tabs = apptest::tabsOf(window);
        const int tab = window.tabIndexOf(apptest::pageOf<Ui_System>(window));
        QVERIFY(tab >= 0);
        click(tabs->tabBar(), tabs->tabBar()->tabRect(tab).center());
        QCOMPARE(tabs->currentIndex(), tab);

        // Search, then the module's row.
        Ui_System *page = apptest::pageOf<Ui_System>(window);
        click(child<QPushButton>(page, "pushButton_SearchDevice"));
        auto *tree = child<QTreeWidget>(page, "treeWidget_SearchList");
        QTRY_COMPARE(tree->topLevelItemCount(), 2);
        tree->sortItems(0, Qt::AscendingOrder);
        QTreeWidgetItem *rowA = tree->findItems(QStringLiteral("Module-A"), Qt::MatchExactly, 1).value(0);
        QVERIFY(rowA);
        click(tree->viewport(), tree->visualItemRect(rowA).center());
        QTRY_COMPARE(child<QLineEdit>(page, "lineEdit_NM_DeviceName")->text(), QStringLiteral("Module-A"));

        // A board from the keyboard: Down on the board list picks "KeyBoard".
        auto *boards = child<QComboBox>(page, "comboBox_FirmwareVersion");
        boards->setFocus();
        QTest::keyClick(boards, Qt::Key_Down);
        QCOMPARE(boards->currentIndex(), 1);
        QTRY_COMPARE(child<QLineEdit>(page, "lineEdit_FirmwareVersion")->text(), QStringLiteral("2024/01/15-10:30:00"));

        // Alt+C on the page shows the Admin button. Keys go to the active
        // window, as the operator's do.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->setFocus();
        QTest::keyClick(page, Qt::Key_C, Qt::AltModifier);
        auto *adminButton = child<QPushButton>(page, "pushButton_AdminWin");
        QVERIFY(adminButton->isVisible());
        save(window, QStringLiteral("system-tab"));

        click(adminButton);
        QTRY_COMPARE(LinkedWindow::adminDialogs().size(), 1);
        Ui_Admin *admin = LinkedWindow::adminDialogs().at(0);
        QVERIFY(QTest::qWaitForWindowExposed(admin));
        click(child<QPushButton>(admin, "pushButton_SNRead"));
        QTRY_COMPARE(child<QLineEdit>(admin, "lineEdit_SN")->text(), QString::fromLatin1(device.model().serialNumber));
        auto *name = child<QLineEdit>(admin, "lineEdit_DeviceName");
        click(name);
        QTest::keyClicks(name, QStringLiteral("Hall B"));
        // Enter in a field closes nothing.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(admin->isVisible());
        click(child<QPushButton>(admin, "pushButton_DeviceNameWrite"));
        QTRY_COMPARE(device.model().deviceName, QByteArray("Hall B"));
        save(*admin, QStringLiteral("admin-dialog"));

        // What the switcher received from the operator's actions.
        QCOMPARE(device.framesWithCommand(0x96).size(), 1);
        QCOMPARE(payloadOf(device.framesWithCommand(0x96).at(0).bytes), QByteArray::fromHex("800100000000000000"));
        QCOMPARE(device.framesWithCommand(0x47).size(), 2);

        QPointer<Ui_Admin> closing = admin;
        QTest::keyClick(name, Qt::Key_Escape);
        QTRY_VERIFY(!closing);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        // Back on the Connect tab, Disconnect.
        click(tabs->tabBar(), tabs->tabBar()->tabRect(window.tabIndexOf(connectPage)).center());
        click(child<QPushButton>(connectPage, "pushButton_NetworkConnect"));
        QCOMPARE(int(LinkStatus::state()), 0);
        apptest::closeMainWindow(owned);
    }
};

QTEST_MAIN(tst_ScreenSystemTab)
#include "tst_screen_system_tab.moc"
