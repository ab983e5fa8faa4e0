#pragma once

#include "link/state/DeviceState.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// What a row of the Signal Config tab offers for a port, by the board kind the
// switcher reported for it: the choice lists (fixed texts, never translated),
// which entry is chosen and whether the box can be changed. Plain values, so
// the tables are tested without widgets; the page only copies them into its
// boxes.
//
// Every number here comes from the device. A number outside a table shows
// "???" (types) or leaves the box empty (formats, audio source): nothing ever
// indexes past a list.

namespace signalrows {

constexpr quint32 kRowsPerPage = 16;     // ports shown on each side at a time
constexpr quint32 kNoSignalFormat = 255; // format index of an output without signal
constexpr quint32 kUserFormat = 21;      // "USER" in the 23-entry list
constexpr quint32 kAutoFormat = 22;      // "AUTO" in the 23-entry list
constexpr int kTypeNames = 10;

// The name of a type number (0 "Fiber" .. 9 "HDMI-2.2"); "???" above.
QString typeName(quint32 type);
// The type number whose name is `name`, or -1.
int typeOfName(const QString &name);

// One list box of a row.
struct Choices
{
    QStringList entries;
    QVector<quint32> values;   // the number each entry stands for (type, format, source)
    int selected = -1;         // -1: nothing chosen (the box shows no text)
    bool enabled = false;
};

Choices inputTypeChoices(quint32 boardKind, quint32 inputType);
Choices outputTypeChoices(quint32 boardKind, quint32 outputType);
// embedded and leftRight are the two (translated) source names.
Choices audioSelectChoices(quint32 boardKind, quint32 inputType, quint32 audioSelect,
                           const QString &embedded, const QString &leftRight);
// The format list of a board kind (kinds 7 and 8 by output type); empty when
// the kind or type has none.
QStringList formatList(quint32 boardKind, quint32 outputType);
// noSignal is the text of format 255. Enabled is left true: the page disables
// the box while the output shows a multiview.
Choices outputFormatChoices(quint32 boardKind, quint32 outputType, quint32 formatIndex,
                            const QString &noSignal);

// "1920x1080p60"; noSignal when width, height or rate is 0.
QString timingText(quint32 width, quint32 height, bool interlaced, quint32 rate, const QString &noSignal);

// The input that shares a bind with `input` (pairs 0-1, 2-3, ...).
constexpr quint32 bindPartner(quint32 input) { return input ^ 1u; }

// ---- paging of one side ----------------------------------------------------

// The device's port counts as the rows use them: never beyond the records.
quint32 knownInputs();
quint32 knownOutputs();

// Last page of a side with `count` ports (0 for 16 ports or fewer).
constexpr quint32 lastPage(quint32 count) { return count == 0 ? 0 : (count - 1) / kRowsPerPage; }
// A page index that the current count has; a smaller device after a larger
// one brings the page back to its last one.
constexpr quint32 clampPage(quint32 page, quint32 count) { return page < lastPage(count) ? page : lastPage(count); }
// Rows built for a side: min(count, 16).
constexpr quint32 rowsBuilt(quint32 count) { return count < kRowsPerPage ? count : kRowsPerPage; }
// Ports shown on a page: from 16 x page up to the count, at most 16.
constexpr quint32 rowsShown(quint32 count, quint32 page)
{
    return page * kRowsPerPage >= count ? 0
         : (count - page * kRowsPerPage < kRowsPerPage ? count - page * kRowsPerPage : kRowsPerPage);
}
constexpr quint32 portOfRow(quint32 row, quint32 page) { return row + kRowsPerPage * page; }
// The row of `port` on `page`, or -1 when the port is not shown there.
constexpr int rowOfPort(quint32 port, quint32 page, quint32 count)
{
    return port >= count || port < page * kRowsPerPage || port - page * kRowsPerPage >= kRowsPerPage
        ? -1 : int(port - page * kRowsPerPage);
}

// ---- further settings dialog -------------------------------------------------

// Rotation entries of an output's board kind (the entry index is the
// rotation number); empty: the box is disabled.
QStringList rotationChoices(quint32 boardKind);
// How many numbered test patterns follow "Off": 8, 16, or -1 when the box is
// empty and disabled (kinds above 14).
int testPatternCount(quint32 boardKind);

} // namespace signalrows
