// A person works the command lines of the Peripheral tab on a real X server
// (Xvfb) with the real pointer and keyboard (xdotool), first against a
// simulated 16 x 16 switcher, then against an 8 x 8 one: the port lists
// follow the device, a line that names a port the 8 x 8 device lacks is
// marked and never sent (least of all to every port), "All" goes through an
// export and an import, the "All" entries take a language switch, and Loop
// Send is ticked only while a loop runs.
//
// The main window queues its commands as over a TCP link; the simulator's
// answers go through the window's own receive drain and reply decoder. CTest
// runs it under xvfb-run; elsewhere it is skipped.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/WindowSimKit.h"
#include "tests/support/XPointer.h"

#include "core/UiTexts.h"
#include "app/Ui_Main.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "pages/peripheral/Ui_Peripheral.h"

#include "SimFrames.h"
#include "SimSwitcher.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QtTest>

using namespace xpointer;

class tst_ScreenPeripheralLines : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    QTemporaryDir home;
    std::unique_ptr<Ui_Main> window;
    std::unique_ptr<sim::SimSwitcher> device;
    Ui_Peripheral *page = nullptr;
    QList<QByteArray> received; // the peripheral frames (0x33) the simulator took, in order

    void pump()
    {
        for (const QByteArray &f : apptest::pumpThroughSim(*window, *device))
            if (quint8(f.at(2)) == 0x33 && quint8(f.at(6)) == 0x00) // command lines: function 0
                received.append(f);
    }

    // A new link, to a device of inputs x outputs that identifies itself.
    void connectTo(int inputs, int outputs)
    {
        // The link ends as SwitcherLink::closeLink ends it: no record of the
        // old device is left.
        acting.become(LinkState::None);
        record::resetDeviceState();
        acting.become(LinkState::Tcp);
        device = std::make_unique<sim::SimSwitcher>(sim::SimDeviceModel::make(inputs, outputs));
        apptest::synchroniseWithSim(*window, *device);
        received.clear();
    }

    template <class W>
    W *part(const QString &name) const
    {
        W *w = page->findChild<W *>(name);
        if (!w)
            qWarning("no widget %s", qPrintable(name));
        return w;
    }

    // Scrolled into the page's view, then clicked with the pointer.
    bool clickPart(const QString &name)
    {
        QWidget *w = part<QWidget>(name);
        if (!w)
            return false;
        if (auto *scroll = qobject_cast<QScrollArea *>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr)) {
            const QPoint centre = w->mapTo(page, w->rect().center());
            scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 4, w->height() / 2 + 4);
        }
        QTest::qWait(20);
        return click(w, qobject_cast<QCheckBox *>(w) ? QPoint(8, w->height() / 2) : w->rect().center());
    }

    // The list opened with the pointer, the entry chosen with the keys.
    bool pick(const QString &name, int entry)
    {
        auto *combo = part<QComboBox>(name);
        if (!combo || !clickPart(name)
            || !QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, mctest::kTryBoundMs))
            return false;
        QStringList names{QStringLiteral("Home")};
        for (int i = 0; i < entry; ++i)
            names << QStringLiteral("Down");
        names << QStringLiteral("Return");
        return keys(names) && QTest::qWaitFor([combo] { return !combo->view()->isVisible(); }, mctest::kTryBoundMs)
            && combo->currentIndex() == entry;
    }

    bool typeInto(const QString &name, const QString &text)
    {
        auto *edit = part<QLineEdit>(name);
        return edit && clickPart(name) && QTest::qWaitFor([edit] { return edit->hasFocus(); }, mctest::kTryBoundMs)
            && keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})
            && xdo({QStringLiteral("type"), text})
            && QTest::qWaitFor([edit, text] { return edit->text() == text; }, mctest::kTryBoundMs);
    }

    QComboBox *portList(int row) const { return part<QComboBox>(QStringLiteral("Peripheral-Port%1").arg(row)); }

    static QList<int> portBytes(const QList<QByteArray> &frames)
    {
        QList<int> out;
        for (const QByteArray &f : frames)
            out << quint8(f.at(4));
        return out;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void portListsFollowTheDevice();
    void loopSendTickShowsTheLoop();
};

void tst_ScreenPeripheralLines::initTestCase()
{
    const QString missing = missingScreen();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(apptest::openStyledHome(home));
    window = apptest::showMainWindow(QRect(0, 0, 1920, 1080));
    QVERIFY(window);
    page = apptest::pageOf<Ui_Peripheral>(*window);
    QVERIFY(page);
    connectTo(16, 16);
    QVERIFY(clickTab(apptest::tabsOf(*window), window->tabIndexOf(page)));
}

void tst_ScreenPeripheralLines::cleanupTestCase()
{
    window.reset();
    device.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

void tst_ScreenPeripheralLines::portListsFollowTheDevice()
{
    // Three lines on the 16 x 16 device: Input 12, Input All, Output 3.
    QVERIFY(pick(QStringLiteral("lineCountCombo"), 2));
    QCOMPARE(page->lineCount(), 3);
    const int types[] = {1, 1, 2}, ports[] = {11, 16, 2};
    for (int row = 0; row < 3; ++row) {
        QVERIFY(pick(QStringLiteral("Peripheral-Peripheral%1").arg(row), types[row]));
        QVERIFY(pick(QStringLiteral("Peripheral-Port%1").arg(row), ports[row]));
        QVERIFY(typeInto(QStringLiteral("Peripheral-CmdLine%1").arg(row), QStringLiteral("L%1").arg(row + 1)));
    }
    QCOMPARE(portList(0)->currentText(), QStringLiteral("12"));
    QCOMPARE(portList(1)->currentText(), S_All);
    for (int row = 0; row < 3; ++row)
        QVERIFY(clickPart(QStringLiteral("Peripheral-SingleSend%1").arg(row)));
    pump();
    QCOMPARE(portBytes(received), (QList<int>{0x0B, 0xFF, 0x02}));

    // The 8 x 8 device: the lists offer its ports; Input 12 stays named,
    // marked as not on the device.
    connectTo(8, 8);
    QCOMPARE(portList(0)->count(), 10); // 1 .. 8, All, 12
    QCOMPARE(portList(0)->currentText(), QStringLiteral("12"));
    QCOMPARE(portList(0)->property("portOnDevice").toBool(), false);
    QCOMPARE(portList(0)->toolTip(), SMSG_PortNotOnDevice);
    QCOMPARE(portList(1)->count(), 9);
    QCOMPARE(portList(1)->currentText(), S_All);
    QCOMPARE(portList(2)->count(), 9);
    QCOMPARE(portList(2)->currentText(), QStringLiteral("3"));
    QCOMPARE(portList(2)->property("portOnDevice").toBool(), true);

    // Its own Send: a box says why, nothing leaves.
    {
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        QVERIFY(clickPart(QStringLiteral("Peripheral-SingleSend0")));
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_PortNotOnDevice);
        QTRY_VERIFY(!MessageBoxDriver::openBox());
    }
    pump();
    QCOMPARE(received, QList<QByteArray>());
    // The group: line 1 passed over, lines 2 and 3 sent.
    for (int row = 0; row < 3; ++row)
        QVERIFY(typeInto(QStringLiteral("Peripheral-Delay%1").arg(row), QStringLiteral("0")));
    QVERIFY(clickPart(QStringLiteral("Peripheral-GroupSend0")));
    QTRY_VERIFY(([this] { pump(); return received.size() >= 2; }()));
    QCOMPARE(portBytes(received), (QList<int>{0xFF, 0x02}));
    QCOMPARE(received.at(0).mid(8, 2), QByteArray("L2"));

    // Another port chosen: the mark and the lacking entry go.
    QVERIFY(pick(QStringLiteral("Peripheral-Port0"), 4));
    QCOMPARE(portList(0)->currentText(), QStringLiteral("5"));
    QCOMPARE(portList(0)->count(), 9);
    QCOMPARE(portList(0)->property("portOnDevice").toBool(), true);
    QVERIFY(portList(0)->toolTip().isEmpty());

    // Export: "All" is the 8 x 8 device's port count + 1; the import of
    // that file gives "All" back.
    const QString file = home.filePath(QStringLiteral("lines.txt"));
    {
        FileDialogDriver dialogs;
        dialogs.queuePath(file);
        QVERIFY(clickPart(QStringLiteral("exportButton")));
        QTRY_VERIFY(QFile::exists(file));
    }
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY2(text.contains("Peripheral=2\r\nPort=5\r\n"), text.constData());
    QVERIFY2(text.contains("Peripheral=2\r\nPort=9\r\n"), text.constData());
    QVERIFY2(text.contains("Peripheral=3\r\nPort=3\r\n"), text.constData());
    QVERIFY(pick(QStringLiteral("Peripheral-Port1"), 0));
    {
        FileDialogDriver dialogs;
        MessageBoxDriver boxes;
        dialogs.queuePath(file);
        QVERIFY(clickPart(QStringLiteral("importButton")));
        QTRY_COMPARE(portList(1)->currentText(), S_All);
        QCOMPARE(boxes.boxes().size(), 0);
    }
    QCOMPARE(portList(0)->currentText(), QStringLiteral("5"));
    QCOMPARE(portList(2)->currentText(), QStringLiteral("3"));

    // The "All" entries in Chinese after the language switch, chosen with
    // the pointer; then back to English.
    QComboBox *language = apptest::languageComboOf(*window);
    QVERIFY(language);
    for (int entry : {1, 0}) {
        QVERIFY(click(language));
        QTRY_VERIFY(language->view()->isVisible());
        QVERIFY(keys({entry == 1 ? QStringLiteral("Down") : QStringLiteral("Up"), QStringLiteral("Return")}));
        QTRY_COMPARE(language->currentIndex(), entry);
        pump();
        const QString all = entry == 1 ? QString::fromUtf8("全部") : QStringLiteral("All");
        QTRY_COMPARE(S_All, all);
        QCOMPARE(portList(1)->currentText(), all);
        QCOMPARE(portList(0)->itemText(portList(0)->count() - 1), all);
    }
    received.clear();
}

void tst_ScreenPeripheralLines::loopSendTickShowsTheLoop()
{
    QVERIFY(typeInto(QStringLiteral("Peripheral-Delay0"), QStringLiteral("200")));
    auto *loop = part<QCheckBox>(QStringLiteral("loopSend"));
    QVERIFY(clickPart(QStringLiteral("loopSend")));
    QTRY_VERIFY(loop->isChecked());
    QTRY_VERIFY(([this] { pump(); return received.size() >= 3; }()));

    // A new line count rebuilds the rows: the loop ends, and the tick with it.
    QVERIFY(pick(QStringLiteral("lineCountCombo"), 1));
    QCOMPARE(page->lineCount(), 2);
    QVERIFY(!loop->isChecked());
    pump();
    received.clear();
    auto *timer = page->findChild<QTimer *>(QStringLiteral("groupSendTimer"));
    QVERIFY(!timer->isActive());

    // A loop over lines that all stay empty ends at once, unticked.
    QVERIFY(clickPart(QStringLiteral("loopSend")));
    QTRY_VERIFY(!timer->isActive());
    QTRY_VERIFY(!loop->isChecked());
    pump();
    QCOMPARE(received, QList<QByteArray>());
}

QTEST_MAIN(tst_ScreenPeripheralLines)
#include "tst_screen_peripheral_lines.moc"
