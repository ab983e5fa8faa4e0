/*
 * Holds the folder, address and text helpers of the decoder-box code. Both address checks parse
 * through dottedQuad and then test the 32-bit value it yields, while boundedCopy relies on
 * utf8Prefix to choose where a text may be cut.
 */
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/DecoderLog.h"

#include <QDebug>
#include <QDir>
#include <QStringList>

#include <cstring>

bool generateDirectorys(const QString &path)
{
    if (QDir(path).exists())
        return true;
    QString prefix;
    const QStringList parts = path.split(QLatin1Char('/'));
    // mkdir makes one level at a time, so parents must come first: "/a/b" tries "/a", then "/a/b".
    // The empty part before a leading slash is skipped.
    for (const QString &part : parts) {
        prefix += part;
        if (!prefix.isEmpty()) {
            const QString absolute = QDir(prefix).absolutePath();
            if (!QDir(absolute).exists() && !QDir().mkdir(absolute)) {
                qCDebug(lcBoxProtocol) << "generateDirectorys fail: " << prefix << absolute;
                return false;
            }
        }
        prefix += QLatin1Char('/');
    }
    return true;
}

namespace {

// Four decimal numbers 0..255 without leading zeros, separated by dots.
bool dottedQuad(const QString &text, quint32 &value)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    value = 0;
    for (const QString &p : parts) {
        // The limit of three characters also keeps toInt far from overflow.
        if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p.at(0) == QLatin1Char('0')))
            return false;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const int v = p.toInt();
        if (v > 255)
            return false;
        value = (value << 8) | quint32(v);
    }
    return true;
}

} // namespace

bool isValidIPv4(const QString &text)
{
    quint32 v = 0;
    return dottedQuad(text, v) && (v >> 24) >= 1;
}

bool isValidNetmask(const QString &text)
{
    quint32 v = 0;
    if (!dottedQuad(text, v) || v == 0)
        return false;
    // Ones from the top, then zeros: the complement plus one is a power of two.
    const quint32 hostPart = ~v;
    return (hostPart & (hostPart + 1)) == 0;
}

QByteArray utf8Prefix(const QByteArray &utf8, int maxBytes)
{
    if (maxBytes <= 0)
        return QByteArray();
    if (utf8.size() <= maxBytes)
        return utf8;
    // Take the bytes 61 C3 A9 with maxBytes 2: byte 2 is a continuation, so cut drops to 1, where
    // C3 starts a character, and just 61 is kept.
    int cut = maxBytes;
    // utf8[cut] is the first byte left out: while it continues a character,
    // that character straddles the cut and goes whole.
    while (cut > 0 && (quint8(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    return utf8.left(cut);
}

void boundedCopy(char *field, int size, const QByteArray &text)
{
    if (!field || size <= 0)
        return;
    std::memset(field, 0, size_t(size));
    const QByteArray kept = utf8Prefix(text, size - 1);
    std::memcpy(field, kept.constData(), size_t(kept.size()));
}
