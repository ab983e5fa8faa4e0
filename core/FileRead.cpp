#include "core/FileRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool openRegularFile(const QString &path, QFile &file, QString *why)
{
    const auto refuse = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (file.isOpen())
        file.close();
    if (path.isEmpty())
        return refuse(QStringLiteral("No file name was given."));
    // Non-blocking: the open of a FIFO returns at once instead of waiting
    // for a writer, and fstat then tells what the name really is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(QStringLiteral("\"%1\" cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("\"%1\" is not a regular file.").arg(path));
    }
    // A regular file reads the same with or without O_NONBLOCK; it is
    // cleared all the same, so the reads below are the ordinary kind.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(QStringLiteral("\"%1\" cannot be opened.").arg(path));
    }
    return true;
}

bool isReadableRegularFile(const QString &path)
{
    QFile file;
    return openRegularFile(path, file);
}

bool readFileAtMost(const QString &path, qint64 limit, QByteArray &out, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QFile file;
    if (limit < 0 || !openRegularFile(path, file))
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
