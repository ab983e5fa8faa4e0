/*
 * Checks the reading and writing of 256-byte EDID images, using images built in memory by edid(),
 * whose checksums can be made right or wrong on request. The parse table shows that the header is
 * judged before the checksums, and that the second half is checked for an extension count of 1 but
 * not for 0 or 2. Saving writes whatever bytes the image holds, so a saved file may be refused
 * when it is loaded again.
 */
#include <QtTest>

#include "link/files/EdidFile.h"

#include <QTemporaryDir>

#include <sys/stat.h>

Q_DECLARE_METATYPE(EdidFileResult)

namespace {

// A 256-byte image: header, base checksum right, extension count as given,
// extension checksum right or one off.
QByteArray edid(quint8 extensions, bool goodExtensionSum = true, bool goodBaseSum = true)
{
    QByteArray b(256, '\0');
    const char header[8] = {0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0};
    memcpy(b.data(), header, 8);
    b[8] = 0x10;
    b[126] = char(extensions);
    quint8 sum = 0;
    // The base checksum brings bytes 0 to 127 to a sum of 0 modulo 256. For edid(1) the six 0xFF
    // bytes add up to 250, 0x10 takes that to 10 and the extension count to 11, so byte 127
    // becomes 245, or 246 when a wrong sum is asked for.
    for (int i = 0; i < 127; ++i)
        sum = quint8(sum + quint8(b[i]));
    b[127] = char(quint8(256 - sum) + (goodBaseSum ? 0 : 1));
    b[128] = 0x02;
    b[130] = 0x7F;
    sum = 0;
    // The second half has its own sum: 0x02 + 0x7F = 129, so byte 255 becomes 127, or 128 when it
    // must be wrong. It is filled in for an extension count of 0 too.
    for (int i = 128; i < 255; ++i)
        sum = quint8(sum + quint8(b[i]));
    b[255] = char(quint8(256 - sum) + (goodExtensionSum ? 0 : 1));
    return b;
}

// Works on its own copy and leaves the checksums as they were, so changing a byte also makes the
// sum of its half wrong.
QByteArray withByte(QByteArray b, int at, quint8 v)
{
    b[at] = char(v);
    return b;
}

QByteArray bytesOf(const EdidImage &img) { return serialiseEdidFile(img); }

} // namespace

class tst_EdidFile : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<EdidFileResult>("result");
        QTest::addColumn<QByteArray>("image"); // on Ok

        const QByteArray good = edid(1);
        QTest::newRow("256 bytes, one extension") << good << EdidFileResult::Ok << good;
        QTest::newRow("no extension, second half garbage")
            << withByte(edid(0), 200, 0x55) << EdidFileResult::Ok << withByte(edid(0), 200, 0x55);
        // Only the first half is supplied. The expected zeros must be written by the parser, since
        // parse() fills the image with 0xAA beforehand.
        QByteArray base = edid(0).left(128);
        QTest::newRow("128-byte base block loads, rest zero")
            << base << EdidFileResult::Ok << base + QByteArray(128, '\0');
        QTest::newRow("longer file: first 256 bytes") << good + "trailing" << EdidFileResult::Ok << good;
        // The changed byte also upsets the base checksum, so BadHeader here shows that the header
        // is judged first.
        QTest::newRow("first byte 0x01") << withByte(good, 0, 0x01) << EdidFileResult::BadHeader << QByteArray();
        QTest::newRow("header byte 7 wrong") << withByte(good, 7, 0x01) << EdidFileResult::BadHeader << QByteArray();
        QTest::newRow("empty file") << QByteArray() << EdidFileResult::BadHeader << QByteArray();
        QTest::newRow("6 bytes of header") << good.left(6) << EdidFileResult::BadHeader << QByteArray();
        QTest::newRow("wrong byte 127") << edid(1, true, false) << EdidFileResult::BadChecksum << QByteArray();
        QTest::newRow("extension with bad second sum") << edid(1, false) << EdidFileResult::BadChecksum << QByteArray();
        QTest::newRow("two extensions: second half not examined")
            << edid(2, false) << EdidFileResult::Ok << edid(2, false);
        // The header is complete, so a file that ends before byte 127 counts as a checksum
        // failure, unlike the 6-byte row.
        QTest::newRow("127 bytes: checksum byte missing")
            << edid(0).left(127) << EdidFileResult::BadChecksum << QByteArray();
    }
    void parse()
    {
        QFETCH(QByteArray, file);
        QFETCH(EdidFileResult, result);
        QFETCH(QByteArray, image);
        EdidImage img;
        img.fill(0xAA);
        QCOMPARE(parseEdidFile(file, img), result);
        if (result == EdidFileResult::Ok)
            QCOMPARE(bytesOf(img), image);
        else
            QCOMPARE(bytesOf(img), QByteArray(256, char(0xAA))); // untouched on refusal
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("display.bin");
        EdidImage img{};
        QVERIFY(parseEdidFile(edid(1), img) == EdidFileResult::Ok);
        QString error;
        QVERIFY(saveEdidFile(path, img, &error, dir.path()));
        QCOMPARE(QFileInfo(path).size(), qint64(256));
        EdidImage back{};
        QVERIFY(loadEdidFile(path, back) == EdidFileResult::Ok);
        QVERIFY(back == img);
    }

    // The operator's Save: a link at the chosen name is replaced by the
    // file; the file it pointed at keeps its bytes.
    void saveReplacesALinkAtTheName()
    {
        QTemporaryDir dir, outside;
        const QString victim = outside.filePath("victim.bin");
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("precious");
        // Closing flushes the bytes and frees the same QFile object to be reopened for reading
        // after the save.
        v.close();
        const QString link = dir.filePath("link.bin");
        QVERIFY(QFile::link(victim, link));
        EdidImage img{};
        QVERIFY(parseEdidFile(edid(1), img) == EdidFileResult::Ok);
        QString error;
        QVERIFY2(saveEdidFile(link, img, &error), qPrintable(error));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).size(), qint64(256));
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("precious"));
    }

    void savedWithoutCheck()
    {
        // Whatever a display reported is kept, even when it is no EDID.
        QTemporaryDir dir;
        EdidImage junk;
        junk.fill(0x01);
        QVERIFY(saveEdidFile(dir.filePath("junk.bin"), junk));
        EdidImage back{};
        QVERIFY(loadEdidFile(dir.filePath("junk.bin"), back) == EdidFileResult::BadHeader);
    }

    // A FIFO named like an EDID file, which the file dialog's filter lists:
    // refused at once instead of waiting for a writer.
    void fifoIsUnreadable()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo.bin");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        EdidImage img{};
        QVERIFY(loadEdidFile(fifo, img) == EdidFileResult::Unreadable);
    }

    void missingFileIsUnreadable()
    {
        QTemporaryDir dir;
        EdidImage img{};
        QVERIFY(loadEdidFile(dir.filePath("none.bin"), img) == EdidFileResult::Unreadable);
        QString error;
        // The folder "no" was never created, so the save cannot succeed and must explain itself in
        // error.
        QVERIFY(!saveEdidFile(dir.filePath("no/folder.bin"), img, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_EdidFile)
#include "tst_edid_file.moc"
