#include "core/ui/Pictures.h"

#include "core/FileRead.h"

#include <QFileInfo>
#include <QImageReader>

QImage resavePng(const QString &path)
{
    const QFileInfo info(path);
    if (info.completeSuffix() != QLatin1String("png") || !info.isFile())
        return QImage();
    QFile file;
    if (!openRegularFile(path, file))
        return QImage();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return reader.read(); // null when it does not decode
}

QPixmap loadPicture(const QString &path)
{
    const QImage cleaned = resavePng(path);
    if (!cleaned.isNull())
        return QPixmap::fromImage(cleaned);
    QFile file;
    if (!openRegularFile(path, file))
        return QPixmap();
    QImageReader reader(&file);
    return QPixmap::fromImageReader(&reader);
}
