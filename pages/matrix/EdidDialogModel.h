#pragma once

#include "link/files/EdidFile.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The EDID dialog's logic apart from its widgets.

// The EDID modes an input offers, by its board kind: the 4K list for kinds
// 0, 1, 2 and 6, the 1080P list for 4, 5 and 7, none for 3 and for kinds
// above 7 (whose mode is never read). The entry's index is the mode sent.
QStringList edidModesOfBoard(quint32 boardKind);
bool boardHasEdidMode(quint32 boardKind);

// Takes the first count bytes (at most 256) of an image shown as hex text
// (two digits per byte, byte i at character 3i) into image. A byte whose
// two characters are missing or no hexadecimal digits becomes 0; the bytes
// from count on keep their values.
void takeHexText(EdidImage &image, const QString &hexText, quint32 count);

// The hex text of the whole image.
QString edidHexText(const EdidImage &image);
