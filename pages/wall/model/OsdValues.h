#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QTextCodec;

// The OSD page's values apart from its widgets: the on-screen text in the
// device's code page, the 13-byte attribute block and the ranges the
// operator's entries must keep. Qt Core only.

namespace osd {

// Text bytes a port can hold: labels on inputs are short.
constexpr int kOutputTextLimit = 800;
constexpr int kInputTextLimit = 100;
constexpr int textLimit(bool output) { return output ? kOutputTextLimit : kInputTextLimit; }

constexpr int kMaxTransparency = 15;
constexpr int kMaxX = 4096; // absolute position, pixels, both ends included
constexpr int kMaxY = 2160;
constexpr int kAttributeBytes = 13;

// Entries of the page's lists: a device value at or beyond its list's count
// names no entry.
constexpr int kStatusCount = 3;       // OFF, Label, Subtitle
constexpr int kColourCount = 10;
constexpr int kFontCount = 3;
constexpr int kFontSizeCount = 4;
constexpr int kPositionModeCount = 2; // Relative, Absolute
constexpr int kAlignmentCount = 3;    // Left/Up, Middle, Right/Down

// The switcher keeps OSD text in GBK and in nothing else. Null when the
// platform has no GBK codec; there is no other codec to fall back to, since
// the device would show anything else as garbage.
QTextCodec *osdTextCodec();

constexpr int kMaxRefusedShown = 20;

struct EncodedText
{
    enum Result { Ok, NoCodec, Unencodable, TooLong };
    Result result = NoCodec;
    QByteArray bytes;  // the GBK bytes (Ok and TooLong)
    QString refused;   // Unencodable: the characters the code page lacks, each once, in text order...
    bool refusedMore = false; // ...the first kMaxRefusedShown of them; true when there are more
    int limit = 0;
};

// Encodes the operator's text for a port of the side. A character GBK cannot
// hold is refused, never replaced; more bytes than the side holds is refused
// with the count.
EncodedText encodeOsdText(const QString &text, bool output, QTextCodec *codec);

// Decodes stored text bytes (a lead byte with the high bit set starts a
// two-byte character); at most the stored maximum, however long the length
// says. Empty without a codec.
QString decodeOsdText(const quint8 *bytes, int length, QTextCodec *codec);

// The attribute block, in the order of the attribute command and reply.
struct OsdAttributes
{
    quint8 status = 0;       // 0 for an input
    int transparency = 0;
    quint8 textColour = 0;
    quint8 backgroundColour = 0;
    quint8 font = 0;
    quint8 fontSize = 0;
    quint8 positionMode = 0; // 0 relative, 1 absolute
    quint8 horizontal = 0;
    quint8 vertical = 0;
    int x = 0;
    int y = 0;
};

enum class AttributeCheck { Ok, Transparency, Position };

// Transparency 0..15 always; X 0..4096 and Y 0..2160 only in absolute mode
// (relative positions go out as typed).
AttributeCheck checkAttributes(const OsdAttributes &a);

// The 13 bytes; X and Y as their low 16 bits, high byte first.
QByteArray attributeBlock(const OsdAttributes &a);

// A device value as the entry of a list of `count` entries, or -1 when it
// names none (the value is then ignored, never used as an index).
int listEntry(quint32 deviceValue, int count);

// The position mode's list entry: any value other than 0 means absolute.
int positionEntry(quint32 deviceValue);

} // namespace osd
