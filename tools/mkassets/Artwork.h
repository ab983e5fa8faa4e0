#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include "GifWriter.h"

// The program's own pictures, drawn in code so that the build needs no binary
// artwork. One colour set for all of them keeps the look consistent.
namespace Artwork {

// Palette shared with the style sheets.
constexpr QRgb Accent = 0xFF2F7DE1;
constexpr QRgb AccentDark = 0xFF1D5FC4;
constexpr QRgb TitleBar = 0xFF1E2B3C;
constexpr QRgb Surface = 0xFFF2F4F7;
constexpr QRgb Success = 0xFF2E9D5B;
constexpr QRgb Failure = 0xFFD64545;

QImage logo(int size);
QImage loginPicture(int width, int height);
QImage infoIcon(int size);
QImage successIcon(int size);
QImage failIcon(int size);
QImage minimiseGlyph(int size);
QImage maximiseGlyph(int size);
QImage restoreGlyph(int size);
QImage closeGlyph(int size);
QImage upgradeGlyph(int size);

// The busy spinner as GIF frames over the application's surface colour.
QVector<GifFrame> spinnerFrames(int size, QVector<QRgb> *palette, int *transparentIndex);

// Writes every picture below outDir (the program directory); returns the
// relative paths written, or an empty list with *error set.
QStringList writeAll(const QString &outDir, QString *error);

} // namespace Artwork
