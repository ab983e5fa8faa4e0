// The System tab's network-module functions in the main window against two
// simulated modules on the far side of a veth pair, in network namespaces
// the test makes for itself (no datagram, broadcast or not, leaves them):
// search (one module answers by unicast, the other by broadcast as well),
// read, basic and port write each followed by the save the module
// acknowledges, restoring the factory settings, answers nobody asked for or
// from another module, and the login masked in the debug echo. Skipped
// without root.

#include "ModuleTestKit.h"

#include "app/Startup.h"
#include "tests/support/MainWindowKit.h"
#include "pages/connection/Ui_Debug.h"
#include "pages/connection/Ui_System.h"
#include "tests/support/MessageBoxDriver.h"

#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QUdpSocket>

using namespace connecttest;
using namespace moduletest;

namespace {

// The command is the third byte, after the FF and the length, so shorter datagrams are skipped.
// The order of arrival is kept, which lets a test require a write before its save.
QList<quint8> commandsOf(const QVector<sim::SimDatagram> &records)
{
    QList<quint8> out;
    for (const sim::SimDatagram &d : records)
        if (d.bytes.size() > 2)
            out << quint8(d.bytes.at(2));
    return out;
}

// Catches what "Open Website" hands the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, "open", so it must remain a slot taking one QUrl;
    // renaming it would break the link without a compile error.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// One main window and one pair of modules serve all the tests. init() resets the modules and the
// messages but not the widgets, so each test that needs a filled form runs searchAndRead() itself.
class tst_SystemNetModule : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    FarModules modules;
    QStringList messages;
    // Declared after the objects it works with, so it is destroyed before them; the window goes on
    // adding to messages after it has been opened.
    std::unique_ptr<Ui_Main> window;
    // Set as the last step of initTestCase(), so init() lets a test run only once the window is
    // open and the module link is up.
    bool ready = false;

    Ui_System *page() const { return apptest::pageOf<Ui_System>(*window); }

    // Looks the row up afresh by the name in column 1 and returns null while it is absent, which
    // lets a test poll it as answers arrive. A row should not be kept across a search, since the
    // list may be refilled.
    QTreeWidgetItem *rowOf(const QString &name) const
    {
        auto *tree = page()->findChild<QTreeWidget *>(QStringLiteral("treeWidget_SearchList"));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == name)
                return tree->topLevelItem(i);
        return nullptr;
    }

    void clickRow(const QString &name)
    {
        auto *tree = page()->findChild<QTreeWidget *>(QStringLiteral("treeWidget_SearchList"));
        QTreeWidgetItem *item = rowOf(name);
        // A failed check leaves only this helper; the calling test is marked as failed but carries
        // on with its next line.
        QVERIFY(item);
        // Item views take mouse events on their viewport, and visualItemRect() is in viewport
        // coordinates, so the click has to go there and not to the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        QCOMPARE(tree->currentItem(), item);
    }

    QLineEdit *edit(const char *name) const { return child<QLineEdit>(page(), name); }

    // Leaves the named module selected and its block in the form. Both modules are awaited before
    // the click so that a late answer cannot change the list under it.
    void searchAndRead(const QString &name)
    {
        child<QPushButton>(page(), "pushButton_SearchDevice")->click();
        QTRY_VERIFY(rowOf(QStringLiteral("Module-A")) && rowOf(QStringLiteral("Module-B")));
        // The name may still be there from an earlier test. Clearing it means the comparison below
        // can pass only once a newly read block has filled the form.
        edit("lineEdit_NM_DeviceName")->clear();
        clickRow(name);
        QTRY_COMPARE(edit("lineEdit_NM_DeviceName")->text(), name);
    }

    // Sends a datagram from the modules' namespace to the program's module link.
    void sendToProgram(const QByteArray &datagram)
    {
        // The program's address and port are learnt from the last datagram module A received, so
        // the program must have sent something since the records were last cleared.
        const QVector<sim::SimDatagram> seen = modules.a()->records();
        QVERIFY(!seen.isEmpty());
        const QHostAddress to = seen.last().from;
        const quint16 port = seen.last().fromPort;
        // The socket is created inside the call so that it belongs to the modules' side of the
        // network; one made directly here would send from the program's side.
        modules.peer->call([&](sim::SimNetworkModule &) {
            QUdpSocket s;
            s.writeDatagram(datagram, to, port);
            s.waitForBytesWritten(1000);
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        // An empty string means success, anything else is the reason for skipping. This comes
        // before the window is opened because a socket stays in the network namespace it was
        // created in.
        const QString why = modules.setUp(QStringLiteral("10.79.1"), QStringLiteral("mcM0"), QStringLiteral("mcM1"));
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("network-module test skipped: ") + why));
        window = apptest::openMainWindow(messages);
        window->setOperatorAccount(OperatorAccount::Administrator);
        // The module link starts in its own time; a search clicked before it runs could go
        // unanswered.
        QTRY_VERIFY(window->link().isModuleRunning());
        ready = true;
    }

    void cleanupTestCase()
    {
        // The window is still null when initTestCase() skipped before opening it.
        if (window)
            apptest::closeMainWindow(window);
    }

    void init()
    {
        if (!ready)
            QSKIP("no test network");
        // Undoes what the previous test did to the modules. Without it the rename in
        // basicWriteIsSavedOnceAcknowledged() would leave no "Module-A" for the next search to
        // find.
        modules.reset();
        messages.clear();
    }

    void searchListsBothModulesOnBothPages()
    {
        child<QPushButton>(page(), "pushButton_SearchDevice")->click();
        QTRY_VERIFY(rowOf(QStringLiteral("Module-A")) && rowOf(QStringLiteral("Module-B")));
        QTreeWidgetItem *a = rowOf(QStringLiteral("Module-A"));
        QCOMPARE(a->text(2), QStringLiteral("10.79.1.20"));
        QCOMPARE(a->text(3), QStringLiteral("00-1A-2B-3C-4D-5E"));
        QCOMPARE(a->text(4), QStringLiteral("300"));
        QCOMPARE(rowOf(QStringLiteral("Module-B"))->text(2), QStringLiteral("10.79.1.30"));
        // B answered twice (unicast and broadcast) and is listed once.
        QTest::qWait(300);
        // A fixed wait comes first because the count is already 2 before the duplicate answer
        // arrives; polling for 2 would succeed too early. The same search must fill the list on
        // the Connect tab too.
        QCOMPARE(page()->findChild<QTreeWidget *>("treeWidget_SearchList")->topLevelItemCount(), 2);
        QCOMPARE(window->connectionPage()->findChild<QTreeWidget *>("treeWidget_SearchList")->topLevelItemCount(), 2);
        // The search is one datagram, FF 01 01 02, to the broadcast address.
        QCOMPARE(modules.a()->records().value(0).bytes, QByteArray::fromHex("ff010102"));
        QVERIFY(messages.isEmpty());
    }

    void readShowsTheBlockWithTheLoginMasked()
    {
        searchAndRead(QStringLiteral("Module-A"));
        QCOMPARE(edit("lineEdit_NM_StaticIP")->text(), QStringLiteral("10.79.1.20"));
        QCOMPARE(edit("lineEdit_NM_MAC")->text(), QStringLiteral("00-1A-2B-3C-4D-5E"));
        QCOMPARE(edit("lineEdit_NM_PackLen")->text(), QStringLiteral("1024"));
        QCOMPARE(child<QComboBox>(page(), "comboBox_NM_BaudRate")->currentText(), QStringLiteral("115200"));
        QCOMPARE(child<QComboBox>(page(), "comboBox_NM_IPType")->currentIndex(), 1);
        // The login never reaches a widget: only its length does.
        QCOMPARE(edit("lineEdit_NM_UserName")->text(), QStringLiteral("*****"));
        // text() returns the real content whatever the echo mode, so five asterisks here show that
        // the password itself was not put into the field.
        QCOMPARE(edit("lineEdit_NM_Password")->text(), QStringLiteral("*****"));
        QCOMPARE(edit("lineEdit_NM_Password")->echoMode(), QLineEdit::Password);
        QVERIFY(!edit("lineEdit_NM_Password")->isEnabled());
        // Module B heard the read (broadcast) and stayed silent: not its MAC.
        QVERIFY(commandsOf(modules.b()->records()).contains(0x03));
    }

    void basicWriteIsSavedOnceAcknowledged()
    {
        searchAndRead(QStringLiteral("Module-A"));
        // The answer is queued before the click, so it is ready as soon as the message box opens
        // and waits for one.
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        // Drops the search and the read from the records, so that the exact comparison below sees
        // only the write and its save.
        modules.peer->call([](sim::SimNetworkModule &a) { a.clearRecords(); });
        edit("lineEdit_NM_DeviceName")->setText(QStringLiteral("Renamed module!!-cut"));
        edit("lineEdit_NM_Gateway")->setText(QStringLiteral("10.79.1.254"));
        child<QPushButton>(page(), "pushButton_BasicWrite")->click();
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_NetworkConfigEditSuccess);
        // Exactly one write (0x05) followed by one save (0x04). The save must not go first, or the
        // module would keep the old values.
        QCOMPARE(commandsOf(modules.a()->records()), (QList<quint8>{0x05, 0x04}));
        const QByteArray block = modules.a()->block();
        QCOMPARE(block.mid(21, 16), QByteArray("Renamed module!!"));
        QCOMPARE(block.mid(13, 4), QByteArray::fromHex("fe014f0a"));
        QCOMPARE(block.mid(37, 12), QByteArray("admin\0admin\0", 12)); // carried as read
        // Module B hears the broadcast write too, but the MAC in it is not its own, so its block
        // must be untouched.
        QVERIFY(commandsOf(modules.b()->records()).count(0x05) == 1 && modules.b()->block() == moduleB().block());
    }

    void portWriteIsSavedOnceAcknowledged()
    {
        searchAndRead(QStringLiteral("Module-A"));
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        modules.peer->call([](sim::SimNetworkModule &a) { a.clearRecords(); });
        edit("lineEdit_NM_PackLen")->setText(QStringLiteral("1460"));
        edit("lineEdit_NM_LocalPort")->setText(QStringLiteral("4001"));
        child<QPushButton>(page(), "pushButton_PortWrite")->click();
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QCOMPARE(commandsOf(modules.a()->records()), (QList<quint8>{0x06, 0x04}));
        const QByteArray sent = modules.a()->records().at(0).bytes;
        // The 21 bytes are 3 of head, 6 of MAC and 12 of login, which makes 85 in all.
        QCOMPARE(sent.size(), 21 + 63 + 1); // head, MAC, login, 63 block bytes, checksum
        const QByteArray block = modules.a()->block();
        // Low byte first: 1460 is 0x05B4, and the local port 4001 is 0x0FA1.
        QCOMPARE(block.mid(119, 4), QByteArray::fromHex("b4050000"));
        QCOMPARE(block.mid(79, 2), QByteArray::fromHex("a10f"));
    }

    void badFieldSendsNothing()
    {
        searchAndRead(QStringLiteral("Module-A"));
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        modules.peer->call([](sim::SimNetworkModule &a) { a.clearRecords(); });
        // One above the 255 that the single byte for the pack time can hold.
        edit("lineEdit_NM_PackTime")->setText(QStringLiteral("256"));
        child<QPushButton>(page(), "pushButton_PortWrite")->click();
        // Compared without polling: the refusal has to be shown, and answered, before click()
        // returns.
        QCOMPARE(boxes.boxes().value(0).text, SMSG_NetworkParamFormatError + Slabel_NM_PackTime);
        // Gives a datagram time to arrive; checking at once would find no records even if one had
        // been sent.
        QTest::qWait(200);
        QVERIFY(modules.a()->records().isEmpty());
    }

    // The module's answer carries one status character: 'K' for done, 'E' for refused. Each must
    // lead to its own message.
    void loadDefault_data()
    {
        QTest::addColumn<char>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("restored") << 'K' << SMSG_NetworkConfigRestoreTheDefault;
        QTest::newRow("refused") << 'E' << SMSG_NetworkConfigResetFail;
    }

    void loadDefault()
    {
        QFETCH(char, status);
        QFETCH(QString, message);
        sim::SimNetworkModuleConfig c = moduleA();
        c.restoreStatus = status;
        // The configuration is captured by value, so the module gets its own copy and does not
        // depend on this function's local variable.
        modules.peer->call([c](sim::SimNetworkModule &a) { a.setConfig(c); });
        searchAndRead(QStringLiteral("Module-A"));
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(page(), "pushButton_LoadDefault")->click();
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, message);
        // The records still hold the search and the read, so the restore command is looked for
        // among them instead of compared with the whole list.
        QVERIFY(commandsOf(modules.a()->records()).contains(0x0B));
    }

    void unrequestedAndForeignAnswersAreIgnored()
    {
        // Besides filling the form, this makes module A record a datagram, which sendToProgram()
        // needs to find the program's port.
        searchAndRead(QStringLiteral("Module-A"));
        MessageBoxDriver boxes;
        // A block of module B nobody asked for, and acknowledgements of
        // commands nobody sent.
        sendToProgram(modules.b()->block());
        // Well-formed acknowledgements with status 4B, 'K': first for the save (0x04), then for
        // the restore (0x0B). With neither command pending, no success box may appear.
        sendToProgram(QByteArray::fromHex("ff01044b"));
        sendToProgram(QByteArray::fromHex("ff010b4b"));
        QTest::qWait(300);
        QCOMPARE(edit("lineEdit_NM_DeviceName")->text(), QStringLiteral("Module-A"));
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(messages.isEmpty());
        // A read of A answered with B's block (a foreign answer) is not shown.
        modules.peer->call([](sim::SimNetworkModule &a) { a.setSilent(0x03, true); });
        // Module A now ignores reads, so this one stays open while B's block arrives. The row is
        // already the current one; it is the click, not a change of row, that starts the read.
        clickRow(QStringLiteral("Module-A"));
        sendToProgram(modules.b()->block());
        QTest::qWait(300);
        // The name would have changed to "Module-B" if any block had been accepted as the answer,
        // whatever its MAC.
        QCOMPARE(edit("lineEdit_NM_DeviceName")->text(), QStringLiteral("Module-A"));
        modules.peer->call([](sim::SimNetworkModule &a) { a.setSilent(0x03, false); });
        QTRY_VERIFY(!messages.isEmpty()); // the read of A timed out
        QVERIFY(messages.last().startsWith(SMSG_CommunicationFail));
        QVERIFY(!messages.last().contains(QStringLiteral("61 64 6D 69 6E"))); // "admin" masked
    }

    void openWebsiteOpensTheRowAddress()
    {
        UrlCatcher catcher;
        // From here on, http addresses go to the catcher and no browser is started.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        searchAndRead(QStringLiteral("Module-B"));
        child<QPushButton>(page(), "pushButton_WebOpen")->click();
        // Removed before the comparison, which returns early on failure, so the handler never
        // outlives the local catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("http://10.79.1.30/"))}));
    }

    void debugEchoMasksTheLogin()
    {
        // The console shows what it echoes while it is open.
        apptest::pageOf<Ui_Debug>(*window)->show();
        auto *sendBox = apptest::pageOf<Ui_Debug>(*window)->findChild<QPlainTextEdit *>(QStringLiteral("textEdit_Send"));
        auto *recvBox = apptest::pageOf<Ui_Debug>(*window)->findChild<QPlainTextEdit *>(QStringLiteral("textEdit_Recv"));
        // Both boxes are emptied so that echoes from earlier tests cannot satisfy the checks
        // below.
        sendBox->clear();
        recvBox->clear();
        searchAndRead(QStringLiteral("Module-A"));
        // The read: FF, LEN, 03, MAC, then twelve masked login bytes.
        const QString readEcho = QStringLiteral("FF 13 03 00 1A 2B 3C 4D 5E ** ** ** ** ** ** ** ** ** ** ** **");
        // The length 13 is hexadecimal for 19: one command byte, six of MAC and twelve of login.
        QTRY_VERIFY2(sendBox->toPlainText().contains(readEcho), qPrintable(sendBox->toPlainText()));
        // The block: bytes 37..48 masked.
        QTRY_VERIFY2(recvBox->toPlainText().contains(QStringLiteral("** ** ** ** ** ** ** ** ** ** ** **")),
                     qPrintable(recvBox->toPlainText()));
        // Checked only after both echoes have arrived, since an empty box would pass as well.
        for (const QString &text : {sendBox->toPlainText(), recvBox->toPlainText()})
            QVERIFY(!text.contains(QStringLiteral("61 64 6D 69 6E"))); // "admin", user and password
        apptest::pageOf<Ui_Debug>(*window)->hide();
    }
};

// The tests click real widgets and wait for datagrams, so they need a full GUI application with
// its event loop.
QTEST_MAIN(tst_SystemNetModule)
#include "tst_system_netmodule.moc"
