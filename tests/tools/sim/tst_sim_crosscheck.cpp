// The program's command builders against the simulated switcher: every frame
// a builder queues must be one well-formed frame to the simulator's own
// reading of the format, and every command that waits must get an answer
// that starts with the reply prefix its descriptor expects. The two sides
// are written apart, so a mistake in either shows up here.

#include "SimFrames.h"
#include "link/state/write/DeviceRecord.h"
#include "SimNetworkModule.h"
#include "SimSwitcher.h"

#include "link/transport/AudioSend.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/transport/ModuleExchange.h"
#include "link/protocol/NetworkModuleLogin.h"
#include "link/transport/QueuedCommand.h"
#include "link/transport/SwitcherSend.h"
#include "tests/support/SwitcherTestKit.h"

#include <QtTest>

#include <functional>
#include <vector>

using namespace sim;

using Builder = std::function<bool()>;
// QtTest keeps the cells of a data table by metatype, so a std::function can be a column only once
// its type is declared. The macro has to stand at global scope, outside any namespace, and ahead
// of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(Builder)

namespace {

// Puts the builders' shared records into a known state before a builder runs. The rows read these
// records when their lambda is called, not when the table is filled, so a test has to call this
// before build(). It also keeps one row from seeing the frames or settings that the row before it
// left behind.
void prepareState(linktest::ActingLink &acting)
{
    // The reset comes first so that the values below are the last ones written.
    switchertest::resetQueuesAndState(acting);
    // The 16s agree with the SimDeviceModel::make(16, 16) used by the tests of this class, so
    // builder and simulator work on devices of the same size.
    record::setDeviceCounts(16, 16, 16, 16, 30);
    // Both offsets lie on a 16-byte boundary inside the 256-byte buffer: 0x20 is byte 32 and 0x30
    // is byte 48. They differ, so the read row and the write row do not ask for the same place.
    record::edidReadOffset = 0x20;
    record::edidWriteOffset = 0x30;
    // Each byte holds its own index, 0x00 to 0xFF without a wrap. Data taken from offset 0x30
    // therefore starts 30 31 32, and a hex dump shows where it came from.
    for (int i = 0; i < 256; ++i)
        record::edidBuffer[i] = quint8(i);
    // The entry is held by reference, so the assignments change the shared record itself. First
    // output port 4 has to agree with addMultiviewCard(4) in buildersAgainstSimulator, and with
    // four windows the index 1 used by the rows is a window that exists.
    MultiviewRecord &mv = record::multiviewEntry(0);
    mv.cardType = 4;
    mv.firstOutputPort = 4;
    mv.windowCount = 4;
    record::deviceState.multiviewCount = 1;
    // Rows, columns and cell count have to fit together: 1 x 2 gives 2 cells. The wall rows of the
    // table pass 2 as a count or 1 as a cell index, and cells 0 and 1 are mapped to outputs 0 and
    // 1 just below.
    record::wallLayout.wallRows = 1;
    record::wallLayout.wallColumns = 2;
    record::wallLayout.wallCellCount = 2;
    record::wallCell(0).cellOutput = 0;
    record::wallCell(1).cellOutput = 1;
}

using switchertest::takeAll;

}  // namespace

// Passes frames from the program's send queues to the simulator by direct calls, with no socket or
// serial port between them. Switcher and audio frames are taken with takeAll and read by a
// SimFrameSplitter, module frames are taken from udpQueues and handed to SimNetworkModule. The
// tests that queue switcher or audio frames share one ActingLink, which prepareState resets, so
// they do not depend on the order in which they run.
class tst_SimCrosscheck : public QObject {
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    // QtTest pairs a slot with the slot of the same name plus _data. The data slot runs first and
    // fills the table, then the test slot runs once for each row. Renaming one of the two without
    // the other breaks the pair.
    void buildersAgainstSimulator_data();
    void buildersAgainstSimulator();
    void audioBuildersAgainstSimulator_data();
    void audioBuildersAgainstSimulator();
    void moduleBuildersAgainstSimulator_data();
    void moduleBuildersAgainstSimulator();
    void searchAnswerDecodes();
    void audioRoundTrip();
};

// Fills the table with calls that are still to be made: each lambda is stored here and runs later,
// in the test slot. Arguments such as record::edidReadOffset or
// record::multiviewEntry(0).windowCount are therefore read after prepareState has set them.
void tst_SimCrosscheck::buildersAgainstSimulator_data()
{
    QTest::addColumn<Builder>("build");
    // These arrays are static for two reasons: the lambdas can use them without a capture, and the
    // data still exists when a lambda runs after this function has returned.
    static const quint32 outputs[] = {1, 2, 3};
    // Bytes that are not listed are zero, so the name is three letters padded to the 40 bytes that
    // the rows pass as its length.
    static const quint8 name[40] = {'S', 'i', 'm'};
    static const quint8 line[20] = {'H', 'i'};
    static const quint8 attributes[13] = {1, 15, 2, 3, 4, 5, 1, 0, 0, 0, 100, 0, 200};
    // Written as a list of characters rather than as a string, so sizeof text is 3 and no
    // terminator is passed on.
    static const quint8 text[] = {'O', 'S', 'D'};
    static const PanelResolution panels[] = {{0, 1920, 1080}, {1, 1280, 720}};
    // Here the closing zero is part of the data: sizeof serial is 4 and counts it.
    static const quint8 serial[] = {'A', 'T', '\r', 0};
    // 300 bytes are more than the 240 that the packet row passes, so the file row offers more data
    // than that packet holds. The test accepts several queued nodes from one builder.
    static const quint8 config[300] = {7};
    // With a named member type, each braced pair converts its lambda to a Builder, and one loop
    // can add the rows.
    struct Row { const char *name; Builder build; };
    // A builder is listed more than once where an argument changes the kind of request: the OSD
    // rows use 1 for an output and 0 for an input, and 255 in place of a port number addresses all
    // of them.
    const Row rows[] = {
        {"cmdSwitch", [] { return cmdSwitch(1, 2); }},
        {"cmdSwitchToAllOutputs", [] { return cmdSwitchToAllOutputs(3); }},
        {"cmdSwitchToOutputs", [] { return cmdSwitchToOutputs(2, outputs, 3); }},
        {"cmdReadRouteTable", [] { return cmdReadRouteTable(); }},
        {"cmdSaveScene", [] { return cmdSaveScene(2); }},
        {"cmdLoadScene", [] { return cmdLoadScene(2); }},
        {"cmdIdentifyDevice", [] { return cmdIdentifyDevice(); }},
        {"cmdSetProductScale", [] { return cmdSetProductScale(8, 16); }},
        {"cmdReadFirmwareVersion main", [] { return cmdReadFirmwareVersion(0, 0); }},
        {"cmdReadFirmwareVersion input", [] { return cmdReadFirmwareVersion(3, 2); }},
        {"cmdReadFirmwareVersion control", [] { return cmdReadFirmwareVersion(0, 4); }},
        {"cmdResetDevice", [] { return cmdResetDevice(); }},
        {"cmdBoardAddressAdjust", [] { return cmdBoardAddressAdjust(); }},
        {"cmdReadDeviceConfig", [] { return cmdReadDeviceConfig(); }},
        {"cmdWriteDeviceConfigPacket", [] { return cmdWriteDeviceConfigPacket(1, 0, config, 240); }},
        {"cmdWriteDeviceConfigFile", [] { return cmdWriteDeviceConfigFile(config, sizeof config); }},
        {"cmdReadSerialNumber", [] { return cmdReadSerialNumber(); }},
        {"cmdReadDeviceName", [] { return cmdReadDeviceName(); }},
        {"cmdWriteSerialNumber", [] { return cmdWriteSerialNumber(name, 40); }},
        {"cmdWriteDeviceName", [] { return cmdWriteDeviceName(name, 40); }},
        {"cmdReadFrontPanelDisplay", [] { return cmdReadFrontPanelDisplay(); }},
        {"cmdWriteFrontPanelDisplay", [] { return cmdWriteFrontPanelDisplay(line, 20, line, 20); }},
        {"cmdReadNetworkModuleOverUart", [] { return cmdReadNetworkModuleOverUart(); }},
        {"cmdSetNetworkModuleAddress", [] { return cmdSetNetworkModuleAddress(1, "10.0.0.2", "255.0.0.0", "10.0.0.1"); }},
        {"cmdReadInputInfo", [] { return cmdReadInputInfo(5); }},
        {"cmdReadOutputInfo", [] { return cmdReadOutputInfo(5); }},
        {"cmdSetInputType", [] { return cmdSetInputType(2, 1); }},
        {"cmdSetOutputType", [] { return cmdSetOutputType(2, 1); }},
        {"cmdSetOutputFormat", [] { return cmdSetOutputFormat(2, 3); }},
        {"cmdSetInputAudioSelect", [] { return cmdSetInputAudioSelect(2, 1); }},
        {"cmdReadInputEdidMode", [] { return cmdReadInputEdidMode(2); }},
        {"cmdSetInputEdidMode", [] { return cmdSetInputEdidMode(2, 1); }},
        {"cmdReadOutputEdidChunk", [] { return cmdReadOutputEdidChunk(2, record::edidReadOffset); }},
        {"cmdWriteInputEdidChunk", [] { return cmdWriteInputEdidChunk(3, record::edidWriteOffset, record::edidBuffer, 256); }},
        {"cmdReadInputBinds", [] { return cmdReadInputBinds(); }},
        {"cmdWriteInputBinds", [] { return cmdWriteInputBinds(InputBinds{}); }},
        {"cmdReadOutputMode", [] { return cmdReadOutputMode(4); }},
        {"cmdSetOutputMode", [] { return cmdSetOutputMode(4, 1); }},
        {"cmdReadOutputRotate", [] { return cmdReadOutputRotate(1); }},
        {"cmdSetOutputRotate", [] { return cmdSetOutputRotate(1, 2); }},
        {"cmdReadOutputResolution", [] { return cmdReadOutputResolution(5); }},
        {"cmdWriteOutputResolution", [] { return cmdWriteOutputResolution(5, 1, 2); }},
        {"cmdSetOutputTestPattern", [] { return cmdSetOutputTestPattern(1, 3, 1); }},
        {"cmdSetNoSignalMode", [] { return cmdSetNoSignalMode(1, 2); }},
        {"cmdSetNPlus1Backup", [] { return cmdSetNPlus1Backup(4); }},
        {"cmdReadAllBind", [] { return cmdReadAllBind(); }},
        {"cmdReadReport", [] { return cmdReadReport(); }},
        {"cmdReadIrSwitch", [] { return cmdReadIrSwitch(); }},
        {"cmdReadNPlus1", [] { return cmdReadNPlus1(); }},
        {"cmdSetAllBind", [] { return cmdSetAllBind(1); }},
        {"cmdSetReport", [] { return cmdSetReport(1); }},
        {"cmdSetIrSwitch", [] { return cmdSetIrSwitch(1); }},
        {"cmdSetNPlus1", [] { return cmdSetNPlus1(1); }},
        {"cmdSetOutputFreeze", [] { return cmdSetOutputFreeze(5, 1); }},
        {"cmdSetOutputAudioMute", [] { return cmdSetOutputAudioMute(5, 1); }},
        {"cmdSetOutputBlack", [] { return cmdSetOutputBlack(5, 1); }},
        {"cmdReadTvWall", [] { return cmdReadTvWall(); }},
        {"cmdWriteTvWall", [] { return cmdWriteTvWall(record::wallLayout, 2); }},
        {"cmdSetSplicePosition", [] { return cmdSetSplicePosition(record::wallLayout, 1); }},
        {"cmdSetBezel", [] { return cmdSetBezel(record::wallLayout, 1); }},
        {"cmdSetScreenAngle", [] { return cmdSetScreenAngle(record::wallLayout, 1); }},
        {"cmdSetSyncLock", [] { return cmdSetSyncLock(record::wallLayout, 1); }},
        {"cmdSetMultiPanelResolutions", [] { return cmdSetMultiPanelResolutions(panels, 2); }},
        {"cmdReadMultiview", [] { return cmdReadMultiview(0); }},
        {"cmdSetMultiviewWindow", [] { return cmdSetMultiviewWindow(0, record::multiviewEntry(0).windowCount, 1, record::multiviewWindow(0, 1)); }},
        {"cmdSetMultiviewWindowGeometry", [] { return cmdSetMultiviewWindowGeometry(0, record::multiviewEntry(0).windowCount, 1, record::multiviewWindow(0, 1)); }},
        {"cmdSetMultiviewWindowLayer", [] { return cmdSetMultiviewWindowLayer(0, record::multiviewEntry(0).windowCount, 1, record::multiviewWindow(0, 1).layer); }},
        {"cmdSetMultiviewWindowStatus", [] { return cmdSetMultiviewWindowStatus(0, record::multiviewEntry(0).windowCount, 1, record::multiviewWindow(0, 1).status); }},
        {"cmdSetMultiviewAudio", [] { return cmdSetMultiviewAudio(0, record::multiviewEntry(0).audioSource); }},
        {"cmdReadOsdText output", [] { return cmdReadOsdText(3, 1); }},
        {"cmdReadOsdText input", [] { return cmdReadOsdText(3, 0); }},
        {"cmdWriteOsdText", [] { return cmdWriteOsdText(3, 1, text, sizeof text); }},
        {"cmdWriteOsdText all", [] { return cmdWriteOsdText(255, 0, text, sizeof text); }},
        {"cmdReadOsdAttributes", [] { return cmdReadOsdAttributes(3, 1); }},
        {"cmdWriteOsdAttributes", [] { return cmdWriteOsdAttributes(3, 1, attributes, 13); }},
        {"cmdWriteOsdAttributes all", [] { return cmdWriteOsdAttributes(255, 1, attributes, 13); }},
        {"cmdSetOsdStatus", [] { return cmdSetOsdStatus(3, 0, 2); }},
        {"cmdOsdLabelResetOrSync reset", [] { return cmdOsdLabelResetOrSync(0, 1); }},
        {"cmdOsdLabelResetOrSync sync", [] { return cmdOsdLabelResetOrSync(1, 0); }},
        {"cmdReadPreviewSource", [] { return cmdReadPreviewSource(); }},
        {"cmdSetPreviewSource", [] { return cmdSetPreviewSource(0x0105); }},
        {"cmdPeripheralPort serial data", [] { return cmdPeripheralPort(0, 0x41, 0, serial, sizeof serial, 100); }},
        {"cmdPeripheralPort read relays", [] { static const quint8 z = 0; return cmdPeripheralPort(0, 0x80, 3, &z, 1, 0); }},
        {"cmdPeripheralPort write outputs", [] { static const quint8 b = 0x5A; return cmdPeripheralPort(0, 0x00, 2, &b, 1, 0); }},
    };
    // The row takes its own copy of the builder, so the local rows array may go out of scope at
    // the end of this function. The static data that the lambdas point to may not.
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.build;
}

// Runs one builder and follows each node it queued: split into frames, answered by the simulator,
// then compared with the descriptor stored in the same node. A failed QVERIFY or QCOMPARE returns
// from this function, so the later checks can rely on the earlier ones.
void tst_SimCrosscheck::buildersAgainstSimulator()
{
    QFETCH(Builder, build);
    prepareState(acting);
    // A fresh model for each row, so a row that writes cannot change the answer to a later one.
    // The card at output 4 is the counterpart of the multiview record that prepareState fills.
    SimDeviceModel model = SimDeviceModel::make(16, 16);
    model.addMultiviewCard(4);
    SimSwitcher sim(model);
    // A true result alone does not show that anything was queued. The check for an empty list
    // below does, and without it the loop would pass having looked at nothing.
    QVERIFY(build());
    const std::vector<QueueNode> nodes = takeAll();
    QVERIFY(!nodes.empty());
    for (const QueueNode &node : nodes) {
        // A new splitter for each node, so that a frame spread over two nodes cannot be put
        // together here and pass.
        SimFrameSplitter splitter;
        const QVector<SimFrame> units = splitter.feed(node.data, 0);
        // Zero units would mean an incomplete frame, more than one a second frame or stray bytes.
        QCOMPARE(units.size(), 1);
        const SimFrame &f = units.at(0);
        QCOMPARE(int(f.kind), int(SimFrame::Switcher));
        // The unit has to cover the node's bytes from first to last.
        QCOMPARE(f.bytes, node.data);
        QVERIFY(f.checksumValid);
        // The simulator is asked before waitReply is looked at, so a write that waits for nothing
        // still reaches the model before the next node of the same builder.
        const QVector<QByteArray> answers = sim.answer(f);
        const CommandDescriptor &d = node.descriptor;
        if (!d.waitReply)
            continue;  // no answer awaited: the simulator may answer or not
        QVERIFY2(!answers.isEmpty(), qPrintable("no answer to " + node.data.toHex(' ')));
        // len0 is the number of bytes of pattern0 that count for the match. left() returns the
        // whole array when it is shorter than asked, so the size comparison fails for a descriptor
        // that claims more bytes than it has: len0 5 with 3 stored bytes gives 3, not 5.
        const QByteArray prefix = d.pattern0.left(int(d.len0));
        QCOMPARE(prefix.size(), int(d.len0));
        // The first answer is the one held against the prefix. A request may bring several, as a
        // configuration block sent in packets does.
        QVERIFY2(answers.first().startsWith(prefix),
                 qPrintable(answers.first().toHex(' ') + " does not start with " + prefix.toHex(' ')));
        // What the simulator answers is itself one well-formed frame.
        SimFrameSplitter back;
        // The answer goes through a separate splitter, so nothing left over from the request can
        // take part.
        const QVector<SimFrame> replies = back.feed(answers.first(), 0);
        QCOMPARE(replies.size(), 1);
        QVERIFY(replies.at(0).checksumValid);
    }
}

// The lambdas are wrapped in Builder by hand because the row takes the type it is given, and a
// bare lambda has a type of its own that does not match the column. The arguments stay within
// inputs 0 to 6 and outputs 0 to 5, the sizes that audioRoundTrip compares.
void tst_SimCrosscheck::audioBuildersAgainstSimulator_data()
{
    QTest::addColumn<Builder>("build");
    QTest::newRow("cmdAudioReadMatrix") << Builder([] { return cmdAudioReadMatrix(); });
    QTest::newRow("cmdAudioReadInputVolumes") << Builder([] { return cmdAudioReadInputVolumes(); });
    QTest::newRow("cmdAudioReadInputMutes") << Builder([] { return cmdAudioReadInputMutes(); });
    QTest::newRow("cmdAudioReadInputSensitivities") << Builder([] { return cmdAudioReadInputSensitivities(); });
    QTest::newRow("cmdAudioReadInputPhantoms") << Builder([] { return cmdAudioReadInputPhantoms(); });
    QTest::newRow("cmdAudioReadOutputVolumes") << Builder([] { return cmdAudioReadOutputVolumes(); });
    QTest::newRow("cmdAudioReadOutputMutes") << Builder([] { return cmdAudioReadOutputMutes(); });
    // Volumes travel as signed 16-bit hundredths of a decibel, low byte first, as the -72 dB frame
    // in tst_sim_peers.cpp shows with E0 E3, which is -7200. By that rule -10.5 dB is -1050, sent
    // as E6 FB.
    QTest::newRow("cmdAudioSetInputVolume") << Builder([] { return cmdAudioSetInputVolume(2, -10.5f); });
    QTest::newRow("cmdAudioSetInputMute") << Builder([] { return cmdAudioSetInputMute(6, 1); });
    QTest::newRow("cmdAudioSetInputSensitivity") << Builder([] { return cmdAudioSetInputSensitivity(0, 8); });
    QTest::newRow("cmdAudioSetInputPhantom") << Builder([] { return cmdAudioSetInputPhantom(3, 1); });
    QTest::newRow("cmdAudioSetOutputVolume") << Builder([] { return cmdAudioSetOutputVolume(5, 12.0f); });
    QTest::newRow("cmdAudioSetOutputMute") << Builder([] { return cmdAudioSetOutputMute(0, 1); });
    // The last crosspoint of the 7 x 6 matrix, where an input and an output that changed places
    // would be out of range for the outputs.
    QTest::newRow("cmdAudioSetMatrixPoint") << Builder([] { return cmdAudioSetMatrixPoint(6, 5, 1); });
    // 15 and 0 are the two ends of the preset range. The simulator leaves a load of preset 16
    // unanswered.
    QTest::newRow("cmdAudioLoadPreset") << Builder([] { return cmdAudioLoadPreset(15); });
    QTest::newRow("cmdAudioSavePreset") << Builder([] { return cmdAudioSavePreset(0); });
}

// Every audio-processor request is answered, the read of the matrix too,
// though the program does not wait for that one.
void tst_SimCrosscheck::audioBuildersAgainstSimulator()
{
    QFETCH(Builder, build);
    prepareState(acting);
    SimDeviceModel model = SimDeviceModel::make(16, 16);
    // An entry in this list gives the model its audio card. Without one the simulator does not
    // answer audio requests, and each row would fail at the answer count.
    model.audioCardIn7Feed = {15};
    SimSwitcher sim(model);
    QVERIFY(build());
    const std::vector<QueueNode> nodes = takeAll();
    // Unlike the switcher builders, an audio builder has to queue exactly one node, and that node
    // has to get exactly one answer.
    QCOMPARE(int(nodes.size()), 1);
    const QueueNode &node = nodes.front();
    SimFrameSplitter splitter;
    const QVector<SimFrame> units = splitter.feed(node.data, 0);
    QCOMPARE(units.size(), 1);
    QCOMPARE(int(units.at(0).kind), int(SimFrame::Audio));
    QCOMPARE(units.at(0).bytes, node.data);
    const QVector<QByteArray> answers = sim.answer(units.at(0));
    QCOMPARE(answers.size(), 1);
    const QByteArray prefix = node.descriptor.pattern0.left(int(node.descriptor.len0));
    // The lower limit also rules out an empty prefix, which startsWith would accept for whatever
    // answer came.
    QVERIFY(prefix.size() >= 6);
    QVERIFY2(answers.first().startsWith(prefix),
             qPrintable(answers.first().toHex(' ') + " does not start with " + prefix.toHex(' ')));
}

// Each row pairs a builder with the size of the datagram that must come back: 36 bytes for a
// search, 130 for the parameters and 4 for an acknowledgement.
void tst_SimCrosscheck::moduleBuildersAgainstSimulator_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<int>("answerSize");
    // This has to be the address of a default SimNetworkModule, or the test fails at
    // addressedToUs. It is static, like the block below, because m and b point into the arrays
    // after this function has returned.
    static const QByteArray mac = QByteArray::fromHex("001A2B3C4D5E");
    static const quint8 *m = reinterpret_cast<const quint8 *>(mac.constData());
    // The block of a default module supplies valid data for the two write rows. They split its 130
    // bytes between them: 67 for the basic part, then 63 from offset 67 on.
    static const QByteArray block = SimNetworkModuleConfig().block();
    static const quint8 *b = reinterpret_cast<const quint8 *>(block.constData());
    QTest::newRow("nmSearch") << Builder([] { return nmSearch(); }) << 36;
    QTest::newRow("nmReadParameters") << Builder([] { return nmReadParameters(m, 6); }) << 130;
    QTest::newRow("nmSaveAndRestart") << Builder([] { return nmSaveAndRestart(m, 6); }) << 4;
    QTest::newRow("nmWriteBasicConfig") << Builder([] { return nmWriteBasicConfig(m, 6, b, 67); }) << 4;
    QTest::newRow("nmWritePortConfig") << Builder([] { return nmWritePortConfig(m, 6, b + 67, 63); }) << 4;
    QTest::newRow("nmLoadDefault") << Builder([] { return nmLoadDefault(m, 6); }) << 4;
}

// The module builders' frames, with the installation's default login, are
// taken by the simulated module, and its answers end their waits.
void tst_SimCrosscheck::moduleBuildersAgainstSimulator()
{
    // Module requests have a queue of their own, so this test uses udpQueues where the others use
    // prepareState and takeAll.
    QFETCH(Builder, build);
    QFETCH(int, answerSize);
    // Closing first covers a row that failed: a failed check returns before the close at the end
    // and would leave the queue open for the next row.
    udpQueues.close();
    udpQueues.open();
    loadNetworkModuleLogin(QString()); // no file: the default login
    SimNetworkModule module;
    QVERIFY(build());
    QueueNode node;
    // The first take must succeed and the second must fail, which together prove that the builder
    // queued one datagram and no more.
    QVERIFY(udpQueues.tryTakeSend(node));
    QueueNode extra;
    QVERIFY(!udpQueues.tryTakeSend(extra));
    SimDatagram info;
    // answer() also reports in info how the module judged the datagram. The three flags are
    // checked before the answer, so a failure names its cause rather than just a wrong size.
    const QByteArray answer = module.answer(node.data, &info);
    QVERIFY(info.checksumValid);
    QVERIFY(info.addressedToUs);
    QVERIFY(info.loginValid);
    QCOMPARE(answer.size(), answerSize);
    const CommandDescriptor &d = node.descriptor;
    QVERIFY(d.waitReply);
    // len0 has two meanings. With acceptAnyReply it is the least number of bytes a reply must
    // have, otherwise it is the length of the prefix to compare.
    if (d.acceptAnyReply)
        QVERIFY(quint32(answer.size()) >= d.len0);
    else
        QVERIFY2(answer.startsWith(d.pattern0.left(int(d.len0))), qPrintable(answer.toHex(' ')));
    udpQueues.close();
}

// Checks the program's decoder at the edges of the search answer: a name with no terminator, and
// numbers whose bytes would give another value in the wrong order. The MAC is not set here and
// comes from the default configuration.
void tst_SimCrosscheck::searchAnswerDecodes()
{
    SimNetworkModuleConfig config;
    // The name fills its 16-byte field, so the decoder has to stop at the field's end. One that
    // looked for a zero would run on into the bytes that follow.
    config.name = "ABCDEFGHIJKLMNOP";  // 16 bytes, no NUL
    // Octets that differ from one another show up a reversed or shuffled address.
    config.ip = QHostAddress(QStringLiteral("10.1.2.3"));
    // The version is shown as a decimal number: 0x0201 is 513. With its bytes swapped it would be
    // 0x0102, shown as 258.
    config.firmwareVersion = 0x0201;
    SimNetworkModule module(config);
    FoundModule found;
    QVERIFY(decodeSearchAnswer(module.searchAnswer(), found));
    QCOMPARE(found.name, QString("ABCDEFGHIJKLMNOP"));
    QCOMPARE(found.ip, QString("10.1.2.3"));
    QCOMPARE(found.mac, QString("00-1A-2B-3C-4D-5E"));
    QCOMPARE(found.version, QString("513"));
}

// Writes through the program's builders, the simulator's acknowledgements and
// read answers through the program's decoder: the card read back is the card
// written.
void tst_SimCrosscheck::audioRoundTrip()
{
    // Two passes share one simulator: the first sends writes, the second reads the whole card
    // back.
    prepareState(acting);
    SimDeviceModel model = SimDeviceModel::make(16, 16);
    model.audioCardIn7Feed = {15};
    SimSwitcher sim(model);
    // Sends what is queued at the moment of the call and decodes each answer into the given card.
    // The simulator is captured by reference, so the second call meets the model that the first
    // one changed. A failed QCOMPARE in here leaves the lambda only, but still marks the test as
    // failed.
    auto exchange = [&](AudioCard &card) {
        for (const QueueNode &node : takeAll()) {
            SimFrameSplitter splitter;
            const QVector<SimFrame> units = splitter.feed(node.data, 0);
            QCOMPARE(units.size(), 1);
            for (const QByteArray &a : sim.answer(units.at(0)))
                decodeAudioProcessorFrame(reinterpret_cast<const quint8 *>(a.constData()), a.size(), card);
        }
    };
    // Starts at zero, and the acknowledgements fill in just the values that were written. Later,
    // the untouched entries check that the model reports zero for them as well.
    AudioCard written{};
    // The builders only queue their frames. The simulator sees none of them until exchange() runs,
    // which takes them together.
    QVERIFY(cmdAudioSetInputVolume(2, -10.5f));
    QVERIFY(cmdAudioSetInputMute(6, 1));
    QVERIFY(cmdAudioSetInputSensitivity(0, 8));
    QVERIFY(cmdAudioSetInputPhantom(3, 1));
    QVERIFY(cmdAudioSetOutputVolume(5, 12.0f));
    QVERIFY(cmdAudioSetOutputVolume(1, -72.0f));
    QVERIFY(cmdAudioSetOutputMute(0, 1));
    QVERIFY(cmdAudioSetMatrixPoint(6, 5, 1));
    QVERIFY(cmdAudioSetMatrixPoint(0, 0, 1));
    exchange(written);
    QCOMPARE(written.audioInputs[2].volumeDb, -10.5f);
    QCOMPARE(int(written.audioInputs[6].mute), 1);
    QCOMPARE(written.audioInputs[0].sensitivity, 8);
    QCOMPARE(int(written.audioInputs[3].phantom), 1);
    QCOMPARE(written.audioOutputs[5].volumeDb, 12.0f);
    QCOMPARE(written.audioOutputs[1].volumeDb, -72.0f);
    QCOMPARE(int(written.audioOutputs[0].mute), 1);
    // The matrix is stored by output, seven inputs to each: the index is input + 7 * output. Input
    // 6 to output 5 gives 6 + 35 = 41, the last of 42 entries, and point 0, 0 below is the first.
    QCOMPARE(written.audioMatrix[6 + 7 * 5], 1);
    QCOMPARE(written.audioMatrix[0], 1);

    // A second, empty card, so what is found in it can only have come from the read answers.
    // Reading into the first card would compare the writes with themselves.
    AudioCard read{};
    QVERIFY(cmdAudioReadMatrix());
    QVERIFY(cmdAudioReadInputVolumes());
    QVERIFY(cmdAudioReadInputMutes());
    QVERIFY(cmdAudioReadInputSensitivities());
    QVERIFY(cmdAudioReadInputPhantoms());
    QVERIFY(cmdAudioReadOutputVolumes());
    QVERIFY(cmdAudioReadOutputMutes());
    exchange(read);
    // Seven inputs and, below, six outputs are compared in full, so a value stored in the wrong
    // slot is found at both places.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(read.audioInputs[i].volumeDb, written.audioInputs[i].volumeDb);
        QCOMPARE(read.audioInputs[i].mute, written.audioInputs[i].mute);
        QCOMPARE(read.audioInputs[i].sensitivity, written.audioInputs[i].sensitivity);
        QCOMPARE(read.audioInputs[i].phantom, written.audioInputs[i].phantom);
    }
    for (int o = 0; o < 6; ++o) {
        QCOMPARE(read.audioOutputs[o].volumeDb, written.audioOutputs[o].volumeDb);
        QCOMPARE(read.audioOutputs[o].mute, written.audioOutputs[o].mute);
    }
    // 42 is 7 inputs times 6 outputs, which takes in the crosspoints that were never switched.
    for (int k = 0; k < 42; ++k)
        QCOMPARE(read.audioMatrix[k], written.audioMatrix[k]);
}

// The main function without a GUI is enough, as no widget is used. The .moc file is included below
// because a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_SimCrosscheck)
#include "tst_sim_crosscheck.moc"
