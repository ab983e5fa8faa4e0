// The further output settings dialog, opened from the Signal Config page
// against the simulated switcher: what it reads when it opens and how the
// answers show, the exact frame of every control, the user resolution
// fields' bounds, the rotation and test-pattern lists by board kind, the
// output mode rules (AUTO refused, USER resolution, the wall's exclusion
// only towards multiview) and the keys of a desktop dialog.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SignalTestKit.h"

#include "core/UiTexts.h"
#include "pages/matrix/Ui_More.h"
#include "tests/support/MessageBoxDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace signaltest;
using sim::SimDeviceModel;
using sim::SimSwitcher;

namespace {

// Outputs 0..7 on a multiview board (kind 1), 8..15 of kind 2; output 4's
// format is AUTO, output 0's USER.
SimDeviceModel multiviewModel(quint8 kind = 1)
{
    // Both arguments are counts of 16; the dialog lists that many output ports and backup inputs.
    // Outputs are numbered from 0 here and in the frames, but from 1 in the dialog, so output 4
    // shows as "5".
    SimDeviceModel m = SimDeviceModel::make(16, 16);
    m.setBoardKinds({}, {kind, kind, kind, kind, kind, kind, kind, kind, 2, 2, 2, 2, 2, 2, 2, 2});
    m.outputPorts[0].formatIndex = 21;
    m.outputPorts[4].formatIndex = 22;
    m.allBind = 1;
    m.ir = 1;
    // An index into the rotation list of the output's board kind, not an angle. On kinds 1, 4 and
    // 9 the list is 0, 180, H-Mirror, V-Mirror, so 2 shows as "H-Mirror".
    m.outputPorts[0].rotation = 2;
    m.outputPorts[0].userWidth = 1280;
    m.outputPorts[0].userHeight = 720;
    return m;
}

} // namespace

// Drives the dialog through its widgets and compares the frames that end up in the send queue. A
// test syncs the page with the simulated device, opens the dialog by the page's button, lets
// deliver() carry the queued frames to the device and its answers back, then operates a control
// and drains the queue with takeFrames(). Both calls empty the queue, so each comparison sees only
// what was queued since the last one.
class tst_MoreDialog : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();

    void opensAndShowsTheDevice();
    void withoutAMultiviewBoard();
    void eachControlQueuesItsFrame_data();
    void eachControlQueuesItsFrame();
    void userResolutionBounds();
    void listsByBoardKind_data();
    void listsByBoardKind();
    void autoRefusesMultiview_data();
    void autoRefusesMultiview();
    void userResolutionFollowsTheMode();
    void multiviewTakesTheGroupOutOfTheWall();
    void keysOfADesktopDialog();

private:
    Ui_More *open(const SimDeviceModel &model);

    SimSwitcher device;
    RecordingReplyTargets others;
    std::unique_ptr<Ui_SignalConfig> page;
    // Guarded because the dialog deletes itself on close. The pointer then turns null, which
    // cleanup() and the Escape check depend on.
    QPointer<Ui_More> dialog;
};

void tst_MoreDialog::init()
{
    // Link, queues and device record are shared by all tests, so they are put into a known state
    // first; the page is built last and starts from that state.
    tcpClientQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    page = std::make_unique<Ui_SignalConfig>();
}

void tst_MoreDialog::cleanup()
{
    // The dialog outlives its page, so it has to be deleted on its own. The pointer is null when a
    // test closed the dialog or never opened it, and deleting null does nothing.
    delete dialog.data();
    page.reset();
    // Drops frames a test left queued, so that they don't turn up in the next one.
    takeFrames();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

// Synchronises with the device, opens the dialog from the page's button and
// answers what it reads.
Ui_More *tst_MoreDialog::open(const SimDeviceModel &model)
{
    // The sync comes before the click because the dialog fills its lists and chooses its reads by
    // the board kinds known at that moment.
    syncWith(*page, device, model, others);
    page->findChild<QPushButton *>("moreButton")->click();
    // The click hands back no pointer, so the dialog is looked up among the top-level windows. If
    // none was created the result stays null and the caller's QVERIFY fails.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *more = qobject_cast<Ui_More *>(w))
            dialog = more;
    }
    // The dialog's opening reads are still queued here. A caller either counts them with
    // takeFrames() or has them answered with deliver().
    return dialog.data();
}

void tst_MoreDialog::opensAndShowsTheDevice()
{
    syncWith(*page, device, multiviewModel(), others);
    page->findChild<QPushButton *>("moreButton")->click();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *more = qobject_cast<Ui_More *>(w))
            dialog = more;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog->size(), QSize(382, 504 + 48));
    const QList<QByteArray> reads = deliver(*page, device, others);
    // Order counts as well as content. In the second byte the top bit marks a read: 0xF0 reads
    // what 0x70 sets, 0xA0 what 0x20 sets, and 0x80 stands against 0x00 for the port commands. The
    // 0x49 reads differ in their third byte, which picks the switch; the last three ask about
    // output 0, the port chosen at opening.
    const QList<QByteArray> expected = {
        frame(0x49, bytes({0, 0xF0, 1, 0})), frame(0x49, bytes({0, 0xF0, 2, 0})),
        frame(0x49, bytes({0, 0xA0, 4, 0})), frame(0x49, bytes({0, 0xF0, 6, 0})),
        frame(0xBA, bytes({0, 0x80, 0})), frame(0xA4, bytes({0, 0x80, 0, 0, 0, 0})),
        frame(0xA1, bytes({0, 0x80, 0})),
    };
    QCOMPARE(reads, expected);

    // The state of each switch shows as the flat button of its pair.
    const struct { const char *on, *off; bool state; } pairs[] = {
        {"allBindOn", "allBindOff", true}, {"reportOn", "reportOff", false},
        {"irOn", "irOff", true}, {"nAdd1On", "nAdd1Off", false},
    };
    // Flat means active: exactly one button of each pair is flat. All bind and IR are on in the
    // model, report and N+1 are left at their default.
    for (const auto &p : pairs) {
        QCOMPARE(dialog->findChild<QPushButton *>(p.on)->isFlat(), p.state);
        QCOMPARE(dialog->findChild<QPushButton *>(p.off)->isFlat(), !p.state);
    }
    QCOMPARE(dialog->findChild<QComboBox *>("rotateBox")->currentText(), QString("H-Mirror"));
    QCOMPARE(dialog->findChild<QLineEdit *>("widthEdit")->text(), QString("1280"));
    QCOMPARE(dialog->findChild<QLineEdit *>("heightEdit")->text(), QString("720"));
    // Multiview works on groups of four outputs and the box lists the first of each. Outputs 0 to
    // 7 are on a multiview board, giving outputs 0 and 4, shown as 1 and 5; the kind 2 outputs add
    // nothing.
    QCOMPARE(entries(dialog->findChild<QComboBox *>("mvPortBox")), (QStringList{"1", "5"}));
    QCOMPARE(entries(dialog->findChild<QComboBox *>("modeBox")), (QStringList{"Normal", "Multiview"}));
    QCOMPARE(dialog->findChild<QComboBox *>("modeBox")->currentIndex(), 0);
    QCOMPARE(dialog->findChild<QComboBox *>("portBox")->count(), 16);
    QCOMPARE(dialog->findChild<QComboBox *>("backupBox")->count(), 16);
    QCOMPARE(entries(dialog->findChild<QComboBox *>("inputNoSignalBox")),
             (QStringList{"Black Screen", "Blue Screen", "Close Output"}));

    // A switch written elsewhere: its answer moves the flat button.
    cmdSetReport(1);
    // The buttons follow the device's answer to the write, so the frame has to be delivered before
    // they are checked.
    deliver(*page, device, others);
    QVERIFY(dialog->findChild<QPushButton *>("reportOn")->isFlat());
    QVERIFY(!dialog->findChild<QPushButton *>("reportOff")->isFlat());
    // The page going away leaves the dialog open.
    page.reset();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
}

void tst_MoreDialog::withoutAMultiviewBoard()
{
    // No board kinds are set, so no output belongs to a multiview board.
    QVERIFY(open(SimDeviceModel::make(16, 16)));
    QCOMPARE(takeFrames().size(), 6); // no output-mode read
    auto *mvPort = dialog->findChild<QComboBox *>("mvPortBox");
    auto *mode = dialog->findChild<QComboBox *>("modeBox");
    QCOMPARE(mvPort->count(), 0);
    QCOMPARE(mode->count(), 0);
    QVERIFY(!mvPort->isEnabled());
    QVERIFY(!mode->isEnabled());
    // A disabled box can't be operated, so the slots are called directly: even then they must
    // queue nothing.
    dialog->SLT_Output_OutputMode(1);
    dialog->SLT_Output_MVPort(0);
    QCOMPARE(takeFrames(), QList<QByteArray>{});
}

void tst_MoreDialog::eachControlQueuesItsFrame_data()
{
    // Each row names a widget, the entry to choose in it and the frames that must follow. The
    // expected port bytes rest on multiviewModel() and on port 0 being chosen at opening.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("index"); // -1: a click
    QTest::addColumn<QList<QByteArray>>("frames");
    using L = QList<QByteArray>;
    QTest::newRow("all bind on") << "allBindOn" << -1 << L{frame(0x49, bytes({0, 0x70, 1, 1}))};
    QTest::newRow("all bind off") << "allBindOff" << -1 << L{frame(0x49, bytes({0, 0x70, 1, 0}))};
    QTest::newRow("report on") << "reportOn" << -1 << L{frame(0x49, bytes({0, 0x70, 2, 1}))};
    QTest::newRow("report off") << "reportOff" << -1 << L{frame(0x49, bytes({0, 0x70, 2, 0}))};
    QTest::newRow("IR on") << "irOn" << -1 << L{frame(0x49, bytes({0, 0x20, 4, 1}))};
    QTest::newRow("IR off") << "irOff" << -1 << L{frame(0x49, bytes({0, 0x20, 4, 0}))};
    QTest::newRow("N+1 on") << "nAdd1On" << -1 << L{frame(0x49, bytes({0, 0x70, 6, 1}))};
    QTest::newRow("N+1 off") << "nAdd1Off" << -1 << L{frame(0x49, bytes({0, 0x70, 6, 0}))};
    QTest::newRow("N+1 backup input") << "backupBox" << 3 << L{frame(0xBE, bytes({3}))};
    // Both no-signal settings share command 0xD7; the second byte tells them apart, 0x40 for
    // inputs and 0x00 for outputs.
    QTest::newRow("input no signal") << "inputNoSignalBox" << 2 << L{frame(0xD7, bytes({0xFF, 0x40, 2}))};
    QTest::newRow("output no signal") << "outputNoSignalBox" << 1 << L{frame(0xD7, bytes({0xFF, 0x00, 1}))};
    QTest::newRow("output port reads its rotation") << "portBox" << 9 << L{frame(0xBA, bytes({9, 0x80, 0}))};
    QTest::newRow("rotation") << "rotateBox" << 3 << L{frame(0xBA, bytes({0, 0x00, 3}))};
    // Entry 0 is "Off" and goes out as 0, 0. Any other entry n goes out as 1 and n - 1, so entry 3
    // gives 1, 2 and entry 16 gives 1, 15.
    QTest::newRow("test pattern 3") << "patternBox" << 3 << L{frame(0xD8, bytes({0, 1, 2}))};
    QTest::newRow("test pattern off") << "patternBox" << 0 << L{frame(0xD8, bytes({0, 0, 0}))};
    QTest::newRow("test pattern 16") << "patternBox" << 16 << L{frame(0xD8, bytes({0, 1, 15}))};
    QTest::newRow("resolution port") << "resPortBox" << 2 << L{frame(0xA4, bytes({2, 0x80, 0, 0, 0, 0}))};
    QTest::newRow("resolution read") << "readRes" << -1 << L{frame(0xA4, bytes({0, 0x80, 0, 0, 0, 0}))};
    // Width and height go high byte first: 1280 is 0x0500 and 720 is 0x02D0. The values are those
    // the device answered with at opening, not typed ones.
    QTest::newRow("resolution write") << "writeRes" << -1 << L{frame(0xA4, bytes({0, 0x00, 0x05, 0x00, 0x02, 0xD0}))};
    // The port byte is the group's first output, not the entry's index: entry 1 is the group shown
    // as "5", which is output 4.
    QTest::newRow("multiview port") << "mvPortBox" << 1 << L{frame(0xA1, bytes({4, 0x80, 0}))};
    QTest::newRow("multiview mode") << "modeBox" << 1 << L{frame(0xA1, bytes({0, 0x00, 1}))};
    QTest::newRow("normal mode") << "modeBox" << 0 << L{frame(0xA1, bytes({0, 0x00, 0}))};
}

void tst_MoreDialog::eachControlQueuesItsFrame()
{
    QFETCH(QString, widget);
    QFETCH(int, index);
    QFETCH(QList<QByteArray>, frames);
    QVERIFY(open(multiviewModel()));
    // Answers the opening reads, which fills the fields and empties the queue, so that only the
    // control's own frame remains to compare.
    deliver(*page, device, others);
    QVERIFY(operate(dialog->findChild<QWidget *>(widget), index));
    QCOMPARE(takeFrames(), frames);
}

void tst_MoreDialog::userResolutionBounds()
{
    QVERIFY(open(multiviewModel()));
    deliver(*page, device, others);
    auto *width = dialog->findChild<QLineEdit *>("widthEdit");
    auto *height = dialog->findChild<QLineEdit *>("heightEdit");
    auto *write = dialog->findChild<QPushButton *>("writeRes");
    width->clear();
    // Typed key by key, since the field's input checks act on keys; the fifth digit is dropped.
    QTest::keyClicks(width, "38401");
    QCOMPARE(width->text(), QString("3840")); // four digits at most
    height->clear();
    QTest::keyClicks(height, "x-1 ");
    QCOMPARE(height->text(), QString("1")); // digits only
    height->clear();
    // The width is still 3840, which is 0x0F00.
    write->click();
    // An empty height is written as 0.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xA4, bytes({0, 0x00, 0x0F, 0x00, 0x00, 0x00}))});
    // The largest value four digits allow, 0x270F, is sent as it stands; the dialog sets no lower
    // limit of its own.
    width->setText("9999");
    height->setText("9999");
    write->click();
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xA4, bytes({0, 0x00, 0x27, 0x0F, 0x27, 0x0F}))});
    // The answer of another output leaves the fields alone.
    cmdReadOutputResolution(3);
    // Output 0 is still the chosen one, so an answer for output 3 must not overwrite what the user
    // has entered.
    deliver(*page, device, others);
    QCOMPARE(width->text(), QString("9999"));
    // Output 2's answer shows once it is the chosen one.
    choose(dialog->findChild<QComboBox *>("resPortBox"), 2);
    deliver(*page, device, others);
    QCOMPARE(width->text(), QString("1920"));
    QCOMPARE(height->text(), QString("1080"));
}

void tst_MoreDialog::listsByBoardKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("rotations");
    QTest::addColumn<int>("patterns"); // entries after "Off"; -1 an empty, disabled box
    // The kind is also the number of the output chosen, because the test gives output n kind n. An
    // empty rotation text means an empty, disabled box.
    QTest::newRow("kind 0") << 0 << "0|90|180" << 8;
    QTest::newRow("kind 2") << 2 << "0|90|180" << 8;
    QTest::newRow("kind 1") << 1 << "0|180|H-Mirror|V-Mirror" << 16;
    QTest::newRow("kind 4") << 4 << "0|180|H-Mirror|V-Mirror" << 16;
    QTest::newRow("kind 9") << 9 << "0|180|H-Mirror|V-Mirror" << 16;
    QTest::newRow("kind 5") << 5 << "" << 16;
    QTest::newRow("kind 14") << 14 << "" << 16;
    QTest::newRow("kind 15") << 15 << "" << -1;
}

void tst_MoreDialog::listsByBoardKind()
{
    QFETCH(int, kind);
    QFETCH(QString, rotations);
    QFETCH(int, patterns);
    // Output n of the device is of kind n.
    SimDeviceModel m = SimDeviceModel::make(16, 16);
    QVector<quint8> kinds;
    for (int o = 0; o < 16; ++o)
        kinds << quint8(o);
    m.setBoardKinds({}, kinds);
    QVERIFY(open(m));
    deliver(*page, device, others);
    auto *rotate = dialog->findChild<QComboBox *>("rotateBox");
    auto *pattern = dialog->findChild<QComboBox *>("patternBox");
    choose(dialog->findChild<QComboBox *>("portBox"), kind);
    // Choosing a port reads its rotation even on kinds whose rotation list is empty. Taking the
    // frame here also clears the queue for the pattern check below.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xBA, bytes({quint32(kind), 0x80, 0}))});
    QCOMPARE(entries(rotate).join('|'), rotations);
    QCOMPARE(rotate->isEnabled(), !rotations.isEmpty());
    if (patterns < 0) {
        QCOMPARE(pattern->count(), 0);
        QVERIFY(!pattern->isEnabled());
        return;
    }
    QVERIFY(pattern->isEnabled());
    // One more than the patterns, for the "Off" entry in front.
    QCOMPARE(pattern->count(), patterns + 1);
    QCOMPARE(pattern->itemText(0), S_OnOff[1]);
    QCOMPARE(pattern->itemText(patterns), QString::number(patterns));
    choose(pattern, 3);
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xD8, bytes({quint32(kind), 1, 2}))});
}

void tst_MoreDialog::autoRefusesMultiview_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("kind 1") << 1;
    QTest::newRow("kind 4") << 4;
    QTest::newRow("kind 9") << 9;
}

void tst_MoreDialog::autoRefusesMultiview()
{
    QFETCH(int, kind);
    // Only outputs 0 to 7 take this kind, so the group of output 4 is on the board under test.
    QVERIFY(open(multiviewModel(quint8(kind))));
    deliver(*page, device, others);
    auto *mvPort = dialog->findChild<QComboBox *>("mvPortBox");
    auto *mode = dialog->findChild<QComboBox *>("modeBox");
    choose(mvPort, 1); // output 5: its group's first output is AUTO
    deliver(*page, device, others);
    QSignalSpy judge(page.get(), &Ui_SignalConfig::SGL_JudgeMutex_MVAndSplicing);
    MessageBoxDriver driver;
    // Queued before the choice because the message box opens, and must be answered, while choose()
    // is still running.
    driver.queueAnswer(MessageBoxDriver::Ok);
    choose(mode, 1);
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().at(0).text, SMSG_AUTOResIsOnlyNormalMode);
    // The refusal puts the box back to Normal, so it doesn't show a mode the device never got.
    QCOMPARE(mode->currentIndex(), 0);
    QCOMPARE(takeFrames(), QList<QByteArray>{});
    QCOMPARE(judge.count(), 0);
    // Normal is sent as it is; leaving multiview takes nothing out of the wall.
    choose(mode, 0);
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xA1, bytes({4, 0x00, 0}))});
    QCOMPARE(judge.count(), 0);
    QCOMPARE(driver.unexpectedCount(), 0);
}

void tst_MoreDialog::userResolutionFollowsTheMode()
{
    QVERIFY(open(multiviewModel()));
    deliver(*page, device, others);
    auto *group = dialog->findChild<QGroupBox *>("resolutionGroup");
    auto *mode = dialog->findChild<QComboBox *>("modeBox");
    QVERIFY(group->isEnabled());
    choose(mode, 1); // output 1's group: USER
    // The group is disabled by the choice itself, before the device has answered, and the answer
    // must not enable it again.
    QVERIFY(!group->isEnabled());
    deliver(*page, device, others);
    QVERIFY(!group->isEnabled());
    choose(mode, 0);
    QVERIFY(group->isEnabled());
    deliver(*page, device, others);
    // The device answering multiview (written elsewhere) disables it again.
    cmdSetOutputMode(0, 1);
    deliver(*page, device, others);
    // This time nobody touched the box: the answer for the chosen port moves it and disables the
    // group.
    QCOMPARE(mode->currentIndex(), 1);
    QVERIFY(!group->isEnabled());
}

void tst_MoreDialog::multiviewTakesTheGroupOutOfTheWall()
{
    QVERIFY(open(multiviewModel()));
    // Changes only the local record, not the simulated device. With AUTO left there, the choice of
    // multiview below would be refused with a message box.
    record::deviceState.outputPortStates[4].formatIndex = 10; // no longer AUTO
    deliver(*page, device, others);
    QSignalSpy judge(page.get(), &Ui_SignalConfig::SGL_JudgeMutex_MVAndSplicing);
    QList<int> order;
    // Runs on each signal while the choice is being handled. A mode frame queued too early would
    // be found here, which proves that the wall is told first.
    connect(page.get(), &Ui_SignalConfig::SGL_JudgeMutex_MVAndSplicing, this, [&order](uint port) {
        order << int(port);
        QCOMPARE(takeFrames().size(), 0); // before the mode command
    });
    choose(dialog->findChild<QComboBox *>("mvPortBox"), 1);
    // Answers the read that choosing the port has queued; left in the queue, it would fail the
    // check inside the handler.
    deliver(*page, device, others);
    choose(dialog->findChild<QComboBox *>("modeBox"), 1);
    // One signal for each output of the group, from its first output 4 up to 7, though the mode
    // command itself goes out once, for output 4.
    QCOMPARE(order, (QList<int>{4, 5, 6, 7}));
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xA1, bytes({4, 0x00, 1}))});
}

// Enter in a size field writes it and leaves the dialog open; Tab walks the
// controls without the title bar's close button; Escape closes the dialog.
void tst_MoreDialog::keysOfADesktopDialog()
{
    QVERIFY(open(multiviewModel()));
    deliver(*page, device, others);
    // Focus and key handling need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    dialog->activateWindow();
    auto *height = dialog->findChild<QLineEdit *>("heightEdit");
    height->setFocus();
    height->setText("1200");
    QTest::keyClick(height, Qt::Key_Return);
    // The whole size is written, not just the edited field: width 1280 from the device (0x0500)
    // and the new height 1200 (0x04B0).
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0xA4, bytes({0, 0x00, 0x05, 0x00, 0x04, 0xB0}))});
    QVERIFY(dialog->isVisible());
    // Enter on a list box does not close the dialog either.
    auto *rotate = dialog->findChild<QComboBox *>("rotateBox");
    rotate->setFocus();
    QTest::keyClick(rotate, Qt::Key_Enter);
    // The pointer is tested first, since a dialog that had closed might already be deleted.
    QVERIFY(dialog && dialog->isVisible());

    QWidget *close = dialog->findChild<QWidget *>("TitleBarClose");
    QVERIFY(close);
    QCOMPARE(close->focusPolicy(), Qt::NoFocus);
    dialog->findChild<QPushButton *>("allBindOn")->setFocus();
    QSet<QWidget *> visited;
    // Each Tab goes to whichever widget has the focus now. The two checks after the loop show that
    // the focus really travelled, so that avoiding the close button isn't just standing still.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QVERIFY(dialog->focusWidget() != close);
        visited.insert(dialog->focusWidget());
    }
    QVERIFY(visited.contains(dialog->findChild<QLineEdit *>("widthEdit")));
    QVERIFY(visited.contains(dialog->findChild<QComboBox *>("modeBox")));

    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    // Deletion on close is deferred to the event loop, so the check has to wait for it.
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(takeFrames(), QList<QByteArray>{}); // closing sends nothing
}

QTEST_MAIN(tst_MoreDialog)
#include "tst_more_dialog.moc"
