#include "pages/wall/model/OsdValues.h"

#include <QTextCodec>
#include <QSet>
#include <QVector>

namespace osd {

QTextCodec *osdTextCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

EncodedText encodeOsdText(const QString &text, bool output, QTextCodec *codec)
{
    EncodedText out;
    out.limit = textLimit(output);
    if (!codec) {
        out.result = EncodedText::NoCodec;
        return out;
    }
    // One code point at a time, so that each character the code page lacks
    // can be named, and so that a lone surrogate (which some codecs drop
    // without counting it invalid) is caught as well.
    const QVector<uint> points = text.toUcs4();
    QSet<uint> refusedPoints;
    for (uint point : points) {
        const QString one = QString::fromUcs4(&point, 1);
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QByteArray bytes = codec->fromUnicode(one.constData(), one.size(), &state);
        const bool loneSurrogate = QChar::isSurrogate(point);
        if (state.invalidChars > 0 || bytes.isEmpty() || loneSurrogate) {
            if (!refusedPoints.contains(point)) {
                if (refusedPoints.size() < kMaxRefusedShown)
                    out.refused += one;
                else
                    out.refusedMore = true;
                refusedPoints.insert(point);
            }
            continue;
        }
        out.bytes += bytes;
    }
    if (!refusedPoints.isEmpty()) {
        out.result = EncodedText::Unencodable;
        out.bytes.clear();
        return out;
    }
    out.result = out.bytes.size() > out.limit ? EncodedText::TooLong : EncodedText::Ok;
    return out;
}

QString decodeOsdText(const quint8 *bytes, int length, QTextCodec *codec)
{
    if (!codec || !bytes || length <= 0)
        return QString();
    const int n = qMin(length, kOutputTextLimit);
    // A lead byte (0x81..0xFE) takes the byte after it. One left without it
    // at the end shows as a replacement character rather than vanishing, as
    // some codecs let it.
    int i = 0;
    while (i < n)
        i += bytes[i] >= 0x81 && bytes[i] <= 0xFE ? 2 : 1;
    const bool cutLead = i > n;
    QString text = codec->toUnicode(reinterpret_cast<const char *>(bytes), cutLead ? n - 1 : n);
    if (cutLead)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

AttributeCheck checkAttributes(const OsdAttributes &a)
{
    if (a.transparency < 0 || a.transparency > kMaxTransparency)
        return AttributeCheck::Transparency;
    if (a.positionMode != 0 && (a.x < 0 || a.x > kMaxX || a.y < 0 || a.y > kMaxY))
        return AttributeCheck::Position;
    return AttributeCheck::Ok;
}

QByteArray attributeBlock(const OsdAttributes &a)
{
    QByteArray b(kAttributeBytes, '\0');
    b[0] = char(a.status);
    b[1] = char(a.transparency);
    b[2] = char(a.textColour);
    b[3] = char(a.backgroundColour);
    b[4] = char(a.font);
    b[5] = char(a.fontSize);
    b[6] = char(a.positionMode);
    b[7] = char(a.horizontal);
    b[8] = char(a.vertical);
    b[9] = char((a.x >> 8) & 0xFF);
    b[10] = char(a.x & 0xFF);
    b[11] = char((a.y >> 8) & 0xFF);
    b[12] = char(a.y & 0xFF);
    return b;
}

int listEntry(quint32 deviceValue, int count)
{
    return count > 0 && deviceValue < quint32(count) ? int(deviceValue) : -1;
}

int positionEntry(quint32 deviceValue) { return deviceValue != 0 ? 1 : 0; }

} // namespace osd
