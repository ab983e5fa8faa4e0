#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The pictures the windows and boxes show. Both helpers use the GUI thread's
// image code.

// Decodes a picture whose complete suffix (everything after the first dot of
// the file name) is exactly "png" and returns the decoded image. The file on
// disk is never rewritten: decoding into memory already drops whatever
// ancillary chunks upset the image loader, and rewriting a shared picture in
// place could lose it if the program stopped half-way. Any other name, a
// missing file or one that does not decode gives a null image.
QImage resavePng(const QString &path);

// The picture the windows and boxes show: the cleaned image for "png" files,
// otherwise the file as it is. A missing or broken file gives a null pixmap;
// that is never an error.
QPixmap loadPicture(const QString &path);
