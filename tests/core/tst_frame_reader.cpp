/*
 * Drives a reader over a fixed byte buffer and checks the result, the value handed out and the
 * position after each call. Two table functions feed the tests of the same name: number reads, and
 * text in fixed-size fields. Those tests build a new reader for every row, so no position carries
 * over between rows. The last test instead walks one reader through a chain of moves, so its
 * checks depend on the order of the calls before them.
 */
#include <QtTest>

#include "core/FrameReader.h"

// The bounded reader every parser uses: each read either takes its bytes or
// fails without moving and without touching the value.
class tst_FrameReader : public QObject
{
    Q_OBJECT
private slots:
    // One read of each kind at a given position: the value read, or a
    // failure when the bytes are not all there.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("posAfter");

        // Every byte is its offset plus one, so an expected value shows both which bytes were
        // taken and in what order. From offset 1, four bytes give 0x02030405 big-endian and
        // 0x05040302 little-endian.
        const QByteArray f = QByteArray::fromHex("0102030405060708090a");
        QTest::newRow("u8 first") << f << 0 << "u8" << true << quint64(0x01) << 1;
        QTest::newRow("u8 last") << f << 9 << "u8" << true << quint64(0x0a) << 10;
        QTest::newRow("u8 at end") << f << 10 << "u8" << false << quint64(0) << 10;
        QTest::newRow("u16be") << f << 0 << "u16be" << true << quint64(0x0102) << 2;
        QTest::newRow("u16le") << f << 0 << "u16le" << true << quint64(0x0201) << 2;
        QTest::newRow("u16be last two") << f << 8 << "u16be" << true << quint64(0x090a) << 10;
        // At 9 one byte of the ten is left and two are needed; the position must stay at 9, not
        // move to the end.
        QTest::newRow("u16be one short") << f << 9 << "u16be" << false << quint64(0) << 9;
        QTest::newRow("u32be") << f << 1 << "u32be" << true << quint64(0x02030405) << 5;
        QTest::newRow("u32le") << f << 1 << "u32le" << true << quint64(0x05040302) << 5;
        QTest::newRow("u32le one short") << f << 7 << "u32le" << false << quint64(0) << 7;
        QTest::newRow("u64le") << f << 2 << "u64le" << true << quint64(0x0a09080706050403ULL) << 10;
        QTest::newRow("u64le one short") << f << 3 << "u64le" << false << quint64(0) << 3;
        // The column is unsigned 64-bit, so -2 is stored sign-extended, as 0xfffffffffffffffe.
        QTest::newRow("i32le negative") << QByteArray::fromHex("feffffff") << 0 << "i32le" << true
                                        << quint64(qint64(-2)) << 4;
        QTest::newRow("empty frame") << QByteArray() << 0 << "u8" << false << quint64(0) << 0;
    }

    void reads()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, at);
        QFETCH(QString, kind);
        QFETCH(bool, ok);
        QFETCH(quint64, value);
        QFETCH(int, posAfter);

        FrameReader r(frame);
        // The end itself must be a valid place to seek to: "u8 at end" starts at 10 in a ten-byte
        // frame, and the empty frame at 0.
        QVERIFY(r.seek(at));
        bool got = false;
        quint64 v = 0;
        if (kind == "u8") {
            // The preset value is a marker. After a failed read v is 0 if the marker is still
            // there and 1 if it was overwritten, and the failing rows expect 0.
            quint8 x = 0x5a;
            got = r.u8(x);
            v = got ? x : (x == 0x5a ? 0 : 1);
        } else if (kind == "u16be" || kind == "u16le") {
            quint16 x = 0x5a5a;
            got = kind == "u16be" ? r.u16be(x) : r.u16le(x);
            v = got ? x : (x == 0x5a5a ? 0 : 1);
        } else if (kind == "u32be" || kind == "u32le") {
            quint32 x = 0x5a5a5a5a;
            got = kind == "u32be" ? r.u32be(x) : r.u32le(x);
            v = got ? x : (x == 0x5a5a5a5a ? 0 : 1);
        } else if (kind == "u64le") {
            quint64 x = 0x5a;
            got = r.u64le(x);
            v = got ? x : (x == 0x5a ? 0 : 1);
        } else if (kind == "i32le") {
            qint32 x = 7;
            got = r.i32le(x);
            v = got ? quint64(qint64(x)) : (x == 7 ? 0 : 1);
        }
        QCOMPARE(got, ok);
        QCOMPARE(v, value); // a failed read leaves the value alone
        QCOMPARE(r.pos(), posAfter);
    }

    void cString_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("posAfter");
        // The length is passed because the text holds a NUL, at which the plain constructor would
        // stop. The text ends there, but the whole field is consumed: position 5, not 2.
        QTest::newRow("ends at NUL") << QByteArray("ab\0cd", 5) << 5 << true << QByteArray("ab") << 5;
        QTest::newRow("fills the field") << QByteArray("abcd") << 4 << true << QByteArray("abcd") << 4;
        QTest::newRow("shorter field") << QByteArray("abcd") << 2 << true << QByteArray("ab") << 2;
        QTest::newRow("empty text") << QByteArray("\0\0", 2) << 2 << true << QByteArray() << 2;
        // Four bytes are asked of three, so the output keeps the "old" it was preset with.
        QTest::newRow("field past the end") << QByteArray("abc") << 4 << false << QByteArray("old") << 0;
    }

    void cString()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, field);
        QFETCH(bool, ok);
        QFETCH(QByteArray, text);
        QFETCH(int, posAfter);
        FrameReader r(frame);
        QByteArray out("old");
        QCOMPARE(r.cString(field, out), ok);
        QCOMPARE(out, text);
        QCOMPARE(r.pos(), posAfter);
    }

    void seekSkipBytesPeek()
    {
        const QByteArray f = QByteArray::fromHex("a1b2c3d4");
        FrameReader r(f);
        QCOMPARE(r.size(), 4);
        QVERIFY(r.has(4));
        QVERIFY(!r.has(5));
        QVERIFY(!r.has(-1));
        QVERIFY(r.seek(4));
        QVERIFY(r.atEnd());
        QVERIFY(!r.seek(5));
        QVERIFY(!r.seek(-1));
        QCOMPARE(r.pos(), 4);
        QVERIFY(r.seek(1));
        // From position 1 a skip of 4 would land on 5, one past the end of the four bytes.
        QVERIFY(!r.skip(4));
        QCOMPARE(r.pos(), 1);
        QVERIFY(!r.skip(-1));
        QVERIFY(r.skip(2));
        QCOMPARE(r.remaining(), 1);
        QByteArray out("old");
        QVERIFY(!r.bytes(2, out));
        QCOMPARE(out, QByteArray("old"));
        QVERIFY(r.bytes(1, out));
        QCOMPARE(out, QByteArray::fromHex("d4"));
        quint8 b = 0;
        // The reader now stands at the end, yet index 0 gives the first byte: peek counts from the
        // start of the frame, not from the position.
        QVERIFY(r.peek(0, b));
        QCOMPARE(b, quint8(0xa1));
        QVERIFY(!r.peek(4, b));
        QVERIFY(!r.peek(-1, b));
        QCOMPARE(b, quint8(0xa1));
        // A negative length must become an empty frame; kept as it is, it would upset every check
        // against the size.
        FrameReader negative(reinterpret_cast<const quint8 *>(f.constData()), -3);
        QCOMPARE(negative.size(), 0);
        QVERIFY(negative.atEnd());
    }
};

QTEST_GUILESS_MAIN(tst_FrameReader)
#include "tst_frame_reader.moc"
