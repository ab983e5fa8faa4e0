// The connect page without a network: its form, the serial link to the
// simulated switcher through a pseudo-terminal, field checks, the local
// address filter, the sync log and the debug console.
#include <QGroupBox>
#include "link/state/write/DeviceRecord.h"
#include <QLabel>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include "tests/support/ActingLink.h"
#include "tests/support/WindowParts.h"
#include "ConnectTestKit.h"
#include "core/FixedTexts.h"
#include "app/Startup.h"
#include "pages/connection/ModuleSearch.h"
#include "pages/connection/Ui_Debug.h"
#include "link/protocol/AudioProcessor.h"
#include "link/protocol/SwitcherCommands.h"
#include "pages/connection/Ui_System.h"
#include "tests/support/MessageBoxDriver.h"

using namespace connecttest;

// Qt Test cases that drive the connect page inside a real Ui_Main, and the debug console either
// inside one or alone, by clicking widgets or calling slots and then reading back widgets,
// settings, queues and device state. Link state, the two transport queues, the SP_ settings and
// the device record are globals, so init() and cleanup() reset the link around each test. Tests
// without a peer set the link state through the acting link, while the serial tests let the page
// open a simulator's pty and wait for frames with QTRY checks. Each function ending in _data
// supplies the rows for the test of the same name.
class tst_ConnectionPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    // A member and not a local of initTestCase(), because QTemporaryDir deletes its directory when
    // destroyed and the tests that follow still run from it.
    QTemporaryDir home;

    Ui_Uart_Network *page(Ui_Main &w) { return w.connectionPage(); }

    // Leaves the given name as the sole entry. The first item added to an empty combo becomes the
    // current one, so the Uart button picks up this path without the name having to be among the
    // host's real ports.
    void setPortCombo(Ui_Uart_Network *p, const QString &name)
    {
        auto *combo = child<QComboBox>(p, "comboBox_Uart");
        combo->clear();
        combo->addItem(name);
    }

private slots:
    // Qt Test runs this once before the first test, and a failed check here stops the whole class.
    // The message capture has to be in place before a test reads appMessages().
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        captureAppMessages();
    }

    // Runs before each test and again before each data row. Tests overwrite settings such as
    // SP_Name and SP_BaudRate, so they are loaded anew here and one row does not see what the row
    // before it stored.
    void init()
    {
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        resetLink();
    }

    // Qt Test calls this even when a failed check has returned early from a test, so the link
    // reset does not depend on a test reaching its last lines.
    void cleanup() { resetLink(); }

    // Checks the form as built, before any input: the stored SP_ settings must already show in the
    // fields, and both buttons must offer to connect, which is entry 0 of S_ConnectDisconnect.
    // Entry 1 is the text while a link is wanted or up.
    void formHoldsEveryField()
    {
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        QCOMPARE(p->orientation(), Qt::Vertical);
        const struct
        {
            const char *name;
            QString title;
        } groups[] = {{"groupBox_Uart", SgroupBox_Uart},
                      {"groupBox_Network", SgroupBox_Network},
                      {"groupBox_Status", SgroupBox_Status},
                      {"groupBox_SearchList", SgroupBox_SearchList},
                      {"groupBox_MyNetwork", SgroupBox_MyNetwork}};
        for (const auto &g : groups)
            QCOMPARE(child<QGroupBox>(p, g.name)->title(), g.title);
        QCOMPARE(child<QLabel>(p, "label_Uart")->text(), QStringLiteral("Uart:"));
        QCOMPARE(child<QLabel>(p, "label_Gateway")->text(), QStringLiteral("Gateway:"));

        auto *baud = child<QComboBox>(p, "comboBox_Baudrate");
        QCOMPARE(baud->count(), 5);
        QCOMPARE(baud->currentText(), SP_BaudRate);
        // These combos are disabled for the operator but still hold their other entries, which is
        // why serialSettingsStored() can select them from code.
        const struct
        {
            const char *name;
            QString current;
        } fixed[] = {{"comboBox_DataBit", "8"},
                     {"comboBox_Parity", "None"},
                     {"comboBox_StopBit", "1"},
                     {"comboBox_FlowControl", "None"},
                     {"comboBox_Network", "TCP-Server"}};
        for (const auto &f : fixed) {
            QCOMPARE(child<QComboBox>(p, f.name)->currentText(), f.current);
            QVERIFY(!child<QComboBox>(p, f.name)->isEnabled());
        }
        QCOMPARE(child<QComboBox>(p, "comboBox_Uart")->itemText(0), SP_Name);
        QCOMPARE(child<QLineEdit>(p, "lineEdit_Ip")->text(), SP_RemoteIp);
        QCOMPARE(child<QLineEdit>(p, "lineEdit_Port")->text(), SP_RemotePort);
        QCOMPARE(child<QLineEdit>(p, "lineEdit_SubMask")->text(), SP_RemoteSubmask);
        QCOMPARE(child<QLineEdit>(p, "lineEdit_Gateway")->text(), SP_RemoteGateway);
        QCOMPARE(uartButton(p)->text(), S_ConnectDisconnect[0]);
        QCOMPARE(networkButton(p)->text(), S_ConnectDisconnect[0]);
        QVERIFY(linkFieldsEnabled(p));

        auto *log = child<QPlainTextEdit>(p, "textEdit_Status");
        QVERIFY(log->isReadOnly());
        QCOMPARE(log->toPlainText(), QString());
        auto *tree = child<QTreeWidget>(p, "treeWidget_SearchList");
        QCOMPARE(tree->columnCount(), 5);
        QCOMPARE(tree->headerItem()->text(4), SSearchList_Version);
        QCOMPARE(tree->columnWidth(0), 100);
        QCOMPARE(tree->columnWidth(3), 300);
        QVERIFY(child<QPushButton>(p, "pushButton_UartReadDevice")->isHidden());
        QVERIFY(child<QLineEdit>(p, "lineEdit_MyPort")->isHidden());
        QCOMPARE(child<QLineEdit>(p, "lineEdit_MyPort")->text(), QStringLiteral("1001"));
        QVERIFY(!p->linkStatusOk());
        // The link object is already running when the window exists, but its transport threads are
        // not. They belong to a connect, and the later tests check that they are gone again after
        // a failure or a disconnect.
        QVERIFY(w.link().isModuleRunning());
        QVERIFY(!linktest::linkThreadRuns(w.link(), "tcp link"));
        QVERIFY(!linktest::linkThreadRuns(w.link(), "serial link"));
    }

    // Each row gives four texts as shown in the combos and the four strings that must be stored.
    // Data bits are stored as shown, the other three as numbers equal to Qt's QSerialPort enum
    // values.
    void serialSettingsStored_data()
    {
        QTest::addColumn<QString>("dataBits");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("stopBits");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("defaults") << "8" << "None" << "1" << "None" << QStringList{"8", "0", "1", "0"};
        // The stop bit codes do not follow the size: 1.5 is stored as 3, while 2 in the next row
        // is stored as 2. Parity skips 1, going from None as 0 to Even as 2.
        QTest::newRow("5 even 1.5 hardware") << "5" << "Even" << "1.5" << "Hardware" << QStringList{"5", "2", "3", "1"};
        QTest::newRow("6 odd 2 software") << "6" << "Odd" << "2" << "Software" << QStringList{"6", "3", "2", "2"};
        QTest::newRow("7 space") << "7" << "Space" << "1" << "None" << QStringList{"7", "4", "1", "0"};
        QTest::newRow("mark") << "8" << "Mark" << "1" << "None" << QStringList{"8", "5", "1", "0"};
    }

    // Clicks connect for a port that does not exist, because the settings are stored and the
    // request signal is emitted during the click, before the outcome of the open is known. No real
    // port is needed to test the conversion.
    void serialSettingsStored()
    {
        QFETCH(QString, dataBits);
        QFETCH(QString, parity);
        QFETCH(QString, stopBits);
        QFETCH(QString, flow);
        QFETCH(QStringList, stored);
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        MessageBoxDriver boxes;
        // Queued before the click, since the failure box turns up later, while the last line of
        // the test waits in the event loop. Without an answer ready the box would have nobody to
        // close it.
        boxes.queueAnswer(MessageBoxDriver::Ok);
        setPortCombo(p, QStringLiteral("/dev/mc-no-such-port"));
        child<QComboBox>(p, "comboBox_Baudrate")->setCurrentText(QStringLiteral("115200"));
        child<QComboBox>(p, "comboBox_DataBit")->setCurrentText(dataBits);
        child<QComboBox>(p, "comboBox_Parity")->setCurrentText(parity);
        child<QComboBox>(p, "comboBox_StopBit")->setCurrentText(stopBits);
        child<QComboBox>(p, "comboBox_FlowControl")->setCurrentText(flow);
        QSignalSpy requests(p, &Ui_Uart_Network::SGL_PretendConnect_SerialPort);
        uartButton(p)->click();
        QCOMPARE(SP_Name, QStringLiteral("/dev/mc-no-such-port"));
        QCOMPARE(SP_BaudRate, QStringLiteral("115200"));
        QCOMPARE((QStringList{SP_DataBit, SP_Parity, SP_StopBit, SP_FlowControl}), stored);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), SP_Name);
        // Argument 2 of the request is the data bits in stored form, so this ties the signal to
        // the converted settings and not to the combo texts.
        QCOMPARE(requests.at(0).at(2).toString(), stored.at(0));
        QTRY_COMPARE(boxes.boxes().size(), 1); // the port does not exist
    }

    // Follows a failed open through two stages. Right after the click the state is 1, the fields
    // are locked and the button says disconnect. Once the failure has been delivered, all of that
    // must be back as it was before the click.
    void unopenablePort()
    {
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        setPortCombo(p, QStringLiteral("/dev/mc-no-such-port"));
        // Created before the click so that it counts each status signal of the attempt. The count
        // of 1 at the end would miss an early "linked" signal if the spy came later.
        QSignalSpy status(&w.link(), &SwitcherLink::linkStatusChanged);
        auto *systemRead = child<QPushButton>(apptest::pageOf<Ui_System>(w), "pushButton_UartReadDevice");
        uartButton(p)->click();
        // Read without a wait: the event loop has not run since the click, so this sees the
        // pending state before the failed open is reported.
        QCOMPARE(int(LinkStatus::state()), 1);
        // A port asked for is not a link: no page hears of one.
        QVERIFY(systemRead->isHidden());
        QVERIFY(child<QPushButton>(p, "pushButton_UartReadDevice")->isHidden());
        QVERIFY(linkFieldsLocked(p));
        QCOMPARE(uartButton(p)->text(), S_ConnectDisconnect[1]);
        QVERIFY(!networkButton(p)->isEnabled());
        QTRY_COMPARE(boxes.boxes().size(), 1);
        // The code 3 is appended directly to the text, with no separator, so a change of wording
        // or of the reported error fails here.
        QCOMPARE(boxes.boxes().at(0).text, SMSG_SerialPort_Connect_Fail + "3");
        QCOMPARE(boxes.unexpectedCount(), 0);
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(linkFieldsEnabled(p));
        QCOMPARE(uartButton(p)->text(), S_ConnectDisconnect[0]);
        QVERIFY(networkButton(p)->isEnabled());
        QVERIFY(!p->linkStatusOk());
        QVERIFY(!linktest::linkThreadRuns(w.link(), "serial link"));
        QCOMPARE(record::deviceIdentified, quint8(0));
        // The link said only that it is down, never that it was up.
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.last().at(0).toBool(), false);
        QVERIFY(systemRead->isHidden());
    }

    // Each row spoils one field and keeps the other three valid, so a refusal can be traced to
    // that field. Port 65535 is refused although it fits in 16 bits, and so is 0. An address part
    // of 256 is one above the largest octet, and the last gateway has three parts instead of four.
    void invalidNetworkFields_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::newRow("port 0") << "192.168.0.247" << "0" << "255.255.255.0" << "192.168.0.1";
        QTest::newRow("port 65535") << "192.168.0.247" << "65535" << "255.255.255.0" << "192.168.0.1";
        QTest::newRow("six digits") << "192.168.0.247" << "100000" << "255.255.255.0" << "192.168.0.1";
        QTest::newRow("ip part 256") << "192.168.0.256" << "2000" << "255.255.255.0" << "192.168.0.1";
        QTest::newRow("empty mask") << "192.168.0.247" << "2000" << "" << "192.168.0.1";
        QTest::newRow("gateway two dots") << "192.168.0.247" << "2000" << "255.255.255.0" << "192.168.1";
    }

    // A refused form must leave no trace: no connect request, no state change, no locked field, no
    // TCP thread and no stored address.
    void invalidNetworkFields()
    {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        child<QLineEdit>(p, "lineEdit_Ip")->setText(ip);
        child<QLineEdit>(p, "lineEdit_Port")->setText(port);
        child<QLineEdit>(p, "lineEdit_SubMask")->setText(mask);
        child<QLineEdit>(p, "lineEdit_Gateway")->setText(gateway);
        // Taken after the fields are filled and just before the click, so the comparison near the
        // end shows whether the refused click stored an address.
        const QString storedIp = SP_RemoteIp;
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        QSignalSpy requests(p, &Ui_Uart_Network::SGL_PretendConnect_TcpClient);
        networkButton(p)->click();
        // No wait is needed, unlike with the serial port: the fields are checked inside the click,
        // and the queued answer has closed the box by the time click() returns.
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_Network_Param_Fail);
        QCOMPARE(int(LinkStatus::state()), 0);
        QCOMPARE(requests.count(), 0);
        QCOMPARE(networkButton(p)->text(), S_ConnectDisconnect[0]);
        QVERIFY(uartButton(p)->isEnabled());
        QVERIFY(linkFieldsEnabled(p));
        QCOMPARE(SP_RemoteIp, storedIp);
        QVERIFY(!linktest::linkThreadRuns(w.link(), "tcp link"));
    }

    void sameSubnet_data()
    {
        QTest::addColumn<QString>("localIp");
        QTest::addColumn<QString>("localMask");
        QTest::addColumn<QString>("remoteIp");
        QTest::addColumn<QString>("remoteMask");
        QTest::addColumn<bool>("same");
        QTest::newRow("same /24") << "192.168.1.5" << "255.255.255.0" << "192.168.1.20" << "255.255.255.0" << true;
        QTest::newRow("other /24") << "192.168.0.5" << "255.255.255.0" << "192.168.1.20" << "255.255.255.0" << false;
        QTest::newRow("wider remote mask") << "10.1.2.3" << "255.0.0.0" << "10.9.9.9" << "255.0.0.0" << true;
        QTest::newRow("remote mask without dots, local 0") << "10.0.0.1" << "0.0.0.0" << "10.1.1.1" << "255255255" << true;
        QTest::newRow("remote mask without dots, local set") << "10.0.0.1" << "255.0.0.0" << "10.1.1.1" << "255255255" << false;
        // The letter inside the first part is skipped, so 1x92 is read as 192 and the two networks
        // match.
        QTest::newRow("digits only are read") << "192.168.1.5" << "255.255.255.0" << "1x92.168.1.7" << "255.255.255.0" << true;
    }

    // The function is static and works on text alone, so this test needs no window and no link.
    void sameSubnet()
    {
        QFETCH(QString, localIp);
        QFETCH(QString, localMask);
        QFETCH(QString, remoteIp);
        QFETCH(QString, remoteMask);
        QFETCH(bool, same);
        QCOMPARE(Ui_Uart_Network::isSameSubnet(localIp, localMask, remoteIp, remoteMask), same);
    }

    void localIpListEntries()
    {
        // Every IPv4 entry with address, mask and broadcast texts, written
        // address<interface>; the filtered list only those of the remote subnet.
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        // The expected list is built from the interfaces of the machine that runs the test, in
        // Qt's own order, so nothing about the host is fixed here. The comparison below is of
        // whole lists and therefore checks the order too.
        QStringList all;
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry &e : iface.addressEntries())
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().toString().isEmpty())
                    all << e.ip().toString() + '<' + iface.humanReadableName() + '>';
        auto *combo = child<QComboBox>(p, "comboBox_MyIpv4");
        // Reads the combo anew on each call, because the listing functions replace its entries
        // between the checks.
        const auto items = [combo] {
            QStringList out;
            for (int i = 0; i < combo->count(); ++i)
                out << combo->itemText(i);
            return out;
        };
        p->listAllLocalIps();
        QCOMPARE(items(), all);
        child<QLineEdit>(p, "lineEdit_Ip")->setText(QStringLiteral("127.0.0.9"));
        child<QLineEdit>(p, "lineEdit_SubMask")->setText(QStringLiteral("255.255.255.0"));
        p->SLT_comboBox_GetVaildLocalIp();
        for (const QString &entry : items())
            QVERIFY(entry.startsWith(QLatin1String("127.")));
        // This address lies in a block reserved for documentation, so no interface of the host
        // should share its subnet and the filter must leave the list empty, not fall back to all
        // addresses.
        child<QLineEdit>(p, "lineEdit_Ip")->setText(QStringLiteral("203.0.113.7"));
        p->SLT_comboBox_GetVaildLocalIp();
        QCOMPARE(items(), QStringList());
    }

    // The stored port must lead the list even when the host does not have it, so that the saved
    // choice stays selectable. The loop starts at 1 to prove that the same name is not offered
    // again further down.
    void serialPortListOffersStoredPortFirst()
    {
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        SP_Name = QStringLiteral("/dev/pts/77");
        p->SLT_comboBox_GetVaildSerialPort();
        auto *combo = child<QComboBox>(p, "comboBox_Uart");
        QVERIFY(combo->count() >= 1);
        QCOMPARE(combo->itemText(0), SP_Name);
        for (int i = 1; i < combo->count(); ++i)
            QVERIFY(combo->itemText(i) != SP_Name);
    }

    // Appends 50 lines more than the log may hold, so the oldest must drop out while the newest
    // stays. With exactly 400 kept, Line51 to Line450 would remain.
    void statusLogKeeps400Lines()
    {
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        for (int i = 1; i <= 450; ++i)
            p->appendStatusLine(QStringLiteral("Sync Line%1 Message.").arg(i));
        const QStringList lines = p->statusText().split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() <= 400);
        QCOMPARE(lines.last(), QStringLiteral("Sync Line450 Message."));
        // The space after the number matters: without it the search would also match Line100 to
        // Line199, which are still in the log.
        QVERIFY(!p->statusText().contains(QStringLiteral("Line1 ")));
        // Device text is shown as it is, never as markup.
        p->appendStatusLine(QStringLiteral("<b>name</b>"));
        QVERIFY(p->statusText().contains(QStringLiteral("<b>name</b>")));
        child<QPushButton>(p, "pushButton_ClearStatus")->click();
        QCOMPARE(p->statusText(), QString());
    }

    // A status line longer than the log is broken between words.
    void statusLogWrapsAtWords()
    {
        Ui_Main w;
        w.resize(1024, 614);
        // The window must really be shown and exposed, because the wrap width comes from the
        // laid-out viewport and a hidden window would not give the log its final width.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Ui_Uart_Network *p = page(w);
        auto *log = child<QPlainTextEdit>(p, "textEdit_Status");
        QString line;
        // Twelve messages joined into one paragraph make a line far wider than the log at this
        // window size, with spaces as the places where it may break.
        for (int i = 0; i < 12; ++i)
            line += QStringLiteral("Sync Output%1 Signal Message. ").arg(i);
        p->appendStatusLine(line.trimmed());
        QCoreApplication::processEvents();
        const QTextBlock block = log->document()->findBlock(0); // the line's block
        QVERIFY(log->viewport()->width() > 100);
        log->document()->documentLayout()->blockBoundingRect(block); // lays the block out
        QTextLayout *layout = block.layout();
        QVERIFY(layout);
        QVERIFY2(layout->lineCount() > 1, "the line was not broken at all");
        const QString text = block.text();
        // Starts at the second visual line, as the first one begins at position 0 and has no
        // character before it. For each later line the character just before its start must be a
        // space, which means the break fell between words.
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            QVERIFY2(text.at(start - 1) == QLatin1Char(' '),
                     qPrintable(QStringLiteral("broken inside a word: ...%1|%2...")
                                    .arg(text.mid(start - 8, 8), text.mid(start, 8))));
        }
    }

    // Feeds search results in by hand, with no network, and follows the row numbers through a
    // repeated answer and a restart of the list.
    void searchListRowsNumbered()
    {
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        auto *tree = child<QTreeWidget>(p, "treeWidget_SearchList");
        // Looked up from the window and not from the page, since the search object is found under
        // the window while the tree that shows its rows is found under the page.
        auto *search = child<ModuleSearch>(&w, "moduleSearch");
        search->moduleFound({"<i>one</i>", "10.0.0.2", "00-11-22-33-44-55", "V1"});
        search->moduleFound({"two", "10.0.0.3", "00-11-22-33-44-56", "V2"});
        // A module that answers twice (unicast and broadcast) is one row.
        search->moduleFound({"two", "10.0.0.3", "00-11-22-33-44-56", "V2"});
        QCOMPARE(search->rows().size(), 2);
        QCOMPARE(tree->topLevelItemCount(), 2);
        // Row numbers start at 1, so the item at index 1 shows 2. The check on the item before it
        // shows that markup in a module name stays plain text.
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("2"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("<i>one</i>"));
        // A new read starts the list over. A row click in the serial read
        // mode sends nothing.
        search->uartRead();
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(search->rows().isEmpty());
        search->moduleFound({"three", "10.0.0.4", "00-11-22-33-44-57", "V3"});
        // Numbering begins at 1 again after the restart instead of going on from the two rows that
        // were dropped.
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("1"));
        QSignalSpy selected(search, &ModuleSearch::currentRowDropped);
        p->SLT_SelectDevice(tree->topLevelItem(0), 0);
        QCOMPARE(selected.count(), 1);
    }

    // An empty ipShown means that the form must stay as it was. A static module fills the fields
    // when the selected row shows its own address, a dynamic one takes the address from the row,
    // and a different MAC or an active link blocks both. The transport number is cast to
    // LinkState: 0 is no link and 2 is TCP.
    void moduleBlockFillsNetworkFields_data()
    {
        QTest::addColumn<bool>("isStatic");
        QTest::addColumn<QString>("rowIp");
        QTest::addColumn<bool>("otherMac");
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("ipShown");
        QTest::newRow("static, same ip") << true << "10.1.2.3" << false << 0 << "10.1.2.3";
        QTest::newRow("static, row shows another ip") << true << "10.1.2.9" << false << 0 << "";
        QTest::newRow("dynamic: the row's ip") << false << "10.1.2.77" << false << 0 << "10.1.2.77";
        QTest::newRow("another module") << true << "10.1.2.3" << true << 0 << "";
        QTest::newRow("while linked") << true << "10.1.2.3" << false << 2 << "";
    }

    // Builds a module's configuration block by hand, puts a matching or differing row in the
    // search list, and hands the block over as if it had just been read from the module.
    void moduleBlockFillsNetworkFields()
    {
        QFETCH(bool, isStatic);
        QFETCH(QString, rowIp);
        QFETCH(bool, otherMac);
        QFETCH(int, transport);
        QFETCH(QString, ipShown);
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        NetworkModuleConfig block;
        QVERIFY(block.setDeviceName(QStringLiteral("Module-A")));
        block.setStatic(isStatic);
        block.setIpv4At(ModuleBlock::kStaticIp, 10, 1, 2, 3);
        block.setIpv4At(ModuleBlock::kSubnetMask, 255, 255, 0, 0);
        block.setIpv4At(ModuleBlock::kGateway, 10, 1, 0, 1);
        block.setU16At(ModuleBlock::kLocalPort, 4001);
        // The row for another module differs from this MAC in its last byte alone, 5F against 5E,
        // so the comparison has to cover the whole address.
        const quint8 mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
        std::copy(mac, mac + 6, block.bytes.begin() + ModuleBlock::kMac);
        auto *search = child<ModuleSearch>(&w, "moduleSearch");
        search->moduleFound({QStringLiteral("Module-A"), rowIp,
                             otherMac ? QStringLiteral("00-1A-2B-3C-4D-5F") : block.macText(), QStringLiteral("7")});
        auto *tree = child<QTreeWidget>(p, "treeWidget_SearchList");
        // The row is made current before the block arrives, so that there is a selected row for
        // the block to be compared with.
        tree->setCurrentItem(tree->topLevelItem(0));
        acting.become(LinkState(transport));
        const QString before = child<QLineEdit>(p, "lineEdit_Ip")->text();
        search->moduleConfigRead(block);
        // Put back before the comparisons, because a failed one returns from the test at once and
        // would leave the acting link state set.
        acting.become(LinkState::None);
        if (ipShown.isEmpty()) {
            QCOMPARE(child<QLineEdit>(p, "lineEdit_Ip")->text(), before);
            // The port must still show the stored setting it was filled with when the page was
            // built, which proves that the block was ignored as a whole and not just its address.
            QCOMPARE(child<QLineEdit>(p, "lineEdit_Port")->text(), SP_RemotePort);
            return;
        }
        QCOMPARE(child<QLineEdit>(p, "lineEdit_Ip")->text(), ipShown);
        QCOMPARE(child<QLineEdit>(p, "lineEdit_Port")->text(), QStringLiteral("4001"));
        QCOMPARE(child<QLineEdit>(p, "lineEdit_SubMask")->text(), QStringLiteral("255.255.0.0"));
        QCOMPARE(child<QLineEdit>(p, "lineEdit_Gateway")->text(), QStringLiteral("10.1.0.1"));
    }

    void lateConnectResultIgnored()
    {
        // Disconnect pressed while the connect was pending: its result
        // arrives for a transport that is no longer the active one.
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        MessageBoxDriver boxes;
        QSignalSpy status(&w.link(), &SwitcherLink::linkStatusChanged);
        // The slots are called directly while no transport is active. Success must neither
        // announce a link nor queue an identification, and the failure with code 5 must not raise
        // a box. The third call covers the serial side in the same way.
        p->SLT_ConnectStatus_TcpClient(true, 0);
        p->SLT_ConnectStatus_TcpClient(false, 5);
        p->SLT_ConnectStatus_SerialPort(true, 0);
        QCOMPARE(status.count(), 0);
        QVERIFY(linkFieldsEnabled(p));
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        QCOMPARE(boxes.boxes().size(), 0);
    }

    // ---- serial link through the simulated switcher's pty ----------------

    void serialConnectIdentifies()
    {
        // The simulated switcher runs on a thread of its own, so the page can wait for it in the
        // event loop while it answers. Calls that touch the pty are passed to it as lambdas, and
        // the path is asked for after openPty() has succeeded.
        sim::SimPeerThread<sim::SimSwitcher> sw(sim::SimDeviceModel::make(16, 16));
        QVERIFY(sw.call([](sim::SimSwitcher &s) { return s.openPty(); }));
        const QString path = sw.call([](sim::SimSwitcher &s) { return s.ptyPath(); });
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        setPortCombo(p, path);
        MessageBoxDriver boxes;
        QSignalSpy status(&w.link(), &SwitcherLink::linkStatusChanged);
        uartButton(p)->click();
        // The state turns to 1 during the click, before the port is open. The wait that follows is
        // for the pages to be told, which comes later and is a separate step.
        QCOMPARE(int(LinkStatus::state()), 1);
        // The pages are told of the link once the port has really opened.
        QTRY_VERIFY(!child<QPushButton>(p, "pushButton_UartReadDevice")->isHidden());
        QCOMPARE(uartButton(p)->text(), S_ConnectDisconnect[1]);
        QVERIFY(!networkButton(p)->isEnabled());
        QVERIFY(linkFieldsLocked(p));
        QTRY_VERIFY(!sw->frames().isEmpty());
        QCOMPARE(sw->frames().at(0).bytes, kIdentifyFrame);
        QVERIFY(sw->frames().at(0).checksumValid);
        QCOMPARE(sw->records().at(0).bytes, kIdentifyFrame); // nothing before it
        QVERIFY(linkFieldsLocked(p));
        // One signal for one connect: the identification and its reply must not announce the link
        // a second time.
        QCOMPARE(status.count(), 1);
        QVERIFY(status.last().at(0).toBool());
        QVERIFY(!child<QPushButton>(p, "pushButton_UartReadDevice")->isHidden());
        QCOMPARE(boxes.boxes().size(), 0);
        // The System tab's "Uart Read Device" shows whole inside its group.
        {
            // Two buttons carry this object name, one on the connect page and one on the System
            // page, so the search has to start from the page that is meant.
            auto *read = child<QPushButton>(apptest::pageOf<Ui_System>(w), "pushButton_UartReadDevice");
            QVERIFY(!read->isHidden());
            QVERIFY(read->parentWidget()->contentsRect().contains(read->geometry()));
        }
#if MC_HAVE_REPLY_DECODING
        // The identification took: counts stored, success icon; what the
        // pages read next follows on the same link.
        QTRY_VERIFY(p->linkStatusOk());
        QCOMPARE(record::deviceIdentified, quint8(1));
        QCOMPARE(record::deviceState.inputCount, 16u);
        QCOMPARE(record::deviceState.outputCount, 16u);
        // Gives the reads that follow the identification time to reach the simulator, so that the
        // checksum loop covers more than the first frame.
        QTest::qWait(300);
        for (const sim::SimRecord &r : sw->records())
            QVERIFY(r.checksumValid);
#endif
        // Disconnect: thread stopped, queue dropped, device state cleared,
        // and cleared before the pages hear of it (the Matrix tab rebuilds
        // from the counts when it is told).
        record::deviceState.inputCount = 16;
        record::deviceState.outputCount = 16;
        QList<quint32> countsWhenTold;
        // Records the device state at the moment the signal arrives. A check after the click could
        // not tell whether the state was cleared before or after the pages were told.
        connect(&w.link(), &SwitcherLink::linkStatusChanged, p, [&countsWhenTold](bool linked) {
            if (!linked)
                countsWhenTold << record::deviceState.inputCount << record::deviceState.outputCount << record::deviceIdentified;
        });
        uartButton(p)->click();
        // Exactly three values also proves that the signal with false came once during the click.
        // The disconnect is finished when click() returns, so the checks below need no waiting.
        QCOMPARE(countsWhenTold, (QList<quint32>{0, 0, 0}));
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(!linktest::linkThreadRuns(w.link(), "serial link"));
        QVERIFY(!serialPortQueues.isOpen());
        QCOMPARE(serialPortQueues.sendCount(), 0);
        QCOMPARE(record::deviceIdentified, quint8(0));
        QCOMPARE(record::deviceState.inputCount, 0u);
        QVERIFY(!p->linkStatusOk());
        QVERIFY(linkFieldsEnabled(p));
        QVERIFY(networkButton(p)->isEnabled());
        QCOMPARE(uartButton(p)->text(), S_ConnectDisconnect[0]);
        QVERIFY(!status.last().at(0).toBool());
        QVERIFY(child<QPushButton>(p, "pushButton_UartReadDevice")->isHidden());

        // Reconnect: a second identification on the same port.
        sw->clearRecords();
        uartButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        QCOMPARE(sw->frames().at(0).bytes, kIdentifyFrame);
#if MC_HAVE_REPLY_DECODING
        QTRY_VERIFY(p->linkStatusOk());
#endif
        uartButton(p)->click();
        QCOMPARE(int(LinkStatus::state()), 0);
        QCOMPARE(boxes.boxes().size(), 0);
        QCOMPARE(appMessages(), QStringList());
    }

    // The port opens but the switcher stays silent. The link must give up by its own time-out,
    // report it as a captured application message and undo the connect without a click.
    void serialNoIdentificationReply()
    {
        sim::SimPeerThread<sim::SimSwitcher> sw(sim::SimDeviceModel::make(16, 16));
        QVERIFY(sw.call([](sim::SimSwitcher &s) { return s.openPty(); }));
        // The simulator still logs the identification frame and only withholds the answer, so the
        // test can see that the frame was sent.
        sw->setBehaviour(0x95, sim::SimBehaviour::silentReply());
        const QString path = sw.call([](sim::SimSwitcher &s) { return s.ptyPath(); });
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        setPortCombo(p, path);
        uartButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        QCOMPARE(sw->frames().at(0).bytes, kIdentifyFrame);
        QTRY_COMPARE_WITH_TIMEOUT(appMessages().size(), 1, 5000);
        // The message quotes the unanswered frame in hex on a second line, so the operator can see
        // which command got no reply.
        QCOMPARE(appMessages().at(0), SMSG_ReadDeviceFail + "\r\n7B 7B 95 03 00 00 00 88 7D 7D");
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(!linktest::linkThreadRuns(w.link(), "serial link"));
        QVERIFY(!p->linkStatusOk());
        QVERIFY(linkFieldsEnabled(p));
        // The identification is sent once and not repeated before the link gives up.
        QCOMPARE(sw->frames().size(), 1);
    }

    void serialShortIdentificationReply()
    {
#if !MC_HAVE_REPLY_DECODING
        QSKIP("needs reply decoding");
#else
        sim::SimPeerThread<sim::SimSwitcher> sw(sim::SimDeviceModel::make(16, 16));
        QVERIFY(sw.call([](sim::SimSwitcher &s) { return s.openPty(); }));
        // The automatic answer is switched off so that the short reply sent by hand below is the
        // sole one the link receives.
        sw->setBehaviour(0x95, sim::SimBehaviour::silentReply());
        const QString path = sw.call([](sim::SimSwitcher &s) { return s.ptyPath(); });
        Ui_Main w;
        Ui_Uart_Network *p = page(w);
        setPortCombo(p, path);
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        uartButton(p)->click();
        QTRY_VERIFY(!sw->frames().isEmpty());
        // An identification reply that is too short for this program.
        sw.call([](sim::SimSwitcher &s) { s.sendFrame(0x95, QByteArray::fromHex("000000")); });
        // The refusal may be shown as a box or arrive as a captured message. Adding the two counts
        // accepts either way but demands exactly one of them.
        QTRY_COMPARE(boxes.boxes().size() + appMessages().size(), 1);
        const QString shown = boxes.boxes().isEmpty() ? appMessages().at(0) : boxes.boxes().at(0).text;
        QCOMPARE(shown, SMSG_MachineNotMatch);
        QCOMPARE(int(LinkStatus::state()), 0);
        QVERIFY(!p->linkStatusOk());
        QVERIFY(linkFieldsEnabled(p));
        QTest::qWait(1200); // the identification's time-out must not follow
        QCOMPARE(boxes.boxes().size() + appMessages().size(), 1);
#endif
    }

    // ---- debug console ---------------------------------------------------

    void debugInputFilter_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("hex pairs") << QStringList{"7B", "7B 7B"} << "7B 7B";
        QTest::newRow("G after 7B 7B") << QStringList{"7B 7B", "7B 7BG"} << "7B 7B";
        QTest::newRow("line breaks allowed") << QStringList{"7b\r\n7d"} << "7b\n7d";
        QTest::newRow("first text bad") << QStringList{"xyz"} << "";
    }

    void debugInputFilter()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, shown);
        Ui_Debug console;
        for (const QString &text : typed)
            console.sendBox()->setPlainText(text);
        QCOMPARE(console.sentText(), shown);
    }

    // A format error leaves the typed text in place for correction, while an overflow empties the
    // box. The limit lies between the last two rows: 2047 bytes are sent and 2048 are refused.
    // Spaces between bytes are optional, and without a link nothing is queued and no message
    // appears.
    void debugSend_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("transport");
        QTest::addColumn<QByteArray>("queued");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("boxAfter");
        QTest::newRow("ten bytes on TCP") << "01 02 03 04 05 06 07 08 09 0A" << 2
                                          << QByteArray::fromHex("0102030405060708090a") << "" << "01 02 03 04 05 06 07 08 09 0A";
        QTest::newRow("serial") << "7B7B" << 1 << QByteArray::fromHex("7b7b") << "" << "7B7B";
        QTest::newRow("unlinked") << "7B 7B" << 0 << QByteArray() << "" << "7B 7B";
        QTest::newRow("odd digits") << "7B 7" << 2 << QByteArray() << SMSG_DataFormatError_Fail << "7B 7";
        QTest::newRow("line break") << "7B\n7B" << 2 << QByteArray() << SMSG_DataFormatError_Fail << "7B\n7B";
        QTest::newRow("empty") << "" << 2 << QByteArray() << SMSG_DataFormatError_Fail << "";
        QTest::newRow("2048 bytes") << QString("AB ").repeated(2048).trimmed() << 2 << QByteArray()
                                    << SMSG_DataOverflow_Fail << "";
        QTest::newRow("2047 bytes") << QString("AB ").repeated(2047).trimmed() << 2
                                    << QByteArray(2047, char(0xAB)) << "" << QString("AB ").repeated(2047).trimmed();
    }

    void debugSend()
    {
        QFETCH(QString, typed);
        QFETCH(int, transport);
        QFETCH(QByteArray, queued);
        QFETCH(QString, message);
        QFETCH(QString, boxAfter);
        Ui_Debug console;
        acting.become(LinkState(transport));
        // Both queues are opened whatever the row's transport is, so bytes put into the wrong one
        // would be accepted there and show up in the counts.
        tcpClientQueues.open();
        serialPortQueues.open();
        console.sendBox()->setPlainText(typed);
        MessageBoxDriver boxes;
        if (!message.isEmpty())
            boxes.queueAnswer(MessageBoxDriver::Ok);
        console.SLT_SEND_DATA();
        QCOMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(boxes.boxes().at(0).text, message);
        QCOMPARE(console.sentText(), boxAfter);
        TransportQueues &q = transport == 1 ? serialPortQueues : tcpClientQueues;
        QueueNode node;
        if (queued.isEmpty()) {
            // The sum covers both queues, so a refused or unlinked send must have left nothing in
            // either.
            QCOMPARE(tcpClientQueues.sendCount() + serialPortQueues.sendCount(), 0);
        } else {
            QCOMPARE(q.sendCount(), 1);
            QVERIFY(q.tryTakeSend(node));
            QCOMPARE(node.data, queued);
            // Typed bytes are queued without waiting for a reply and without a gap, as they may be
            // anything and need not be a command that gets an answer.
            QCOMPARE(int(node.descriptor.waitReply), 0);
            QCOMPARE(node.descriptor.gapMs, 0u);
        }
    }

    // Echoed frames go into the same box the operator types in, each on a line of its own. This
    // test follows what that does to a later send, to the length of the boxes and to the clear
    // buttons.
    void debugEchoOnNewLines()
    {
        Ui_Debug console;
        console.sendBox()->setPlainText(QStringLiteral("01 02"));
        console.SLT_Sync_Show_Send(QByteArray::fromHex("0102"));
        QCOMPARE(console.sentText(), QStringLiteral("01 02\n01 02"));
        // A second send now fails: the box holds a line break.
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        acting.become(LinkState::Tcp);
        tcpClientQueues.open();
        console.SLT_SEND_DATA();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_DataFormatError_Fail);
        QCOMPARE(tcpClientQueues.sendCount(), 0);

        console.SLT_Sync_Show_Recv(QByteArray::fromHex("7b7b"));
        console.SLT_Sync_Show_Recv(QByteArray::fromHex("7d7d"));
        QCOMPARE(console.receivedText(), QStringLiteral("7B 7B\n7D 7D"));
        // Adds 250 lines to the two already there, so the box has to drop old ones to stay within
        // kBoxLines.
        for (int i = 0; i < 250; ++i)
            console.SLT_Sync_Show_Recv(QByteArray(1, char(i)));
        QVERIFY(console.receivedText().split('\n').size() <= Ui_Debug::kBoxLines);
        child<QPushButton>(&console, "pushButton_ClearRecv")->click();
        QCOMPARE(console.receivedText(), QString());
        child<QPushButton>(&console, "pushButton_ClearSend")->click();
        QCOMPARE(console.sentText(), QString());
        console.sendBox()->setPlainText(QStringLiteral("q"));
        QCOMPARE(console.sentText(), QString()); // nothing accepted since the clear
    }

    // Each switcher frame line shows its hex as before and the command's name
    // after it; other frames show their hex alone.
    void debugLinesNameSwitcherFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("line");
        // The same bytes are used in both directions: sent, the line names the command, and
        // received, it names the reply without the cmd prefix. The space in the text is skipped by
        // fromHex().
        const QByteArray identify = QByteArray::fromHex("7b7b950300000088 7d7d");
        QTest::newRow("sent identification") << identify << true
                                             << "7B 7B 95 03 00 00 00 88 7D 7D  [cmdIdentifyDevice]";
        QTest::newRow("received identification") << identify << false
                                                 << "7B 7B 95 03 00 00 00 88 7D 7D  [IdentifyDevice]";
        QTest::newRow("received route table") << QByteArray::fromHex("7b7b1101000a7d7d") << false
                                              << "7B 7B 11 01 00 0A 7D 7D  [RouteTable]";
        QTest::newRow("received crop") << QByteArray::fromHex("7b7b9e00007d7d") << false
                                       << "7B 7B 9E 00 00 7D 7D  [MultiviewCrop]";
        // An unknown code inside a well-formed switcher frame is still labelled, with its code in
        // hex. Raw bytes that are no such frame, as in the next row, get no label at all.
        QTest::newRow("received unknown code") << QByteArray::fromHex("7b7b0100007d7d") << false
                                               << "7B 7B 01 00 00 7D 7D  [Unknown (0x01)]";
        QTest::newRow("sent raw bytes") << QByteArray::fromHex("0102") << true << "01 02";
        QTest::newRow("received audio preset ack") << QByteArray::fromHex("b315 00e0 0300") << false
                                                   << "B3 15 00 E0 03 00  [AudioSavePreset]";
        // The frame comes from the builder while the expected line is written out byte by byte, so
        // this row also fixes the builder's layout. The acknowledgement below has the same bytes
        // except for E0 in the fourth place.
        QTest::newRow("sent audio mute") << buildAudioSetInputMute(2, 1).frame << true
                                         << "B3 21 00 00 2B 01 02 00 02 00 01 00  [cmdAudioSetInputMute]";
        QTest::newRow("received audio mute ack") << QByteArray::fromHex("b3 21 00 e0 2b 01 02 00 02 00 01 00") << false
                                                 << "B3 21 00 E0 2B 01 02 00 02 00 01 00  [AudioInputMute]";
        QTest::newRow("sent audio matrix read") << buildAudioReadMatrix().frame << true
                                                << "B3 22 00 01 03 00 05 01  [cmdAudioReadMatrix]";
        QTest::newRow("received output volumes") << QByteArray::fromHex("b3 22 00 e1 01 00 00 01 00 00") << false
                                                 << "B3 22 00 E1 01 00 00 01 00 00  [AudioOutputVolumes]";
        QTest::newRow("sent audio matrix point") << buildAudioSetMatrixPoint(1, 2, 1).frame << true
                                                 << "B3 21 00 00 A6 00 01 00 01 02 01 00  [cmdAudioSetMatrixPoint]";
        QTest::newRow("received unknown audio") << QByteArray::fromHex("b3 40 00 e0") << false
                                                << "B3 40 00 E0  [Unknown audio frame]";
    }

    // Each row has a fresh console, so the box must hold exactly this one line, without a leading
    // or trailing line break.
    void debugLinesNameSwitcherFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, sent);
        QFETCH(QString, line);
        Ui_Debug console;
        if (sent)
            console.SLT_Sync_Show_Send(frame);
        else
            console.SLT_Sync_Show_Recv(frame);
        QCOMPARE(sent ? console.sentText() : console.receivedText(), line);
    }

    // A key the filter refuses, pressed after echoed lines (which carry
    // their names in brackets, no hex): the box keeps its text, and the
    // program goes on. Hex typed after the echo is taken.
    void debugRefusedKeyAfterEcho()
    {
        Ui_Debug console;
        // Brings the console up as a window of its own. The test presses real keys, which need an
        // exposed window.
        console.SLT_SETUP_UI_DEBUG();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        console.SLT_Sync_Show_Send(buildReadRouteTable().frame);
        console.SLT_Sync_Show_Send(buildAudioReadMatrix().frame);
        const QString echoed = console.sentText();
        QVERIFY(echoed.contains(QStringLiteral("[cmdReadRouteTable]")));
        QVERIFY(echoed.contains(QStringLiteral("[cmdAudioReadMatrix]")));
        console.sendBox()->setFocus();
        // The keys go to the window and from there to the widget with focus, so the box must have
        // focus before the first key or the keys would not reach it.
        QTRY_VERIFY(console.sendBox()->hasFocus());
        for (Qt::Key refused : {Qt::Key_G, Qt::Key_BracketLeft, Qt::Key_Z}) {
            QTest::keyClick(console.windowHandle(), refused);
            QCOMPARE(console.sentText(), echoed);
        }
        QTest::keyClick(console.windowHandle(), Qt::Key_A);
        QTest::keyClick(console.windowHandle(), Qt::Key_0);
        const QString typed = console.sentText();
        // Two keys add two characters and take nothing away. The next check looks for a0 anywhere
        // in the text, so it does not depend on where the cursor was, and in lower case because no
        // Shift is held.
        QCOMPARE(typed.size(), echoed.size() + 2);
        QVERIFY(typed.contains(QStringLiteral("a0")));
        // A refused key must now restore the text with the new digits in it, not the older text
        // from before them.
        QTest::keyClick(console.windowHandle(), Qt::Key_G);
        QCOMPARE(console.sentText(), typed);
    }

    // The first two sizes are a third of the screen's width by half its height: 1920 by 1080 gives
    // 640 by 540, and 1366 by 768 gives 455 by 384, with the fraction dropped.
    void debugConsoleFillsItsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as opened on 1920x1080") << QSize(640, 540);
        QTest::newRow("as opened on 1366x768") << QSize(455, 384);
        QTest::newRow("enlarged") << QSize(900, 1000);
    }

    void debugConsoleFillsItsWindow()
    {
        // The form reaches down to one margin above the window's bottom edge.
        QFETCH(QSize, size);
        Ui_Debug console;
        console.resize(size);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        // The window system may apply the size some time after show(), so the geometry is read
        // once the size has settled.
        QTRY_COMPARE(console.size(), size);
        auto *send = child<QPushButton>(&console, "pushButton_Send");
        auto *recv = child<QPlainTextEdit>(&console, "textEdit_Recv");
        auto *sent = child<QPlainTextEdit>(&console, "textEdit_Send");
        // QRect::bottom() is the last row inside the button, hence the extra 1. In a window 540
        // high with a button ending at row 529, 10 rows stay free, which is within the accepted 8
        // to 12.
        const int bottomGap = size.height() - send->geometry().bottom() - 1;
        QVERIFY2(bottomGap >= 8 && bottomGap <= 12, qPrintable(QString::number(bottomGap)));
        QCOMPARE(recv->height(), sent->height());
    }

    void debugEchoMasksModuleLogin()
    {
        Ui_Debug console;
        QByteArray frame = QByteArray::fromHex("ff1503001122334455");
        // The length is given because the text contains zero bytes, and without it the array would
        // end at the first one. Two words of five letters, each with its zero, make 12 bytes.
        frame += QByteArray("admin\0admin\0", 12);
        frame += char(0x5a);
        console.SLT_Sync_Show_Send(frame);
        console.SLT_Sync_Show_Recv(frame);
        // Both directions are checked, since the frame is shown through separate slots. The stars
        // prove that the line was masked and not just left out, and the hex of the login text must
        // be absent.
        for (const QString &text : {console.sentText(), console.receivedText()}) {
            QVERIFY(text.contains(QStringLiteral("**")));
            QVERIFY(!text.contains(QStringLiteral("61 64 6D 69 6E")));
        }
    }

    // Each of the last two rows takes away one of the two conditions, so both the administrator
    // account and a link are needed for the console to open.
    void debugConsoleForAdministratorOnly_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("shown");
        QTest::newRow("administrator linked") << int(OperatorAccount::Administrator) << 2 << true;
        QTest::newRow("user linked") << int(OperatorAccount::User) << 2 << false;
        QTest::newRow("administrator unlinked") << int(OperatorAccount::Administrator) << 0 << false;
    }

    void debugConsoleForAdministratorOnly()
    {
        QFETCH(int, account);
        QFETCH(int, transport);
        QFETCH(bool, shown);
        Ui_Main w;
        w.setOperatorAccount(OperatorAccount(account));
        acting.become(LinkState(transport));
        // The shortcut goes to the main window, which decides whether to show the console. Account
        // and link state must be set before this key press.
        QTest::keyClick(&w, Qt::Key_Z, Qt::AltModifier);
        QCOMPARE(apptest::pageOf<Ui_Debug>(w)->isVisible(), shown);
        if (shown) {
            QCOMPARE(apptest::pageOf<Ui_Debug>(w)->windowTitle(), QStringLiteral("Debug"));
            // The flag keeps the console above the main window while the operator works there and
            // watches the traffic.
            QVERIFY(apptest::pageOf<Ui_Debug>(w)->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(child<QLabel>(apptest::pageOf<Ui_Debug>(w), "label_Recv")->text(), QStringLiteral("Recv:HEX FORMAT"));
        }
        acting.become(LinkState::None);
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_ConnectionPage)
#include "tst_connection_page.moc"
