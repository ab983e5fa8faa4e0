#pragma once

#include <atomic>
#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// Firmware image files for decoder boxes. Two formats exist; which one a box
// takes is decided by its answer to the version query (UpgradeProtocol.h):
//
//   format 1: 64-byte magic text, u32 module count, then per module a
//             516-byte head (512 descriptive bytes, u32 data size) and data
//   format 2: "1.0.0.0" in 8 bytes, hardware, device and software version
//             texts of 32 bytes each, u32 module count, then per module a
//             520-byte head (512 descriptive bytes, u32 data size, u32 word
//             passed on unchanged) and data
//
// All numbers little-endian. An image is taken only when its whole structure
// holds: every module head is complete, every module lies inside the file,
// and there are at most kMaxFirmwareModules modules with some data in them.
// Bytes after the last module (images may carry a tail, a signature for
// instance) are allowed and never sent: the box reads only the modules. The
// structure is checked before the first byte goes to a box, since a box that
// has accepted the start message is left half-written by a bad file.

enum class FirmwareFormat : quint8 { Unknown = 0, Format1 = 1, Format2 = 2 };

constexpr char kFirmwareMagic1[] = "ZAV_CLOUD_WALL_DECODER_1.0";
constexpr char kFirmwareVersion2[] = "1.0.0.0";
constexpr int kFirmwareMagicField = 64;
constexpr int kFirmwareVersionTextSize = 32;
constexpr int kModuleDescriptionSize = 512;
// The segment message carries the module index in one byte: a 257th module
// would be announced to the box as module 0 again.
constexpr int kMaxFirmwareModules = 256;

constexpr int firmwareHeadSize(FirmwareFormat f)
{
    return f == FirmwareFormat::Format1 ? 68 : f == FirmwareFormat::Format2 ? 108 : 0;
}
constexpr int moduleHeadSize(FirmwareFormat f)
{
    return f == FirmwareFormat::Format1 ? 516 : f == FirmwareFormat::Format2 ? 520 : 0;
}

struct FirmwareModule
{
    QByteArray description;  // the 512 descriptive bytes, passed on unchanged
    quint32 dataSize = 0;
    quint32 extraWord = 0;   // format 2 only, passed on unchanged
    qint64 dataOffset = 0;   // where the module's data starts in the file
};

enum class FirmwareImageError {
    None,
    Unreadable,         // missing or cannot be opened
    ShortHeader,        // fewer bytes than the image head
    BadMagic,           // neither head text (or not the one the box speaks)
    TooManyModules,     // more than kMaxFirmwareModules
    ShortModuleHeader,  // the file ends inside a module head
    ModulePastEnd,      // a module's data runs past the end of the file
    NoData,             // no module carries any data
};

struct FirmwareImage
{
    FirmwareImageError error = FirmwareImageError::Unreadable;
    FirmwareFormat format = FirmwareFormat::Unknown;
    QByteArray head;            // the image head as in the file (68 or 108 bytes)
    QByteArray hardVersion;     // format 2 texts, up to their NUL
    QByteArray deviceVersion;
    QByteArray softVersion;
    quint32 moduleNum = 0;
    QVector<FirmwareModule> modules;
    qint64 fileSize = 0;
    qint64 tailBytes = 0;       // after the last module; not sent

    bool ok() const { return error == FirmwareImageError::None; }
    // What goes to the box: the heads and the modules, without the tail.
    qint64 sentSize() const { return fileSize - tailBytes; }
};

// Returns up to `size` bytes of the image from `offset` (fewer at its end).
using FirmwareByteSource = std::function<QByteArray(qint64 offset, int size)>;

// Checks the image's structure reading only its heads. `expected` Unknown
// takes whichever format the head text names; otherwise the head must be of
// that format.
FirmwareImage parseFirmwareImage(const FirmwareByteSource &read, qint64 fileSize,
                                 FirmwareFormat expected = FirmwareFormat::Unknown);
FirmwareImage parseFirmwareImage(const QByteArray &wholeFile,
                                 FirmwareFormat expected = FirmwareFormat::Unknown);
FirmwareImage readFirmwareImage(const QString &path,
                                FirmwareFormat expected = FirmwareFormat::Unknown);

// The check the upgrade dialog runs before it starts any box.
bool checkUpgradeImage(const QString &path);

// SHA-256 of the whole file, read in pieces; empty when it cannot be read or
// when cancel (looked at before each piece) was raised.
QByteArray firmwareFileSha256(const QString &path, const std::atomic<bool> *cancel = nullptr);

// Short English reason for the debug stream.
const char *firmwareImageErrorName(FirmwareImageError error);
