#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QFile;

// The pictures the windows and boxes show. Every picture the program loads
// from a path goes through these helpers (a build check refuses a direct
// path load anywhere else): they open the file with the regular-file guard
// of core/FileRead.h, so a FIFO or device in a picture's place never holds
// the window. Such a name gives no picture, and the status log says so once
// per name; a missing or broken picture is no error. A picture is checked
// by the size its file declares before it is decoded: one larger than
// kLargestShownPicture, which no window can show, gives no picture either,
// and one status line per name. GUI thread only.

// The box every window is sized in; no picture is shown larger.
constexpr QSize kLargestShownPicture(1920, 1080);

// Decodes a picture whose complete suffix (everything after the first dot of
// the file name) is exactly "png" and returns the decoded image. The file on
// disk is never rewritten: decoding into memory already drops whatever
// ancillary chunks upset the image loader, and rewriting a shared picture in
// place could lose it if the program stopped half-way. Any other name, a
// missing file or one that does not decode gives a null image.
QImage resavePng(const QString &path);

// The picture the windows and boxes show: the cleaned image for "png" files,
// otherwise the file as it is, its format told by its content. A missing or
// broken file gives a null pixmap.
QPixmap loadPicture(const QString &path);

// The same picture as an image (for pictures worked on before they are
// shown) and as an icon (an empty icon when there is none).
QImage loadImage(const QString &path);
QIcon loadIcon(const QString &path);

// Opens a picture file that is read as it plays (an animation) into file,
// with the same guards and status lines as the loaders. False, and file
// closed, when it is no readable regular file or declares no size a window
// can show.
bool openPictureFile(const QString &path, QFile &file);
