#pragma once

#include "decoder/protocol/OSDMarkInfo.h"

#include <QJsonObject>
#include <QList>

// The banner messages of a decoder box's JSON port (UDP 6004), for example
//   {"cmd":"clearosdlabel","type":0}
//   {"cmd":"setosdlabel","data":[{"id":3,"status":0,"type":0}]}
namespace bannermsg {

// Show (status 1) or remove (status 0) the listed banners. A shown entry
// carries its box, colours, alignment and text; a date banner also its time
// zone and weekday; a removed entry only its number.
QJsonObject setOsdLabel(int status, const QList<OSDMarkInfo> &banners);
// Remove every banner of the box.
QJsonObject clearOsdLabel();

// The box's colour words: "#rrggbb" -> "0xffrrggbb".
QString textColour(const OSDMarkInfo &banner);
// "0x00000000" for a transparent banner; otherwise like the text colour,
// with opaque black sent as 0xff010101.
QString backgroundColour(const OSDMarkInfo &banner);
// Horizontal and vertical codes together; 0 counts as left and top.
int alignment(const OSDMarkInfo &banner);

} // namespace bannermsg
