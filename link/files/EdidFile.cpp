/*
 * Loads an EDID image by reading the head of a file, padding it to full size and running the block
 * check before the caller's image is replaced. Saving goes straight to disk without that check.
 */
#include "link/files/EdidFile.h"

#include "core/Conversions.h"
#include "core/FileSave.h"

#include <QFile>

EdidFileResult parseEdidFile(const QByteArray &contents, EdidImage &image)
{
    // The braces zero the array, which supplies the bytes a short file lacks.
    EdidImage padded{};
    const int n = qMin(contents.size(), kEdidFileBytes);
    for (int i = 0; i < n; ++i)
        padded[size_t(i)] = quint8(contents[i]);
    switch (checkEdidBlock(padded.data(), kEdidFileBytes)) {
    case EdidValid:
        image = padded;
        return EdidFileResult::Ok;
    case EdidBadChecksum:
        return EdidFileResult::BadChecksum;
    default:
        return EdidFileResult::BadHeader;
    }
}

EdidFileResult loadEdidFile(const QString &path, EdidImage &image)
{
    // Only the first 256 bytes count, so a longer file is read no further.
    QFile file;
    if (!openRegularFile(path, file))
        return EdidFileResult::Unreadable;
    const QByteArray head = file.read(kEdidFileBytes);
    // A failed read can look like a short file, so the error is tested before parsing; otherwise
    // it would be reported as a bad header.
    if (file.error() != QFileDevice::NoError)
        return EdidFileResult::Unreadable;
    return parseEdidFile(head, image);
}

QByteArray serialiseEdidFile(const EdidImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.data()), kEdidFileBytes);
}

bool saveEdidFile(const QString &path, const EdidImage &image, QString *errorText, const QString &root)
{
    return saveFileWhole(path, serialiseEdidFile(image), errorText, root);
}
