/*
 * Puts whole files on disk and makes the folders they go into. Without a root, saveFileWhole hands
 * over to replaceFileWhole, which fills a temporary file with plain system calls and renames it
 * over the name. With a root it asks staysInside first, then lets QSaveFile write at the place
 * finalDestination resolved. Of the folder makers, makeFolderInside follows links and checks where
 * they land, while makeOwnFolder refuses them outright. Failures come back as false or an empty
 * string, with a sentence passed through setError.
 */
#include "core/FileSave.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The 33rd link gives up, so two links that point at each other end in an empty result instead
    // of an endless loop.
    int hops = 0;
    while (info.isSymLink()) {
        if (++hops > 32)
            return QString();
        info.setFile(info.symLinkTarget());
    }
    // Only the folder is resolved, not the file: canonical paths are empty for things that do not
    // exist, and a file saved for the first time does not exist yet.
    const QString folder = info.absoluteDir().canonicalPath();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(info.fileName());
}

// A comparison of text, so file must already be resolved. The slash added to the root keeps
// neighbours out: with root "/opt/app", "/opt/app/x" matches and "/opt/app2/x" does not. The root
// "/" already ends in one. The root itself does not count as inside.
bool liesInside(const QString &file, const QString &root)
{
    const QString top = QDir(root).canonicalPath();
    if (top.isEmpty())
        return false;
    return file.startsWith(top == QLatin1String("/") ? top : top + QLatin1Char('/'));
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Qt's permission bits have other values than the system's, so each is translated by itself:
// ReadOwner with WriteOwner gives 0600. The ReadUser, WriteUser and ExeUser flags have no
// counterpart here and add nothing.
mode_t unixMode(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

// Writes bytes to a new file beside path and renames it over path itself:
// whatever stood at the name (a file, a link) is replaced, and a link's
// target is never opened.
bool replaceFileWhole(const QString &path, const QByteArray &bytes, QString *errorText,
                      QFileDevice::Permissions mode)
{
    const QFileInfo chosen(QFileInfo(path).absoluteFilePath());
    const QString folder = chosen.absoluteDir().canonicalPath();
    if (folder.isEmpty()) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": its folder does not exist.").arg(path));
        return false;
    }
    const QString target = QDir(folder).filePath(chosen.fileName());
    // A link to a folder passes, because the rename replaces the link itself; a real folder cannot
    // be replaced by a file.
    if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink()) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": a folder has that name.").arg(path));
        return false;
    }
    // Shared by all threads, so two saves running at once never draw the same number soon after
    // each other; the process id in the name separates running programs.
    static std::atomic<unsigned> serial{0};
    const auto fail = [&](const QString &temp) {
        // The text is made before the unlink, which can change errno itself.
        setError(errorText, QStringLiteral("Cannot write \"%1\": %2").arg(path, errnoText()));
        if (!temp.isEmpty())
            ::unlink(QFile::encodeName(temp).constData());
        return false;
    };
    QString temp;
    int fd = -1;
    // For "list.txt", process 812 and number 5 the name is ".list.txt.812.5.new". It lies in the
    // target's folder because a rename only works within one file system. O_EXCL refuses a name
    // that is already there, and the next round tries the next number.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QDir(folder).filePath(QStringLiteral(".%1.%2.%3.new")
                                         .arg(chosen.fileName())
                                         .arg(::getpid())
                                         .arg(serial.fetch_add(1)));
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode != QFileDevice::Permissions() ? unixMode(mode) : mode_t(0666));
        // Only a taken name is worth another try. Nothing was created, so there is no temporary
        // file to remove.
        if (fd < 0 && errno != EEXIST)
            return fail(QString());
    }
    if (fd < 0)
        return fail(QString());
    // The mode given to open is cut by the process's umask; fchmod sets exactly what was asked,
    // before the first byte is written.
    if (mode != QFileDevice::Permissions() && ::fchmod(fd, unixMode(mode)) != 0) {
        ::close(fd);
        return fail(temp);
    }
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    // A write may take fewer bytes than offered, so the loop goes on from where it stopped. Empty
    // input skips it and leaves an empty file.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return fail(temp);
        }
        p += n;
        left -= n;
    }
    // The contents must be on disk before the rename; otherwise a power cut could leave the name
    // on an incomplete file with the old one gone.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail(temp);
    }
    if (::close(fd) != 0)
        return fail(temp);
    // The rename swaps the files in one step: a reader opening the name gets the old file or the
    // new one, never a part.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(temp);
    return true;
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
    // A name the operator chose anywhere is replaced as it stands: a link
    // there becomes the saved file, whatever it pointed at stays as it was.
    if (root.isEmpty())
        return replaceFileWhole(path, bytes, errorText, mode);
    if (!staysInside(path, root, errorText))
        return false;
    // QSaveFile gets the resolved place, so the file at the end of a link is replaced and the link
    // stays.
    const QString target = finalDestination(path);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(errorText, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    // Applies to the temporary file, so the contents do not appear under the final name with wider
    // permissions first.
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
    // Only commit puts the new file in place; until then the old one is untouched.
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
    // For "/opt/app/a/b" with only "/opt/app" present, this steps up twice. The top folder is its
    // own parent, which ends the loop.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    const QString landing = QFileInfo(existing).canonicalFilePath();
    // The root itself is compared separately, because liesInside is false for it.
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

QString makeOwnFolder(const QString &relative, QString *errorText)
{
    const QString top = programDirectory();
    QString folder = top;
    // Empty parts are dropped, so "/Preview/bmp" and "Preview/bmp" both give two steps, each
    // checked before the next one is built on it.
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") || part == QLatin1String(".")) {
            setError(errorText, QStringLiteral("Not used: \"%1\" does not name a folder of the program.").arg(relative));
            return QString();
        }
        folder += QLatin1Char('/') + part;
        // lstat describes a link itself and not what it points to; with stat the link test below
        // could never be true.
        const QByteArray name = QFile::encodeName(folder);
        struct stat st;
        // A folder made now, or by someone else a moment ago, is looked at again.
        if (::lstat(name.constData(), &st) != 0
            && (errno != ENOENT || (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
                || ::lstat(name.constData(), &st) != 0)) {
            setError(errorText, QStringLiteral("Cannot create the folder \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(folder), errnoText()));
            return QString();
        }
        if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
            setError(errorText, QStringLiteral("Not used: \"%1\" is %2, not a folder of the program; "
                                               "nothing is written there.")
                                    .arg(QDir::toNativeSeparators(folder),
                                         S_ISLNK(st.st_mode) ? QStringLiteral("a link") : QStringLiteral("no folder")));
            return QString();
        }
    }
    return folder;
}
