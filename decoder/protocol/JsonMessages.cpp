#include "decoder/protocol/JsonMessages.h"

#include "decoder/protocol/OsdMessages.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

QByteArray encodeJsonDatagram(const QJsonObject &object) { return osdmsg::encode(object); }

QJsonObject jsonCommand(const char *cmd)
{
    QJsonObject o;
    o.insert(QStringLiteral("cmd"), QString::fromLatin1(cmd));
    return o;
}

QJsonObject jsonSetVencFormat(int width, int height, int fps)
{
    QJsonObject o = jsonCommand(boxjson::kSetVencAttr);
    o.insert(QStringLiteral("id"), 0);
    o.insert(QStringLiteral("width"), width);
    o.insert(QStringLiteral("height"), height);
    o.insert(QStringLiteral("fps"), fps);
    o.insert(QStringLiteral("enctype"), 0);
    o.insert(QStringLiteral("gop"), 30);
    return o;
}

QJsonObject jsonSetVencBitrate(int bitrate)
{
    QJsonObject o = jsonCommand(boxjson::kSetVencAttr);
    o.insert(QStringLiteral("id"), 0);
    o.insert(QStringLiteral("enctype"), 0);
    o.insert(QStringLiteral("bitrate"), bitrate);
    return o;
}

QJsonObject jsonSetRtspConfig(const QString &url)
{
    QJsonObject o = jsonCommand(boxjson::kSetRtspConfig);
    o.insert(QStringLiteral("url"), url);
    return o;
}

QJsonObject jsonDeleteRtspConfig(const QString &url)
{
    QJsonObject o = jsonCommand(boxjson::kDeleteRtspConfig);
    o.insert(QStringLiteral("url"), url);
    return o;
}

QString subStreamUrl(const QString &url)
{
    if (url.isEmpty())
        return url;
    QString sub = url;
    sub[sub.size() - 1] = QChar(ushort(sub.at(sub.size() - 1).unicode() + 1));
    return sub;
}

QJsonObject jsonOpenWindow(const QString &url)
{
    QJsonObject o = jsonCommand(boxjson::kOpenWindow);
    o.insert(QStringLiteral("id"), 0);
    o.insert(QStringLiteral("x"), 0);
    o.insert(QStringLiteral("y"), 0);
    o.insert(QStringLiteral("width"), 1920);
    o.insert(QStringLiteral("height"), 1080);
    o.insert(QStringLiteral("type"), 2);
    o.insert(QStringLiteral("protocol"), 0);
    o.insert(QStringLiteral("url"), url);
    o.insert(QStringLiteral("suburl"), subStreamUrl(url));
    o.insert(QStringLiteral("stream"), 0);
    return o;
}

namespace {

struct JsonFree
{
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};

bool format(const cJSON *object, JsonReply &out)
{
    const cJSON *w = cJSON_GetObjectItemCaseSensitive(object, "width");
    const cJSON *h = cJSON_GetObjectItemCaseSensitive(object, "height");
    const cJSON *f = cJSON_GetObjectItemCaseSensitive(object, "fps");
    if (!cJSON_IsNumber(w) || !cJSON_IsNumber(h) || !cJSON_IsNumber(f))
        return false;
    // cJSON saturates numbers outside the int range and cuts fractions:
    // the value itself is checked, not what it became.
    if (!boxFormatInRange(w->valuedouble, h->valuedouble, f->valuedouble)) {
        out.formatRefused = true;
        return false;
    }
    out.hasFormat = true;
    out.width = w->valueint;
    out.height = h->valueint;
    out.fps = f->valueint;
    return true;
}

void bitrate(const cJSON *object, JsonReply &out)
{
    const cJSON *b = cJSON_GetObjectItemCaseSensitive(object, "bitrate");
    if (!b)
        return;
    // A bitrate given as anything but a number ("abc", null, a list) is as
    // much out of range as a negative one.
    if (!cJSON_IsNumber(b)) {
        out.bitrateRefused = true;
        return;
    }
    // Checked before cJSON's saturated and cut int form is used, as the
    // format is.
    if (!boxBitrateInRange(b->valuedouble)) {
        out.bitrateRefused = true;
        return;
    }
    out.hasBitrate = true;
    out.bitrate = b->valueint;
}

} // namespace

bool parseJsonReply(const QByteArray &datagram, JsonReply &out)
{
    out = JsonReply();
    std::unique_ptr<cJSON, JsonFree> doc(cJSON_ParseWithLength(datagram.constData(), size_t(datagram.size())));
    if (!doc || !cJSON_IsObject(doc.get()))
        return false;
    const cJSON *cmd = cJSON_GetObjectItemCaseSensitive(doc.get(), "cmd");
    if (!cJSON_IsString(cmd) || !cmd->valuestring)
        return false;
    out.cmdText = QString::fromUtf8(cmd->valuestring);
    const QByteArray name = out.cmdText.toUtf8();
    if (name == boxjson::kGetVencAttr) {
        out.cmd = JsonReply::GetVencAttr;
        const cJSON *list = cJSON_GetObjectItemCaseSensitive(doc.get(), "vencattr");
        const cJSON *first = cJSON_IsArray(list) ? cJSON_GetArrayItem(list, 0) : nullptr;
        if (cJSON_IsObject(first)) {
            bitrate(first, out);
            format(first, out);
        }
    } else if (name == boxjson::kGetViInfo) {
        out.cmd = JsonReply::GetViInfo;
        format(doc.get(), out);
    } else if (name == boxjson::kGetRtspConfig) {
        out.cmd = JsonReply::GetRtspConfig;
        const cJSON *list = cJSON_GetObjectItemCaseSensitive(doc.get(), "urlArray");
        const cJSON *item = nullptr;
        if (cJSON_IsArray(list)) {
            cJSON_ArrayForEach(item, list)
            {
                const cJSON *url = cJSON_IsObject(item) ? cJSON_GetObjectItemCaseSensitive(item, "url") : nullptr;
                if (cJSON_IsString(url) && url->valuestring)
                    out.urls << QString::fromUtf8(url->valuestring);
            }
        }
    } else if (name == boxjson::kGetUserBoardInfo) {
        out.cmd = JsonReply::GetUserBoardInfo;
        const cJSON *n = cJSON_GetObjectItemCaseSensitive(doc.get(), "name");
        if (cJSON_IsString(n) && n->valuestring) {
            out.hasName = true;
            out.name = QString::fromUtf8(n->valuestring);
        }
    }
    return true;
}

namespace {
bool wholeIn(double v, int low, int high) { return v >= low && v <= high && v == std::floor(v); }
} // namespace

bool boxFormatInRange(double width, double height, double rate)
{
    return wholeIn(width, 1, boxjson::kMaxSide) && wholeIn(height, 1, boxjson::kMaxSide)
           && wholeIn(rate, 1, boxjson::kMaxRate);
}

bool boxBitrateInRange(double bitrate) { return wholeIn(bitrate, 1, boxjson::kMaxBitrate); }

QString formatText(int width, int height, int rate)
{
    return QStringLiteral("%1X%2@%3").arg(width).arg(height).arg(rate);
}

bool splitFormatText(const QString &text, int &width, int &height, int &rate)
{
    const QStringList at = text.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (at.size() != 2)
        return false;
    const QStringList wh = at[0].split(QLatin1Char('X'), Qt::SkipEmptyParts);
    if (wh.size() != 2)
        return false;
    width = wh[0].toInt();
    height = wh[1].toInt();
    rate = at[1].toInt();
    return true;
}

QString redactUrlCredentials(const QString &text)
{
    // scheme://user:password@host -> scheme://***@host; up to the last "@"
    // before the path, so a password holding "@" is hidden whole.
    static const QRegularExpression login(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/\\s\"]*@"));
    QString out = text;
    out.replace(login, QStringLiteral("\\1***@"));
    return out;
}

QString maskUrlPassword(const QString &url)
{
    // scheme://user:password@host -> scheme://user:******@host; the password
    // runs to the last "@" of the authority, so one holding "@" is masked whole.
    static const QRegularExpression login(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/@:\\s]*):[^/\\s]*@"));
    QString out = url;
    out.replace(login, QStringLiteral("\\1:******@"));
    return out;
}
