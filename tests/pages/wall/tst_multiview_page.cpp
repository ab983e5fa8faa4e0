// The Multiview page and its window editor against the simulated switcher:
// the device's windows read back each into its own slot, drawing, moving,
// stretching and snapping with the mouse (frames only on a release or a
// snap), layer changes by click and by menu, the form's checks, and the
// values the device may send outside the lists.
//
// The page is driven in-process; the mouse goes to the editor's viewport as
// real events. Every frame the page queues goes to the simulator and its
// answers through the program's reply decoder. The expected frames are
// written out here from the byte tables.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

#include "tests/support/ByteTableFrames.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SimDelivery.h"

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "pages/wall/MyCustomView.h"
#include "pages/wall/Ui_Multiview.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace sim;

namespace {

using bytetable::bytes;
using bytetable::frame;

constexpr quint32 kPort = 4; // first output of the simulated card

QByteArray hi16(quint32 v) { return bytes({v >> 8, v}); }

QByteArray geometryFrame(quint32 count, quint32 window, QRect r)
{
    QByteArray p = bytes({kPort, 0, count, window});
    p += hi16(quint32(r.x())) + hi16(quint32(r.y())) + hi16(quint32(r.width())) + hi16(quint32(r.height()));
    return frame(0x9D, p);
}

QByteArray windowFrame(quint32 count, quint32 window, quint32 status, quint32 layer, QRect r,
                       std::initializer_list<quint32> crop)
{
    QByteArray p = bytes({kPort, 0, count, window, status, layer});
    p += hi16(quint32(r.x())) + hi16(quint32(r.y())) + hi16(quint32(r.width())) + hi16(quint32(r.height()));
    p += bytes(crop);
    return frame(0x9C, p);
}

QByteArray layerFrame(quint32 count, quint32 window, quint32 layer)
{
    return frame(0x9F, bytes({kPort, 0, count, window, layer}));
}

ReplyPages multiviewOnly(Ui_Multiview *page)
{
    ReplyPages p;
    p.multiview = page;
    return p;
}

QRect recordRect(quint32 window)
{
    const MultiviewWindow &w = record::multiviewWindow(0, window);
    return QRect(int(w.x), int(w.y), int(w.width), int(w.height));
}

// A card of 1920 x 1080 with the given windows (x, y, w, h, layer).
SimDeviceModel cardWith(const QVector<QVector<int>> &windows)
{
    SimDeviceModel model = SimDeviceModel::make(16, 16);
    model.addMultiviewCard(int(kPort));
    SimMultiviewCard &card = model.multiview[int(kPort)];
    card.windowCount = quint8(windows.size());
    for (int k = 0; k < windows.size(); ++k) {
        SimMultiviewWindow &w = card.windows[k];
        w.id = quint8(k);
        w.status = 1;
        w.x = quint16(windows[k][0]);
        w.y = quint16(windows[k][1]);
        w.width = quint16(windows[k][2]);
        w.height = quint16(windows[k][3]);
        w.layer = quint8(windows[k][4]);
        w.cropX = 0;
        w.cropY = 0;
        w.cropWidth = 100;
        w.cropHeight = 100;
    }
    return model;
}

struct Rig
{
    SimSwitcher sim;
    std::unique_ptr<Ui_Multiview> page = std::make_unique<Ui_Multiview>();
    ReplyDecoder decoder{multiviewOnly(page.get())};

    Rig()
    {
        page->resize(1300, 620);
        page->show();
    }
    MyCustomView *view() const { return page->editor(); }
    MyCustomScene *scene() const { return view()->customScene(); }
    QWidget *viewport() const { return view()->viewport(); }
    template <typename T> T *find(const char *name) { return page->findChild<T *>(QLatin1String(name)); }

    QList<QByteArray> deliver() { return simtest::deliverQueued(sim, decoder); }

    // A fresh link to a switcher with one multiview card on output 5; the
    // list filled as the signal page would, and entry 0 read back.
    void sync(const SimDeviceModel &model)
    {
        sim.setModel(model);
        record::resetDeviceState();
        page->SLT_ConnectStatus(true);
        cmdIdentifyDevice();
        deliver();
        cmdReadRouteTable();
        deliver();
        record::deviceState.multiviewCount = 1;
        record::multiviewEntry(0).cardType = 1;
        record::multiviewEntry(0).firstOutputPort = kPort;
        page->refreshMultiviewList();
        deliver();
    }

    QPoint at(QPointF scenePoint) const { return view()->mapFromScene(scenePoint); }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPoint local = at(p);
        QMouseEvent e(type, local, viewport()->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    void press(QPointF p) { mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(QPointF p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF p) { mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void doubleClick(QPointF p)
    {
        press(p);
        release(p);
        mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        release(p);
    }
    // A drag in steps; the frames queued before the release are returned
    // in duringMove (they must be none).
    QList<QByteArray> drag(QPointF from, QPointF to, QList<QByteArray> *duringMove = nullptr)
    {
        press(from);
        for (int s = 1; s <= 4; ++s)
            moveTo(from + (to - from) * s / 4.0);
        const QList<QByteArray> early = simtest::takeQueuedFrames();
        if (duringMove)
            *duringMove = early;
        release(to);
        return early + deliver();
    }
    QMenu *rightClick(QPointF p)
    {
        mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        return scene()->contextMenu();
    }
};

} // namespace

class tst_MultiviewPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();

    void readBackPlacesEachWindowInItsOwnSlot();
    void drawAWindow();
    void drawnRectangleTooSmallOrFifthWindowPlacesNothing();
    void moveAndStretch_data();
    void moveAndStretch();
    void snapAndRestore();
    void clickRaisesALowerWindow();
    void menuCarriesItsNumbers();
    void formWriteAndChecks();
    void deviceValuesOutsideTheLists();
    void longInputNameIsCutWithItsTooltip();
    void coordinateTextSize_data();
    void coordinateTextSize();
    void listCountStartsAgainWithEveryLink();
    void anotherEntryNeverTakesTheFormerWindows();
    void emptyListLeavesAnEmptyScene();
    void windowOfTheMinimumSizeStaysDrawn_data();
    void windowOfTheMinimumSizeStaysDrawn();
    void languageSwitchKeepsTheForm();
};

void tst_MultiviewPage::init()
{
    tcpClientQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
}

void tst_MultiviewPage::cleanup()
{
    simtest::takeQueuedFrames();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    SMV_Item_AuxCoordinate_TextSize = QStringLiteral("36");
}

void tst_MultiviewPage::readBackPlacesEachWindowInItsOwnSlot()
{
    Rig rig;
    // Window 1 is too small to draw (W / 20 = 96); windows 2 and 3 must keep
    // their own slots and records.
    rig.sync(cardWith({{0, 0, 960, 540, 0}, {100, 100, 50, 50, 1}, {960, 0, 400, 300, 2}, {200, 600, 500, 400, 3}}));
    QCOMPARE(rig.scene()->windowItemCount(), 4);
    QCOMPARE(rig.scene()->sceneRect(), QRectF(0, 0, 1920, 1080));
    QCOMPARE(rig.scene()->minWindowSize(), 96);
    QVERIFY(rig.scene()->windowShown(0));
    QVERIFY(!rig.scene()->windowShown(1));
    QVERIFY(rig.scene()->windowShown(2));
    QVERIFY(rig.scene()->windowShown(3));
    QCOMPARE(rig.scene()->windowRect(2), QRectF(960, 0, 400, 300));
    QCOMPARE(rig.scene()->windowRect(3), QRectF(200, 600, 500, 400));
    QCOMPARE(recordRect(1), QRect(100, 100, 50, 50));
    QCOMPARE(recordRect(2), QRect(960, 0, 400, 300));
    QCOMPARE(recordRect(3), QRect(200, 600, 500, 400));
    QCOMPARE(record::multiviewWindow(0, 1).status, quint8(1)); // the device's word stands
    for (int k = 0; k < 4; ++k)
        QCOMPARE(rig.scene()->windowLayer(k), k);
    // Drawing a new window does not take the tiny window's slot.
    QCOMPARE(rig.scene()->firstFreeWindowSlot(), 4);
    // The form shows window 2's own values.
    emit rig.scene()->SGL_SyncMV_WinInfo(2);
    QCOMPARE(rig.find<QLineEdit>("winX")->text(), QStringLiteral("960"));
    QCOMPARE(rig.find<QLineEdit>("winW")->text(), QStringLiteral("400"));
    QCOMPARE(rig.find<QLineEdit>("inputSource")->text(), S_InputName[6]);
    QCOMPARE(rig.find<QComboBox>("mvSelect")->itemText(0), QStringLiteral("MV-1 [Output-5]"));
}

void tst_MultiviewPage::drawAWindow()
{
    Rig rig;
    rig.sync(cardWith({{0, 0, 400, 300, 0}}));
    QList<QByteArray> early;
    const QList<QByteArray> sent = rig.drag({1000, 500}, {1400, 800}, &early);
    QVERIFY(early.isEmpty());
    QCOMPARE(sent, QList<QByteArray>{windowFrame(2, 1, 1, 1, QRect(1000, 500, 400, 300), {0, 0, 100, 100})});
    QCOMPARE(rig.scene()->windowItemCount(), 2);
    QCOMPARE(rig.scene()->windowRect(1), QRectF(1000, 500, 400, 300));
    QCOMPARE(rig.sim.model().multiview[int(kPort)].windows[1].x, quint16(1000));
    QCOMPARE(rig.sim.model().multiview[int(kPort)].windowCount, quint8(2));
    // Drawn from bottom right to top left, the same rectangle.
    const QList<QByteArray> third = rig.drag({800, 1000}, {500, 700});
    QCOMPARE(third, QList<QByteArray>{windowFrame(3, 2, 1, 2, QRect(500, 700, 300, 300), {0, 0, 100, 100})});
    // Each drawn window takes the next free layer: no two windows share one.
    QCOMPARE((QVector<int>{rig.scene()->windowLayer(0), rig.scene()->windowLayer(1), rig.scene()->windowLayer(2)}),
             (QVector<int>{0, 1, 2}));
    // model() hands out a copy: keep it while its windows are read.
    const sim::SimDeviceModel model = rig.sim.model();
    const auto &device = model.multiview[int(kPort)].windows;
    QCOMPARE((QVector<int>{device[0].layer, device[1].layer, device[2].layer}), (QVector<int>{0, 1, 2}));
}

void tst_MultiviewPage::drawnRectangleTooSmallOrFifthWindowPlacesNothing()
{
    Rig rig;
    rig.sync(cardWith({{0, 0, 400, 300, 0}, {500, 0, 400, 300, 1}, {0, 500, 400, 300, 2}, {500, 500, 400, 300, 3}}));
    // Exactly W / 20 wide is not enough.
    QVERIFY(rig.drag({1000, 100}, {1096, 400}).isEmpty());
    // A fifth window.
    QVERIFY(rig.drag({1000, 100}, {1400, 400}).isEmpty());
    QCOMPARE(rig.scene()->windowItemCount(), 4);
    // With window 2 off, the new rectangle takes its slot.
    QMenu *menu = rig.rightClick({1800, 1000});
    QVERIFY(menu);
    QAction *off = menu->findChild<QAction *>(QStringLiteral("Window3"));
    QVERIFY(off);
    off->trigger();
    QCOMPARE(rig.deliver(), QList<QByteArray>{frame(0xA0, bytes({kPort, 0, 4, 2, 0}))});
    QVERIFY(!rig.scene()->windowShown(2));
    const QList<QByteArray> sent = rig.drag({1000, 100}, {1400, 400});
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0), windowFrame(4, 2, 1, 2, QRect(1000, 100, 400, 300), {0, 0, 100, 100}));
    QVERIFY(rig.scene()->windowShown(2));
}

// Window 0 at (100, 100, 400, 300) of a 1920 x 1080 output; m = 96, s = 24.
void tst_MultiviewPage::moveAndStretch_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("result");
    QTest::addColumn<bool>("sends");
    QTest::newRow("move") << QPointF(300, 250) << QPointF(500, 350) << QRect(300, 200, 400, 300) << true;
    QTest::newRow("move held at the right edge") << QPointF(300, 250) << QPointF(2400, 250) << QRect(1520, 100, 400, 300) << true;
    QTest::newRow("move held at the top") << QPointF(300, 250) << QPointF(300, -200) << QRect(100, 0, 400, 300) << true;
    QTest::newRow("click without moving") << QPointF(300, 250) << QPointF(300, 250) << QRect(100, 100, 400, 300) << false;
    QTest::newRow("bottom right") << QPointF(494, 394) << QPointF(694, 494) << QRect(100, 100, 600, 400) << true;
    QTest::newRow("bottom middle") << QPointF(300, 394) << QPointF(300, 294) << QRect(100, 100, 400, 200) << true;
    QTest::newRow("middle right shrinks to the minimum") << QPointF(494, 250) << QPointF(0, 250) << QRect(100, 100, 96, 300) << true;
    QTest::newRow("middle left held at 0 keeps the right edge") << QPointF(106, 250) << QPointF(-300, 250) << QRect(0, 100, 500, 300) << true;
    QTest::newRow("top middle held at 0 keeps the bottom edge") << QPointF(300, 106) << QPointF(300, -100) << QRect(100, 0, 400, 400) << true;
    QTest::newRow("top left") << QPointF(106, 106) << QPointF(56, 56) << QRect(50, 50, 450, 350) << true;
    QTest::newRow("top right") << QPointF(494, 106) << QPointF(594, 156) << QRect(100, 150, 500, 250) << true;
    QTest::newRow("bottom left") << QPointF(106, 394) << QPointF(206, 494) << QRect(200, 100, 300, 400) << true;
    QTest::newRow("bottom right held inside the output") << QPointF(494, 394) << QPointF(2500, 1500) << QRect(100, 100, 1820, 980) << true;
}

void tst_MultiviewPage::moveAndStretch()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRect, result);
    QFETCH(bool, sends);
    Rig rig;
    rig.sync(cardWith({{100, 100, 400, 300, 0}}));
    // Select first: the handles appear.
    rig.press({300, 250});
    rig.release({300, 250});
    QCOMPARE(rig.scene()->mouseMode(), int(MyCustomScene::Selected));
    QVERIFY(rig.deliver().isEmpty());

    QList<QByteArray> early;
    const QList<QByteArray> sent = rig.drag(from, to, &early);
    QVERIFY2(early.isEmpty(), "nothing goes out while the button is held");
    QCOMPARE(rig.scene()->windowRect(0).toRect(), result);
    QCOMPARE(recordRect(0), result);
    QCOMPARE(rig.scene()->mouseMode(), int(MyCustomScene::Selected));
    if (sends)
        QCOMPARE(sent, QList<QByteArray>{geometryFrame(1, 0, result)});
    else
        QVERIFY(sent.isEmpty());
    const SimMultiviewWindow w = rig.sim.model().multiview[int(kPort)].windows[0];
    QCOMPARE(QRect(w.x, w.y, w.width, w.height), result);
    // The form followed.
    QCOMPARE(rig.find<QLineEdit>("winX")->text(), QString::number(result.x()));
    QCOMPARE(rig.find<QLineEdit>("winH")->text(), QString::number(result.height()));
}

void tst_MultiviewPage::snapAndRestore()
{
    Rig rig;
    rig.sync(cardWith({{100, 100, 400, 300, 0}, {800, 100, 400, 300, 1}, {0, 540, 960, 540, 2}}));
    struct Step { int window; QPointF at; QRect result; };
    const Step steps[] = {
        {0, {300, 250}, QRect(0, 0, 960, 540)},      // free, top-left quarter: snaps there
        {0, {300, 250}, QRect(100, 100, 400, 300)},  // and back
        {1, {1000, 250}, QRect(0, 0, 1920, 540)},    // crosses the vertical centre in the top half
        {1, {1000, 250}, QRect(800, 100, 400, 300)},
        {2, {480, 800}, QRect(0, 810, 480, 270)},    // arrived snapped: its corner rectangle
    };
    for (const Step &s : steps) {
        // Selected first (which may raise it), then the double click.
        rig.press(s.at);
        rig.release(s.at);
        rig.deliver();
        QCOMPARE(rig.scene()->selectedWindow(), s.window);
        rig.doubleClick(s.at);
        QCOMPARE(rig.scene()->windowRect(s.window).toRect(), s.result);
        QCOMPARE(rig.deliver(), QList<QByteArray>{geometryFrame(3, quint32(s.window), s.result)});
    }
}

void tst_MultiviewPage::clickRaisesALowerWindow()
{
    Rig rig;
    rig.sync(cardWith({{100, 100, 400, 300, 0}, {300, 200, 400, 300, 1}}));
    // In the overlap the top window is chosen: nothing to raise.
    rig.press({400, 250});
    rig.release({400, 250});
    QCOMPARE(rig.scene()->selectedWindow(), 1);
    QVERIFY(rig.deliver().isEmpty());
    // Elsewhere on window 0: it goes to the top, window 1 one down.
    rig.press({150, 150});
    rig.release({150, 150});
    QCOMPARE(rig.scene()->selectedWindow(), 0);
    QCOMPARE(rig.deliver(), QList<QByteArray>{layerFrame(2, 0, 1)});
    QCOMPARE(rig.scene()->windowLayer(0), 1);
    QCOMPARE(rig.scene()->windowLayer(1), 0);
    QCOMPARE(rig.sim.model().multiview[int(kPort)].windows[0].layer, quint8(1));
    // The record holds what the device said: window 0 answered on layer 1,
    // window 1 was not told of its move and stays where the device has it.
    QCOMPARE(record::multiviewWindow(0, 0).layer, quint8(1));
    QCOMPARE(record::multiviewWindow(0, 1).layer, quint8(1));
}

void tst_MultiviewPage::menuCarriesItsNumbers()
{
    Rig rig;
    rig.sync(cardWith({{0, 0, 400, 300, 0}, {500, 0, 400, 300, 1}, {0, 500, 400, 300, 2}, {500, 500, 400, 300, 3}}));
    // Translated words with digits in them must not change the targets.
    const QString window = S_Window, layer = S_Layer, audio = S_AudioSource;
    S_Window = QStringLiteral("W2n");
    S_Layer = QStringLiteral("L3y");
    S_AudioSource = QStringLiteral("A4");
    QMenu *menu = rig.rightClick({1800, 1000});
    S_Window = window;
    S_Layer = layer;
    S_AudioSource = audio;
    QVERIFY(menu);
    QCOMPARE(menu->findChild<QMenu *>(QStringLiteral("audioMenu"))->title(), QStringLiteral("A4 -> Mute"));

    // Window 1 from layer 0 to layer 4 (index 3): layers 3, 0, 1, 2.
    QAction *toTop = menu->findChild<QAction *>(QStringLiteral("W2n1-L3y-4"));
    QVERIFY(toTop);
    toTop->trigger();
    QCOMPARE(rig.deliver(), QList<QByteArray>{layerFrame(4, 0, 3)});
    QCOMPARE((QVector<int>{rig.scene()->windowLayer(0), rig.scene()->windowLayer(1), rig.scene()->windowLayer(2),
                           rig.scene()->windowLayer(3)}),
             (QVector<int>{3, 0, 1, 2}));

    menu = rig.rightClick({1800, 1000});
    QAction *mute = menu->findChild<QAction *>(QStringLiteral("Audio Source3"));
    QVERIFY(mute);
    mute->trigger();
    QCOMPARE(rig.deliver(), QList<QByteArray>{frame(0xA2, bytes({kPort, 0, 3}))});
    QCOMPARE(record::multiviewEntry(0).audioSource, quint8(3));

    menu = rig.rightClick({1800, 1000});
    QAction *input = menu->findChild<QAction *>(QStringLiteral("Window2-Input-12"));
    QVERIFY(input);
    QVERIFY(menu->findChild<QAction *>(QStringLiteral("Window2-Input-6"))->isChecked());
    input->trigger();
    // Only the route command; the device's answer moves the mark.
    QCOMPARE(rig.deliver(), QList<QByteArray>{frame(0x01, bytes({11, kPort + 1}))});
    QCOMPARE(record::routedInputOf(kPort + 1), 11u);
}

void tst_MultiviewPage::formWriteAndChecks()
{
    Rig rig;
    rig.sync(cardWith({{100, 100, 400, 300, 0}}));
    emit rig.scene()->SGL_SyncMV_WinInfo(0);
    auto set = [&](const char *name, const char *text) { rig.find<QLineEdit>(name)->setText(QLatin1String(text)); };
    struct Case { const char *x, *w, *cropX, *cropW; QString message; };
    const QString limit = SConditionsLimit;
    const Case cases[] = {
        {"1520", "401", "0", "100", limit + QStringLiteral(":\r\n\r\nWindow X:+Window Width: <= 1920")},
        {"0", "95", "0", "100", limit + QStringLiteral(":\r\n\r\nWindow Width: >= 96")},
        {"0", "", "0", "100", limit + QStringLiteral(":\r\n\r\nWindow Width: >= 96")},
        {"1900", "400", "50", "60", limit + QStringLiteral(":\r\n\r\nWindow X:+Window Width: <= 1920")},
        {"0", "400", "50", "51", limit + QStringLiteral(":\r\n\r\nInput Crop H Start(%):+Input Crop Width(%): <= 100")},
    };
    for (const Case &c : cases) {
        set("winX", c.x);
        set("winW", c.w);
        set("cropX", c.cropX);
        set("cropW", c.cropW);
        MessageBoxDriver driver;
        driver.queueAnswer(MessageBoxDriver::Ok);
        rig.find<QPushButton>("mvWrite")->click();
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text, c.message);
        QVERIFY(rig.deliver().isEmpty());
        QCOMPARE(recordRect(0), QRect(100, 100, 400, 300));
    }
    // Exactly at the limits: accepted, sent whole, drawn on the echo.
    set("winX", "1520");
    set("winW", "400");
    set("cropX", "50");
    set("cropW", "50");
    rig.find<QComboBox>("winLayer")->setCurrentIndex(0);
    MessageBoxDriver driver;
    rig.find<QPushButton>("mvWrite")->click();
    QCOMPARE(driver.boxes().size(), 0);
    QCOMPARE(rig.deliver(), QList<QByteArray>{windowFrame(1, 0, 1, 0, QRect(1520, 100, 400, 300), {50, 0, 50, 100})});
    QCOMPARE(rig.scene()->windowRect(0), QRectF(1520, 100, 400, 300));
}

// The input source field is narrow: a long name is cut with an ellipsis and
// shown whole as the field's tool tip; a short one stands as it is.
void tst_MultiviewPage::longInputNameIsCutWithItsTooltip()
{
    Rig rig;
    rig.sync(cardWith({{0, 0, 960, 540, 0}}));
    const quint32 input = record::routedInputOf(kPort);
    const QString kept = S_InputName[input];
    auto *field = rig.find<QLineEdit>("inputSource");
    const QString name = QStringLiteral("Conference Room Camera Left");
    S_InputName[input] = name;
    emit rig.scene()->SGL_SyncMV_WinInfo(0);
    QVERIFY(field->text() != name);
    QVERIFY(field->text().endsWith(QChar(0x2026)));
    QVERIFY(name.startsWith(field->text().chopped(1)));
    QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) < field->width());
    QCOMPARE(field->toolTip(), name);
    S_InputName[input] = QStringLiteral("Cam");
    emit rig.scene()->SGL_SyncMV_WinInfo(0);
    QCOMPARE(field->text(), QStringLiteral("Cam"));
    QVERIFY(field->toolTip().isEmpty());
    S_InputName[input] = kept;
}

void tst_MultiviewPage::deviceValuesOutsideTheLists()
{
    Rig rig;
    SimDeviceModel model = cardWith({{100, 100, 400, 300, 0}});
    model.multiview[int(kPort)].windows[0].layer = 9;
    model.multiview[int(kPort)].windows[0].status = 7;
    model.multiview[int(kPort)].audioSource = 9;
    model.routes[kPort] = 200;
    rig.sync(model);
    rig.find<QComboBox>("winLayer")->setCurrentIndex(2);
    emit rig.scene()->SGL_SyncMV_WinInfo(0);
    QCOMPARE(rig.find<QComboBox>("winLayer")->currentIndex(), 2);
    QCOMPARE(rig.find<QComboBox>("winStatus")->currentIndex(), 1); // "On" from the earlier fill
    QCOMPARE(rig.find<QLineEdit>("inputSource")->text(), S_ExpandInputName[0]);
    QVERIFY(rig.scene()->windowShown(0));
    QMenu *menu = rig.rightClick({1800, 1000});
    QVERIFY(menu);
    QCOMPARE(menu->findChild<QMenu *>(QStringLiteral("audioMenu"))->title(), S_AudioSource + QStringLiteral(" -> ") + SMenu_MV_AudioSource[4]);
    // A window index from the form beyond the items changes nothing.
    rig.page->SLT_CurrentWindow(7);
    QCOMPARE(rig.find<QComboBox>("curWindow")->currentIndex(), 3);
}

void tst_MultiviewPage::coordinateTextSize_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("size");
    QTest::newRow("number") << "48" << 48;
    QTest::newRow("zero") << "0" << 36;
    QTest::newRow("negative") << "-5" << 36;
    QTest::newRow("text") << "big" << 36;
    QTest::newRow("empty") << "" << 36;
}

void tst_MultiviewPage::coordinateTextSize()
{
    QFETCH(QString, setting);
    QFETCH(int, size);
    SMV_Item_AuxCoordinate_TextSize = setting;
    Rig rig;
    rig.sync(cardWith({{100, 100, 400, 300, 0}}));
    QStringList texts;
    for (QGraphicsItem *item : rig.scene()->items()) {
        auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item);
        if (!text || text->zValue() != 0 || !text->isVisible())
            continue;
        texts << text->text();
        QCOMPARE(text->font().pointSize(), size);
    }
    texts.sort();
    QCOMPARE(texts, (QStringList{"0", "1080", "1920"}));
}

void tst_MultiviewPage::listCountStartsAgainWithEveryLink()
{
    Rig rig;
    rig.sync(cardWith({{100, 100, 400, 300, 0}}));
    record::deviceState.multiviewCount = 2;
    record::multiviewEntry(1).firstOutputPort = 8;
    rig.page->refreshMultiviewList();
    QVERIFY(rig.deliver().isEmpty()); // read once per link
    // The link goes down and comes back with one entry: the new link's first
    // fill reads entry 0 and does not take the old count for a shrink.
    rig.page->SLT_ConnectStatus(false);
    record::resetDeviceState();
    QCOMPARE(rig.scene()->windowItemCount(), 0);
    rig.page->SLT_ConnectStatus(true);
    record::deviceState.inputCount = 16;
    record::deviceState.outputCount = 16;
    record::deviceState.multiviewCount = 1;
    record::multiviewEntry(0).firstOutputPort = kPort;
    rig.page->refreshMultiviewList();
    QCOMPARE(rig.scene()->sceneRect(), QRectF(0, 0, 1, 1));
    QCOMPARE(rig.deliver(), QList<QByteArray>{frame(0x9C, bytes({kPort, 0x80}))});
    QCOMPARE(rig.scene()->windowItemCount(), 1);
}

void tst_MultiviewPage::anotherEntryNeverTakesTheFormerWindows()
{
    Rig rig;
    SimDeviceModel model = cardWith({{100, 100, 400, 300, 0}});
    model.addMultiviewCard(8); // four quarter windows
    rig.sync(model);
    record::deviceState.multiviewCount = 2;
    record::multiviewEntry(1).cardType = 1;
    record::multiviewEntry(1).firstOutputPort = 8;
    rig.page->refreshMultiviewList();
    QVERIFY(rig.deliver().isEmpty());

    // Window 1 of entry 1 selected, then entry 2 chosen and the mouse
    // dragged where window 1 was before the device answered.
    rig.press({300, 250});
    rig.release({300, 250});
    QCOMPARE(rig.scene()->mouseMode(), int(MyCustomScene::Selected));
    auto *box = rig.find<QComboBox>("mvSelect");
    box->setCurrentIndex(1);
    emit box->activated(1);
    QCOMPARE(rig.scene()->windowItemCount(), 0);
    rig.press({300, 250});
    rig.moveTo({340, 270});
    rig.release({340, 270});
    QCOMPARE(rig.deliver(), QList<QByteArray>{frame(0x9C, bytes({8, 0x80}))});
    QCOMPARE(record::multiviewWindow(1, 0).x, 0u);
    QCOMPARE(record::multiviewWindow(1, 0).width, 960u);
    QCOMPARE(rig.scene()->windowItemCount(), 4);
    QCOMPARE(rig.scene()->windowRect(3), QRectF(960, 540, 960, 540));

    // The list filled again goes back to entry 1, drawn from the table.
    rig.page->refreshMultiviewList();
    QVERIFY(rig.deliver().isEmpty());
    QCOMPARE(rig.scene()->windowItemCount(), 1);
    QCOMPARE(rig.scene()->windowRect(0), QRectF(100, 100, 400, 300));
    QCOMPARE(recordRect(0), QRect(100, 100, 400, 300));
}

void tst_MultiviewPage::emptyListLeavesAnEmptyScene()
{
    Rig rig;
    rig.page->refreshMultiviewList();
    QCOMPARE(rig.scene()->sceneRect(), QRectF(0, 0, 1, 1));
    rig.press({0, 0});
    rig.release({0, 0});
    rig.find<QPushButton>("mvWrite")->click();
    rig.page->SLT_MV_Select(0);
    rig.page->SLT_CurrentWindow(1);
    QVERIFY(rig.deliver().isEmpty());
    QCOMPARE(rig.scene()->windowItemCount(), 0);
}


// A window of exactly W / 20 (96 on 1920) is drawn however it got that size
// and can be selected again; only a window the device reports below the
// minimum is a hidden placeholder.
void tst_MultiviewPage::windowOfTheMinimumSizeStaysDrawn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QRect>("device"); // the window the device reports
    QTest::addColumn<QRect>("result");
    QTest::addColumn<bool>("shown");
    const QRect start(100, 100, 400, 300);
    QTest::newRow("stretched to the minimum, list read again") << "stretch" << start << QRect(100, 100, 96, 300) << true;
    QTest::newRow("minimum written from the form") << "form" << start << QRect(100, 100, 96, 96) << true;
    QTest::newRow("device reports the minimum") << "read" << QRect(100, 100, 96, 96) << QRect(100, 100, 96, 96) << true;
    QTest::newRow("device reports one below") << "read" << QRect(100, 100, 95, 300) << QRect(100, 100, 95, 300) << false;
}

void tst_MultiviewPage::windowOfTheMinimumSizeStaysDrawn()
{
    QFETCH(QString, how);
    QFETCH(QRect, device);
    QFETCH(QRect, result);
    QFETCH(bool, shown);
    Rig rig;
    rig.sync(cardWith({{device.x(), device.y(), device.width(), device.height(), 0}}));
    QCOMPARE(rig.scene()->minWindowSize(), 96);
    if (how == QLatin1String("stretch")) {
        rig.press({300, 250});
        rig.release({300, 250});
        rig.drag({494, 250}, {0, 250});
        // The operator picks the entry again: the editor is read back.
        auto *select = rig.find<QComboBox>("mvSelect");
        select->setCurrentIndex(0);
        emit select->activated(0);
        rig.deliver();
    } else if (how == QLatin1String("form")) {
        emit rig.scene()->SGL_SyncMV_WinInfo(0);
        rig.find<QLineEdit>("winW")->setText(QStringLiteral("96"));
        rig.find<QLineEdit>("winH")->setText(QStringLiteral("96"));
        MessageBoxDriver driver;
        rig.find<QPushButton>("mvWrite")->click();
        rig.deliver();
        QCOMPARE(driver.boxes().size(), 0);
    }
    QCOMPARE(recordRect(0), result);
    QCOMPARE(rig.scene()->windowRect(0).toRect(), result);
    QCOMPARE(rig.scene()->windowShown(0), shown);
    if (!shown) {
        QCOMPARE(record::multiviewWindow(0, 0).status, quint8(1));
        return;
    }
    // Still there to pick: a click inside selects it.
    rig.press(QRectF(result).center());
    rig.release(QRectF(result).center());
    QCOMPARE(rig.scene()->mouseMode(), int(MyCustomScene::Selected));
    QCOMPARE(rig.scene()->selectedWindow(), 0);
}

// The form shows the window the operator chose; a language switch
// refills its lists and shows the same window's status and layer again.
void tst_MultiviewPage::languageSwitchKeepsTheForm()
{
    Rig rig;
    rig.sync(cardWith({{0, 0, 400, 300, 0}, {960, 500, 400, 300, 2}, {100, 600, 300, 200, 1}}));
    auto *current = rig.find<QComboBox>("curWindow");
    current->setCurrentIndex(1);
    emit current->activated(1);
    QCOMPARE(rig.find<QLineEdit>("winX")->text(), QStringLiteral("960"));
    QCOMPARE(rig.find<QComboBox>("winStatus")->currentText(), S_OnOff[0]);
    QCOMPARE(rig.find<QComboBox>("winLayer")->currentIndex(), 2);

    // The switch to Chinese: the words of the list's entries change with it.
    QString *const words[] = {&S_Multiview, &S_OutPut};
    const QStringList english{S_Multiview, S_OutPut};
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < 2; ++i)
            *words[i] = english.at(i);
    });
    for (const KeyBinding &b : LanguageKeyTable)
        for (QString *word : words)
            if (b.target == word)
                *word = builtInUiText(int(&b - LanguageKeyTable), UiLanguage::Chinese);
    QVERIFY(S_Multiview != english.at(0));
    auto *select = rig.find<QComboBox>("mvSelect");
    const int entries = select->count();
    QVERIFY(entries > 0);
    QVERIFY(select->itemText(0).startsWith(english.at(0)));

    rig.page->applyLanguageTexts(false, true);
    QVERIFY(rig.deliver().isEmpty());
    QCOMPARE(select->count(), entries);
    QCOMPARE(select->currentIndex(), 0);
    QCOMPARE(select->itemText(0), QStringLiteral("%1-1 [%2-%3]")
                                      .arg(S_Multiview, S_OutPut)
                                      .arg(record::multiviewEntry(0).firstOutputPort + 1));
    QCOMPARE(rig.find<QComboBox>("winStatus")->currentIndex(), 1);
    QCOMPARE(rig.find<QComboBox>("winStatus")->currentText(), S_OnOff[0]);
    QCOMPARE(rig.find<QComboBox>("winLayer")->currentIndex(), 2);
    QCOMPARE(rig.find<QLineEdit>("winX")->text(), QStringLiteral("960"));
    QCOMPARE(rig.find<QLineEdit>("winY")->text(), QStringLiteral("500"));
    QCOMPARE(rig.find<QLineEdit>("inputSource")->text().isEmpty(), false);
    // Write after the switch writes the window as it is.
    rig.find<QPushButton>("mvWrite")->click();
    QCOMPARE(rig.deliver().size(), 1);
    QCOMPARE(record::multiviewWindow(0, 1).status, quint8(1));
    QCOMPARE(record::multiviewWindow(0, 1).layer, quint8(2));
}

QTEST_MAIN(tst_MultiviewPage)
#include "tst_multiview_page.moc"
