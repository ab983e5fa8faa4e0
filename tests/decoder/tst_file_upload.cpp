// File uploads to the simulated box's upload port: the head and the bytes
// as received, one connection per file, success only when the box ends the
// connection in order, and the failures (no box, a box that does not answer,
// a reset mid-file or after it, a box that closes early or not at all, a
// stop during a stalled upload).
#include "decoder/net/FileTcpThread.h"
#include "decoder/protocol/FileHead.h"
#include "tests/support/UnansweredPort.h"

#include "SimUploadServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using simdecoder::ReceivedUpload;
using simdecoder::SimUploadServer;

namespace {

// Byte i depends on its position, so lost, repeated or shifted data shows up in a comparison. The
// i / 977 term breaks the 256-byte period of i * 7: with seed 1, bytes 0 and 256 are both 1, but
// byte 1024 is 2. The same n and seed give the same bytes again, so a test can rebuild what it
// sent.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed + i / 977) & 0xff);
    return b;
}

// Takes the first argument of each recorded finish signal, in the order of emission, so one
// comparison checks both the number of results and their sequence.
QList<bool> results(const QSignalSpy &spy)
{
    QList<bool> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toBool();
    return out;
}

// Larger than what a box that reads nothing acknowledges, smaller than what
// the kernel's buffers on both ends hold.
constexpr int kNotTakenBytes = 1024 * 1024;

} // namespace

// Most tests follow one path: write a file into dir_, queue it as a job, start the thread towards
// box_, wait for ended, then compare the finish signals with what the box recorded. One box serves
// the whole run, so a test that uses it clears it first and switches off the special behaviour it
// asked for.
class tst_FileUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void headBytes_data();
    void headBytes();
    void headRefusals();
    void oneFileArrivesExactly_data();
    void oneFileArrivesExactly();
    void twoJobsTwoConnections();
    void noBoxFailsFast();
    void unansweredBoxTimesOut();
    void resetMidFileIsAFailure();
    void stopDuringStalledUpload();
    void notTakenByTheBoxIsAFailure_data();
    void notTakenByTheBoxIsAFailure();
    void missingFileAndEmptyNameSendNothing();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir_;
    // Uploads and connections add up here until clear(), which is why the counts in a test hold
    // only after that call.
    SimUploadServer box_;
};

void tst_FileUpload::initTestCase()
{
    // Port 0 lets the system pick a free port; the tests read the real one from box_.port(). If
    // this check fails, Qt Test runs none of the test functions.
    QVERIFY(box_.listen(QHostAddress::LocalHost, 0));
}

// Returns the full path, or an empty string if the file can't be opened or is written short. The
// QFile closes on return, so the bytes are flushed before the upload thread opens the path.
QString tst_FileUpload::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

void tst_FileUpload::headBytes_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("hex");
    // The name field is 64 bytes wide: 7 for "osd.bmp" and 57 zeros.
    const QByteArray pad = QByteArray(64 - 7, '\0').toHex();
    // Words are little-endian: version, type, reserved, length, result, then the name field and
    // the size. Length counts what follows the first 20 bytes, which is 64 + 4 + size: 1163574 +
    // 68 = 1163642 = 0x11c17a, written 7ac11100.
    QTest::newRow("subtitle") << quint32(0x6802) << QByteArray("osd.bmp") << qint64(1163574)
                              << QByteArray("00000000" "02680000" "00000000" "7ac11100" "00000000")
                                     + QByteArray("osd.bmp").toHex() + pad + "36c11100";
    QTest::newRow("empty file") << quint32(0x6802) << QByteArray("osd.bmp") << qint64(0)
                                << QByteArray("00000000" "02680000" "00000000" "44000000" "00000000")
                                       + QByteArray("osd.bmp").toHex() + pad + "00000000";
    // Both limits at once: 63 characters leave one byte for the NUL, and this size brings the
    // length word to exactly 0xffffffff.
    QTest::newRow("largest") << quint32(0x6804) << QByteArray(63, 'n') << qint64(0xffffffffLL - 68)
                             << QByteArray("00000000" "04680000" "00000000" "ffffffff" "00000000")
                                    + QByteArray(63, 'n').toHex() + "00" + "bbffffff";
}

void tst_FileUpload::headBytes()
{
    QFETCH(quint32, type);
    QFETCH(QByteArray, name);
    QFETCH(qint64, size);
    QFETCH(QByteArray, hex);
    FileHead head;
    QVERIFY(makeFileHead(type, name, size, head));
    const QByteArray bytes = buildFileHead(head);
    QCOMPARE(bytes.size(), 88);
    QCOMPARE(bytes.toHex(), hex);
    FileHead back;
    QVERIFY(parseFileHead(bytes, back));
    QCOMPARE(back.type, type);
    QCOMPARE(back.name, name);
    QCOMPARE(qint64(back.size), size);
    QCOMPARE(back.length, quint32(size + 68));
    // One byte less than the 88-byte head must be refused, not parsed in part.
    QVERIFY(!parseFileHead(bytes.left(87), back));
}

void tst_FileUpload::headRefusals()
{
    FileHead head;
    // 64 characters would fill the name field and leave no room for the NUL.
    QVERIFY(!makeFileHead(0x6802, QByteArray(64, 'n'), 1, head));
    QVERIFY(!makeFileHead(0x6802, QByteArray(), 1, head));
    // The explicit length 3 keeps the inner NUL in the array; without it the name would be just
    // "a", which is valid.
    QVERIFY(!makeFileHead(0x6802, QByteArray("a\0b", 3), 1, head));
    // One more than the largest size accepted in headBytes: adding 68 gives 0x100000000, which no
    // longer fits the 32-bit length word.
    QVERIFY(!makeFileHead(0x6802, "osd.bmp", 0xffffffffLL - 67, head));
    QVERIFY(!makeFileHead(0x6802, "osd.bmp", -1, head));
}

void tst_FileUpload::oneFileArrivesExactly_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("small") << 1000;
    // A 54-byte bitmap header and 202 rows of 1920 * 3 bytes: 1163574 in all, the size used in the
    // "subtitle" row of headBytes.
    QTest::newRow("bitmap 1920x202") << 54 + 5760 * 202;
    QTest::newRow("12 MiB") << 12 * 1024 * 1024;
}

void tst_FileUpload::oneFileArrivesExactly()
{
    QFETCH(int, size);
    box_.clear();
    const QByteArray bytes = pattern(size, size);
    const QString path = writeFile("one.bmp", bytes);
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    QSignalSpy ended(&t, &FileTcpThread::ended);
    t.addJob({kFileTypeSubtitleBitmap, path, "osd.bmp"});
    t.setServer("127.0.0.1", box_.port());
    t.setFinishWhenEmpty(1);
    t.startUpload("127.0.0.1", box_.port());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 20000);
    // One job gives two finish signals: the file's own result, then a false one for the emptied
    // queue. The closing false is therefore no sign of a failed file.
    QTRY_COMPARE(finish.count(), 2);
    QCOMPARE(results(finish), QList<bool>({true, false}));
    QCOMPARE(finish.at(0).at(1).value<UploadEnd>(), UploadEnd::Confirmed);
    // The box may record the upload later than the thread reports its end, so this polls while
    // events are processed.
    QTRY_COMPARE(box_.uploads().size(), 1);
    const ReceivedUpload &u = box_.uploads().at(0);
    QVERIFY(u.complete);
    QCOMPARE(u.version, 0u);
    QCOMPARE(u.type, 0x6802u);
    QCOMPARE(u.reserved, 0u);
    QCOMPARE(u.length, quint32(size + 68));
    QCOMPARE(u.result, 0u);
    QCOMPARE(u.name, QByteArray("osd.bmp"));
    // The name starts at offset 20 and takes 7 bytes; the zeros run from 27 to 84, where the size
    // word begins.
    QCOMPARE(u.head.mid(27, 57), QByteArray(57, '\0'));
    QCOMPARE(u.size, quint32(size));
    QVERIFY(u.data == bytes);
    QVERIFY(u.extra.isEmpty());
    QVERIFY(!t.isStarted());
}

void tst_FileUpload::twoJobsTwoConnections()
{
    box_.clear();
    const QString a = writeFile("a.bmp", pattern(3000, 1));
    const QString b = writeFile("b.jpg", pattern(5000, 2));
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    QSignalSpy ended(&t, &FileTcpThread::ended);
    t.addJob({kFileTypeSubtitleBitmap, a, "osd.bmp"});
    t.addJob({kFileTypeBackground, b, "logo.jpg"});
    t.setFinishWhenEmpty(1);
    t.startUpload("127.0.0.1", box_.port());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 10000);
    // Two files and the emptied queue make three signals. Each file also needs its own connection,
    // as the box's count below confirms.
    QTRY_COMPARE(finish.count(), 3);
    QCOMPARE(results(finish), QList<bool>({true, true, false}));
    QTRY_COMPARE(box_.uploads().size(), 2);
    QCOMPARE(box_.connectionCount(), 2);
    QCOMPARE(box_.uploads().at(0).name, QByteArray("osd.bmp"));
    QCOMPARE(box_.uploads().at(0).size, 3000u);
    QCOMPARE(box_.uploads().at(1).name, QByteArray("logo.jpg"));
    QCOMPARE(box_.uploads().at(1).type, 0x6804u);
    QVERIFY(box_.uploads().at(1).data == pattern(5000, 2));

    // The thread can be started again for the next file.
    t.addJob({kFileTypeSubtitleBitmap, a, "osd.bmp"});
    t.startUpload("127.0.0.1", box_.port());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 10000);
    QTRY_COMPARE(box_.uploads().size(), 3);
}

void tst_FileUpload::noBoxFailsFast()
{
    // Listening for a moment yields a port number that was free; once the inner scope closes the
    // server, nothing listens there and a connection attempt is refused.
    quint16 closed;
    {
        SimUploadServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        closed = gone.port();
    }
    const QString a = writeFile("c.bmp", pattern(100, 3));
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    QSignalSpy ended(&t, &FileTcpThread::ended);
    t.addJob({kFileTypeSubtitleBitmap, a, "osd.bmp"});
    t.addJob({kFileTypeSubtitleBitmap, a, "osd.bmp"});
    t.setFinishWhenEmpty(1);
    t.startUpload("127.0.0.1", closed);
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 5000);
    // A failed connection ends the run with a single false, not one per job and none for an
    // emptied queue. One job was taken and the other stays queued, unlike after stop(), which
    // drops the queue.
    QTRY_COMPARE(finish.count(), 1);
    QCOMPARE(results(finish), QList<bool>({false}));
    QCOMPARE(t.queuedJobs(), 1); // left for a later start
}

void tst_FileUpload::unansweredBoxTimesOut()
{
    UnansweredPort silent;
    const QString a = writeFile("d.bmp", pattern(100, 4));
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    QSignalSpy ended(&t, &FileTcpThread::ended);
    t.addJob({kFileTypeSubtitleBitmap, a, "osd.bmp"});
    t.setFinishWhenEmpty(1);
    // Started before the upload so that the whole wait for the connection is measured.
    QElapsedTimer clock;
    clock.start();
    t.startUpload("127.0.0.1", silent.port());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 5000);
    // The lower bound tells a real timeout from an immediate refusal such as the one in
    // noBoxFailsFast.
    QVERIFY(clock.elapsed() >= 450);
    QTRY_COMPARE(finish.count(), 1);
    QCOMPARE(results(finish), QList<bool>({false}));
}

void tst_FileUpload::resetMidFileIsAFailure()
{
    box_.clear();
    // The box takes the full 88-byte head and 100000 bytes of the 16 MiB file before it resets, so
    // the recorded head is complete but the file is not.
    box_.setResetAfterBytes(88 + 100000);
    const QString big = writeFile("big.bmp", pattern(16 * 1024 * 1024, 5));
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    QSignalSpy ended(&t, &FileTcpThread::ended);
    t.addJob({kFileTypeSubtitleBitmap, big, "osd.bmp"});
    t.setFinishWhenEmpty(1);
    t.startUpload("127.0.0.1", box_.port());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 20000);
    // Switches the reset off again for the tests that share this box.
    box_.setResetAfterBytes(-1);
    // Once a connection was made, a failed file doesn't end the run early: the queue still runs
    // empty and adds its own false.
    QTRY_COMPARE(finish.count(), 2);
    QCOMPARE(results(finish), QList<bool>({false, false}));
    QTRY_COMPARE(box_.uploads().size(), 1);
    QVERIFY(!box_.uploads().at(0).complete);
    QVERIFY(box_.uploads().at(0).headComplete);
}

void tst_FileUpload::stopDuringStalledUpload()
{
    box_.clear();
    box_.setStalled(true);
    // 48 MiB is meant to exceed what the kernel buffers, so the sender is still blocked in the
    // middle of the file when stop() is called.
    const QString big = writeFile("huge.bmp", pattern(48 * 1024 * 1024, 6));
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    t.addJob({kFileTypeSubtitleBitmap, big, "osd.bmp"});
    t.addJob({kFileTypeSubtitleBitmap, big, "osd.bmp"});
    t.setFinishWhenEmpty(1);
    t.startUpload("127.0.0.1", box_.port());
    // The connection must exist before stop(), or the test would interrupt the connecting phase
    // and not the transfer.
    QTRY_COMPARE(box_.connectionCount(), 1);
    QTest::qWait(200); // let the kernel buffers fill
    QElapsedTimer clock;
    clock.start();
    t.stop();
    // stop() has to break off the blocked send and return with the thread already ended, without
    // waiting for the box to read again.
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(!t.isRunning());
    QCOMPARE(t.queuedJobs(), 0);
    QTRY_COMPARE(finish.count(), 1); // the file that was cut off; the queued one is dropped
    QCOMPARE(results(finish), QList<bool>({false}));
    box_.setStalled(false);
    QTRY_COMPARE(box_.uploads().size(), 1);
    // Still one connection: the second job was dropped without reaching the box.
    QCOMPARE(box_.connectionCount(), 1);
}

// The bytes fit into the kernel's buffers, so every send succeeds; only the
// way the box ends the connection tells whether it took them.
void tst_FileUpload::notTakenByTheBoxIsAFailure_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<UploadEnd>("end");
    QTest::addColumn<bool>("complete"); // the box read the whole file
    // No reset and no close arrives, so the outcome is Unconfirmed, kept apart from Failed.
    QTest::newRow("box reads nothing") << 0 << UploadEnd::Unconfirmed << false;
    QTest::newRow("box resets once the bytes are buffered") << 1 << UploadEnd::Failed << false;
    QTest::newRow("box resets right after the 88-byte head") << 2 << UploadEnd::Failed << false;
    // Here the box has read every byte, yet the reset at the end still makes the upload a failure.
    QTest::newRow("box takes the whole file, then resets") << 3 << UploadEnd::Failed << true;
    QTest::newRow("box reads the head, then closes") << 4 << UploadEnd::Failed << false;
}

void tst_FileUpload::notTakenByTheBoxIsAFailure()
{
    QFETCH(int, mode);
    QFETCH(UploadEnd, end);
    QFETCH(bool, complete);
    box_.clear();
    switch (mode) {
    case 0:
    // Modes 0 and 1 start alike with a box that doesn't read; mode 1 resets the connection further
    // down.
    case 1: box_.setStalled(true); break;
    // 88 is exactly the head, so the reset comes before any file data is taken.
    case 2: box_.setResetAfterBytes(88); break;
    case 3: box_.setResetAfterFile(true); break;
    case 4: box_.setCloseAfterBytes(88); break;
    }
    const QString path = writeFile("nottaken.jpg", pattern(kNotTakenBytes, 8));
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    QSignalSpy ended(&t, &FileTcpThread::ended);
    t.addJob({kFileTypeBackground, path, "logo.jpg", FileHeadLength::TailOnly});
    t.setFinishWhenEmpty(1);
    t.setStallTimeoutMs(20000);
    // Far below the stall limit, so the wait for the box's closing is what ends mode 0. It must
    // also stay above the 500 ms pause of mode 1, so that the reset arrives during this wait.
    t.setConfirmTimeoutMs(1000);
    t.startUpload("127.0.0.1", box_.port());
    // resetAll() needs an open connection to act on, so the test waits for it first.
    QTRY_COMPARE(box_.connectionCount(), 1);
    if (mode == 1) {
        QTest::qWait(500); // every byte is in the kernel's buffers by now
        box_.resetAll();
    }
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 20000);
    // Switched off before the comparisons: a failing QCOMPARE returns at once and would leave
    // these modes on for the next row.
    box_.setResetAfterBytes(-1);
    box_.setResetAfterFile(false);
    box_.setCloseAfterBytes(-1);
    QTRY_COMPARE(finish.count(), 2);
    // The bool is false for both the failed file and the emptied queue; the second signal argument
    // tells them apart.
    QCOMPARE(results(finish), QList<bool>({false, false}));
    QCOMPARE(finish.at(0).at(1).value<UploadEnd>(), end);
    QCOMPARE(finish.at(1).at(1).value<UploadEnd>(), UploadEnd::QueueDone);
    box_.setStalled(false);
    QTRY_COMPARE(box_.uploads().size(), 1);
    QCOMPARE(box_.uploads().at(0).complete, complete);
}

void tst_FileUpload::missingFileAndEmptyNameSendNothing()
{
    box_.clear();
    const QString a = writeFile("e.bmp", pattern(10, 7));
    FileTcpThread t;
    QSignalSpy finish(&t, &FileTcpThread::finish);
    QSignalSpy ended(&t, &FileTcpThread::ended);
    t.addJob({kFileTypeSubtitleBitmap, dir_.filePath("absent.bmp"), "osd.bmp"});
    t.addJob({kFileTypeSubtitleBitmap, a, QByteArray()});
    t.setFinishWhenEmpty(1);
    t.startUpload("127.0.0.1", box_.port());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 5000);
    // Neither job reports a result of its own: both are passed over, and the single false belongs
    // to the queue.
    QTRY_COMPARE(finish.count(), 1);
    QCOMPARE(results(finish), QList<bool>({false})); // only the empty queue's
    // Two jobs but one connection: it is opened before the jobs turn out to be unusable, and the
    // second job reuses it since nothing was sent.
    QTRY_COMPARE(box_.uploads().size(), 1);
    QCOMPARE(box_.uploads().at(0).head.size(), 0); // connection closed without a byte
}

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code is included after
// it, at the end.
QTEST_MAIN(tst_FileUpload)
#include "tst_file_upload.moc"
