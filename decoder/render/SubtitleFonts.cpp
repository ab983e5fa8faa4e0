/*
 * Turns a subtitle's font id into a font file that exists on this machine, and a font file into a
 * family name Qt can draw with. An id selects a table row; its file name gives the program's own
 * path, and its style gives the installed substitutes tried when that path holds no file. The file
 * found is then meant for the family lookup, which loads it into the application's font database
 * and keeps the answer in a process-wide cache.
 */
#include "decoder/render/SubtitleFonts.h"

#include "core/FileRead.h"

#include "core/AppPaths.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

// Rows are found by their id, not by position, but the first row also serves unknown ids, so it
// must stay first.
constexpr SubtitleFontEntry kFonts[] = {
    {0, "arial.ttf", SubtitleFontStyle::Sans},
    {1, "simkai.ttf", SubtitleFontStyle::Kai},
    {2, "stxingka.ttf", SubtitleFontStyle::Kai},
    {3, "方正粗圆简体.ttf", SubtitleFontStyle::Hei},
    {4, "方正大标宋简体.ttf", SubtitleFontStyle::Song},
    {5, "方正小标宋简体.ttf", SubtitleFontStyle::Song},
    {6, "兰亭特黑简.ttf", SubtitleFontStyle::Hei},
};
static_assert(sizeof kFonts / sizeof kFonts[0] == 7, "font ids 0..6");

// Debian's free fonts of each style, best match first.
QStringList systemFonts(SubtitleFontStyle style)
{
    const QString wqyMicro = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    const QString wqyZen = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    const QString notoSans = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    const QString notoSerif = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc");
    switch (style) {
    case SubtitleFontStyle::Sans:
        return {QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
                QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
                QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")};
    case SubtitleFontStyle::Kai:
        return {QStringLiteral("/usr/share/fonts/truetype/arphic/ukai.ttc"), notoSerif, wqyMicro, wqyZen};
    case SubtitleFontStyle::Hei:
        return {notoSans, wqyMicro, wqyZen};
    case SubtitleFontStyle::Song:
        return {notoSerif, wqyMicro, wqyZen};
    }
    // Reached only by a value outside the four styles; the empty list leaves the caller with the
    // program path.
    return {};
}

} // namespace

const SubtitleFontEntry &subtitleFontEntry(int fontId)
{
    for (const SubtitleFontEntry &e : kFonts)
        if (e.fontId == fontId)
            return e;
    // Id 9, say, matches no row and yields arial.ttf with the Sans substitutes.
    return kFonts[0];
}

QString subtitleFontProgramPath(int fontId)
{
    return programPath(QStringLiteral("/Preview/font/") + QString::fromUtf8(subtitleFontEntry(fontId).fileName));
}

QString subtitleFontFile(int fontId)
{
    const QString own = subtitleFontProgramPath(fontId);
    if (QFileInfo(own).isFile())
        return own;
    for (const QString &candidate : systemFonts(subtitleFontEntry(fontId).style))
        if (QFileInfo(candidate).isFile())
            return candidate;
    return own;
}

namespace {
// Far above the largest font the program ships (a CJK face of some 20 MiB).
constexpr qint64 kMaxFontFileBytes = 128 * 1024 * 1024;
} // namespace

QString subtitleFontFamily(const QString &fontFile)
{
    // Registering the same file again would add another copy of its faces
    // to the application's font database on every rendering.
    static QHash<QString, QString> families;
    // The absolute path makes a relative and a full spelling of one file share an entry; links are
    // not resolved.
    const QString key = QFileInfo(fontFile).absoluteFilePath();
    const auto it = families.constFind(key);
    if (it != families.constEnd())
        return it.value();
    QString family;
    // Read here, so that a name that is no regular file is refused at once.
    QByteArray bytes;
    // An unread file gets -1, the value Qt itself returns for data it cannot load, so one test
    // covers both.
    const int id = readFileAtMost(key, kMaxFontFileBytes, bytes) ? QFontDatabase::addApplicationFontFromData(bytes) : -1;
    if (id >= 0) {
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (!names.isEmpty())
            family = names.first();
    }
    // Failures are remembered too, as an empty family: a file repaired later is not tried again in
    // this run.
    families.insert(key, family);
    return family;
}
