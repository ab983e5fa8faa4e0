// The whole program's synchronisation against the simulated switcher: the
// real main window and its pages, the connection page's Connect button, the
// real TCP transport. After the identification the pages' read steps must
// reach the switcher in the synchronisation order, one at a time, and their
// answers must fill the device state; "Stop Sync" pressed first stops the
// read pass.
#include <algorithm>
#include "link/state/write/DeviceRecord.h"

#include <signal.h>
#include <sys/types.h>

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsRectItem>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/protocol/AudioProcessor.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "pages/connection/Ui_Admin.h"
#include "pages/connection/Ui_System.h"
#include "pages/matrix/Ui_SignalConfig.h"
#include "pages/peripheral/Ui_AudioProcessor.h"
#include "pages/peripheral/Ui_Peripheral.h"
#include "pages/wall/Ui_Multiview.h"
#include "pages/wall/Ui_OSD.h"
#include "pages/wall/MyTableWidget.h"
#include "pages/wall/Ui_TVWall.h"
#include "pages/matrix/Ui_Edid.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_More.h"
#include "pages/matrix/Ui_SaveLoad.h"
#include "pages/wall/MyCustomView.h"
#include "pages/matrix/Ui_ScenePolling.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SyncOrder.h"

#include "SimSwitcher.h"

#include <memory>

namespace {

// Looks a widget up by its object name anywhere below the parent, since findChild searches the
// whole subtree by default. The callers use the result at once, without a null test, so the
// warning is what puts the missing name into the test log.
template <class T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// Goes through the application's top-level widgets and returns the first visible one of type T.
// Hidden windows are passed over, because a closed dialog can still exist as an object. With no
// such dialog the result is null, which the tests check with QVERIFY right after the call.
template <class T>
T *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w))
            if (d->isVisible())
                return d;
    return nullptr;
}

// The operator's pick: open the list and click the entry.
void pick(QComboBox *combo, int index)
{
    // A real click is used because QComboBox emits activated for a user's choice but not for
    // setCurrentIndex. The popup must be on screen first, so that the view has laid out its rows
    // and visualRect gives a usable rectangle. That rectangle is in viewport coordinates, hence
    // the click on the viewport. A failed wait leaves only this helper; the test function goes on,
    // marked as failed.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QRect item = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
}

// The input each output row of the grid marks (-1: none), as shown.
QVector<int> markedInputs(Ui_Matrix *page)
{
    // The button list is read row by row, c buttons to an output: with 8 columns, button 11 is row
    // 11 / 8 = 1 and input 11 % 8 = 3, so a mark there gives out[1] = 3. The test on c keeps the
    // division from running when the page has no columns, as after a Disconnect. Buttons of rows
    // past the shown count are ignored.
    const int c = int(page->columns());
    QVector<int> out(int(page->rows()), -1);
    for (int n = 0; n < page->buttons().size() && c > 0; ++n) {
        QPushButton *b = page->buttons().at(n);
        if (!b->isHidden() && b->isFlat() && n / c < out.size())
            out[n / c] = n % c;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them work on one main
// window and one set of process-wide state: the link status, the TCP send queue and the device
// record. A test therefore has to leave the link down, which cleanup() enforces, and a new test
// placed before matrixMarksOnlyReportedRoutes would spoil the state that its first row depends on.
class tst_SyncPagesWithSim : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Collects the texts of the program's messages during one test function or data row. Tests
    // that expect no message compare it with empty at their end and print its content on failure.
    QStringList messages;
    // Opened once in initTestCase and shared by the whole run, so what a page keeps, such as its
    // status log, carries over from one test to the next.
    std::unique_ptr<Ui_Main> window;

    // One button both connects and disconnects: a click with no link starts a connection, a click
    // in state 2 ends it. Callers must know the state before they click.
    QPushButton *networkButton() const
    {
        return window->connectionPage()->findChild<QPushButton *>(QStringLiteral("pushButton_NetworkConnect"));
    }

    // As the operator does: the switcher's address in the network fields,
    // then Connect.
    void connectTo(const sim::SimSwitcher &sw) { connectTo(sw.tcpPort()); }
    // Fills the address fields, selects the loopback entry and only then clicks, because the click
    // is what starts the connection. On return the attempt is over: synchronises() checks for
    // state 2 directly after this call. The caller must have a listener on the port already.
    void connectTo(quint16 port)
    {
        Ui_Uart_Network *page = window->connectionPage();
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Ip"))->setText(QStringLiteral("127.0.0.1"));
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Port"))->setText(QString::number(port));
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_SubMask"))->setText(QStringLiteral("255.0.0.0"));
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Gateway"))->setText(QStringLiteral("127.0.0.1"));
        // The loopback entry of the local-address list ("127.0.0.1<lo>").
        auto *local = page->findChild<QComboBox *>(QStringLiteral("comboBox_MyIpv4"));
        // The slot is called before the search, so that the loop goes over a list of local
        // addresses that has just been brought up to date. The search includes the "<" so that
        // only the exact address matches and not, say, 127.0.0.10.
        page->SLT_comboBox_GetVaildLocalIp();
        for (int i = 0; i < local->count(); ++i) {
            if (local->itemText(i).startsWith(QStringLiteral("127.0.0.1<")))
                local->setCurrentIndex(i);
        }
        networkButton()->click();
    }

    // Connects and waits until the switcher has answered the whole
    // synchronisation of a device of that many ports (no cards).
    void connectAndSync(const sim::SimSwitcher &sw, int inputs, int outputs)
    {
        // Waits twice. The first wait ends when the frames the switcher has received are exactly
        // the expected ones in order; the second when the send queue is empty, so that the last
        // command is finished too. The record of the switcher must be empty beforehand, because
        // frames of an earlier connection would make the first comparison fail.
        connectTo(sw);
        QTRY_COMPARE_WITH_TIMEOUT(synctest::tokens(sw.frames()), synctest::expectedOrder(inputs, outputs, false, false),
                                  20000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
    }

    // The Peripheral tab with one command line, "PING" every 100 ms.
    QCheckBox *oneCommandLine()
    {
        Ui_Peripheral *peripheral = apptest::pageOf<Ui_Peripheral>(*window);
        pick(child<QComboBox>(peripheral, "lineCountCombo"), 0);
        if (!QTest::qWaitFor([peripheral] { return peripheral->lineCount() == 1; }))
            qWarning("no command line");
        child<QLineEdit>(peripheral, "Peripheral-CmdLine0")->setText(QStringLiteral("PING"));
        child<QLineEdit>(peripheral, "Peripheral-Delay0")->setText(QStringLiteral("100"));
        return child<QCheckBox>(peripheral, "loopSend");
    }

    // The Admin dialog, opened as the administrator with a link up.
    QPointer<QWidget> openAdmin()
    {
        // The account is set before the click and the link must be up: without one the same button
        // only brings up the connect-first box. The QPointer turns null if the program deletes the
        // dialog, so a test can ask later whether it still exists.
        window->setOperatorAccount(OperatorAccount::Administrator);
        child<QPushButton>(apptest::pageOf<Ui_System>(*window), "pushButton_AdminWin")->click();
        return openDialog<Ui_Admin>();
    }

private slots:
    // The runtime home is made before the window, so that the window starts up inside it. The
    // check of the Connect button covers the helpers below, which use the pointer without testing
    // it. State 0 is no link, and an empty queue shows that opening the window alone sends
    // nothing.
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        window = apptest::openMainWindow(messages);
        QVERIFY(networkButton());
        QCOMPARE(int(LinkStatus::state()), 0);

        QCOMPARE(tcpClientQueues.sendCount(), 0);
    }

    void cleanupTestCase() { apptest::closeMainWindow(window); }

    // Runs before every test function and data row, so that a message left by an earlier one is
    // not counted against the next.
    void init() { messages.clear(); }

    // Runs after every test function and data row, also after a failed one, so the next starts
    // without a link. The button is clicked in state 2 only, since with no link the same click
    // would connect.
    void cleanup()
    {
        if (int(LinkStatus::state()) == 2)
            networkButton()->click();
        QCOMPARE(int(LinkStatus::state()), 0);
        // The end of the link has to take the identification and a pressed Stop Sync with it. A
        // test that presses Stop Sync and never connects would fail here, because nothing would
        // then have reset the flag.
        QCOMPARE(record::deviceIdentified, quint8(0));
        QCOMPARE(record::stopSyncRequested, quint8(0));
    }

    // Runs first, while the window has seen no device yet.
    // The grid marks only routes the device reported: none before a device,
    // none while only identified (Stop Sync), the reported ones after the
    // route table, none after a Disconnect clicked on the Connect tab.
    void matrixMarksOnlyReportedRoutes_data()
    {
        // The rows build on each other's state: "fresh" is first because the grid then still has
        // its starting 16 columns, while after a Disconnect it has none.
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("marks");
        QTest::newRow("before any device") << "fresh" << 16 << 0;
        QTest::newRow("identified, Stop Sync") << "stop sync" << 16 << 0;
        // The device has 20 inputs and 40 outputs, the view 16 by 16. Output row o carries (o + 3)
        // mod 20, so rows 0 to 12 mark columns 3 to 15, which makes 13 marks. Rows 13 to 15 carry
        // inputs 16 to 18 counted from 0, which are numbers 17 to 19 counted from 1 and lie to the
        // right of the view.
        QTest::newRow("route table read") << "synchronised" << 16 << 13; // rows 13..15 carry inputs 17..19
        QTest::newRow("after Disconnect") << "disconnected" << 0 << 0;
    }

    // Builds a device larger than the view, brings the window to the named stage and counts the
    // marked buttons. The stages are cumulative: "disconnected" goes through the whole
    // synchronisation first and then clicks once more, so its zero marks mean that marks were
    // taken away and not that none had been set.
    void matrixMarksOnlyReportedRoutes()
    {
        QFETCH(QString, stage);
        QFETCH(int, columns);
        QFETCH(int, marks);
        // Output o carries input (o + 3) mod 20.
        sim::SimDeviceModel model = sim::SimDeviceModel::make(20, 40);
        for (int o = 0; o < 40; ++o)
            model.routes[o] = quint8((o + 3) % 20);
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        // Pressed before the connection is made: the identification is then answered, but no route
        // table is read, and a mark in the grid could only be made up.
        if (stage == QLatin1String("stop sync"))
            apptest::stopSyncButtonOf(*window)->click();
        if (stage != QLatin1String("fresh")) {
            connectTo(sw);
            QTRY_COMPARE(record::deviceIdentified, quint8(1));
            QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
            if (stage != QLatin1String("stop sync"))
                QTRY_VERIFY(window->connectionPage()->statusText().contains(QStringLiteral("Sync Matrix Message.")));
        }
        if (stage == QLatin1String("disconnected"))
            networkButton()->click();

        Ui_Matrix *page = apptest::pageOf<Ui_Matrix>(*window);
        QCOMPARE(int(page->columns()), columns);
        // A flat button is a marked one. Hidden buttons are left out, since they may keep an old
        // look without the operator seeing it. The buttons for the expand inputs are counted too,
        // because a mark there would be just as wrong.
        int flat = 0;
        for (QPushButton *b : page->buttons())
            flat += !b->isHidden() && b->isFlat() ? 1 : 0;
        for (QPushButton *b : page->expandInputButtons())
            flat += !b->isHidden() && b->isFlat() ? 1 : 0;
        QCOMPARE(flat, marks);
        if (stage == QLatin1String("disconnected")) {
            // With no columns left there is nothing to scroll to, so the two scroll buttons must
            // be hidden as well.
            QVERIFY(page->findChild<QPushButton *>(QStringLiteral("moveDown"))->isHidden());
            QVERIFY(page->findChild<QPushButton *>(QStringLiteral("moveRight"))->isHidden());
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    void synchronises_data()
    {
        // The rows come from the test support code and fill the columns "ports" and "cards" that
        // synchronises() fetches.
        synctest::addSyncRows();
    }

    // Gives the simulated switcher recognisable values, lets the window connect, then checks three
    // things in turn: the order of the commands, that nothing follows the last one, and that the
    // answers ended up in the device record.
    void synchronises()
    {
        QFETCH(int, ports);
        QFETCH(bool, cards);
        sim::SimDeviceModel model = synctest::syncModel(ports, cards);
        // The formula gives a table that is neither all zero nor straight through, so a record
        // that was never filled cannot pass. With 16 ports, for example, output 0 carries input 1
        // and output 3 carries (15 + 1) mod 16 = 0.
        for (int o = 0; o < ports; ++o)
            model.routes[o] = quint8((o * 5 + 1) % ports);
        // Only one input and one output differ from the rest. The checks below read exactly these
        // places and the output next to the changed one, so an answer stored under the wrong port
        // number is noticed.
        model.inputPorts[3].width = 1920;
        model.outputPorts[ports - 2].black = 1;
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        connectTo(sw);
        QCOMPARE(int(LinkStatus::state()), 2);

        const QStringList expected = synctest::expectedOrder(ports, ports, cards, cards);
        // The wait is on the number of frames and the comparison on their order comes after it. A
        // wrong order is then reported as soon as the count is reached, without waiting out the
        // minute that a large device may need.
        QTRY_COMPARE_WITH_TIMEOUT(sw.frames().size(), expected.size(), 60000);
        QCOMPARE(synctest::tokens(sw.frames()), expected);
        // One command in flight at a time: each was answered before the next.
        for (const sim::SimRecord &r : sw.frames())
            QVERIFY(r.answered);
        // Nothing more follows once the last answer is in.
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        // An extra command would arrive a little later, so the count is taken again after a turn
        // of the event loop with time to spare.
        QTest::qWait(100);
        QCOMPARE(sw.frames().size(), expected.size());
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));

        // What the answers filled in.
        QCOMPARE(record::deviceIdentified, quint8(1));
        QCOMPARE(record::deviceState.inputCount, quint32(ports));
        QCOMPARE(record::deviceState.outputCount, quint32(ports));
        // A device with cards has one expand input card and one audio processor in its record, one
        // without has none of either. The card fields further down are therefore compared only
        // when there are cards.
        QCOMPARE(record::deviceState.expandInputCount, quint32(cards ? 1 : 0));
        QCOMPARE(record::deviceState.audioProcessorCount, quint32(cards ? 1 : 0));
        for (int o = 0; o < ports; ++o)
            QCOMPARE(record::routeTable[o], quint32((o * 5 + 1) % ports));
        QCOMPARE(record::deviceState.inputPortStates[3].signalWidth, 1920u);
        QCOMPARE(record::deviceState.outputPortStates[ports - 2].black, quint8(1));
        QCOMPARE(record::deviceState.outputPortStates[ports - 1].black, quint8(0));
        QCOMPARE(record::wallLayout.wallRows, 1u);
        const QString log = window->connectionPage()->statusText();
        // The line with the highest port number shows that the steps for inputs went on to the
        // last port; the same is asked for the outputs.
        QVERIFY(log.contains(QStringLiteral("Sync Input-%1 Message.").arg(ports)));
        QVERIFY(log.contains(QStringLiteral("Sync Output-%1 Message.").arg(ports)));
        QVERIFY(log.contains(QStringLiteral("Sync TV Wall Message.")));
        QVERIFY(log.contains(QStringLiteral("Sync Matrix Message.")));
        if (cards) {
            QCOMPARE(record::deviceState.expandInputCard.inputNumber, 160u);
            QCOMPARE(record::deviceState.expandInputCard.feedOutputPort, 159u);
            QCOMPARE(record::deviceState.audioCard.in7FeedOutputPort, 7u);
        }
    }

    void stopSyncStopsTheReadPass()
    {
        sim::SimSwitcher sw(sim::SimDeviceModel::make(16, 16));
        QVERIFY(sw.listenTcp());
        // The button stays pressed while synchronisation is stopped, also
        // when it is clicked again.
        QVERIFY(!apptest::stopSyncButtonOf(*window)->isChecked());
        apptest::stopSyncButtonOf(*window)->click();
        QCOMPARE(record::stopSyncRequested, quint8(1));
        QVERIFY(apptest::stopSyncButtonOf(*window)->isChecked());
        apptest::stopSyncButtonOf(*window)->click();
        QCOMPARE(record::stopSyncRequested, quint8(1));
        QVERIFY(apptest::stopSyncButtonOf(*window)->isChecked());
        // The status log runs on across the tests, so its length is kept here and only the text
        // added from now on is searched for "Sync" below.
        const int logBefore = window->connectionPage()->statusText().size();
        connectTo(sw);
        // Stop Sync holds back the read steps but not the identification, which is why the port
        // counts are known even here.
        QTRY_COMPARE(record::deviceIdentified, quint8(1));
        QCOMPARE(record::deviceState.inputCount, 16u);
        QCOMPARE(record::deviceState.outputCount, 16u);
        // Nothing follows the identification.
        QTest::qWait(300);
        // The token "95" is the identification. It is the one frame that the switcher may have
        // seen.
        QCOMPARE(synctest::tokens(sw.frames()), QStringList{"95"});
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        QVERIFY(!window->connectionPage()->statusText().mid(logBefore).contains(QStringLiteral("Sync")));
        QVERIFY(messages.isEmpty());
        QVERIFY(apptest::stopSyncButtonOf(*window)->isChecked());
        // Disconnect: the stop ends with the link, and the button rises.
        networkButton()->click();
        QCOMPARE(int(LinkStatus::state()), 0);
        QCOMPARE(record::stopSyncRequested, quint8(0));
        QVERIFY(!apptest::stopSyncButtonOf(*window)->isChecked());
    }

    // A recalled layout, a scene-polling recall and a factory reset switch
    // the device's routes without announcing them: the grid reads them back.
    // A factory reset is followed by a new identification and the whole read
    // pass (with Stop Sync pressed, by the route table alone).
    void gridFollowsTheDeviceAfterRecallOrReset_data()
    {
        QTest::addColumn<QString>("action");
        // The entries are command numbers in hex as the switcher received them: "3" recalls a
        // layout, "12" reads the route table, "aa" is the factory reset and "95" the
        // identification. In the first two rows the route-table read is the sole follow-up.
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("layout load") << "layout" << QStringList{"3", "12"};
        QTest::newRow("scene polling recall") << "polling" << QStringList{"3", "12"};
        QTest::newRow("factory reset") << "reset" << QStringList{"aa"} + synctest::expectedOrder(8, 8, false, false);
        QTest::newRow("factory reset, Stop Sync pressed") << "reset, stop sync" << QStringList{"aa", "95", "12"};
    }

    // Brings the grid to a known picture, lets one of four actions change the routes inside the
    // device, and waits for the grid to show the new routes. The list of received frames then
    // proves that it learned them by the expected read and by nothing else.
    void gridFollowsTheDeviceAfterRecallOrReset()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, sent);
        sim::SimDeviceModel model = sim::SimDeviceModel::make(8, 8);
        // With announcements off the simulated device changes its routes silently, so the grid can
        // only become right by asking for the table.
        model.recallAnnouncesRoutes = false;
        for (int o = 0; o < 8; ++o)
            model.routes[o] = quint8((o + 3) % 8);
        // The scene is first copied from the routes to get its size, then every output is set to
        // input 5. A recall thus turns eight different marks into eight marks in one column, which
        // no partial update could produce.
        model.scenes[2] = model.routes;
        for (int o = 0; o < 8; ++o)
            model.scenes[2][o] = 5;
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        connectTo(sw);
        QTRY_COMPARE_WITH_TIMEOUT(sw.frames().size(), synctest::expectedOrder(8, 8, false, false).size(), 20000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        Ui_Matrix *page = apptest::pageOf<Ui_Matrix>(*window);
        // This is (o + 3) mod 8 for outputs 0 to 7: output 0 shows 3, output 4 shows 7 and output
        // 5 wraps round to 0. The starting picture differs from both results expected later, so
        // the wait after the action cannot end on old marks.
        QTRY_COMPARE(markedInputs(page), (QVector<int>{3, 4, 5, 6, 7, 0, 1, 2}));
        // Drops the frames of the synchronisation, so that the comparison with "sent" sees just
        // what the action caused.
        sw.clearRecords();

        MessageBoxDriver boxes;
        QPointer<QWidget> dialog;
        if (action == QLatin1String("layout")) {
            child<QPushButton>(page, "saveLoadButton")->click();
            auto *d = openDialog<Ui_SaveLoad>();
            QVERIFY(d);
            dialog = d;
            // The answer is queued before the pick, because the confirmation box opens while the
            // pick is being handled and needs its answer at that moment.
            boxes.queueAnswer(MessageBoxDriver::Yes);
            pick(d->loadCombo(), 2);
        } else if (action == QLatin1String("polling")) {
            child<QPushButton>(page, "scenePollingButton")->click();
            auto *d = openDialog<Ui_ScenePolling>();
            QVERIFY(d);
            dialog = d;
            auto *scenes = child<QTableWidget>(d, "sceneTable");
            // The check box sits inside a table cell as its widget, in column 0 of row 2. Row 2 is
            // the scene that was prepared above, and "Add" takes over the ticked scenes into a
            // group.
            scenes->cellWidget(2, 0)->findChild<QCheckBox *>()->setChecked(true);
            child<QPushButton>(d, "addButton")->click();
            // A period of 60 seconds is far longer than the test, so the first recall after Start
            // is the only one and "sent" can name a single "3".
            child<QLineEdit>(d, "timeEdit")->setText(QStringLiteral("60"));
            child<QPushButton>(d, "startStopButton")->click();
        } else {
            // Both reset rows come here. Stop Sync is pressed while the link is up, after the
            // first synchronisation, so it acts on the pass that would follow the reset.
            if (action.endsWith(QLatin1String("stop sync")))
                apptest::stopSyncButtonOf(*window)->click();
            window->setOperatorAccount(OperatorAccount::Administrator);
            boxes.queueAnswer(MessageBoxDriver::Yes);
            child<QPushButton>(apptest::pageOf<Ui_System>(*window), "pushButton_Reset")->click();
        }
        // After a reset the device has each output on the input of the same number, while a recall
        // leaves all eight outputs on input 5.
        const QVector<int> expected = action.startsWith(QLatin1String("reset")) ? QVector<int>{0, 1, 2, 3, 4, 5, 6, 7}
                                                                                : QVector<int>(8, 5);
        QTRY_COMPARE_WITH_TIMEOUT(markedInputs(page), expected, 5000);
        // The read follows the command, and nothing else is asked.
        QTRY_COMPARE_WITH_TIMEOUT(synctest::tokens(sw.frames()), sent, 10000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        QTest::qWait(100);
        QCOMPARE(synctest::tokens(sw.frames()), sent);
        QCOMPARE(boxes.unexpectedCount(), 0);
        // The dialog is still open at this point. Deleting it keeps openDialog() in a later test
        // from finding it; in the reset rows the pointer is null and the delete does nothing.
        delete dialog.data();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // After a factory reset the pages besides the grid show what the device
    // now has: the signal rows lose their mute, freeze, black and binds and
    // show the factory format, the TV wall page the factory wall.
    void factoryResetReachesEveryPage()
    {
        // Every value that the reset has to take back is first set to something else: a rate of
        // 50, one output each with mute, freeze and black, two bound inputs and a wall of 3 by 3.
        // The factory wall is 2 by 2, so the change of size can be seen too.
        sim::SimDeviceModel model = sim::SimDeviceModel::make(9, 9);
        model.outputPorts[0].rate = 50;
        model.outputPorts[0].mute = 1;
        model.outputPorts[1].freeze = 1;
        model.outputPorts[2].black = 1;
        model.inputPorts[0].bind = model.inputPorts[1].bind = true;
        model.wallRows = model.wallColumns = 3;
        model.wallCells.clear();
        for (int c = 0; c < 9; ++c)
            model.wallCells.append({0x00, quint8(c), quint8(c), 0, 0, 0, 0, 0});
        model.factoryWallRows = model.factoryWallColumns = 2;
        model.factoryWallCells.clear();
        for (int c = 0; c < 4; ++c)
            model.factoryWallCells.append({0x01, 0, quint8(c), 0, 0, 0, 0, 0});
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        connectAndSync(sw, 9, 9);
        const QStringList readPass = synctest::expectedOrder(9, 9, false, false);

        Ui_SignalConfig *signal = apptest::pageOf<Ui_SignalConfig>(*window);
        Ui_TVWall *wall = apptest::pageOf<Ui_TVWall>(*window);
        // Puts everything that is checked into one list of strings: five check boxes as "1" or
        // "0", the format of output 0 and the wall size. One comparison can then wait until all of
        // them have changed, and a failure shows which entry differs. The widgets are looked up
        // anew at each call, because a synchronisation may have rebuilt the rows.
        const auto shown = [&] {
            QStringList s;
            for (const char *box : {"SignalConfig-AudioMute-O0", "SignalConfig-Freeze-O1", "SignalConfig-Black-O2",
                                    "SignalConfig-Bind-I0", "SignalConfig-Bind-I1"})
                s << QString::number(child<QCheckBox>(signal, box)->isChecked());
            s << child<QLineEdit>(signal, "SignalConfig-Timing-O0")->text();
            s << child<QComboBox>(wall, "rowBox")->currentText() + QLatin1Char('x')
                     + child<QComboBox>(wall, "columnBox")->currentText();
            return s;
        };
        QCOMPARE(shown(), (QStringList{"1", "1", "1", "1", "1", "1920x1080p50", "3x3"}));

        sw.clearRecords();
        window->setOperatorAccount(OperatorAccount::Administrator);
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Yes);
        child<QPushButton>(apptest::pageOf<Ui_System>(*window), "pushButton_Reset")->click();
        // The reset is followed by the same full read pass as a first connection. The queue must
        // be empty before the pages are compared, since the wall and port values arrive with those
        // answers.
        QTRY_COMPARE_WITH_TIMEOUT(synctest::tokens(sw.frames()), QStringList{"aa"} + readPass, 20000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        QTRY_COMPARE(shown(), (QStringList{"0", "0", "0", "0", "0", "1920x1080p60", "2x2"}));
        // The wall list shows only the size, so one cell of the record is looked at as well to see
        // that the factory cells were read and not just the counts.
        QVERIFY(record::wallCell(0).spliced);
        QCOMPARE(boxes.unexpectedCount(), 0);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // When the link goes down, the jobs that send on their own stop: the
    // scene-polling dialog is back on Start, Loop Send is unticked, each says
    // so once in the status log, and the next connection gets nothing but
    // its synchronisation.
    void sendingJobsStopWithTheLink_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("loss");
        QTest::newRow("scene polling, Disconnect") << "polling" << "disconnect";
        QTest::newRow("Loop Send, Disconnect") << "loop" << "disconnect";
        QTest::newRow("Loop Send, switcher gone") << "loop" << "switcher gone";
    }

    void sendingJobsStopWithTheLink()
    {
        QFETCH(QString, job);
        QFETCH(QString, loss);
        sim::SimSwitcher sw(sim::SimDeviceModel::make(8, 8));
        QVERIFY(sw.listenTcp());
        // The port is kept because the "switcher gone" row closes the listener and has to open it
        // again at the same number.
        const quint16 port = sw.tcpPort();
        const QStringList readPass = synctest::expectedOrder(8, 8, false, false);
        connectAndSync(sw, 8, 8);
        sw.clearRecords();
        // Clearing the log makes the later counts of the "stopped" line belong to this row alone.
        child<QPushButton>(window->connectionPage(), "pushButton_ClearStatus")->click();

        // Started before Start is pressed, so the time measured is never shorter than the time
        // polling has been running by more than the set-up in between. It serves to work out the
        // wait at the end.
        QElapsedTimer started;
        started.start();
        QPointer<Ui_ScenePolling> dialog;
        // The command line is set up for both jobs, because the state of the Loop Send box is
        // checked in the polling row too.
        QCheckBox *loop = oneCommandLine();
        QString stoppedLine;
        if (job == QLatin1String("polling")) {
            child<QPushButton>(apptest::pageOf<Ui_Matrix>(*window), "scenePollingButton")->click();
            dialog = openDialog<Ui_ScenePolling>();
            QVERIFY(dialog);
            child<QTableWidget>(dialog, "sceneTable")->cellWidget(2, 0)->findChild<QCheckBox *>()->setChecked(true);
            child<QPushButton>(dialog, "addButton")->click();
            // Five seconds, short enough for a full period to pass within the test. The test goes
            // on once the first recall has reached the switcher, so polling is known to be running
            // when the link goes down.
            child<QLineEdit>(dialog, "timeEdit")->setText(QStringLiteral("5"));
            child<QPushButton>(dialog, "startStopButton")->click();
            QTRY_VERIFY(synctest::tokens(sw.frames()).contains(QStringLiteral("3")));
            stoppedLine = SMSG_PollingStoppedLinkDown;
        } else {
            loop->click();
            QVERIFY(loop->isChecked());
            QTRY_VERIFY(synctest::tokens(sw.frames()).count(QStringLiteral("33-0")) >= 2);
            stoppedLine = SMSG_LoopSendStoppedLinkDown;
        }

        MessageBoxDriver boxes;
        if (loss == QLatin1String("disconnect")) {
            networkButton()->click();
        } else {
            // The switcher goes away: the next line finds no one to reconnect to.
            boxes.queueAnswer(MessageBoxDriver::Ok);
            // The listener is closed before the connections. In the other order the program could
            // connect again in between and the loss would go unnoticed.
            sw.stopListening();
            sw.closeTcpClients();
            QTRY_COMPARE_WITH_TIMEOUT(int(LinkStatus::state()), 0, 10000);
            QTRY_COMPARE(boxes.boxes().size(), 1);
            QCOMPARE(boxes.boxes().at(0).text, SMSG_Network_ReConnect_Fail);
        }
        QCOMPARE(int(LinkStatus::state()), 0);
        if (dialog) {
            // The dialog stays open through the loss, so it can be asked directly. The group table
            // is enabled again, which goes with the button being back on Start. In the loop rows
            // the pointer is null and this part is skipped.
            QVERIFY(!dialog->pollingActive());
            QCOMPARE(child<QPushButton>(dialog, "startStopButton")->text(), S_StartStop[0]);
            QVERIFY(child<QTableWidget>(dialog, "pollingTable")->isEnabled());
        }
        QVERIFY(!loop->isChecked());
        QCOMPARE(window->connectionPage()->statusText().count(stoppedLine), 1);

        // A later connection: its synchronisation and nothing else, also
        // once a polling period has passed.
        QTRY_COMPARE(sw.connectionCount(), 0);
        // After a plain Disconnect the switcher is still listening; only in the other case does it
        // have to be started again.
        if (loss != QLatin1String("disconnect"))
            QVERIFY(sw.listenTcp(port));
        sw.clearRecords();
        connectAndSync(sw, 8, 8);
        // For polling, waits until 6.5 seconds after the timer was started, which is past the 5
        // second period, and at least half a second: with 4200 ms gone it waits 2300 ms, with 7000
        // ms gone it waits 500 ms. For the loop, 600 ms are six periods of 100 ms.
        QTest::qWait(job == QLatin1String("polling") ? int(qMax<qint64>(6500 - started.elapsed(), 500)) : 600);
        QCOMPARE(synctest::tokens(sw.frames()), readPass);
        QVERIFY(!loop->isChecked());
        if (dialog)
            QCOMPARE(child<QPushButton>(dialog, "startStopButton")->text(), S_StartStop[0]);
        // Still one: neither the new connection nor the time that has passed may write the line a
        // second time.
        QCOMPARE(window->connectionPage()->statusText().count(stoppedLine), 1);
        QCOMPARE(boxes.unexpectedCount(), 0);
        delete dialog.data();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // Loop Send ticked with no link says so like the buttons and is put back:
    // the next connection finds no loop ticked and none running.
    void loopSendTickNeedsALink()
    {
        // Starts with no link and ticks the box. The message has to appear and the tick has to be
        // gone by the time click() returns, which is why plain comparisons follow and no waits.
        QCOMPARE(int(LinkStatus::state()), 0);
        QCheckBox *loop = oneCommandLine();
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        loop->click();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
        QVERIFY(!loop->isChecked());

        sim::SimSwitcher sw(sim::SimDeviceModel::make(8, 8));
        QVERIFY(sw.listenTcp());
        connectAndSync(sw, 8, 8);
        // Half a second is five periods of the 100 ms line. A loop that had started in secret
        // would add frames to the list compared next.
        QTest::qWait(500);
        QCOMPARE(synctest::tokens(sw.frames()), synctest::expectedOrder(8, 8, false, false));
        QVERIFY(!loop->isChecked());
        QCOMPARE(boxes.unexpectedCount(), 0);
    }

    // A front-panel line goes out as Latin-1; a character Latin-1 cannot
    // hold is refused by name, as for the serial number and the name, and
    // nothing is written.
    void frontPanelLinesRefuseWhatLatin1CannotHold_data()
    {
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QByteArray>("stored");
        // The column "refused" holds the character that the message has to name and is empty when
        // the text is acceptable. "MATRIX" is the line the device had before, so it stands for
        // nothing written.
        QTest::newRow("euro sign in line 1") << QString::fromUtf8("Hall€") << "B" << QString::fromUtf8("€")
                                             << QByteArray("MATRIX");
        // The first line is fine here and only the second is not, yet the stored first line must
        // stay as it was: the two lines are written together or not at all. Of the two characters
        // the first one is named.
        QTest::newRow("Chinese in line 2") << "Hall" << QString::fromUtf8("大厅") << QString::fromUtf8("大")
                                           << QByteArray("MATRIX");
        // The accent exists in Latin-1 as the single byte E9, so this text is accepted and is
        // compared with the stored line byte for byte.
        QTest::newRow("Latin-1 accent") << QString::fromUtf8("Hallé") << "B" << QString()
                                        << QByteArray("Hall\xe9");
    }

    // Types both lines into the Admin dialog, presses Write and follows one of two ways: the frame
    // reaches the switcher and no box appears, or one box names the character and no frame is
    // sent.
    void frontPanelLinesRefuseWhatLatin1CannotHold()
    {
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(QString, refused);
        QFETCH(QByteArray, stored);
        sim::SimSwitcher sw(sim::SimDeviceModel::make(8, 8));
        QVERIFY(sw.listenTcp());
        connectAndSync(sw, 8, 8);
        QPointer<QWidget> admin = openAdmin();
        QVERIFY(admin);
        child<QLineEdit>(admin, "lineEdit_FirstLine")->setText(line1);
        child<QLineEdit>(admin, "lineEdit_SecondLine")->setText(line2);
        MessageBoxDriver boxes;
        // An answer is queued only where a box is expected, so that a box in the accepted case is
        // found by the checks.
        if (!refused.isEmpty())
            boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(admin, "pushButton_FrontPanelWrite")->click();
        if (refused.isEmpty()) {
            QTRY_COMPARE(sw.framesWithCommand(0x44).size(), 1);
            QVERIFY(boxes.boxes().isEmpty());
        } else {
            QCOMPARE(boxes.boxes().size(), 1);
            // The refusal is the general format message followed by the character in quotes on a
            // line of its own.
            QCOMPARE(boxes.boxes().at(0).text, SMSG_Error_DataFormatError + QStringLiteral("\r\n\"%1\"").arg(refused));
            // The absence of a frame can only be judged after it has had time to arrive, hence the
            // short wait before counting.
            QTest::qWait(200);
            QCOMPARE(sw.framesWithCommand(0x44).size(), 0);
        }
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        QCOMPARE(sw.model().frontLine1, stored);
        QCOMPARE(boxes.unexpectedCount(), 0);
        delete admin.data();
    }

    // An Admin dialog left open across a reconnect offers the scale of the
    // device now linked: nothing while no device is, then the new device's
    // counts, so that Write asks with them.
    void adminDialogFollowsAReconnect()
    {
        // Both switchers live to the end of the test and listen on ports of their own, so the
        // second connection cannot reach the first device by mistake.
        sim::SimSwitcher first(sim::SimDeviceModel::make(16, 16));
        QVERIFY(first.listenTcp());
        connectAndSync(first, 16, 16);
        QPointer<QWidget> admin = openAdmin();
        QVERIFY(admin);
        auto *inputs = child<QComboBox>(admin, "comboBox_InputNumber");
        auto *outputs = child<QComboBox>(admin, "comboBox_OutputNumber");
        QCOMPARE(inputs->currentText() + QLatin1Char('x') + outputs->currentText(), QStringLiteral("16x16"));

        networkButton()->click();
        // The dialog has to survive the Disconnect, and both lists have to be empty by the time
        // the click returns.
        QVERIFY(admin && admin->isVisible());
        QCOMPARE(inputs->count() + outputs->count(), 0);

        // Unequal numbers of inputs and outputs are used so that swapped counts would show: the
        // dialog must say 12x8 and not 8x12.
        sim::SimSwitcher second(sim::SimDeviceModel::make(12, 8));
        QVERIFY(second.listenTcp());
        connectAndSync(second, 12, 8);
        QCOMPARE(inputs->count(), 12);
        QCOMPARE(outputs->count(), 8);
        QCOMPARE(inputs->currentText() + QLatin1Char('x') + outputs->currentText(), QStringLiteral("12x8"));
        second.clearRecords();
        MessageBoxDriver boxes;
        // The question is answered with No. The text of the box is what the test is after, and
        // with this answer the device must receive nothing, which the empty frame list confirms
        // after 100 ms.
        boxes.queueAnswer(MessageBoxDriver::No);
        child<QPushButton>(admin, "pushButton_ProductScaleWrite")->click();
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY2(boxes.boxes().at(0).text.endsWith(QStringLiteral("%1: 12\r\n%2: 8").arg(Slabel_InputNumber, Slabel_OutputNumber)),
                 qPrintable(boxes.boxes().at(0).text));
        QTest::qWait(100);
        QCOMPARE(second.frames().size(), 0);
        delete admin.data();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // The Admin, More and EDID dialogs left open across a reconnect keep
    // nothing of the old device: its serial number, name, front-panel lines
    // and the EDID read from it go with the link, and the next device's ports
    // and values come with it.
    void dialogsKeepNothingOfTheOldDevice()
    {
        // The first device gets a text in each of the four fields and 16 ports, the second another
        // serial number and 8 ports, so anything left over from the first can be recognised.
        sim::SimDeviceModel big = sim::SimDeviceModel::make(16, 16);
        big.serialNumber = "OLD-SN-16";
        big.deviceName = "Old device";
        big.frontLine1 = "OLD";
        big.frontLine2 = "PANEL";
        sim::SimSwitcher first(big);
        QVERIFY(first.listenTcp());
        connectAndSync(first, 16, 16);
        MessageBoxDriver boxes;

        QPointer<QWidget> admin = openAdmin();
        QVERIFY(admin);
        // Three buttons fill four fields, because the front-panel read brings both lines. The
        // commands are answered one after the other, so each field is waited for separately.
        for (const char *read : {"pushButton_SNRead", "pushButton_DeviceNameRead", "pushButton_FrontPanelRead"})
            child<QPushButton>(admin, read)->click();
        const QStringList fields{"lineEdit_SN", "lineEdit_DeviceName", "lineEdit_FirstLine", "lineEdit_SecondLine"};
        const QStringList oldValues{"OLD-SN-16", "Old device", "OLD", "PANEL"};
        for (int i = 0; i < fields.size(); ++i)
            QTRY_COMPARE(child<QLineEdit>(admin, qPrintable(fields.at(i)))->text(), oldValues.at(i));

        child<QPushButton>(apptest::pageOf<Ui_SignalConfig>(*window), "moreButton")->click();
        QPointer<QWidget> more = openDialog<Ui_More>();
        QVERIFY(more);
        const QStringList portLists{"backupBox", "portBox", "resPortBox"};
        for (const QString &name : portLists)
            QCOMPARE(child<QComboBox>(more, qPrintable(name))->count(), 16);
        // Index 12 is port 13, a choice that the 16-port device has and the 8-port device does
        // not. After the reconnect the list must have fallen back to its first entry.
        child<QComboBox>(more, "portBox")->setCurrentIndex(12);

        child<QPushButton>(apptest::pageOf<Ui_Matrix>(*window), "edidButton")->click();
        QPointer<Ui_Edid> edid = openDialog<Ui_Edid>();
        QVERIFY(edid);
        auto *edidOutputs = child<QComboBox>(edid, "outputCombo");
        auto *edidInputs = child<QComboBox>(edid, "inputCombo");
        QCOMPARE(edidOutputs->count(), 16);
        QCOMPARE(edidInputs->count(), 16);
        edidOutputs->setCurrentIndex(1);
        child<QPushButton>(edid, "readButton")->click();
        auto *hex = child<QTextEdit>(edid, "hexView");
        // The EDID comes with the answers of the device, so the view is filled some time after the
        // click. The queue is then left to run empty, so that no piece of the old EDID is
        // outstanding at the Disconnect.
        QTRY_VERIFY_WITH_TIMEOUT(!hex->toPlainText().isEmpty(), 20000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);

        networkButton()->click();
        // Checked without waiting: the click on Disconnect must have emptied the fields, the hex
        // view and the image held by the dialog before it returns.
        for (const QString &name : fields)
            QVERIFY2(child<QLineEdit>(admin, qPrintable(name))->text().isEmpty(), qPrintable(name));
        QVERIFY(hex->toPlainText().isEmpty());
        QVERIFY(edid->image() == EdidImage{});

        sim::SimDeviceModel small = sim::SimDeviceModel::make(8, 8);
        small.serialNumber = "NEW-SN-8";
        sim::SimSwitcher second(small);
        QVERIFY(second.listenTcp());
        connectAndSync(second, 8, 8);
        // Still empty after the second synchronisation, which does not read these values; they
        // appear only after the operator presses a Read button.
        for (const QString &name : fields)
            QVERIFY2(child<QLineEdit>(admin, qPrintable(name))->text().isEmpty(), qPrintable(name));
        for (const QString &name : portLists)
            QCOMPARE(child<QComboBox>(more, qPrintable(name))->count(), 8);
        QCOMPARE(child<QComboBox>(more, "portBox")->currentIndex(), 0); // port 13 is not there
        QCOMPARE(edidOutputs->count(), 8);
        QCOMPARE(edidInputs->count(), 8);
        // What the dialog shows now is the new device's.
        child<QPushButton>(admin, "pushButton_SNRead")->click();
        QTRY_COMPARE(child<QLineEdit>(admin, "lineEdit_SN")->text(), QStringLiteral("NEW-SN-8"));
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        second.clearRecords();
        child<QPushButton>(admin, "pushButton_SNWrite")->click();
        // The write takes its text from the field, so the frame shows whether the dialog now works
        // with the serial number of the new device.
        QTRY_COMPARE(second.framesWithCommand(0x47).size(), 1);
        QVERIFY(second.framesWithCommand(0x47).at(0).bytes.contains("NEW-SN-8"));

        delete admin.data();
        delete more.data();
        delete edid.data();
        QCOMPARE(boxes.unexpectedCount(), 0);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // Scene polling while the device has stopped (the simulated switcher's
    // process held with SIGSTOP: the link stays up, nothing answers). The
    // time-out boxes come one at a time, a repeated one is not piled up
    // behind the open box; once Stop is pressed no recall leaves the
    // program's transport. What the device reads when it goes on is what
    // the transport wrote while it was stopped: the burst it then takes in
    // is its own unread socket buffer.
    void scenePollingAgainstASilentDevice()
    {
        // The switcher runs as a process of its own here, because it is to be held with a signal
        // and holding the test's own process would stop the window as well. Port 0 lets the system
        // choose a free port, which the program then prints.
        QProcess device;
        device.start(QStringLiteral(MC_BIN_DIR "/sim-switcher"),
                     {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--inputs"), QStringLiteral("8"),
                      QStringLiteral("--outputs"), QStringLiteral("8")});
        QVERIFY(device.waitForStarted(10000));
        QByteArray printed;
        QList<QByteArray> received; // frames the device printed, in order
        // Output arrives in pieces, so it is collected in "printed" and taken apart line by line;
        // an unfinished line stays there for the next call. A frame line carries its bytes in hex
        // after the 9 characters of the "  frame  " mark. The line with the listening address is
        // kept as it is. Returns the number of entries so far, which lets the waits below call it
        // again and again.
        const auto readDevice = [&] {
            printed += device.readAllStandardOutput();
            int end;
            while ((end = printed.indexOf('\n')) >= 0) {
                const QByteArray line = printed.left(end);
                printed.remove(0, end + 1);
                const int at = line.indexOf("  frame  ");
                if (at >= 0)
                    received << QByteArray::fromHex(line.mid(at + 9));
                else if (line.startsWith("TCP 127.0.0.1:"))
                    received << line;
            }
            return received.size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(readDevice() > 0, 10000);
        const quint16 port = quint16(received.takeFirst().mid(14).toUInt());
        QVERIFY(port != 0);
        // Runs on every way out, also after a failed check. The process is continued first, since
        // a stopped process does not act on the request to terminate until it runs again.
        const auto resume = qScopeGuard([&] {
            ::kill(pid_t(device.processId()), SIGCONT);
            device.terminate();
            device.waitForFinished(5000);
        });

        QList<QByteArray> written; // what the program's transport wrote, in order
        // Declared after "written", so it is destroyed first and cuts the connection before the
        // list that the connection writes to is gone.
        QObject scope;             // ends the connections below with the test
        connect(&window->link(), &SwitcherLink::frameSent, &scope, [&](QByteArray f) { written << f; });
        QSignalSpy timeouts(&window->link(), &SwitcherLink::replyTimedOut);
        // The command number is the third byte of a frame. A frame too short to have one counts as
        // command 0.
        const auto command = [](const QByteArray &f) { return f.size() > 2 ? quint8(f.at(2)) : quint8(0); };
        // Counts the route-table read 0x12 along with the recall 0x03, because polling sends the
        // two as a pair and neither may leave after Stop.
        const auto isRecall = [&](const QByteArray &f) { return command(f) == 0x03 || command(f) == 0x12; };

        connectTo(port);
        const int syncFrames = synctest::expectedOrder(8, 8, false, false).size();
        QTRY_COMPARE_WITH_TIMEOUT(readDevice(), syncFrames, 20000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);

        child<QPushButton>(apptest::pageOf<Ui_Matrix>(*window), "scenePollingButton")->click();
        QPointer<Ui_ScenePolling> dialog = openDialog<Ui_ScenePolling>();
        QVERIFY(dialog);
        auto *scenes = child<QTableWidget>(dialog, "sceneTable");
        // Two scenes are ticked, so the group has more than one entry and each period moves on to
        // another recall.
        for (int row : {0, 1})
            scenes->cellWidget(row, 0)->findChild<QCheckBox *>()->click();
        child<QPushButton>(dialog, "addButton")->click();
        child<QLineEdit>(dialog, "timeEdit")->setText(QStringLiteral("5"));
        child<QPushButton>(dialog, "startStopButton")->click();
        QVERIFY(dialog->pollingActive());
        // The first recall and its route-table read reached the device and
        // were answered; then the device stops.
        QTRY_COMPARE_WITH_TIMEOUT(readDevice(), syncFrames + 2, 10000);
        QCOMPARE(command(received.at(syncFrames)), quint8(0x03));
        // The frames of the first round are complete, so the device is held between commands. No
        // event is handled between the signal and the count taken next, so that count divides
        // exactly what was written before from what was written during the stop.
        QVERIFY(::kill(pid_t(device.processId()), SIGSTOP) == 0);
        const int writtenBeforeStop = written.size();

        // The first time-out box stays open while the device misses two
        // more replies. Their message is the one on the screen: nothing
        // follows the box straight from the waiting messages (without a turn
        // of the event loop), and the next box comes with a later time-out.
        const auto recordAgain = qScopeGuard([this] {
            setAppMessageSink([this](const QString &text, QWidget *) { messages << text; });
        });
        QStringList boxes;
        int piledUp = 0;
        int missedWhileOpen = 0;
        // True from the end of one message until the next turn of the event loop. A message that
        // comes in during that time was already waiting behind the box.
        bool justClosed = false;
        // Stands in for the message box. For the first message it stays inside the call, as a
        // modal box would, and lets events run until two more replies are missed. On leaving it
        // sets justClosed and has a zero timer clear it again: a message delivered straight
        // afterwards finds it set and is counted as piled up, one that comes from a later time-out
        // does not.
        setAppMessageSink([&](const QString &text, QWidget *) {
            if (justClosed)
                ++piledUp;
            boxes << text;
            if (boxes.size() == 1) {
                const int missed = timeouts.count();
                // The timer slot is called directly to save waiting for the 5 second period. It
                // gives the link two more rounds of commands that the held device cannot answer.
                for (int shot = 0; shot < 2; ++shot)
                    QMetaObject::invokeMethod(dialog, "SLT_SendTimer_Timeout");
                if (!QTest::qWaitFor([&] { return timeouts.count() >= missed + 2; }, 30000))
                    qWarning("the device was not missed twice while the box was open");
                missedWhileOpen = timeouts.count() - missed;
            }
            justClosed = true;
            QTimer::singleShot(0, &scope, [&justClosed] { justClosed = false; });
        });
        // Starts the round whose missing reply brings up the first box. The second box needs a
        // further time-out after the first has closed, which explains the long limit on the wait.
        QMetaObject::invokeMethod(dialog, "SLT_SendTimer_Timeout");
        QTRY_VERIFY_WITH_TIMEOUT(boxes.size() >= 2, 40000);
        QVERIFY(missedWhileOpen >= 2);
        QCOMPARE(piledUp, 0);
        for (const QString &text : qAsConst(boxes))
            QVERIFY2(text.startsWith(SMSG_CommunicationFail), qPrintable(text));

        // Recalls wait on the link behind a route-table read that waits for
        // its reply; Stop is pressed while they do.
        for (int shot = 0; shot < 2; ++shot)
            QMetaObject::invokeMethod(dialog, "SLT_SendTimer_Timeout");
        // The moment wanted is one where the last frame written is a route-table read still
        // without a reply while more commands stand in the queue. Stop then has something to
        // remove.
        QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty() && command(written.last()) == 0x12
                                     && tcpClientQueues.sendCount() > 0,
                                 20000);
        child<QPushButton>(dialog, "startStopButton")->click();
        QVERIFY(!dialog->pollingActive());
        // The queue is empty as soon as the click returns, so the waiting recalls were dropped and
        // not sent off.
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        const int writtenAtStop = written.size();
        // A command queued after Stop leaves after everything queued before.
        const SwitcherBuilt marker = buildReadInputInfo(0);
        QVERIFY(submitSwitcherCommand(marker));
        QTRY_VERIFY_WITH_TIMEOUT(written.mid(writtenAtStop).contains(marker.frame), 20000);
        for (const QByteArray &f : written.mid(writtenAtStop))
            QVERIFY2(!isRecall(f), f.toHex(' ').constData());

        // Going on, the device reads what the transport wrote while it was
        // stopped, all of it at once.
        const QList<QByteArray> writtenWhileStopped = written.mid(writtenBeforeStop);
        // Makes sure the comparison that follows has substance: at least six recall or route-table
        // frames must have been written while the device was held.
        QVERIFY(std::count_if(writtenWhileStopped.begin(), writtenWhileStopped.end(), isRecall) >= 6);
        QVERIFY(::kill(pid_t(device.processId()), SIGCONT) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(readDevice(), syncFrames + 2 + writtenWhileStopped.size(), 20000);
        // The list of the device from here on equals the list of the transport in number, order
        // and bytes, so the burst after the signal holds nothing that was sent after Stop.
        QCOMPARE(received.mid(syncFrames + 2), writtenWhileStopped);

        delete dialog.data();
        networkButton()->click();
    }

    // After a Disconnect no page shows the old device as if it were there:
    // the signal rows and the OSD pick are gone, the wall size lists, the
    // multiview form and editor, an open More dialog's switch states and
    // the audio card's values are empty, the audio controls disabled; the
    // next link brings them back.
    void disconnectLeavesNothingOfTheDevice()
    {
        // Sets up a device with something to show on each page: an audio card, a multiview card, a
        // wall of 2 by 2, four switches that are on, and audio values other than zero. A page that
        // is empty afterwards has then really been emptied.
        sim::SimDeviceModel model = sim::SimDeviceModel::make(8, 8);
        model.audioCardIn7Feed = {4};
        for (int o = 0; o < 8; ++o)
            model.outputPorts[o].flags = 0x01; // every output can show OSD
        model.addMultiviewCard(4);
        model.wallRows = 2;
        model.wallColumns = 2;
        model.wallCells.clear();
        for (int c = 0; c < 4; ++c) {
            sim::SimWallEntry cell;
            cell.output = quint8(c);
            model.wallCells.append(cell);
        }
        model.allBind = model.report = model.ir = model.nPlus1 = 1;
        model.audio.matrix[0] = 1;
        // The card counts in hundredths: -500 must appear as "-5.0" in the volume field, and the
        // 600 of output 2 as position 6 on its slider.
        model.audio.inputVolume[0] = -500;
        model.audio.inputMute[1] = 1;
        model.audio.outputVolume[2] = 600;
        model.audio.outputMute[0] = 1;
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        // The second round connects the same window again after it was emptied. It shows that
        // controls that were cleared and disabled come back with the next link.
        for (int round = 0; round < 2; ++round) {
            sw.clearRecords();
            connectTo(sw);
            QTRY_VERIFY_WITH_TIMEOUT(sw.frames().size() >= synctest::expectedOrder(8, 8, true, false).size(), 20000);
            QTRY_COMPARE(tcpClientQueues.sendCount(), 0);

            Ui_TVWall *wall = apptest::pageOf<Ui_TVWall>(*window);
            auto *rows = child<QComboBox>(wall, "rowBox");
            auto *columns = child<QComboBox>(wall, "columnBox");
            QTRY_COMPARE(rows->currentText(), QStringLiteral("2"));
            QCOMPARE(columns->currentText(), QStringLiteral("2"));
            Ui_Multiview *multiview = apptest::pageOf<Ui_Multiview>(*window);
            auto *windows = child<QComboBox>(multiview, "curWindow");
            QTRY_VERIFY(!multiview->editor()->customScene()->items().isEmpty());
            QTRY_COMPARE(multiview->editor()->customScene()->windowItemCount(), 4);
            // setCurrentIndex alone does not emit activated, which is the signal of an operator's
            // choice, so it is emitted by hand. The same pair of lines is used for the OSD port
            // and the firmware board.
            windows->setCurrentIndex(1);
            emit windows->activated(1);
            QCOMPARE(child<QLineEdit>(multiview, "winX")->text(), QStringLiteral("960"));
            QVERIFY(!child<QLineEdit>(multiview, "inputSource")->text().isEmpty());
            child<QPushButton>(apptest::pageOf<Ui_SignalConfig>(*window), "moreButton")->click();
            QPointer<QWidget> more = openDialog<Ui_More>();
            QVERIFY(more);
            const QStringList switches{"allBindOn", "reportOn", "irOn", "nAdd1On"};
            // A flat button is the one in force, here the "On" half of each switch. The dialog
            // reads the states from the device after it opens, hence the waits.
            for (const QString &name : switches)
                QTRY_VERIFY2(child<QPushButton>(more, qPrintable(name))->isFlat(), qPrintable(name));
            QTRY_COMPARE(child<QLineEdit>(more, "widthEdit")->text(), QStringLiteral("1920"));
            QTRY_COMPARE(tcpClientQueues.sendCount(), 0);

            Ui_SignalConfig *signal = apptest::pageOf<Ui_SignalConfig>(*window);
            QVERIFY(signal->findChild<QWidget *>(QStringLiteral("SignalConfig-Port-I0")));
            Ui_OSD *osd = apptest::pageOf<Ui_OSD>(*window);
            auto *ports = child<QComboBox>(osd, "portBox");
            ports->showPopup();
            ports->hidePopup();
            QCOMPARE(ports->count(), 16);
            ports->setCurrentIndex(2);
            // Choosing a port sends a read to the device. The queue is left to run empty before
            // the page is checked, and the content group is visible because a port is now chosen.
            emit ports->activated(2);
            QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
            QVERIFY(!child<QWidget>(osd, "contentGroup")->isHidden());
            Ui_AudioProcessor *audio = apptest::pageOf<Ui_AudioProcessor>(*window);
            auto *crosspoint = child<QPushButton>(audio, "MatrixButton-0");
            QVERIFY(crosspoint->isEnabled());
            QTRY_VERIFY(crosspoint->isFlat());
            QTRY_COMPARE(child<QLineEdit>(audio, "lineEdit_Volume-I0")->text(), QStringLiteral("-5.0"));
            QTRY_VERIFY(child<QPushButton>(audio, "Mute-I1")->isFlat());
            QTRY_VERIFY(child<QPushButton>(audio, "Mute-O0")->isFlat());
            QTRY_COMPARE(child<QSlider>(audio, "slider_Volume-O2")->value(), 6);
            // The same radio buttons are looked at again after the Disconnect. They come in pairs,
            // two levels to a channel, so exactly half of them are checked once all channels have
            // been read.
            const QList<QRadioButton *> shownLevels =
                apptest::pageOf<Ui_Peripheral>(*window)->findChildren<QRadioButton *>();
            for (QRadioButton *b : shownLevels)
                QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
            // The read pass shows one level of every channel.
            QTRY_COMPARE(int(std::count_if(shownLevels.begin(), shownLevels.end(),
                                           [](QRadioButton *b) { return b->isChecked(); })),
                         shownLevels.size() / 2);
            Ui_System *system = apptest::pageOf<Ui_System>(*window);
            auto *boards = child<QComboBox>(system, "comboBox_FirmwareVersion");
            auto *version = child<QLineEdit>(system, "lineEdit_FirmwareVersion");
            boards->setCurrentIndex(0);
            emit boards->activated(0);
            QTRY_VERIFY(!version->text().isEmpty());

            // What follows is checked without waiting: the pages must be empty by the time the
            // click returns, with no old value left on screen for even one turn of the event loop.
            networkButton()->click();
            QVERIFY(version->text().isEmpty());
            QCOMPARE(int(LinkStatus::state()), 0);
            // The rows of the signal page are not just emptied but no longer exist, so looking up
            // the first input and the first output finds nothing.
            QVERIFY(!signal->findChild<QWidget *>(QStringLiteral("SignalConfig-Port-I0")));
            QVERIFY(!signal->findChild<QWidget *>(QStringLiteral("SignalConfig-Port-O0")));
            QCOMPARE(ports->count(), 0);
            QVERIFY(child<QWidget>(osd, "contentGroup")->isHidden());
            QVERIFY(child<QWidget>(osd, "attributeGroup")->isHidden());
            // The names are matched by pattern, so all crosspoints are covered without the test
            // knowing how many there are. Each must be disabled and also unmarked, because a
            // disabled button could still show the old route.
            for (QPushButton *b : audio->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^MatrixButton-")))) {
                QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
                QVERIFY2(!b->isFlat(), qPrintable(b->objectName()));
            }
            for (QSlider *slider : audio->findChildren<QSlider *>()) {
                QVERIFY(!slider->isEnabled());
                QCOMPARE(slider->value(), 0);
            }
            for (QLineEdit *volume : audio->findChildren<QLineEdit *>(QRegularExpression(QStringLiteral("^lineEdit_Volume-"))))
                QVERIFY2(volume->text().isEmpty(), qPrintable(volume->objectName()));
            for (QPushButton *b : audio->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^(Mute|Phantom)-"))))
                QVERIFY2(!b->isFlat(), qPrintable(b->objectName()));
            // Index -1 is no selection at all. Entry 0 would look like a setting that the card had
            // reported.
            for (QComboBox *level : audio->findChildren<QComboBox *>(QRegularExpression(QStringLiteral("^Sensitivity-"))))
                QCOMPARE(level->currentIndex(), -1);
            QVERIFY(!child<QComboBox>(audio, "in7Source")->isEnabled());
            QVERIFY(child<QComboBox>(audio, "in7Source")->currentText().isEmpty());
            // No wall to size, no multiview window, no switch state of the old device.
            QCOMPARE(rows->count(), 0);
            QCOMPARE(columns->count(), 0);
            for (const char *name : {"winX", "winY", "winW", "winH", "cropX", "cropY", "cropW", "cropH", "inputSource"})
                QVERIFY2(child<QLineEdit>(multiview, name)->text().isEmpty(), name);
            QCOMPARE(child<QComboBox>(multiview, "winStatus")->currentIndex(), -1);
            QCOMPARE(child<QComboBox>(multiview, "winLayer")->currentIndex(), -1);
            // Picking a window with no device must not bring the old values back, so the pick is
            // made again after the Disconnect and the field must stay empty.
            windows->setCurrentIndex(0);
            emit windows->activated(0);
            QVERIFY(child<QLineEdit>(multiview, "winX")->text().isEmpty());
            // The editor keeps no values of the old entry either.
            QCOMPARE(multiview->editor()->customScene()->entryValues().windows[1].x, 0u);
            QCOMPARE(multiview->editor()->customScene()->entryValues().windowCount, quint8(0));
            // The empty editor draws nothing: no window, no centre line, no
            // coordinate.
            for (QGraphicsItem *item : multiview->editor()->customScene()->items()) {
                if (!item->isVisible())
                    continue;
                // The cast gives null for an item that is not a rectangle, such as a line or a
                // text. A visible item therefore passes only if it is a rectangle without area,
                // which draws nothing to be seen as a window.
                auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(item);
                QVERIFY2(rect && rect->rect().isEmpty(), qPrintable(QStringLiteral("item of type %1").arg(item->type())));
            }
            QVERIFY(more && more->isVisible());
            // Neither half of a switch may be flat: "Off" would be as much a claim about the
            // missing device as "On".
            for (QPushButton *b : more->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("On$|Off$"))))
                QVERIFY2(!b->isFlat(), qPrintable(b->objectName()));
            QVERIFY(child<QLineEdit>(more, "widthEdit")->text().isEmpty());
            QVERIFY(child<QLineEdit>(more, "heightEdit")->text().isEmpty());
            // Deleted in each round, so that the next one opens a new dialog and openDialog()
            // cannot return the one from before.
            delete more.data();
            const QList<QRadioButton *> levels = apptest::pageOf<Ui_Peripheral>(*window)->findChildren<QRadioButton *>();
            // An empty list would let the loop below pass without checking anything.
            QVERIFY(!levels.isEmpty());
            for (QRadioButton *b : levels) {
                QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
                QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
            }
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // With no link, every button that needs one says so in a box and opens
    // nothing.
    void buttonsThatNeedALinkSaySo_data()
    {
        // "page" is a key into the table of pages in the test function, "button" the object name
        // of the button on that page. A new row needs a key that exists there.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::newRow("Save/Load") << "matrix" << "saveLoadButton";
        QTest::newRow("EDID") << "matrix" << "edidButton";
        QTest::newRow("Scene Polling") << "matrix" << "scenePollingButton";
        QTest::newRow("More") << "signal" << "moreButton";
        QTest::newRow("Admin") << "system" << "pushButton_AdminWin";
        QTest::newRow("Factory reset") << "system" << "pushButton_Reset";
        QTest::newRow("Signal Read All inputs") << "signal" << "readAllInput";
        QTest::newRow("Signal Read All outputs") << "signal" << "readAllOutput";
        QTest::newRow("TV Wall Read") << "tvwall" << "wallRead";
        QTest::newRow("TV Wall Write") << "tvwall" << "wallWrite";
        QTest::newRow("Multiview Write") << "multiview" << "mvWrite";
        QTest::newRow("OSD text Read") << "osd" << "textRead";
        QTest::newRow("OSD text Write") << "osd" << "textWrite";
        QTest::newRow("OSD attributes Read") << "osd" << "attributeRead";
        QTest::newRow("OSD attributes Write") << "osd" << "attributeWrite";
        QTest::newRow("OSD all ports Write") << "osd" << "allPortsWrite";
        QTest::newRow("I/O in Read") << "peripheral" << "IO-IN-Read";
        QTest::newRow("I/O out Read") << "peripheral" << "IO-OUT-Read";
        QTest::newRow("I/O out Write") << "peripheral" << "IO-OUT-Write";
        QTest::newRow("Relay Read") << "peripheral" << "Relay-Read";
        QTest::newRow("Relay Write") << "peripheral" << "Relay-Write";
        QTest::newRow("Audio crosspoints Read") << "audio" << "readMatrix";
        QTest::newRow("Audio Read All inputs") << "audio" << "readAllInput";
        QTest::newRow("Audio Read All outputs") << "audio" << "readAllOutput";
    }

    // Clicks one button with no link and expects one box with one OK button, no new window and an
    // empty queue. The administrator account is set so that the missing link is the only possible
    // reason for a refusal.
    void buttonsThatNeedALinkSaySo()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        QCOMPARE(int(LinkStatus::state()), 0);
        window->setOperatorAccount(OperatorAccount::Administrator);
        const QHash<QString, QWidget *> pages{
            {QStringLiteral("matrix"), apptest::pageOf<Ui_Matrix>(*window)},
            {QStringLiteral("signal"), apptest::pageOf<Ui_SignalConfig>(*window)},
            {QStringLiteral("system"), apptest::pageOf<Ui_System>(*window)},
            {QStringLiteral("tvwall"), apptest::pageOf<Ui_TVWall>(*window)},
            {QStringLiteral("multiview"), apptest::pageOf<Ui_Multiview>(*window)},
            {QStringLiteral("osd"), apptest::pageOf<Ui_OSD>(*window)},
            {QStringLiteral("peripheral"), apptest::pageOf<Ui_Peripheral>(*window)},
            {QStringLiteral("audio"), apptest::pageOf<Ui_AudioProcessor>(*window)}};
        // An unknown key gives a null pointer here, which the next line reports instead of a crash
        // at the click.
        QWidget *owner = pages.value(page);
        QVERIFY(owner);
        const int windowsBefore = QApplication::topLevelWidgets().size();
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(owner, qPrintable(button))->click();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
        QCOMPARE(boxes.boxes().at(0).buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(boxes.unexpectedCount(), 0);
        // The message box is a top-level window itself and may take a moment to go, so the count
        // is waited for. A dialog opened by mistake would keep it too high.
        QTRY_COMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
        QCOMPARE(tcpClientQueues.sendCount(), 0);
    }

    // A dialog opened while linked stays open when the link goes down; each
    // of its buttons that talks to the switcher then says so in one box and
    // sends nothing. File buttons and the layout name need no link.
    void dialogButtonsSayWhenTheLinkWentDown_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("EDID Read and Write") << "matrix" << "edidButton" << "Ui_Edid"
                                             << QStringList{"readButton", "writeButton"};
        QTest::newRow("More device switches")
            << "signal" << "moreButton" << "Ui_More"
            << QStringList{"allBindOn", "allBindOff", "reportOn", "reportOff", "irOn", "irOff", "nAdd1On", "nAdd1Off"};
        QTest::newRow("More resolution") << "signal" << "moreButton" << "Ui_More"
                                         << QStringList{"readRes", "writeRes"};
        QTest::newRow("Scene Polling Start") << "matrix" << "scenePollingButton" << "Ui_ScenePolling"
                                             << QStringList{"startStopButton"};
        // The two "list" entries are not object names. The test function recognises the ending and
        // picks an entry from the matching list instead of pressing a button.
        QTest::newRow("Save/Load lists") << "matrix" << "saveLoadButton" << "Ui_SaveLoad"
                                         << QStringList{"save list", "load list"};
        QTest::newRow("Admin scale and addresses") << "system" << "pushButton_AdminWin" << "Ui_Admin"
                                                   << QStringList{"pushButton_ProductScaleWrite", "pushButton_AddrAdjust"};
        QTest::newRow("Admin front panel") << "system" << "pushButton_AdminWin" << "Ui_Admin"
                                           << QStringList{"pushButton_FrontPanelRead", "pushButton_FrontPanelWrite"};
        QTest::newRow("Admin serial number and name")
            << "system" << "pushButton_AdminWin" << "Ui_Admin"
            << QStringList{"pushButton_SNRead", "pushButton_SNWrite", "pushButton_DeviceNameRead",
                           "pushButton_DeviceNameWrite"};
        QTest::newRow("Admin OSD labels") << "system" << "pushButton_AdminWin" << "Ui_Admin"
                                          << QStringList{"pushButton_OSDReset", "pushButton_OSDSync"};
        QTest::newRow("Admin configuration") << "system" << "pushButton_AdminWin" << "Ui_Admin"
                                             << QStringList{"pushButton_DeviceConfigRead", "pushButton_DeviceConfigImport"};
    }

    // Opens the dialog with the link up, ends the link and then tries the buttons one after the
    // other in the same open dialog. The frame list is checked once at the end and covers them
    // all.
    void dialogButtonsSayWhenTheLinkWentDown()
    {
        QFETCH(QString, page);
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QStringList, buttons);
        sim::SimSwitcher sw(sim::SimDeviceModel::make(8, 8));
        QVERIFY(sw.listenTcp());
        connectTo(sw);
        QTRY_COMPARE_WITH_TIMEOUT(sw.frames().size(), synctest::expectedOrder(8, 8, false, false).size(), 20000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        window->setOperatorAccount(OperatorAccount::Administrator);
        const QHash<QString, QWidget *> pages{
            {QStringLiteral("matrix"), apptest::pageOf<Ui_Matrix>(*window)},
            {QStringLiteral("signal"), apptest::pageOf<Ui_SignalConfig>(*window)},
            {QStringLiteral("system"), apptest::pageOf<Ui_System>(*window)}};
        child<QPushButton>(pages.value(page), qPrintable(opener))->click();
        QPointer<QWidget> open;
        // The class of the dialog differs from row to row, so it is found by its object name among
        // the visible windows and not by type.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == dialog)
                open = w;
        QVERIFY(open);
        if (dialog == QLatin1String("Ui_ScenePolling")) {
            // A group ready to run: only the missing link stops it.
            auto *scenes = child<QTableWidget>(open, "sceneTable");
            scenes->cellWidget(2, 0)->findChild<QCheckBox *>()->setChecked(true);
            child<QPushButton>(open, "addButton")->click();
            child<QLineEdit>(open, "timeEdit")->setText(QStringLiteral("60"));
        }
        // Opening a dialog may itself send reads. They have to be finished before the Disconnect,
        // so that the frames recorded later can come from the buttons alone.
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);

        networkButton()->click();
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(open && open->isVisible());
        // The switcher has read everything sent before the link closed.
        QTRY_COMPARE(sw.connectionCount(), 0);
        sw.clearRecords();
        const int windowsBefore = QApplication::topLevelWidgets().size();
        for (const QString &button : buttons) {
            // A new driver for each button starts the count of boxes at zero, so one box per
            // button can be demanded and a second one cannot hide behind an earlier button.
            MessageBoxDriver boxes;
            boxes.queueAnswer(MessageBoxDriver::Ok);
            if (button.endsWith(QLatin1String(" list"))) {
                auto *d = qobject_cast<Ui_SaveLoad *>(open.data());
                QVERIFY(d);
                QComboBox *list = button.startsWith(QLatin1String("save")) ? d->saveCombo() : d->loadCombo();
                // The entry shown is noted before the pick. A refused pick has already moved the
                // list to the new entry, so the dialog must put it back.
                const int shown = list->currentIndex();
                pick(list, 2);
                QTRY_COMPARE(boxes.boxes().size(), 1);
                // The list goes back to what it showed.
                QCOMPARE(list->currentIndex(), shown);
            } else {
                child<QPushButton>(open, qPrintable(button))->click();
            }
            QCOMPARE(boxes.boxes().size(), 1);
            QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
            QCOMPARE(boxes.boxes().at(0).buttons, QStringList{QStringLiteral("OK")});
            QCOMPARE(boxes.unexpectedCount(), 0);
            QTRY_COMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
            QCOMPARE(tcpClientQueues.sendCount(), 0);
        }
        if (dialog == QLatin1String("Ui_ScenePolling"))
            QCOMPARE(child<QPushButton>(open, "startStopButton")->text(), S_StartStop[0]);
        QCOMPARE(sw.frames().size(), 0);
        delete open.data();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // A list in a dialog left open after the link dropped: picking an entry
    // that would change the device says connect-first, sends nothing and
    // shows again the entry it showed.
    void refusedPicksGoBack_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("entry");
        QTest::newRow("No Signal, Input's Mode") << "signal" << "moreButton" << "inputNoSignalBox" << 1;
        QTest::newRow("No Signal, Output's Mode") << "signal" << "moreButton" << "outputNoSignalBox" << 2;
        QTest::newRow("N+1 backup input") << "signal" << "moreButton" << "backupBox" << 3;
        QTest::newRow("Rotate") << "signal" << "moreButton" << "rotateBox" << 1;
        QTest::newRow("Test Pattern") << "signal" << "moreButton" << "patternBox" << 2;
        QTest::newRow("Output Mode") << "signal" << "moreButton" << "modeBox" << 1;
        QTest::newRow("EDID mode") << "matrix" << "edidButton" << "modeCombo" << 1;
    }

    // Chooses an entry by a real click in a list whose link has gone and checks that the list
    // returns to its old entry. "Shown" is taken after the Disconnect, since the Disconnect itself
    // may change what the list shows.
    void refusedPicksGoBack()
    {
        QFETCH(QString, page);
        QFETCH(QString, opener);
        QFETCH(QString, list);
        QFETCH(int, entry);
        sim::SimDeviceModel model = sim::SimDeviceModel::make(8, 8);
        model.addMultiviewCard(0); // the Output Mode list has a group of four
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        connectTo(sw);
        QTRY_VERIFY_WITH_TIMEOUT(sw.frames().size() >= synctest::expectedOrder(8, 8, false, false).size(), 20000);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        // The two pages are pointers to unrelated types as far as the conditional operator can
        // tell, so one of them is converted to their common base by hand.
        QWidget *owner = page == QLatin1String("signal") ? static_cast<QWidget *>(apptest::pageOf<Ui_SignalConfig>(*window))
                                                         : apptest::pageOf<Ui_Matrix>(*window);
        child<QPushButton>(owner, qPrintable(opener))->click();
        QPointer<QWidget> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->objectName() == QLatin1String("Ui_More") || w->objectName() == QLatin1String("Ui_Edid")))
                open = w;
        QVERIFY(open);
        auto *combo = child<QComboBox>(open, qPrintable(list));
        // Makes sure the entry exists before the link is ended, as an empty list would leave
        // nothing to click.
        QVERIFY(combo->count() > entry);
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);

        networkButton()->click();
        QCOMPARE(int(LinkStatus::state()), 0);
        QTRY_COMPARE(sw.connectionCount(), 0);
        sw.clearRecords();
        const int shown = combo->currentIndex();
        QVERIFY(shown != entry);
        // What the device reported is not shown any more; the operator's
        // own choices stay.
        const bool reported = list == QLatin1String("rotateBox") || list == QLatin1String("modeBox")
                              || list == QLatin1String("modeCombo");
        // Compares two truth values, so it checks both directions: the lists that show a device
        // value, such as rotateBox, must be at -1, and the others, such as backupBox, must not be.
        QCOMPARE(shown == -1, reported);
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        pick(combo, entry);
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
        QCOMPARE(boxes.unexpectedCount(), 0);
        QCOMPARE(combo->currentIndex(), shown);
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        QCOMPARE(sw.frames().size(), 0);
        delete open.data();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    // With no link, saving an audio preset says so instead of asking and
    // renaming the preset as if the card had stored it; loading one too.
    void audioPresetsNeedALink_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("save") << "savePreset";
        QTest::newRow("load") << "loadPreset";
    }

    // Tries to save or load preset 2 with a name typed in. The box must come at once, and neither
    // the text of the entry nor the selection may change, since both would suggest that the card
    // had taken the preset.
    void audioPresetsNeedALink()
    {
        QFETCH(QString, list);
        QCOMPARE(int(LinkStatus::state()), 0);
        Ui_AudioProcessor *audio = apptest::pageOf<Ui_AudioProcessor>(*window);
        auto *combo = child<QComboBox>(audio, qPrintable(list));
        const QString before = combo->itemText(2);
        const int shown = combo->currentIndex();
        QVERIFY(shown != 2);
        child<QLineEdit>(audio, "presetName")->setText(QStringLiteral("Not stored"));
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        combo->setCurrentIndex(2);
        emit combo->activated(2);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
        QCOMPARE(boxes.unexpectedCount(), 0);
        QCOMPARE(combo->itemText(2), before);
        // The selector is back on the entry it showed.
        QCOMPARE(combo->currentIndex(), shown);
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        // The page is shared by all the tests, so the name typed here is taken away again.
        child<QLineEdit>(audio, "presetName")->clear();
    }

    // A second connection synchronises again from the start.
    // The device record holds what the device reported, whatever the
    // operator edits: an edit the device does not answer, or one the
    // program refuses, leaves it as it was. The pages show the edit from
    // their own forms.
    void editsLeaveTheDeviceRecordAsReported_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("multiview window set, device silent") << "multiview";
        QTest::newRow("wall size written") << "wall";
        QTest::newRow("EDID dialog across a reconnect to a smaller device") << "edid";
        QTest::newRow("output mute, device silent") << "signal";
        QTest::newRow("audio crosspoint, card silent") << "audio";
    }

    // Takes a copy of the part of the device record that belongs to the page, makes an edit and
    // compares the copy with the record afterwards. Which part is copied and which edit is made
    // depends on the row.
    void editsLeaveTheDeviceRecordAsReported()
    {
        QFETCH(QString, page);
        // Copies the bytes of the object, so the result stays as it is when the record changes
        // later. Comparing bytes also covers fields that the test does not name.
        const auto bytesOf = [](const auto &record) {
            return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record));
        };
        // The name does not hide the namespace used inside: a name in front of :: is looked up
        // among namespaces and types only, so record::deviceState still means the device record
        // while record() calls this function.
        const auto record = [&] {
            if (page == QLatin1String("multiview"))
                return bytesOf(record::deviceState.multiviewTable) + bytesOf(record::deviceState.multiviewCount);
            if (page == QLatin1String("wall"))
                return bytesOf(record::wallLayout);
            if (page == QLatin1String("signal"))
                return bytesOf(record::deviceState.outputPortStates);
            if (page == QLatin1String("audio"))
                return bytesOf(record::deviceState.audioCard);
            return bytesOf(record::edidTransfer);
        };
        sim::SimDeviceModel model = sim::SimDeviceModel::make(8, 8);
        model.addMultiviewCard(4);
        if (page == QLatin1String("audio"))
            model.audioCardIn7Feed = {4};
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        connectTo(sw);
        QTRY_COMPARE_WITH_TIMEOUT(record::deviceIdentified, quint8(1), 20000);
        // The wall read "93" is awaited so that the pass is known to have got that far; an empty
        // queue right after the identification would not show it. The pause that follows lets the
        // pages take in the last answers before the copy is made.
        QTRY_VERIFY_WITH_TIMEOUT(!sw.frames().isEmpty() && synctest::tokens(sw.frames()).contains("93"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tcpClientQueues.sendCount(), 0, 20000);
        QTest::qWait(200);

        if (page == QLatin1String("multiview")) {
            auto *mv = apptest::pageOf<Ui_Multiview>(*window);
            QTRY_COMPARE(record::deviceState.multiviewCount, 1u);
            QTRY_VERIFY(record::deviceState.multiviewTable[0].width >= 100);
            // The switcher still records the multiview command but gives no reply, so nothing
            // reported by the device could justify a change in the record.
            sw.setBehaviour(0x9C, sim::SimBehaviour::silentReply());
            sw.clearRecords();
            const QByteArray before = record();
            const char *const edits[8] = {"winX", "winY", "winW", "winH", "cropX", "cropY", "cropW", "cropH"};
            const char *const values[8] = {"10", "20", "600", "400", "0", "0", "100", "100"};
            for (int i = 0; i < 8; ++i)
                child<QLineEdit>(mv, edits[i])->setText(QLatin1String(values[i]));
            child<QPushButton>(mv, "mvWrite")->click();
            QTRY_COMPARE(synctest::tokens(sw.frames()), QStringList{"9c"});
            // Compared twice, once when the frame has arrived and once after the time-out has been
            // reported, because either moment could be the one at which an edit slips into the
            // record.
            QCOMPARE(record(), before);
            // The form keeps what the operator typed.
            QCOMPARE(child<QLineEdit>(mv, "winW")->text(), QStringLiteral("600"));
            QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000); // the unanswered command is reported
            QCOMPARE(record(), before);
        } else if (page == QLatin1String("signal") || page == QLatin1String("audio")) {
            // The device takes the change but never answers it: the record
            // keeps what it reported, the page's control what was asked.
            sw.setDefaultBehaviour(sim::SimBehaviour::silentReply());
            sw.clearRecords();
            const QByteArray before = record();
            QPushButton *button = nullptr;
            if (page == QLatin1String("signal")) {
                auto *mute = child<QCheckBox>(apptest::pageOf<Ui_SignalConfig>(*window), "SignalConfig-AudioMute-O0");
                QVERIFY(!mute->isChecked());
                mute->click();
                // The check box shows the requested state at once, before any reply. The audio
                // crosspoint below behaves differently and stays unmarked when the card does not
                // answer.
                QVERIFY(mute->isChecked());
                QTRY_COMPARE(sw.framesWithCommand(0x49).size(), 1);
            } else {
                button = child<QPushButton>(apptest::pageOf<Ui_AudioProcessor>(*window), "MatrixButton-8");
                QVERIFY(!button->isFlat());
                button->click();
                QTRY_COMPARE(sw.frames().size(), 1);
            }
            QCOMPARE(record(), before);
            // The pointer is set in the audio row only, which then also waits for the time-out
            // message before it compares again.
            if (button) {
                QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000); // the unanswered command is reported
                QCOMPARE(record(), before);
                QVERIFY(!button->isFlat());
            }
            sw.clearBehaviours();
        } else if (page == QLatin1String("wall")) {
            auto *wall = apptest::pageOf<Ui_TVWall>(*window);
            sw.clearRecords();
            const QByteArray before = record();
            auto *rows = child<QComboBox>(wall, "rowBox");
            auto *columns = child<QComboBox>(wall, "columnBox");
            // Index 1 is two rows and index 2 three columns. The switcher must then have a wall
            // with 2 rows and the grid 2 x 3 = 6 cells, while the record keeps the size that was
            // read during the synchronisation.
            rows->setCurrentIndex(1);
            emit rows->activated(1);
            columns->setCurrentIndex(2);
            emit columns->activated(2);
            child<QPushButton>(wall, "wallWrite")->click();
            QTRY_COMPARE(synctest::tokens(sw.frames()), QStringList{"93"});
            QCOMPARE(int(sw.model().wallRows), 2);
            // The grid shows the new wall; the device has not reported it.
            auto *grid = wall->findChild<MyTableWidget *>(QStringLiteral("MyTableWidget"));
            QCOMPARE(grid->layout().wallCellCount, 6u);
            QCOMPARE(record(), before);
        } else {
            // A whole read from a device of 8 outputs, in a dialog that stays
            // open across a reconnect to a device of 4: the dialog offers the
            // new device's outputs only, and a Read asks for one it has.
            apptest::pageOf<Ui_Matrix>(*window)->findChild<QPushButton *>(QStringLiteral("edidButton"))->click();
            QPointer<QWidget> dialog = openDialog<Ui_Edid>();
            QVERIFY(dialog);
            auto *outputs = child<QComboBox>(dialog, "outputCombo");
            // Index 6 is output 7, which the 8-port device has and the 4-port device below does
            // not.
            outputs->setCurrentIndex(6);
            child<QPushButton>(dialog, "readButton")->click();
            // The read is complete when its offset has reached F0 and the busy flag is down again.
            // Ending the link earlier would test a broken-off read instead of a finished one.
            QTRY_COMPARE_WITH_TIMEOUT(record::edidReadOffset, quint8(0xF0), 10000);
            QTRY_COMPARE(record::edidReadBusy, quint8(0));
            networkButton()->click();
            QCOMPARE(int(LinkStatus::state()), 0);
            sim::SimSwitcher small(sim::SimDeviceModel::make(4, 4));
            QVERIFY(small.listenTcp());
            connectTo(small);
            QTRY_COMPARE_WITH_TIMEOUT(record::deviceIdentified, quint8(1), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(tcpClientQueues.sendCount(), 0, 20000);
            QTest::qWait(200);
            small.clearRecords();
            // The copy is taken after the second synchronisation, so it shows that the open dialog
            // neither sends anything nor touches the transfer state on its own.
            const QByteArray before = record();
            QVERIFY(dialog);
            QCOMPARE(outputs->count(), 4);
            QCOMPARE(outputs->currentIndex(), 0);
            QCOMPARE(small.frames().size(), 0);
            QCOMPARE(record(), before);
            child<QPushButton>(dialog, "readButton")->click();
            QTRY_VERIFY(!small.framesWithCommand(0xB8).isEmpty());
            // Byte 4 of the read command is the output counted from 0. It must be the output now
            // selected and not the index 6 left from the larger device.
            for (const sim::SimRecord &r : small.framesWithCommand(0xB8))
                QCOMPARE(quint8(r.bytes.at(4)), quint8(0)); // output 1
            QTRY_COMPARE_WITH_TIMEOUT(edidReadBusy, quint8(0), 10000);
            networkButton()->click();
            delete dialog.data();
        }
        // The unanswered commands above produced messages on purpose, so the list is emptied and
        // not checked here.
        messages.clear();
    }

    // Runs the same connection twice against one switcher. The second pass must be as complete as
    // the first, which shows that a Disconnect leaves no step marked as done; the input count back
    // at 0 shows that the record is reset as well.
    void reconnectSynchronisesAgain()
    {
        sim::SimSwitcher sw(sim::SimDeviceModel::make(16, 16));
        QVERIFY(sw.listenTcp());
        const QStringList expected = synctest::expectedOrder(16, 16, false, false);
        for (int round = 0; round < 2; ++round) {
            sw.clearRecords();
            connectTo(sw);
            QTRY_COMPARE_WITH_TIMEOUT(sw.frames().size(), expected.size(), 20000);
            QCOMPARE(synctest::tokens(sw.frames()), expected);
            QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
            networkButton()->click();
            QCOMPARE(int(LinkStatus::state()), 0);
            QCOMPARE(record::deviceState.inputCount, 0u);
        }
        QVERIFY(messages.isEmpty());
    }
};

// Provides the main function with an application object and runs the test slots. The .moc file is
// included after the class because a Q_OBJECT class defined in a .cpp file needs its generated
// code in the same translation unit.
QTEST_MAIN(tst_SyncPagesWithSim)
#include "tst_sync_pages_with_sim.moc"
