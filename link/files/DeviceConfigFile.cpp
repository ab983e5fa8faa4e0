/*
 * Moves a device configuration block between disk and memory unchanged. Loading and saving share
 * one size check, so a block that can be saved is also within the limit for loading. The output
 * arguments are assigned only once that check has passed.
 */
#include "link/files/DeviceConfigFile.h"

#include "core/FileSave.h"

namespace {

// Exactly 1 MiB is still accepted; one byte more is TooLarge.
DeviceConfigFileResult checkSize(qint64 size)
{
    if (size <= 0)
        return DeviceConfigFileResult::Empty;
    if (size > kMaxDeviceConfigFileBytes)
        return DeviceConfigFileResult::TooLarge;
    return DeviceConfigFileResult::Ok;
}

} // namespace

DeviceConfigFileResult parseDeviceConfigFile(const QByteArray &contents, QByteArray &block)
{
    const DeviceConfigFileResult r = checkSize(contents.size());
    if (r == DeviceConfigFileResult::Ok)
        block = contents;
    return r;
}

DeviceConfigFileResult loadDeviceConfigFile(const QString &path, QByteArray &block)
{
    QByteArray contents;
    bool tooLarge = false;
    // The reader's flag separates an oversized file from one that could not be read, since both
    // make it return false.
    if (!readFileAtMost(path, kMaxDeviceConfigFileBytes, contents, &tooLarge))
        return tooLarge ? DeviceConfigFileResult::TooLarge : DeviceConfigFileResult::Unreadable;
    return parseDeviceConfigFile(contents, block);
}

bool serialiseDeviceConfigFile(const QByteArray &block, QByteArray &out)
{
    if (checkSize(block.size()) != DeviceConfigFileResult::Ok)
        return false;
    out = block;
    return true;
}

bool saveDeviceConfigFile(const QString &path, const QByteArray &block, QString *errorText,
                          const QString &root)
{
    QByteArray bytes;
    if (!serialiseDeviceConfigFile(block, bytes)) {
        // Only two sizes are refused, so a block that is not empty must be too large.
        if (errorText)
            *errorText = block.isEmpty() ? QStringLiteral("Not saved: the configuration block is empty.")
                                         : QStringLiteral("Not saved: the configuration block is over 1 MiB.");
        return false;
    }
    return saveFileWhole(path, bytes, errorText, root);
}
