#include "core/FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

void setError(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
}

// Where a write to path really lands: links followed (a chain of at most 32,
// as the system allows), then the folder resolved, so that a link to a folder
// counts where it points too. Empty when the folder does not exist or the
// chain does not end.
QString finalDestination(const QString &path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    int hops = 0;
    while (info.isSymLink()) {
        if (++hops > 32)
            return QString();
        info.setFile(info.symLinkTarget());
    }
    const QString folder = info.absoluteDir().canonicalPath();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(info.fileName());
}

bool liesInside(const QString &file, const QString &root)
{
    const QString top = QDir(root).canonicalPath();
    if (top.isEmpty())
        return false;
    return file.startsWith(top == QLatin1String("/") ? top : top + QLatin1Char('/'));
}

} // namespace

bool staysInside(const QString &path, const QString &root, QString *errorText)
{
    const QString target = finalDestination(path);
    if (target.isEmpty()) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": its folder does not exist.").arg(path));
        return false;
    }
    if (!root.isEmpty() && !liesInside(target, root)) {
        setError(errorText, QStringLiteral("Not saved: \"%1\" leads to \"%2\", outside \"%3\".")
                                .arg(path, target, QDir::toNativeSeparators(root)));
        return false;
    }
    return true;
}

bool saveFileWhole(const QString &path, const QByteArray &bytes, QString *errorText, const QString &root,
                   QFileDevice::Permissions mode)
{
    if (path.isEmpty()) {
        setError(errorText, QStringLiteral("No file name was given."));
        return false;
    }
    if (!staysInside(path, root, errorText))
        return false;
    const QString target = finalDestination(path);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    if (mode != QFileDevice::Permissions() && !file.setPermissions(mode)) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool makeFolderInside(const QString &folder, const QString &root, QString *errorText)
{
    // The deepest part of the path that exists decides where the new folders
    // would land.
    QString existing = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    const QString landing = QFileInfo(existing).canonicalFilePath();
    if (!root.isEmpty() && (landing.isEmpty() || (landing != QDir(root).canonicalPath() && !liesInside(landing, root)))) {
        setError(errorText, QStringLiteral("Not saved: \"%1\" leads outside \"%2\".")
                                .arg(folder, QDir::toNativeSeparators(root)));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        setError(errorText, QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
        return false;
    }
    return true;
}

bool readFileAtMost(const QString &path, qint64 limit, QByteArray &out, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QFile file(path);
    if (limit < 0 || !file.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit tells a file that is too large from one that
    // fills it exactly, without reading the rest of a huge file.
    QByteArray data = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return false;
    if (data.size() > limit) {
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    out = data;
    return true;
}
