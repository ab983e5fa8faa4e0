#include "core/ui/Pictures.h"

#include <QFileInfo>
#include <QImageReader>

QImage resavePng(const QString &path)
{
    const QFileInfo info(path);
    if (info.completeSuffix() != QLatin1String("png") || !info.isFile())
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read(); // null when it does not decode
}

QPixmap loadPicture(const QString &path)
{
    const QImage cleaned = resavePng(path);
    if (!cleaned.isNull())
        return QPixmap::fromImage(cleaned);
    if (!QFileInfo(path).isFile())
        return QPixmap();
    return QPixmap(path);
}
