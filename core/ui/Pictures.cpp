#include "core/ui/Pictures.h"

#include "core/FileRead.h"
#include "core/StatusWarnings.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace {

// A name that exists but is no readable regular file is told once: the
// title-bar pictures are loaded for every window, and one line says enough.
bool openGuarded(const QString &path, QFile &file)
{
    if (openRegularFile(path, file))
        return true;
    const QFileInfo info(path);
    static QSet<QString> told;
    if ((info.exists() || info.isSymLink()) && !told.contains(path)) {
        told.insert(path);
        reportStatusWarning(QStringLiteral("Not shown: \"%1\" is not a regular file that can be read; "
                                           "the picture is left out.")
                                .arg(QDir::toNativeSeparators(path)));
    }
    return false;
}

QImage decode(const QString &path, bool pngOnly)
{
    if (path.isEmpty() || (pngOnly && QFileInfo(path).completeSuffix() != QLatin1String("png")))
        return QImage();
    QFile file;
    if (!openGuarded(path, file))
        return QImage();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return reader.read(); // null when it does not decode
}

} // namespace

QImage resavePng(const QString &path)
{
    return decode(path, true);
}

QImage loadImage(const QString &path)
{
    return decode(path, false);
}

QPixmap loadPicture(const QString &path)
{
    const QImage image = loadImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon loadIcon(const QString &path)
{
    const QPixmap picture = loadPicture(path);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

bool openPictureFile(const QString &path, QFile &file)
{
    return openGuarded(path, file);
}
