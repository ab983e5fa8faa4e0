/*
 * Checks the conversions between text, numbers and raw bytes, mostly through tables of inputs and
 * expected results. Qt Test calls a function ending in _data first, then runs the function of the
 * same name once per row. QFETCH finds a column by its name, so names and types must agree between
 * the two. Output buffers and variables are filled with a marker such as 0xEE before a call, which
 * shows whether a refused input has still written something.
 */
#include <QtTest>

#include "core/Conversions.h"

#include <array>

Q_DECLARE_METATYPE(QVector<quint32>)

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The pointer is valid only while the array lives and is not modified, so callers pass named
// arrays rather than temporaries.
const quint8 *u8(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}

// A 256-byte EDID image with a correct header and base checksum.
QByteArray edidImage(quint8 extensionCount, bool goodExtensionSum)
{
    QByteArray block(256, '\0');
    const char header[8] = { 0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0 };
    memcpy(block.data(), header, 8);
    block[20] = char(0x80);
    // The extension count lies inside the base block, so it must be set before the sum is taken.
    block[126] = char(extensionCount);
    quint8 sum = 0;
    for (int i = 0; i < 127; ++i)
        sum = quint8(sum + quint8(block[i]));
    // Makes the 128 base bytes add up to 0 modulo 256. With one extension the sum is 6 * 255 + 128
    // + 1 = 1659, which is 123 modulo 256, so this byte becomes 133. A sum of 0 gives 256, which
    // the cast turns into 0.
    block[127] = char(quint8(256 - sum));
    block[128] = 0x02;
    block[129] = 0x03;
    sum = 0;
    for (int i = 128; i < 255; ++i)
        sum = quint8(sum + quint8(block[i]));
    // The second block is summed separately. Its only non-zero bytes are 2 and 3, so the right
    // checksum is 251, and the bad variant stores 252.
    block[255] = char(quint8(256 - sum) + (goodExtensionSum ? 0 : 1));
    return block;
}

} // namespace

class tst_Conversions : public QObject
{
    Q_OBJECT
private slots:
    void digitsInRange_data();
    void digitsInRange();
    void ipv4_data();
    void ipv4();
    void boundedNumber_data();
    void boundedNumber();
    void macAddress_data();
    void macAddress();
    void allDigits_data();
    void allDigits();
    void networkSettings_data();
    void networkSettings();
    void hexText_data();
    void hexText();
    void hexTextToBytes_data();
    void hexTextToBytes();
    void escapedText_data();
    void escapedText();
    void latin1_data();
    void latin1();
    void bytesToTexts();
    void bcdDateTime_data();
    void bcdDateTime();
    void byteSearch_data();
    void byteSearch();
    void edid_data();
    void edid();
    void sortAndZero();
};

void tst_Conversions::digitsInRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");
    QTest::newRow("plain") << "1234" << 0 << 4 << true << 1234u;
    // The end is exclusive: positions 4 to 6 of "192.168" hold "168".
    QTest::newRow("sub range") << "192.168" << 4 << 7 << true << 168u;
    QTest::newRow("skips others") << "1a2-3" << 0 << 5 << true << 123u;
    QTest::newRow("empty range") << "12" << 1 << 1 << true << 0u;
    QTest::newRow("largest") << "4294967295" << 0 << 10 << true << 4294967295u;
    // On overflow the value is 0xFFFFFFFF, the same as for the valid text "4294967295" above. Only
    // the flag tells the two apart.
    QTest::newRow("first too large") << "4294967296" << 0 << 10 << false << 0xFFFFFFFFu;
    QTest::newRow("twelve nines") << "999999999999" << 0 << 12 << false << 0xFFFFFFFFu;
    // An end beyond the text is cut to its length and is not an error.
    QTest::newRow("end past text") << "77" << 0 << 9 << true << 77u;
}

void tst_Conversions::digitsInRange()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, ok);
    QFETCH(quint32, value);
    // Starts as the opposite of the expected flag, so a call that does not set it fails the test.
    bool gotOk = !ok;
    QCOMPARE(parseDigitsInRange(text, start, end, &gotOk), value);
    QCOMPARE(gotOk, ok);
}

void tst_Conversions::ipv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("bytes"); // empty: refused
    QTest::newRow("common") << "192.168.0.1" << 4 << hex("c0a80001");
    // An empty first or last part counts as 0, while an empty part between two dots is refused, as
    // "adjacent dots" shows.
    QTest::newRow("empty first part") << ".1.2.3" << 4 << hex("00010203");
    QTest::newRow("empty last part") << "1.2.3." << 4 << hex("01020300");
    QTest::newRow("leading zeros") << "001.002.003.004" << 4 << hex("01020304");
    QTest::newRow("largest") << "255.255.255.255" << 4 << hex("ffffffff");
    QTest::newRow("adjacent dots") << "1..2.3" << 4 << QByteArray();
    QTest::newRow("four dots") << "1.2.3.4.5" << 4 << QByteArray();
    QTest::newRow("two dots") << "1.2.3" << 4 << QByteArray();
    QTest::newRow("256") << "256.1.1.1" << 4 << QByteArray();
    QTest::newRow("twelve nines") << "999999999999.1.1.1" << 4 << QByteArray();
    // 4294967296 is 2^32 and would become 0 in 32-bit arithmetic, passing a check against 255. In
    // the same way 4294967297 in the next row would become 1. Both must be caught before the
    // number wraps.
    QTest::newRow("wraps to 0 in 32 bits") << "4294967296.1.1.1" << 4 << QByteArray();
    QTest::newRow("wraps to 1 in 32 bits") << "1.1.1.4294967297" << 4 << QByteArray();
    QTest::newRow("letter") << "1.2.3.4a" << 4 << QByteArray();
    QTest::newRow("space") << "1.2.3. 4" << 4 << QByteArray();
    QTest::newRow("empty") << "" << 4 << QByteArray();
    QTest::newRow("buffer of 3") << "1.2.3.4" << 3 << QByteArray();
}

void tst_Conversions::ipv4()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QByteArray, bytes);
    // The marker 0xEE differs from the bytes expected in the rows, so a partial write before a
    // refusal is noticed.
    std::array<quint8, 4> out = { 0xEE, 0xEE, 0xEE, 0xEE };
    const bool ok = parseIpv4(text, out.data(), size);
    QCOMPARE(ok, !bytes.isEmpty());
    const QByteArray got(reinterpret_cast<const char *>(out.data()), 4);
    QCOMPARE(got, ok ? bytes : hex("eeeeeeee")); // untouched on failure
}

void tst_Conversions::boundedNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");
    QTest::newRow("empty is 0") << "" << 999999u << true << 0u;
    QTest::newRow("empty limit 0") << "" << 0u << true << 0u;
    QTest::newRow("at limit") << "8080" << 8080u << true << 8080u;
    QTest::newRow("above limit") << "8081" << 8080u << false << 0u;
    QTest::newRow("six digits") << "999999" << 999999u << true << 999999u;
    // The number of characters is limited to six apart from the value: this text means 1 and is
    // still refused.
    QTest::newRow("seven digits") << "0000001" << 999999u << false << 0u;
    // A limit above 999999 is itself refused, even though the number 1 would be well below it.
    QTest::newRow("limit too large") << "1" << 1000000u << false << 0u;
    QTest::newRow("sign") << "-1" << 10u << false << 0u;
}

void tst_Conversions::boundedNumber()
{
    QFETCH(QString, text);
    QFETCH(quint32, limit);
    QFETCH(bool, ok);
    QFETCH(quint32, value);
    // A refused text must leave this marker in place, so a caller's earlier value survives.
    quint32 out = 0xABCDu;
    QCOMPARE(parseBoundedNumber(text, out, limit), ok);
    QCOMPARE(out, ok ? value : 0xABCDu);
}

void tst_Conversions::macAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("buffer"); // all six bytes after the call
    QTest::newRow("mixed separators") << "00:1A:2b-3C 4d5E" << 6 << true << hex("001a2b3c4d5e");
    QTest::newRow("no separators") << "a0b1c2d3e4f5" << 6 << true << hex("a0b1c2d3e4f5");
    // Unlike parseIpv4, this parser stores bytes as it finds them. With too few pairs it fails,
    // but the five bytes read are already in the buffer and only the sixth keeps its marker.
    QTest::newRow("five bytes") << "00-11-22-33-44" << 6 << false << hex("0011223344ee");
    // Reading stops after six bytes, and the remaining pairs are ignored without an error.
    QTest::newRow("nine pairs") << "010203040506070809" << 6 << true << hex("010203040506");
    // Thirteen digits give six full pairs, and the digit left over does no harm.
    QTest::newRow("odd digit left") << "0011223344556" << 6 << true << hex("001122334455");
    QTest::newRow("empty") << "" << 6 << false << hex("eeeeeeeeeeee");
    // A buffer that is too small is refused before the first write, so even the bytes that would
    // fit keep their marker.
    QTest::newRow("buffer of 5") << "001122334455" << 5 << false << hex("eeeeeeeeeeee");
    QTest::newRow("non latin-1 skipped") << QString::fromUtf8("00\u4e2d11:22:33:44:55") << 6 << true
                                         << hex("001122334455");
}

void tst_Conversions::macAddress()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(bool, ok);
    QFETCH(QByteArray, buffer);
    std::array<quint8, 6> out;
    out.fill(0xEE);
    QCOMPARE(parseMacAddress(text, out.data(), size), ok);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), 6), buffer);
}

void tst_Conversions::allDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("digits") << "0123456789" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "12 3" << false;
    // U+0663 is a decimal digit in Unicode, and QChar::isDigit would accept it. Only the
    // characters 0 to 9 may pass here.
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("1\u0663") << false;
}

void tst_Conversions::allDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(isAllDigits(text), ok);
}

void tst_Conversions::networkSettings_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("ok");
    const QString ip = "192.168.1.10", mask = "255.255.255.0", gw = "192.168.1.1";
    QTest::newRow("good") << ip << "5000" << mask << gw << true;
    QTest::newRow("five digit port") << ip << "65534" << mask << gw << true;
    // The highest accepted port is 65534, one below the 16-bit maximum, and 0 is refused as well.
    QTest::newRow("port 65535") << ip << "65535" << mask << gw << false;
    QTest::newRow("port 0") << ip << "0" << mask << gw << false;
    QTest::newRow("port empty") << ip << "" << mask << gw << false;
    QTest::newRow("port six digits") << ip << "123456" << mask << gw << false;
    // Leading zeros are accepted as long as the port has at most five characters, whereas "123456"
    // above has six.
    QTest::newRow("port leading zeros") << ip << "00080" << mask << gw << true;
    QTest::newRow("port sign") << ip << "+80" << mask << gw << false;
    // This check is looser than parseIpv4, which refuses the same "1..2.3". Replacing one with the
    // other would change which settings are accepted.
    QTest::newRow("empty inner part") << "1..2.3" << "80" << mask << gw << true;
    QTest::newRow("letter") << "1.2.3.4a" << "80" << mask << gw << false;
    QTest::newRow("ip empty") << "" << "80" << mask << gw << false;
    QTest::newRow("ip 256") << "256.0.0.1" << "80" << mask << gw << false;
    QTest::newRow("ip wraps in 32 bits") << "4294967296.0.0.1" << "80" << mask << gw << false;
    QTest::newRow("mask four dots") << ip << "80" << "255.255.255.0.0" << gw << false;
    // The last part would wrap to 1 in 32 bits, so the range check has to hold for the gateway as
    // well as for the address.
    QTest::newRow("gateway wraps") << ip << "80" << mask << "192.168.1.4294967297" << false;
}

void tst_Conversions::networkSettings()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, ok);
    QCOMPARE(validateNetworkSettings(ip, port, mask, gateway), ok);
}

void tst_Conversions::hexText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Each byte gives two upper-case digits, with one blank between bytes and none at the end.
    QTest::newRow("frame start") << hex("7b7b95") << "7B 7B 95";
    QTest::newRow("one byte") << hex("0a") << "0A";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("extremes") << hex("00ff") << "00 FF";
}

void tst_Conversions::hexText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(toHexText(bytes), text);
}

void tst_Conversions::hexTextToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("spaced") << "7B 7B 95" << hex("7b7b95");
    QTest::newRow("packed lower") << "7b7b95" << hex("7b7b95");
    QTest::newRow("mixed") << "7B7B 95" << hex("7b7b95");
    QTest::newRow("between spaces") << "  7B  " << hex("7b");
    // One bad spot refuses the whole text. The complete pair "7B" before the lone digit is not
    // returned.
    QTest::newRow("lone digit") << "7B 7" << QByteArray();
    QTest::newRow("comma") << "7B,7B" << QByteArray();
    QTest::newRow("0x prefix") << "0x7B" << QByteArray();
    QTest::newRow("tab") << "7B\t7B" << QByteArray();
    // Blanks may stand around pairs but not within one, so the text cannot simply be stripped of
    // blanks before it is converted.
    QTest::newRow("split pair") << "7 B" << QByteArray();
    // The length is given because fromLatin1 would otherwise stop at the zero character, and the
    // row would test plain "7B".
    QTest::newRow("nul") << QString::fromLatin1("7B\0", 3) << QByteArray();
    QTest::newRow("non latin-1") << QString::fromUtf8("7B \u4e2d") << QByteArray();
    // An empty text and a refused one both give an empty array, so the result alone does not tell
    // them apart.
    QTest::newRow("empty") << "" << QByteArray();
}

void tst_Conversions::hexTextToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The leading :: is needed: inside the class the plain name finds the test function, which
    // takes no arguments.
    QCOMPARE(::hexTextToBytes(text), bytes);
}

void tst_Conversions::escapedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "PWR ON" << QByteArray("PWR ON");
    // The text holds a backslash and a letter as two characters, and each such pair becomes one
    // control byte.
    QTest::newRow("crlf") << "ON\\r\\n" << QByteArray("ON\r\n");
    // An unknown escape is kept as it is: backslash 5c, then x as 78.
    QTest::newRow("other escape") << "\\x" << hex("5c78");
    QTest::newRow("trailing backslash") << "A\\" << hex("415c");
    // A double backslash is not an escape. The first one is copied as 5c, and the second joins
    // with the n to form 0a.
    QTest::newRow("double backslash then n") << "\\\\n" << hex("5c0a");
    QTest::newRow("latin-1") << QString::fromUtf8("\u00e9") << hex("e9");
    // A character that does not fit into one byte refuses the whole text, so no shortened or
    // altered command comes out.
    QTest::newRow("non latin-1") << QString::fromUtf8("AB\u4e2dCD") << QByteArray();
    QTest::newRow("non latin-1 after backslash") << QString::fromUtf8("\\\u4e2d") << QByteArray();
    QTest::newRow("nul") << QString::fromLatin1("A\0B", 3) << QByteArray();
}

void tst_Conversions::escapedText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(escapedTextToBytes(text), bytes);
}

void tst_Conversions::latin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "Input 1" << QByteArray("Input 1");
    QTest::newRow("latin-1") << QString::fromUtf8("caf\u00e9") << hex("636166e9");
    // Unlike escapedTextToBytes, this conversion does not refuse such a character but puts a
    // question mark in its place.
    QTest::newRow("outside") << QString::fromUtf8("a\u4e2db") << QByteArray("a?b");
    QTest::newRow("outside the 16-bit range") << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
}

void tst_Conversions::latin1()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toLatin1Bytes(text), bytes);
}

void tst_Conversions::bytesToTexts()
{
    // The bytes are A, B, zero, C and 0xE9. The zero in the middle separates the functions that
    // use the full length from those that stop at a terminator.
    const QByteArray raw = hex("41420043e9");
    QCOMPARE(latin1ToText(u8(raw), raw.size()), QString::fromLatin1("AB\0C\xe9", 5));
    QCOMPARE(cStringToText(u8(raw), raw.size()), QStringLiteral("AB"));
    // The length also ends the text, so an array without a terminator is not read past its end.
    QCOMPARE(cStringToText(u8(raw), 1), QStringLiteral("A"));
    // The text ends at the zero, before 0xE9, so the result does not depend on the character set
    // of the locale.
    QCOMPARE(local8BitNameToText(u8(raw), raw.size()), QStringLiteral("AB"));
    QCOMPARE(bytesToByteArray(u8(raw), raw.size()), raw);
    QCOMPARE(bytesToByteArray(u8(raw), 0), QByteArray());
    // A null pointer gives an empty text even when the length is not 0.
    QCOMPARE(latin1ToText(nullptr, 4), QString());
}

void tst_Conversions::bcdDateTime_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Each byte is printed as its two hex digits: 0x20 and 0x25 give "2025", and 0x07 gives "07".
    QTest::newRow("seven") << hex("20250714090530") << "2025/07/14-09:05:30";
    QTest::newRow("extra ignored") << hex("20250714090530ff") << "2025/07/14-09:05:30";
    QTest::newRow("six") << hex("202507140905") << "";
    // The digits are not checked, so bytes that are not BCD appear as hex letters instead of
    // causing an error.
    QTest::newRow("not bcd") << hex("0a0b0c0d0e0f1a") << "0a0b/0c/0d-0e:0f:1a";
}

void tst_Conversions::bcdDateTime()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBcdDateTime(u8(bytes), bytes.size()), text);
}

void tst_Conversions::byteSearch_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("found");     // findBytes
    QTest::addColumn<bool>("starts");   // startsWithBytes
    QTest::newRow("at start") << hex("7b7b9501") << hex("7b7b95") << 0 << true;
    // The last possible position is 4 - 2 = 2, and the search must include it.
    QTest::newRow("ends at last byte") << hex("00017b7b") << hex("7b7b") << 2 << false;
    QTest::newRow("first of two") << hex("aa01aa01") << hex("01") << 1 << false;
    QTest::newRow("equal length") << hex("7b7b") << hex("7b7b") << 0 << true;
    QTest::newRow("pattern longer") << hex("7b") << hex("7b7b") << -1 << false;
    QTest::newRow("absent") << hex("010203") << hex("04") << -1 << false;
    QTest::newRow("empty buffer") << QByteArray() << hex("01") << -1 << false;
}

void tst_Conversions::byteSearch()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, pattern);
    QFETCH(int, found);
    QFETCH(bool, starts);
    QCOMPARE(findBytes(u8(buffer), buffer.size(), u8(pattern), pattern.size()), found);
    // The result on a match is the start of the buffer itself, not the position after the pattern.
    const quint8 *match = startsWithBytes(u8(buffer), buffer.size(), u8(pattern), pattern.size());
    QCOMPARE(match != nullptr, starts);
    if (starts)
        QCOMPARE(match, u8(buffer));
    // An empty pattern matches every buffer.
    QCOMPARE(startsWithBytes(u8(buffer), buffer.size(), u8(pattern), 0), u8(buffer));
}

void tst_Conversions::edid_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("result");
    QTest::newRow("valid, one extension") << edidImage(1, true) << int(EdidValid);
    // Without an extension the second 128 bytes are not judged, so their wrong sum does not
    // matter. The next row shows the same for a count of 2, whereas a count of 1 has the tail
    // checked.
    QTest::newRow("no extension, any tail") << edidImage(0, false) << int(EdidValid);
    QTest::newRow("two extensions, tail untested") << edidImage(2, false) << int(EdidValid);
    QTest::newRow("bad extension sum") << edidImage(1, false) << int(EdidBadChecksum);
    QByteArray badBase = edidImage(1, true);
    // One more than the right value makes the base block add up to 1 instead of 0.
    badBase[127] = char(quint8(badBase[127]) + 1);
    QTest::newRow("bad base sum") << badBase << int(EdidBadChecksum);
    QByteArray badHeader = edidImage(1, false);
    badHeader[7] = 0x01; // also breaks the sum: the header is judged first
    QTest::newRow("header byte 7") << badHeader << int(EdidBadHeader);
    // A buffer one byte short of 256 is reported as a bad header, although its first eight bytes
    // are right.
    QTest::newRow("short buffer") << edidImage(0, true).left(255) << int(EdidBadHeader);
}

void tst_Conversions::edid()
{
    QFETCH(QByteArray, block);
    QFETCH(int, result);
    QCOMPARE(checkEdidBlock(u8(block), block.size()), result);
}

void tst_Conversions::sortAndZero()
{
    // 0xFFFFFFFF would be -1 in a signed comparison and come first, so its place at the end proves
    // the order is unsigned. The repeated 5 must be kept.
    QVector<quint32> values = { 5, 0xFFFFFFFFu, 0, 5, 1 };
    sortAscending(values.data(), values.size());
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    QCOMPARE(values, (QVector<quint32>{ 0, 1, 5, 5, 0xFFFFFFFFu }));
    QVector<quint32> one = { 9 };
    sortAscending(one.data(), 1);
    QCOMPARE(one.at(0), 9u);

    QByteArray buffer = hex("0102030405");
    zeroBuffer(buffer.data(), 3);
    QCOMPARE(buffer, hex("0000000405"));
    // A length of 0 must leave the buffer as the previous call made it.
    zeroBuffer(buffer.data(), 0);
    QCOMPARE(buffer, hex("0000000405"));
}

// These tests need no window system, so only a QCoreApplication is created.
QTEST_GUILESS_MAIN(tst_Conversions)
#include "tst_conversions.moc"
