// A person works the Peripheral and Audio Processor tabs of the main window
// on a real X server (CTest runs it under xvfb-run at 1920 x 1080 and again
// at 1366 x 768), after a synchronisation with a simulated 16 x 16 switcher
// that carries an audio card. Pointer clicks and keys only; the window
// queues its commands as over a TCP link, the simulator takes them and its
// answers go through the window's own receive drain and reply decoder.
// Screenshots of both tabs go to MC_ARTIFACT_DIR, named with the screen size.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowSimKit.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "pages/peripheral/Ui_AudioProcessor.h"
#include "pages/peripheral/Ui_Peripheral.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "SimFrames.h"
#include "SimSwitcher.h"

namespace {

// Frames as the simulated switcher's own tables make them.
using sim::switcherFrame;

} // namespace

class tst_ScreenPeripheralAudio : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    QTemporaryDir home;
    std::unique_ptr<Ui_Main> window;
    std::unique_ptr<sim::SimSwitcher> device;
    QString screenName;
    QList<QByteArray> received; // every frame the simulated switcher took, in order

    // The window's queued commands to the simulator, its answers back through
    // the window's receive drain.
    void pump() { received += apptest::pumpThroughSim(*window, *device); }

    void openTab(QWidget *page)
    {
        QTabBar *bar = apptest::tabsOf(*window)->tabBar();
        const int index = window->tabIndexOf(page);
        QVERIFY(index >= 0);
        apptest::tabsOf(*window)->setCurrentIndex(index); // brings a scrolled-away tab into the bar
        QTest::qWait(50);
        apptest::tabsOf(*window)->setCurrentIndex(0);
        QTest::qWait(50);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QTRY_COMPARE(apptest::tabsOf(*window)->currentIndex(), index);
    }

    // As the operator scrolls to a widget and clicks it.
    void click(QWidget *page, const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget *w = page->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        bringIntoView(page, w);
        // Through the window, as the pointer's click arrives: the widget
        // under the pointer takes it.
        // A box without text is clicked on its indicator.
        const int x = qobject_cast<QCheckBox *>(w) ? 8 : w->width() / 2;
        const QPoint at = w->mapTo(window.get(), QPoint(x, w->height() / 2));
        QWidget *top = window->childAt(at);
        QVERIFY2(w->testAttribute(Qt::WA_TransparentForMouseEvents) || top == w || w->isAncestorOf(top) || (top && top->testAttribute(Qt::WA_TransparentForMouseEvents)),
                 qPrintable(name + " covered by " + (top ? top->objectName() + "/" + top->metaObject()->className() : "nothing")));
        QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, at);
    }

    void bringIntoView(QWidget *page, QWidget *w)
    {
        auto *scroll = qobject_cast<QScrollArea *>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
        // The whole widget, not only a line edit's cursor.
        const QPoint centre = w->mapTo(page, w->rect().center());
        if (scroll)
            scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 4, w->height() / 2 + 4);
        QTest::qWait(10);
        const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QRect inWindow(window->mapToGlobal(QPoint(0, 0)), window->size());
        QVERIFY2(inWindow.contains(at.center()), qPrintable(w->objectName() + " outside the window"));
        if (scroll) {
            const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
            QVERIFY2(view.contains(at.center()), qPrintable(QStringLiteral("%1 at %2,%3 outside the page's view %4,%5 %6x%7")
                .arg(w->objectName()).arg(at.center().x()).arg(at.center().y()).arg(view.x()).arg(view.y())
                .arg(view.width()).arg(view.height())));
        }
    }

    // Opens a combo box's list with a click and chooses an entry with the
    // arrow keys and Enter.
    void pick(QWidget *page, const QString &name, int entry)
    {
        auto *combo = page->findChild<QComboBox *>(name);
        QVERIFY2(combo, qPrintable(name));
        click(page, name);
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < entry; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentIndex(), entry);
    }

    // Clicks into a field, selects what it holds and types over it.
    void type(QWidget *page, const QString &name, const QString &text, bool enter = false)
    {
        click(page, name);
        auto *edit = page->findChild<QLineEdit *>(name);
        QTRY_VERIFY2(edit->hasFocus(), qPrintable(name));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), text);
    }

    // The page scrolled back to its top left corner, then the whole screen.
    void shoot(const QString &tab)
    {
        QWidget *page = apptest::tabsOf(*window)->currentWidget();
        if (auto *scroll = qobject_cast<QScrollArea *>(page)) {
            scroll->horizontalScrollBar()->setValue(0);
            scroll->verticalScrollBar()->setValue(0);
        }
        const QImage shot = screenshots::grabScreenWith(*window);
        QVERIFY(!shot.isNull());
        const QString file = screenshots::artifactPath(QStringLiteral("%1-tab-%2.png").arg(tab, screenName));
        QVERIFY(shot.save(file));
        qInfo("screenshot: %s", qPrintable(file));
    }

private slots:
    void initTestCase()
    {
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        QVERIFY(apptest::prepareScreenHome(home));
        const QSize screen = QGuiApplication::primaryScreen()->size();
        screenName = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());

        window = std::make_unique<Ui_Main>();
        window->applyLanguageTexts(false);

        sim::SimDeviceModel model = sim::SimDeviceModel::make(16, 16);
        model.audioCardIn7Feed.append(15);
        model.audio.matrix[0] = 1;
        model.audio.matrix[6 + 7 * 5] = 1;
        model.audio.inputVolume[0] = -600;
        model.audio.inputPhantom[2] = 1;
        model.audio.inputSensitivity[3] = 4;
        model.audio.outputVolume[1] = 350;
        model.audio.outputMute[4] = 1;
        model.ioInputs = 0x09;
        model.relays = 0x02;
        device = std::make_unique<sim::SimSwitcher>(model);
        tcpClientQueues.open();
        acting.become(LinkState::Tcp);
        const QSet<quint8> sent = apptest::synchroniseWithSim(*window, *device);
        QVERIFY(sent.contains(0x33));
        QCOMPARE(record::deviceState.audioProcessorCount, 1u);
        QVERIFY(window->tabIndexOf(apptest::pageOf<Ui_AudioProcessor>(*window)) >= 0);

        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::qWait(300);
    }

    void cleanupTestCase()
    {
        window.reset();
        acting.become(LinkState::None);
        tcpClientQueues.close();
        record::resetDeviceState();
    }

    void peripheralTab()
    {
        Ui_Peripheral *page = apptest::pageOf<Ui_Peripheral>(*window);
        openTab(page);
        // The synchronisation's reads are shown.
        QVERIFY(page->findChild<QRadioButton *>("IO-IN-High1")->isChecked());
        QVERIFY(page->findChild<QRadioButton *>("IO-IN-Low2")->isChecked());
        QVERIFY(page->findChild<QRadioButton *>("IO-IN-High4")->isChecked());
        QVERIFY(page->findChild<QRadioButton *>("Relay-High2")->isChecked());
        // The input states only show: a click changes nothing.
        click(page, "IO-IN-High2");
        QVERIFY(!page->findChild<QRadioButton *>("IO-IN-High2")->isChecked());

        received.clear();
        for (const char *name : {"IO-OUT-High2", "IO-OUT-Low1", "IO-OUT-High4", "IO-OUT-Low3"})
            click(page, name);
        click(page, "IO-OUT-Write");
        click(page, "Relay-High1");
        click(page, "Relay-Write");
        pump();
        QCOMPARE(received, (QList<QByteArray>{switcherFrame(0x33, QByteArray::fromHex("0000020a")),
                                              switcherFrame(0x33, QByteArray::fromHex("00000303"))}));
        QCOMPARE(int(device->model().ioOutputs), 0x0A);
        QCOMPARE(int(device->model().relays), 0x03);

        // Three command lines: the count chosen from its list.
        pick(page, "lineCountCombo", 2);
        QCOMPARE(page->lineCount(), 3);
        type(page, "Peripheral-CmdLine0", "PWR ON\\r");
        type(page, "Peripheral-CmdLine1", "7B 7B 01");
        click(page, "Peripheral-HEX1");
        pick(page, "Peripheral-Peripheral2", 2); // Output
        pick(page, "Peripheral-Port2", 2);       // port 3
        type(page, "Peripheral-CmdLine2", "L3");
        const char *orders[] = {"2", "1", "3"};
        for (int i = 0; i < 3; ++i) {
            type(page, QString("Peripheral-Order%1").arg(i), orders[i]);
            type(page, QString("Peripheral-Delay%1").arg(i), "80");
        }
        // Tab moves on from a field as on any form.
        auto *order0 = page->findChild<QLineEdit *>("Peripheral-Order0");
        order0->setFocus();
        QTest::keyClick(order0, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), page->findChild<QWidget *>("Peripheral-Delay0"));

        // One line by its own button.
        received.clear();
        click(page, "Peripheral-SingleSend1");
        pump();
        QCOMPARE(received, QList<QByteArray>{switcherFrame(0x33, QByteArray::fromHex("000000047b7b01"))});
        QCOMPARE(device->model().serialLines.last().data, QByteArray::fromHex("047b7b01"));

        // The group, in Order: line 2, line 1, line 3.
        received.clear();
        const int before = device->model().serialLines.size();
        click(page, "Peripheral-GroupSend0");
        QTimer pumping;
        connect(&pumping, &QTimer::timeout, this, [this] { pump(); });
        pumping.start(10);
        QTRY_COMPARE_WITH_TIMEOUT(device->model().serialLines.size(), before + 3, 5000);
        pumping.stop();
        const auto lines = device->model().serialLines.mid(before);
        QCOMPARE(lines.at(0).data, QByteArray::fromHex("047b7b01"));
        QCOMPARE(lines.at(1).data, QByteArray("\x04PWR ON\r"));
        QCOMPARE(lines.at(2).data, QByteArray("\x04L3"));
        QCOMPARE(int(lines.at(2).port), 2);
        QCOMPARE(int(lines.at(2).destination), 0x02);

        // The note editor: Edit, type, Enter.
        click(page, "Peripheral-Edit0");
        auto *note = page->findChild<QLineEdit *>("noteEdit");
        QTRY_VERIFY(note->isVisible());
        QTRY_VERIFY(note->hasFocus());
        QTest::keyClick(note, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(note, "Projector");
        QTest::keyClick(note, Qt::Key_Return);
        QVERIFY(!note->isVisible());
        QCOMPARE(page->findChild<QPushButton *>("Peripheral-SingleSend0")->text(), QString("Projector"));
        QTest::qWait(150);
        pump();
        shoot("peripheral");
    }

    void audioTab()
    {
        Ui_AudioProcessor *page = apptest::pageOf<Ui_AudioProcessor>(*window);
        openTab(page);
        // The synchronisation read the card.
        QVERIFY(page->findChild<QPushButton *>("MatrixButton-0")->isFlat());
        QVERIFY(page->findChild<QPushButton *>("MatrixButton-41")->isFlat());
        QCOMPARE(page->findChild<QLineEdit *>("lineEdit_Volume-I0")->text(), QString("-6.0"));
        QVERIFY(page->findChild<QPushButton *>("Phantom-I2")->isFlat());
        QCOMPARE(page->findChild<QComboBox *>("Sensitivity-I3")->currentText(), QString("24dB"));
        QCOMPARE(page->findChild<QSlider *>("slider_Volume-O1")->value(), 3);
        QVERIFY(page->findChild<QPushButton *>("Mute-O4")->isFlat());

        received.clear();
        click(page, "MatrixButton-8");
        QVERIFY(!page->findChild<QPushButton *>("MatrixButton-8")->isFlat()); // until the card answers
        pump();
        QVERIFY(page->findChild<QPushButton *>("MatrixButton-8")->isFlat());
        click(page, "Mute-I1");
        click(page, "Phantom-I5");
        pick(page, "Sensitivity-I6", 7);
        type(page, "lineEdit_Volume-I3", "-12.5", true);
        type(page, "lineEdit_Volume-O2", "12", true);
        click(page, "Mute-O0");
        pump();
        QCOMPARE(received, (QList<QByteArray>{
            QByteArray::fromHex("b3210000a600010001010100"), QByteArray::fromHex("b32100002b01020001000100"),
            QByteArray::fromHex("b32100002b01040005000100"), QByteArray::fromHex("b32100002b01030006000700"),
            QByteArray::fromHex("b32100002b01010003001efb"), QByteArray::fromHex("b3210000270101000200b004"),
            QByteArray::fromHex("b32100002701020000000100")}));
        QVERIFY(page->findChild<QPushButton *>("Mute-I1")->isFlat());
        QVERIFY(page->findChild<QPushButton *>("Phantom-I5")->isFlat());
        QCOMPARE(page->findChild<QSlider *>("slider_Volume-I3")->value(), -12);
        QCOMPARE(page->findChild<QSlider *>("slider_Volume-O2")->value(), 12);
        QVERIFY(page->findChild<QPushButton *>("Mute-O0")->isFlat());
        QCOMPARE(int(device->model().audio.inputVolume[3]), -1250);

        // A typed volume out of range sends nothing.
        received.clear();
        type(page, "lineEdit_Volume-I4", "13", true);
        pump();
        QVERIFY(received.isEmpty());

        // A preset saved under a new name, confirmed in the question box.
        type(page, "presetName", "Concert");
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Yes);
        pick(page, "savePreset", 2);
        QTRY_COMPARE(boxes.boxes().size(), 1);
        pump();
        QCOMPARE(received, QList<QByteArray>{QByteArray::fromHex("b31500000200")});
        QCOMPARE(page->findChild<QComboBox *>("loadPreset")->itemText(2), QString("Concert"));
        // Without a window manager nothing hands the focus back once the box
        // is gone; a person would click the window.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        // Rename an input with a double-click and Enter.
        auto *name = page->findChild<QWidget *>("matrixInputName-1");
        bringIntoView(page, name);
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           name->mapTo(window.get(), QPoint(name->width() / 2, name->height() / 2)));
        auto *edit = page->findChild<QLineEdit *>("renameEdit");
        QTRY_VERIFY(edit->isVisible());
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, "Podium");
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!edit->isVisible());
        QCOMPARE(name->property("text").toString(), QString("Podium"));

        shoot("audio-processor");
    }
};

QTEST_MAIN(tst_ScreenPeripheralAudio)
#include "tst_screen_peripheral_audio.moc"
