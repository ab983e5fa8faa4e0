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

// Told by the size the file declares, before a pixel is decoded: a small
// file may declare a picture of gigabytes, and no window shows more than
// the box every window is sized in. Such a picture is told once per name,
// like a name that is no file; one that declares no size does not decode.
bool fitsShownPicture(const QString &path, const QSize &declared)
{
    if (!declared.isValid() || declared.isEmpty())
        return false;
    if (declared.width() <= kLargestShownPicture.width() && declared.height() <= kLargestShownPicture.height())
        return true;
    static QSet<QString> told;
    if (!told.contains(path)) {
        told.insert(path);
        reportStatusWarning(QStringLiteral("Not shown: \"%1\" declares %2 x %3 pixels, more than a window can show "
                                           "(%4 x %5); the picture is left out.")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(declared.width())
                                .arg(declared.height())
                                .arg(kLargestShownPicture.width())
                                .arg(kLargestShownPicture.height()));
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
    if (!fitsShownPicture(path, reader.size()))
        return QImage();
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
    if (!openGuarded(path, file))
        return false;
    // Every frame of an animation is as large as the size it declares.
    bool fits = false;
    {
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        fits = fitsShownPicture(path, reader.size());
    }
    if (fits && file.seek(0))
        return true;
    file.close();
    return false;
}
