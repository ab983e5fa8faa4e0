// A person works the OSD tab of the main window on a real X server (Xvfb,
// 1920 x 1080) with the real pointer and keyboard (xdotool). A switcher
// without OSD leaves no OSD tab; one with OSD brings it back. The operator
// opens the port list and closes it with Escape (nothing picked), picks
// output 3, reads its label, opens the list again and closes it (still
// output 3), types a new text and writes it, pastes a character GBK lacks and
// is refused, changes the attributes by keyboard and writes them, writes them
// to every output after a YES, and jumps to the input that feeds the output.
// The frames the simulated switcher received and what it stored are checked
// after each step; pictures at 1920 x 1080 and 1366 x 768 go to
// MC_ARTIFACT_DIR.
//
// The main window queues its commands as over a TCP link; the simulator's
// answers go onto the link's receive list and through the window's own
// receive drain and reply decoder. CTest runs it under xvfb-run; elsewhere
// it is skipped.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowSimKit.h"
#include "tests/support/XPointer.h"

#include "core/UiTexts.h"
#include "core/ui/UiLayout.h"
#include "pages/wall/Ui_OSD.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

namespace {

QByteArray gbk(const QString &text) { return QTextCodec::codecForName("GBK")->fromUnicode(text); }

// The frames of a list with one command code.
QList<QByteArray> withCode(const QList<QByteArray> &frames, quint8 code)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames)
        if (f.size() > 2 && quint8(f.at(2)) == code)
            out << f;
    return out;
}

using xpointer::click;
using xpointer::keys;

bool type(const QString &text)
{
    return xpointer::xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

} // namespace

class tst_OsdScreen : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    std::unique_ptr<Ui_Main> window;
    std::unique_ptr<sim::SimSwitcher> device;
    Ui_OSD *page = nullptr;
    QStringList boxTexts; // every message box seen, in order
    QString boxButton;    // the button the next box gets clicked

    template <class T> T *child(const char *name) { return page->findChild<T *>(QLatin1String(name)); }

    // A box runs its own event loop inside the click that opened it; this
    // timer keeps running in that loop, notes the box's text and clicks the
    // chosen button with the pointer.
    void watchBoxes(QTimer &timer)
    {
        timer.setInterval(100);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() != boxButton)
                    continue;
                box->setProperty("answered", true);
                boxTexts << box->text();
                // No settling wait: this runs inside the box's own event loop.
                xpointer::xdo(xpointer::at(b->mapToGlobal(b->rect().center())) << QStringLiteral("click") << QStringLiteral("1"));
                return;
            }
        });
        timer.start();
    }
    // Picks list entry `entry` of a closed combo box with the pointer and
    // the arrow keys.
    bool pickEntry(QComboBox *box, int entry)
    {
        if (!click(box))
            return false;
        if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }, mctest::kTryBoundMs))
            return false;
        const int from = box->currentIndex();
        QStringList steps;
        if (from < 0) {
            steps << QStringLiteral("Home");
            for (int i = 0; i < entry; ++i)
                steps << QStringLiteral("Down");
        } else {
            for (int i = from; i < entry; ++i)
                steps << QStringLiteral("Down");
            for (int i = entry; i < from; ++i)
                steps << QStringLiteral("Up");
        }
        steps << QStringLiteral("Return");
        if (!keys(steps))
            return false;
        return QTest::qWaitFor([box] { return !box->view()->isVisible(); }, mctest::kTryBoundMs) && box->currentIndex() == entry;
    }
    QList<QByteArray> pump() { return apptest::pumpThroughSim(*window, *device); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void workTheOsdTab();
};

void tst_OsdScreen::initTestCase()
{
    const QString missing = xpointer::missingScreen();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void tst_OsdScreen::cleanupTestCase()
{
    window.reset();
    device.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

void tst_OsdScreen::workTheOsdTab()
{
    QTemporaryDir home;
    QVERIFY(apptest::openStyledHome(home));
    window = std::make_unique<Ui_Main>();
    window->applyLanguageTexts(true);
    page = apptest::pageOf<Ui_OSD>(*window);
    window->setGeometry(0, 0, 1920, 1080);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *tabs = window->findChild<QTabWidget *>();
    QVERIFY(tabs);
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);

    // A switcher without OSD: no OSD tab.
    sim::SimDeviceModel model = sim::SimDeviceModel::make(8, 8);
    model.capabilities[0] = 1;
    device = std::make_unique<sim::SimSwitcher>(model);
    cmdIdentifyDevice();
    pump();
    QCOMPARE(window->tabIndexOf(page), -1);

    // The same link to a switcher with OSD on outputs 1..6; output 3 shows
    // input 5 and holds a label.
    record::resetDeviceState();
    model.capabilities[0] = 0;
    for (int o = 0; o < 6; ++o)
        model.outputPorts[o].flags = 0x01;
    model.routes[2] = 4;
    model.osdOutputs[2].text = gbk(QString::fromUtf8("三号 Hall"));
    model.osdOutputs[2].attributes = QByteArray::fromHex("01030201000100010200000000");
    model.osdInputs[4].text = gbk(QString::fromUtf8("输入五"));
    device->setModel(model);
    cmdIdentifyDevice();
    pump();
    const int tab = window->tabIndexOf(page);
    QVERIFY(tab >= 0);
    QCOMPARE(tab, tabs->count() - 1); // appended as the last tab
    QVERIFY(xpointer::clickTab(tabs, tab));

    auto *portBox = child<MyComboBox>("portBox");
    auto *content = child<QGroupBox>("contentGroup");
    auto *text = child<QPlainTextEdit>("textEdit");
    QVERIFY(portBox && content && text);
    QVERIFY(!content->isVisible());

    // The list opened and closed with Escape: filled, nothing picked, nothing sent.
    QVERIFY(click(portBox));
    QTRY_VERIFY(portBox->view()->isVisible());
    QCOMPARE(portBox->count(), 16);
    QVERIFY(keys({"Escape"}));
    QTRY_VERIFY(!portBox->view()->isVisible());
    QVERIFY(!page->portPicked());
    QVERIFY(!content->isVisible());
    QCOMPARE(pump(), QList<QByteArray>());

    // Output 3, picked: its text and attributes are read and shown.
    QVERIFY(pickEntry(portBox, 2));
    QCOMPARE(portBox->currentText(), S_OutputName[2]);
    // The frames as the byte tables give them: text read, attribute read.
    QList<QByteArray> sent = pump();
    QCOMPARE(sent, (QList<QByteArray>{QByteArray::fromHex("7b7b8800020281fd7d7d"),
                                      QByteArray::fromHex("7b7b89100281ff000000000000000000000000000b7d7d")}));
    QTRY_COMPARE(text->toPlainText(), QString::fromUtf8("三号 Hall"));
    QVERIFY(content->isVisible());
    QCOMPARE(child<QComboBox>("statusBox")->currentIndex(), 1);
    QCOMPARE(child<QSlider>("transparencySlider")->value(), 3);
    QVERIFY(child<QPushButton>("jumpButton")->isVisible());

    // Opened again and closed: still output 3, and the Write goes there.
    QVERIFY(click(portBox));
    QTRY_VERIFY(portBox->view()->isVisible());
    QCOMPARE(portBox->currentIndex(), 2);
    QVERIFY(keys({"Escape"}));
    QTRY_VERIFY(!portBox->view()->isVisible());
    QCOMPARE(portBox->currentText(), S_OutputName[2]);
    QCOMPARE(page->currentPort(), 2u);
    QVERIFY(click(text));
    QVERIFY(keys({"ctrl+a", "BackSpace"}));
    QVERIFY(type(QStringLiteral("Hall 3 welcome")));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("Hall 3 welcome"));
    QVERIFY(click(child<QPushButton>("textWrite")));
    sent = pump();
    QCOMPARE(withCode(sent, 0x88).size(), 1);
    QCOMPARE(sent.at(0).mid(5, 2).toHex(), QByteArray("0201")); // output 3
    QCOMPARE(device->model().osdOutputs[2].text, QByteArray("Hall 3 welcome"));
    QCOMPARE(device->model().osdOutputs[0].text, QByteArray());

    // A character GBK lacks: refused with a message, nothing sent.
    QTimer boxWatch;
    watchBoxes(boxWatch);
    boxButton = QStringLiteral("OK");
    QVERIFY(click(text));
    QVERIFY(keys({"ctrl+End"}));
    // Pasted, as text from elsewhere comes: the keyboard map has no such key.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(" 한"));
    QVERIFY(keys({"ctrl+v"}));
    QTRY_VERIFY2(text->toPlainText().endsWith(QString::fromUtf8("한")), qPrintable(text->toPlainText()));
    QVERIFY(click(child<QPushButton>("textWrite")));
    QTRY_COMPARE(boxTexts.size(), 1);
    QCOMPARE(boxTexts.at(0), S_FormatError + QString::fromUtf8(": 한"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(pump(), QList<QByteArray>());
    QCOMPARE(device->model().osdOutputs[2].text, QByteArray("Hall 3 welcome"));

    // Attributes by keyboard: transparency 9 (Return moves the slider), text
    // colour two entries down, absolute position 300 x 200.
    auto *transparency = child<QLineEdit>("transparencyEdit");
    QVERIFY(click(transparency));
    QVERIFY(keys({"ctrl+a"}));
    QVERIFY(type(QStringLiteral("9")));
    QVERIFY(keys({"Return"}));
    QTRY_COMPARE(child<QSlider>("transparencySlider")->value(), 9);
    QVERIFY(pickEntry(child<QComboBox>("textColourBox"), 4));
    QVERIFY(pickEntry(child<QComboBox>("positionBox"), 1));
    auto *x = child<QLineEdit>("xEdit");
    auto *y = child<QLineEdit>("yEdit");
    QTRY_VERIFY(x->isVisible());
    QVERIFY(!child<QComboBox>("horizontalBox")->isVisible());
    QVERIFY(click(x));
    QVERIFY(keys({"ctrl+a"}));
    QVERIFY(type(QStringLiteral("300")));
    QVERIFY(keys({"Tab"}));
    QTRY_VERIFY(y->hasFocus());
    QVERIFY(keys({"ctrl+a"}));
    QVERIFY(type(QStringLiteral("200")));
    QTRY_COMPARE(y->text(), QStringLiteral("200"));
    QVERIFY(click(child<QPushButton>("attributeWrite")));
    sent = pump();
    const QByteArray block = QByteArray::fromHex("01090401000101010201 2c00c8");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).mid(4, 3 + 13).toHex(), (QByteArray::fromHex("0201ff") + block).toHex());
    QCOMPARE(device->model().osdOutputs[2].attributes, block);
    QCOMPARE(device->model().osdOutputs[1].attributes, QByteArray(13, '\0'));

    // Pictures: output 3 with its text and attributes.
    QVERIFY(xpointer::xdo(xpointer::at(QPoint(1900, 1060))));
    QTest::qWait(300);
    QVERIFY(xpointer::saveScreen(QStringLiteral("osd-output3-1920x1080.png"), QRect(0, 0, 1920, 1080)));

    // Every output, after YES.
    boxButton = QStringLiteral("YES");
    auto *allPorts = child<QPushButton>("allPortsWrite");
    QCOMPARE(allPorts->text(), SpushButton_AllPort_AttributeWrite_OUT);
    QVERIFY(click(allPorts));
    QTRY_COMPARE(boxTexts.size(), 2);
    QCOMPARE(boxTexts.at(1), SMSG_AllPort_OSDAttributeSameMessage);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    sent = pump();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).mid(4, 3).toHex(), QByteArray("ff01ff"));
    for (int o = 0; o < 8; ++o)
        QCOMPARE(device->model().osdOutputs[o].attributes, block);
    QCOMPARE(device->model().osdInputs[0].attributes, QByteArray(13, '\0'));
    QCOMPARE(page->currentPort(), 2u);

    // The jump: input 5 feeds output 3; its label is read and shown.
    QVERIFY(click(child<QPushButton>("jumpButton")));
    sent = pump();
    QCOMPARE(sent, (QList<QByteArray>{QByteArray::fromHex("7b7b8800020480fe7d7d"),
                                      QByteArray::fromHex("7b7b89100480ff000000000000000000000000000c7d7d")}));
    QCOMPARE(portBox->currentText(), S_InputName[4]);
    QTRY_COMPARE(text->toPlainText(), QString::fromUtf8("输入五"));
    QVERIFY(!child<QComboBox>("statusBox")->isVisible());
    QCOMPARE(allPorts->text(), SpushButton_AllPort_AttributeWrite_IN);
    boxWatch.stop();

    window->setGeometry(0, 0, 1366, 768);
    QTest::qWait(400);
    QVERIFY(xpointer::xdo(xpointer::at(QPoint(1350, 760))));
    QVERIFY(xpointer::saveScreen(QStringLiteral("osd-input5-1366x768.png"), QRect(0, 0, 1366, 768)));
    // The port list and the text box stay on the smaller screen.
    const QRect screenArea(0, 0, 1366, 768);
    QVERIFY(screenArea.contains(QRect(portBox->mapToGlobal(QPoint(0, 0)), portBox->size())));
    QVERIFY(screenArea.contains(QRect(child<QPushButton>("textWrite")->mapToGlobal(QPoint(0, 0)),
                                      child<QPushButton>("textWrite")->size())));
}

QTEST_MAIN(tst_OsdScreen)
#include "tst_screen_osd_tab.moc"
