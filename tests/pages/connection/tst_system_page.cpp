// The System tab and its administrator dialog in the main window, linked as
// over TCP to the simulated switcher: firmware versions by board and port,
// the factory reset (only on YES, only for the administrator), the hidden
// Admin button, every group of the administrator dialog, and the device
// configuration transfer (reads of N packets, a lost packet, a block over
// 1 MiB, export and import through the file dialog, 240/241-byte files).
//
// Every frame the page queues goes to the simulator; its answers go through
// the window's receive drain and reply decoder, as in the program.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SystemTestKit.h"
#include "pages/connection/ModuleSearch.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "core/UiTexts.h"
#include "tests/support/MessageBoxDriver.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

using namespace systemtest;

namespace {

// Builds the device model that init() gives the simulator before each test or data row: 8 inputs,
// 6 outputs and six firmware versions. The tests' expected counts, port rows and version texts
// depend on these values, so a change here has to be carried into the data tables.
sim::SimDeviceModel device()
{
    sim::SimDeviceModel m = sim::SimDeviceModel::make(8, 6);
    m.audioCardIn7Feed = {4}; // output 5 feeds the audio card
    // Each key is the two selector bytes that start a version request, and each value is seven
    // bytes of packed digits: 20 24 01 01 01 01 01 is shown as 2024/01/01-01:01:01. Every version
    // repeats its own digit, so an answer taken from the wrong key shows a visibly different date.
    m.firmware[0x0000] = QByteArray::fromHex("20240101010101");
    m.firmware[0x8001] = QByteArray::fromHex("20240202020202");
    m.firmware[0x0005] = QByteArray::fromHex("20240303030303");
    m.firmware[0x0244] = QByteArray::fromHex("20240404040404");
    m.firmware[0x0502] = QByteArray::fromHex("20240505050505");
    m.firmware[0x0402] = QByteArray::fromHex("20240606060606");
    return m;
}

// Fills a block whose contents reveal a lost, swapped or shifted packet. Byte i is (i * 7 + seed)
// modulo 256, so seed 3 gives 3, 10, 17 and so on. The sequence repeats after 256 bytes, not after
// a packet's 240, so two neighbouring full packets differ.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

// Typed as a keyboard with the characters on its keys types them: one key
// event per character (a pair of surrogates is one character).
void typeText(QWidget *w, const QString &text)
{
    // Walking code points instead of QChars keeps a character beyond the basic plane in one event:
    // U+1F600 takes two QChars but arrives as a single key press.
    for (const uint code : text.toUcs4()) {
        // The key code stays 0 because a line edit inserts the text the event carries. sendEvent
        // delivers at once, so the text is in the field when the function returns.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&code, 1));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString::fromUcs4(&code, 1));
        QApplication::sendEvent(w, &release);
    }
}

// The tool tip the widget shows when the mouse rests on it.
QString toolTipOf(QWidget *w)
{
    // Sending the help event directly asks for the tip without waiting for the hover delay. The
    // result is an empty string when no tip is visible.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// Picks an entry as a user would. setCurrentIndex() alone does not emit activated(), so the signal
// is emitted by hand; it also goes out when the index was already the current one, as with board 0
// in a list that stands on its first row.
void choose(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

// The test fixture: one simulated switcher and one linked window serve every test. init() opens
// the window on a fresh model and cleanup() closes it, while each test in between drives the
// widgets, pumps the queued frames through the simulator and compares frames, model and widgets.
class tst_SystemPage : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Declared before the window on purpose: members are destroyed in reverse order, so the
    // simulator outlives the window that is linked to it.
    sim::SimSwitcher sim{device()};
    LinkedWindow w;

private slots:
    // Runs once before all tests. The private runtime home has to stand first, since settings,
    // exports and the style sheet are reached through program paths afterwards.
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        // The file dialogs keep their history in the toolkit's own settings
        // file: one of this run's, not one shared with other tests.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        saveSettingsOnExit = false;
        // The firmware test switches the language away and back and then expects this flag to read
        // "1" again.
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
    }

    // Runs before every test and every data row. Resetting the model undoes what an earlier row
    // changed, such as a product scale of 4 x 2 or another configuration block, and clearing the
    // records drops the earlier traffic.
    void init()
    {
        sim.setModel(device());
        sim.clearRecords();
        w.open(sim);
    }

    // Runs after a failed check too, so dialogs left open by an aborted test do not leak into the
    // next one. They are deleted outright, because close() may leave the deletion to the event
    // loop, and they go before the window is closed.
    void cleanup()
    {
        for (Ui_Admin *d : LinkedWindow::adminDialogs())
            delete d;
        w.close();
    }

    // The selectors are the first two payload bytes the page must send, in hexadecimal, and they
    // match the firmware keys set up in device(). The port index is a row of the port list,
    // counted from 0, so input 3 is row 2.
    void firmwareVersionsByBoardAndPort_data()
    {
        QTest::addColumn<int>("board");
        QTest::addColumn<int>("portIndex"); // -1: the board has no ports
        QTest::addColumn<QString>("selectors");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Main") << 0 << -1 << "0000" << "2024/01/01-01:01:01";
        QTest::newRow("KeyBoard") << 1 << -1 << "8001" << "2024/02/02-02:02:02";
        QTest::newRow("Control") << 4 << -1 << "0005" << "2024/03/03-03:03:03";
        QTest::newRow("Input 3") << 2 << 2 << "0244" << "2024/04/04-04:04:04";
        QTest::newRow("Output 6") << 3 << 5 << "0502" << "2024/05/05-05:05:05";
        // Row 6 follows the six outputs in rows 0 to 5 and stands for the audio card.
        QTest::newRow("Output audio card") << 3 << 6 << "0402" << "2024/06/06-06:06:06";
    }

    // Picks a board, and a port where the board has them, then checks the single request sent and
    // the version shown. After that it tries to disturb the field with answers that do not belong
    // to the selection and with two language switches.
    void firmwareVersionsByBoardAndPort()
    {
        QFETCH(int, board);
        QFETCH(int, portIndex);
        QFETCH(QString, selectors);
        QFETCH(QString, shown);
        Ui_System *page = w.page();
        auto *boards = child<QComboBox>(page, "comboBox_FirmwareVersion");
        auto *ports = child<QComboBox>(page, "comboBox_FirmwarePort");
        auto *version = child<QLineEdit>(page, "lineEdit_FirmwareVersion");

        choose(boards, board);
        QList<QByteArray> sent = pump(*w.window, sim);
        if (portIndex >= 0) {
            // A board with ports asks nothing until a port is chosen.
            QVERIFY(sent.isEmpty());
            QVERIFY(!ports->isHidden());
            // The input board lists the device's 8 inputs; the output board lists 6 outputs plus
            // the audio card, which makes 7.
            QCOMPARE(ports->count(), board == 2 ? 8 : 7);
            if (board == 3)
                QCOMPARE(ports->itemText(6), QStringLiteral("5 (%1)").arg(S_AudioCardPort));
            // The port list is 80 x 26 and the version field stands 5 pixels
            // right of it, whatever the entries.
            QCOMPARE(ports->size(), QSize(80, 26));
            QCOMPARE(version->x(), ports->x() + 80 + 5);
            QCOMPARE(version->y(), ports->y());
            // With the port known the request can go out, so the frames are collected again; the
            // list from the board choice was empty.
            choose(ports, portIndex);
            sent = pump(*w.window, sim);
        } else {
            QVERIFY(ports->isHidden());
        }
        // Exactly one request is expected either way: from the board choice itself when the board
        // has no ports, otherwise from the port choice.
        QCOMPARE(sent.size(), 1);
        // The payload is the two selector bytes followed by seven zero bytes, as many as a version
        // takes in the model.
        QCOMPARE(payloadOf(sent.at(0)), QByteArray::fromHex(selectors.toLatin1()) + QByteArray(7, '\0'));
        QCOMPARE(version->text(), shown);

        // A late answer for another board or port leaves the field alone.
        page->showFirmwareVersion(7, quint32((board + 1) % 5), QStringLiteral("late"));
        // The same board with the next port number must be ignored as well. Boards without ports
        // skip this, because there is no port to tell two answers apart. The call before it used
        // (board + 1) % 5, which differs from the current board for every row.
        if (portIndex >= 0)
            page->showFirmwareVersion(quint32(portIndex + 1), quint32(board), QStringLiteral("late"));
        QCOMPARE(version->text(), shown);

        // A language switch there and back: the board list still names the
        // board whose version the field shows.
        QComboBox *language = apptest::languageComboOf(*w.window);
        // Index 1 leaves English and index 0 returns to it. The expected texts are read again in
        // each pass, so they are compared in the language just chosen.
        for (const int to : {1, 0}) {
            language->setCurrentIndex(to);
            // Frames the switch may have queued are answered here, so that an answer overwriting
            // the version or the selection would show up in the checks that follow.
            pump(*w.window, sim);
            QCOMPARE(boards->currentIndex(), board);
            QCOMPARE(boards->currentText(), ScomboBox_FirmwareVersion[board]);
            QCOMPARE(version->text(), shown);
            QCOMPARE(ports->isHidden(), portIndex < 0);
            if (portIndex >= 0)
                QCOMPARE(ports->currentIndex(), portIndex);
            // The audio card's entry names the card in the language shown;
            // cut to the list's width, it shows in whole as the tool tip.
            if (board == 3 && portIndex == 6) {
                const QString entry = QStringLiteral("5 (%1)").arg(S_AudioCardPort);
                QCOMPARE(ports->currentText(), entry);
                if (to == 0)
                    QCOMPARE(toolTipOf(ports), entry);
            }
        }
        QCOMPARE(Key_LanguageIsEnglish, QStringLiteral("1"));
    }

    // A count of zero must give an empty port list and no request, even though a board with ports
    // was chosen.
    void inputBoardOfDeviceWithoutInputsAsksNothing()
    {
        // The count is changed in the window's own device record after opening; the simulator
        // still has 8 inputs. The page must therefore go by the record.
        record::deviceState.inputCount = 0;
        auto *ports = child<QComboBox>(w.page(), "comboBox_FirmwarePort");
        choose(child<QComboBox>(w.page(), "comboBox_FirmwareVersion"), 2);
        QCOMPARE(ports->count(), 0);
        QVERIFY(pump(*w.window, sim).isEmpty());
    }

    // Answers NO first and YES second with the same button, so the single reset frame can be tied
    // to the second click. The last part checks that an operator account is refused in the button
    // and in the slot behind it.
    void factoryResetOnlyOnYes()
    {
        MessageBoxDriver boxes;
        auto *reset = child<QPushButton>(w.page(), "pushButton_Reset");
        boxes.queueAnswer(MessageBoxDriver::No);
        reset->click();
        // The frames are filtered by command 0xAA, so other traffic that happens to be queued does
        // not matter here.
        QVERIFY(withCommand(pump(*w.window, sim), 0xAA).isEmpty());
        boxes.queueAnswer(MessageBoxDriver::Yes);
        reset->click();
        const QList<QByteArray> resets = withCommand(pump(*w.window, sim), 0xAA);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(payloadOf(resets.at(0)), QByteArray::fromHex("0101"));
        // The simulator counts the resets it carried out, which shows that the frame was accepted
        // and not merely sent.
        QCOMPARE(sim.model().factoryResets, 1);
        QCOMPARE(boxes.boxes().size(), 2);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ResetMessage);
        QCOMPARE(boxes.boxes().at(1).buttons, (QStringList{"YES", "NO"}));

        // An operator account has no factory reset; the greyed button says
        // why, in the language shown.
        QCOMPARE(reset->toolTip(), QString());
        w.window->setOperatorAccount(OperatorAccount::User);
        QVERIFY(!reset->isEnabled());
        QCOMPARE(reset->toolTip(), STIP_ResetAdminOnly);
        // Without this the comparison above could pass on two empty strings when the text is
        // absent from the language file.
        QVERIFY(!STIP_ResetAdminOnly.isEmpty());
        // A disabled button cannot be clicked, so the slot is called directly. It has to refuse by
        // itself: no third message box and no frame.
        w.page()->SLT_SetResetDevice(false);
        QCOMPARE(boxes.boxes().size(), 2);
        QVERIFY(pump(*w.window, sim).isEmpty());
    }

    // Each row names a focus widget, the modifiers, the account and the link state as a number,
    // where 2 is a linked state and 0 is unlinked. The last column says whether the key press is
    // expected to show the button.
    void altCShowsAdminButtonForAdministratorOnly_data()
    {
        QTest::addColumn<QString>("focus");      // the widget of the tab that has the focus
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("on a button") << "pushButton_SearchDevice" << int(Qt::AltModifier) << true << 2 << true;
        QTest::newRow("in a text field") << "lineEdit_NM_DeviceName" << int(Qt::AltModifier) << true << 2 << true;
        QTest::newRow("in the module list") << "treeWidget_SearchList" << int(Qt::AltModifier) << true << 2 << true;
        QTest::newRow("on the board list") << "comboBox_FirmwareVersion" << int(Qt::AltModifier) << true << 2
                                           << true;
        QTest::newRow("on the tab bar") << "tabBar" << int(Qt::AltModifier) << true << 2 << true;
        QTest::newRow("alt+shift+c") << "lineEdit_NM_DeviceName" << int(Qt::AltModifier | Qt::ShiftModifier)
                                     << true << 2 << false;
        QTest::newRow("plain c") << "pushButton_SearchDevice" << int(Qt::NoModifier) << true << 2 << false;
        QTest::newRow("user account") << "lineEdit_NM_DeviceName" << int(Qt::AltModifier) << false << 2 << false;
        QTest::newRow("unlinked") << "lineEdit_NM_DeviceName" << int(Qt::AltModifier) << true << 0 << false;
    }

    // Alt+C as the operator presses it, with the System tab shown and the
    // focus anywhere in the window.
    void altCShowsAdminButtonForAdministratorOnly()
    {
        QFETCH(QString, focus);
        QFETCH(int, modifiers);
        QFETCH(bool, administrator);
        QFETCH(int, transport);
        QFETCH(bool, toggles);
        Ui_Main &window = *w.window;
        Ui_System *page = w.page();
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus needs an active window, so the test waits for activation before it sets a
        // focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        apptest::tabsOf(window)->setCurrentIndex(window.tabIndexOf(page));
        window.setOperatorAccount(administrator ? OperatorAccount::Administrator : OperatorAccount::User);
        w.acting.become(LinkState(transport));
        auto *admin = child<QPushButton>(page, "pushButton_AdminWin");
        auto *name = child<QLineEdit>(page, "lineEdit_NM_DeviceName");
        // The name field must be enabled to take the focus, and empty so that a letter typed by
        // mistake would show.
        name->setEnabled(true);
        name->clear();
        // The tab bar belongs to the main window's tab widget and not to the page, so it cannot be
        // found by name below the page.
        QWidget *target = focus == QLatin1String("tabBar") ? static_cast<QWidget *>(apptest::tabsOf(window)->tabBar())
                                                           : page->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // The focus may arrive through the event loop, so the check polls until the target has it.
        QTRY_COMPARE(QApplication::focusWidget(), target);

        QVERIFY(admin->isHidden());
        // The key goes to the focused widget, not to the page, so the shortcut has to work
        // although a line edit, list or combo box could use the key itself.
        QTest::keyClick(target, Qt::Key_C, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(!admin->isHidden(), toggles);
        QCOMPARE(page->adminButtonShown(), toggles);
        if (toggles) {
            // The field typed nothing; a second Alt+C hides the button again.
            QCOMPARE(name->text(), QString());
            QTest::keyClick(target, Qt::Key_C, Qt::KeyboardModifiers(modifiers));
            QVERIFY(admin->isHidden());
        }
        {
            // Without a link the administrator's button opens nothing and
            // says why.
            MessageBoxDriver boxes;
            // One message is expected for an administrator without a link. A user account gets
            // neither a message nor a dialog, and a linked administrator gets the dialog without a
            // message.
            const bool told = administrator && transport == 0;
            if (told)
                boxes.queueAnswer(MessageBoxDriver::Ok);
            // The button is hidden again by now in every row, so its slot is called directly
            // instead of clicking it.
            page->SLT_BTN_AdminWin(false);
            QCOMPARE(boxes.boxes().size(), told ? 1 : 0);
            if (told)
                QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
        }
        // A dialog exists exactly when an administrator pressed with a link up; either missing
        // condition must leave the list empty.
        QCOMPARE(LinkedWindow::adminDialogs().isEmpty(), !administrator || transport == 0);
        for (Ui_Admin *d : LinkedWindow::adminDialogs())
            d->close();
        // Closing leads to deletion, which may wait for the event loop, so the list is polled
        // until it is empty.
        QTRY_VERIFY(LinkedWindow::adminDialogs().isEmpty());

        // The rows with a user account or no link changed the window's state; account and link are
        // put back before the window is hidden.
        window.setOperatorAccount(OperatorAccount::Administrator);
        w.acting.become(LinkState::Tcp);
        window.hide();
    }

    // A module read through the switcher's serial link is written through it
    // too; once that link has dropped, Basic Config Write says to connect
    // first instead of finding fault with the fields only the UDP path uses.
    void moduleFormAfterSerialDrop_data()
    {
        QTest::addColumn<bool>("linkDropped");
        QTest::newRow("serial link up") << false;
        QTest::newRow("serial link dropped") << true;
    }

    // Brings the module form into its serial mode by feeding it the answer to a serial read,
    // optionally drops the link, and presses Basic Config Write. With the link up a command must
    // be queued; without it one message must appear and nothing may be queued.
    void moduleFormAfterSerialDrop()
    {
        QFETCH(bool, linkDropped);
        Ui_System *page = w.page();
        w.acting.become(LinkState::Serial);
        child<ModuleSearch>(w.window.get(), "moduleSearch")->uartRead();
        QueueNode node;
        // Empties the queue of what uartRead() put there. The checks after the Write take the next
        // command from the same queue and would otherwise find a leftover read request.
        while (takeQueuedSwitcherCommand(node)) {
        }
        // The switcher's answer, as the reply decoding hands it to the search and the page.
        child<ModuleSearch>(w.window.get(), "moduleSearch")->moduleFound({"module", "10.0.0.9", "00-11-22-33-44-55", "V1"});
        page->systemShowUartIpConfig(1, "10.0.0.9", "255.255.255.0", "10.0.0.1");
        auto *tree = child<QTreeWidget>(page, "treeWidget_SearchList");
        tree->setCurrentItem(tree->topLevelItem(0));
        page->SLT_SelectDevice(tree->topLevelItem(0), 0);
        // The disabled MAC field is the sign of serial mode that this test relies on; the same
        // check is made again at the end.
        QVERIFY(!child<QLineEdit>(page, "lineEdit_NM_MAC")->isEnabled());
        if (linkDropped) {
            w.acting.become(LinkState::None);
            record::linkWentDown(); // as the Connect page does when the link goes down
        }

        // The OK is queued for both rows. With the link up it must stay unused, which the box
        // count of 0 confirms.
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(page, "pushButton_BasicWrite")->click();
        if (linkDropped) {
            QCOMPARE(boxes.boxes().size(), 1);
            QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
            QVERIFY(!takeQueuedSwitcherCommand(node));
        } else {
            QCOMPARE(boxes.boxes().size(), 0);
            QVERIFY(takeQueuedSwitcherCommand(node));
            // Byte 2 of a frame holds the command, so this tells the module address command from
            // others that could have been queued.
            QCOMPARE(quint8(node.data.at(2)), quint8(Cmd::NetworkModuleAddress));
        }
        // The list and its mode outlive the link.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QVERIFY(!child<QLineEdit>(page, "lineEdit_NM_MAC")->isEnabled());
    }

    // Covers two independent groups of the dialog. The scale is written and confirmed, then the
    // address adjustment runs three times, with a success, a refusal and no answer, and each time
    // the button must become usable again.
    void productScaleAndAddressAdjust()
    {
        MessageBoxDriver boxes;
        Ui_Admin *admin = w.openAdmin();
        QVERIFY(admin);
        auto *inputs = child<QComboBox>(admin, "comboBox_InputNumber");
        auto *outputs = child<QComboBox>(admin, "comboBox_OutputNumber");
        // The list reaches the largest count the device allows, not the count it has now, so a
        // scale can also be raised.
        QCOMPARE(inputs->count(), int(record::deviceState.maxInputCount));
        inputs->setCurrentIndex(3);
        outputs->setCurrentIndex(1);
        boxes.queueAnswer(MessageBoxDriver::Yes);
        child<QPushButton>(admin, "pushButton_ProductScaleWrite")->click();
        const QList<QByteArray> scale = withCommand(pump(*w.window, sim), 0x95);
        QCOMPARE(scale.size(), 1);
        // Rows count from 0, so row 3 means 4 inputs and row 1 means 2 outputs. The payload puts
        // the outputs before the inputs: 01, then 02, then 04.
        QCOMPARE(payloadOf(scale.at(0)), QByteArray::fromHex("010204"));
        QCOMPARE(sim.model().inputs, 4);
        QCOMPARE(sim.model().outputs, 2);

        // Adjustment: busy until the answer, then its message.
        auto *adjust = child<QPushButton>(admin, "pushButton_AddrAdjust");
        // One OK for each of the three runs below: the success message and two failure messages.
        boxes.queueAnswers({MessageBoxDriver::Ok, MessageBoxDriver::Ok, MessageBoxDriver::Ok});
        adjust->click();
        // Checked before the frames are pumped, because the busy state lasts just from the click
        // to the answer.
        QVERIFY(!adjust->isEnabled());
        QCOMPARE(adjust->text(), S_WaitAddrAdjust);
        pump(*w.window, sim);
        QVERIFY(adjust->isEnabled());
        QCOMPARE(adjust->text(), S_StartAddrAdjust);
        QCOMPARE(boxes.boxes().last().text, SMSG_BoardAddrAdjustSuccess);

        // Any answer ends the wait; a refusal shows the failure.
        adjust->click();
        // The function passed to pump() replaces the simulator's answers; here it returns one
        // frame with command 0x20 and the payload 00, which stands for the refusal.
        pump(*w.window, sim, [](const QByteArray &, QVector<QByteArray>) {
            return QVector<QByteArray>{switchertest::frame(0x20, "00")};
        });
        QVERIFY(adjust->isEnabled());
        QCOMPARE(boxes.boxes().last().text, SMSG_BoardAddrAdjustFail);

        // No answer: the failure, then the window's communication message.
        adjust->click();
        // An empty answer list plays a device that stays silent.
        const QList<QByteArray> sent = pump(*w.window, sim, [](const QByteArray &, QVector<QByteArray>) {
            return QVector<QByteArray>{};
        });
        // The timeout is reported by hand with the unanswered frame, so the test does not have to
        // wait for a real one.
        w.window->SLT_WaitReplyTimeoutMessage(sent.at(0));
        QVERIFY(adjust->isEnabled());
        QCOMPARE(boxes.boxes().last().text, SMSG_BoardAddrAdjustFail);
        QCOMPARE(boxes.unexpectedCount(), 0);
        // The communication message is collected in the window's message list and not as a message
        // box, which is why it needs no queued answer.
        QCOMPARE(w.messages.size(), 1);
        QVERIFY(w.messages.at(0).startsWith(SMSG_CommunicationFail));
    }

    // The lists open on the device's counts (8 inputs, 6 outputs), and a
    // Write names the scale and waits for YES.
    void productScaleOpensOnTheDeviceAndAsks_data()
    {
        QTest::addColumn<int>("inputPick");  // -1: as opened
        QTest::addColumn<int>("outputPick");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QByteArray>("payload"); // empty: nothing sent
        QTest::newRow("as opened, NO") << -1 << -1 << false << "Input Number: 8\r\nOutput Number: 6" << QByteArray();
        QTest::newRow("as opened, YES") << -1 << -1 << true << "Input Number: 8\r\nOutput Number: 6"
                                        << QByteArray::fromHex("010608");
        // Rows 3 and 2 are counts 4 and 3. The text names the inputs first while the payload
        // carries the outputs first: 01 03 04.
        QTest::newRow("4 x 3 chosen, YES") << 3 << 2 << true << "Input Number: 4\r\nOutput Number: 3"
                                           << QByteArray::fromHex("010304");
        QTest::newRow("4 x 3 chosen, NO") << 3 << 2 << false << "Input Number: 4\r\nOutput Number: 3"
                                          << QByteArray();
    }

    // Opens the dialog, optionally picks another scale, and compares the question's text, its
    // buttons and the resulting frame. The question must name what the lists show at the moment of
    // the click, not what the device reported.
    void productScaleOpensOnTheDeviceAndAsks()
    {
        QFETCH(int, inputPick);
        QFETCH(int, outputPick);
        QFETCH(bool, yes);
        QFETCH(QString, named);
        QFETCH(QByteArray, payload);
        MessageBoxDriver boxes;
        Ui_Admin *admin = w.openAdmin();
        QVERIFY(admin);
        auto *inputs = child<QComboBox>(admin, "comboBox_InputNumber");
        auto *outputs = child<QComboBox>(admin, "comboBox_OutputNumber");
        QCOMPARE(inputs->currentText(), QStringLiteral("8"));
        QCOMPARE(outputs->currentText(), QStringLiteral("6"));
        if (inputPick >= 0)
            choose(inputs, inputPick);
        if (outputPick >= 0)
            choose(outputs, outputPick);
        boxes.queueAnswer(yes ? MessageBoxDriver::Yes : MessageBoxDriver::No);
        QTest::mouseClick(child<QPushButton>(admin, "pushButton_ProductScaleWrite"), Qt::LeftButton);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ProductScaleMessage + QStringLiteral("\r\n") + named);
        QCOMPARE(boxes.boxes().at(0).buttons, (QStringList{"YES", "NO"}));
        const QList<QByteArray> scale = withCommand(pump(*w.window, sim), 0x95);
        // After NO the simulated device must still have its 8 inputs and 6 outputs, besides no
        // frame having been sent.
        if (payload.isEmpty()) {
            QVERIFY(scale.isEmpty());
            QCOMPARE(sim.model().inputs, 8);
            QCOMPARE(sim.model().outputs, 6);
        } else {
            QCOMPARE(scale.size(), 1);
            QCOMPARE(payloadOf(scale.at(0)), payload);
        }
    }

    // The serial number and the device name go out as Latin-1, one byte per
    // character, and read back the same; a character Latin-1 cannot hold is
    // refused with the data-format message naming it, and nothing is sent.
    void serialNumberAndDeviceNameAreLatin1_data()
    {
        QTest::addColumn<QString>("group"); // "SN" or "DeviceName"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused"); // empty: written
        QTest::newRow("SN with an accent") << "SN" << QString::fromUtf8("Café-9") << QString();
        QTest::newRow("name with an umlaut") << "DeviceName" << QString::fromUtf8("Lobby-ä") << QString();
        // Fills the 40-byte field exactly. U+00E9 is one byte in Latin-1 but two in UTF-8, so the
        // text would be 80 bytes long if it were measured or sent as UTF-8.
        QTest::newRow("name of 40 Latin-1 characters")
            << "DeviceName" << QString(40, QChar(0xE9)) << QString();
        QTest::newRow("SN with a euro sign") << "SN" << QString::fromUtf8("SN-€5") << QString::fromUtf8("€");
        // Two characters do not fit Latin-1 here, and the message names the first one.
        QTest::newRow("name in Chinese") << "DeviceName" << QString::fromUtf8("a设备") << QString::fromUtf8("设");
        // The emoji takes two QChars, and the message must name it whole instead of half a
        // surrogate pair.
        QTest::newRow("name with an emoji") << "DeviceName" << QString::fromUtf8("x\U0001F600") << QString::fromUtf8("\U0001F600");
    }

    // Types the text, writes it, and for accepted texts reads it back from the simulator. Both
    // groups share command 0x47 and differ in the selector: 0000 for the serial number, 0001 for
    // the device name.
    void serialNumberAndDeviceNameAreLatin1()
    {
        QFETCH(QString, group);
        QFETCH(QString, text);
        QFETCH(QString, refused);
        MessageBoxDriver boxes;
        Ui_Admin *admin = w.openAdmin();
        QVERIFY(admin);
        auto *edit = child<QLineEdit>(admin, qPrintable("lineEdit_" + group));
        typeText(edit, text);
        // The field itself accepts every character of the row, including those Latin-1 lacks; the
        // refusal comes with the Write.
        QCOMPARE(edit->text(), text);
        if (!refused.isEmpty())
            boxes.queueAnswer(MessageBoxDriver::Ok);
        QTest::mouseClick(child<QPushButton>(admin, qPrintable("pushButton_" + group + "Write")), Qt::LeftButton);
        const QList<QByteArray> sent = withCommand(pump(*w.window, sim), 0x47);
        if (!refused.isEmpty()) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(boxes.boxes().size(), 1);
            QCOMPARE(boxes.boxes().at(0).text,
                     SMSG_Error_DataFormatError + QStringLiteral("\r\n\"") + refused + QStringLiteral("\""));
            return;
        }
        QCOMPARE(sent.size(), 1);
        const QByteArray field = text.toLatin1();
        // Two selector bytes, the text, then zeros up to 40 bytes. "Café-9" is 6 bytes in Latin-1,
        // so 34 zeros follow.
        QCOMPARE(payloadOf(sent.at(0)), QByteArray::fromHex(group == QLatin1String("SN") ? "0000" : "0001") + field
                                            + QByteArray(40 - field.size(), '\0'));
        // Emptied first, so the text compared below can have come from the device's answer alone.
        edit->clear();
        QTest::mouseClick(child<QPushButton>(admin, qPrintable("pushButton_" + group + "Read")), Qt::LeftButton);
        pump(*w.window, sim);
        QCOMPARE(edit->text(), text);
        QCOMPARE(boxes.boxes().size(), 0);
    }

    // Uses two dialogs open at once: values written in one are read in the other, and an answer
    // must reach the fields of both.
    void frontPanelSerialNumberAndDeviceName()
    {
        Ui_Admin *first = w.openAdmin();
        Ui_Admin *second = w.openAdmin();
        QVERIFY(first && second && first != second);

        // Front panel: 25 characters go out as their first 20 bytes.
        child<QLineEdit>(first, "lineEdit_FirstLine")->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
        child<QLineEdit>(first, "lineEdit_SecondLine")->setText(QStringLiteral("line 2"));
        child<QPushButton>(first, "pushButton_FrontPanelWrite")->click();
        QList<QByteArray> sent = withCommand(pump(*w.window, sim), 0x44);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(payloadOf(sent.at(0)), QByteArray::fromHex("0001") + "ABCDEFGHIJKLMNOPQRST" + QByteArray(1, '\0')
                                            + "line 2" + QByteArray(14, '\0') + QByteArray(1, '\0'));
        QCOMPARE(sim.model().frontLine1, QByteArray("ABCDEFGHIJKLMNOPQRST"));
        // The second dialog's field is cleared and then read, which shows that the shortened line
        // came from the device and not from the first dialog's text.
        child<QLineEdit>(second, "lineEdit_FirstLine")->clear();
        child<QPushButton>(second, "pushButton_FrontPanelRead")->click();
        pump(*w.window, sim);
        QCOMPARE(child<QLineEdit>(second, "lineEdit_FirstLine")->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        QCOMPARE(child<QLineEdit>(second, "lineEdit_SecondLine")->text(), QStringLiteral("line 2"));

        // Serial number: at most 40 characters typed; 10 go out with 30 zeros.
        auto *sn = child<QLineEdit>(first, "lineEdit_SN");
        QCOMPARE(sn->maxLength(), 40);
        sn->setText(QStringLiteral("SN-0123456"));
        child<QPushButton>(first, "pushButton_SNWrite")->click();
        sent = withCommand(pump(*w.window, sim), 0x47);
        QCOMPARE(payloadOf(sent.at(0)), QByteArray::fromHex("0000") + "SN-0123456" + QByteArray(30, '\0'));
        // The first dialog's field is cleared while the read is started from the second one, so a
        // correct text here shows that the answer reached both dialogs.
        sn->clear();
        child<QPushButton>(second, "pushButton_SNRead")->click();
        pump(*w.window, sim);
        // Both dialogs show what either read.
        QCOMPARE(sn->text(), QStringLiteral("SN-0123456"));
        QCOMPARE(child<QLineEdit>(second, "lineEdit_SN")->text(), QStringLiteral("SN-0123456"));

        // Device name: one byte per character, 40 at most.
        const QString name = QStringLiteral("Hall-") + QString(35, QLatin1Char('n'));
        child<QLineEdit>(first, "lineEdit_DeviceName")->setText(name);
        child<QPushButton>(first, "pushButton_DeviceNameWrite")->click();
        sent = withCommand(pump(*w.window, sim), 0x47);
        QCOMPARE(payloadOf(sent.at(0)), QByteArray::fromHex("0001") + name.toLatin1());
    }

    // Runs the reset through its question and a normal answer, then the synchronisation through a
    // missing answer. Each status label must show the wait first and then the outcome.
    void osdResetAndSync()
    {
        MessageBoxDriver boxes;
        Ui_Admin *admin = w.openAdmin();
        auto *group = child<QGroupBox>(admin, "groupBox_OSDSync");
        // The group is visible when the device supports OSD and at least one output has it; either
        // condition failing hides it.
        QCOMPARE(!group->isHidden(), record::deviceState.osdSupported && anyOutputHasOsd());
        auto *sync = child<QPushButton>(admin, "pushButton_OSDSync");
        QCOMPARE(sync->text(), S_Sync + QLatin1Char(' ') + ScomboBox_OSDStauts[1]);

        boxes.queueAnswer(MessageBoxDriver::No);
        child<QPushButton>(admin, "pushButton_OSDReset")->click();
        QVERIFY(withCommand(pump(*w.window, sim), 0x8A).isEmpty());
        boxes.queueAnswer(MessageBoxDriver::Yes);
        child<QPushButton>(admin, "pushButton_OSDReset")->click();
        // Read between click and pump, since the answer replaces the waiting text.
        QCOMPARE(child<QLabel>(admin, "label_OSDResetStatus")->text(), STIP_WaitResetOK);
        QList<QByteArray> sent = withCommand(pump(*w.window, sim), 0x8A);
        // value(0) gives an empty array when nothing was sent, so the comparison fails cleanly
        // instead of stopping on a bad index. The reset sends 00 01 and the synchronisation below
        // sends 01 00 under the same test group.
        QCOMPARE(payloadOf(sent.value(0)), QByteArray::fromHex("0001"));
        QCOMPARE(child<QLabel>(admin, "label_OSDResetStatus")->text(), STIP_ResetSuccess);

        sync->click();
        sent = pump(*w.window, sim, [](const QByteArray &, QVector<QByteArray>) { return QVector<QByteArray>{}; });
        QCOMPARE(payloadOf(sent.value(0)), QByteArray::fromHex("0100"));
        QCOMPARE(child<QLabel>(admin, "label_OSDSyncStatus")->text(), STIP_WaitSyncOK);
        // Reports the silence for exactly the frame that was sent, which must turn the waiting
        // text into the failure text.
        w.window->SLT_WaitReplyTimeoutMessage(sent.at(0));
        QCOMPARE(child<QLabel>(admin, "label_OSDSyncStatus")->text(), STIP_SyncFail);
    }

    void noOsdGroupWithoutOsd()
    {
        // Cleared before the dialog is opened, so the dialog starts with the support flag off.
        record::deviceState.osdSupported = 0;
        Ui_Admin *admin = w.openAdmin();
        QVERIFY(child<QGroupBox>(admin, "groupBox_OSDSync")->isHidden());
    }

    void escapeClosesAndEnterDoesNot()
    {
        // A QPointer becomes null when its object is deleted, so the last check can see the dialog
        // go without touching freed memory.
        QPointer<Ui_Admin> admin = w.openAdmin();
        auto *sn = child<QLineEdit>(admin, "lineEdit_SN");
        sn->setFocus();
        // Return in a line edit would press a dialog's default button; the dialog must stay open
        // here.
        QTest::keyClick(sn, Qt::Key_Return);
        QVERIFY(admin && admin->isVisible());
        QTest::keyClick(sn, Qt::Key_Escape);
        QTRY_VERIFY(!admin);
    }

    // With the program's style sheet the transfer's count stands at the
    // left of the progress bar, vertically centred.
    void configurationProgressTextOnTheLeft()
    {
        applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
        Ui_Admin *admin = w.openAdmin();
        QVERIFY(admin);
        QVERIFY(QTest::qWaitForWindowExposed(admin));
        auto *progress = child<QProgressBar>(admin, "progressBar_DeviceConfig");
        QCOMPARE(progress->text(), QStringLiteral("0/100"));
        const QImage shot = progress->grab().toImage();
        // The bounds start inverted, so the first dark pixel sets all four. If no pixel is darker
        // than grey 110, right stays at -1, which is reported below as no text drawn.
        int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 110) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        // The style sheet applies to the whole application and a failed check leaves the function
        // at once, so it is removed before the first check on the picture.
        qApp->setStyleSheet(QString());
        admin->close();
        QVERIFY2(right >= 0, "no text drawn");
        // The text must begin in the first eighth of the bar and end within the first third;
        // centred text would fail both limits.
        QVERIFY2(left < shot.width() / 8 && right < shot.width() / 3,
                 qPrintable(QStringLiteral("text from x %1 to %2 in %3").arg(left).arg(right).arg(shot.width())));
        // top + bottom is twice the middle of the text, so a difference of 4 allows the text to
        // stand about 2 pixels off the bar's middle.
        QVERIFY(qAbs((top + bottom) - shot.height()) <= 4);
    }

    // Reads a block from the device, saves it twice, changes the device and imports the saved
    // file. The device must end with the first block, byte for byte.
    void configurationReadExportImportRoundTrip()
    {
        MessageBoxDriver boxes;
        FileDialogDriver files;
        // At 240 bytes a packet, 1000 bytes take four full packets and one of 40. That is the 5
        // expected from the progress bar and from the import.
        const QByteArray block = pattern(1000, 3);
        sim.editModel([&](sim::SimDeviceModel &m) { m.configBlock = block; });
        Ui_Admin *admin = w.openAdmin();
        auto *read = child<QPushButton>(admin, "pushButton_DeviceConfigRead");
        auto *exportButton = child<QPushButton>(admin, "pushButton_DeviceConfigExport");
        auto *importButton = child<QPushButton>(admin, "pushButton_DeviceConfigImport");
        auto *progress = child<QProgressBar>(admin, "progressBar_DeviceConfig");

        // Export before a read: nothing to save.
        boxes.queueAnswer(MessageBoxDriver::Ok);
        exportButton->click();
        QCOMPARE(boxes.boxes().last().text, SMSG_FirstReadDeviceConfig);

        read->click();
        // The three buttons are locked from the click until the transfer ends, so no second
        // transfer can be started over a running one.
        QVERIFY(!read->isEnabled() && !exportButton->isEnabled() && !importButton->isEnabled());
        const QList<QByteArray> sent = pump(*w.window, sim);
        QCOMPARE(payloadOf(sent.value(0)), QByteArray::fromHex("0080"));
        QCOMPARE(record::deviceState.deviceConfigSize, 1000u);
        // State 4 marks a finished transfer, for this read as for the import further down.
        QCOMPARE(record::deviceState.deviceConfigState, quint8(4));
        QVERIFY(read->isEnabled() && exportButton->isEnabled() && importButton->isEnabled());
        QCOMPARE(progress->maximum(), 5);
        QCOMPARE(progress->value(), 5);

        const QString path = home.filePath(QStringLiteral("device.bin"));
        files.queuePath(path);
        exportButton->click();
        QCOMPARE(files.seen().value(0).title, QStringLiteral("Save Device Config file"));
        QCOMPARE(apptest::readAll(path), block);
        // A name typed without a suffix is saved with the filter's.
        files.queuePath(QStringLiteral("cfg1"));
        exportButton->click();
        QCOMPARE(apptest::readAll(programPath(QStringLiteral("/UserDeviceConfig/cfg1.bin"))), block);
        QVERIFY(!QFileInfo::exists(programPath(QStringLiteral("/UserDeviceConfig/cfg1"))));

        // The device changes; the file brings its block back.
        sim.editModel([](sim::SimDeviceModel &m) { m.configBlock = pattern(480, 9); });
        files.queuePath(path);
        boxes.queueAnswer(MessageBoxDriver::Yes);
        importButton->click();
        // This is the third file dialog, after the two exports, hence index 2.
        QCOMPARE(files.seen().value(2).title, QStringLiteral("Select Device Config file"));
        QCOMPARE(boxes.boxes().last().text, SMSG_DevCfg_ImportConfirm);
        QVERIFY(!read->isEnabled());
        const QList<QByteArray> packets = withCommand(pump(*w.window, sim), 0x35);
        QCOMPARE(packets.size(), 5);
        QCOMPARE(sim.model().configBlock, block);
        QCOMPARE(record::deviceState.deviceConfigState, quint8(4));
        QVERIFY(read->isEnabled() && importButton->isEnabled());
        QCOMPARE(progress->value(), 5);
        QCOMPARE(boxes.unexpectedCount(), 0);
    }

    void configurationReadFailures_data()
    {
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("droppedPacket"); // -1: none
        // Of the five answers to a 1000-byte read, the third is left out; the position counts from
        // 0.
        QTest::newRow("a lost packet") << 1000 << 2;
        QTest::newRow("1 MiB + 1") << (1024 * 1024 + 1) << -1;
    }

    // Both rows must end the same way: one failure message, the buttons free again, and nothing
    // kept that an export could save.
    void configurationReadFailures()
    {
        QFETCH(int, blockSize);
        QFETCH(int, droppedPacket);
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        sim.editModel([&](sim::SimDeviceModel &m) { m.configBlock = pattern(blockSize, 1); });
        Ui_Admin *admin = w.openAdmin();
        auto *read = child<QPushButton>(admin, "pushButton_DeviceConfigRead");
        read->click();
        pump(*w.window, sim, [droppedPacket](const QByteArray &, QVector<QByteArray> answers) {
            // The function is called for each frame sent, and an answer list too short to contain
            // the chosen position passes unchanged.
            if (droppedPacket >= 0 && droppedPacket < answers.size())
                answers.remove(droppedPacket);
            return answers;
        });
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_DevCfg_ReadFailed);
        // 0x80 is the failed state, as against 4 for a finished transfer. The size is back at 0,
        // so a partly received block does not count as read.
        QCOMPARE(record::deviceState.deviceConfigState, quint8(0x80));
        QCOMPARE(record::deviceState.deviceConfigSize, 0u);
        QVERIFY(read->isEnabled());
        QCOMPARE(child<QProgressBar>(admin, "progressBar_DeviceConfig")->maximum(), 0);
        // Nothing to export after a failed read.
        boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(admin, "pushButton_DeviceConfigExport")->click();
        QCOMPARE(boxes.boxes().last().text, SMSG_FirstReadDeviceConfig);
    }

    void importFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("packetData"); // data bytes per packet; empty: refused
        QTest::addColumn<QString>("message");       // the refusal, if any
        QTest::newRow("240 bytes") << 240 << QList<int>{240} << QString();
        QTest::newRow("241 bytes") << 241 << QList<int>{240, 1} << QString();
        // The message texts can be used in this table because the data functions run after
        // initTestCase() has loaded the language.
        QTest::newRow("empty") << 0 << QList<int>{} << SMSG_DevCfg_FileEmpty;
        QTest::newRow("1 MiB + 1") << (1024 * 1024 + 1) << QList<int>{} << SMSG_DevCfg_FileTooLarge;
    }

    // Imports a file of the given size and compares the number of packets and the data in each.
    // Refused files must send nothing and leave the transfer state at 0.
    void importFiles()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, packetData);
        QFETCH(QString, message);
        MessageBoxDriver boxes;
        FileDialogDriver files;
        const QByteArray block = pattern(size, 5);
        // The size in the name keeps the rows' files apart in the shared home folder.
        const QString path = home.filePath(QStringLiteral("import-%1.bin").arg(size));
        QVERIFY(apptest::writeAll(path, block));
        Ui_Admin *admin = w.openAdmin();
        auto *importButton = child<QPushButton>(admin, "pushButton_DeviceConfigImport");
        auto *progress = child<QProgressBar>(admin, "progressBar_DeviceConfig");

        files.queuePath(path);
        // An acceptable file raises the confirmation, which needs YES; a refused one raises its
        // message, which needs OK.
        boxes.queueAnswer(message.isEmpty() ? MessageBoxDriver::Yes : MessageBoxDriver::Ok);
        importButton->click();
        const QList<QByteArray> packets = withCommand(pump(*w.window, sim), 0x35);
        QCOMPARE(packets.size(), packetData.size());
        QVERIFY(importButton->isEnabled());
        if (!message.isEmpty()) {
            QCOMPARE(boxes.boxes().last().text, message);
            QCOMPARE(record::deviceState.deviceConfigState, quint8(0));
            return;
        }
        for (int i = 0; i < packets.size(); ++i) {
            const QByteArray p = payloadOf(packets.at(i));
            // Six bytes precede the data: two zeros, the packet count and the packet's number from
            // 0, both as two bytes with the high one first. The second packet of the 241-byte file
            // starts 00 00 00 02 00 01 and carries one byte.
            QCOMPARE(p.left(6), QByteArray::fromHex("0000") + char(0) + char(packets.size()) + char(0) + char(i));
            QCOMPARE(p.size() - 6, packetData.at(i));
        }
        QCOMPARE(sim.model().configBlock, block);
        QCOMPARE(record::deviceState.deviceConfigState, quint8(4));
        QCOMPARE(progress->maximum(), packets.size());
        QCOMPARE(progress->value(), packets.size());
    }

    void importRefusedAtConfirmationSendsNothing()
    {
        MessageBoxDriver boxes;
        FileDialogDriver files;
        const QString path = home.filePath(QStringLiteral("refused.bin"));
        QVERIFY(apptest::writeAll(path, pattern(300, 2)));
        Ui_Admin *admin = w.openAdmin();
        files.queuePath(path);
        boxes.queueAnswer(MessageBoxDriver::No);
        child<QPushButton>(admin, "pushButton_DeviceConfigImport")->click();
        QVERIFY(pump(*w.window, sim).isEmpty());
        // Cancelling the file dialog sends nothing either.
        files.queuePath(QString());
        child<QPushButton>(admin, "pushButton_DeviceConfigImport")->click();
        QVERIFY(pump(*w.window, sim).isEmpty());
        // The one box is the confirmation answered with NO; the cancelled file dialog must not
        // lead to another question.
        QCOMPARE(boxes.boxes().size(), 1);
    }

    // Lets the device answer the first import packet and stay silent on the second. The link must
    // then be dropped, the failure shown in a message box and the Import button released.
    void lostImportPacketDisconnectsAndSaysSo()
    {
        MessageBoxDriver boxes;
        FileDialogDriver files;
        const QString path = home.filePath(QStringLiteral("lost.bin"));
        // 700 bytes need three packets, of 240, 240 and 220 bytes, so the transfer is still
        // unfinished when the second one is lost.
        QVERIFY(apptest::writeAll(path, pattern(700, 4)));
        Ui_Admin *admin = w.openAdmin();
        files.queuePath(path);
        boxes.queueAnswers({MessageBoxDriver::Yes, MessageBoxDriver::Ok});
        child<QPushButton>(admin, "pushButton_DeviceConfigImport")->click();
        // The first packet is answered, the second is not.
        QueueNode node;
        // The steps that follow send and answer one frame at a time by hand, which allows stopping
        // in the middle of the transfer.
        QVERIFY(takeQueuedSwitcherCommand(node));
        tcpClientQueues.noteSent(node.data);
        sim::SimFrameSplitter splitter;
        for (const QByteArray &a : sim.answer(splitter.feed(node.data, 0).at(0)))
            linktest::putReceived(tcpClientQueues, a);
        linktest::decodeReceived(apptest::replyPumpOf(*w.window));
        QVERIFY(takeQueuedSwitcherCommand(node));
        tcpClientQueues.noteSent(node.data);
        // Nothing was put in for the second packet, so this decoding round has no new answer for
        // it, and the timeout is then reported for exactly that frame.
        linktest::decodeReceived(apptest::replyPumpOf(*w.window));
        w.window->SLT_WaitReplyTimeoutMessage(node.data);

        // 0 is the unlinked state.
        QCOMPARE(int(LinkStatus::state()), 0);
        QCOMPARE(boxes.boxes().size(), 2);
        QCOMPARE(boxes.boxes().at(1).text, SMSG_DevCfg_WriteFailed);
        QVERIFY(child<QPushButton>(admin, "pushButton_DeviceConfigImport")->isEnabled());
        // The import reports its own failure in a box, so the window's general communication
        // message must not come on top.
        QVERIFY(w.messages.isEmpty());
    }

    void failedExportIsReported()
    {
        MessageBoxDriver boxes;
        FileDialogDriver files;
        Ui_Admin *admin = w.openAdmin();
        child<QPushButton>(admin, "pushButton_DeviceConfigRead")->click();
        pump(*w.window, sim);
        // Makes sure a block was read; otherwise the export would stop at the message asking for a
        // read and not reach the file at all.
        QVERIFY(record::deviceState.deviceConfigSize > 0);
        // A folder that does not exist.
        files.queuePath(home.filePath(QStringLiteral("no-such-folder/device.bin")));
        boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(admin, "pushButton_DeviceConfigExport")->click();
        // Polled, because the message may arrive after the click has returned.
        QTRY_COMPARE(boxes.boxes().size(), 1);
        // Compares the beginning alone, since the message may go on with details of the failed
        // save.
        QVERIFY(boxes.boxes().at(0).text.startsWith(SMSG_DevCfg_SaveFailed));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_SystemPage)
#include "tst_system_page.moc"
