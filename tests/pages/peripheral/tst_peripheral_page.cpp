// The Peripheral page against the simulated switcher: I/O and relay reads
// and writes through the real reply decoder, single command lines with their
// exact frames, group sends with their order and the pauses the page asks
// for, loop sending that never spins or piles lines up, the note editor, and
// the command-line file export and import through the file dialogs.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

#include "tests/support/AppTestHome.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/RecordingReplyTargets.h"
#include "tests/support/SimDelivery.h"

#include "core/UiTexts.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "tests/support/QueuedCommand.h"
#include "pages/peripheral/Ui_Peripheral.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace sim;

namespace {

// Frames as the simulated switcher's own tables make them.
using sim::switcherFrame;

// The main window's forwarding of the peripheral calls, recording the rest.
class PeripheralTargets : public RecordingReplyTargets
{
public:
    // Must be set before the decoder runs, because both overrides below call through it without a
    // check.
    Ui_Peripheral *page = nullptr;
    // Records the call through the base class before passing it on, so a test can still ask the
    // base which calls came in. The page then queues its three reads.
    void readAllIoStates() override
    {
        RecordingReplyTargets::readAllIoStates();
        page->readAllIoStates();
    }
    // Same order as above: recorded first, then handed to the page, which sets its radio buttons
    // from the mask. The write test depends on both halves, comparing the recorded call as well as
    // the buttons.
    void peripheralUpdate(quint8 group, quint8 mask) override
    {
        RecordingReplyTargets::peripheralUpdate(group, mask);
        page->peripheralUpdate(group, mask);
    }
};

// Answers the next file dialog: types the path and presses Enter, or presses
// Escape when the path is empty. Polls, since the dialog runs its own loop.
class FileDialogAnswer : public QObject
{
public:
    // Create one before the click that opens the dialog: the click doesn't return until the dialog
    // closes, and this timer fires inside the dialog's own event loop. The tests keep each
    // instance in a small block, so its timer dies with it and can't answer a later dialog.
    explicit FileDialogAnswer(const QString &path) : path_(path)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // The active modal widget may still be missing or may be a message box. In that case
            // the timer just keeps running and looks again 20 ms later.
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before any key is sent, so one instance answers exactly one dialog.
            timer_.stop();
            title = dialog->windowTitle();
            if (path_.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            // This is the object name Qt gives the name field in its own widget dialog. A
            // platform's native dialog has no such child, so these tests depend on the Qt one
            // being used.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path_);
            QTest::keyClick(name, Qt::Key_Return);
        });
        timer_.start();
    }
    // Stays empty until a dialog was found, so a non-empty title also proves that the dialog
    // opened.
    QString title;

private:
    QString path_;
    QTimer timer_;
};

} // namespace

// The tests share the global client queues, the global device record and the acting link state.
// init() and cleanup() put all three back around each test function and each data row, so a test
// may leave any of them changed. Only the temporary directory lasts for the whole run.
class tst_PeripheralPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();

    void ioReadsShowTheReportedMasks_data();
    void ioReadsShowTheReportedMasks();
    void ioWritesSendTheChosenMask_data();
    void ioWritesSendTheChosenMask();
    void writeBeforeAnyReplySendsZero();
    void unlinkedQueuesNothing();
    void synchronisationReadsAllThree();

    void singleSendFrames_data();
    void singleSendFrames();
    void singleSendRefusesBadData_data();
    void singleSendRefusesBadData();
    void lineCountSelectorBuildsRows();
    void rowTextsFollowALanguageSwitch();

    void groupSendOrderAndPauses();
    void loopNeverSpinsAndNeverPilesUp();
    void loopOverNothingDoesNotRestart();
    void clearingLoopStopsAfterTheCurrentLine();
    void rebuildDuringGroupSendStopsIt();
    void noteEditor();

    void fileRoundTrip();
    void malformedFileRefused_data();
    void malformedFileRefused();
    void cancelledDialogsChangeNothing();

private:
    QList<QByteArray> deliver(Ui_Peripheral &page);
    QList<QueueNode> takeNodes();
    void identify(Ui_Peripheral &page);
    void setRows(Ui_Peripheral &page, int lines);
    template <typename T> T *child(Ui_Peripheral &page, const QString &name)
    {
        T *w = page.findChild<T *>(name);
        if (!w)
            qWarning("no widget %s", qPrintable(name));
        return w;
    }

    // Made anew by init(), so masks and serial lines that one test leaves in the model don't show
    // up in the next.
    std::unique_ptr<SimSwitcher> sim_;
    // Shared by all tests of the run: files written by one test are still there for the later
    // ones, so each test uses its own names or truncates.
    QTemporaryDir dir_;
};

// QtTest runs this before each test function and again before each of its data rows. The 8 inputs
// and 4 outputs chosen here are what the port counts 9 and 5 and the file value for "All" in the
// tests below are worked out from.
void tst_PeripheralPage::init()
{
    tcpClientQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    sim_ = std::make_unique<SimSwitcher>(SimDeviceModel::make(8, 4));
}

// Runs after a failed test too, so lines that an aborted test left in the queues aren't counted by
// the next one. The queues are drained while the link state is still the one the test used.
void tst_PeripheralPage::cleanup()
{
    takeNodes();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    sim_.reset();
}

// Empties the send queue and returns the nodes in the order they were taken. A second call
// therefore sees only what was queued since the first, which the group send and loop tests use to
// tell one expiry's frames from the next.
QList<QueueNode> tst_PeripheralPage::takeNodes()
{
    QList<QueueNode> out;
    QueueNode n;
    while (takeQueuedSwitcherCommand(n))
        out.append(n);
    return out;
}

// Every queued frame to the simulator, its answers through the decoder.
QList<QByteArray> tst_PeripheralPage::deliver(Ui_Peripheral &page)
{
    // The targets and the decoder live for this one call and are tied to the given page. Frames
    // that the page queues while an answer is being decoded are delivered in the same call, which
    // is why one identify command can return four sent frames.
    PeripheralTargets targets;
    targets.page = &page;
    ReplyDecoder decoder(targets);
    return simtest::deliverQueued(*sim_, decoder);
}

void tst_PeripheralPage::identify(Ui_Peripheral &page)
{
    cmdIdentifyDevice();
    deliver(page);
    QCOMPARE(record::deviceState.inputCount, 8u);
    QCOMPARE(record::deviceState.outputCount, 4u);
}

// Takes 1 to 9 lines and goes the way of a user picking from the list. Entry 0 stands for one
// line, so three lines are index 2. Setting a combo box's index from code doesn't emit
// activated(), so the page's slot is called by hand.
void tst_PeripheralPage::setRows(Ui_Peripheral &page, int lines)
{
    // Fills the list, which is empty on a new page. Without it the index set below would have
    // nothing to select.
    page.SLT_AutoAddCmdNum();
    auto *count = child<QComboBox>(page, "lineCountCombo");
    count->setCurrentIndex(lines - 1);
    page.SLT_SetCmdLineNum(lines - 1);
    QCOMPARE(page.lineCount(), lines);
}

void tst_PeripheralPage::ioReadsShowTheReportedMasks_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("mask");
    QTest::newRow("IO-IN 0x05") << "IO-IN" << 1 << 0x05;
    QTest::newRow("IO-OUT 0x0A") << "IO-OUT" << 2 << 0x0A;
    // Four lines exist, so of 0xFF only 0x0F counts: all four High buttons are expected and the
    // upper bits must not disturb them.
    QTest::newRow("Relay 0x0F, high bits ignored") << "Relay" << 3 << 0xFF;
    QTest::newRow("Relay 0x00") << "Relay" << 3 << 0x00;
}

void tst_PeripheralPage::ioReadsShowTheReportedMasks()
{
    QFETCH(QString, group);
    QFETCH(int, function);
    QFETCH(int, mask);
    // The nested conditional yields a reference to one of the three fields, so the assignment
    // writes straight into the simulator's model. The page learns of it only through the reply to
    // its read.
    sim_->editModel([&](SimDeviceModel &m) {
        (function == 1 ? m.ioInputs : function == 2 ? m.ioOutputs : m.relays) = quint8(mask);
    });
    Ui_Peripheral page;
    // Until a reply arrives, neither button of a pair is checked. This keeps "not known yet" apart
    // from "low".
    for (int k = 1; k <= 4; ++k) {
        QVERIFY(!child<QRadioButton>(page, group + "-High" + QString::number(k))->isChecked());
        QVERIFY(!child<QRadioButton>(page, group + "-Low" + QString::number(k))->isChecked());
    }
    child<QPushButton>(page, group + "-Read")->click();
    const QList<QByteArray> sent = deliver(page);
    // The explicit length 2 is needed because the first byte is zero and would otherwise end the
    // string. A read has 0x80 as its second byte and a zero in the mask's place, so reading the
    // relays is 00 80 03 00.
    QCOMPARE(sent, (QList<QByteArray>{switcherFrame(0x33, QByteArray("\x00\x80", 2).append(char(function)).append('\0'))}));
    for (int k = 1; k <= 4; ++k) {
        // For mask 0x05 this expects High1, Low2, High3 and Low4. Checking both buttons of each
        // pair shows that exactly one is set.
        const bool high = mask & (1 << (k - 1));
        QCOMPARE(child<QRadioButton>(page, group + "-High" + QString::number(k))->isChecked(), high);
        QCOMPARE(child<QRadioButton>(page, group + "-Low" + QString::number(k))->isChecked(), !high);
    }
}

// Only functions 2 and 3 are written here. The masks include all and none, so both ends of the
// four-bit range are covered.
void tst_PeripheralPage::ioWritesSendTheChosenMask_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("mask");
    QTest::newRow("IO-OUT 1 and 3") << "IO-OUT" << 2 << 0x05;
    QTest::newRow("IO-OUT all") << "IO-OUT" << 2 << 0x0F;
    QTest::newRow("Relay 2 and 4") << "Relay" << 3 << 0x0A;
    QTest::newRow("Relay none") << "Relay" << 3 << 0x00;
}

void tst_PeripheralPage::ioWritesSendTheChosenMask()
{
    QFETCH(QString, group);
    QFETCH(int, function);
    QFETCH(int, mask);
    Ui_Peripheral page;
    // A button is clicked in every pair, so the mask depends on the clicks alone. For 0x0A these
    // are Low1, High2, Low3 and High4.
    for (int k = 1; k <= 4; ++k) {
        const QString side = mask & (1 << (k - 1)) ? "-High" : "-Low";
        child<QRadioButton>(page, group + side + QString::number(k))->click();
    }
    // The device answers with another state: the buttons show the answer.
    sim_->editModel([](SimDeviceModel &m) { m.ioOutputs = m.relays = 0; });
    child<QPushButton>(page, group + "-Write")->click();
    // Taken by hand instead of through deliver(), because the descriptor has to be looked at
    // before the frame goes on.
    QList<QueueNode> nodes = takeNodes();
    QCOMPARE(nodes.size(), 1);
    // A write has zero as its second byte, where a read has 0x80, and carries the mask last:
    // IO-OUT 1 and 3 is 00 00 02 05.
    QCOMPARE(nodes.at(0).data, switcherFrame(0x33, QByteArray("\x00\x00", 2).append(char(function)).append(char(mask))));
    // I/O writes wait up to two seconds for their echo, unlike the serial command lines below,
    // which wait for none.
    QCOMPARE(nodes.at(0).descriptor.waitReply, quint8(1));
    QCOMPARE(nodes.at(0).descriptor.replyTimeoutMs, 2000u);
    // The write reaches the simulator, whose echo sets the buttons again.
    SimFrameSplitter splitter;
    const QVector<SimFrame> units = splitter.feed(nodes.at(0).data, 0);
    PeripheralTargets targets;
    targets.page = &page;
    ReplyDecoder decoder(targets);
    for (const QByteArray &answer : sim_->answer(units.at(0)))
        decoder.decodeDeviceReply(answer);
    // The model's masks were zeroed before the click, so a non-zero value here can only come from
    // the frame just fed in.
    QCOMPARE(int(function == 2 ? sim_->model().ioOutputs : sim_->model().relays), mask);
    // The list must hold this one call, for example "peripheralUpdate(2,5)", so a doubled or
    // missing echo fails too.
    QCOMPARE(targets.named("peripheralUpdate"), QStringList{QString("peripheralUpdate(%1,%2)").arg(function).arg(mask)});
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(child<QRadioButton>(page, group + "-High" + QString::number(k))->isChecked(), bool(mask & (1 << (k - 1))));
}

// With no button checked in any pair, no High bit is set and the mask byte is 0. The write still
// goes out rather than being refused.
void tst_PeripheralPage::writeBeforeAnyReplySendsZero()
{
    Ui_Peripheral page;
    child<QPushButton>(page, "Relay-Write")->click();
    QCOMPARE(deliver(page), (QList<QByteArray>{switcherFrame(0x33, QByteArray::fromHex("00000300"))}));
}

// The line gets valid text first, so a refusal can only be due to the link and not to empty data.
// The rows are also built while linked, and the link is dropped only afterwards.
void tst_PeripheralPage::unlinkedQueuesNothing()
{
    Ui_Peripheral page;
    setRows(page, 1);
    child<QLineEdit>(page, "Peripheral-CmdLine0")->setText("abc");
    acting.become(LinkState::None);
    // Each button says that a link is needed, and queues nothing.
    for (const char *name : {"IO-IN-Read", "IO-OUT-Read", "IO-OUT-Write", "Relay-Read", "Relay-Write",
                             "Peripheral-SingleSend0", "Peripheral-GroupSend0"}) {
        // A new driver for each button, so the count starts from zero and each click has to raise
        // exactly one box. The answer is queued ahead of the click that raises the box.
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(page, name)->click();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
        QCOMPARE(boxes.unexpectedCount(), 0);
    }
    // Back to the state in which the other tests take their nodes, so that the empty result below
    // is read under the same conditions as theirs.
    acting.become(LinkState::Tcp);
    QVERIFY(takeNodes().isEmpty());
}

// Only the identify command is queued by the test. While its answer is decoded the targets forward
// readAllIoStates() to the page, which queues the three reads, and deliver() sends those as well.
void tst_PeripheralPage::synchronisationReadsAllThree()
{
    Ui_Peripheral page;
    cmdIdentifyDevice();
    const QList<QByteArray> sent = deliver(page);
    // The identify frame itself is skipped. The reads must follow in the order inputs, outputs,
    // relays.
    QCOMPARE(sent.mid(1), (QList<QByteArray>{switcherFrame(0x33, QByteArray::fromHex("00800100")),
                                             switcherFrame(0x33, QByteArray::fromHex("00800200")),
                                             switcherFrame(0x33, QByteArray::fromHex("00800300"))}));
    // The simulator's IO inputs (0x05) are shown.
    QVERIFY(child<QRadioButton>(page, "IO-IN-High1")->isChecked());
    QVERIFY(child<QRadioButton>(page, "IO-IN-Low2")->isChecked());
}

// The port column is the index in the port list, not a port number: index 2 is output 3, and the
// last index is "All", sent as 0xFF. The expected payload is port byte, type byte, a zero, the
// baud index and then the text's bytes. A peripheral line has no port, so its -1 is never used.
void tst_PeripheralPage::singleSendFrames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("payload");
    // The field holds a backslash and an r as two characters, which go out as one carriage return:
    // 4 leading bytes and 7 of text make 11.
    QTest::newRow("peripheral, 115200, text") << 0 << -1 << 4 << false << "PWR ON\\r"
                                              << QByteArray("\x00\x00\x00\x04PWR ON\r", 11);
    // Entry 8 is the ninth and last of the input list, hence 0xFF. The blank between the hex pairs
    // isn't sent.
    QTest::newRow("input All, hex") << 1 << 8 << 0 << true << "7B 7B" << QByteArray("\xFF\x41\x00\x00\x7B\x7B", 6);
    QTest::newRow("output 3, 38400") << 2 << 2 << 2 << false << "x" << QByteArray("\x02\x02\x00\x02x", 5);
    QTest::newRow("input 8") << 1 << 7 << 1 << true << "0102" << QByteArray("\x07\x41\x00\x01\x01\x02", 6);
    // The longest text a line takes: 250 bytes after the 4 leading ones give 254. One more is
    // refused in the next test.
    QTest::newRow("250 bytes, LEN 254") << 0 << -1 << 4 << false << QString(250, 'A')
                                        << QByteArray("\x00\x00\x00\x04", 4).append(QByteArray(250, 'A'));
}

// Works on the second of two rows, so a handler that always read the first row would send the
// wrong line and fail.
void tst_PeripheralPage::singleSendFrames()
{
    QFETCH(int, type);
    QFETCH(int, port);
    QFETCH(int, baud);
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(QByteArray, payload);
    Ui_Peripheral page;
    identify(page);
    setRows(page, 2);
    auto *typeCombo = child<QComboBox>(page, "Peripheral-Peripheral1");
    typeCombo->setCurrentIndex(type);
    // Stands in for the user's choice, since setCurrentIndex() alone doesn't emit activated(). The
    // port list checked below has to match the new type by then.
    QMetaObject::invokeMethod(typeCombo, "activated", Q_ARG(int, type));
    auto *portCombo = child<QComboBox>(page, "Peripheral-Port1");
    QCOMPARE(portCombo->isEnabled(), type != 0);
    // Nine is 8 inputs plus "All", five is 4 outputs plus "All"; a peripheral line gets an empty,
    // disabled list.
    QCOMPARE(portCombo->count(), type == 0 ? 0 : type == 1 ? 9 : 5);
    if (type != 0) {
        QCOMPARE(portCombo->itemText(portCombo->count() - 1), S_All);
        portCombo->setCurrentIndex(port);
    }
    child<QComboBox>(page, "Peripheral-Baudrate1")->setCurrentIndex(baud);
    child<QCheckBox>(page, "Peripheral-HEX1")->setChecked(hex);
    child<QLineEdit>(page, "Peripheral-CmdLine1")->setText(text);
    child<QPushButton>(page, "Peripheral-SingleSend1")->click();
    const QList<QueueNode> nodes = takeNodes();
    QCOMPARE(nodes.size(), 1);
    QCOMPARE(nodes.at(0).data, switcherFrame(0x33, payload));
    // Command lines wait for no reply and ask the queue for no gap. The pauses of a group send
    // come from the page's timer instead.
    QCOMPARE(nodes.at(0).descriptor.waitReply, quint8(0));
    QCOMPARE(nodes.at(0).descriptor.gapMs, 0u);
    // The simulator records the line as the switcher would take it.
    SimFrameSplitter splitter;
    sim_->answer(splitter.feed(nodes.at(0).data, 0).at(0));
    QCOMPARE(sim_->model().serialLines.size(), 1);
    // The model keeps the line from the baud byte on, so the port byte, the type byte and the zero
    // are cut from the payload before comparing.
    QCOMPARE(sim_->model().serialLines.at(0).data, payload.mid(3));
}

// Each row breaks one rule: some data must be there, hex digits must come in pairs, and the
// converted data may be at most 250 bytes. Only the last gives the overflow message.
void tst_PeripheralPage::singleSendRefusesBadData_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << false << "" << SMSG_Error_DataFormatError;
    QTest::newRow("lone hex digit") << true << "7B 7" << SMSG_Error_DataFormatError;
    QTest::newRow("251 bytes") << false << QString(251, 'A') << SMSG_Error_DataOverflow;
}

// A refused line has to do two things: name the reason in exactly one box, and leave the queue
// empty. The link is up here, so the "connect first" box can't be the one shown.
void tst_PeripheralPage::singleSendRefusesBadData()
{
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Ui_Peripheral page;
    setRows(page, 1);
    child<QCheckBox>(page, "Peripheral-HEX0")->setChecked(hex);
    child<QLineEdit>(page, "Peripheral-CmdLine0")->setText(text);
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    child<QPushButton>(page, "Peripheral-SingleSend0")->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().at(0).text, message);
    QVERIFY(takeNodes().isEmpty());
}

void tst_PeripheralPage::lineCountSelectorBuildsRows()
{
    Ui_Peripheral page;
    QCOMPARE(page.lineCount(), 0);
    auto *count = child<QComboBox>(page, "lineCountCombo");
    QCOMPARE(count->count(), 0);
    setRows(page, 3);
    QCOMPARE(count->count(), 9);
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend2")->text(), S_Note + "3");
    QCOMPARE(child<QLineEdit>(page, "Peripheral-Order2")->text(), QString("3"));
    QCOMPARE(child<QLineEdit>(page, "Peripheral-Delay2")->text(), QString("1000"));
    QCOMPARE(child<QComboBox>(page, "Peripheral-Baudrate2")->currentText(), QString("115200"));
    QVERIFY(child<QPushButton>(page, "Peripheral-GroupSend0"));
    // Opening the list again keeps the count shown.
    page.SLT_AutoAddCmdNum();
    QCOMPARE(count->currentIndex(), 2);
    setRows(page, 1);
    // Uses findChild() directly because the widget is meant to be gone; child() would print a
    // warning.
    QVERIFY(!page.findChild<QPushButton *>("Peripheral-SingleSend2"));
}

// Rows made before a language switch take the new column heads, Edit, group
// Send and peripheral-type texts (the chosen type stays); the Send buttons
// keep the notes.
void tst_PeripheralPage::rowTextsFollowALanguageSwitch()
{
    // One row gets a note of its own and the other keeps the default, so both kinds of Send button
    // text are covered.
    Ui_Peripheral page;
    setRows(page, 2);
    child<QPushButton>(page, "Peripheral-SingleSend1")->setText("Projector");
    child<QComboBox>(page, "Peripheral-Peripheral1")->setCurrentIndex(2);
    // These texts are globals shared by the whole program, so the old values are kept to be put
    // back below.
    const QString oldCmdLine = S_CmdLine, oldDelay = S_Delay, oldEdit = S_Edit, oldSend = S_Send,
                  oldType = ScomboBox_Peripheral[2];
    S_Send = QString::fromUtf8("发送");
    S_CmdLine = QString::fromUtf8("命令行");
    S_Delay = QString::fromUtf8("延时");
    S_Edit = QString::fromUtf8("编辑");
    ScomboBox_Peripheral[2] = QString::fromUtf8("输出");
    page.applyLanguageTexts(false, true);
    QStringList labels;
    for (QLabel *label : page.findChildren<QLabel *>())
        labels << label->text();
    // Put back before the first check: a failing QCOMPARE returns at once and would leave the
    // changed texts to every later test. The page keeps what it was given, as nothing applies the
    // texts again.
    S_CmdLine = oldCmdLine;
    S_Delay = oldDelay;
    S_Edit = oldEdit;
    S_Send = oldSend;
    ScomboBox_Peripheral[2] = oldType;
    QCOMPARE(child<QPushButton>(page, "Peripheral-GroupSend0")->text(), QString::fromUtf8("发送"));
    auto *type = child<QComboBox>(page, "Peripheral-Peripheral1");
    QCOMPARE(type->currentIndex(), 2);
    QCOMPARE(type->currentText(), QString::fromUtf8("输出"));
    QVERIFY2(labels.contains(QString::fromUtf8("命令行")), qPrintable(labels.join('|')));
    // The delay column's head is the translated word with the unit added, so the bare word
    // wouldn't be found.
    QVERIFY(labels.contains(QString::fromUtf8("延时(ms)")));
    QVERIFY(!labels.contains(oldCmdLine));
    for (int row = 0; row < 2; ++row)
        QCOMPARE(child<QPushButton>(page, QString("Peripheral-Edit%1").arg(row))->text(), QString::fromUtf8("编辑"));
    // The note text itself isn't switched here, so a default note still reads the same as before.
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend0")->text(), S_Note + "1");
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend1")->text(), QString("Projector"));
}

// Lines 1..3 with Orders 2, 1, 2 go out as 2, 1, 3; each pause is the line's
// Delay, never below one link cycle. The pauses are read from the page's
// timer right after each expiry.
void tst_PeripheralPage::groupSendOrderAndPauses()
{
    Ui_Peripheral page;
    setRows(page, 4);
    const char *orders[] = {"2", "1", "2", "0"};
    const char *delays[] = {"0", "120", "60", "10"};
    for (int i = 0; i < 4; ++i) {
        child<QLineEdit>(page, QString("Peripheral-CmdLine%1").arg(i))->setText(QString("L%1").arg(i + 1));
        child<QLineEdit>(page, QString("Peripheral-Order%1").arg(i))->setText(orders[i]);
        child<QLineEdit>(page, QString("Peripheral-Delay%1").arg(i))->setText(delays[i]);
    }
    auto *timer = child<QTimer>(page, "groupSendTimer");
    QStringList steps;
    // Qt calls slots in the order they were connected, and the page made its connection first.
    // Every expiry adds one step to the list, so the first line is seen to go out at an expiry too
    // and not inside the click.
    QObject::connect(timer, &QTimer::timeout, this, [&] {
        // Runs after the page's own slot: what it sent and the pause it set.
        QStringList flat;
        // The flat Send button marks the line that was sent last. Collecting all flat buttons
        // shows that the mark moves on and never stays on two lines.
        for (int i = 0; i < 4; ++i)
            if (child<QPushButton>(page, QString("Peripheral-SingleSend%1").arg(i))->isFlat())
                flat << QString::number(i + 1);
        QString sent;
        for (const QueueNode &n : takeNodes()) {
            // The text starts 8 bytes into the frame, after the frame's head and the four bytes
            // that lead the payload, so two bytes give "L1", "L2" or "L3".
            sent += QString::fromLatin1(n.data.mid(8, 2));
            QCOMPARE(n.descriptor.gapMs, 0u);
            QCOMPARE(n.descriptor.waitReply, quint8(0));
        }
        steps << QString("%1 pause %2 flat %3").arg(sent.isEmpty() ? "-" : sent)
                     .arg(timer->isActive() ? QString::number(timer->interval()) : "stopped")
                     .arg(flat.join(','));
    });
    child<QPushButton>(page, "Peripheral-GroupSend0")->click();
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(steps, (QStringList{"L2 pause 120 flat 2", "L1 pause 50 flat 1", "L3 pause 60 flat 3",
                                 "- pause stopped flat "}));
}

// Nobody takes the send list here: the loop waits a link cycle at a time
// instead of queueing more lines, and goes on once the list is taken.
void tst_PeripheralPage::loopNeverSpinsAndNeverPilesUp()
{
    // Both delays are "0", the fastest a user can ask for, which makes a missing lower limit show
    // up as a spinning timer.
    Ui_Peripheral page;
    setRows(page, 2);
    for (int i = 0; i < 2; ++i) {
        child<QLineEdit>(page, QString("Peripheral-CmdLine%1").arg(i))->setText(QString("L%1").arg(i + 1));
        child<QLineEdit>(page, QString("Peripheral-Delay%1").arg(i))->setText("0");
    }
    auto *timer = child<QTimer>(page, "groupSendTimer");
    int expiries = 0;
    QObject::connect(timer, &QTimer::timeout, this, [&] { ++expiries; });
    auto *loop = child<QCheckBox>(page, "loopSend");
    // Ticking the box starts the sending by itself; the group Send button isn't used.
    loop->click();
    QVERIFY(loop->isChecked());
    QTRY_VERIFY(expiries >= 6);
    // After at least six expiries still only the first line is queued. The others found it waiting
    // and added nothing, and the timer stayed at its 50 ms step.
    QCOMPARE(tcpClientQueues.sendCount(), 1);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 50);
    // Taken: the loop goes on, one line per expiry, in order, around again.
    QStringList sent;
    // The lambda is called again on each poll, so it collects as it goes and may end with more
    // than five lines; that's why only the first five are compared. The outer brackets keep the
    // commas inside it from being taken as macro arguments.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        for (const QueueNode &n : takeNodes())
            sent << QString::fromLatin1(n.data.mid(8, 2));
        return sent.size() >= 5;
    }()), 5000);
    QCOMPARE(sent.mid(0, 5), (QStringList{"L1", "L2", "L1", "L2", "L1"}));
    loop->click();
    // Clearing the tick doesn't stop the timer at once, so the test waits for the expiry that ends
    // the loop and then discards what was still sent.
    QTRY_VERIFY(!timer->isActive());
    takeNodes();
}

void tst_PeripheralPage::loopOverNothingDoesNotRestart()
{
    Ui_Peripheral page;
    setRows(page, 2);
    for (int i = 0; i < 2; ++i)
        child<QLineEdit>(page, QString("Peripheral-Order%1").arg(i))->setText("0");
    child<QLineEdit>(page, "Peripheral-CmdLine0")->setText("x");
    auto *timer = child<QTimer>(page, "groupSendTimer");
    int expiries = 0;
    QObject::connect(timer, &QTimer::timeout, this, [&] { ++expiries; });
    child<QCheckBox>(page, "loopSend")->click();
    // The one expiry is the step that finds nothing to send and ends the run.
    QTRY_COMPARE(expiries, 1);
    // Long enough for two 50 ms link cycles, so a restart would show up as a second expiry.
    QTest::qWait(100);
    QCOMPARE(expiries, 1);
    QVERIFY(!timer->isActive());
    QVERIFY(takeNodes().isEmpty());
    // Not running, so not ticked.
    QVERIFY(!child<QCheckBox>(page, "loopSend")->isChecked());
}

void tst_PeripheralPage::clearingLoopStopsAfterTheCurrentLine()
{
    Ui_Peripheral page;
    setRows(page, 3);
    for (int i = 0; i < 3; ++i)
        child<QLineEdit>(page, QString("Peripheral-CmdLine%1").arg(i))->setText(QString("L%1").arg(i + 1));
    auto *timer = child<QTimer>(page, "groupSendTimer");
    auto *loop = child<QCheckBox>(page, "loopSend");
    loop->click();
    QTRY_COMPARE(tcpClientQueues.sendCount(), 1); // line 1 sent; its 1000 ms delay runs
    QVERIFY(child<QPushButton>(page, "Peripheral-SingleSend0")->isFlat());
    // Clears the tick again. The timer must stay active, because the current line still gets its
    // full pause before the run ends.
    loop->click();
    QVERIFY(timer->isActive());
    takeNodes();
    timer->setInterval(0); // the rest of the delay: nothing new happens after it
    timer->start();
    QTRY_VERIFY(!timer->isActive());
    QVERIFY(takeNodes().isEmpty());
    QVERIFY(!child<QPushButton>(page, "Peripheral-SingleSend0")->isFlat());
}

void tst_PeripheralPage::rebuildDuringGroupSendStopsIt()
{
    // The rows being sent from disappear in the rebuild, so the run has to end with it and not at
    // the next expiry.
    Ui_Peripheral page;
    setRows(page, 3);
    for (int i = 0; i < 3; ++i)
        child<QLineEdit>(page, QString("Peripheral-CmdLine%1").arg(i))->setText("x");
    auto *timer = child<QTimer>(page, "groupSendTimer");
    child<QPushButton>(page, "Peripheral-GroupSend0")->click();
    QTRY_COMPARE(tcpClientQueues.sendCount(), 1);
    setRows(page, 1);
    QVERIFY(!timer->isActive());
    QTest::qWait(60);
    // The line that was queued before the rebuild isn't withdrawn, and no other has joined it.
    QCOMPARE(takeNodes().size(), 1);
}

// Follows the editor through its three ways of closing: Return takes the text over as the row's
// note, Escape drops it, and a rebuild of the rows closes it. Until the page is shown the checks
// use isHidden(), since a child of a window that isn't shown never counts as visible.
void tst_PeripheralPage::noteEditor()
{
    Ui_Peripheral page;
    setRows(page, 2);
    auto *note = child<QLineEdit>(page, "noteEdit");
    QVERIFY(note->isHidden());
    child<QPushButton>(page, "Peripheral-Edit1")->click();
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(), S_Note + "2");
    QCOMPARE(note->toolTip(), STIPS_EnterKeyFinishInputAndClose);
    note->setText(QString::fromUtf8("Projector \u00e9"));
    QTest::keyClick(note, Qt::Key_Return);
    QVERIFY(note->isHidden());
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend1")->text(), QString::fromUtf8("Projector \u00e9"));
    // Escape closes it and keeps the note (a key reaches the field it has
    // the focus of a shown window).
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    child<QPushButton>(page, "Peripheral-Edit0")->click();
    // The field must hold the focus before Escape is sent, or the key wouldn't reach it.
    QTRY_VERIFY(note->hasFocus());
    note->setText("dropped");
    QTest::keyClick(note, Qt::Key_Escape);
    QVERIFY(note->isHidden());
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend0")->text(), S_Note + "1");
    // A rebuild while it is open closes it.
    child<QPushButton>(page, "Peripheral-Edit1")->click();
    setRows(page, 1);
    QVERIFY(note->isHidden());
}

void tst_PeripheralPage::fileRoundTrip()
{
    Ui_Peripheral page;
    identify(page);
    setRows(page, 2);
    auto *type1 = child<QComboBox>(page, "Peripheral-Peripheral1");
    type1->setCurrentIndex(2);
    QMetaObject::invokeMethod(type1, "activated", Q_ARG(int, 2));
    child<QComboBox>(page, "Peripheral-Port1")->setCurrentIndex(4); // "All"
    child<QComboBox>(page, "Peripheral-Baudrate1")->setCurrentIndex(1);
    child<QCheckBox>(page, "Peripheral-HEX1")->setChecked(true);
    // The text has an equals sign of its own, so a reader must split at the first one only. The
    // backslash and r stay two characters in the file and don't break the line.
    child<QLineEdit>(page, "Peripheral-CmdLine0")->setText("A=B \\r");
    child<QLineEdit>(page, "Peripheral-CmdLine1")->setText("7B 7B");
    child<QPushButton>(page, "Peripheral-SingleSend0")->setText(QString::fromUtf8("Beamer \u4e2d"));
    // Order and delay are saved as typed: "07" doesn't become "7", and "x1" survives although it's
    // no usable delay.
    child<QLineEdit>(page, "Peripheral-Order1")->setText("07");
    child<QLineEdit>(page, "Peripheral-Delay1")->setText("x1");

    const QString path = dir_.filePath("lines.txt");
    {
        FileDialogAnswer answer(path);
        child<QPushButton>(page, "exportButton")->click();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Types and baud rates are written from 1, so list index 0 becomes 1 and index 4 becomes 5.
    // Port 0 belongs to a line without a port.
    QVERIFY(bytes.startsWith("CmdLineNum=2\r\n>>---CmdLine:1\r\nPeripheral=1\r\nPort=0\r\nBaudrate=5\r\n"));
    QVERIFY(bytes.contains("Peripheral=3\r\nPort=5\r\nBaudrate=2\r\nHEX=1\r\nCmdLine=7B 7B\r\n"));
    QVERIFY(bytes.contains(QString::fromUtf8("SingleSend=Beamer \u4e2d\r\n").toUtf8()));
    // One count line, then nine lines for each of the two commands (a separator and eight values):
    // 1 + 2 * 9 = 19. The equal count of plain line feeds shows that none stands without its
    // carriage return.
    QCOMPARE(bytes.count("\r\n"), 19);
    QCOMPARE(bytes.count('\n'), 19);
    // A name typed without a suffix is saved with the filter's, so that the
    // Import dialog, which lists "*.txt" only, shows it.
    {
        FileDialogAnswer answer(dir_.filePath("cmds1"));
        child<QPushButton>(page, "exportButton")->click();
    }
    QVERIFY(!QFileInfo::exists(dir_.filePath("cmds1")));
    QFile suffixed(dir_.filePath("cmds1.txt"));
    QVERIFY(suffixed.open(QIODevice::ReadOnly));
    // The second export must match the first byte for byte, so exporting doesn't alter the rows.
    QCOMPARE(suffixed.readAll(), bytes);

    // Five rows instead of two: the import has to lower the count as well as overwrite the values.
    setRows(page, 5); // defaults everywhere
    {
        FileDialogAnswer answer(path);
        child<QPushButton>(page, "importButton")->click();
        QCOMPARE(answer.title, QString("Select user command file"));
    }
    QCOMPARE(page.lineCount(), 2);
    // The count list follows the file too, not just the rows: two lines are index 1.
    QCOMPARE(child<QComboBox>(page, "lineCountCombo")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(page, "Peripheral-Peripheral1")->currentIndex(), 2);
    QCOMPARE(child<QComboBox>(page, "Peripheral-Port1")->currentText(), S_All);
    QCOMPARE(child<QComboBox>(page, "Peripheral-Baudrate1")->currentText(), QString("19200"));
    QVERIFY(child<QCheckBox>(page, "Peripheral-HEX1")->isChecked());
    QVERIFY(!child<QCheckBox>(page, "Peripheral-HEX0")->isChecked());
    QCOMPARE(child<QLineEdit>(page, "Peripheral-CmdLine0")->text(), QString("A=B \\r"));
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend0")->text(), QString::fromUtf8("Beamer \u4e2d"));
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend1")->text(), S_Note + "2");
    QCOMPARE(child<QLineEdit>(page, "Peripheral-Order1")->text(), QString("07"));
    QCOMPARE(child<QLineEdit>(page, "Peripheral-Delay1")->text(), QString("x1"));

    // Imported with LF line ends, the same.
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n");
    const QString lfPath = dir_.filePath("lf.txt");
    QFile lfFile(lfPath);
    QVERIFY(lfFile.open(QIODevice::WriteOnly));
    lfFile.write(lf);
    // Closed first, so that the bytes are on disk when the page opens the file.
    lfFile.close();
    setRows(page, 1);
    {
        FileDialogAnswer answer(lfPath);
        child<QPushButton>(page, "importButton")->click();
    }
    QCOMPARE(page.lineCount(), 2);
    QCOMPARE(child<QPushButton>(page, "Peripheral-SingleSend0")->text(), QString::fromUtf8("Beamer \u4e2d"));
}

// The message column tells two kinds of refusal apart: a file with values that don't fit brings up
// the error box, while one with fewer than two values is ignored without a word.
void tst_PeripheralPage::malformedFileRefused_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("message");
    // One command's eight values, all in range. Each row below changes or repeats it so that a
    // single rule is broken.
    const QByteArray block = "Peripheral=1\r\nPort=0\r\nBaudrate=5\r\nHEX=0\r\nCmdLine=a\r\nSingleSend=n\r\nOrder=1\r\nDelay=5\r\n";
    QTest::newRow("count 2, one block") << QByteArray("CmdLineNum=2\r\n" + block) << true;
    QTest::newRow("count 10") << QByteArray("CmdLineNum=10\r\n" + block.repeated(10)) << true;
    QTest::newRow("baud 6") << QByteArray("CmdLineNum=1\r\n" + QByteArray(block).replace("Baudrate=5", "Baudrate=6")) << true;
    // With 8 inputs, "All" is written as 9, so 10 is the first input port value that means
    // nothing.
    QTest::newRow("input port beyond All") << QByteArray("CmdLineNum=1\r\n" + QByteArray(block).replace("Peripheral=1\r\nPort=0", "Peripheral=2\r\nPort=10")) << true;
    QTest::newRow("one value only") << QByteArray("CmdLineNum=1\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// The third row gets the text "kept" before the import. Finding it and the count of three
// afterwards shows that the whole file is checked before any row is touched.
void tst_PeripheralPage::malformedFileRefused()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, message);
    Ui_Peripheral page;
    identify(page);
    setRows(page, 3);
    child<QLineEdit>(page, "Peripheral-CmdLine2")->setText("kept");
    const QString path = dir_.filePath("bad.txt");
    QFile file(path);
    // Every data row writes to the same path in the shared directory, so the file is truncated
    // first.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.close();
    MessageBoxDriver boxes;
    // An answer is queued only when a box is expected; the count below then also catches a box in
    // the silent cases.
    if (message)
        boxes.queueAnswer(MessageBoxDriver::Ok);
    {
        FileDialogAnswer answer(path);
        child<QPushButton>(page, "importButton")->click();
    }
    QCOMPARE(boxes.boxes().size(), message ? 1 : 0);
    if (message)
        QCOMPARE(boxes.boxes().at(0).text, SMSG_FileDataError);
    QCOMPARE(page.lineCount(), 3);
    QCOMPARE(child<QLineEdit>(page, "Peripheral-CmdLine2")->text(), QString("kept"));
}

// An empty path makes the helper press Escape. The import must then leave the two rows as they
// are.
void tst_PeripheralPage::cancelledDialogsChangeNothing()
{
    Ui_Peripheral page;
    setRows(page, 2);
    {
        FileDialogAnswer answer{QString()};
        child<QPushButton>(page, "importButton")->click();
    }
    QCOMPARE(page.lineCount(), 2);
    {
        FileDialogAnswer answer{QString()};
        child<QPushButton>(page, "exportButton")->click();
        // Shows that the export dialog really came up, since otherwise there would have been
        // nothing to cancel.
        QVERIFY(!answer.title.isEmpty());
    }
    QVERIFY(QDir(dir_.path()).entryList(QDir::Files).filter("cancel").isEmpty());
}

// Creates the QApplication that the widgets, dialogs and timers above need.
QTEST_MAIN(tst_PeripheralPage)
#include "tst_peripheral_page.moc"
