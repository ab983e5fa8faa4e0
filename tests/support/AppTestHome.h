#pragma once

// A private runtime folder for one test: a copy of the runtime tree that the
// build lays next to the executable, reached through MATRIX_CONSOLE_HOME.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace apptest {

inline bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(from).relativeFilePath(source);
        const QString target = to + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return false;
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

// Copies every folder of the runtime tree (not the programs beside it).
inline bool makeRuntimeHome(const QTemporaryDir &dir)
{
    const QDir bin(QStringLiteral(MC_BIN_DIR));
    for (const QString &sub : bin.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!copyTree(bin.filePath(sub), dir.path() + QLatin1Char('/') + sub))
            return false;
    }
    qputenv("MATRIX_CONSOLE_HOME", dir.path().toUtf8());
    return true;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline int lineCount(const QString &path)
{
    return readAll(path).count('\n');
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace apptest
