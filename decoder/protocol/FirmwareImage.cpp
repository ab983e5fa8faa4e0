/*
 * Checks the structure of a firmware image and records where each module's data lies, without
 * reading that data. The overloads for a whole byte array and for a path both wrap their input in
 * a read function and pass it to one parser, which goes from head to module heads and stops at the
 * first error. A separate function hashes a file's complete contents in pieces and can be
 * cancelled.
 */
#include "decoder/protocol/FirmwareImage.h"
#include "decoder/protocol/DecoderLog.h"

#include "core/FileRead.h"
#include "core/FrameReader.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

#include <cstring>

namespace {

FirmwareImage refused(FirmwareImage image, FirmwareImageError error)
{
    // The image is passed by value and returned with the error, so whatever was parsed before the
    // refusal stays available to the caller.
    image.error = error;
    return image;
}

// Which format the head text names: "1.0.0.0" with its NUL in the first 8
// bytes, or the magic text with its NUL (bytes after it are not examined).
FirmwareFormat formatOfHead(const QByteArray &first)
{
    const int v2 = int(sizeof(kFirmwareVersion2)); // with the NUL
    if (first.size() >= firmwareHeadSize(FirmwareFormat::Format2)
        && std::memcmp(first.constData(), kFirmwareVersion2, size_t(v2)) == 0)
        return FirmwareFormat::Format2;
    const int m1 = int(sizeof(kFirmwareMagic1));
    if (first.size() >= firmwareHeadSize(FirmwareFormat::Format1)
        && std::memcmp(first.constData(), kFirmwareMagic1, size_t(m1)) == 0)
        return FirmwareFormat::Format1;
    return FirmwareFormat::Unknown;
}

bool readImageHead(const QByteArray &head, FirmwareImage &image)
{
    FrameReader r(head);
    if (image.format == FirmwareFormat::Format2) {
        // The && chain runs left to right and each read moves the reader on, so the order must
        // follow the layout; the skip passes the 8 bytes of version text.
        return r.skip(8) && r.cString(kFirmwareVersionTextSize, image.hardVersion)
            && r.cString(kFirmwareVersionTextSize, image.deviceVersion)
            && r.cString(kFirmwareVersionTextSize, image.softVersion) && r.u32le(image.moduleNum);
    }
    return r.skip(kFirmwareMagicField) && r.u32le(image.moduleNum);
}

} // namespace

FirmwareImage parseFirmwareImage(const FirmwareByteSource &read, qint64 fileSize, FirmwareFormat expected)
{
    FirmwareImage image;
    image.fileSize = fileSize < 0 ? 0 : fileSize;

    // One read of the format-2 head size serves both formats; a result shorter than that can still
    // hold a format-1 head.
    const QByteArray first = read(0, firmwareHeadSize(FirmwareFormat::Format2));
    if (first.size() < firmwareHeadSize(FirmwareFormat::Format1))
        return refused(image, FirmwareImageError::ShortHeader);
    image.format = formatOfHead(first);
    if (image.format == FirmwareFormat::Unknown) {
        // A format-2 text in a file too short for its head is a short head.
        const bool v2Text = std::memcmp(first.constData(), kFirmwareVersion2, sizeof(kFirmwareVersion2)) == 0;
        return refused(image, v2Text ? FirmwareImageError::ShortHeader : FirmwareImageError::BadMagic);
    }
    // Unknown as the expected format means that either one is accepted.
    if (expected != FirmwareFormat::Unknown && image.format != expected)
        return refused(image, FirmwareImageError::BadMagic);

    const int headSize = firmwareHeadSize(image.format);
    image.head = first.left(headSize);
    if (!readImageHead(image.head, image))
        return refused(image, FirmwareImageError::ShortHeader);
    // The count comes from the file, so it is limited before it is used to reserve memory and to
    // drive the loop.
    if (image.moduleNum > quint32(kMaxFirmwareModules))
        return refused(image, FirmwareImageError::TooManyModules);

    const int moduleHead = moduleHeadSize(image.format);
    qint64 at = headSize;
    qint64 data = 0;
    image.modules.reserve(int(image.moduleNum));
    for (quint32 i = 0; i < image.moduleNum; ++i) {
        // Comparing the bytes left, rather than adding to the position, also refuses a file that
        // ends before the first module head.
        if (image.fileSize - at < moduleHead)
            return refused(image, FirmwareImageError::ShortModuleHeader);
        const QByteArray bytes = read(at, moduleHead);
        FrameReader r(bytes);
        FirmwareModule m;
        // The source may return fewer bytes than asked even when the file size promised them, so
        // each read is checked again here.
        if (!r.bytes(kModuleDescriptionSize, m.description) || !r.u32le(m.dataSize))
            return refused(image, FirmwareImageError::ShortModuleHeader);
        if (image.format == FirmwareFormat::Format2 && !r.u32le(m.extraWord))
            return refused(image, FirmwareImageError::ShortModuleHeader);
        at += moduleHead;
        // With 1000 bytes in the file and at = 900, a dataSize of 200 exceeds the 100 left and is
        // refused, while exactly 100 passes. The 64-bit comparison keeps large sizes from
        // wrapping.
        if (qint64(m.dataSize) > image.fileSize - at)
            return refused(image, FirmwareImageError::ModulePastEnd);
        // The offset is taken after the module head, so it points at the data itself; at then
        // jumps over the data to the next head.
        m.dataOffset = at;
        at += m.dataSize;
        data += m.dataSize;
        image.modules.append(m);
    }
    // Reached with no modules at all, or when each module has size 0.
    if (data == 0)
        return refused(image, FirmwareImageError::NoData);
    // Bytes after the last module are counted, not treated as an error.
    image.tailBytes = image.fileSize - at;
    image.error = FirmwareImageError::None;
    return image;
}

FirmwareImage parseFirmwareImage(const QByteArray &wholeFile, FirmwareFormat expected)
{
    const auto read = [&wholeFile](qint64 offset, int size) {
        // An offset outside the array gives an empty result, and mid shortens a read that crosses
        // the end; the parser reports both as a short head.
        if (offset < 0 || offset >= wholeFile.size() || size <= 0)
            return QByteArray();
        return wholeFile.mid(int(offset), size);
    };
    return parseFirmwareImage(read, wholeFile.size(), expected);
}

FirmwareImage readFirmwareImage(const QString &path, FirmwareFormat expected)
{
    QFile file;
    if (path.isEmpty() || !openRegularFile(path, file)) {
        qCDebug(lcBoxProtocol, "open file fail %s ", qPrintable(path));
        return FirmwareImage();
    }
    const auto read = [&file](qint64 offset, int size) {
        // A failed seek returns no bytes, which the parser then refuses as a short head.
        if (!file.seek(offset))
            return QByteArray();
        return file.read(size);
    };
    FirmwareImage image = parseFirmwareImage(read, file.size(), expected);
    if (!image.ok())
        qCDebug(lcBoxProtocol, "check head fail (%s)", firmwareImageErrorName(image.error));
    return image;
}

bool checkUpgradeImage(const QString &path)
{
    // Passing means the heads and sizes agree; the contents of the modules are not examined.
    return readFirmwareImage(path).ok();
}

// An empty result stands for an unopened file, a read error or a cancelled run alike; success
// gives the 32 raw digest bytes, not hex text. cancel may be null.
QByteArray firmwareFileSha256(const QString &path, const std::atomic<bool> *cancel)
{
    QFile file;
    if (path.isEmpty() || !openRegularFile(path, file))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reading 1 MiB at a time keeps memory use constant and lets cancel take effect between
    // pieces. The buffer needs no initial value because just the n bytes read are hashed.
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel->load())
            return QByteArray();
        const qint64 n = file.read(piece.data(), piece.size());
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(piece.constData(), int(n));
    }
    return hash.result();
}

const char *firmwareImageErrorName(FirmwareImageError error)
{
    // With no default case, compilers can warn when a new enumerator lacks a text; the final
    // return covers values outside the enum.
    switch (error) {
    case FirmwareImageError::None: return "well-formed";
    case FirmwareImageError::Unreadable: return "file missing or unreadable";
    case FirmwareImageError::ShortHeader: return "image head cut short";
    case FirmwareImageError::BadMagic: return "unknown head text";
    case FirmwareImageError::TooManyModules: return "too many modules";
    case FirmwareImageError::ShortModuleHeader: return "module head cut short";
    case FirmwareImageError::ModulePastEnd: return "module runs past the end of the file";
    case FirmwareImageError::NoData: return "no module data";
    }
    return "???";
}
