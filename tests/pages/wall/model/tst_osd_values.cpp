// The OSD page's values: text in GBK with each side's limit and the
// characters GBK lacks refused, stored text decoded within its bounds, the
// attribute block and its ranges, and device values taken as list entries.

#include "pages/wall/model/OsdValues.h"

#include <QTextCodec>
#include <QtTest>

using namespace osd;

// Makes the nested enum usable as a table column. The macro has to stand at global scope, outside
// any namespace, which is why the name is written out with osd:: in spite of the using directive.
Q_DECLARE_METATYPE(osd::EncodedText::Result)

namespace {
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
// fromHex skips characters that are not hex digits, so the spaces in the longer strings below do
// not change the bytes.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }
} // namespace

class tst_OsdValues : public QObject
{
    Q_OBJECT

private slots:
    void codecIsGbk();
    void encode_data();
    void encode();
    void refusedCharactersAreListedOnce();
    void encodeWithoutCodec();
    void decode_data();
    void decode();
    void attributeChecks_data();
    void attributeChecks();
    void attributeBlockBytes_data();
    void attributeBlockBytes();
    void listEntries_data();
    void listEntries();
};

// The expected bytes in the other tests hold only for this codec. QVERIFY leaves the test on a
// null codec, so the next line never calls through a null pointer.
void tst_OsdValues::codecIsGbk()
{
    QTextCodec *codec = osdTextCodec();
    QVERIFY(codec);
    QCOMPARE(codec->fromUnicode(u("中")), hex("d6d0"));
}

// The limits count encoded bytes and not characters: 800 for an output and 100 for an input. The
// rows sit on both sides of each limit, once with one-byte and once with two-byte characters.
void tst_OsdValues::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("output");
    QTest::addColumn<EncodedText::Result>("result");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refused");

    QTest::newRow("ascii") << u("Hall A") << true << EncodedText::Ok << QByteArray("Hall A") << QString();
    QTest::newRow("chinese") << u("中文abc") << true << EncodedText::Ok << hex("d6d0cec4616263") << QString();
    QTest::newRow("empty") << QString() << false << EncodedText::Ok << QByteArray() << QString();
    QTest::newRow("line break kept") << u("a\nb") << true << EncodedText::Ok << QByteArray("a\nb") << QString();
    QTest::newRow("output 800 bytes") << QString(800, 'x') << true << EncodedText::Ok << QByteArray(800, 'x')
                                      << QString();
    // Text that is too long still comes back fully encoded, with nothing cut off; only the result
    // tells the caller that it does not fit.
    QTest::newRow("output 801 bytes") << QString(801, 'x') << true << EncodedText::TooLong << QByteArray(801, 'x')
                                      << QString();
    QTest::newRow("output 400 chinese") << u("中").repeated(400) << true << EncodedText::Ok
                                        << hex("d6d0").repeated(400) << QString();
    QTest::newRow("input 100 bytes") << QString(100, 'x') << false << EncodedText::Ok << QByteArray(100, 'x')
                                     << QString();
    QTest::newRow("input 101 bytes") << QString(101, 'x') << false << EncodedText::TooLong
                                     << QByteArray(101, 'x') << QString();
    QTest::newRow("input 50 chinese") << u("文").repeated(50) << false << EncodedText::Ok
                                      << hex("cec4").repeated(50) << QString();
    // 51 characters of two bytes make 102, over the limit of 100, although the text is far shorter
    // than 100 characters.
    QTest::newRow("input 51 chinese") << u("文").repeated(51) << false << EncodedText::TooLong
                                      << hex("cec4").repeated(51) << QString();
    // When a character is refused, no bytes are returned at all, not even those for the "ok " in
    // front of it.
    QTest::newRow("emoji refused") << u("ok 😀") << true << EncodedText::Unencodable << QByteArray() << u("😀");
    QTest::newRow("hangul refused") << u("한국") << true << EncodedText::Unencodable << QByteArray() << u("한국");
    QTest::newRow("lone surrogate refused") << QString(QChar(0xD800)) << true << EncodedText::Unencodable
                                            << QByteArray() << QString();
    // Both faults apply here, as 900 characters alone exceed 800 bytes. The character that cannot
    // be encoded is reported first.
    QTest::newRow("refused before too long") << QString(900, 'x') + u("😀") << true << EncodedText::Unencodable
                                             << QByteArray() << u("😀");
}

void tst_OsdValues::encode()
{
    QFETCH(QString, text);
    QFETCH(bool, output);
    QFETCH(EncodedText::Result, result);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refused);
    const EncodedText e = encodeOsdText(text, output, osdTextCodec());
    QCOMPARE(e.result, result);
    QCOMPARE(e.bytes, bytes);
    // The limit is filled in for each result, also for refused text, so a message can name it. The
    // row name is compared through a QByteArray because currentDataTag() returns a plain char
    // pointer, and two of those would be compared by address.
    QCOMPARE(e.limit, output ? 800 : 100);
    // A lone surrogate is named by what the text holds in its place.
    if (QTest::currentDataTag() != QByteArray("lone surrogate refused"))
        QCOMPARE(e.refused, refused);
    else
        QCOMPARE(e.refused.size(), 1);
}

void tst_OsdValues::refusedCharactersAreListedOnce()
{
    // Each character once, in the order of the text, at most 20 of them.
    EncodedText e = encodeOsdText(u("😀a😀b🙂"), true, osdTextCodec());
    // An emoji takes two UTF-16 units, and both halves must stay together in the list. The letters
    // a and b can be encoded and do not appear.
    QCOMPARE(e.refused, u("😀🙂"));
    QVERIFY(!e.refusedMore);
    QString many;
    for (int i = 0; i < 30; ++i)
        many += QChar(0xAC00 + i); // Hangul syllables
    // 60 characters, but only 30 different ones. The second half repeats the first, so it adds
    // nothing to the list.
    e = encodeOsdText(many + many, true, osdTextCodec());
    QCOMPARE(e.result, EncodedText::Unencodable);
    // left() counts UTF-16 units, which equals characters here because each of these syllables is
    // a single unit. With emoji the cut would fall elsewhere.
    QCOMPARE(e.refused, many.left(kMaxRefusedShown));
    QVERIFY(e.refusedMore);
}

// The text is plain ASCII, which could be encoded without GBK, so NoCodec can only come from the
// missing codec.
void tst_OsdValues::encodeWithoutCodec()
{
    // No silent stand-in codec: without GBK nothing is encoded.
    const EncodedText e = encodeOsdText(u("abc"), true, nullptr);
    QCOMPARE(e.result, EncodedText::NoCodec);
    QVERIFY(e.bytes.isEmpty());
}

// The length is a value stored beside the text and may not fit it: zero and negative lengths give
// an empty string, and large ones are cut to 800.
void tst_OsdValues::decode_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");

    QTest::newRow("chinese") << hex("d6d0cec4616263") << 7 << u("中文abc");
    QTest::newRow("length cuts") << QByteArray("abcdef") << 3 << u("abc");
    QTest::newRow("zero length") << QByteArray("abc") << 0 << QString();
    QTest::newRow("negative length") << QByteArray("abc") << -4 << QString();
    // A lead byte cut off at the end, or a lead byte without its trail byte.
    QTest::newRow("cut lead byte") << hex("61d6") << 2 << u("a\uFFFD");
    // 0x81 starts a pair, but 0x20 cannot be a second byte in GBK. The text column is not compared
    // for this row; decode() checks it separately.
    QTest::newRow("bad pair") << hex("81204142") << 4 << u("\uFFFD AB");
    // 0xFFFF is far more than the 898 bytes present. Reading stops after 800, so the function
    // stays inside the array.
    QTest::newRow("at most 800 bytes") << QByteArray(898, 'y') << 0xFFFF << QString(800, 'y');
}

void tst_OsdValues::decode()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, length);
    QFETCH(QString, text);
    // Every row's stored bytes hold at least min(length, 800) bytes.
    const QString shown = decodeOsdText(reinterpret_cast<const quint8 *>(stored.constData()), length, osdTextCodec());
    if (QTest::currentDataTag() == QByteArray("bad pair")) {
        // Codecs differ in how they mark the bad pair; the good bytes after it survive.
        QVERIFY(shown.endsWith(u("AB")));
        QVERIFY(shown.contains(QChar(0xFFFD)));
        return;
    }
    QCOMPARE(shown, text);
    // Without a codec the result is empty and not a guess in another encoding. The bad pair row
    // has returned before this point.
    QCOMPARE(decodeOsdText(reinterpret_cast<const quint8 *>(stored.constData()), length, nullptr), QString());
}

// Transparency runs from 0 to 15. In mode 1 x runs from 0 to 4096 and y from 0 to 2160, limits
// included; in mode 0 the position is not checked.
void tst_OsdValues::attributeChecks_data()
{
    QTest::addColumn<int>("transparency");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("check");

    // The expected value is kept as an int, so AttributeCheck needs no metatype declaration of its
    // own.
    const int ok = int(AttributeCheck::Ok), tr = int(AttributeCheck::Transparency),
              pos = int(AttributeCheck::Position);
    QTest::newRow("transparency 0") << 0 << 0 << 0 << 0 << ok;
    QTest::newRow("transparency 15") << 15 << 0 << 0 << 0 << ok;
    QTest::newRow("transparency 16") << 16 << 0 << 0 << 0 << tr;
    QTest::newRow("transparency -1") << -1 << 0 << 0 << 0 << tr;
    QTest::newRow("absolute at the limits") << 3 << 1 << 4096 << 2160 << ok;
    QTest::newRow("absolute x 4097") << 3 << 1 << 4097 << 0 << pos;
    QTest::newRow("absolute y 2161") << 3 << 1 << 0 << 2161 << pos;
    QTest::newRow("absolute x -1") << 3 << 1 << -1 << 0 << pos;
    QTest::newRow("relative x 9999 unchecked") << 3 << 0 << 9999 << 9999 << ok;
    // Transparency 20 and x = 5000 are both out of range, and the transparency is the one
    // reported.
    QTest::newRow("transparency first") << 20 << 1 << 5000 << 0 << tr;
}

void tst_OsdValues::attributeChecks()
{
    QFETCH(int, transparency);
    QFETCH(int, mode);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, check);
    OsdAttributes a;
    a.transparency = transparency;
    a.positionMode = quint8(mode);
    a.x = x;
    a.y = y;
    QCOMPARE(int(checkAttributes(a)), check);
}

void tst_OsdValues::attributeBlockBytes_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QByteArray>("block");

    // x and y end the block with two bytes each, high byte first: 300 is 0x012C, so 01 2c,
    // followed by 00 00 for y.
    QTest::newRow("x 300") << 300 << 0 << hex("01050203010201020101 2c0000");
    QTest::newRow("limits") << 4096 << 2160 << hex("0105020301020102011000 0870");
    // 9999 is 0x270F and is written as 27 0f. The block is built with mode 1, where
    // checkAttributes() refuses this x, so building it checks no range; that has to happen before.
    QTest::newRow("relative 9999") << 9999 << 1 << hex("01050203010201020127 0f0001");
}

void tst_OsdValues::attributeBlockBytes()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QByteArray, block);
    // The one-byte values 01 05 02 03 01 02 01 02 01 appear in the block in the order of these
    // assignments. With x and y that makes 9 + 2 + 2 = 13 bytes.
    OsdAttributes a;
    a.status = 1;
    a.transparency = 5;
    a.textColour = 2;
    a.backgroundColour = 3;
    a.font = 1;
    a.fontSize = 2;
    a.positionMode = 1;
    a.horizontal = 2;
    a.vertical = 1;
    a.x = x;
    a.y = y;
    // Compared as hex text so that a failure shows readable bytes.
    QCOMPARE(attributeBlock(a).toHex(), block.toHex());
    QCOMPARE(attributeBlock(a).size(), kAttributeBytes);
}

// A value from the device is a list index only while it is below the number of entries; otherwise
// the entry is -1. The first value refused is the count itself, such as 10 of 10.
void tst_OsdValues::listEntries_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("entry");

    QTest::newRow("first") << 0u << 10 << 0;
    QTest::newRow("last colour") << 9u << 10 << 9;
    QTest::newRow("past the colours") << 10u << 10 << -1;
    QTest::newRow("font size 3") << 3u << 4 << 3;
    QTest::newRow("font size 4") << 4u << 4 << -1;
    QTest::newRow("huge") << 0xFFFFFFFFu << 3 << -1;
    // In an empty list even 0 has no entry.
    QTest::newRow("empty list") << 0u << 0 << -1;
}

void tst_OsdValues::listEntries()
{
    QFETCH(quint32, value);
    QFETCH(int, count);
    QFETCH(int, entry);
    QCOMPARE(listEntry(value, count), entry);
    // The position mode: 0 relative, anything else absolute.
    QCOMPARE(positionEntry(value), value == 0 ? 0 : 1);
}

// Runs without any application object, so code tested here must not need one, for example for an
// event loop.
QTEST_APPLESS_MAIN(tst_OsdValues)
#include "tst_osd_values.moc"
