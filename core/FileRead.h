#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Every file the program reads goes through here. A name can stand for
// something that is not a file at all: a FIFO (an open for reading waits for
// a writer for ever), a device, a socket, a folder. Such names are opened
// without blocking and refused, so no read can hang the program; only a
// regular file (links followed) is read.

// Opens path for reading into file when it is a regular file. False, with
// the file closed and a sentence in why, when it is missing, unreadable or
// not a regular file.
bool openRegularFile(const QString &path, QFile &file, QString *why = nullptr);

// Whether path names a regular file that could be opened for reading, as
// openRegularFile decides; nothing is read.
bool isReadableRegularFile(const QString &path);

// Reads at most limit bytes of a regular file. False when the file cannot be
// opened or read, is not a regular file, or holds more than limit bytes
// (tooLarge then becomes true; the rest of the file is never read).
bool readFileAtMost(const QString &path, qint64 limit, QByteArray &out, bool *tooLarge = nullptr);
