#include "core/KeyValueFile.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The longest line the reader takes in one piece. Real lines are far shorter
// (a key, "=" and a name); a longer one is skipped to its end and counts as a
// line that does not match, so a damaged file cannot make the reader hold an
// unbounded line in memory.
constexpr qint64 kMaxLineBytes = 64 * 1024;

// Reads one line up to and including its LF. Returns false at the end of the
// file. `tooLong` is set when the line exceeded kMaxLineBytes; its remainder
// has then been read and dropped.
bool readBoundedLine(QFile &file, QByteArray &line, bool &tooLong)
{
    tooLong = false;
    if (file.atEnd())
        return false;
    line = file.readLine(kMaxLineBytes + 1);
    if (line.isEmpty())
        return false;
    // readLine() stops at LF, at the size limit or at the end of the file.
    if (!line.endsWith('\n') && !file.atEnd()) {
        tooLong = true;
        char c = 0;
        while (file.getChar(&c) && c != '\n') {
        }
    }
    return true;
}

QString withoutLineEnd(QString value)
{
    if (value.endsWith(QLatin1String("\r\n")))
        value.chop(2);
    else if (value.endsWith(QLatin1Char('\n')))
        value.chop(1);
    return value;
}

QByteArray oneLineValue(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.toUtf8();
}

} // namespace

void readKeyValueFile(const QString &path, const KeyBinding *table, int count)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;

    int k = 0;
    QByteArray raw;
    bool tooLong = false;
    while (readBoundedLine(file, raw, tooLong)) {
        if (k >= count)
            break;
        if (tooLong) {
            ++k;
            continue;
        }
        const QString line = QString::fromUtf8(raw);
        const QString keyEq = QLatin1String(table[k].key) + QLatin1Char('=');
        if (line.contains(keyEq)) {
            const int eq = line.indexOf(QLatin1Char('='));
            *table[k].target = withoutLineEnd(line.mid(eq + 1));
            ++k;
        } else if (raw == "\r\n" || raw == "\n") {
            continue;
        } else {
            ++k;
        }
    }
}

bool resetFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return QDir().mkpath(folder);
}

bool writeKeyValueFile(const QString &path, const KeyBinding *table, int count, bool ownerOnly)
{
    if (!resetFile(path)) {
        qWarning("Cannot create the folder of %s", qPrintable(QDir::toNativeSeparators(path)));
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

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Cannot write %s: %s", qPrintable(QDir::toNativeSeparators(path)),
                 qPrintable(file.errorString()));
        return false;
    }
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size() || !file.commit()) {
        qWarning("Cannot write %s: %s", qPrintable(QDir::toNativeSeparators(path)),
                 qPrintable(file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}
