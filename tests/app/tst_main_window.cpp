// The main window: tab set, capability tabs, language switch order, the
// hidden debug key, reply time-outs and the receive drain.
#include <QComboBox>
#include "link/state/write/DeviceRecord.h"
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include "tests/support/ActingLink.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Login.h"
#include "app/Ui_Main.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/protocol/NetworkModule.h"
#include "pages/connection/Ui_Debug.h"
#include "pages/connection/Ui_System.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "pages/wall/MyTableWidget.h"
#include "pages/wall/Ui_TVWall.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/RecordingReplyTargets.h"
#include <QPushButton>

namespace {

// The position in this array is the position in a switch pattern: 0 is Matrix, 3 System, 4 OSD, 7
// the audio processor and 8 Preview. capabilityTabs reads positions 4, 7 and 8 straight from the
// pattern, so a new order here has to be carried over there and into the patterns of the data
// rows.
QString *const kSwitches[] = {&Key_UI_Matrix, &Key_UI_SignalConfig, &Key_UI_TV_Wall, &Key_UI_System,
                              &Key_UI_OSD, &Key_UI_Multiview, &Key_UI_Peripheral, &Key_UI_AudioProcessor,
                              &Key_UI_Preview};

// One character per switch, in page order; '_' stands for a blank.
void setSwitches(const QString &pattern)
{
    // mid returns an empty string past the end, so a pattern shorter than nine characters leaves
    // the remaining switches empty. In "_1_1_1_1_" position 0 becomes a blank and position 1
    // becomes "1".
    for (int i = 0; i < 9; ++i)
        *kSwitches[i] = pattern.mid(i, 1).replace('_', ' ');
}

// These lists live at file scope because qInstallMessageHandler takes a plain function pointer,
// which cannot carry captured state. Tests clear the list they are going to check first.
QStringList appMessages;
QStringList traceLines;
QStringList startupLines;

// While installed, this handler replaces the normal output: lines of other categories are dropped.
// The category pointer is tested before use because a message may come without one.
void startupHandler(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "mc.startup")
        startupLines << text;
}

// Works like startupHandler, but keeps the application trace that shows the order of the language
// switch.
void traceHandler(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "mc.app")
        traceLines << text;
}

// The length is passed explicitly, so frames with zero bytes inside, such as those from ioFrame,
// are queued whole.
void queueBytes(TransportQueues &q, TransportQueues::List list, const QByteArray &bytes)
{
    q.enqueue(list, reinterpret_cast<const quint8 *>(bytes.constData()), quint32(bytes.size()), nullptr, 0);
}

} // namespace

// Most cases build a fresh Ui_Main, put link state, queues and device record into a known
// condition, and then call a slot, send a key or drain a receive queue. Link state, queues,
// settings and record are global and outlive the window, so init and cleanup reset them around
// each case. Results are read from signals, recorded messages, the debug console text or a
// recorder put in place of the pages.
class tst_MainWindow : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    QTemporaryDir home;

    // Closes the two queue sets the tests open and clears the EDID busy flags and recorded
    // messages. A test that needs queued traffic therefore has to open its queue itself.
    void resetLink()
    {
        acting.become(LinkState::None);
        tcpClientQueues.close();
        serialPortQueues.close();
        record::edidReadBusy = 0;
        record::edidWriteBusy = 0;
        appMessages.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        // Destroying a Ui_Main would otherwise save the settings at the end of a test;
        // closingEndsLoopAndSavesOnce turns this on for itself.
        saveSettingsOnExit = false;
        // A real message box would wait for a click and stall the run, so the texts are collected
        // instead.
        setAppMessageSink([](const QString &text, QWidget *) { appMessages << text; });
    }

    // Switches and language come first, because a window built by the test takes its tabs and
    // texts from them. Tests that need another pattern call setSwitches again before constructing
    // Ui_Main.
    void init()
    {
        setSwitches("111111111");
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        record::resetDeviceState();
        resetLink();
    }

    // Qt Test runs cleanup even after a check has failed and left the test function early, so an
    // open queue or an active link does not reach the next case.
    void cleanup() { resetLink(); }

    void closingEndsLoopAndSavesOnce_data()
    {
        QTest::addColumn<bool>("closeLogin");
        QTest::newRow("main window") << false;
        QTest::newRow("login window, no login") << true;
    }

    void closingEndsLoopAndSavesOnce()
    {
        QFETCH(bool, closeLogin);
        // Removing the old file makes the later checks speak about this run: first that nothing
        // was saved too early, then what the save wrote.
        QFile::remove(configFilePath());
        QLoggingCategory::setFilterRules(QStringLiteral("mc.startup.info=true"));
        startupLines.clear();
        QtMessageHandler previous = qInstallMessageHandler(startupHandler);
        saveSettingsOnExit = true;
        {
            // The inner block ends the life of both windows before the results are checked, since
            // the save is expected with their destruction and not with the end of the event loop.
            Ui_Main window;
            Ui_Login login; // destroyed first, as in the program
            // The window shown is the one closed: closing the login window
            // ends the loop as the last visible window.
            QWidget *shown = closeLogin ? static_cast<QWidget *>(&login) : &window;
            shown->show();
            // The zero timer runs once exec has started, so the close is handled by the loop. The
            // return value 0 then comes from the quit that follows the last visible window.
            QTimer::singleShot(0, shown, [shown] { shown->close(); });
            QCOMPARE(QCoreApplication::exec(), 0);
            QVERIFY(!QFile::exists(configFilePath())); // nothing saved before the end
        }
        // Handler, filter rules and exit flag are put back before the comparisons below, because a
        // failing QCOMPARE returns at once and would skip anything placed after it.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        saveSettingsOnExit = false;
        // Both windows were alive, yet the line must appear once; a save by each of them would
        // give two.
        QCOMPARE(startupLines.filter("settings saved at exit").size(), 1);
        // Pins the size of the written file. Adding or dropping a line in config.ini needs this
        // number changed as well.
        QCOMPARE(apptest::lineCount(configFilePath()), 44);
    }

    void tabSet_data()
    {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QStringList>("tabs");
        // Ten titles stand against nine switches, because the Connect tab has none and stays even
        // when everything is off. The titles are English, as init loads that language.
        const QStringList all{"Connect", "Matrix", "Signal Config", "TV Wall", "System", "OSD",
                              "Multiview", "Peripheral", "Audio Processor", "Preview"};
        QTest::newRow("all on") << "111111111" << all;
        QTest::newRow("all off") << "000000000" << QStringList{"Connect"};
        // Positions 0, 2, 4, 6 and 8 are on, which in the order of kSwitches gives Matrix, TV
        // Wall, OSD, Peripheral and Preview.
        QTest::newRow("odd ones") << "101010101"
                                  << QStringList{"Connect", "Matrix", "TV Wall", "OSD", "Peripheral", "Preview"};
        QTest::newRow("only preview") << "000000001" << QStringList{"Connect", "Preview"};
        QTest::newRow("blank is off") << "_1_1_1_1_" << QStringList{"Connect", "Signal Config", "System",
                                                                   "Multiview", "Audio Processor"};
        // Just the exact value "1" turns a page on. Reading the switch as a number and testing for
        // non-zero would let the "2" pages in.
        QTest::newRow("2 is off") << "222222221" << QStringList{"Connect", "Preview"};
    }

    void tabSet()
    {
        QFETCH(QString, switches);
        QFETCH(QStringList, tabs);
        setSwitches(switches);
        // The window is built after setSwitches because the tabs follow from the switch values
        // found at construction.
        Ui_Main window;
        QCOMPARE(window.tabTexts(), tabs);
        QVERIFY(apptest::languageComboOf(window)->count() == 2);
        QCOMPARE(apptest::stopSyncButtonOf(window)->text(), S_StopSync);
        // The debug page exists as part of the window but is not a tab; indexOf gives -1 for a
        // widget the tab widget does not hold.
        QCOMPARE(apptest::tabsOf(window)->indexOf(static_cast<QWidget *>(apptest::pageOf<Ui_Debug>(window))), -1);
    }

    void capabilityTabs_data()
    {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<int>("capabilities"); // bits: 1 OSD, 2 audio processor, 4 expand input
        QTest::addColumn<QStringList>("tabs");
        // What remains once OSD, Audio Processor and Preview have been taken out, whatever their
        // switches say.
        const QStringList base{"Connect", "Matrix", "Signal Config", "TV Wall", "System", "Multiview", "Peripheral"};
        QTest::newRow("none") << "111111111" << 0 << base;
        QTest::newRow("all three") << "111111111" << 7 << base;
        QTest::newRow("only audio") << "111111111" << 2 << base;
        // Position 4 is off, so OSD must stay away although the device reports it. With
        // capabilities 7 the expected end is Audio Processor, then Preview.
        QTest::newRow("osd switched off") << "111101111" << 7 << base;
    }

    void capabilityTabs()
    {
        QFETCH(QString, switches);
        QFETCH(int, capabilities);
        QFETCH(QStringList, tabs);
        setSwitches(switches);
        Ui_Main window;
        // A device without any of them removes the three tabs.
        window.updateOptionalTabsFor(false, false, false);
        QCOMPARE(window.tabTexts(), tabs);
        // A later device that has them appends them at the end, in order.
        record::deviceState.osdSupported = (capabilities & 1) ? 1 : 0;
        // The capability bits are turned into the record's own fields. For 2 the result is
        // osdSupported 0, audioProcessorCount 1 and expandInputCount 0.
        record::deviceState.audioProcessorCount = (capabilities & 2) ? 1 : 0;
        record::deviceState.expandInputCount = (capabilities & 4) ? 1 : 0;
        // The form without arguments takes the capabilities from record::deviceState, so the
        // fields above have to be filled before this call.
        window.updateOptionalTabs();
        // The expectation is rebuilt from the rule that a tab needs both the capability and its
        // switch. The if statements stand in the order in which the tabs are appended.
        QStringList expected = tabs;
        if ((capabilities & 1) && switches.at(4) == '1')
            expected << "OSD";
        if ((capabilities & 2) && switches.at(7) == '1')
            expected << "Audio Processor";
        if ((capabilities & 4) && switches.at(8) == '1')
            expected << "Preview";
        QCOMPARE(window.tabTexts(), expected);
        // A device may be identified again while its tabs are already there, so a repeated call
        // must leave the tab set as it is.
        window.updateOptionalTabs(); // nothing doubles
        QCOMPARE(window.tabTexts(), expected);
    }

    // Checks the order of a language switch by its trace lines and then by its effects: saved
    // files, new flag, queued frame and tab title. The two pages that are switched off must not
    // show up in the trace.
    void languageSwitchOrder()
    {
        setSwitches("110111101"); // TV wall and audio processor pages off
        Ui_Main window;
        // The texts are applied once before tracing starts, so this first pass adds nothing to the
        // recorded lines.
        window.applyLanguageTexts(false);
        QCOMPARE(apptest::languageComboOf(window)->currentIndex(), 0);

        // A name the operator gave lives in the texts of the language left.
        S_InputName[0] = QStringLiteral("Rack camera");
        // An active link with open queues gives the identification somewhere to go; the send count
        // checked below starts at 0.
        acting.become(LinkState::Tcp);
        tcpClientQueues.open();

        QLoggingCategory::setFilterRules(QStringLiteral("mc.app.debug=true"));
        traceLines.clear();
        QtMessageHandler previous = qInstallMessageHandler(traceHandler);
        // The whole switch runs inside this call, so the handler is needed around this one line
        // and can be taken out straight after.
        apptest::languageComboOf(window)->setCurrentIndex(1);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        const QStringList expected{
            "language switch: save",
            "language switch: reload \"0\"",
            "language switch: texts Ui_Matrix",
            "language switch: texts Ui_SignalConfig",
            "language switch: texts Ui_System",
            "language switch: texts Ui_OSD",
            "language switch: texts Ui_Multiview",
            "language switch: texts Ui_Peripheral",
            "language switch: texts Ui_Preview",
            "language switch: identify",
        };
        // Comparing the complete list fixes the order: save in the old language, reload, page
        // texts, identify. Reloading before the save would overwrite the renamed input with the
        // text from the file.
        QCOMPARE(traceLines, expected);
        QCOMPARE(Key_LanguageIsEnglish, QStringLiteral("0"));
        // Saved before anything changed: the old language flag and the
        // renamed input in the English file.
        QVERIFY(apptest::readAll(configFilePath()).startsWith("Key_LanguageIsEnglish=1\r\n"));
        QVERIFY(apptest::readAll(englishLanguageFilePath()).contains("S_InputName[0]=Rack camera\r\n"));
        // The identification is queued last, on the active link.
        QCOMPARE(tcpClientQueues.sendCount(), 1);
        QueueNode node;
        // Takes the single queued frame out so that its start can be checked; 7b 7b 95 is the
        // start that the time-out rows use for identification.
        QVERIFY(tcpClientQueues.tryTakeSend(node));
        QVERIFY(node.data.startsWith(QByteArray::fromHex("7b7b95")));
        // After the reload the variable holds the title in the new language, so the first tab must
        // have been relabelled from it.
        QCOMPARE(window.tabTexts().first(), Ui_Uart_Network_AppName);
    }

    void openingGeometry_data()
    {
        // The screen is the full size, the available area is what remains beside panels, and
        // needed is the room the contents ask for. The starting size comes from the screen, while
        // the limits come from the available area.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<QRect>("opened");
        const QRect full1080(0, 0, 1920, 1040);
        const QRect full768(0, 0, 1366, 740);
        // Three quarters of the width and four fifths of the height: 1920 gives 1440 and 1080
        // gives 864. The window is centred on the full screen, (1920 - 1440) / 2 = 240 and (1080 -
        // 864) / 2 = 108, although the available height is 1040.
        QTest::newRow("1920x1080, fits") << QSize(1920, 1080) << full1080 << QSize(1332, 700)
                                         << QRect(240, 108, 1440, 864);
        // A larger screen gets the same rectangle as 1920x1080, position included, so the window
        // is not centred on it.
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QRect(0, 0, 2560, 1400) << QSize(1332, 700)
                                   << QRect(240, 108, 1440, 864);
        // Fractions are cut off: 1024 * 4 / 5 = 819.2 gives 819, and (1024 - 819) / 2 = 102.5
        // gives 102.
        QTest::newRow("1280x1024, fits") << QSize(1280, 1024) << QRect(0, 0, 1280, 1000) << QSize(900, 700)
                                         << QRect(160, 102, 960, 819);
        QTest::newRow("1366x768, fits") << QSize(1366, 768) << full768 << QSize(1024, 614)
                                        << QRect(171, 77, 1024, 614);
        // Grown to what is needed, within the available area and centred in it.
        QTest::newRow("1366x768, too wide") << QSize(1366, 768) << full768 << QSize(1025, 600)
                                            << QRect(170, 63, 1025, 614);
        // One pixel too high is enough to change the centring: 615 exceeds 614, so y is now (740 -
        // 615) / 2 = 62 and no longer the 77 taken from the full screen.
        QTest::newRow("1366x768, too high") << QSize(1366, 768) << full768 << QSize(1000, 615)
                                            << QRect(171, 62, 1024, 615);
        // 1480x760 exceeds the available 1366x740 both ways, so the window is cut down to exactly
        // that area.
        QTest::newRow("1366x768, both beyond the screen") << QSize(1366, 768) << full768 << QSize(1480, 760)
                                                          << full768;
        // The width grows from 1440 to 1467 while the height keeps its 864, as 700 would fit.
        // Centred in 1920x1040 this gives x = 226 and y = 88.
        QTest::newRow("1920x1080, Preview form wider") << QSize(1920, 1080) << full1080 << QSize(1467, 700)
                                                       << QRect(226, 88, 1467, 864);
        // The available area starts at y = 24, and that offset has to be added: 24 + (1000 - 819)
        // / 2 = 114. The width 1332 is limited to 1280, which puts x at 0.
        QTest::newRow("1280x1024, too wide") << QSize(1280, 1024) << QRect(0, 24, 1280, 1000) << QSize(1332, 700)
                                             << QRect(0, 114, 1280, 819);
    }

    void openingGeometry()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, available);
        QFETCH(QSize, needed);
        QFETCH(QRect, opened);
        // The calculation is static and gets its sizes as arguments, so the result does not depend
        // on the screen of the machine running the test.
        QCOMPARE(Ui_Main::openingGeometry(screen, available, needed), opened);
    }

    void debugConsoleKey_data()
    {
        QTest::addColumn<int>("modifiers");
        // The number is cast to LinkState in the test: 0 is no link, 1 and 2 are linked states.
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("opens");
        QTest::newRow("alt+z linked admin") << int(Qt::AltModifier) << 1 << true << true;
        QTest::newRow("alt+z tcp admin") << int(Qt::AltModifier) << 2 << true << true;
        QTest::newRow("alt+z unlinked") << int(Qt::AltModifier) << 0 << true << false;
        // The modifiers must match exactly; testing just whether Alt is among them would open the
        // console here.
        QTest::newRow("alt+shift+z") << int(Qt::AltModifier | Qt::ShiftModifier) << 1 << true << false;
        QTest::newRow("plain z") << int(Qt::NoModifier) << 1 << true << false;
        QTest::newRow("alt+z user account") << int(Qt::AltModifier) << 1 << false << false;
    }

    void debugConsoleKey()
    {
        QFETCH(int, modifiers);
        QFETCH(int, transport);
        QFETCH(bool, administrator);
        QFETCH(bool, opens);
        Ui_Main window;
        // Setting the account on the window must also reach the System and TV wall pages, which is
        // checked before the key is sent.
        window.setOperatorAccount(administrator ? OperatorAccount::Administrator : OperatorAccount::User);
        QCOMPARE(apptest::pageOf<Ui_System>(window)->adminAllowed(), administrator);
        QCOMPARE(apptest::pageOf<Ui_TVWall>(window)->adminAllowed(), administrator);
        acting.become(LinkState(transport));
        QSignalSpy spy(&window, &Ui_Main::SGL_SETUP_UI_DEBUG);
        QTest::keyClick(&window, Qt::Key_Z, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.count(), opens ? 1 : 0);
        acting.become(LinkState::None);
    }

    // Alt+C belongs to the System page, Alt+Q and Alt+E to the TV wall. The rows vary one
    // condition at a time: account, link or an additional modifier.
    void pageServiceKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("acts");
        QTest::newRow("alt+c admin") << int(Qt::Key_C) << int(Qt::AltModifier) << 2 << true << true;
        QTest::newRow("alt+c user") << int(Qt::Key_C) << int(Qt::AltModifier) << 2 << false << false;
        QTest::newRow("alt+c unlinked") << int(Qt::Key_C) << int(Qt::AltModifier) << 0 << true << false;
        QTest::newRow("ctrl+alt+c") << int(Qt::Key_C) << int(Qt::AltModifier | Qt::ControlModifier) << 2 << true
                                    << false;
        QTest::newRow("alt+q admin") << int(Qt::Key_Q) << int(Qt::AltModifier) << 1 << true << true;
        QTest::newRow("alt+e admin") << int(Qt::Key_E) << int(Qt::AltModifier) << 1 << true << true;
        QTest::newRow("alt+q user") << int(Qt::Key_Q) << int(Qt::AltModifier) << 1 << false << false;
        QTest::newRow("alt+e unlinked") << int(Qt::Key_E) << int(Qt::AltModifier) << 0 << true << false;
    }

    void pageServiceKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, transport);
        QFETCH(bool, administrator);
        QFETCH(bool, acts);
        Ui_Main window;
        window.setOperatorAccount(administrator ? OperatorAccount::Administrator : OperatorAccount::User);
        acting.become(LinkState(transport));
        // A key other than C is treated as a TV wall key, so a row for another page would need its
        // own branch here and in the result check.
        const bool wallKey = key != Qt::Key_C;
        QWidget *page = wallKey ? static_cast<QWidget *>(apptest::pageOf<Ui_TVWall>(window))
                                : static_cast<QWidget *>(apptest::pageOf<Ui_System>(window));
        if (!wallKey) {
            // Alt+C is the System tab's key while the tab is shown in the
            // active window.
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            apptest::tabsOf(window)->setCurrentIndex(window.tabIndexOf(page));
        }
        // The key goes straight to the page. The wall keys therefore work in this test without the
        // window being shown, unlike Alt+C above.
        QTest::keyClick(page, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (wallKey)
            QCOMPARE(page->findChild<MyTableWidget *>()->serviceEntriesOffered(), acts);
        else
            QCOMPARE(apptest::pageOf<Ui_System>(window)->adminButtonShown(), acts);
    }

    void replyTimeout_data()
    {
        // The frame is the command that got no reply. Its third byte, index 2, names the command,
        // and the rows cover the commands with special treatment as well as the ones that fall
        // back to the plain message.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");   // empty: no box
        QTest::addColumn<bool>("linkDropped");
        QTest::addColumn<int>("edidRead");       // flags afterwards, both set before; a dropped link ends the transfer
        QTest::addColumn<int>("edidWrite");
        QTest::addColumn<int>("devCfgStatus");   // -1: not reported
        QTest::addColumn<int>("osdMode");        // -1: not reported
        QTest::addColumn<bool>("adminMessage");

        // A message is a fixed text, a line break and the frame as upper-case hex bytes with
        // blanks between them.
        const QString fail = SMSG_CommunicationFail + "\r\n";
        const QString ident = SMSG_ReadDeviceFail + "\r\n";
        QTest::newRow("identification") << QByteArray::fromHex("7b7b95030000001f7d7d") << ident + "7B 7B 95 03 00 00 00 1F 7D 7D"
                                        << true << 0 << 0 << -1 << -1 << false;
        // Shares the start 7b 7b 95 with the identification and is treated the same: link dropped,
        // queues emptied and both EDID flags cleared.
        QTest::newRow("product scale") << QByteArray::fromHex("7b7b9502010213") << ident + "7B 7B 95 02 01 02 13"
                                       << true << 0 << 0 << -1 << -1 << false;
        // The bytes 7b 7b 95 are present but begin at index 1. A search anywhere in the frame
        // would wrongly drop the link.
        QTest::newRow("pattern not at start") << QByteArray::fromHex("007b7b9501") << fail + "00 7B 7B 95 01"
                                              << false << 1 << 1 << -1 << -1 << false;
        // With three bytes there is nothing after the command byte to look at. The link stays up,
        // but both EDID transfers end.
        QTest::newRow("three bytes") << QByteArray::fromHex("7b7b11") << fail + "7B 7B 11" << false << 0 << 0
                                     << -1 << -1 << false;
        // Besides the message box, the failure goes out through two signals, one with a text for
        // the administrator and one with the value false.
        QTest::newRow("board address") << QByteArray::fromHex("7b7b2001007d7d") << fail + "7B 7B 20 01 00 7D 7D"
                                       << false << 1 << 1 << -1 << -1 << true;
        // A config time-out shows no box; its result is the status 0x80. The read keeps the link
        // and the queued frames.
        QTest::newRow("config read") << QByteArray::fromHex("7b7b35020080007d7d") << QString() << false << 1 << 1
                                     << 0x80 << -1 << false;
        // A failed write reports the same 0x80, but it also ends the link and clears the queue, so
        // that the rest of an import is not sent.
        QTest::newRow("config write") << QByteArray::fromHex("7b7b35f00000007d7d") << QString() << true << 0 << 0
                                      << 0x80 << -1 << false;
        // The frame has indexes 0 to 4, so there is no byte 5 to read, and it must be handled as a
        // plain failure without a status report.
        QTest::newRow("config without byte 5") << QByteArray::fromHex("7b7b3500aa") << fail + "7B 7B 35 00 AA"
                                               << false << 1 << 1 << -1 << -1 << false;
        QTest::newRow("osd labels sync") << QByteArray::fromHex("7b7b8a0201007d7d") << fail + "7B 7B 8A 02 01 00 7D 7D"
                                         << false << 1 << 1 << -1 << 1 << false;
        // The command is EDID, but the frame ends at index 4, before the sub-code. Both busy flags
        // are cleared, as it cannot be told which transfer was meant.
        QTest::newRow("edid short length") << QByteArray::fromHex("7b7bb80103") << fail + "7B 7B B8 01 03"
                                           << false << 0 << 0 << -1 << -1 << false;
        // Byte 5 decides which transfer ends: 0x80 clears the read flag here, and 0x40 in the next
        // row clears the write flag.
        QTest::newRow("edid output read") << QByteArray::fromHex("7b7bb803018000") << fail + "7B 7B B8 03 01 80 00"
                                          << false << 0 << 1 << -1 << -1 << false;
        QTest::newRow("edid input write") << QByteArray::fromHex("7b7bb803014000") << fail + "7B 7B B8 03 01 40 00"
                                          << false << 1 << 0 << -1 << -1 << false;
        // 0xC0 contains the bits of both 0x80 and 0x40, yet neither flag may change. Testing
        // single bits instead of the whole value would clear both.
        QTest::newRow("edid other sub-code") << QByteArray::fromHex("7b7bb80301c000") << fail + "7B 7B B8 03 01 C0 00"
                                             << false << 1 << 1 << -1 << -1 << false;
        QTest::newRow("other command") << QByteArray::fromHex("7b7b01020304") << fail + "7B 7B 01 02 03 04" << false
                                       << 1 << 1 << -1 << -1 << false;
    }

    void replyTimeout()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        QFETCH(bool, linkDropped);
        QFETCH(int, edidRead);
        QFETCH(int, edidWrite);
        QFETCH(int, devCfgStatus);
        QFETCH(int, osdMode);
        QFETCH(bool, adminMessage);

        Ui_Main window;
        acting.become(LinkState::Tcp);
        tcpClientQueues.open();
        // Two frames are waiting, so a dropped link shows as a count of 0 and a kept one as 2.
        queueBytes(tcpClientQueues, TransportQueues::List::Send, QByteArray::fromHex("7b7b35f00001"));
        queueBytes(tcpClientQueues, TransportQueues::List::Send, QByteArray::fromHex("7b7b35f00002"));
        // Both flags start at 1, so a 0 afterwards shows that the time-out cleared it.
        record::edidReadBusy = 1;
        record::edidWriteBusy = 1;
        window.connectionPage()->setLinkStatusIcon(true);

        // -1 lies outside the range of a uchar status, so it can only mean that the signal did not
        // come.
        int statusSeen = -1;
        int transportAtStatus = -1;
        int queuedAtStatus = -1;
        int boxesAtStatus = -1;
        // The state is sampled inside the signal. Looked at after the call, it would not show
        // whether the link went down before or after the status was reported.
        connect(apptest::pageOf<Ui_System>(window), &Ui_System::SGL_Update_DevCfg_Status, this, [&](uchar status) {
            statusSeen = status;
            transportAtStatus = int(LinkStatus::state());
            queuedAtStatus = tcpClientQueues.sendCount();
            boxesAtStatus = appMessages.size();
        });
        QSignalSpy osd(apptest::pageOf<Ui_System>(window), &Ui_System::SGL_Update_OSDSyncStatus);
        QSignalSpy admin(apptest::pageOf<Ui_System>(window), &Ui_System::SGL_Update_AdminMessage);
        QSignalSpy board(apptest::pageOf<Ui_System>(window), &Ui_System::SGL_Update_BoardAddressAdjustStatus);

        window.SLT_WaitReplyTimeoutMessage(frame);

        QCOMPARE(appMessages, message.isEmpty() ? QStringList() : QStringList{message});
        // 0 is LinkState::None and 2 is LinkState::Tcp, the state set before the call.
        QCOMPARE(int(LinkStatus::state()), linkDropped ? 0 : 2);
        QCOMPARE(tcpClientQueues.sendCount(), linkDropped ? 0 : 2);
        QCOMPARE(int(record::edidReadBusy), edidRead);
        QCOMPARE(int(record::edidWriteBusy), edidWrite);
        QCOMPARE(statusSeen, devCfgStatus);
        if (devCfgStatus >= 0 && linkDropped) {
            // The import is stopped before anyone hears of it.
            QCOMPARE(transportAtStatus, 0);
            QCOMPARE(queuedAtStatus, 0);
            QCOMPARE(boxesAtStatus, 0);
        }
        if (frame.startsWith(QByteArray::fromHex("7b7b95")))
            QVERIFY(!window.connectionPage()->linkStatusOk());
        QCOMPARE(osd.count(), osdMode >= 0 ? 1 : 0);
        if (osdMode >= 0) {
            // The first argument is the mode from the row, the second must be false.
            QCOMPARE(osd.at(0).at(0).value<uchar>(), uchar(osdMode));
            QCOMPARE(osd.at(0).at(1).toBool(), false);
        }
        QCOMPARE(admin.count(), adminMessage ? 1 : 0);
        QCOMPARE(board.count(), adminMessage ? 1 : 0);
        if (adminMessage) {
            QCOMPARE(admin.at(0).at(0).toString(), SMSG_BoardAddrAdjustFail);
            QCOMPARE(board.at(0).at(0).toBool(), false);
        }
    }

    void configReadTimeoutWithoutAdminDialog()
    {
        // Nobody stores the failed status: the read must not stay running.
        Ui_Main window;
        // A value of 1 stands for a running read here. No slot is connected to the status signal
        // in this test, so the change to 0x80 must come from the window's own code.
        record::deviceState.deviceConfigState = 1;
        window.SLT_WaitReplyTimeoutMessage(QByteArray::fromHex("7b7b35020080007d7d"));
        QCOMPARE(record::deviceState.deviceConfigState, quint8(0x80));
        QVERIFY(appMessages.isEmpty());
        record::deviceState.deviceConfigState = 0;
    }

    // A second time-out is reported from inside the first box. The window has to keep it until
    // that box is closed; opening it at once would raise deepest to 2.
    void timeoutBoxesOneAtATime()
    {
        Ui_Main window;
        int depth = 0;
        int deepest = 0;
        QStringList shown;
        // This sink acts like a modal box: depth is raised on entry and lowered on return. Just
        // the first text triggers another report, which stops the recursion after two boxes.
        setAppMessageSink([&](const QString &text, QWidget *) {
            ++depth;
            deepest = qMax(deepest, depth);
            shown << text;
            // While the box is open its event loop delivers the next report.
            if (shown.size() == 1)
                window.SLT_WaitReplyTimeoutMessage(QByteArray::fromHex("7b7b0202"));
            --depth;
        });
        window.SLT_WaitReplyTimeoutMessage(QByteArray::fromHex("7b7b0101"));
        // The temporary sink refers to locals of this function, so it is replaced before the
        // comparisons, which may return early.
        setAppMessageSink([](const QString &text, QWidget *) { appMessages << text; });
        QCOMPARE(deepest, 1);
        QCOMPARE(shown, (QStringList{SMSG_CommunicationFail + "\r\n7B 7B 01 01",
                                     SMSG_CommunicationFail + "\r\n7B 7B 02 02"}));
    }

    void networkModuleTimeoutIsMasked()
    {
        Ui_Main window;
        // A parameter read addressed to a module: MAC, then the login bytes.
        QByteArray frame = QByteArray::fromHex("ff1503001122334455");
        // The size 12 is given because the literal contains zero bytes; without it the QByteArray
        // would stop after the first "admin".
        frame += QByteArray("admin\0admin\0", 12);
        frame += char(0x5a);
        window.SLT_WaitReplyTimeoutMessage(frame);
        QCOMPARE(appMessages.size(), 1);
        // The expected text comes from the same dump function, so this line alone would not notice
        // missing masks. The next two checks look at the content itself.
        QCOMPARE(appMessages.first(), SMSG_CommunicationFail + "\r\n" + networkModuleDumpText(frame));
        QVERIFY(appMessages.first().contains("**"));
        QVERIFY(!appMessages.first().contains("61 64 6D 69 6E")); // "admin"

        // The same frame is sent through the echo path, as the debug console needs the masking
        // just as much as the message box does.
        window.SLT_UnifyUpdateSend(frame);
        QVERIFY(apptest::pageOf<Ui_Debug>(window)->sentText().contains("**"));
        QVERIFY(!apptest::pageOf<Ui_Debug>(window)->sentText().contains("61 64 6D 69 6E"));
    }

    // Peripheral IO-IN states with the given mask: a reply the recorder
    // names by its mask.
    static QByteArray ioFrame(quint8 mask)
    {
        // The mask ends up at index 7, after the seven fixed bytes, and the recorder reports it as
        // the second number of peripheralUpdate.
        QByteArray f = QByteArray::fromHex("7b7b3304008001");
        f.append(char(mask)).append(QByteArray::fromHex("007d7d"));
        return f;
    }
    // Builds the text the debug console should show: one line per frame, upper-case hex and the
    // reply's name, with no line break at the end.
    static QString dumps(const QList<QByteArray> &frames)
    {
        QStringList lines;
        for (const QByteArray &f : frames)
            lines << QString::fromLatin1(f.toHex(' ').toUpper()) + QStringLiteral("  [PeripheralPort]");
        return lines.join('\n');
    }

    // Frame 1 causes a nested drain while 2 and 3 are still waiting. If the outer drain had taken
    // the first three out as a batch and the inner one ran freely, the order would be 1, 4, 5, 2,
    // 3.
    void drainKeepsArrivalOrder()
    {
        Ui_Main window;
        struct Recorder : RecordingReplyTargets
        {
            std::function<void(quint8)> onUpdate;
            // The call is recorded before the hook runs, so frame 1 stands in the list ahead of
            // anything the nested drain may decode.
            void peripheralUpdate(quint8 group, quint8 mask) override
            {
                RecordingReplyTargets::peripheralUpdate(group, mask);
                onUpdate(mask);
            }
        } recorder;
        // The hook has to be set before the first drain, because calling an empty std::function
        // throws.
        recorder.onUpdate = [&](quint8 mask) {
            if (mask == 1) {
                // A box opened while decoding lets newer frames arrive and
                // the drain run again; they must wait behind "two", "three".
                queueBytes(serialPortQueues, TransportQueues::List::Receive, ioFrame(4));
                queueBytes(serialPortQueues, TransportQueues::List::Receive, ioFrame(5));
                apptest::replyPumpOf(window).drain();
            }
        };
        apptest::replyDecoderOf(window).setPages(recorder);
        acting.become(LinkState::Serial);
        serialPortQueues.open();
        for (quint8 mask : {1, 2, 3})
            queueBytes(serialPortQueues, TransportQueues::List::Receive, ioFrame(mask));
        apptest::replyPumpOf(window).drain();
        QCOMPARE(recorder.calls, (QStringList{"peripheralUpdate(1,1)", "peripheralUpdate(1,2)", "peripheralUpdate(1,3)",
                                              "peripheralUpdate(1,4)", "peripheralUpdate(1,5)"}));
        // The console must follow the same order and show each frame once, including the two that
        // came in during decoding.
        QCOMPARE(apptest::pageOf<Ui_Debug>(window)->receivedText(),
                 dumps({ioFrame(1), ioFrame(2), ioFrame(3), ioFrame(4), ioFrame(5)}));
    }

    void drainDropsFramesOfALinkThatWentDown()
    {
        Ui_Main window;
        struct Recorder : RecordingReplyTargets
        {
            Ui_Main *window = nullptr;
            // The disconnect comes from within the decoding of frame 1. The running drain has to
            // notice it before going on to frame 2.
            void peripheralUpdate(quint8 group, quint8 mask) override
            {
                RecordingReplyTargets::peripheralUpdate(group, mask);
                if (mask == 1)
                    window->SLT_AutoTriggerDisconnect();
            }
        } recorder;
        recorder.window = &window;
        apptest::replyDecoderOf(window).setPages(recorder);
        acting.become(LinkState::Tcp);
        tcpClientQueues.open();
        for (quint8 mask : {1, 2, 3})
            queueBytes(tcpClientQueues, TransportQueues::List::Receive, ioFrame(mask));
        apptest::replyPumpOf(window).drain();
        // Frames 2 and 3 were queued before the link went down, but they belong to the ended
        // connection and must not reach the pages.
        QCOMPARE(recorder.calls, QStringList{"peripheralUpdate(1,1)"});
        QCOMPARE(int(LinkStatus::state()), 0);
    }

    void drainWithoutLinkLeavesFrames()
    {
        Ui_Main window;
        RecordingReplyTargets recorder;
        apptest::replyDecoderOf(window).setPages(recorder);
        // The queue is open and filled while the link state is still None from init, so the pump
        // has no active link to read from. The frame must stay queued rather than be thrown away.
        serialPortQueues.open();
        queueBytes(serialPortQueues, TransportQueues::List::Receive, ioFrame(1));
        apptest::replyPumpOf(window).drain();
        QVERIFY(recorder.calls.isEmpty());
        QCOMPARE(serialPortQueues.receiveCount(), 1);
    }

    // What the debug console shows of module datagrams travelling through
    // the window: never the module login.
    void debugEchoMasksModuleLogin_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("received");
        QTest::addColumn<QString>("shown");
        QByteArray request = QByteArray::fromHex("ff1503001122334455");
        request += QByteArray("admin\0admin\0", 12);
        request += char(0x5a);
        // The filler byte 0x11 differs from the login bytes, so a mask that starts or ends one
        // byte off shows up in the text.
        QByteArray block(130, '\x11');
        // Twelve bytes are replaced by twelve, so the block keeps its 130 bytes. The login then
        // occupies indexes 37 to 48.
        block.replace(37, 12, QByteArray("admin\0admin\0", 12));
        QStringList blockText;
        for (int i = 0; i < 130; ++i)
            blockText << (i >= 37 && i < 49 ? QStringLiteral("**") : QStringLiteral("11"));
        // Nine plain bytes, twelve masked ones and the last byte plain again: 22 in all, the
        // length of the request.
        const QString requestText = QStringLiteral("FF 15 03 00 11 22 33 44 55 ** ** ** ** ** ** ** ** ** ** ** ** 5A");
        QTest::newRow("request sent") << request << false << requestText;
        QTest::newRow("request received") << request << true << requestText;
        QTest::newRow("parameter block received") << block << true << blockText.join(' ');
        // 36 bytes is the length of a search answer, which carries no login, so nothing may be
        // masked. trimmed takes off the blank that repeated leaves at the end.
        QTest::newRow("search answer received") << QByteArray(36, '\x22') << true
                                                << QStringLiteral("22 ").repeated(36).trimmed();
    }

    void debugEchoMasksModuleLogin()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, received);
        QFETCH(QString, shown);
        Ui_Main window;
        RecordingReplyTargets recorder;
        apptest::replyDecoderOf(window).setPages(recorder);
        // Received data goes through the UDP queue and the pump, sent data through the slot that
        // echoes it. Both directions must mask in the same way.
        if (received) {
            linktest::putReceived(udpQueues, datagram);
            linktest::decodeReceived(apptest::replyPumpOf(window));
        } else {
            window.SLT_UnifyUpdateSend(datagram);
        }
        const QString text = received ? apptest::pageOf<Ui_Debug>(window)->receivedText() : apptest::pageOf<Ui_Debug>(window)->sentText();
        QCOMPARE(text, shown);
        QVERIFY(!text.contains(QStringLiteral("61 64 6D 69 6E"))); // "admin"
    }

    void networkModuleDrain()
    {
        Ui_Main window;
        RecordingReplyTargets recorder;
        apptest::replyDecoderOf(window).setPages(recorder);
        // Two search answers, told apart by the module name.
        const QByteArray head = QByteArray::fromHex("ff24000000c0a80114001a2b3c4d5e2c010000");
        // The UDP link's queues are open from start-up on.
        linktest::putReceived(udpQueues, head + QByteArray("A") + QByteArray(16, '\0'));
        linktest::putReceived(udpQueues, head + QByteArray("B") + QByteArray(16, '\0'));
        // No link is active here, yet the answers are decoded: the module search works over UDP
        // without a connection to a device.
        linktest::decodeReceived(apptest::replyPumpOf(window));
        // The module search that both pages show, in arrival order.
        const QString a = "A,192.168.1.20,00-1A-2B-3C-4D-5E,300", b = "B,192.168.1.20,00-1A-2B-3C-4D-5E,300";
        QCOMPARE(recorder.calls, (QStringList{"moduleFound(" + a + ")", "moduleFound(" + b + ")"}));
    }
};

// As the windows are widgets, the generated main has to create a QApplication; QTEST_MAIN does so
// when Qt Widgets is in use.
QTEST_MAIN(tst_MainWindow)
#include "tst_main_window.moc"
