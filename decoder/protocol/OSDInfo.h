#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <cstring>

// One subtitle of one decoder box, as kept in the table dp_output_osd.
// A plain record copied by value and zero-filled before it is set; texts
// are NUL-terminated UTF-8 cut at a character boundary (boundedCopy).
struct OSDInfo
{
    qint32 id;          // operator's number, unique per box
    qint32 targetValue; // not stored; second number of the bitmap file name
    qint32 x;
    qint32 y;
    qint32 font_size;   // pixels
    qint32 width;
    qint32 height;
    qint32 font_id;     // 0..6, see the renderer's font map
    qint32 opacity;     // 1: transparent background
    qint32 action;
    qint32 direction;   // 0 right to left, 1 left to right
    qint32 speed;       // 0..10
    qint32 status;
    qint32 h_align;     // the box's codes: 1 left, 2 centre, 4 right
    qint32 v_align;     // 16 top, 32 centre, 64 bottom
    char content[256];
    char color[12];     // "#rrggbb"
    char bg_color[12];
    char ip[20];
    qint32 bold;
};

// Zero-filled record, the starting point of every OSDInfo.
inline OSDInfo emptyOsdInfo()
{
    OSDInfo r;
    std::memset(&r, 0, sizeof r);
    return r;
}

Q_DECLARE_METATYPE(OSDInfo)
