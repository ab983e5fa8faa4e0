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
constexpr const char *kSetRtspConfig = "setrtspconfig";
constexpr const char *kDeleteRtspConfig = "deletertspconfig";
constexpr const char *kOpenWindow = "openwindow";
constexpr const char *kClearWindows = "clearwindows";
constexpr const char *kClearBgImage = "clearbgimage";
// The formats a box may report: whole numbers, sides 1..16384 pixels, rates
// 1..240 per second. Anything else is no format of a box.
constexpr int kMaxSide = 16384;
constexpr int kMaxRate = 240;
// Encoder bitrate in kbit/s: far above the page's largest choice (12000),
// far below what would overflow any sum the page makes of it.
constexpr int kMaxBitrate = 1000000;
} // namespace boxjson

// The datagram for an object: compact, keys in ascending order.
QByteArray encodeJsonDatagram(const QJsonObject &object);

// Requests.
QJsonObject jsonCommand(const char *cmd);
QJsonObject jsonSetVencFormat(int width, int height, int fps);
QJsonObject jsonSetVencBitrate(int bitrate);
// Camera list: add or delete one URL of the box's list.
QJsonObject jsonSetRtspConfig(const QString &url);
QJsonObject jsonDeleteRtspConfig(const QString &url);
// Shows the camera's stream in a 1920 x 1080 window at the output's top
// left, with the sub stream that subStreamUrl gives.
QJsonObject jsonOpenWindow(const QString &url);
// The sub stream of a camera: the URL with its last character replaced by
// the next one (".../101" gives ".../102", "subtype=0" gives "subtype=1").
QString subStreamUrl(const QString &url);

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
    // "width", "height" and "fps" were numbers, but no format a box can have.
    bool formatRefused = false;
    // "bitrate" was a number, but no bitrate a box can have.
    bool bitrateRefused = false;
    QStringList urls;
    bool hasName = false;
    QString name;
};
// Pure: false when the datagram is no JSON object or has no string "cmd".
bool parseJsonReply(const QByteArray &datagram, JsonReply &out);

// True for whole numbers within the ranges above.
bool boxFormatInRange(double width, double height, double rate);
// True for a whole number of kbit/s from 1 to kMaxBitrate.
bool boxBitrateInRange(double bitrate);

// "%dX%d@%d", the format text shown in the combo boxes.
QString formatText(int width, int height, int rate);
// Splits "WxH@R" text ("1920X1080@60"); false when it does not split into
// exactly these parts. Text that is no number reads as 0.
bool splitFormatText(const QString &text, int &width, int &height, int &rate);

// Text for the debug stream with the user and password of every URL in it
// replaced, so camera and stream logins never reach a log.
QString redactUrlCredentials(const QString &text);
// A URL to show: the password of its login replaced by "******", the user
// kept ("rtsp://admin:******@192.168.1.65/..."). Text without a password
// comes back unchanged.
QString maskUrlPassword(const QString &url);
