// The TV Wall page against the simulated switcher: the size lists, writing
// and reading back the wall, every grid command with exactly its frames in
// order, the service entries, the multi-panel batch, a disconnect and a
// reconnect to another wall.
//
// The page is driven in-process; every frame it queues is taken off the
// active link's queue and handed to the simulator, and the simulator's
// answers go through the program's reply decoder, which calls the page as in
// the main window. The expected frames are written out here from the byte
// tables, not made by the program's builders.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

#include "tests/support/ByteTableFrames.h"
#include "tests/support/SimDelivery.h"

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "tests/support/QueuedCommand.h"
#include "pages/wall/MyTableWidget.h"
#include "pages/wall/Ui_TVWall.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <initializer_list>
#include <memory>

using namespace sim;

namespace {

// ---- frames from the byte tables -------------------------------------------

using bytetable::bytes;
using bytetable::frame;

QByteArray switchTo(quint32 input, const QVector<quint32> &outputs)
{
    QByteArray p = bytes({0x01});
    for (quint32 o : outputs)
        p.append(char(input)).append(char(o));
    return frame(0x94, p);
}

QByteArray position(quint32 output, quint32 rows, quint32 columns, quint32 row, quint32 column)
{
    return frame(0x90, bytes({output, 0, rows, columns, row, column}));
}

// One 8-byte entry of the whole-wall write.
struct Entry
{
    quint32 spliced = 0, sync = 0, single = 0, angle = 0;
    quint32 topLeft = 0, output = 0;
    quint32 left = 0, right = 0, top = 0, bottom = 0;
    quint32 input = 0;
};

// The wall as the test expects the switcher to learn it: cell i shows output
// i routed from input i (the simulator's identity routing).
struct ExpectedWall
{
    quint32 rows, columns;
    QVector<Entry> cells;

    ExpectedWall(quint32 r, quint32 c) : rows(r), columns(c)
    {
        for (quint32 i = 0; i < r * c; ++i) {
            Entry e;
            e.output = i;
            e.input = i;
            cells.append(e);
        }
    }
    QVector<quint32> range(quint32 r0, quint32 r1, quint32 c0, quint32 c1) const
    {
        QVector<quint32> out;
        for (quint32 r = r0; r <= r1; ++r)
            for (quint32 c = c0; c <= c1; ++c)
                out.append(r * columns + c);
        return out;
    }
    void splice(const QVector<quint32> &members)
    {
        const quint32 input = cells[int(members.first())].input;
        for (quint32 m : members) {
            Entry &e = cells[int(m)];
            e = Entry{1, 0, 0, 0, members.first(), e.output, 0, 0, 0, 0, input};
        }
    }
    QByteArray write() const
    {
        QByteArray p = bytes({0, 0, quint32(cells.size()), rows, columns});
        for (const Entry &e : cells) {
            const quint32 flags = e.spliced | e.sync << 1 | e.single << 2 | e.angle << 3;
            const bool z = e.single != 0;
            p.append(bytes({flags, e.topLeft, e.output, z ? 0 : e.left, z ? 0 : e.right, z ? 0 : e.top,
                            z ? 0 : e.bottom, e.input}));
        }
        return frame(0x93, p);
    }
};

QList<QByteArray> positions(const QVector<quint32> &members, quint32 rows, quint32 columns, quint32 columnsOfWall)
{
    QList<QByteArray> out;
    const quint32 r0 = members.first() / columnsOfWall, c0 = members.first() % columnsOfWall;
    for (quint32 m : members)
        out << position(m, rows, columns, m / columnsOfWall - r0 + 1, m % columnsOfWall - c0 + 1);
    return out;
}

QList<QByteArray> zeroPositions(const QVector<quint32> &members)
{
    QList<QByteArray> out;
    for (quint32 m : members)
        out << position(m, 0, 0, 0, 0);
    return out;
}

// ---- the operator's hand ---------------------------------------------------

void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPoint centreOf(quint32 cell, quint32 rows, quint32 columns)
{
    const int w = 640 / int(columns), h = 640 / int(rows);
    return QPoint(int(cell % columns) * w + w / 2, int(cell / columns) * h + h / 2);
}

void drag(MyTableWidget *grid, QPoint from, QPoint to)
{
    QWidget *v = grid->viewport();
    mouse(v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(v, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QMenu *rightClick(MyTableWidget *grid, QPoint at)
{
    QWidget *v = grid->viewport();
    mouse(v, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(v, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    return grid->contextMenu();
}

QAction *entry(QMenu *menu, const char *name)
{
    return menu ? menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
}

QAction *numbered(QMenu *menu, const char *submenu, int number)
{
    QMenu *sub = menu ? menu->findChild<QMenu *>(QLatin1String(submenu)) : nullptr;
    if (!sub)
        return nullptr;
    for (QAction *a : sub->actions())
        if (a->data().toInt() == number)
            return a;
    return nullptr;
}

void keyTo(QWidget *w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QList<QByteArray> takeFrames() { return simtest::takeQueuedFrames(); }

// The main window's part: a finished multi-panel batch goes to the link.
struct LinkRoot : MainReplies
{
    void sendMultiPanelResolutions() override { sendMultiPanelBatch(); }
};

ReplyPages wallOnly(Ui_TVWall *page, LinkRoot *root)
{
    ReplyPages p;
    p.main = root;
    p.wall = page;
    return p;
}

// The page, its switcher and the decoder between them.
struct Rig
{
    SimSwitcher sim;
    Ui_TVWall page;
    LinkRoot root;
    ReplyDecoder decoder{wallOnly(&page, &root)};

    Rig()
    {
        page.setAdminAllowed(true);
        page.resize(900, 700);
        page.show();
    }
    MyTableWidget *grid() { return page.findChild<MyTableWidget *>(QStringLiteral("MyTableWidget")); }
    QComboBox *box(const char *name) { return page.findChild<QComboBox *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return page.findChild<QPushButton *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) { return page.findChild<QLineEdit *>(QLatin1String(name)); }

    // Every queued frame to the simulator, its answers through the decoder.
    QList<QByteArray> deliver() { return simtest::deliverQueued(sim, decoder); }
    // A fresh link: identification, the lists filled, the wall read.
    void sync(const SimDeviceModel &model)
    {
        sim.setModel(model);
        record::resetDeviceState();
        cmdIdentifyDevice();
        deliver();
        // The matrix page's route-table read, which a new wall starts from.
        cmdReadRouteTable();
        deliver();
    }
    // Writes a rows x columns wall from the lists and delivers what that
    // sent: the cancels of an old splice, then the new size's whole-wall write.
    QList<QByteArray> writeSize(quint32 rows, quint32 columns)
    {
        choose(box("rowBox"), int(rows) - 1);
        choose(box("columnBox"), int(columns) - 1);
        button("wallWrite")->click();
        return deliver();
    }
    // Marks the cells from `first` to `last` with the band, then chooses
    // Screen Splicing on `last`.
    QList<QByteArray> splice(quint32 first, quint32 last)
    {
        const quint32 r = grid()->layout().wallRows, c = grid()->layout().wallColumns;
        drag(grid(), centreOf(first, r, c), centreOf(last, r, c));
        QMenu *menu = rightClick(grid(), centreOf(last, r, c));
        QAction *a = entry(menu, "screenSplicing");
        if (!a || !a->isEnabled())
            return {};
        a->trigger();
        return deliver();
    }
    QList<QByteArray> onCell(quint32 cell, const char *name)
    {
        QMenu *menu = rightClick(grid(), centreOf(cell, grid()->layout().wallRows, grid()->layout().wallColumns));
        QAction *a = entry(menu, name);
        if (a)
            a->trigger();
        return deliver();
    }
};

} // namespace

class tst_TvWallPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();

    void listsFollowTheOutputs_data();
    void listsFollowTheOutputs();
    void cellCountResets_data();
    void cellCountResets();
    void wallSizeWriteAndReadBack();
    void splice2x2CancelAndSingleExit();
    void splice4x4();
    void spliceRefusedOverOneCellOrASplice();
    void inputAndOutputSelect();
    void syncAngleAndBezel();
    void serviceEntriesForTheAdministrator();
    void multiPanelBatch();
    void multiviewOutputLeavesItsSplice();
    void wallOverThirtyOneCells();
    void gridColoursFromSettings();
    void gridNeverDividesByZero();
    void rightClickAfterDisconnectDoesNothing();
    void reconnectWithAnotherWallRebuildsTheGrid();
    void languageSwitchKeepsTheLists();
    void wallReadClearsTheBezelSelection_data();
    void wallReadClearsTheBezelSelection();
};

void tst_TvWallPage::init()
{
    tcpClientQueues.close();
    serialPortQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    record::linkWentDown();
}

void tst_TvWallPage::cleanup()
{
    takeFrames();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    record::linkWentDown();
}

void tst_TvWallPage::listsFollowTheOutputs_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("sides");
    QTest::addColumn<int>("cells");
    QTest::newRow("160 outputs") << 160 << 16 << 160;
    QTest::newRow("20 outputs") << 20 << 16 << 20;
    QTest::newRow("4 outputs") << 4 << 4 << 4;
}

void tst_TvWallPage::listsFollowTheOutputs()
{
    QFETCH(int, outputs);
    QFETCH(int, sides);
    QFETCH(int, cells);
    Rig rig;
    rig.sync(SimDeviceModel::make(16, outputs));
    QCOMPARE(rig.box("rowBox")->count(), sides);
    QCOMPARE(rig.box("columnBox")->count(), sides);
    QCOMPARE(rig.box("availableBox")->count(), cells);
    QCOMPARE(rig.box("rowBox")->itemText(sides - 1), QString::number(sides));
    QVERIFY(!rig.box("availableBox")->isEnabled());
    // The wall read of the synchronisation: a 1 x 1 wall.
    QCOMPARE(rig.box("rowBox")->currentIndex(), 0);
    QVERIFY(rig.grid()->isGridReady());
    QCOMPARE(rig.grid()->rowCount(), 1);
    QVERIFY(!rig.edit("edgeLeft")->isEnabled());
    QVERIFY(!rig.button("bezelWrite")->isEnabled());
}

void tst_TvWallPage::cellCountResets_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("shown");
    QTest::newRow("16 x 16 of 160") << 160 << 16 << 16 << "1";
    QTest::newRow("10 x 16 of 160") << 160 << 10 << 16 << "160";
    QTest::newRow("4 x 5 of 20") << 20 << 4 << 5 << "20";
    QTest::newRow("5 x 5 of 20") << 20 << 5 << 5 << "1";
}

void tst_TvWallPage::cellCountResets()
{
    QFETCH(int, outputs);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, shown);
    Rig rig;
    rig.sync(SimDeviceModel::make(16, outputs));
    choose(rig.box("rowBox"), rows - 1);
    choose(rig.box("columnBox"), columns - 1);
    QCOMPARE(rig.box("availableBox")->currentText(), shown);
    if (shown == QLatin1String("1")) {
        QCOMPARE(rig.box("rowBox")->currentIndex(), 0);
        QCOMPARE(rig.box("columnBox")->currentIndex(), 0);
    }
}

void tst_TvWallPage::wallSizeWriteAndReadBack()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));

    // Write with nothing spliced: the grid is rebuilt and the new size is
    // written at once, so the switcher holds what the page shows.
    QCOMPARE(rig.writeSize(3, 3), QList<QByteArray>() << ExpectedWall(3, 3).write());
    QCOMPARE(rig.sim.model().wallRows, quint8(3));
    QCOMPARE(rig.sim.model().wallColumns, quint8(3));
    QCOMPARE(rig.grid()->rowCount(), 3);
    QCOMPARE(rig.grid()->columnCount(), 3);
    QCOMPARE(rig.grid()->layout().wallCellCount, 9u);
    QCOMPARE(rig.grid()->item(2, 2)->text(), QStringLiteral("9"));

    // The size travels with the splice's whole-wall write.
    ExpectedWall wall(3, 3);
    const QVector<quint32> members = wall.range(0, 1, 0, 1);
    wall.splice(members);
    QCOMPARE(rig.splice(0, 4), QList<QByteArray>() << switchTo(0, {0, 1, 3, 4}) << positions(members, 2, 2, 3)
                                                   << wall.write());
    QCOMPARE(rig.sim.model().wallRows, quint8(3));
    QCOMPARE(rig.sim.model().wallCells.size(), 9);

    // With a splice on the wall: the old splice cancelled (4 x 0x90 and a
    // whole-wall write of the old size), then the new size's whole-wall write.
    const QList<QByteArray> resized = rig.writeSize(2, 2);
    QCOMPARE(resized.size(), 6);
    ExpectedWall small(2, 2);
    small.cells[1].input = small.cells[3].input = 0; // outputs 1 and 3 still show the splice's input
    QCOMPARE(resized.last(), small.write());
    QCOMPARE(rig.sim.model().wallRows, quint8(2));
    QCOMPARE(rig.sim.model().wallColumns, quint8(2));
    rig.button("wallRead")->click();
    rig.deliver();
    QCOMPARE(rig.box("rowBox")->currentText(), QStringLiteral("2"));
    QCOMPARE(rig.grid()->rowCount(), 2);

    // Read back into a page whose lists and grid show something else.
    rig.writeSize(2, 2);
    rig.sim.editModel([&](SimDeviceModel &m) {
        // What the switcher holds: the 3 x 3 wall with its splice.
        m.wallRows = 3;
        m.wallColumns = 3;
        m.wallCells.clear();
        for (const Entry &e : wall.cells) {
            SimWallEntry w;
            w.flags = quint8(e.spliced);
            w.topLeftCell = quint8(e.topLeft);
            w.output = quint8(e.output);
            w.input = quint8(e.input);
            m.wallCells.append(w);
        }
    });
    rig.button("wallRead")->click();
    QCOMPARE(rig.deliver(), QList<QByteArray>() << frame(0x93, bytes({0x00, 0x80, 0, 0, 0})));
    QCOMPARE(rig.box("rowBox")->currentText(), QStringLiteral("3"));
    QCOMPARE(rig.box("columnBox")->currentText(), QStringLiteral("3"));
    QCOMPARE(rig.box("availableBox")->currentText(), QStringLiteral("9"));
    QCOMPARE(rig.grid()->rowCount(), 3);
    QCOMPARE(rig.grid()->spliceFrameList().size(), 1);
    QCOMPARE(rig.grid()->item(1, 1)->background().color(), QColor(0, 255, 0));
    QCOMPARE(rig.grid()->item(2, 2)->background().color(), QColor(128, 128, 128));
    for (quint32 o : {0u, 1u, 3u, 4u}) {
        QCOMPARE(rig.grid()->layout().wallCells[o].spliceRows, 2u);
        QCOMPARE(rig.grid()->layout().wallCells[o].spliceColumns, 2u);
    }
    QCOMPARE(rig.grid()->layout().wallCells[4].spliceRowPosition, 2u);
    QCOMPARE(rig.grid()->layout().wallCells[4].spliceColumnPosition, 2u);
}

void tst_TvWallPage::splice2x2CancelAndSingleExit()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 3);
    ExpectedWall wall(3, 3);
    const QVector<quint32> members = wall.range(0, 1, 0, 1);
    wall.splice(members);
    QCOMPARE(rig.splice(0, 4), QList<QByteArray>() << switchTo(0, {0, 1, 3, 4}) << positions(members, 2, 2, 3)
                                                   << wall.write());
    QCOMPARE(rig.grid()->spliceFrameList(), QVector<QRect>() << QRect(3, 3, 420, 420));
    QCOMPARE(rig.grid()->item(0, 0)->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));

    // Clicking a spliced cell selects the splice and enables the bezels.
    QSignalSpy bezel(rig.grid(), &MyTableWidget::SGL_EnableBezel);
    // Single exit of cell 4, and back.
    Entry &four = wall.cells[4];
    four.single = 1;
    QCOMPARE(rig.onCell(4, "singleExit"), QList<QByteArray>() << position(4, 0, 0, 0, 0) << wall.write());
    QCOMPARE(bezel.last().at(0).toBool(), true);
    QVERIFY(rig.edit("edgeLeft")->isEnabled());
    QCOMPARE(rig.grid()->singleExitFrameList(), QVector<QRect>() << QRect(222, 222, 195, 195));
    QCOMPARE(rig.grid()->item(1, 1)->background().color(), QColor(128, 128, 128));
    QMenu *menu = rightClick(rig.grid(), centreOf(4, 3, 3));
    QVERIFY(entry(menu, "singleExit")->isChecked());
    QCOMPARE(entry(menu, "singleExit")->text(), QStringLiteral("5 - ") + SMenu_CancelSplicing);
    four.single = 0;
    QCOMPARE(rig.onCell(4, "singleExit"), QList<QByteArray>() << position(4, 2, 2, 2, 2) << wall.write());
    QVERIFY(rig.grid()->singleExitFrameList().isEmpty());
    QCOMPARE(rig.grid()->item(1, 1)->background().color(), QColor(0, 255, 0));

    // Bezel values typed for the splice...
    for (const char *edge : {"edgeLeft", "edgeRight", "edgeUp", "edgeBottom"})
        rig.edit(edge)->setText(QStringLiteral("12"));

    // Cancel from any member cell.
    // The members keep the input of the splice.
    ExpectedWall plain(3, 3);
    for (quint32 m : members)
        plain.cells[int(m)].input = 0;
    QCOMPARE(rig.onCell(3, "cancelSplicing"), QList<QByteArray>() << zeroPositions(members) << plain.write());
    QCOMPARE(bezel.last().at(0).toBool(), false);
    // ...leave with it: nothing is left that they would belong to.
    for (const char *edge : {"edgeLeft", "edgeRight", "edgeUp", "edgeBottom"}) {
        QVERIFY(!rig.edit(edge)->isEnabled());
        QVERIFY2(rig.edit(edge)->text().isEmpty(), edge);
    }
    QVERIFY(rig.grid()->spliceFrameList().isEmpty());
    QCOMPARE(rig.grid()->selectedSpliceIndex(), -1);
    QCOMPARE(rig.grid()->item(0, 0)->background().color(), QColor(128, 128, 128));

    // A plain cell offers no splice commands and clicking it selects nothing.
    menu = rightClick(rig.grid(), centreOf(8, 3, 3));
    QVERIFY(!entry(menu, "cancelSplicing")->isEnabled());
    QVERIFY(!entry(menu, "singleExit")->isEnabled());
    QVERIFY(!entry(menu, "syncLock")->isEnabled());
    QCOMPARE(rig.onCell(8, "cancelSplicing"), QList<QByteArray>());
}

void tst_TvWallPage::splice4x4()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(4, 4);
    ExpectedWall wall(4, 4);
    const QVector<quint32> members = wall.range(0, 3, 0, 3);
    wall.splice(members);
    QVector<quint32> outputs;
    for (quint32 i = 0; i < 16; ++i)
        outputs << i;
    // Dragged from the bottom-right corner to the top left.
    QCOMPARE(rig.splice(15, 0), QList<QByteArray>() << switchTo(0, outputs) << positions(members, 4, 4, 4)
                                                    << wall.write());
    QCOMPARE(rig.grid()->spliceFrameList(), QVector<QRect>() << QRect(3, 3, 634, 634));
    // The switcher applied the positions and routed the top-left input to all.
    const SimDeviceModel m = rig.sim.model();
    QCOMPARE(m.outputPorts[5].spliceRowPos, quint8(2));
    QCOMPARE(m.outputPorts[5].spliceColumnPos, quint8(2));
    QCOMPARE(m.routes[15], quint8(0));

    const ExpectedWall plain(4, 4);
    QList<QByteArray> cancelled = zeroPositions(members);
    cancelled << plain.write();
    // After the cancel every output keeps input 0.
    QList<QByteArray> sent = rig.onCell(9, "cancelSplicing");
    QCOMPARE(sent.mid(0, 16), cancelled.mid(0, 16));
    ExpectedWall routed(4, 4);
    for (Entry &e : routed.cells)
        e.input = 0;
    QCOMPARE(sent.mid(16), QList<QByteArray>() << routed.write());
}

void tst_TvWallPage::spliceRefusedOverOneCellOrASplice()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 3);
    // A band inside one cell.
    QCOMPARE(rig.splice(4, 4), QList<QByteArray>());
    QMenu *menu = rightClick(rig.grid(), centreOf(4, 3, 3));
    QVERIFY(!entry(menu, "screenSplicing")->isEnabled());
    // A 4 x 50 band is not drawn but still spans two rows.
    drag(rig.grid(), QPoint(100, 200), QPoint(104, 250));
    QVERIFY(rig.grid()->selectionBandHidden());
    QCOMPARE(rig.grid()->selectionBand(), QRect(100, 200, 4, 50));
    menu = rightClick(rig.grid(), QPoint(104, 250));
    QVERIFY(entry(menu, "screenSplicing")->isEnabled());
    entry(menu, "screenSplicing")->trigger();
    QCOMPARE(rig.deliver().size(), 4); // 0x94, two 0x90, 0x93
    // Over a spliced cell nothing happens.
    QCOMPARE(rig.splice(0, 4), QList<QByteArray>());
}

void tst_TvWallPage::inputAndOutputSelect()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 3);
    rig.splice(0, 4);
    // Single exit at cell 4, then input 7 on it alone.
    rig.onCell(4, "singleExit");
    QMenu *menu = rightClick(rig.grid(), centreOf(4, 3, 3));
    QAction *input7 = numbered(menu, "inputSelect", 7);
    QVERIFY(input7);
    QCOMPARE(input7->text(), S_InputName[6]);
    QVERIFY(numbered(menu, "inputSelect", 1)->isChecked());
    input7->trigger();
    QCOMPARE(rig.deliver(), QList<QByteArray>() << frame(0x01, bytes({6, 4})));
    // Input 9 on the rest of the splice.
    menu = rightClick(rig.grid(), centreOf(1, 3, 3));
    numbered(menu, "inputSelect", 9)->trigger();
    QCOMPARE(rig.deliver(), QList<QByteArray>() << switchTo(8, {0, 1, 3}));
    QCOMPARE(record::routedInputOf(4), 6u); // the switcher's route-table answer
    QCOMPARE(rig.grid()->layout().wallCells[4].routedInput, 6u);
    QCOMPARE(rig.grid()->layout().wallCells[1].routedInput, 8u);

    // Output Select on a spliced cell is refused; on a plain one it queues
    // nothing and travels with the next whole-wall write.
    menu = rightClick(rig.grid(), centreOf(1, 3, 3));
    QVERIFY(!numbered(menu, "outputSelect", 12)->isEnabled());
    menu = rightClick(rig.grid(), centreOf(8, 3, 3));
    QVERIFY(numbered(menu, "outputSelect", 9)->isChecked());
    numbered(menu, "outputSelect", 12)->trigger();
    QCOMPARE(rig.deliver(), QList<QByteArray>());
    QCOMPARE(rig.grid()->layout().wallCells[8].cellOutput, 11u);
    const QList<QByteArray> sync = rig.onCell(0, "syncLock");
    QCOMPARE(quint8(sync.last().at(4 + 5 + 8 * 8 + 2)), quint8(11));
}

void tst_TvWallPage::syncAngleAndBezel()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 3);
    ExpectedWall wall(3, 3);
    const QVector<quint32> members = wall.range(1, 2, 1, 2);
    wall.splice(members);
    QCOMPARE(rig.splice(4, 8).size(), 6);

    // Sync lock on every member, then the wall.
    for (quint32 m : members)
        wall.cells[int(m)].sync = 1;
    QList<QByteArray> expected;
    for (quint32 m : members)
        expected << frame(0x92, bytes({m, 0, 1}));
    QCOMPARE(rig.onCell(5, "syncLock"), expected << wall.write());
    QVERIFY(rightClick(rig.grid(), centreOf(5, 3, 3)) && entry(rig.grid()->contextMenu(), "syncLock")->isChecked());

    // Screen angle 270 through the service entries.
    keyTo(&rig.page, Qt::Key_Q, Qt::AltModifier);
    QVERIFY(rig.grid()->serviceEntriesOffered());
    QMenu *menu = rightClick(rig.grid(), centreOf(7, 3, 3));
    QAction *a270 = numbered(menu, "screenAngle", 2);
    QVERIFY(a270);
    QCOMPARE(a270->text(), QStringLiteral("270"));
    QVERIFY(numbered(menu, "screenAngle", 0)->isChecked());
    a270->trigger();
    expected.clear();
    for (quint32 m : members) {
        wall.cells[int(m)].angle = 2;
        expected << frame(0x8F, bytes({m, 0, 2}));
    }
    QCOMPARE(rig.deliver(), expected << wall.write());
    menu = rightClick(rig.grid(), centreOf(4, 3, 3));
    QVERIFY(numbered(menu, "screenAngle", 2)->isChecked());

    // Bezels: 999 goes out as 255, an empty edit as 0.
    QVERIFY(rig.edit("edgeLeft")->isEnabled());
    rig.edit("edgeLeft")->setText(QStringLiteral("999"));
    rig.edit("edgeRight")->clear();
    rig.edit("edgeUp")->setText(QStringLiteral("12"));
    rig.edit("edgeBottom")->setText(QStringLiteral("7"));
    rig.button("bezelWrite")->click();
    QCOMPARE(rig.edit("edgeLeft")->text(), QStringLiteral("255"));
    expected.clear();
    for (quint32 m : members) {
        Entry &e = wall.cells[int(m)];
        e.left = 255;
        e.top = 12;
        e.bottom = 7;
        expected << frame(0x91, bytes({m, 0, 255, 0, 12, 7}));
    }
    QCOMPARE(rig.deliver(), expected << wall.write());
    // Letters never reach the edit.
    QLineEdit *up = rig.edit("edgeUp");
    up->clear();
    QTest::keyClicks(up, QStringLiteral("a1b2c3d4"));
    QCOMPARE(up->text(), QStringLiteral("123"));
}

void tst_TvWallPage::serviceEntriesForTheAdministrator()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(2, 2);
    rig.splice(0, 3);
    auto entries = [&] {
        QMenu *menu = rightClick(rig.grid(), centreOf(0, 2, 2));
        return bool(entry(menu, "multiPanel")) && bool(menu->findChild<QMenu *>(QStringLiteral("screenAngle")));
    };
    QVERIFY(!entries());

    rig.page.setAdminAllowed(false);
    keyTo(&rig.page, Qt::Key_Q, Qt::AltModifier);
    QVERIFY(!rig.grid()->serviceEntriesOffered());
    rig.page.setAdminAllowed(true);
    keyTo(&rig.page, Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier);
    QVERIFY(!rig.grid()->serviceEntriesOffered());
    acting.become(LinkState::None);
    keyTo(&rig.page, Qt::Key_E, Qt::AltModifier);
    QVERIFY(!rig.grid()->serviceEntriesOffered());
    acting.become(LinkState::Tcp);
    // From the grid, which passes the key on to the page.
    keyTo(rig.grid(), Qt::Key_E, Qt::AltModifier);
    QVERIFY(rig.grid()->serviceEntriesOffered());
    QVERIFY(entries());
    // A switch left on by the administrator shows nothing to another account.
    rig.page.setAdminAllowed(false);
    QVERIFY(!entries());
    rig.page.setAdminAllowed(true);
    keyTo(&rig.page, Qt::Key_Q, Qt::AltModifier);
    QVERIFY(!rig.grid()->serviceEntriesOffered());
    QVERIFY(!entries());
    QCOMPARE(rig.deliver(), QList<QByteArray>());
}

void tst_TvWallPage::multiPanelBatch()
{
    Rig rig;
    SimDeviceModel model = SimDeviceModel::make(16, 16);
    for (int o = 0; o < 16; ++o) {
        model.outputPorts[o].userWidth = quint16(1000 + o);
        model.outputPorts[o].userHeight = quint16(500 + o);
    }
    rig.sync(model);
    rig.writeSize(3, 3);
    rig.splice(1, 5);
    keyTo(&rig.page, Qt::Key_Q, Qt::AltModifier);
    QMenu *menu = rightClick(rig.grid(), centreOf(4, 3, 3));
    QAction *panel = entry(menu, "multiPanel");
    QVERIFY(panel && panel->isEnabled());
    panel->trigger();
    QCOMPARE(record::multiPanelBusy, quint8(1));
    QCOMPARE(record::multiPanelCount, quint8(4));
    // A second start while the batch collects is ignored.
    entry(rightClick(rig.grid(), centreOf(2, 3, 3)), "multiPanel")->trigger();
    QList<QByteArray> expected;
    QByteArray list = bytes({0xFF, 0x00});
    for (quint32 o : {1u, 2u, 4u, 5u}) {
        expected << frame(0xA4, bytes({o, 0x80, 0, 0, 0, 0}));
        list.append(bytes({o + 1, (1000 + o) >> 8, (1000 + o) & 0xFF, (500 + o) >> 8, (500 + o) & 0xFF}));
    }
    expected << frame(0x40, list);
    QCOMPARE(rig.deliver(), expected);
    QCOMPARE(record::multiPanelBusy, quint8(0));
    QCOMPARE(record::multiPanelCount, quint8(0));
    QCOMPARE(record::multiPanelReplies, quint8(0));

    // A batch whose answers never come ends with the link; the next starts.
    entry(rightClick(rig.grid(), centreOf(4, 3, 3)), "multiPanel")->trigger();
    QCOMPARE(takeFrames().size(), 4);
    QCOMPARE(record::multiPanelBusy, quint8(1));
    rig.decoder.linkDown();
    record::linkWentDown();
    QCOMPARE(record::multiPanelBusy, quint8(0));
    entry(rightClick(rig.grid(), centreOf(4, 3, 3)), "multiPanel")->trigger();
    QCOMPARE(rig.deliver(), expected);
}

void tst_TvWallPage::multiviewOutputLeavesItsSplice()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 3);
    ExpectedWall wall(3, 3);
    wall.splice(wall.range(0, 1, 0, 1));
    rig.splice(0, 4);
    // Output 3 becomes a multiview output: out of its splice.
    wall.cells[3].single = 1;
    rig.page.SLT_JudgeMutex_MVAndSplicing(3);
    QCOMPARE(rig.deliver(), QList<QByteArray>() << position(3, 0, 0, 0, 0) << wall.write());
    QCOMPARE(rig.grid()->clickedCellIndex(), 3u);
    // Already a single exit, not spliced, or beyond the outputs: nothing.
    rig.page.SLT_JudgeMutex_MVAndSplicing(3);
    rig.page.SLT_JudgeMutex_MVAndSplicing(8);
    rig.page.SLT_JudgeMutex_MVAndSplicing(200);
    QCOMPARE(rig.deliver(), QList<QByteArray>());
}

void tst_TvWallPage::wallOverThirtyOneCells()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(160, 160));
    rig.writeSize(10, 16);
    QCOMPARE(rig.box("availableBox")->currentText(), QStringLiteral("160"));
    QCOMPARE(rig.grid()->layout().wallCellCount, 160u);
    ExpectedWall wall(10, 16);
    const QVector<quint32> members = wall.range(0, 1, 0, 1);
    wall.splice(members);
    const QList<QByteArray> sent = rig.splice(0, 17);
    QCOMPARE(sent, QList<QByteArray>() << switchTo(0, {0, 1, 16, 17}) << positions(members, 2, 2, 16) << wall.write());
    // 5 + 160 x 8 bytes of payload, LEN its low 8 bits.
    QCOMPARE(sent.last().size(), 1285 + 7);
    QCOMPARE(quint8(sent.last().at(3)), quint8(1285 & 0xFF));
    QCOMPARE(rig.sim.model().wallCells.size(), 160);

    // Read back: the answer's LEN says 3 (1283 & 0xFF), which no wall reply
    // can be; the decoder refuses it and the page keeps what it shows.
    rig.button("wallRead")->click();
    QCOMPARE(rig.deliver().size(), 1);
    QCOMPARE(rig.grid()->rowCount(), 10);
    QCOMPARE(rig.grid()->spliceFrameList().size(), 1);
    QCOMPARE(rig.grid()->layout().wallCellCount, 160u);
    QCOMPARE(rig.grid()->layout().wallCells[17].spliceRowPosition, 2u);
}

void tst_TvWallPage::gridColoursFromSettings()
{
    const QString saved[2] = {SItem_Splicing_BG, SItem_Default_BG};
    SItem_Splicing_BG = QStringLiteral("10, 20, 30, 255");
    SItem_Default_BG = QStringLiteral("1,2,300,255"); // refused: the built-in grey
    {
        Rig rig;
        rig.sync(SimDeviceModel::make(16, 16));
        rig.writeSize(2, 2);
        rig.splice(0, 1);
        QCOMPARE(rig.grid()->item(0, 0)->background().color(), QColor(10, 20, 30));
        QCOMPARE(rig.grid()->item(1, 0)->background().color(), QColor(128, 128, 128));
    }
    SItem_Splicing_BG = saved[0];
    SItem_Default_BG = saved[1];
}

void tst_TvWallPage::gridNeverDividesByZero()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(2, 2);
    MyTableWidget *grid = rig.grid();
    grid->setWallGrid(0, 3, false);
    grid->setWallGrid(3, 0, true);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(rig.grid()->layout().wallCellCount, 4u);

    // A viewport smaller than the grid: no cells, no menu, no command.
    grid->clearGrid();
    grid->resize(10, 10);
    grid->setWallGrid(16, 16, false);
    QVERIFY(!grid->isGridReady());
    QVERIFY(!rightClick(grid, QPoint(5, 5)));
    QCOMPARE(grid->cellAtPoint(5, 5), -1);
    quint32 r0 = 9, r1 = 9, c0 = 9, c1 = 9;
    QVERIFY(!grid->bandToCellRange(r0, r1, c0, c1));
    QCOMPARE(r0, 9u);
    QCOMPARE(rig.deliver(), QList<QByteArray>());
    grid->resize(640, 640);
}

void tst_TvWallPage::rightClickAfterDisconnectDoesNothing()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 3);
    rig.splice(0, 4);
    QVERIFY(rightClick(rig.grid(), centreOf(0, 3, 3)));
    QSignalSpy bezel(rig.grid(), &MyTableWidget::SGL_EnableBezel);

    // The link goes down as the connection page reports it.
    acting.become(LinkState::None);
    record::resetDeviceState();
    record::linkWentDown();
    rig.decoder.linkDown();
    rig.page.SLT_ConnectStatus(false);
    QVERIFY(!rig.grid()->isGridReady());
    QCOMPARE(rig.grid()->rowCount(), 0);
    QVERIFY(rig.grid()->spliceFrameList().isEmpty());
    QCOMPARE(bezel.last().at(0).toBool(), false);
    QVERIFY(!rig.button("bezelWrite")->isEnabled());

    QVERIFY(!rightClick(rig.grid(), centreOf(0, 3, 3)));
    drag(rig.grid(), centreOf(0, 3, 3), centreOf(8, 3, 3));
    QVERIFY(!rightClick(rig.grid(), centreOf(8, 3, 3)));
    rig.grid()->spliceSelectedCells();
    rig.grid()->toggleSpliceSync();
    rig.page.SLT_JudgeMutex_MVAndSplicing(0);
    QCOMPARE(takeFrames(), QList<QByteArray>());
}

void tst_TvWallPage::reconnectWithAnotherWallRebuildsTheGrid()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(4, 4);
    rig.splice(0, 15);
    QCOMPARE(rig.grid()->rowCount(), 4);

    acting.become(LinkState::None);
    record::resetDeviceState();
    record::linkWentDown();
    rig.decoder.linkDown();
    rig.page.SLT_ConnectStatus(false);

    // Another switcher: a 2 x 3 wall with cells 1, 2, 4, 5 spliced and
    // cell 5 taken out as a single exit.
    SimDeviceModel other = SimDeviceModel::make(8, 8);
    other.wallRows = 2;
    other.wallColumns = 3;
    other.wallCells.clear();
    for (quint8 c = 0; c < 6; ++c) {
        SimWallEntry e;
        e.output = quint8(5 - c);
        e.input = 2;
        const bool member = c == 1 || c == 2 || c == 4 || c == 5;
        e.flags = member ? (c == 5 ? 0x05 : 0x01) : 0;
        e.topLeftCell = member ? 1 : 0;
        other.wallCells.append(e);
        other.routes[c] = 2; // the route table agrees with the wall
    }
    acting.become(LinkState::Tcp);
    rig.sync(other);
    QCOMPARE(rig.grid()->rowCount(), 2);
    QCOMPARE(rig.grid()->columnCount(), 3);
    QCOMPARE(rig.box("rowBox")->count(), 8);
    QCOMPARE(rig.box("rowBox")->currentText(), QStringLiteral("2"));
    QCOMPARE(rig.box("columnBox")->currentText(), QStringLiteral("3"));
    QCOMPARE(rig.box("availableBox")->currentText(), QStringLiteral("6"));
    QCOMPARE(rig.grid()->spliceFrameList(), QVector<QRect>() << QRect(216, 3, 420, 634));
    QCOMPARE(rig.grid()->singleExitFrameList().size(), 1);
    QCOMPARE(rig.grid()->item(0, 1)->background().color(), QColor(0, 255, 0));
    QCOMPARE(rig.grid()->item(1, 2)->background().color(), QColor(128, 128, 128));
    QCOMPARE(rig.grid()->item(0, 0)->background().color(), QColor(128, 128, 128));
    QCOMPARE(rig.grid()->layout().wallCells[1].cellOutput, 4u);

    // Cancelling works on the new wall: the shown outputs 4, 3, 1, 0.
    ExpectedWall plain(2, 3);
    for (quint32 c = 0; c < 6; ++c) {
        plain.cells[int(c)].output = 5 - c;
        plain.cells[int(c)].input = 2;
    }
    QCOMPARE(rig.onCell(2, "cancelSplicing"), QList<QByteArray>() << zeroPositions({4, 3, 1, 0}) << plain.write());
}

// The lists hold numbers: a language switch relabels the page and keeps
// what the lists show, the device's wall.
void tst_TvWallPage::languageSwitchKeepsTheLists()
{
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 4);
    rig.deliver();
    QCOMPARE(rig.box("availableBox")->currentText(), QStringLiteral("12"));
    const QString saved = Slabel_Row;
    Slabel_Row = QStringLiteral("Rows!");
    rig.page.applyLanguageTexts(false, true);
    Slabel_Row = saved;
    QCOMPARE(rig.box("rowBox")->count(), 16);
    QCOMPARE(rig.box("columnBox")->count(), 16);
    QCOMPARE(rig.box("availableBox")->count(), 16);
    QCOMPARE(rig.box("rowBox")->currentText(), QStringLiteral("3"));
    QCOMPARE(rig.box("columnBox")->currentText(), QStringLiteral("4"));
    QCOMPARE(rig.box("availableBox")->currentText(), QStringLiteral("12"));
    QVERIFY(!rig.box("availableBox")->isEnabled());
    QVERIFY(rig.page.findChild<QGroupBox *>(QStringLiteral("wallGroup")));
    // Write after the switch writes what the lists show.
    rig.writeSize(2, 2);
    rig.deliver();
    QCOMPARE(rig.grid()->rowCount(), 2);
    QCOMPARE(rig.grid()->columnCount(), 2);
}

// A splice selected, then a wall read rebuilds the grid: nothing is
// selected, so the bezel fields and their Write are off until the operator
// picks a splice again.
void tst_TvWallPage::wallReadClearsTheBezelSelection_data()
{
    QTest::addColumn<quint32>("rows"); // the wall the device holds when read
    QTest::addColumn<quint32>("columns");
    QTest::newRow("same wall read back") << 3u << 3u;
    QTest::newRow("another wall read") << 2u << 4u;
}

void tst_TvWallPage::wallReadClearsTheBezelSelection()
{
    QFETCH(quint32, rows);
    QFETCH(quint32, columns);
    Rig rig;
    rig.sync(SimDeviceModel::make(16, 16));
    rig.writeSize(3, 3);
    QCOMPARE(rig.splice(0, 4).size(), 6);
    rig.onCell(4, "singleExit");
    rig.onCell(4, "singleExit");
    QVERIFY(rig.edit("edgeLeft")->isEnabled());
    QVERIFY(rig.button("bezelWrite")->isEnabled());
    if (rows != 3 || columns != 3) {
        // Another console wrote a plain wall in the meantime.
        SimDeviceModel m = rig.sim.model();
        m.wallRows = quint8(rows);
        m.wallColumns = quint8(columns);
        m.wallCells.clear();
        for (quint32 c = 0; c < rows * columns; ++c) {
            SimWallEntry e;
            e.output = quint8(c);
            e.input = quint8(c);
            m.wallCells.append(e);
        }
        rig.sim.setModel(m);
    }
    rig.button("wallRead")->click();
    rig.deliver();
    QCOMPARE(quint32(rig.grid()->rowCount()), rows);
    QCOMPARE(quint32(rig.grid()->columnCount()), columns);
    for (const char *edge : {"edgeLeft", "edgeRight", "edgeUp", "edgeBottom"})
        QVERIFY2(!rig.edit(edge)->isEnabled(), edge);
    QVERIFY(!rig.button("bezelWrite")->isEnabled());
    // A bezel Write cannot be clicked; a forced one sends nothing.
    QTest::mouseClick(rig.button("bezelWrite"), Qt::LeftButton);
    QCOMPARE(rig.deliver(), QList<QByteArray>());
}

QTEST_MAIN(tst_TvWallPage)
#include "tst_tvwall_page.moc"
