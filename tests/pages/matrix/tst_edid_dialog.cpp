// The EDID dialog against the simulated switcher: a whole read and its
// saved file, a write landing byte for byte in the device, the file checks
// of Load, the mode lists by board kind, the transfer after a disconnect,
// and the keys of the dialog.
//
// The dialogs are opened by the real Matrix page, which relays the reply
// decoder's EDID reports to them. Every frame queued on the active link is
// handed to the simulator and its answers go through the real decoder.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

#include "tests/support/AppTestHome.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SimDelivery.h"

#include "core/Conversions.h"
#include "core/FixedTexts.h"
#include "core/UiTexts.h"
#include "link/decode/ReplyDecoder.h"
#include "link/files/EdidFile.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "tests/support/QueuedCommand.h"
#include "pages/matrix/EdidDialogModel.h"
#include "pages/matrix/Ui_Edid.h"
#include "pages/matrix/Ui_Matrix.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace sim;

namespace {

// A display's 256 bytes: header, a base block and one extension, both
// summing to 0, every other byte taken from the seed.
QByteArray fixtureEdid(quint8 seed, quint8 extensions = 1, bool goodSecondSum = true)
{
    QByteArray b(256, '\0');
    const char header[8] = {0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0};
    memcpy(b.data(), header, 8);
    for (int i = 8; i < 255; ++i)
        b[i] = char((i * 13 + seed) & 0xFF);
    b[126] = char(extensions);
    for (int from : {0, 128}) {
        quint8 sum = 0;
        for (int i = from; i < from + 127; ++i)
            sum = quint8(sum + quint8(b[i]));
        b[from + 127] = char(quint8(256 - sum));
    }
    if (!goodSecondSum)
        b[255] = char(quint8(b[255]) + 1);
    return b;
}

QByteArray bytesOf(const EdidImage &image) { return serialiseEdidFile(image); }

template <class T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

} // namespace

class tst_EdidDialog : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modeListsByBoardKind_data();
    void modeListsByBoardKind();
    void hexTextIntoImage_data();
    void hexTextIntoImage();
    void modeChoiceAndReply();
    void boardWithoutModes();
    void fullReadEqualsSavedFile();
    void writeLandsByteExact();
    void writeKeepsItsBytesInFlight();
    void loadFileTable_data();
    void loadFileTable();
    void readReplyOffOffsetStops();
    void disconnectMidTransferThenNewTransfer();
    void failedSaveIsReported();
    void keysOfTheDialog();

private:
    void syncWith(const SimDeviceModel &model);
    // Hands queued frames to the simulator one at a time and their answers to
    // the decoder, until nothing is queued or limit frames went.
    QList<QByteArray> pump(int limit = 1000);
    Ui_Edid *openDialog();
    // A device of 4 x 4 ports synchronised, a dialog opened and its mode
    // read answered.
    Ui_Edid *openSynced(const SimDeviceModel &model = SimDeviceModel::make(4, 4));

    QTemporaryDir home_;
    std::unique_ptr<SimSwitcher> sim_;
    std::unique_ptr<Ui_Matrix> page_;
    std::unique_ptr<ReplyDecoder> decoder_;
};

void tst_EdidDialog::initTestCase()
{
    QVERIFY(apptest::makeRuntimeHome(home_));
    // The copy holds files only; the program's tree holds the folder.
    QVERIFY(QDir().mkpath(home_.path() + QStringLiteral("/UserDefaultEDID")));
}

void tst_EdidDialog::init()
{
    tcpClientQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    record::linkWentDown();
    sim_ = std::make_unique<SimSwitcher>();
    page_ = std::make_unique<Ui_Matrix>();
    ReplyPages pages;
    pages.matrix = page_.get();
    decoder_ = std::make_unique<ReplyDecoder>(pages);
}

void tst_EdidDialog::cleanup()
{
    QList<QPointer<QWidget>> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Ui_Edid *>(w))
            dialogs.append(w);
    for (const QPointer<QWidget> &w : dialogs)
        delete w.data();
    simtest::takeQueuedFrames();
    decoder_.reset();
    page_.reset();
    sim_.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    record::linkWentDown();
}

void tst_EdidDialog::syncWith(const SimDeviceModel &model)
{
    sim_->setModel(model);
    record::resetDeviceState();
    cmdIdentifyDevice();
    pump();
}

QList<QByteArray> tst_EdidDialog::pump(int limit)
{
    QList<QByteArray> sent;
    QueueNode n;
    while (sent.size() < limit && takeQueuedSwitcherCommand(n)) {
        sent.append(n.data);
        decoder_->commandSent(n.data);
        SimFrameSplitter splitter;
        const QVector<SimFrame> units = splitter.feed(n.data, 0);
        if (units.size() != 1)
            continue;
        for (const QByteArray &answer : sim_->answer(units.at(0)))
            decoder_->decodeDeviceReply(answer);
    }
    return sent;
}

Ui_Edid *tst_EdidDialog::openDialog()
{
    QSet<QWidget *> before;
    for (QWidget *w : QApplication::topLevelWidgets())
        before.insert(w);
    page_->findChild<QPushButton *>(QStringLiteral("edidButton"))->click();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Ui_Edid *>(w); d && !before.contains(w))
            return d;
    return nullptr;
}

Ui_Edid *tst_EdidDialog::openSynced(const SimDeviceModel &model)
{
    syncWith(model);
    Ui_Edid *dialog = openDialog();
    pump();
    return dialog;
}

void tst_EdidDialog::modeListsByBoardKind_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    for (quint32 kind : {0u, 1u, 2u, 6u})
        QTest::addRow("kind %u", kind) << kind << 12 << "4K60" << "USER";
    for (quint32 kind : {4u, 5u, 7u})
        QTest::addRow("kind %u", kind) << kind << 10 << "1080P" << "USER";
    for (quint32 kind : {3u, 8u, 255u})
        QTest::addRow("kind %u", kind) << kind << 0 << "" << "";
}

void tst_EdidDialog::modeListsByBoardKind()
{
    QFETCH(quint32, kind);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const QStringList modes = edidModesOfBoard(kind);
    QCOMPARE(modes.size(), count);
    QCOMPARE(boardHasEdidMode(kind), count > 0);
    if (count) {
        QCOMPARE(modes.first(), first);
        QCOMPARE(modes.last(), last);
        QCOMPARE(modes.at(count - 10), QStringLiteral("1080P")); // the 4K list adds two ahead
    }
}

void tst_EdidDialog::hexTextIntoImage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<QByteArray>("head"); // the image's first bytes afterwards
    QTest::newRow("three bytes") << "00 FF 7A" << 3u << QByteArray::fromHex("00ff7a5555");
    QTest::newRow("count below the text") << "01 02 03" << 2u << QByteArray::fromHex("0102555555");
    QTest::newRow("count beyond the text") << "01 02" << 3u << QByteArray::fromHex("0102005555");
    QTest::newRow("not hexadecimal") << "0G 02" << 2u << QByteArray::fromHex("0002555555");
    QTest::newRow("lower case") << "ab cd" << 2u << QByteArray::fromHex("abcd555555");
    QTest::newRow("nothing") << "" << 0u << QByteArray::fromHex("5555555555");
}

void tst_EdidDialog::hexTextIntoImage()
{
    QFETCH(QString, text);
    QFETCH(quint32, count);
    QFETCH(QByteArray, head);
    EdidImage image;
    image.fill(0x55);
    takeHexText(image, text, count);
    QCOMPARE(bytesOf(image).left(head.size()), head);
    // A count past 256 stops at the image's end.
    EdidImage whole{};
    takeHexText(whole, toHexText(fixtureEdid(2)), 1000);
    QCOMPARE(bytesOf(whole), fixtureEdid(2));
    QCOMPARE(edidHexText(whole), toHexText(fixtureEdid(2)));
}

void tst_EdidDialog::modeChoiceAndReply()
{
    SimDeviceModel model = SimDeviceModel::make(4, 4);
    model.inputPorts[2].edidMode = 9;
    syncWith(model);
    record::inputPort(0).boardKind = 1;
    record::inputPort(2).boardKind = 4;
    Ui_Edid *dialog = openDialog();
    QVERIFY(dialog);
    auto *modes = child<QComboBox>(dialog, "modeCombo");
    // Opening lists input 1's modes and reads its mode.
    QCOMPARE(modes->count(), 12);
    QCOMPARE(pump(), QList<QByteArray>{buildReadInputEdidMode(0).frame});

    // Input 3 (board kind 4): ten modes from "1080P"; the device's mode 9
    // comes back through the decoder and the page and selects "USER".
    auto *inputs = child<QComboBox>(dialog, "inputCombo");
    QCOMPARE(inputs->count(), 4);
    inputs->setCurrentIndex(2);
    dialog->SLT_IN_EdidWritePort(2);
    QCOMPARE(modes->count(), 10);
    QCOMPARE(modes->itemText(0), QStringLiteral("1080P"));
    QCOMPARE(pump().size(), 1);
    QCOMPARE(modes->currentText(), QStringLiteral("USER"));

    // Choosing a mode sets it in the device.
    modes->setCurrentIndex(3);
    emit modes->activated(3);
    const QList<QByteArray> sent = pump();
    QCOMPARE(sent, QList<QByteArray>{buildSetInputEdidMode(2, 3).frame});
    QCOMPARE(sim_->model().inputPorts[2].edidMode, quint8(3));

    // A reply for another input leaves the shown mode alone.
    dialog->SLT_Update_InEdidMode(1, 0);
    QCOMPARE(modes->currentIndex(), 3);
}

void tst_EdidDialog::boardWithoutModes()
{
    syncWith(SimDeviceModel::make(4, 4));
    record::inputPort(0).boardKind = 3;
    Ui_Edid *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(child<QComboBox>(dialog, "modeCombo")->count(), 0);
    QVERIFY(pump().isEmpty());
}

void tst_EdidDialog::fullReadEqualsSavedFile()
{
    const QByteArray display = fixtureEdid(0x31);
    SimDeviceModel model = SimDeviceModel::make(4, 4);
    model.outputPorts[1].edid = display;
    syncWith(model);
    Ui_Edid *dialog = openDialog();
    QVERIFY(dialog);
    pump(); // the mode read of input 1
    child<QComboBox>(dialog, "outputCombo")->setCurrentIndex(1);
    auto *view = child<QTextEdit>(dialog, "hexView");

    child<QPushButton>(dialog, "readButton")->click();
    QVERIFY(record::edidReadBusy);
    // The view grows 16 bytes a reply: 47, 95, .. characters.
    QList<int> lengths;
    for (int chunk = 0; chunk < 16; ++chunk) {
        QCOMPARE(pump(1).size(), 1);
        lengths.append(view->toPlainText().size());
    }
    QVERIFY(pump().isEmpty());
    QCOMPARE(lengths.first(), 47);
    QCOMPARE(lengths.at(1), 95);
    QCOMPARE(lengths.last(), 767);
    QVERIFY(!record::edidReadBusy);
    QCOMPARE(view->toPlainText(), toHexText(display));
    QCOMPARE(bytesOf(dialog->image()), display);

    FileDialogDriver files;
    const QString path = home_.path() + QStringLiteral("/UserDefaultEDID/display.bin");
    files.queuePath(path);
    child<QPushButton>(dialog, "saveButton")->click();
    QCOMPARE(files.seen().size(), 1);
    QCOMPARE(files.seen().at(0).title, QStringLiteral("Save edid file"));
    QCOMPARE(files.seen().at(0).folder, QDir(home_.path() + QStringLiteral("/UserDefaultEDID")).absolutePath());
    QCOMPARE(files.seen().at(0).filters, QStringList{QStringLiteral("Bin File(*.bin)")});
    QCOMPARE(apptest::readAll(path), display);

    // A name typed without a suffix is saved with the filter's, so that the
    // Load dialog, which lists "*.bin" only, shows it.
    files.queuePath(QStringLiteral("out1"));
    child<QPushButton>(dialog, "saveButton")->click();
    QCOMPARE(files.seen().size(), 2);
    QCOMPARE(apptest::readAll(home_.path() + QStringLiteral("/UserDefaultEDID/out1.bin")), display);
    QVERIFY(!QFileInfo::exists(home_.path() + QStringLiteral("/UserDefaultEDID/out1")));
}

void tst_EdidDialog::writeLandsByteExact()
{
    const QByteArray image = fixtureEdid(0x5A);
    const QString path = home_.path() + QStringLiteral("/UserDefaultEDID/write.bin");
    QVERIFY(apptest::writeAll(path, image));
    Ui_Edid *dialog = openSynced();
    QVERIFY(dialog);
    FileDialogDriver files;
    files.queuePath(path);
    child<QPushButton>(dialog, "loadButton")->click();
    QCOMPARE(files.seen().size(), 1);
    QCOMPARE(files.seen().at(0).title, QStringLiteral("Select edid file"));
    QCOMPARE(child<QTextEdit>(dialog, "hexView")->toPlainText(), toHexText(image));

    child<QComboBox>(dialog, "inputCombo")->setCurrentIndex(2);
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    child<QPushButton>(dialog, "writeButton")->click();
    QVERIFY(record::edidWriteBusy);
    const QList<QByteArray> sent = pump();
    QCOMPARE(sent.size(), 16);
    for (int chunk = 0; chunk < 16; ++chunk) {
        QCOMPARE(quint8(sent.at(chunk).at(2)), quint8(0xB8));
        QCOMPARE(quint8(sent.at(chunk).at(4)), quint8(2));
        QCOMPARE(quint8(sent.at(chunk).at(5)), quint8(0x40));
        QCOMPARE(quint8(sent.at(chunk).at(6)), quint8(16 * chunk));
    }
    QCOMPARE(sim_->model().inputPorts[2].edid, image);
    QVERIFY(!record::edidWriteBusy);
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().at(0).text, QStringLiteral("EDID Write Success."));
}

void tst_EdidDialog::writeKeepsItsBytesInFlight()
{
    const QByteArray image = fixtureEdid(0x07);
    const QString path = home_.path() + QStringLiteral("/UserDefaultEDID/flight.bin");
    QVERIFY(apptest::writeAll(path, image));
    QVERIFY(apptest::writeAll(home_.path() + QStringLiteral("/UserDefaultEDID/other.bin"), fixtureEdid(0x44)));
    Ui_Edid *dialog = openSynced();
    QVERIFY(dialog);
    FileDialogDriver files;
    files.queuePath(path);
    child<QPushButton>(dialog, "loadButton")->click();
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    child<QPushButton>(dialog, "writeButton")->click();
    QCOMPARE(pump(4).size(), 4);

    // Half-way: Load is refused (no file dialog opens), a second dialog opens
    // with an empty image, and a read shown in the first dialog replaces its
    // image; none of it reaches the bytes being written.
    files.queuePath(home_.path() + QStringLiteral("/UserDefaultEDID/other.bin"));
    child<QPushButton>(dialog, "loadButton")->click();
    QCOMPARE(files.seen().size(), 1);
    QCOMPARE(files.pending(), 1);
    Ui_Edid *second = openDialog();
    QVERIFY(second);
    QCOMPARE(bytesOf(second->image()), QByteArray(256, '\0'));
    dialog->SLT_Update_OutEdid(0, toHexText(fixtureEdid(0x44)), 256);
    QCOMPARE(bytesOf(dialog->image()), fixtureEdid(0x44));
    // A write or read asked for while the transfer runs is ignored.
    child<QPushButton>(second, "readButton")->click();
    pump(1); // second's mode read or the next chunk
    pump();
    QCOMPARE(sim_->model().inputPorts[0].edid, image);
    QVERIFY(!record::edidWriteBusy);
    QVERIFY(!record::edidReadBusy);
}

void tst_EdidDialog::loadFileTable_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // empty: loaded
    QTest::addColumn<QByteArray>("image");
    const QByteArray empty(256, '\0');
    QTest::newRow("valid with extension") << fixtureEdid(1) << "" << fixtureEdid(1);
    QByteArray badHeader = fixtureEdid(2);
    badHeader[0] = 0x01;
    QTest::newRow("first byte 01") << badHeader << "this not is EDID File!" << empty;
    QByteArray badSum = fixtureEdid(3, 0);
    badSum[127] = char(quint8(badSum[127]) + 1);
    QTest::newRow("wrong byte 127") << badSum << "EDID check fail,please check your EDID file!" << empty;
    const QByteArray base = fixtureEdid(4, 0).left(128);
    QTest::newRow("128-byte base block") << base << "" << base + QByteArray(128, '\0');
    QTest::newRow("extension with a bad second sum")
        << fixtureEdid(5, 1, false) << "EDID check fail,please check your EDID file!" << empty;
    QTest::newRow("longer file: first 256 bytes") << fixtureEdid(6) + QByteArray(100, '\x55') << "" << fixtureEdid(6);
    QTest::newRow("empty file") << QByteArray() << "this not is EDID File!" << empty;
}

void tst_EdidDialog::loadFileTable()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QByteArray, image);
    const QString path = home_.path() + QStringLiteral("/UserDefaultEDID/table.bin");
    QVERIFY(apptest::writeAll(path, file));
    Ui_Edid *dialog = openSynced();
    QVERIFY(dialog);
    // A valid image shown first: a refused file empties view and image.
    dialog->SLT_Update_OutEdid(0, toHexText(fixtureEdid(9)), 256);
    FileDialogDriver files;
    files.queuePath(path);
    MessageBoxDriver boxes;
    if (!message.isEmpty())
        boxes.queueAnswer(MessageBoxDriver::Ok);
    child<QPushButton>(dialog, "loadButton")->click();
    QTRY_COMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(boxes.boxes().at(0).text, message);
    QCOMPARE(bytesOf(dialog->image()), image);
    QCOMPARE(child<QTextEdit>(dialog, "hexView")->toPlainText(), message.isEmpty() ? toHexText(image) : QString());

    // Write checks the image the same way before anything is sent.
    if (!message.isEmpty()) {
        boxes.queueAnswer(MessageBoxDriver::Ok);
        child<QPushButton>(dialog, "writeButton")->click();
        QTRY_COMPARE(boxes.boxes().size(), 2);
        QCOMPARE(boxes.boxes().at(1).text, QStringLiteral("this not is EDID File!"));
        QVERIFY(!record::edidWriteBusy);
        QVERIFY(pump().isEmpty());
    }
}

void tst_EdidDialog::readReplyOffOffsetStops()
{
    Ui_Edid *dialog = openSynced();
    QVERIFY(dialog);
    child<QPushButton>(dialog, "readButton")->click();
    QCOMPARE(pump(2).size(), 2);
    const QString shown = child<QTextEdit>(dialog, "hexView")->toPlainText();
    QCOMPARE(shown.size(), 95);
    // The device answers the third chunk with offset 8: the read ends there.
    QueueNode third;
    QVERIFY(takeQueuedSwitcherCommand(third));
    QByteArray reply = QByteArray::fromHex("7b7bb813008008") + QByteArray(16, '\x11');
    quint32 sum = 0;
    for (char c : reply)
        sum += quint8(c);
    reply.append(char((sum + 0x7D + 0x7D) & 0xFF)).append("\x7D\x7D", 2);
    decoder_->decodeDeviceReply(reply);
    QVERIFY(!record::edidReadBusy);
    QCOMPARE(child<QTextEdit>(dialog, "hexView")->toPlainText(), shown);
    QVERIFY(pump().isEmpty());
    // A new read starts at once, from offset 0.
    child<QPushButton>(dialog, "readButton")->click();
    const QList<QByteArray> again = pump();
    QCOMPARE(again.size(), 16);
    QCOMPARE(quint8(again.at(0).at(6)), quint8(0));
}

void tst_EdidDialog::disconnectMidTransferThenNewTransfer()
{
    const QByteArray display = fixtureEdid(0x66);
    SimDeviceModel model = SimDeviceModel::make(4, 4);
    model.outputPorts[0].edid = display;
    Ui_Edid *dialog = openSynced(model);
    QVERIFY(dialog);
    child<QPushButton>(dialog, "readButton")->click();
    QCOMPARE(pump(5).size(), 5);
    QVERIFY(record::edidReadBusy);
    // Write while the read runs: nothing is queued besides the read.
    dialog->SLT_Update_OutEdid(0, toHexText(display), 256);
    child<QPushButton>(dialog, "writeButton")->click();
    QVERIFY(!record::edidWriteBusy);

    // The link goes down as the connection page and the window report it:
    // the frames still queued go with it, and the transfer is over.
    QueueNode n;
    while (takeQueuedSwitcherCommand(n)) {
    }
    record::linkWentDown();
    decoder_->linkDown();
    QVERIFY(!record::edidReadBusy);

    // A new link to the same device: a whole read, then a write, both work.
    syncWith(model);
    child<QPushButton>(dialog, "readButton")->click();
    QCOMPARE(pump().size(), 16);
    QCOMPARE(bytesOf(dialog->image()), display);
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    child<QPushButton>(dialog, "writeButton")->click();
    QCOMPARE(pump().size(), 16);
    QCOMPARE(sim_->model().inputPorts[0].edid, display);
    QTRY_COMPARE(boxes.boxes().size(), 1);
}

void tst_EdidDialog::failedSaveIsReported()
{
    Ui_Edid *dialog = openSynced();
    QVERIFY(dialog);
    FileDialogDriver files;
    files.queuePath(home_.path() + QStringLiteral("/no/such/folder/x.bin"));
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    child<QPushButton>(dialog, "saveButton")->click();
    QCOMPARE(files.seen().size(), 1);
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(!boxes.boxes().at(0).unexpected);
    QVERIFY(!boxes.boxes().at(0).text.isEmpty());
    QVERIFY(!QFileInfo::exists(home_.path() + QStringLiteral("/no/such/folder/x.bin")));
}

void tst_EdidDialog::keysOfTheDialog()
{
    Ui_Edid *dialog = openSynced();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Tab walks the form in reading order.
    auto *outputs = child<QComboBox>(dialog, "outputCombo");
    outputs->setFocus();
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"readButton", "saveButton", "inputCombo", "modeCombo", "writeButton",
                                 "loadButton", "hexView"}));
    // Enter presses the focused button: Read starts.
    auto *read = child<QPushButton>(dialog, "readButton");
    read->setFocus();
    QTest::keyClick(read, Qt::Key_Return);
    QVERIFY(record::edidReadBusy);
    QCOMPARE(pump().size(), 16);
    QVERIFY(dialog->isVisible());
    // Enter in the hex view does nothing; Escape closes the dialog.
    auto *view = child<QTextEdit>(dialog, "hexView");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(pump().isEmpty());
    QPointer<Ui_Edid> closing(dialog);
    QTest::keyPress(view, Qt::Key_Escape); // closes on the press
    QTRY_VERIFY(closing.isNull());
}

QTEST_MAIN(tst_EdidDialog)
#include "tst_edid_dialog.moc"
