/*
 * Converts between QString text and raw bytes or numbers, and checks or searches byte blocks. The
 * functions keep no state between calls and can be called in any order. Dotted addresses, ports
 * and bounded numbers all get their value from parseDigitsInRange, which skips characters that are
 * not digits, so these callers reject such characters first. Failure is reported through the
 * return value or an ok flag; for the functions returning text or byte arrays, an empty result can
 * mean either bad or empty input.
 */
#include "core/Conversions.h"

#include <algorithm>
#include <cstring>

namespace {

bool isDecimalDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The -1 leaves the decision to the caller: parseMacAddress skips such a character, hexTextToBytes
// rejects the whole text.
int hexValue(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Checks one dotted address as the connection page wants it (empty parts
// allowed) or as the network-module settings want it (only the first and last
// part may be empty). Fills out[4] on success when out is given.
bool parseDotted(const QString &text, bool innerPartsMayBeEmpty, quint8 *out)
{
    if (text.isEmpty())
        return false;
    int dots[3];
    int dotCount = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            // A fourth dot must stop here, before it is written past the end of dots.
            if (dotCount == 3)
                return false;
            dots[dotCount++] = i;
        } else if (!isDecimalDigit(c)) {
            return false;
        }
    }
    if (dotCount != 3)
        return false;
    const int starts[4] = { 0, dots[0] + 1, dots[1] + 1, dots[2] + 1 };
    const int ends[4] = { dots[0], dots[1], dots[2], int(text.size()) };
    if (!innerPartsMayBeEmpty && (starts[1] == ends[1] || starts[2] == ends[2]))
        return false;
    quint8 parts[4];
    for (int p = 0; p < 4; ++p) {
        bool ok = true;
        // An empty part has no digits to add up and therefore counts as 0.
        const quint32 value = parseDigitsInRange(text, starts[p], ends[p], &ok);
        if (!ok || value > 255)
            return false;
        parts[p] = quint8(value);
    }
    // Copied only after all four parts have passed, so a rejected address leaves out untouched.
    if (out)
        std::memcpy(out, parts, 4);
    return true;
}

} // namespace

// Reads the digits in [start, end) as one decimal number, after clamping the range to the text.
// Other characters are skipped, so "1a2" gives 12, and a range without digits gives 0 with ok set
// to true.
quint32 parseDigitsInRange(const QString &text, int start, int end, bool *ok)
{
    start = std::max(start, 0);
    end = std::min(end, int(text.size()));
    quint64 value = 0;
    for (int i = start; i < end; ++i) {
        const QChar c = text.at(i);
        if (!isDecimalDigit(c))
            continue;
        value = value * 10 + (c.unicode() - '0');
        // Checked after every digit, so value stays below 2^32 before the next multiplication and
        // the 64-bit sum cannot wrap.
        if (value > 0xFFFFFFFFull) {
            // A typed "4294967296" must not come out as 0.
            if (ok)
                *ok = false;
            return 0xFFFFFFFFu;
        }
    }
    if (ok)
        *ok = true;
    return quint32(value);
}

bool parseIpv4(const QString &text, quint8 *out, int outSize)
{
    if (!out || outSize < 4 || text.isEmpty())
        return false;
    return parseDotted(text, false, out);
}

// Accepts empty text as 0. On failure out keeps its old value.
bool parseBoundedNumber(const QString &text, quint32 &out, quint32 limit)
{
    for (const QChar c : text) {
        if (!isDecimalDigit(c))
            return false;
    }
    // Six digits reach at most 999999, so the conversion below cannot overflow and needs no ok
    // flag. The length counts leading zeros too: "0000001" is refused.
    if (text.size() > 6 || limit > 999999)
        return false;
    const quint32 value = parseDigitsInRange(text, 0, text.size());
    if (value > limit)
        return false;
    out = value;
    return true;
}

// Collects hex digits in pairs until six bytes are written, ignoring separators and whatever
// follows the twelfth digit. With fewer digits it returns false, but the bytes completed so far
// are already in out.
bool parseMacAddress(const QString &text, quint8 *out, int outSize)
{
    if (!out || outSize < 6)
        return false;
    const QByteArray bytes = toLatin1Bytes(text);
    if (bytes.isEmpty())
        return false;
    int written = 0;
    // Holds the first digit of a pair, or -1 while none is pending; for "1A" it is 1 when A
    // arrives, giving 0x1A.
    int high = -1;
    for (const char b : bytes) {
        const int v = hexValue(uchar(b));
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
            continue;
        }
        out[written++] = quint8(high << 4 | v);
        high = -1;
        if (written == 6)
            return true;
    }
    return false;
}

bool isAllDigits(const QString &text)
{
    // Needed because all_of is true for an empty range.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), isDecimalDigit);
}

bool validateNetworkSettings(const QString &ip, const QString &port,
                             const QString &mask, const QString &gateway)
{
    if (!parseDotted(ip, true, nullptr))
        return false;
    // Empty text passes this test but converts to 0, which the range check below refuses. Accepted
    // ports are 1 to 65534.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDecimalDigit))
        return false;
    const quint32 portValue = parseDigitsInRange(port, 0, port.size());
    if (portValue < 1 || portValue >= 0xFFFF)
        return false;
    return parseDotted(mask, true, nullptr) && parseDotted(gateway, true, nullptr);
}

QString toHexText(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    // Two digits per byte plus a space between bytes: 0x0A 0xFF becomes "0A FF".
    text.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i)
            text += QLatin1Char(' ');
        const uchar b = uchar(bytes.at(i));
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
    }
    return text;
}

// Spaces may stand between pairs but not inside one: "7B 7D" gives two bytes, "7 B" gives an empty
// array, as does a single leftover digit.
QByteArray hexTextToBytes(const QString &text)
{
    QByteArray out;
    const int n = text.size();
    for (int i = 0; i < n;) {
        const ushort c = text.at(i).unicode();
        if (c == 0 || c > 0xFF)
            return QByteArray();
        if (c == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            return QByteArray();
        const int hi = hexValue(c);
        const int lo = hexValue(text.at(i + 1).unicode());
        if (hi < 0 || lo < 0)
            return QByteArray();
        out.append(char(hi << 4 | lo));
        i += 2;
    }
    return out;
}

QByteArray escapedTextToBytes(const QString &text)
{
    QByteArray out;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        if (c == 0 || c > 0xFF)
            return QByteArray();
        // Only \n and \r are escapes. Any other backslash, including one at the very end, is kept
        // as an ordinary byte.
        if (c == '\\' && i + 1 < n) {
            const ushort next = text.at(i + 1).unicode();
            if (next == 'n' || next == 'r') {
                out.append(next == 'n' ? '\n' : '\r');
                ++i;
                continue;
            }
        }
        out.append(char(c));
    }
    return out;
}

QByteArray toLatin1Bytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            out.append(char(c.unicode()));
            continue;
        }
        // One "?" per character, also for one outside the 16-bit range.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append('?');
    }
    return out;
}

QString latin1ToText(const quint8 *bytes, int length)
{
    if (!bytes || length <= 0)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes), length);
}

QString cStringToText(const quint8 *bytes, int length)
{
    if (!bytes || length <= 0)
        return QString();
    // Stops at the first zero byte or at length, so the field need not be terminated.
    const int n = int(qstrnlen(reinterpret_cast<const char *>(bytes), uint(length)));
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes), n);
}

QString local8BitNameToText(const quint8 *bytes, int length)
{
    if (!bytes || length <= 0)
        return QString();
    // The whole field is decoded first and the text is then cut at its first null character.
    QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(bytes), length);
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

QByteArray bytesToByteArray(const quint8 *bytes, int length)
{
    if (!bytes || length <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(bytes), length);
}

QString formatBcdDateTime(const quint8 *bytes, int length)
{
    if (!bytes || length < 7)
        return QString();
    // Printing each byte as two hex digits shows its BCD digits directly: 20 24 03 15 01 12 30
    // (hex) becomes "2024/03/15-01:12:30". Each arg call fills the lowest-numbered marker left.
    QString text = QStringLiteral("%1%2/%3/%4-%5:%6:%7");
    for (int i = 0; i < 7; ++i)
        text = text.arg(uint(bytes[i]), 2, 16, QLatin1Char('0'));
    return text;
}

int findBytes(const quint8 *bytes, int length, const quint8 *pattern, int patternLength)
{
    if (!bytes || !pattern || length <= 0 || patternLength <= 0 || patternLength > length)
        return -1;
    // The bound keeps every comparison inside the buffer: with length 5 and a pattern of 2, the
    // last offset tried is 3.
    for (int i = 0; i + patternLength <= length; ++i) {
        if (std::memcmp(bytes + i, pattern, size_t(patternLength)) == 0)
            return i;
    }
    return -1;
}

const quint8 *startsWithBytes(const quint8 *bytes, int length,
                              const quint8 *pattern, int patternLength)
{
    if (patternLength < 0 || length < 0 || patternLength > length)
        return nullptr;
    // An empty pattern matches anything, and the result is then bytes itself, even if that is
    // null.
    if (patternLength == 0)
        return bytes;
    if (!bytes || !pattern)
        return nullptr;
    return std::memcmp(bytes, pattern, size_t(patternLength)) == 0 ? bytes : nullptr;
}

int checkEdidBlock(const quint8 *block, int size)
{
    static const quint8 header[8] = { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 };
    // Both 128-byte halves must be present even when only the first is summed; a shorter buffer is
    // reported as a bad header.
    if (!block || size < 256 || std::memcmp(block, header, 8) != 0)
        return EdidBadHeader;
    // The sum wraps at 256, and a valid block, checksum byte included, adds up to 0.
    quint8 sum = 0;
    for (int i = 0; i < 128; ++i)
        sum = quint8(sum + block[i]);
    if (sum != 0)
        return EdidBadChecksum;
    // Byte 126 is the extension count; the second half is summed only when it is 1.
    if (block[126] == 1) {
        sum = 0;
        for (int i = 128; i < 256; ++i)
            sum = quint8(sum + block[i]);
        if (sum != 0)
            return EdidBadChecksum;
    }
    return EdidValid;
}

void sortAscending(quint32 *values, int count)
{
    if (!values || count < 2)
        return;
    std::sort(values, values + count);
}

void zeroBuffer(void *buffer, int length)
{
    // The length test also keeps a negative value from becoming a huge size_t.
    if (buffer && length > 0)
        std::memset(buffer, 0, size_t(length));
}
