/*
 * Turns banner records into the JSON objects a decoder box takes. setOsdLabel walks the list,
 * writes one entry per banner and calls the colour and alignment helpers when the banners are to
 * be shown. Nothing is kept between calls, and sending the object is left to the caller.
 */
#include "decoder/protocol/BannerMessages.h"

#include <QJsonArray>

namespace bannermsg {

namespace {

QString boxColour(const char *text)
{
    QString c = QString::fromUtf8(text);
    // Just a leading '#' is replaced, so "#12ab34" becomes "0xff12ab34"; any other text, an empty
    // one included, passes through unchecked.
    if (c.startsWith(QLatin1Char('#')))
        c.replace(0, 1, QStringLiteral("0xff"));
    return c;
}

} // namespace

QString textColour(const OSDMarkInfo &banner) { return boxColour(banner.color); }

QString backgroundColour(const OSDMarkInfo &banner)
{
    if (banner.opacity == 1)
        return QStringLiteral("0x00000000");
    const QString c = boxColour(banner.bg_color);
    // The match comes after the conversion, so "#000000" and a ready-made "0xff000000" both go out
    // as 0xff010101.
    return c == QLatin1String("0xff000000") ? QStringLiteral("0xff010101") : c;
}

int alignment(const OSDMarkInfo &banner)
{
    // Zero is replaced before the OR because it would add no bit: both codes 0 give 1 | 16 = 17.
    return (banner.h_align == 0 ? 1 : banner.h_align) | (banner.v_align == 0 ? 16 : banner.v_align);
}

QJsonObject setOsdLabel(int status, const QList<OSDMarkInfo> &banners)
{
    QJsonArray data;
    for (const OSDMarkInfo &b : banners) {
        QJsonObject e{{QStringLiteral("type"), 0}, {QStringLiteral("status"), status}, {QStringLiteral("id"), b.id}};
        // Any status other than 1 yields the short entry of type, status and id.
        if (status == 1) {
            e.insert(QStringLiteral("direction"), b.direction);
            e.insert(QStringLiteral("x"), b.x);
            e.insert(QStringLiteral("y"), b.y);
            e.insert(QStringLiteral("width"), b.width);
            e.insert(QStringLiteral("height"), b.height);
            e.insert(QStringLiteral("fontsize"), b.font_size);
            e.insert(QStringLiteral("text"), QString::fromUtf8(b.content));
            e.insert(QStringLiteral("fcolor"), textColour(b));
            e.insert(QStringLiteral("bcolor"), backgroundColour(b));
            e.insert(QStringLiteral("align"), alignment(b));
            if (b.action != 0) {
                e.insert(QStringLiteral("subtype"), 1);
                // The box's own spelling of the key.
                e.insert(QStringLiteral("tiemoffset"), b.time_offset);
                e.insert(QStringLiteral("week"), b.week);
            }
        }
        data.append(e);
    }
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("setosdlabel")}, {QStringLiteral("data"), data}};
}

QJsonObject clearOsdLabel()
{
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clearosdlabel")}, {QStringLiteral("type"), 0}};
}

} // namespace bannermsg
