// A person works on the Signal Config tab of the main window on a real X
// server (Xvfb, 1920 x 1080): the device is a simulated 40 x 40 switcher with
// boards of every kind; the pointer and the keyboard are the X server's own
// (xdotool), the widgets are found with findChild and mapToGlobal. The test
// checks the frames the simulated switcher received and leaves pictures of
// the tab and of the More dialog at 1920 x 1080 and 1366 x 768 in
// MC_ARTIFACT_DIR.
//
// The main window queues its commands as over a TCP link; the simulator's
// answers go onto the link's receive list and through the window's own
// receive drain and reply decoder. CTest runs it under xvfb-run; elsewhere it
// is skipped.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/WindowParts.h"
#include "SignalTestKit.h"

#include "tests/support/WindowSimKit.h"
#include "tests/support/Screenshots.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "pages/matrix/Ui_More.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace signaltest;

namespace {

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A real click of the X server's pointer at a point of the screen.
bool clickAt(const QPoint &global)
{
    // "--sync" waits for the pointer to move: not when it is there already.
    const bool there = QCursor::pos() == global
        || xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    const bool ok = there && xdotool({"click", "1"});
    QTest::qWait(200);
    return ok;
}

bool click(QWidget *w)
{
    return w && clickAt(w->mapToGlobal(w->rect().center()));
}

// Keys as xdotool names them ("Down", "Return", "Tab", "Escape").
bool keys(const QStringList &names)
{
    QStringList args{"key", "--delay", "60"};
    args << names;
    const bool ok = xdotool(args);
    QTest::qWait(200);
    return ok;
}

bool type(const QString &text)
{
    const bool ok = xdotool({"type", "--delay", "60", text});
    QTest::qWait(200);
    return ok;
}

// Opens a list box with the pointer and picks an entry with the pointer.
bool pick(QComboBox *box, int index)
{
    if (!click(box))
        return false;
    QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, mctest::kTryBoundMs))
        return false;
    const QRect item = view->visualRect(view->model()->index(index, 0));
    return clickAt(view->viewport()->mapToGlobal(item.center()));
}

Ui_More *openMoreDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *more = qobject_cast<Ui_More *>(w))
            return more;
    }
    return nullptr;
}

bool save(const QImage &image, const QString &name)
{
    const QString file = screenshots::artifactPath(name);
    qInfo("screenshot: %s", qPrintable(file));
    return !image.isNull() && image.save(file, "PNG");
}

} // namespace

class tst_SignalTabScreen : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void operateTheSignalTab();

private:
    QList<QByteArray> pump(Ui_Main &window);

    sim::SimSwitcher device;
};

QList<QByteArray> tst_SignalTabScreen::pump(Ui_Main &window)
{
    return apptest::pumpThroughSim(window, device);
}

void tst_SignalTabScreen::operateTheSignalTab()
{
    if (!screenshots::onXServer())
        QSKIP("needs an X server (CTest runs this test under xvfb-run)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is missing (scripts/deps installs it)");

    QTemporaryDir home;
    QVERIFY(apptest::prepareScreenHome(home));

    Ui_Main window;
    window.applyLanguageTexts(true);
    Ui_SignalConfig *page = apptest::pageOf<Ui_SignalConfig>(window);
    auto *tabs = window.findChild<QTabWidget *>();
    QVERIFY(tabs);
    // The tab holding the page (the page may sit inside a scrolling frame).
    int tab = -1;
    for (int i = 0; i < tabs->count() && tab < 0; ++i) {
        if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page))
            tab = i;
    }
    QVERIFY(tab > 0);

    // A 40 x 40 device with boards of every kind; output 2 carries the
    // multiview flag (its format cannot be changed) but heads no group.
    sim::SimDeviceModel model = mixedModel(40, 40);
    model.outputPorts[1].flags = 0x02;
    device.setModel(model);
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    cmdIdentifyDevice();
    const QList<QByteArray> synced = pump(window);
    QVERIFY(synced.contains(frame(0x7F, bytes({39, 0x80}))));
    QCOMPARE(record::deviceState.inputCount, 40u);

    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    window.raise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);

    // The tab is chosen with the pointer.
    QTabBar *bar = tabs->tabBar();
    QVERIFY(clickAt(bar->mapToGlobal(bar->tabRect(tab).center())));
    QTRY_COMPARE(tabs->currentIndex(), tab);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const auto cellOf = [page](const char *prefix, int row) {
        return page->findChild<QWidget *>(QLatin1String(prefix) + QString::number(row));
    };

    // An output format picked from its list.
    auto *format = static_cast<QComboBox *>(cellOf("SignalConfig-OutputFormat-O", 3));
    QCOMPARE(format->currentText(), QString("AUTO"));
    QVERIFY(!cellOf("SignalConfig-OutputFormat-O", 1)->isEnabled());
    QVERIFY(pick(format, 5));
    QCOMPARE(pump(window), QList<QByteArray>{frame(0xB1, bytes({3, 0, 5}))});
    QCOMPARE(format->currentText(), QString("1600x1200p60"));

    // A kind-4 input's type changed with the keyboard: its list opened and
    // closed with the pointer and Escape, then Down.
    auto *type4 = static_cast<QComboBox *>(cellOf("SignalConfig-InputType-I", 4));
    QCOMPARE(type4->currentText(), QString("VGA"));
    QVERIFY(click(type4));
    QVERIFY(keys({"Escape"}));
    QTRY_VERIFY(!type4->view()->isVisible());
    QVERIFY(keys({"Down"}));
    QCOMPARE(pump(window), (QList<QByteArray>{frame(0xB0, bytes({4, 0x60, 5, 0})), frame(0x7F, bytes({4, 0xC0}))}));
    QCOMPARE(type4->currentText(), QString("YPbPr"));
    QCOMPARE(static_cast<QComboBox *>(cellOf("SignalConfig-AudioSelect-I", 4))->currentText(), QString("L/R"));

    // Binding inputs 1 and 2, muting output 1.
    QVERIFY(click(cellOf("SignalConfig-Bind-I", 0)));
    QVERIFY(static_cast<QCheckBox *>(cellOf("SignalConfig-Bind-I", 1))->isChecked());
    QCOMPARE(pump(window), QList<QByteArray>{frame(0x45, bytes({0, 0x70, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0}))});
    QVERIFY(click(cellOf("SignalConfig-AudioMute-O", 0)));
    QCOMPARE(pump(window), QList<QByteArray>{frame(0x49, bytes({0, 0x30, 5, 1}))});
    QVERIFY(static_cast<QCheckBox *>(cellOf("SignalConfig-AudioMute-O", 0))->isChecked());

    // Paging the inputs to their last page and reading a port there.
    auto *inputDown = page->findChild<QPushButton *>("inputDown");
    QVERIFY(inputDown->isVisible());
    QVERIFY(click(inputDown));
    QVERIFY(click(inputDown));
    QVERIFY(click(inputDown));
    QCOMPARE(page->inputPage(), 2u);
    QCOMPARE(static_cast<QLabel *>(cellOf("SignalConfig-Port-I", 7))->text(), QString("40"));
    QVERIFY(!cellOf("SignalConfig-Port-I", 8)->isVisible());
    QVERIFY(click(cellOf("SignalConfig-Read-I", 7)));
    QCOMPARE(pump(window), QList<QByteArray>{frame(0x7F, bytes({39, 0xC0}))});
    QVERIFY(click(page->findChild<QPushButton *>("inputUp")));
    QVERIFY(click(page->findChild<QPushButton *>("inputUp")));
    QCOMPARE(page->inputPage(), 0u);

    QVERIFY(save(screenshots::grabScreenWith(window), QStringLiteral("signal-tab-1920x1080.png")));

    // The More dialog: opened with the pointer, a resolution typed, Tab,
    // Enter writes it, a test pattern picked.
    QVERIFY(click(page->findChild<QPushButton *>("moreButton")));
    QPointer<Ui_More> more;
    QTRY_VERIFY(!(more = openMoreDialog()).isNull());
    QVERIFY(QTest::qWaitForWindowExposed(more.data()));
    QCOMPARE(pump(window).size(), 7); // switches, rotation, resolution, mode of output 5's group
    QCOMPARE(more->geometry().topLeft(), QPoint((1920 - 382) / 2, (1080 - 552) / 2));
    auto *width = more->findChild<QLineEdit *>("widthEdit");
    QCOMPARE(width->text(), QString("1920"));
    QVERIFY(clickAt(width->mapToGlobal(width->rect().center())));
    QVERIFY(keys({"ctrl+a"}));
    QVERIFY(type("1600"));
    QVERIFY(keys({"Tab", "ctrl+a"}));
    QVERIFY(type("900"));
    QVERIFY(keys({"Return"}));
    QCOMPARE(pump(window), QList<QByteArray>{frame(0xA4, bytes({0, 0x00, 0x06, 0x40, 0x03, 0x84}))});
    QVERIFY(more && more->isVisible()); // Enter never closes the dialog
    QVERIFY(pick(more->findChild<QComboBox *>("patternBox"), 3));
    QCOMPARE(pump(window), QList<QByteArray>{frame(0xD8, bytes({0, 1, 2}))});
    QVERIFY(click(more->findChild<QPushButton *>("irOff")));
    QCOMPARE(pump(window), QList<QByteArray>{frame(0x49, bytes({0, 0x20, 4, 0}))});
    QVERIFY(more->findChild<QPushButton *>("irOff")->isFlat());

    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QVERIFY(save(shot, QStringLiteral("more-dialog-1920x1080.png")));

    // The same at 1366 x 768: the window at that size, the dialog where the
    // centring puts it on such a screen.
    window.setGeometry(0, 0, 1366, 768);
    more->move((1366 - more->width()) / 2, (768 - more->height()) / 2);
    QTest::qWait(400);
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(0, 0, 1366, 768);
    QVERIFY(save(shot, QStringLiteral("more-dialog-1366x768.png")));

    // Escape closes the dialog; nothing is sent.
    more->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(more.data()));
    QVERIFY(keys({"Escape"}));
    QTRY_VERIFY(more.isNull());
    QCOMPARE(pump(window), QList<QByteArray>{});

    window.raise();
    QTest::qWait(300);
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(0, 0, 1366, 768);
    QVERIFY(save(shot, QStringLiteral("signal-tab-1366x768.png")));
    // Every row of the tab fits the smaller screen.
    const QPoint lastCell = cellOf("SignalConfig-Read-O", 15)->mapTo(&window, QPoint(50, 26));
    QVERIFY(lastCell.x() <= 1366 && lastCell.y() <= 768);

    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

QTEST_MAIN(tst_SignalTabScreen)
#include "tst_screen_signal_tab.moc"
