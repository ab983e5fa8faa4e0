#include "core/KeyValueFile.h"

#include "core/FileSave.h"
#include "core/StatusWarnings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <unistd.h>

namespace {

// The longest line the reader takes. Real lines are far shorter (a key, "="
// and a name); a longer one counts as a line that does not match.
constexpr int kMaxLineBytes = 64 * 1024;

// The longest text in front of "=" that is searched for a key.
constexpr int kMaxKeySearchBytes = 256;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Files read as damaged and not yet replaced, by absolute path.
QSet<QString> &damagedFiles()
{
    static QSet<QString> files;
    return files;
}

QString damagedKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Splits the file into lines without their line ends; LF, CR LF and a lone
// CR each end a line.
QVector<QByteArray> splitLines(const QByteArray &data)
{
    QVector<QByteArray> lines;
    int start = 0;
    const int n = data.size();
    for (int i = 0; i < n; ++i) {
        const char c = data.at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines.append(data.mid(start, i - start));
        if (c == '\r' && i + 1 < n && data.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(data.mid(start));
    return lines;
}

bool holdsText(const QByteArray &line)
{
    for (char c : line)
        if (c != ' ' && c != '\t')
            return true;
    return false;
}

// The entry whose key ends the text in front of the line's first "=", or -1.
int entryByKey(const QByteArray &line, const QHash<QByteArray, int> &keys)
{
    const int eq = line.indexOf('=');
    if (eq <= 0)
        return -1;
    const int from = qMax(0, eq - kMaxKeySearchBytes);
    for (int i = from; i < eq; ++i) {
        const auto it = keys.constFind(QByteArray::fromRawData(line.constData() + i, eq - i));
        if (it != keys.constEnd())
            return it.value();
    }
    return -1;
}

QString valueOf(const QByteArray &line)
{
    return QString::fromUtf8(line.mid(line.indexOf('=') + 1));
}

QByteArray oneLineValue(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.toUtf8();
}

// Keeps the file at path (where its links lead) as "<path>.damaged", or the
// first free ".damaged.N". A hard link keeps it at no cost, since the save
// puts a new file in its place; a copy serves where links cannot be made.
// Returns the copy's path, or an empty text when none could be kept.
QString keepDamagedCopy(const QString &path)
{
    const QString source = QFileInfo(path).canonicalFilePath();
    if (source.isEmpty())
        return QString();
    for (int n = 1; n < 100; ++n) {
        const QString copy = path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        const QFileInfo info(copy);
        if (info.exists() || info.isSymLink())
            continue;
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(copy).constData()) == 0)
            return copy;
        if (errno == EEXIST)
            continue;
        return QFile::copy(source, copy) ? copy : QString();
    }
    return QString();
}

} // namespace

KeyValueRead readKeyValueFile(const QString &path, const KeyBinding *table, int count, const BuiltInValue &builtIn)
{
    KeyValueRead result;
    const QFileInfo info(path);
    result.present = info.exists();
    if (!result.present)
        return result;

    QByteArray data;
    bool tooLarge = false;
    QVector<bool> matched(count, false);
    if (!readFileAtMost(path, kMaxKeyValueFileBytes, data, &tooLarge)) {
        result.refused = result.damaged = true;
        reportStatusWarning(tooLarge ? QStringLiteral("Not read: \"%1\" is larger than %2 MiB.")
                                           .arg(shown(path))
                                           .arg(kMaxKeyValueFileBytes / (1024 * 1024))
                                     : isReadableRegularFile(path)
                                         ? QStringLiteral("Not read: \"%1\" cannot be opened.").arg(shown(path))
                                         : QStringLiteral("Not read: \"%1\" is not a regular file; the built-in values are used.")
                                               .arg(shown(path)));
    } else {
        // By place first, as the format has it.
        QVector<QByteArray> unplaced;
        int k = 0;
        for (const QByteArray &line : splitLines(data)) {
            if (line.isEmpty())
                continue;
            const bool usable = line.size() <= kMaxLineBytes;
            if (k < count && usable && line.contains(QByteArray(table[k].key) + '=')) {
                *table[k].target = valueOf(line);
                matched[k] = true;
            } else if (k >= count || holdsText(line)) {
                // A line of blanks merely uses up its place.
                result.damaged = true;
                if (usable)
                    unplaced.append(line);
            }
            ++k;
        }
        // Then by key for whatever did not stand in its place.
        if (!unplaced.isEmpty()) {
            QHash<QByteArray, int> keys;
            keys.reserve(count);
            for (int i = 0; i < count; ++i)
                keys.insert(QByteArray(table[i].key), i);
            for (const QByteArray &line : unplaced) {
                const int i = entryByKey(line, keys);
                if (i < 0 || matched[i])
                    continue;
                *table[i].target = valueOf(line);
                matched[i] = true;
                ++result.foundByKey;
            }
        }
    }

    for (int i = 0; i < count; ++i) {
        if (matched[i])
            continue;
        ++result.missing;
        if (builtIn)
            *table[i].target = builtIn(i);
    }
    if (result.damaged) {
        damagedFiles().insert(damagedKey(path));
        if (!result.refused)
            reportStatusWarning(QStringLiteral("\"%1\" is damaged: %2 entries were read by their key, %3 are "
                                               "missing and take their built-in values. A copy of the file "
                                               "is kept before it is next saved.")
                                    .arg(shown(path))
                                    .arg(result.foundByKey)
                                    .arg(result.missing));
    }
    return result;
}

bool writeKeyValueFile(const QString &path, const KeyBinding *table, int count, const QString &root, bool ownerOnly)
{
    QString error;
    if (!makeFolderInside(QFileInfo(path).absolutePath(), root, &error)) {
        reportStatusWarning(error);
        return false;
    }

    QByteArray data;
    data.reserve(count * 48);
    for (int i = 0; i < count; ++i) {
        data += table[i].key;
        data += '=';
        data += oneLineValue(*table[i].target);
        data += "\r\n";
    }

    if (!staysInside(path, root, &error)) {
        reportStatusWarning(error);
        return false;
    }
    const QString key = damagedKey(path);
    if (damagedFiles().contains(key)) {
        const QFileInfo info(path);
        if (info.exists()) {
            const QString copy = keepDamagedCopy(path);
            if (copy.isEmpty()) {
                reportStatusWarning(QStringLiteral("Not saved: no copy could be kept of the damaged file \"%1\".")
                                        .arg(shown(path)));
                return false;
            }
            reportStatusWarning(QStringLiteral("The damaged file \"%1\" was kept as \"%2\" before it was saved anew.")
                                    .arg(shown(path), shown(copy)));
        }
        damagedFiles().remove(key);
    }

    const QFileDevice::Permissions mode =
        ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : QFileDevice::Permissions();
    if (!saveFileWhole(path, data, &error, root, mode)) {
        reportStatusWarning(error);
        return false;
    }
    return true;
}
