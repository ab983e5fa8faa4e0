#pragma once

// The JSON channel of the decoder boxes: one compact JSON object per UDP
// datagram to port 6004, members in ascending key order, the command name
// in "cmd". Replies carry the "cmd" of the request they answer.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "decoder/protocol/OsdMessages.h"

namespace boxjson {
constexpr quint16 kPort = osdmsg::kJsonPort;

// The commands the preview page sends and the replies it reads.
constexpr const char *kGetUserBoardInfo = "getuserboardinfo";
constexpr const char *kGetVencAttr = "getvencattr";
constexpr const char *kGetViInfo = "getviinfo";
constexpr const char *kSetVencAttr = "setvencattr";
constexpr const char *kReset = "lytchcmdreset";
constexpr const char *kGetRtspConfig = "getrtspconfig";
} // namespace boxjson

// The datagram for an object: compact, keys in ascending order.
QByteArray encodeJsonDatagram(const QJsonObject &object);

// Requests.
QJsonObject jsonCommand(const char *cmd);
QJsonObject jsonSetVencFormat(int width, int height, int fps);
QJsonObject jsonSetVencBitrate(int bitrate);

// What a reply carries that the page uses. Members of the wrong type are
// treated as absent.
struct JsonReply
{
    enum Cmd { Other, GetVencAttr, GetViInfo, GetRtspConfig, GetUserBoardInfo } cmd = Other;
    QString cmdText;
    bool hasBitrate = false;
    int bitrate = 0;
    bool hasFormat = false;
    int width = 0, height = 0, fps = 0;
    QStringList urls;
    bool hasName = false;
    QString name;
};
// Pure: false when the datagram is no JSON object or has no string "cmd".
bool parseJsonReply(const QByteArray &datagram, JsonReply &out);

// "%dX%d@%d", the format text shown in the combo boxes.
QString formatText(int width, int height, int rate);
// Splits "WxH@R" text ("1920X1080@60"); false when it does not split into
// exactly these parts. Text that is no number reads as 0.
bool splitFormatText(const QString &text, int &width, int &height, int &rate);

// Text for the debug stream with the user and password of every URL in it
// replaced, so camera and stream logins never reach a log.
QString redactUrlCredentials(const QString &text);
