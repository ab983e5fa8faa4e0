#pragma once

#include "core/FileRead.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Writes bytes to a file whole: they go to a temporary file beside the
// destination, which replaces the destination only once every byte is on
// disk. A failure at any step leaves the old file as it was and returns false
// with a sentence for the operator in errorText.
//
// Without a root (a name the operator chose, anywhere) the new file is
// renamed over the name itself: a symbolic link there is replaced by the
// file and its target is never written. With a root (the program's own
// files) a link is written where it points (the link itself stays), but the
// final destination - links followed, its folder resolved - must lie inside
// root: a link to a file elsewhere (a system file, when run with rights) is
// left alone and the save is refused.
//
// mode, when given, is the new file's permission set (the owner-only mode of
// a file holding a secret); it is set before the file takes its place.
bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *errorText = nullptr,
                   const QString &root = QString(), QFileDevice::Permissions mode = {});

// Whether a save to path would land inside root (any root when it is empty),
// links followed; false with a sentence in errorText when it would land
// elsewhere or its folder does not exist.
bool staysInside(const QString &path, const QString &root, QString *errorText = nullptr);

// Makes a folder with its missing parents, but only where the folder lies
// inside root once links are followed: a link on the way that leads out of
// root makes nothing and returns false with a sentence in errorText.
bool makeFolderInside(const QString &folder, const QString &root, QString *errorText = nullptr);

// Makes the program's own folder programPath(relative) (for example
// "/Preview/bmp") with its missing parents, and returns its path; empty, with
// a sentence in errorText, when it cannot be used. Every folder from the
// program folder down must be a real folder: a link on the way (wherever it
// leads, even inside) or a file is refused and nothing is made, so what the
// program writes and removes there never lands elsewhere.
QString makeOwnFolder(const QString &relative, QString *errorText = nullptr);
