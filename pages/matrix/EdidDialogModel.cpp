/*
 * Picks the EDID mode list for an input board and converts between an EDID image and its two-digit
 * hex text, keeping no state of its own.
 */
#include "pages/matrix/EdidDialogModel.h"

#include "core/Conversions.h"
#include "core/FixedTexts.h"

QStringList edidModesOfBoard(quint32 boardKind)
{
    switch (boardKind) {
    case 0: case 1: case 2: case 6:
        return ScomboBox_EdidMode4K;
    case 4: case 5: case 7:
        return ScomboBox_EdidMode1080P;
    default:
        return {};
    }
}

bool boardHasEdidMode(quint32 boardKind) { return !edidModesOfBoard(boardKind).isEmpty(); }

void takeHexText(EdidImage &image, const QString &hexText, quint32 count)
{
    const quint32 n = qMin(count, quint32(kEdidFileBytes));
    for (quint32 i = 0; i < n; ++i) {
        bool ok = false;
        // Byte 2 is read from characters 6 and 7; past the end of the text mid() gives an empty
        // string, which leaves ok false.
        const uint v = hexText.mid(int(3 * i), 2).toUInt(&ok, 16);
        image[i] = ok ? quint8(v) : 0;
    }
}

QString edidHexText(const EdidImage &image) { return toHexText(serialiseEdidFile(image)); }
