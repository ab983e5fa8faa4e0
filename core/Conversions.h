#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Shared conversions between what the operator types, what devices send and
// what the program shows. None of them keeps state; all may run in any
// thread. Pictures are in core/ui/Pictures.h.

// ---- Numbers and addresses typed by the operator ---------------------------

// Decimal value of the digits of text[start, end); any other character is
// skipped without ending the run. Indices are clamped to the text. A value
// that does not fit in 32 bits is refused: *ok becomes false and the result
// is 0xFFFFFFFF, so that any range check a caller makes refuses it too.
quint32 parseDigitsInRange(const QString &text, int start, int end, bool *ok = nullptr);

// Dotted IPv4 address to 4 bytes in text order. Exactly three dots, only
// dots and digits, no empty second or third part (the first and last may be
// empty and count as 0), every part at most 255. On failure out is untouched.
bool parseIpv4(const QString &text, quint8 *out, int outSize);

// Up to 6 digits (the empty text is 0) no greater than limit; the limit
// itself must be at most 999999. On failure out is untouched.
bool parseBoundedNumber(const QString &text, quint32 &out, quint32 limit);

// Six bytes from twelve hexadecimal digits with any separators (or none).
// Each completed byte is written at once; a text that ends early gives false
// with the bytes so far written. Digits after the sixth byte are ignored.
bool parseMacAddress(const QString &text, quint8 *out, int outSize);

// True for a non-empty text of digits 0 to 9 only.
bool isAllDigits(const QString &text);

// The connection page's address, port, mask and gateway. Addresses: three
// dots, digits and dots only, every part (empty ones count as 0) at most 255.
// Port: at most 5 digits, 1 to 65534.
bool validateNetworkSettings(const QString &ip, const QString &port,
                             const QString &mask, const QString &gateway);

// ---- Texts to device bytes and back ----------------------------------------

// Upper-case hexadecimal pairs, one space between bytes: "7B 7B 95".
QString toHexText(const QByteArray &bytes);

// Hexadecimal pairs with optional spaces between them ("7B 7B 95", "7b7b95").
// Anything else (a lone digit, a comma, "0x", NUL, a character outside
// Latin-1) gives an empty array.
QByteArray hexTextToBytes(const QString &text);

// Latin-1 text with the escapes backslash-n (0x0A) and backslash-r (0x0D);
// any other backslash stays a backslash. NUL or a character outside Latin-1
// anywhere gives an empty array.
QByteArray escapedTextToBytes(const QString &text);

// The text in Latin-1; each character outside Latin-1 becomes one "?".
QByteArray toLatin1Bytes(const QString &text);

// Exactly length bytes as Latin-1 characters (a 0 byte stays U+0000).
QString latin1ToText(const quint8 *bytes, int length);

// The bytes up to the first 0 byte or length, whichever comes first.
QString cStringToText(const quint8 *bytes, int length);

// length bytes in the system's 8-bit encoding, cut before the first U+0000.
QString local8BitNameToText(const quint8 *bytes, int length);

// A copy of the bytes.
QByteArray bytesToByteArray(const quint8 *bytes, int length);

// The switcher's BCD firmware date "2025/07/14-09:05:30" from 7 bytes;
// the empty text when fewer are given.
QString formatBcdDateTime(const quint8 *bytes, int length);

// ---- Byte search -----------------------------------------------------------

// Position of the first occurrence of the pattern, or -1.
int findBytes(const quint8 *bytes, int length, const quint8 *pattern, int patternLength);

// bytes when they begin with the pattern, otherwise nullptr. An empty pattern
// matches every buffer.
const quint8 *startsWithBytes(const quint8 *bytes, int length,
                              const quint8 *pattern, int patternLength);

// ---- EDID ------------------------------------------------------------------

enum EdidCheck { EdidValid = 0, EdidBadHeader = 1, EdidBadChecksum = 2 };

// Checks a base block and one extension block (256 bytes): the fixed header,
// the base block's checksum, and the extension's checksum when byte 126 says
// there is exactly one extension. A buffer shorter than 256 bytes is not an
// EDID image and gives EdidBadHeader.
int checkEdidBlock(const quint8 *block, int size = 256);

// ---- Others ----------------------------------------------------------------

// Sorts count values in place, ascending as unsigned numbers.
void sortAscending(quint32 *values, int count);

// Sets length bytes to 0.
void zeroBuffer(void *buffer, int length);
