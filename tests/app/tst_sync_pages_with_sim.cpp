// The whole program's synchronisation against the simulated switcher: the
// real main window and its pages, the connection page's Connect button, the
// real TCP transport. After the identification the pages' read steps must
// reach the switcher in the synchronisation order, one at a time, and their
// answers must fill the device state; "Stop Sync" pressed first stops the
// read pass.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/Settings.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/protocol/AudioProcessor.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "pages/matrix/Ui_Matrix.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/SyncOrder.h"

#include "SimSwitcher.h"

#include <memory>

class tst_SyncPagesWithSim : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QStringList messages;
    std::unique_ptr<Ui_Main> window;

    QPushButton *networkButton() const
    {
        return window->connectionPage()->findChild<QPushButton *>(QStringLiteral("pushButton_NetworkConnect"));
    }

    // As the operator does: the switcher's address in the network fields,
    // then Connect.
    void connectTo(const sim::SimSwitcher &sw)
    {
        Ui_Uart_Network *page = window->connectionPage();
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Ip"))->setText(QStringLiteral("127.0.0.1"));
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Port"))->setText(QString::number(sw.tcpPort()));
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_SubMask"))->setText(QStringLiteral("255.0.0.0"));
        page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Gateway"))->setText(QStringLiteral("127.0.0.1"));
        // The loopback entry of the local-address list ("127.0.0.1<lo>").
        auto *local = page->findChild<QComboBox *>(QStringLiteral("comboBox_MyIpv4"));
        page->SLT_comboBox_GetVaildLocalIp();
        for (int i = 0; i < local->count(); ++i) {
            if (local->itemText(i).startsWith(QStringLiteral("127.0.0.1<")))
                local->setCurrentIndex(i);
        }
        networkButton()->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        window = apptest::openMainWindow(messages);
        QVERIFY(networkButton());
        QCOMPARE(activeTransport.load(), 0);

        QCOMPARE(tcpClientQueues.sendCount(), 0);
    }

    void cleanupTestCase() { apptest::closeMainWindow(window); }

    void init() { messages.clear(); }

    void cleanup()
    {
        if (activeTransport.load() == 2)
            networkButton()->click();
        QCOMPARE(activeTransport.load(), 0);
        QCOMPARE(deviceIdentified, quint8(0));
        QCOMPARE(stopSyncRequested, quint8(0));
    }

    // Runs first, while the window has seen no device yet.
    // The grid marks only routes the device reported: none before a device,
    // none while only identified (Stop Sync), the reported ones after the
    // route table, none after a Disconnect clicked on the Connect tab.
    void matrixMarksOnlyReportedRoutes_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("marks");
        QTest::newRow("before any device") << "fresh" << 16 << 0;
        QTest::newRow("identified, Stop Sync") << "stop sync" << 16 << 0;
        QTest::newRow("route table read") << "synchronised" << 16 << 13; // rows 13..15 carry inputs 17..19
        QTest::newRow("after Disconnect") << "disconnected" << 0 << 0;
    }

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
        if (stage == QLatin1String("stop sync"))
            apptest::stopSyncButtonOf(*window)->click();
        if (stage != QLatin1String("fresh")) {
            connectTo(sw);
            QTRY_COMPARE(deviceIdentified, quint8(1));
            QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
            if (stage != QLatin1String("stop sync"))
                QTRY_VERIFY(window->connectionPage()->statusText().contains(QStringLiteral("Sync Matrix Message.")));
        }
        if (stage == QLatin1String("disconnected"))
            networkButton()->click();

        Ui_Matrix *page = apptest::pageOf<Ui_Matrix>(*window);
        QCOMPARE(int(page->columns()), columns);
        int flat = 0;
        for (QPushButton *b : page->buttons())
            flat += !b->isHidden() && b->isFlat() ? 1 : 0;
        for (QPushButton *b : page->expandInputButtons())
            flat += !b->isHidden() && b->isFlat() ? 1 : 0;
        QCOMPARE(flat, marks);
        if (stage == QLatin1String("disconnected")) {
            QVERIFY(page->findChild<QPushButton *>(QStringLiteral("moveDown"))->isHidden());
            QVERIFY(page->findChild<QPushButton *>(QStringLiteral("moveRight"))->isHidden());
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
    }

    void synchronises_data()
    {
        synctest::addSyncRows();
    }

    void synchronises()
    {
        QFETCH(int, ports);
        QFETCH(bool, cards);
        sim::SimDeviceModel model = synctest::syncModel(ports, cards);
        for (int o = 0; o < ports; ++o)
            model.routes[o] = quint8((o * 5 + 1) % ports);
        model.inputPorts[3].width = 1920;
        model.outputPorts[ports - 2].black = 1;
        sim::SimSwitcher sw(model);
        QVERIFY(sw.listenTcp());
        connectTo(sw);
        QCOMPARE(activeTransport.load(), 2);

        const QStringList expected = synctest::expectedOrder(ports, ports, cards, cards);
        QTRY_COMPARE_WITH_TIMEOUT(sw.frames().size(), expected.size(), 60000);
        QCOMPARE(synctest::tokens(sw.frames()), expected);
        // One command in flight at a time: each was answered before the next.
        for (const sim::SimRecord &r : sw.frames())
            QVERIFY(r.answered);
        // Nothing more follows once the last answer is in.
        QTRY_COMPARE(tcpClientQueues.sendCount(), 0);
        QTest::qWait(100);
        QCOMPARE(sw.frames().size(), expected.size());
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));

        // What the answers filled in.
        QCOMPARE(deviceIdentified, quint8(1));
        QCOMPARE(deviceState.inputCount, quint32(ports));
        QCOMPARE(deviceState.outputCount, quint32(ports));
        QCOMPARE(deviceState.expandInputCount, quint32(cards ? 1 : 0));
        QCOMPARE(deviceState.audioProcessorCount, quint32(cards ? 1 : 0));
        for (int o = 0; o < ports; ++o)
            QCOMPARE(routeTable[o], quint32((o * 5 + 1) % ports));
        QCOMPARE(deviceState.inputPortStates[3].signalWidth, 1920u);
        QCOMPARE(deviceState.outputPortStates[ports - 2].black, quint8(1));
        QCOMPARE(deviceState.outputPortStates[ports - 1].black, quint8(0));
        QCOMPARE(wallLayout.wallRows, 1u);
        const QString log = window->connectionPage()->statusText();
        QVERIFY(log.contains(QStringLiteral("Sync Input-%1 Message.").arg(ports)));
        QVERIFY(log.contains(QStringLiteral("Sync Output-%1 Message.").arg(ports)));
        QVERIFY(log.contains(QStringLiteral("Sync TV Wall Message.")));
        QVERIFY(log.contains(QStringLiteral("Sync Matrix Message.")));
        if (cards) {
            QCOMPARE(deviceState.expandInputCard.inputNumber, 160u);
            QCOMPARE(deviceState.expandInputCard.feedOutputPort, 159u);
            QCOMPARE(deviceState.audioCard.in7FeedOutputPort, 7u);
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
        QCOMPARE(stopSyncRequested, quint8(1));
        QVERIFY(apptest::stopSyncButtonOf(*window)->isChecked());
        apptest::stopSyncButtonOf(*window)->click();
        QCOMPARE(stopSyncRequested, quint8(1));
        QVERIFY(apptest::stopSyncButtonOf(*window)->isChecked());
        const int logBefore = window->connectionPage()->statusText().size();
        connectTo(sw);
        QTRY_COMPARE(deviceIdentified, quint8(1));
        QCOMPARE(deviceState.inputCount, 16u);
        QCOMPARE(deviceState.outputCount, 16u);
        // Nothing follows the identification.
        QTest::qWait(300);
        QCOMPARE(synctest::tokens(sw.frames()), QStringList{"95"});
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        QVERIFY(!window->connectionPage()->statusText().mid(logBefore).contains(QStringLiteral("Sync")));
        QVERIFY(messages.isEmpty());
        QVERIFY(apptest::stopSyncButtonOf(*window)->isChecked());
        // Disconnect: the stop ends with the link, and the button rises.
        networkButton()->click();
        QCOMPARE(activeTransport.load(), 0);
        QCOMPARE(stopSyncRequested, quint8(0));
        QVERIFY(!apptest::stopSyncButtonOf(*window)->isChecked());
    }

    // A second connection synchronises again from the start.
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
            QCOMPARE(activeTransport.load(), 0);
            QCOMPARE(deviceState.inputCount, 0u);
        }
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(tst_SyncPagesWithSim)
#include "tst_sync_pages_with_sim.moc"
