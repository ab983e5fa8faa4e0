// The connect page over TCP to the simulated switcher on the far end of a
// veth pair, in network namespaces the test makes for itself, so that the
// page connects from an interface of its own with a broadcast address, as on
// a real network. Skipped without root.
#include <QSignalSpy>
#include "link/state/write/DeviceRecord.h"
#include <QTreeWidget>

#include "tests/support/ActingLink.h"
#include "tests/support/WindowParts.h"
#include "ConnectTestKit.h"
#include "app/Startup.h"
#include "pages/connection/ModuleSearch.h"
#include "pages/connection/Ui_Debug.h"
#include "tests/support/MessageBoxDriver.h"

using namespace connecttest;

// Drives the real connect page against a simulated switcher and checks the outcome in three
// places: the page's widgets, the process-wide link state (LinkStatus, tcpClientQueues, record)
// and the bytes the switcher recorded. A test builds its own Ui_Main, fills the address fields
// with pointAtSwitcher(), then clicks the network button, which connects on one click and
// disconnects on the next. The switcher and the link globals outlive a single test, so init() and
// cleanup() put them back between tests. initTestCase() has to build the network first, since the
// addresses and port come from it.
class tst_ConnectionTcp : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    FarSwitcher sw;
    // Becomes true only at the end of initTestCase(), so an early return there leaves it false and
    // init() skips.
    bool ready = false;

    void pointAtSwitcher(Ui_Uart_Network *p, const QString &ip, quint16 port)
    {
        child<QLineEdit>(p, "lineEdit_Ip")->setText(ip);
        child<QLineEdit>(p, "lineEdit_Port")->setText(QString::number(port));
        child<QLineEdit>(p, "lineEdit_SubMask")->setText(QStringLiteral("255.255.255.0"));
        child<QLineEdit>(p, "lineEdit_Gateway")->setText(QStringLiteral("10.78.1.254"));
        p->SLT_comboBox_GetVaildLocalIp();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        captureAppMessages();
        // setUp() returns the reason it could not build the network, or an empty string on
        // success, so the text doubles as the skip message.
        const QString why = sw.setUp(QStringLiteral("10.78.1"), QStringLiteral("mcC0"), QStringLiteral("mcC1"));
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("TCP connect test skipped: ") + why));
        ready = true;
    }

    void init()
    {
        if (!ready)
            QSKIP("no test network");
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        resetLink();
        // Without these two resets, frames of an earlier test would satisfy the waits for a first
        // frame at once, and the silent 0x95 behaviour set by some tests would carry over into the
        // next.
        sw->clearRecords();
        sw->clearBehaviours();
    }

    // Qt Test also runs this when a check fails and returns early from a test, so a link left open
    // there does not reach the next test.
    void cleanup() { resetLink(); }

    void localIpListKeepsRemoteSubnet()
    {
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        pointAtSwitcher(p, sw.farIp, sw.port);
        auto *combo = child<QComboBox>(p, "comboBox_MyIpv4");
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("10.78.1.1<mcC0>"));
        // Another subnet: nothing to connect from.
        pointAtSwitcher(p, QStringLiteral("10.79.0.1"), sw.port);
        QCOMPARE(combo->count(), 0);
        MessageBoxDriver boxes;
        // The answer is queued ahead of the click because this failure is reported inside the
        // click: the box is counted straight afterwards, with no wait.
        boxes.queueAnswer(MessageBoxDriver::Ok);
        networkButton(p)->click();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_Network_Connect_Fail); // without a code
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(linkFieldsEnabled(p));
        p->listAllLocalIps();
        QVERIFY(combo->findText(QStringLiteral("10.78.1.1<mcC0>")) >= 0);
    }

    void connectIdentifiesAndDisconnects()
    {
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        pointAtSwitcher(p, sw.farIp, sw.port);
        MessageBoxDriver boxes;
        QSignalSpy requests(p, &Ui_Uart_Network::SGL_PretendConnect_TcpClient);
        networkButton(p)->click();
        // State 2 is already set when the click returns, before the connect has a result; 0 means
        // disconnected.
        QCOMPARE(int(LinkStatus::state()), 2);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), sw.nearIp); // the entry up to its "<"
        QCOMPARE(SP_RemoteIp, sw.farIp);
        QCOMPARE(SP_RemotePort, QString::number(sw.port));
        QCOMPARE(networkButton(p)->text(), S_ConnectDisconnect[1]);
        QVERIFY(!uartButton(p)->isEnabled());
        QVERIFY(linkFieldsLocked(p));
        QTRY_VERIFY(!sw->frames().isEmpty());
        QCOMPARE(sw->records().at(0).bytes, kIdentifyFrame);
        QVERIFY(sw->records().at(0).checksumValid);
#if MC_HAVE_REPLY_DECODING
        // The good status follows the switcher's reply, not the click, so it has to be waited for.
        QTRY_VERIFY(p->linkStatusOk());
        QCOMPARE(record::deviceIdentified, quint8(1));
        QCOMPARE(record::deviceState.inputCount, 16u);
        QCOMPARE(record::deviceState.expandInputCount, 0u);
        QTest::qWait(300);
        for (const sim::SimRecord &r : sw->records())
            QVERIFY(r.checksumValid);
#else
        QTest::qWait(300);
        // With no reply decoding nothing follows the identify frame, so the count must still be 1
        // after the pause.
        QCOMPARE(sw->frames().size(), 1);
#endif
        QVERIFY(linkFieldsLocked(p));

        // Raw bytes from the debug console go out exactly as typed.
        Ui_Debug *console = apptest::pageOf<Ui_Debug>(w);
        console->sendBox()->setPlainText(QStringLiteral("01 02 03 04 05 06 07 08 09 0A"));
        console->SLT_SEND_DATA();
        QTRY_VERIFY(sw->records().last().bytes.endsWith(QByteArray::fromHex("0102030405060708090a")));
        // This check needs a line break before the bytes and the next one needs a line break after
        // them, so together they prove that the console shows the bytes on two separate lines.
        QTRY_VERIFY(console->sentText().endsWith(QStringLiteral("\n01 02 03 04 05 06 07 08 09 0A")));
        QVERIFY(console->sentText().startsWith(QStringLiteral("01 02 03 04 05 06 07 08 09 0A\n")));

        networkButton(p)->click();
        QCOMPARE(int(LinkStatus::state()), 0);
        // The link thread must have ended by the time the click returns, so this is checked
        // without waiting. The far end notices the close later, hence the wait on
        // connectionCount() below.
        QVERIFY(!linktest::linkThreadRuns(w.link(), "tcp link"));
        QVERIFY(!tcpClientQueues.isOpen());
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        QCOMPARE(record::deviceIdentified, quint8(0));
        QCOMPARE(record::deviceState.inputCount, 0u);
        QVERIFY(linkFieldsEnabled(p));
        QVERIFY(uartButton(p)->isEnabled());
        QVERIFY(!p->linkStatusOk());
        QTRY_COMPARE(sw->connectionCount(), 0);

        // Reconnect.
        sw->clearRecords();
        networkButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        QCOMPARE(sw->frames().at(0).bytes, kIdentifyFrame);
#if MC_HAVE_REPLY_DECODING
        QTRY_VERIFY(p->linkStatusOk());
#endif
        networkButton(p)->click();
        QCOMPARE(int(LinkStatus::state()), 0);
        QCOMPARE(boxes.boxes().size(), 0);
        QCOMPARE(appMessages(), QStringList());
    }

    void refusedConnect()
    {
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        pointAtSwitcher(p, sw.farIp, quint16(sw.port + 1)); // nobody listens there
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        networkButton(p)->click();
        // The refusal arrives after the click has returned, unlike the empty address list case,
        // and its text carries a code.
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_Network_Connect_Fail + "5");
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(linkFieldsEnabled(p));
        QCOMPARE(networkButton(p)->text(), S_ConnectDisconnect[0]);
        QVERIFY(uartButton(p)->isEnabled());
        QVERIFY(!linktest::linkThreadRuns(w.link(), "tcp link"));
        QVERIFY(!p->linkStatusOk());
    }

    void disconnectWhileConnectPending_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("before the request ran") << 0;
        QTest::newRow("while the transport waits") << 150;
    }

    void disconnectWhileConnectPending()
    {
        QFETCH(int, delayMs);
        // No host answers at .9: the connect waits until its time runs out.
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        pointAtSwitcher(p, QStringLiteral("10.78.1.9"), sw.port);
        MessageBoxDriver boxes;
        QSignalSpy status(&w.link(), &SwitcherLink::linkStatusChanged);
        networkButton(p)->click();
        QCOMPARE(int(LinkStatus::state()), 2);
        // A delay of 0 skips the wait altogether, so no events are processed between the two
        // clicks. With 150 the event loop runs and the connect is under way when the second click
        // comes.
        if (delayMs > 0)
            QTest::qWait(delayMs);
        networkButton(p)->click(); // before the result
        QCOMPARE(int(LinkStatus::state()), 0);
        // Taken after the disconnect, so that a late result of the abandoned connect would raise
        // the count, or open a box, during the following second.
        const int reports = status.count();
        QTest::qWait(1000);
        QCOMPARE(status.count(), reports);
        QCOMPARE(boxes.boxes().size(), 0);
        QVERIFY(linkFieldsEnabled(p));
        QCOMPARE(int(LinkStatus::state()), 0);
        QCOMPARE(networkButton(p)->text(), S_ConnectDisconnect[0]);
        QCOMPARE(tcpClientQueues.sendCount(), 0);

        // The page still connects afterwards.
        pointAtSwitcher(p, sw.farIp, sw.port);
        networkButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        QCOMPARE(sw->frames().at(0).bytes, kIdentifyFrame);
        networkButton(p)->click();
    }

    void noIdentificationReply()
    {
        // 0x95 is the third byte of the identify frame. The switcher still records the frame but
        // does not answer it.
        sw->setBehaviour(0x95, sim::SimBehaviour::silentReply());
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        pointAtSwitcher(p, sw.farIp, sw.port);
        networkButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(appMessages().size(), 1, 5000);
        // The message quotes the frame that got no answer.
        QCOMPARE(appMessages().at(0), SMSG_ReadDeviceFail + "\r\n7B 7B 95 03 00 00 00 88 7D 7D");
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(!linktest::linkThreadRuns(w.link(), "tcp link"));
        QVERIFY(linkFieldsEnabled(p));
        QVERIFY(!p->linkStatusOk());
        // A single frame shows that identification was not sent again before giving up.
        QCOMPARE(sw->frames().size(), 1);
    }

    void shortIdentificationReply()
    {
#if !MC_HAVE_REPLY_DECODING
        QSKIP("needs reply decoding");
#else
        sw->setBehaviour(0x95, sim::SimBehaviour::silentReply());
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        pointAtSwitcher(p, sw.farIp, sw.port);
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        networkButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        // The automatic reply is silenced above, so this hand-made one with three zero bytes of
        // data is the only reply the program gets.
        sw.peer->call([](sim::SimSwitcher &s) { s.sendFrame(0x95, QByteArray::fromHex("000000")); });
        // The report may come as a message box or as an application message; adding both counts
        // accepts either, but only one in total.
        QTRY_COMPARE(boxes.boxes().size() + appMessages().size(), 1);
        const QString shown = boxes.boxes().isEmpty() ? appMessages().at(0) : boxes.boxes().at(0).text;
        QCOMPARE(shown, SMSG_MachineNotMatch);
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(linkFieldsEnabled(p));
        QVERIFY(!p->linkStatusOk());
        // A second report for the same failure, such as one for a missing reply, would raise the
        // sum to 2 in this time.
        QTest::qWait(1200);
        QCOMPARE(boxes.boxes().size() + appMessages().size(), 1);
#endif
    }

    void searchDeviceStartsOver()
    {
        // The search broadcasts: only inside the test's own network.
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        auto *search = child<ModuleSearch>(&w, "moduleSearch");
        // Puts the search in read mode and gives it a found module, so that there is something for
        // the click to clear.
        search->uartRead();
        search->moduleFound({"one", "10.0.0.2", "00-11-22-33-44-55", "V1"});
        QVERIFY(search->uartReadMode());
        QSignalSpy cleared(search, &ModuleSearch::listCleared);
        QSignalSpy startover(search, &ModuleSearch::startOverModuleLink);
        QSignalSpy sent(&w.link(), &SwitcherLink::frameSent);
        child<QPushButton>(p, "pushButton_SearchDevice")->click();
        QVERIFY(!search->uartReadMode());
        QCOMPARE(child<QTreeWidget>(p, "treeWidget_SearchList")->topLevelItemCount(), 0);
        QVERIFY(search->rows().isEmpty());
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(startover.count(), 1);
        QCOMPARE(startover.at(0).at(0).toBool(), true);
        // Queueing the search woke the module link: it goes out unasked.
        QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), 10000);
    }

    void droppedLinkDisconnects()
    {
        Ui_Main w;
        Ui_Uart_Network *p = w.connectionPage();
        pointAtSwitcher(p, sw.farIp, sw.port);
        MessageBoxDriver boxes;
        networkButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        // Lets the traffic after identification settle before the link is cut.
        QTest::qWait(300);
        // The switcher goes away; the next send finds the link down and
        // cannot make it again.
        sw.peer->call([](sim::SimSwitcher &s) {
            // Listening stops before the clients are closed, so that a reconnect cannot succeed in
            // between.
            s.stopListening();
            s.closeTcpClients();
        });
        QTRY_COMPARE(sw->connectionCount(), 0);
        QTest::qWait(200); // the close reaches the program's socket
        boxes.queueAnswer(MessageBoxDriver::Ok);
        // Supplies the next send, which is what uncovers the dropped link.
        p->identifyDevice();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, 5000);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_Network_ReConnect_Fail);
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(!linktest::linkThreadRuns(w.link(), "tcp link"));
        QVERIFY(!tcpClientQueues.isOpen());
        QCOMPARE(record::deviceIdentified, quint8(0));
        QVERIFY(linkFieldsEnabled(p));
        const QString far = sw.farIp;
        const quint16 port = sw.port;
        // The switcher is shared by the whole class, so it is made to listen again on the same
        // address and port. Both are copied into locals because the lambda captures them by value.
        QVERIFY(sw.peer->call([far, port](sim::SimSwitcher &s) { return s.listenTcp(port, QHostAddress(far)); }));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ConnectionTcp)
#include "tst_connection_tcp.moc"
