#pragma once

#include <QByteArray>
#include <QJsonObject>

// The subtitle messages of a decoder box's JSON port (UDP 6004): one compact
// JSON object per datagram, members in ascending key order, the command in
// "cmd". Written as the box expects, for example
//   {"cmd":"setosd1info","direction":0,"step":3,"x":0,"y":880}
namespace osdmsg {

constexpr quint16 kJsonPort = 6004;

// Where and how to scroll the uploaded subtitle picture.
QJsonObject setOsdInfo(int direction, int step, int x, int y);
// Show (1) the subtitle.
QJsonObject setOsdStatus(int status);
// Change the scroll speed, 0..10.
QJsonObject setOsdStep(int step);
// Remove the subtitle.
QJsonObject clearOsd();

// The datagram's bytes: compact, keys ascending.
QByteArray encode(const QJsonObject &object);

} // namespace osdmsg
