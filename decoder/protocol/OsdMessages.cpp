#include "decoder/protocol/OsdMessages.h"

#include <QJsonDocument>

namespace osdmsg {

QJsonObject setOsdInfo(int direction, int step, int x, int y)
{
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("setosd1info")},
                       {QStringLiteral("direction"), direction},
                       {QStringLiteral("step"), step},
                       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y}};
}

QJsonObject setOsdStatus(int status)
{
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("setosd1status")}, {QStringLiteral("status"), status}};
}

QJsonObject setOsdStep(int step)
{
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("setosd1step")}, {QStringLiteral("step"), step}};
}

QJsonObject clearOsd()
{
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clearosd1")}};
}

QByteArray encode(const QJsonObject &object)
{
    // QJsonObject keeps its members sorted by key, which is the order the
    // box's parser expects.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace osdmsg
