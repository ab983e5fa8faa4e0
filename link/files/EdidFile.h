#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// EDID image files ("*.bin"): the raw 256-byte block (base block and one
// extension), no header.
constexpr int kEdidFileBytes = 256;
using EdidImage = std::array<quint8, kEdidFileBytes>;

enum class EdidFileResult {
    Ok = 0,
    BadHeader = 1,   // not an EDID (also a file too short to hold the header)
    BadChecksum = 2, // base block, or the one extension, does not sum to 0
    Unreadable = 3,  // the file could not be opened or read
};

// Takes the first 256 bytes of a file's contents; a shorter file leaves the
// rest zero, so a 128-byte base block without extensions loads. The result is
// the block check of the padded image; image is written only on Ok.
EdidFileResult parseEdidFile(const QByteArray &contents, EdidImage &image);

// Reads at most the first 256 bytes of the file and parses them.
EdidFileResult loadEdidFile(const QString &path, EdidImage &image);

// The 256 bytes as they are; an image is saved without a check, so that
// whatever a display reported can be kept.
QByteArray serialiseEdidFile(const EdidImage &image);

// Written whole then renamed; root as for saveFileWhole.
bool saveEdidFile(const QString &path, const EdidImage &image, QString *errorText = nullptr,
                  const QString &root = QString());
