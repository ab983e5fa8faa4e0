#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <cstring>

// One banner of one decoder box, as kept in the table dp_output_osd_mark: a
// text, or a date and clock line, in a box on the box's output. A plain
// record copied by value and zero-filled before it is set; texts are
// NUL-terminated UTF-8 cut at a character boundary (boundedCopy).
struct OSDMarkInfo
{
    qint32 id;          // operator's number, unique per box
    qint32 targetValue; // the editor's target number; neither stored nor sent
    qint32 x;
    qint32 y;
    qint32 font_size;   // pixels
    qint32 width;
    qint32 height;
    qint32 font_id;     // index of the editor's font list
    qint32 opacity;     // 1: transparent background
    qint32 action;      // 0 text, 1 date and time
    qint32 direction;   // 0 horizontal, 1 vertical
    qint32 speed;       // stored and read back; the editor writes 0
    qint32 status;      // stored and read back; the editor writes 0
    qint32 time_offset; // tenths of an hour: 80 is UTC+08:00
    qint32 week;        // 1: a date banner also shows the weekday
    qint32 h_align;     // the box's codes: 1 left, 2 centre, 4 right
    qint32 v_align;     // 16 top, 32 centre, 64 bottom
    char content[2560];
    char color[12];     // "#rrggbb"
    char bg_color[12];
    char ip[20];
};

// Zero-filled record, the starting point of every OSDMarkInfo.
inline OSDMarkInfo emptyOsdMarkInfo()
{
    OSDMarkInfo r;
    std::memset(&r, 0, sizeof r);
    return r;
}

Q_DECLARE_METATYPE(OSDMarkInfo)
