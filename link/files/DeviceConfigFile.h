#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Device configuration files ("*.bin"): the switcher's configuration block,
// byte for byte, no header. The block is opaque to the program; it fits the
// device's 1 MiB configuration buffer.
constexpr qint64 kMaxDeviceConfigFileBytes = 1024 * 1024;

enum class DeviceConfigFileResult {
    Ok,
    Unreadable, // cannot be opened or read
    Empty,      // nothing to send
    TooLarge,   // more than 1 MiB
};

// block is written only on Ok.
DeviceConfigFileResult parseDeviceConfigFile(const QByteArray &contents, QByteArray &block);
// Reads no further than one byte past 1 MiB.
DeviceConfigFileResult loadDeviceConfigFile(const QString &path, QByteArray &block);

// The block itself; an empty block or one over 1 MiB is refused the same way
// (the caller asks for a completed read first).
bool serialiseDeviceConfigFile(const QByteArray &block, QByteArray &out);
bool saveDeviceConfigFile(const QString &path, const QByteArray &block, QString *errorText = nullptr,
                          const QString &root = QString());
