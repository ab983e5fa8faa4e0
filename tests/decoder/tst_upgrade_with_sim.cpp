// Firmware upgrades of simulated decoder boxes over loopback TCP: whole
// images of both formats, each failure a box can cause, and two boxes at
// once. The simulated box checks every message against the byte layout on
// its own and records what it received.

#include <QtTest>

#include "decoder/net/UpdateClient.h"

#include "tests/support/UpgradeTestKit.h"
#include "SimFirmwareImage.h"
#include "SimUpgradeServer.h"

#include <QTemporaryDir>

#include <memory>

// Drives a real update client against a simulated box and compares two views of the same upgrade:
// the results the client reports and the record the box keeps. A test configures a box, lets it
// listen on a free loopback port, and starts a client through a small helper that collects each
// reported result. It then waits, with a time limit, for the result marked final, and only after
// that reads the outcome and usually the box's record. The image files are written once, before
// the tests, and shared by them. Table-driven tests take their faults and expected codes from the
// data functions.
Q_DECLARE_METATYPE(sim::SimUpgradeConfig::Fault)

namespace {

using sim::SimImageModule;
using sim::SimUpgradeConfig;
using Fault = SimUpgradeConfig::Fault;
using Stage = SimUpgradeConfig::Stage;

// The order and sizes matter to the expectations elsewhere. With 10240 bytes to a segment the
// modules give 1, 0, 2 and 4 segments, seven in all: segment 0 is "kernel", 1 and 2 are "rootfs",
// 3 to 6 are "app". Changing a size here shifts the segment numbers and counts in the data tables.
QVector<SimImageModule> modules()
{
    // A module of exactly one segment, an empty one, one a byte over a
    // segment and one of several segments.
    return {{"kernel", sim::patternBytes(10240, 1), 0x01020304},
            {"empty", QByteArray(), 0},
            {"rootfs", sim::patternBytes(10241, 2), 0x0A0B0C0D},
            {"app", sim::patternBytes(3 * 10240 + 999, 3), 7}};
}

// One upgrade and what it reported. The results outlive the client when a test resets it, so they
// can still be read afterwards.
struct Run
{
    std::unique_ptr<UpdateClient> client;
    // In the order they were reported: progress first, the final result at the end.
    QList<UpgradeResult> results;

    // Needs at least one result, so tests call it only after done() has become true.
    const UpgradeResult &last() const { return results.last(); }
    bool done() const { return !results.isEmpty() && results.last().final; }
};

// Owns the runs of one test. Tests declare it after the simulated box, so on leaving the test,
// also through a failed check, the clients are destroyed before the box they talk to.
class Upgrades
{
public:
    // Starts the upgrade of the box at address:port with `path`.
    Run *start(const QString &address, quint16 port, const QString &path,
               const UpgradeTimeouts &timeouts = UpgradeTimeouts())
    {
        auto run = std::make_unique<Run>();
        run->client = std::make_unique<UpdateClient>();
        run->client->setServer(address, port);
        run->client->setFile(path);
        run->client->setTimeouts(timeouts);
        // Taken before the move below empties the unique_ptr. The lambda and the caller both keep
        // this pointer.
        Run *r = run.get();
        // Connected before start(), so that a result reported at once, such as a refused connect,
        // is not missed.
        QObject::connect(r->client.get(), &UpdateClient::updateResultSignal,
                         [r](const UpgradeResult &result) { r->results << result; });
        r->client->start();
        runs_.push_back(std::move(run));
        return r;
    }

private:
    // Each Run sits on the heap by itself: when a second start() makes the vector grow, only the
    // unique_ptrs move, and the pointers already handed out stay valid. A plain vector of Run
    // would leave them dangling.
    std::vector<std::unique_ptr<Run>> runs_;
};

} // namespace

// Qt Test runs initTestCase() first and then the other private slots; a slot whose name ends in
// _data fills the table for the slot of the same name without the ending, which then runs once per
// row. The image files and their bytes are set up once and must not be altered by a test, since
// later ones rely on them. The files go away with dir_.
class tst_UpgradeWithSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void completeUpgrade_data();
    void completeUpgrade();
    void boxesThatGoTheirOwnWay_data();
    void boxesThatGoTheirOwnWay();
    void tailAfterTheLastModule();
    void failures_data();
    void failures();
    void imageForTheOtherFormat();
    void unknownProtocol();
    void noBoxListening();
    void twoBoxesInParallel();
    void stopWhileTheBoxIsSilent();

private:
    QTemporaryDir dir_;
    QString image1_, image2_;
    QByteArray bytes1_, bytes2_;
};

void tst_UpgradeWithSim::initTestCase()
{
    // A failed check here keeps Qt Test from running the test slots, which could do nothing
    // without the files.
    QVERIFY(dir_.isValid());
    // The bytes are kept besides the files because tests compare what the box received with them
    // and build altered images from them.
    bytes1_ = sim::makeFirmwareImage1(modules());
    bytes2_ = sim::makeFirmwareImage2("HW-A", "DEV-B", "SW-9.8.7", modules());
    image1_ = upgradetest::writeTestFile(dir_, "f1.bin", bytes1_);
    image2_ = upgradetest::writeTestFile(dir_, "f2.bin", bytes2_);
}

void tst_UpgradeWithSim::completeUpgrade_data()
{
    QTest::addColumn<quint32>("protocol");
    QTest::newRow("format 1") << 0x10000u;
    QTest::newRow("format 2") << 0x20000u;
}

void tst_UpgradeWithSim::completeUpgrade()
{
    QFETCH(quint32, protocol);
    // Selects both the image to send and the expectations that differ between the formats.
    const bool two = protocol == 0x20000;
    SimUpgradeConfig config;
    config.protocolVersion = protocol;
    sim::SimUpgradeServer box(config);
    QVERIFY(box.listen(QHostAddress::LocalHost, 0));

    Upgrades upgrades;
    Run *run = upgrades.start("127.0.0.1", box.port(), two ? image2_ : image1_);
    QTRY_VERIFY_WITH_TIMEOUT(run->done(), 10000);
    // The final result can arrive while the client is still finishing, so its end is awaited
    // separately.
    QTRY_VERIFY(!run->client->isRunning());

    QVERIFY(run->last().succeeded());
    // Progress grows and stays below 100 until the final report.
    quint32 before = 0;
    for (int i = 0; i + 1 < run->results.size(); ++i) {
        QCOMPARE(run->results[i].code, int(kUpgradeOk));
        QVERIFY(!run->results[i].final);
        // Strictly greater, starting from 0: a repeated value fails, and so does a first report of
        // 0.
        QVERIFY(run->results[i].value > before);
        QVERIFY(run->results[i].value < 100);
        before = run->results[i].value;
    }
    // At least two progress reports besides the final one; without this the loop above would also
    // pass on an upgrade that reported nothing but its end.
    QVERIFY(run->results.size() >= 3);

    const sim::SimUpgradeRecord rec = box.record();
    QVERIFY2(rec.problems.isEmpty(), qPrintable(rec.problems.join("; ")));
    QCOMPARE(rec.versionQueries, 1);
    QCOMPARE(rec.startMessages, 1);
    QCOMPARE(rec.startVersion, protocol);
    // In format 2 the start message carries the first 108 bytes of the image file unchanged.
    QCOMPARE(rec.startBody, two ? bytes2_.left(108) : QByteArray::fromHex("04000000"));
    QVERIFY(rec.complete);
    // 1 + 0 + 2 + 4 segments; the empty module sends none.
    QCOMPARE(rec.segments.size(), 7);
    const QVector<SimImageModule> sent = modules();
    // A failed comparison leaves the test function, so the indexing in the loop below stays within
    // the three recorded modules.
    QCOMPARE(rec.modules.size(), 3);
    // Positions in modules() of those that carry data. The empty one at position 1 never shows up
    // at the box, so record entry 1 belongs to "rootfs" at position 2.
    const int withData[] = {0, 2, 3};
    for (int k = 0; k < 3; ++k) {
        const SimImageModule &m = sent[withData[k]];
        QCOMPARE(rec.modules[k].data, m.data);
        // Compared only over the length of the name, because the description received may be
        // longer than the text given to the image.
        QCOMPARE(rec.modules[k].description.left(m.description.size()), m.description);
        QCOMPARE(rec.modules[k].extraWord, two ? m.extraWord : 0u);
    }
    // Segment 1 is the first of "rootfs", which is index 2 counted from 0. An index that skipped
    // the empty module would be 1 here.
    QCOMPARE(rec.segments[1].module, 2); // the index names the module in the file
}

// Boxes differ in what they put around the result word and in how they end
// an upgrade: neither stops one, as long as every byte went out.
void tst_UpgradeWithSim::boxesThatGoTheirOwnWay_data()
{
    // The metatype declaration at the top is what lets Fault be a column type. Stage has none, so
    // it travels as int and is cast back in the test.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("boxKeepsCount"); // the box answered every segment

    const int seg = int(Stage::Segment), query = int(Stage::Query), start = int(Stage::Start);
    // The image's seven segments are 0..6; 6 is the last one.
    QTest::newRow("closes after the last segment") << Fault::DropConnection << seg << 6 << false;
    QTest::newRow("resets after the last segment") << Fault::ResetConnection << seg << 6 << false;
    QTest::newRow("version answer of another type") << Fault::WrongType << query << 0 << true;
    QTest::newRow("version answer, other words") << Fault::OtherHeaderWords << query << 0 << true;
    QTest::newRow("version answer with stray bytes") << Fault::TrailingBytes << query << 0 << true;
    QTest::newRow("start answer of another type") << Fault::WrongType << start << 0 << true;
    QTest::newRow("start answer, other words") << Fault::OtherHeaderWords << start << 0 << true;
    QTest::newRow("start answer with stray bytes") << Fault::TrailingBytes << start << 0 << true;
    QTest::newRow("4th segment answer of another type") << Fault::WrongType << seg << 3 << true;
    QTest::newRow("4th segment answer, other words") << Fault::OtherHeaderWords << seg << 3 << true;
    QTest::newRow("4th segment answer with stray bytes") << Fault::TrailingBytes << seg << 3 << true;
    QTest::newRow("last answer of another type") << Fault::WrongType << seg << 6 << true;
    QTest::newRow("last answer with stray bytes") << Fault::TrailingBytes << seg << 6 << true;
}

void tst_UpgradeWithSim::boxesThatGoTheirOwnWay()
{
    QFETCH(Fault, fault);
    QFETCH(int, stage);
    QFETCH(int, segment);
    QFETCH(bool, boxKeepsCount);

    // Every row runs against both formats. The box and the client are new in each round, so the
    // record counts start from zero; a failure with the first format ends the row before the
    // second is tried.
    for (quint32 protocol : {0x10000u, 0x20000u}) {
        SimUpgradeConfig config;
        config.protocolVersion = protocol;
        config.fault = fault;
        config.faultStage = Stage(stage);
        config.faultSegment = segment;
        sim::SimUpgradeServer box(config);
        QVERIFY(box.listen(QHostAddress::LocalHost, 0));
        UpgradeTimeouts timeouts;
        // Well below the 10 seconds waited for the final result, so a client that gives up on an
        // answer still reports its code before the test times out.
        timeouts.answerLimitMs = 2000;
        Upgrades upgrades;
        Run *run = upgrades.start("127.0.0.1", box.port(), protocol == 0x20000 ? image2_ : image1_, timeouts);
        QTRY_VERIFY_WITH_TIMEOUT(run->done(), 10000);

        QVERIFY2(run->last().succeeded(), qPrintable(QStringLiteral("code %1 value %2")
                                                          .arg(run->last().code, 0, 16)
                                                          .arg(run->last().value)));
        QCOMPARE(run->last().value, 100u);
        for (int i = 0; i + 1 < run->results.size(); ++i)
            QVERIFY(run->results[i].value < 100);
        const sim::SimUpgradeRecord rec = box.record();
        QVERIFY2(rec.problems.isEmpty(), qPrintable(rec.problems.join("; ")));
        QCOMPARE(rec.segments.size(), 7);
        // The two ends may disagree: when the box closes or resets at segment 6 it has received
        // all seven segments but not answered the last, so its record is incomplete while the
        // client reports success.
        QCOMPARE(rec.complete, boxKeepsCount);
    }
}

// Bytes after the last module stay at home; the upgrade still reaches 100.
void tst_UpgradeWithSim::tailAfterTheLastModule()
{
    const QString path = upgradetest::writeTestFile(dir_, "tail.bin", bytes2_ + QByteArray(4, 'T'));
    sim::SimUpgradeServer box;
    QVERIFY(box.listen(QHostAddress::LocalHost, 0));
    Upgrades upgrades;
    Run *run = upgrades.start("127.0.0.1", box.port(), path);
    QTRY_VERIFY_WITH_TIMEOUT(run->done(), 10000);
    QVERIFY(run->last().succeeded());
    QCOMPARE(run->last().value, 100u);
    const sim::SimUpgradeRecord rec = box.record();
    QVERIFY2(rec.problems.isEmpty(), qPrintable(rec.problems.join("; ")));
    QVERIFY(rec.complete);
    QCOMPARE(rec.segments.size(), 7);
    // The segment count alone would not reveal a sent tail: the last segment of "app" holds 999
    // bytes, and with the four extra ones it would be 1003, still a single segment. Only the data
    // shows the difference.
    QCOMPARE(rec.modules.last().data, modules().last().data);
}

void tst_UpgradeWithSim::failures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("segment");
    QTest::addColumn<quint32>("startResult");
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("boxResult");
    QTest::addColumn<int>("segmentsSent");

    // For a fault at segment n the expected count is n + 1, because the faulty segment itself has
    // gone out: a CRC error at segment 2 means segments 0, 1 and 2 were sent. Faults in the query
    // or start stage expect 0. The code also depends on the stage: a dropped connection is
    // reported as such only during segments, and earlier as a missing start answer or a failed
    // version query.
    const int seg = int(Stage::Segment);
    QTest::newRow("CRC error") << Fault::CrcError << seg << 2 << 0u << int(kUpgradeBoxRefused) << 5u << 3;
    QTest::newRow("refused segment") << Fault::RefuseSegment << seg << 4 << 0u << int(kUpgradeBoxRefused) << 10u << 5;
    QTest::newRow("dropped connection") << Fault::DropConnection << seg << 3 << 0u
                                        << int(kUpgradeConnectionDropped) << 0u << 4;
    QTest::newRow("reset connection") << Fault::ResetConnection << seg << 3 << 0u
                                      << int(kUpgradeConnectionDropped) << 0u << 4;
    QTest::newRow("silent box") << Fault::Silent << seg << 1 << 0u << int(kUpgradeNoAnswer) << 0u << 2;
    QTest::newRow("first segment refused") << Fault::RefuseSegment << seg << 0 << 0u << int(kUpgradeBoxRefused) << 10u << 1;
    // The only row without a fault: the box answers the start properly but with result word 2,
    // which has to come back as boxResult.
    QTest::newRow("start refused") << Fault::None << seg << 0 << 2u << int(kUpgradeBoxRefused) << 2u << 0;
    QTest::newRow("silent at start") << Fault::Silent << int(Stage::Start) << 0 << 0u << int(kUpgradeNoStartAnswer) << 0u << 0;
    QTest::newRow("dropped at start") << Fault::DropConnection << int(Stage::Start) << 0 << 0u
                                      << int(kUpgradeNoStartAnswer) << 0u << 0;
    QTest::newRow("silent at version query") << Fault::Silent << int(Stage::Query) << 0 << 0u
                                             << int(kUpgradeVersionQueryFailed) << 0u << 0;
    // Only a whole head is an answer.
    QTest::newRow("short segment answer") << Fault::ShortAnswer << seg << 2 << 0u << int(kUpgradeNoAnswer) << 0u << 3;
    QTest::newRow("short start answer") << Fault::ShortAnswer << int(Stage::Start) << 0 << 0u
                                        << int(kUpgradeNoStartAnswer) << 0u << 0;
    QTest::newRow("short version answer") << Fault::ShortAnswer << int(Stage::Query) << 0 << 0u
                                          << int(kUpgradeVersionQueryFailed) << 0u << 0;
    QTest::newRow("reset before the last segment") << Fault::ResetConnection << seg << 5 << 0u
                                                   << int(kUpgradeConnectionDropped) << 0u << 6;
    QTest::newRow("dropped at version query") << Fault::DropConnection << int(Stage::Query) << 0 << 0u
                                              << int(kUpgradeVersionQueryFailed) << 0u << 0;
}

void tst_UpgradeWithSim::failures()
{
    QFETCH(Fault, fault);
    QFETCH(int, stage);
    QFETCH(int, segment);
    QFETCH(quint32, startResult);
    QFETCH(int, code);
    QFETCH(quint32, boxResult);
    QFETCH(int, segmentsSent);

    SimUpgradeConfig config;
    config.protocolVersion = 0x20000;
    config.fault = fault;
    config.faultStage = Stage(stage);
    config.faultSegment = segment;
    config.startResult = startResult;
    sim::SimUpgradeServer box(config);
    QVERIFY(box.listen(QHostAddress::LocalHost, 0));

    UpgradeTimeouts timeouts;
    timeouts.answerLimitMs = 800;  // the silent box: the overall limit ends the wait
    timeouts.answerSliceMs = 200;
    Upgrades upgrades;
    Run *run = upgrades.start("127.0.0.1", box.port(), image2_, timeouts);
    QTRY_VERIFY_WITH_TIMEOUT(run->done(), 10000);

    const UpgradeResult r = run->last();
    QCOMPARE(r.code, code);
    // The box's own result word when it refused something, such as 5 for the CRC row, and 0 when
    // there was no answer to take one from.
    QCOMPARE(r.boxResult, boxResult);
    QVERIFY(!r.succeeded());
    const sim::SimUpgradeRecord rec = box.record();
    QVERIFY2(rec.problems.isEmpty(), qPrintable(rec.problems.join("; ")));
    // After a failure nothing further is sent.
    QCOMPARE(rec.segments.size(), segmentsSent);
    QVERIFY(!rec.complete);
    // The value is the share sent when the upload stopped.
    if (segmentsSent > 0)
        QVERIFY(r.value > 0 && r.value < 100);
    else
        QCOMPARE(r.value, 0u);
}

void tst_UpgradeWithSim::imageForTheOtherFormat()
{
    SimUpgradeConfig config;
    config.protocolVersion = 0x10000;
    sim::SimUpgradeServer box(config);
    QVERIFY(box.listen(QHostAddress::LocalHost, 0));
    Upgrades upgrades;
    Run *run = upgrades.start("127.0.0.1", box.port(), image2_);
    QTRY_VERIFY_WITH_TIMEOUT(run->done(), 10000);
    QCOMPARE(run->last().code, int(kUpgradeBadImage));
    // The mismatch has to be noticed after the version answer but before a start message goes out,
    // so the box is never put into an upgrade it can't finish.
    QCOMPARE(box.record().startMessages, 0);

    // A file that vanished after it was chosen: the same.
    Run *gone = upgrades.start("127.0.0.1", box.port(), dir_.filePath("gone.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(gone->done(), 10000);
    QCOMPARE(gone->last().code, int(kUpgradeBadImage));
}

void tst_UpgradeWithSim::unknownProtocol()
{
    SimUpgradeConfig config;
    config.protocolVersion = 0x30000;
    sim::SimUpgradeServer box(config);
    QVERIFY(box.listen(QHostAddress::LocalHost, 0));
    Upgrades upgrades;
    Run *run = upgrades.start("127.0.0.1", box.port(), image2_);
    QTRY_VERIFY_WITH_TIMEOUT(run->done(), 10000);
    QCOMPARE(run->last().code, int(kUpgradeUnknownProtocol));
    // The version the box gave is passed on in boxResult, so the unknown number can be shown.
    QCOMPARE(run->last().boxResult, 0x30000u);
    QCOMPARE(box.record().startMessages, 0);

    // A version below every known one is a failed query.
    config.protocolVersion = 0x100;
    box.setConfig(config);
    Run *low = upgrades.start("127.0.0.1", box.port(), image2_);
    QTRY_VERIFY_WITH_TIMEOUT(low->done(), 10000);
    QCOMPARE(low->last().code, int(kUpgradeVersionQueryFailed));
}

void tst_UpgradeWithSim::noBoxListening()
{
    // A port nobody listens on: the refused connect is reported at once.
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The inner scope closes the probe again, which
        // leaves a port number that was usable a moment ago and now refuses connections.
        sim::SimUpgradeServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.port();
    }
    Upgrades upgrades;
    Run *run = upgrades.start("127.0.0.1", port, image1_);
    QTRY_VERIFY_WITH_TIMEOUT(run->done(), 5000);
    QCOMPARE(run->last().code, int(kUpgradeConnectFailed));
    QCOMPARE(run->last().value, 0u);
    // The failure is the first and only report; no progress comes before it.
    QCOMPARE(run->results.size(), 1);
}

void tst_UpgradeWithSim::twoBoxesInParallel()
{
    // Two boxes on two loopback addresses, one port, as on a real network.
    SimUpgradeConfig c1;
    c1.protocolVersion = 0x10000;
    SimUpgradeConfig c2;
    c2.protocolVersion = 0x20000;
    sim::SimUpgradeServer boxA(c1), boxB(c2);
    // Returns 0 when the addresses can't be used, which depends on the machine and not on the
    // client, hence a skip and not a failure.
    const quint16 port = upgradetest::listenOnLoopbacks({&boxA, &boxB});
    if (port == 0)
        QSKIP("loopback addresses 127.0.0.2 and .3 not usable here");

    // Images large enough that both uploads overlap.
    QVector<SimImageModule> big = {{"big", sim::patternBytes(4 << 20, 11), 1}};
    const QString path1 = upgradetest::writeTestFile(dir_, "big1.bin", sim::makeFirmwareImage1(big));
    const QString path2 = upgradetest::writeTestFile(dir_, "big2.bin", sim::makeFirmwareImage2("h", "d", "s", big));
    Upgrades upgrades;
    Run *a = upgrades.start("127.0.0.2", port, path1);
    Run *b = upgrades.start("127.0.0.3", port, path2);
    // Both must still be running right after the second start: this shows that start() doesn't
    // wait for the upgrade and that the two overlap.
    QVERIFY(a->client->isRunning() && b->client->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(a->done() && b->done(), 20000);
    QVERIFY(a->last().succeeded());
    QVERIFY(b->last().succeeded());
    const auto ra = boxA.record(), rb = boxB.record();
    QVERIFY(ra.complete && rb.complete);
    QCOMPARE(ra.startVersion, 0x10000u);
    QCOMPARE(rb.startVersion, 0x20000u);
    // value(0) yields an empty module if nothing was recorded, so the comparison fails with a
    // message where an index out of range would end the program.
    QCOMPARE(ra.modules.value(0).data, big[0].data);
    QCOMPARE(rb.modules.value(0).data, big[0].data);
}

void tst_UpgradeWithSim::stopWhileTheBoxIsSilent()
{
    SimUpgradeConfig config;
    // The protocol and the fault stage stay at their defaults. The waits below count on these to
    // accept the format 2 image and to place the silence at the first segment.
    config.fault = Fault::Silent;
    config.faultSegment = 0;
    sim::SimUpgradeServer box(config);
    QVERIFY(box.listen(QHostAddress::LocalHost, 0));
    // A limit far beyond the test's own time-out: only the stop can end
    // these upgrades in time.
    UpgradeTimeouts patient;
    patient.answerLimitMs = 3600 * 1000;
    Upgrades upgrades;
    Run *run = upgrades.start("127.0.0.1", box.port(), image2_, patient);
    // Waits until the first segment has reached the box, so that the client is truly waiting for
    // an answer when it is destroyed. Destroying it earlier would test a different moment.
    QTRY_COMPARE_WITH_TIMEOUT(box.record().segments.size(), 1, 5000);

    // Closing the program destroys the client: that ends the upgrade instead
    // of waiting out the box.
    run->client.reset();

    // A stop request reports itself.
    box.clearRecord();
    Run *second = upgrades.start("127.0.0.1", box.port(), image2_, patient);
    QTRY_COMPARE_WITH_TIMEOUT(box.record().segments.size(), 1, 5000);
    second->client->stop();
    QTRY_VERIFY_WITH_TIMEOUT(second->done(), 5000);
    QCOMPARE(second->last().code, int(kUpgradeStopped));
    // The segment that was sent but never answered already counts towards the share.
    QVERIFY(second->last().value > 0);
}

// The tests need an event loop for signals and sockets but no windows, so they also run on a
// machine without a display. The include below is required because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_UpgradeWithSim)
#include "tst_upgrade_with_sim.moc"
