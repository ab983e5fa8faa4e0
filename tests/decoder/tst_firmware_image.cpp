// Firmware image check and upgrade message layout: tables of images and
// messages against the file and byte layouts.

#include <QtTest>

#include "decoder/protocol/FirmwareImage.h"
#include "decoder/protocol/UpgradeProtocol.h"

#include "SimFirmwareImage.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

// Both enums travel through test table columns, which needs them known to Qt's meta-type system.
// The macro must stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(FirmwareImageError)
Q_DECLARE_METATYPE(FirmwareFormat)

namespace {

using sim::SimImageModule;

// Lets expected messages be written in groups of four bytes in wire order: the group 00890000 is
// the little-endian word 0x8900.
QByteArray hx(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// The seed sets both the name and the data, so a test can rebuild a module's bytes with
// sim::patternBytes. The extra word matters for format 2, whose module head is four bytes longer.
SimImageModule module(int size, quint32 seed, quint32 extra = 0)
{
    return {QByteArray("module-") + QByteArray::number(seed), sim::patternBytes(size, seed), extra};
}

QByteArray image1(const QVector<SimImageModule> &m) { return sim::makeFirmwareImage1(m); }
QByteArray image2(const QVector<SimImageModule> &m) { return sim::makeFirmwareImage2("HW-2", "DEV-7", "SW-1.2.3", m); }

// Overwrites the module count at offset at, little-endian: 1024 becomes 00 04 00 00. The modules
// stay as they are, so the count can disagree with the content. The image is passed by value and
// the caller's copy keeps its own count.
QByteArray withCount(QByteArray image, int at, quint32 count)
{
    for (int k = 0; k < 4; ++k)
        image[at + k] = char((count >> (8 * k)) & 0xFF);
    return image;
}

// The casts to quint8 matter where char is signed: a byte of 0x80 or more would otherwise extend
// its sign into the higher bytes. 1b 2a 00 00 gives 0x2a1b = 10779.
quint32 le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

} // namespace

// The first group of tests builds images with the sim helpers, damages some of them and checks
// what the parser reports. The second checks the upgrade messages byte by byte, partly from parsed
// images. The tests share no state, so each one can run alone.
class tst_FirmwareImage : public QObject
{
    Q_OBJECT
private slots:
    void structure_data();
    void structure();
    void formatTwoFields();
    void expectedFormat();
    void checkFiles();
    void sha256OfFile();

    void crcCheckValues();
    void segmentCounts_data();
    void segmentCounts();
    void queryAndStartMessages();
    void segmentMessage_data();
    void segmentMessage();
    void answers();
};

void tst_FirmwareImage::structure_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<FirmwareImageError>("error");
    QTest::addColumn<FirmwareFormat>("format");
    QTest::addColumn<qint64>("tail"); // bytes after the last module, when taken

    // Sizes to trace by: f1 is 68 + (516 + 100) + (516 + 20000) = 21200 bytes, f2 is 108 + (520 +
    // 100) + 520 + (520 + 10241) = 12009.
    const QByteArray f1 = image1({module(100, 1), module(20000, 2)});
    const QByteArray f2 = image2({module(100, 1, 7), module(0, 2), module(10241, 3)});
    const auto ok = FirmwareImageError::None;
    // Unknown goes with a short head or a bad magic. Errors found after the head was recognised
    // still report its format.
    const auto F1 = FirmwareFormat::Format1, F2 = FirmwareFormat::Format2, none = FirmwareFormat::Unknown;

    QTest::newRow("format 1") << f1 << ok << F1 << qint64(0);
    QTest::newRow("format 2, empty module between") << f2 << ok << F2 << qint64(0);
    QTest::newRow("format 1 one byte short") << f1.left(f1.size() - 1)
                                             << FirmwareImageError::ModulePastEnd << F1 << qint64(0);
    QTest::newRow("format 2 one byte short") << f2.left(f2.size() - 1)
                                             << FirmwareImageError::ModulePastEnd << F2 << qint64(0);
    // A tail after the last module is taken and left out of the upload.
    QTest::newRow("format 1 one byte extra") << f1 + '\0' << ok << F1 << qint64(1);
    QTest::newRow("four-byte tail") << f2 + QByteArray(4, 'x') << ok << F2 << qint64(4);
    QTest::newRow("empty file") << QByteArray() << FirmwareImageError::ShortHeader << none << qint64(0);
    // The file head is 68 bytes in format 1 and 108 in format 2; both rows stop one byte before
    // that.
    QTest::newRow("format 1 head short") << f1.left(67) << FirmwareImageError::ShortHeader << none << qint64(0);
    QTest::newRow("format 2 head short") << f2.left(107) << FirmwareImageError::ShortHeader << none << qint64(0);
    QTest::newRow("format 1 head only, no modules") << f1.left(64) + QByteArray(4, '\0')
                                                    << FirmwareImageError::NoData << F1 << qint64(0);
    // A format 1 module head is 516 bytes, 512 of description and 4 of size. This cut leaves 515.
    QTest::newRow("module head cut") << f1.left(68 + 515) << FirmwareImageError::ShortModuleHeader << F1 << qint64(0);
    // After two modules the file is used up, so the third one announced has no head.
    QTest::newRow("count one higher") << withCount(f1, 64, 3)
                                      << FirmwareImageError::ShortModuleHeader << F1 << qint64(0);
    // With the count at 2 the third module is no longer a module: its 520-byte head and 10241
    // bytes of data become the tail.
    QTest::newRow("count one lower") << withCount(f2, 104, 2) << ok << F2 << qint64(520 + 10241);
    // Bytes in the tail don't count as module data, so this image is as empty as the next one.
    QTest::newRow("tail after no module data") << image2({module(0, 1)}) + QByteArray(100, 't')
                                               << FirmwareImageError::NoData << F2 << qint64(0);
    QTest::newRow("only empty modules") << image2({module(0, 1), module(0, 2)})
                                        << FirmwareImageError::NoData << F2 << qint64(0);

    QByteArray magic = f1;
    // The magic text ends at index 25 and its NUL stands at 26. Both are compared, while the rest
    // of the 64-byte field is ignored, as the change at index 40 shows.
    magic[25] = '1';
    QTest::newRow("magic text wrong") << magic << FirmwareImageError::BadMagic << none << qint64(0);
    QByteArray unterminated = f1;
    unterminated[26] = 'X';
    QTest::newRow("magic without its NUL") << unterminated << FirmwareImageError::BadMagic << none << qint64(0);
    QByteArray afterNul = f1;
    afterNul[40] = 'Z';
    QTest::newRow("bytes after the magic's NUL") << afterNul << ok << F1 << qint64(0);
    // The head must start at offset 0; the parser doesn't search for it.
    QTest::newRow("garbage before the head") << QByteArray(4, '\x55') + f1
                                             << FirmwareImageError::BadMagic << none << qint64(0);

    // The module index travels in one byte: 256 modules fit, 257 do not.
    QVector<SimImageModule> many;
    for (int i = 0; i < 256; ++i)
        many << module(1, quint32(i));
    QTest::newRow("256 modules") << image1(many) << ok << F1 << qint64(0);
    many << module(1, 256);
    QTest::newRow("257 modules") << image1(many) << FirmwareImageError::TooManyModules << F1 << qint64(0);
    // The image holds three modules, so TooManyModules shows that the count is checked before the
    // modules are walked. Otherwise the missing fourth head would be reported.
    QTest::newRow("1024 modules") << withCount(f2, 104, 1024) << FirmwareImageError::TooManyModules << F2 << qint64(0);
    QTest::newRow("huge count") << withCount(f1, 64, 0xFFFFFFFF)
                                << FirmwareImageError::TooManyModules << F1 << qint64(0);

    // A module size that points far past the end must not be trusted.
    QByteArray huge = f1;
    // The first module's size word follows the file head and the description, at offset 580. Its
    // data starts at 584, and 584 + 0xffffffff would wrap to 583 in 32 bits and look as if it lay
    // inside the file.
    const int sizeAt = 68 + 512;
    huge.replace(sizeAt, 4, hx("ffffffff"));
    QTest::newRow("module size past end") << huge << FirmwareImageError::ModulePastEnd << F1 << qint64(0);
}

void tst_FirmwareImage::structure()
{
    QFETCH(QByteArray, file);
    QFETCH(FirmwareImageError, error);
    QFETCH(FirmwareFormat, format);
    QFETCH(qint64, tail);

    const FirmwareImage image = parseFirmwareImage(file);
    QCOMPARE(int(image.error), int(error));
    QCOMPARE(int(image.format), int(format));
    // Offsets, counts and the tail are compared just for accepted images; the tail value in the
    // error rows is not used.
    if (image.ok()) {
        QCOMPARE(image.fileSize, qint64(file.size()));
        QCOMPARE(image.modules.size(), int(image.moduleNum));
        // Recomputes each data offset from the head sizes. For f1: 68 + 516 = 584, then 584 + 100
        // + 516 = 1200, and the end is 21200. That end is what gets sent; the tail makes up the
        // rest of the file.
        qint64 end = firmwareHeadSize(format);
        for (const FirmwareModule &m : image.modules) {
            end += moduleHeadSize(format);
            QCOMPARE(m.dataOffset, end);
            QCOMPARE(m.description.size(), kModuleDescriptionSize);
            end += m.dataSize;
        }
        QCOMPARE(end, image.sentSize());
        QCOMPARE(image.tailBytes, tail);
        QCOMPARE(end + tail, qint64(file.size()));
    }
}

void tst_FirmwareImage::formatTwoFields()
{
    // The four bytes of 0xA1B2C3D4 differ and the top bit is set, so a wrong byte order or a sign
    // error would show.
    const QByteArray file = image2({module(300, 9, 0xA1B2C3D4), module(5, 10, 42)});
    const FirmwareImage image = parseFirmwareImage(file);
    QVERIFY(image.ok());
    QCOMPARE(image.hardVersion, QByteArray("HW-2"));
    QCOMPARE(image.deviceVersion, QByteArray("DEV-7"));
    QCOMPARE(image.softVersion, QByteArray("SW-1.2.3"));
    QCOMPARE(image.head, file.left(108));
    QCOMPARE(image.moduleNum, 2u);
    QCOMPARE(image.modules[0].extraWord, 0xA1B2C3D4u);
    QCOMPARE(image.modules[1].extraWord, 42u);
    QCOMPARE(image.modules[0].dataSize, 300u);
    QCOMPARE(image.modules[0].description.left(8), QByteArray("module-9"));
    // The second module's data starts at 108 + 520 + 300 + 520 = 1448.
    QCOMPARE(file.mid(int(image.modules[1].dataOffset), 5), sim::patternBytes(5, 10));

    // A version text that fills its whole field has no NUL: all 32 bytes.
    const QByteArray full(32, 'V');
    const FirmwareImage wide = parseFirmwareImage(sim::makeFirmwareImage2(full, "", "s", {module(1, 1)}));
    QVERIFY(wide.ok());
    QCOMPARE(wide.hardVersion, full);
    QCOMPARE(wide.deviceVersion, QByteArray());
}

void tst_FirmwareImage::expectedFormat()
{
    const QByteArray f1 = image1({module(10, 1)});
    const QByteArray f2 = image2({module(10, 1)});
    // The second argument narrows the check to one format; without it, as in the tests above,
    // either format is recognised.
    QVERIFY(parseFirmwareImage(f1, FirmwareFormat::Format1).ok());
    QVERIFY(parseFirmwareImage(f2, FirmwareFormat::Format2).ok());
    // A format-2 image for a box that takes format 1 fails the head test.
    QCOMPARE(int(parseFirmwareImage(f2, FirmwareFormat::Format1).error), int(FirmwareImageError::BadMagic));
    QCOMPARE(int(parseFirmwareImage(f1, FirmwareFormat::Format2).error), int(FirmwareImageError::BadMagic));
}

void tst_FirmwareImage::checkFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Returns the path so that it can be passed straight to the check. The file is closed when the
    // lambda returns, so its bytes are flushed before they are read back.
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QVERIFY(checkUpgradeImage(write("a.bin", image1({module(5000, 1)}))));
    QVERIFY(checkUpgradeImage(write("b.bin", image2({module(5000, 1)}))));
    QVERIFY(checkUpgradeImage(write("c.bin", image2({module(5000, 1)}) + "tail")));
    QVERIFY(!checkUpgradeImage(write("d.bin", QByteArray())));
    // A missing file, an empty path and a folder all give a plain false.
    QVERIFY(!checkUpgradeImage(dir.filePath("missing.bin")));
    QVERIFY(!checkUpgradeImage(QString()));
    QVERIFY(!checkUpgradeImage(dir.path())); // a folder is not an image
    const FirmwareImage read = readFirmwareImage(dir.filePath("b.bin"), FirmwareFormat::Format2);
    QVERIFY(read.ok());
    QCOMPARE(read.modules.size(), 1);
}

void tst_FirmwareImage::sha256OfFile()
{
    QTemporaryDir dir;
    const QByteArray bytes = image2({module(123457, 4)});
    QFile f(dir.filePath("x.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Flushes the buffered bytes; the hash reads the file by its path and would otherwise miss
    // them.
    f.close();
    QCOMPARE(firmwareFileSha256(f.fileName()), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    // An unreadable file gives an empty array, which can't be confused with a digest, since a
    // SHA-256 digest has 32 bytes.
    QCOMPARE(firmwareFileSha256(dir.filePath("none.bin")), QByteArray());
}

void tst_FirmwareImage::crcCheckValues()
{
    // With no bytes the result is the start value itself, so nothing is applied at the end. That
    // is what lets a result be passed in as the start of the next call, as the loop below does.
    QCOMPARE(upgradeCrc32(nullptr, 0), 0x00008899u);
    const QByteArray abc("abc");
    QCOMPARE(upgradeCrc32(reinterpret_cast<const quint8 *>(abc.constData()), 3), 0xCBFD09ECu);
    // The eight-bytes-at-a-time path agrees with the bytewise one at every
    // length and alignment around its step.
    const QByteArray data = sim::patternBytes(10240 + 17, 77);
    const auto *p = reinterpret_cast<const quint8 *>(data.constData());
    for (int start : {0, 1, 3, 7}) {
        for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 10240}) {
            quint32 bytewise = kUpgradeCrcStart;
            for (int i = 0; i < n; ++i)
                bytewise = upgradeCrc32(p + start + i, 1, bytewise);
            QCOMPARE(upgradeCrc32(p + start, n), bytewise);
        }
    }
}

void tst_FirmwareImage::segmentCounts_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<quint32>("lastBytes");
    QTest::newRow("empty") << 0u << 0u << 0u;
    QTest::newRow("one byte") << 1u << 1u << 1u;
    QTest::newRow("one full segment") << 10240u << 1u << 10240u;
    QTest::newRow("one byte over") << 10241u << 2u << 1u;
    QTest::newRow("two full") << 20480u << 2u << 10240u;
    // 100000000 / 10240 is 9765.6, so 9766 segments; the last one carries 100000000 - 99993600 =
    // 6400 bytes.
    QTest::newRow("large") << 100000000u << 9766u << 100000000u - 9765u * 10240u;
}

void tst_FirmwareImage::segmentCounts()
{
    QFETCH(quint32, size);
    QFETCH(quint32, count);
    QFETCH(quint32, lastBytes);
    QCOMPARE(segmentCount(size), count);
    // An empty module has no last segment, and count - 1 would wrap around to 4294967295.
    if (count > 0) {
        QCOMPARE(segmentBytes(size, count - 1), lastBytes);
        if (count > 1)
            QCOMPARE(segmentBytes(size, 0), quint32(kSegmentDataSize));
    }
}

void tst_FirmwareImage::queryAndStartMessages()
{
    QCOMPARE(buildQueryVersion(), hx("00000000 06890000 00000000 00000000 00000000"));

    const QByteArray f1 = image1({module(1, 1), module(2, 2), module(3, 3)});
    // Version 0x10000, type 0x8900 and length 4: for format 1 the body is just the module count.
    QCOMPARE(buildStartUpgrade(parseFirmwareImage(f1)),
             hx("00000100 00890000 00000000 04000000 00000000 03000000"));

    const QByteArray f2 = image2({module(1, 1)});
    const QByteArray start2 = buildStartUpgrade(parseFirmwareImage(f2));
    QCOMPARE(start2.size(), 128);
    // Format 2 sends the whole 108-byte file head as the body, hence length 0x6c and 20 + 108 =
    // 128 bytes in all.
    QCOMPARE(start2.left(20), hx("00000200 00890000 00000000 6c000000 00000000"));
    QCOMPARE(start2.mid(20), f2.left(108));
}

void tst_FirmwareImage::segmentMessage_data()
{
    QTest::addColumn<FirmwareFormat>("format");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<quint32>("segment");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("last");
    QTest::newRow("f1 single full segment") << FirmwareFormat::Format1 << 10240 << 0u << 10240 << 1;
    QTest::newRow("f1 first of two") << FirmwareFormat::Format1 << 10241 << 0u << 10240 << 0;
    QTest::newRow("f1 second of two") << FirmwareFormat::Format1 << 10241 << 1u << 1 << 1;
    QTest::newRow("f2 short single") << FirmwareFormat::Format2 << 300 << 0u << 300 << 1;
    // 30000 bytes split into 10240, 10240 and 9520; segment 1 is full but not the last.
    QTest::newRow("f2 middle") << FirmwareFormat::Format2 << 30000 << 1u << 10240 << 0;
}

void tst_FirmwareImage::segmentMessage()
{
    QFETCH(FirmwareFormat, format);
    QFETCH(int, moduleSize);
    QFETCH(quint32, segment);
    QFETCH(int, bytes);
    QFETCH(int, last);

    FirmwareModule m;
    m.description = sim::patternBytes(512, 5);
    m.dataSize = quint32(moduleSize);
    m.extraWord = 0x11223344;
    const QByteArray data = sim::patternBytes(bytes, 6);
    // The buffer starts with old text to show that the call replaces its contents and doesn't
    // append to them.
    QByteArray msg("stale contents");
    buildModuleSegment(format, 258, m, segment, data.constData(), bytes, msg);

    const bool two = format == FirmwareFormat::Format2;
    // Format 2 adds the extra word after the module size, which moves every later field by four
    // bytes.
    const int x = two ? 4 : 0;
    // Every segment message has the same size: 555 bytes before the data in format 1, 559 in
    // format 2, then a data area of 10240.
    QCOMPARE(msg.size(), two ? 10799 : 10795);
    // The version word is 0x10000 for both formats here, unlike in the start message. The length
    // leaves out the first 20 bytes: 10799 - 20 = 10779 = 0x2a1b.
    QCOMPARE(msg.left(20), two ? hx("00000100 02890000 00000000 1b2a0000 00000000")
                               : hx("00000100 02890000 00000000 172a0000 00000000"));
    QCOMPARE(quint8(msg[20]), quint8(2)); // module 258, low 8 bits
    QCOMPARE(msg.mid(21, 512), m.description);
    QCOMPARE(le32(msg, 533), quint32(moduleSize));
    if (two)
        QCOMPARE(le32(msg, 537), 0x11223344u);
    QCOMPARE(le32(msg, 537 + x), segmentCount(quint32(moduleSize)));
    QCOMPARE(le32(msg, 541 + x), segment);
    QCOMPARE(le32(msg, 545 + x), quint32(bytes));
    QCOMPARE(quint8(msg[549 + x]), quint8(last));
    QCOMPARE(quint8(msg[550 + x]), quint8(0));
    // The checksum covers the real data bytes and not the zeros that fill the area: for the
    // one-byte segment it covers 1 byte, and 10239 zeros follow.
    QCOMPARE(le32(msg, 551 + x), upgradeCrc32(reinterpret_cast<const quint8 *>(data.constData()), bytes));
    QCOMPARE(msg.mid(555 + x, bytes), data);
    QCOMPARE(msg.mid(555 + x + bytes), QByteArray(10240 - bytes, '\0'));
}

void tst_FirmwareImage::answers()
{
    UpgradeAnswer a;
    QVERIFY(decodeUpgradeAnswer(hx("00000200 06890000 00000000 00000000 05000000"), a));
    QCOMPARE(a.version, 0x20000u);
    QCOMPARE(a.type, 0x8906u);
    QCOMPARE(a.result, 5u);
    UpgradeAnswer untouched;
    untouched.result = 77;
    // 19 bytes, one short of an answer: decoding fails and the caller's struct keeps its old
    // value.
    QVERIFY(!decodeUpgradeAnswer(hx("00000200 06890000 00000000 00000000 050000"), untouched));
    QCOMPARE(untouched.result, 77u);
    QCOMPARE(formatForProtocol(0x10000), FirmwareFormat::Format1);
    QCOMPARE(formatForProtocol(0x20000), FirmwareFormat::Format2);
    // The version must match exactly; a higher one is not treated as the newest known format.
    QCOMPARE(formatForProtocol(0x30000), FirmwareFormat::Unknown);
    QCOMPARE(formatForProtocol(0), FirmwareFormat::Unknown);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_FirmwareImage)
#include "tst_firmware_image.moc"
