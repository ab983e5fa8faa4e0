// The sim-decoder program as a person runs it: it writes a firmware image to
// try, starts one box on an address and serves an upload and an upgrade
// from the program's own clients on that address, printing each as it ends;
// with --upgrade-fault the upgrade fails as asked. Runs in a network
// namespace of its own with only loopback (own_network.sh).
#include <QtTest>

#include "decoder/net/FileTcpThread.h"
#include "decoder/net/UpdateClient.h"
#include "decoder/protocol/FileHead.h"
#include "decoder/protocol/FirmwareImage.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// MC_BIN_DIR must be defined by the build as a string literal, since it is joined to the name at
// compile time.
const QString kProgram = QStringLiteral(MC_BIN_DIR "/sim-decoder");

// The box on 127.0.0.1 until the object goes; empty `why` when it is ready.
struct Box
{
    // Waits up to ten seconds for the ready line, with events running. A program that ends early
    // stops the wait at once, and its error output becomes the reason.
    explicit Box(const QStringList &extra)
    {
        process.start(kProgram, QStringList{QStringLiteral("--ip"), QStringLiteral("127.0.0.1")} + extra);
        if (!QTest::qWaitFor([&] { return out().contains("ready") || process.state() == QProcess::NotRunning; },
                             10000))
            why = QStringLiteral("no ready line");
        else if (process.state() == QProcess::NotRunning)
            why = QString::fromLocal8Bit(process.readAllStandardError());
    }
    // Asks the program to end and kills it if it has not after five seconds. The last wait lets it
    // be gone before the next test starts a box on the same address.
    ~Box()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    // The process hands out each byte only once, so the output is collected in `text`. Checks can
    // thus look for a line that came earlier, or one that arrived in pieces.
    QByteArray out()
    {
        text += process.readAllStandardOutput();
        return text;
    }
    QProcess process;
    QByteArray text;
    QString why;
};

// Upgrades the box on 127.0.0.1 with the image; the final report.
UpgradeResult upgrade(const QString &image)
{
    // Each report overwrites the one before, and the wait ends at the first marked final. After 20
    // seconds without one the caller gets the latest report, or a default one if none came.
    UpdateClient client;
    client.setServer(QStringLiteral("127.0.0.1"));
    client.setFile(image);
    UpgradeResult last;
    QObject::connect(&client, &UpdateClient::updateResultSignal, [&last](const UpgradeResult &r) { last = r; });
    client.start();
    (void)QTest::qWaitFor([&] { return last.final; }, 20000);
    return last;
}

} // namespace

// The tests share one temporary folder, but each writes the files it needs itself, so any of them
// can be run alone.
class tst_SimDecoderProgram : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // The box joins its multicast group on the interface of its address.
        if (::system("ip link set lo multicast on >/dev/null 2>&1") != 0)
            QSKIP("cannot switch multicast on for loopback here");
        // A program that was not built fails here once, before the tests try to start it.
        QVERIFY(QFileInfo::exists(kProgram));
    }

    void imagesToTry_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("format");
        // No option at all must give format 2, so this row also pins the default.
        QTest::newRow("format 2") << QStringList() << int(FirmwareFormat::Format2);
        QTest::newRow("format 1") << QStringList{QStringLiteral("--upgrade-protocol"), QStringLiteral("1")}
                                  << int(FirmwareFormat::Format1);
    }

    void imagesToTry()
    {
        QFETCH(QStringList, options);
        QFETCH(int, format);
        const QString path = dir.filePath(QStringLiteral("fw-%1.bin").arg(format));
        // execute() returns a negative number when the program crashes or cannot be started, so
        // comparing with 0 covers those cases too.
        QCOMPARE(QProcess::execute(kProgram, QStringList{QStringLiteral("--write-image"), path} + options), 0);
        // The image is read back with the client's own reader, so the simulator and the program
        // must agree on the layout.
        const FirmwareImage image = readFirmwareImage(path);
        QVERIFY(image.ok());
        QCOMPARE(int(image.format), format);
        QCOMPARE(image.moduleNum, 3u);
    }

    void uploadAndUpgrade()
    {
        Box box({});
        QVERIFY2(box.why.isEmpty(), qPrintable(box.why));
        QVERIFY(box.out().contains("uploads 9720, upgrades 9716"));

        const QString file = dir.filePath(QStringLiteral("osd.bmp"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
        f.close();
        auto upload = std::make_unique<FileTcpThread>();
        QList<bool> sent; // the file's outcome, then the end of the queue
        // With `this` as context the lambda runs in the test's thread even if the signal comes
        // from another one, so `sent` needs no lock. The waiting check below runs the event loop
        // that delivers it.
        connect(upload.get(), &FileTcpThread::finish, this, [&sent](bool ok) { sent << ok; });
        upload->addJob({kFileTypeSubtitleBitmap, file, QByteArrayLiteral("osd.bmp")});
        upload->setFinishWhenEmpty(1);
        upload->startUpload(QStringLiteral("127.0.0.1"), kUploadPort);
        QTRY_VERIFY(!sent.isEmpty());
        QVERIFY(sent.first());
        upload->stop();
        // The box is another process and may print a little after the client has finished, so the
        // line is waited for.
        QTRY_VERIFY(box.out().contains("upload: \"osd.bmp\" type 0x6802, 5000 of 5000 bytes\n"));

        const QString image = dir.filePath(QStringLiteral("fw-2.bin"));
        QCOMPARE(QProcess::execute(kProgram, {QStringLiteral("--write-image"), image}), 0);
        QVERIFY(upgrade(image).succeeded());
        QTRY_VERIFY(box.out().contains("upgrade: complete, 3 modules"));
    }

    void upgradeFault()
    {
        Box box({QStringLiteral("--upgrade-fault"), QStringLiteral("crc"), QStringLiteral("--fault-segment"),
                 QStringLiteral("3")});
        QVERIFY2(box.why.isEmpty(), qPrintable(box.why));
        const QString image = dir.filePath(QStringLiteral("fw-2.bin"));
        QCOMPARE(QProcess::execute(kProgram, {QStringLiteral("--write-image"), image}), 0);
        const UpgradeResult r = upgrade(image);
        // The client's own code says that the box refused; the number the box answered with is
        // kept beside it and checked separately.
        QCOMPARE(r.code, int(kUpgradeBoxRefused));
        QCOMPARE(r.boxResult, 5u);
        QVERIFY(!box.out().contains("upgrade: complete"));
    }

    // A box that does not store the file: the upload fails, though every
    // byte fitted into the kernel's buffers.
    void uploadFault_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read nothing") << "read-nothing";
        QTest::newRow("reset after the head") << "reset-after-head";
        QTest::newRow("reset after the file") << "reset-after-file";
        QTest::newRow("close after the head") << "close-after-head";
    }

    void uploadFault()
    {
        QFETCH(QString, fault);
        Box box({QStringLiteral("--upload-fault"), fault});
        QVERIFY2(box.why.isEmpty(), qPrintable(box.why));
        const QString file = dir.filePath(QStringLiteral("logo.jpg"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One mebibyte of data, so that the faults are tried with more than a tiny file.
        f.write(QByteArray(1024 * 1024, 'y'));
        f.close();
        FileTcpThread upload;
        QList<bool> sent;
        connect(&upload, &FileTcpThread::finish, this, [&sent](bool ok) { sent << ok; });
        upload.addJob({kFileTypeBackground, file, QByteArrayLiteral("logo.jpg"), FileHeadLength::TailOnly});
        upload.setFinishWhenEmpty(1);
        // Both limits are cut to one second before the upload starts, so that a box that stays
        // silent is given up well within the wait below.
        upload.setStallTimeoutMs(1000);
        upload.setConfirmTimeoutMs(1000);
        upload.startUpload(QStringLiteral("127.0.0.1"), kUploadPort);
        // The bound named here is only a lower one: with WaitBounds.h compiled in front, the
        // larger of 10000 and 30000 ms applies.
        QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), 10000);
        // Only the first entry is the file's own outcome; a later one would tell about the queue.
        QCOMPARE(sent.first(), false);
    }

    // Answers are read for their result word only: other header words do
    // not stop the upgrade.
    void upgradeAnswerWithOtherWords_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("another type") << "wrong-type";
        QTest::newRow("other words") << "other-words";
        QTest::newRow("stray bytes") << "trailing";
    }

    void upgradeAnswerWithOtherWords()
    {
        QFETCH(QString, fault);
        // The altered answer comes at segment 1, so the client must carry on through the rest of
        // the image after it.
        Box box({QStringLiteral("--upgrade-fault"), fault, QStringLiteral("--fault-segment"), QStringLiteral("1")});
        QVERIFY2(box.why.isEmpty(), qPrintable(box.why));
        const QString image = dir.filePath(QStringLiteral("fw-2.bin"));
        QCOMPARE(QProcess::execute(kProgram, {QStringLiteral("--write-image"), image}), 0);
        QVERIFY(upgrade(image).succeeded());
        QTRY_VERIFY(box.out().contains("upgrade: complete"));
    }

    void badOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        // This row lacks the address; the others give a valid one, so that only the option under
        // test can be the reason for the refusal.
        QTest::newRow("no address") << QStringList();
        QTest::newRow("unknown fault") << QStringList{"--ip", "127.0.0.1", "--upgrade-fault", "melt"};
        QTest::newRow("bad segment") << QStringList{"--ip", "127.0.0.1", "--upgrade-fault", "crc", "--fault-segment", "-1"};
        QTest::newRow("unknown upload fault") << QStringList{"--ip", "127.0.0.1", "--upload-fault", "melt"};
        QTest::newRow("bad protocol") << QStringList{"--ip", "127.0.0.1", "--upgrade-protocol", "3"};
    }

    void badOptions()
    {
        QFETCH(QStringList, options);
        QProcess p;
        p.start(kProgram, options);
        // A program that accepted the options would go on serving and never end by itself, so the
        // time-out catches that as well.
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().startsWith("sim-decoder: "));
    }
};

QTEST_MAIN(tst_SimDecoderProgram)
#include "tst_sim_decoder_program.moc"
