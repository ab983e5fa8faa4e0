/*
 * Turns a peripheral command-line file into a list of checked entries and back into text. Loading
 * reads a bounded number of bytes, collects the values from the lines that hold a key, and then
 * assigns them to fields purely by position. The caller's list is replaced only after the whole
 * file has passed, so a bad entry near the end leaves it as it was. Saving builds the complete
 * text in memory, refuses what would not read back, and hands the bytes to saveFileWhole.
 */
#include "link/files/CommandLineFile.h"

#include "core/FileSave.h"

#include <QStringList>

namespace {

// A key only marks a line as holding a value; which key it was is not remembered. The block
// heading ">>---CmdLine:1" has a colon where the key has '=', so it adds no value.
const char *const kKeys[] = {"CmdLineNum=", "Peripheral=", "Port=", "Baudrate=", "HEX=",
                             "CmdLine=", "SingleSend=", "Order=", "Delay="};
// The count line stands outside the blocks, so it is not part of this eight.
constexpr int kValuesPerLine = 8;

// Values collected in file order. Lines end at LF; a CR before it is part of
// the ending.
QStringList collectValues(const QByteArray &contents)
{
    QStringList values;
    // A final LF makes split return one more, empty piece; it holds no key and is skipped.
    for (QByteArray raw : contents.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        bool keyed = false;
        for (const char *key : kKeys)
            if (line.contains(QLatin1String(key))) {
                keyed = true;
                break;
            }
        // One value per line, however many keys it holds: "CmdLine=Port=3" gives the single value
        // "Port=3". Every key contains '=', so indexOf finds one here.
        if (keyed)
            values.append(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    }
    return values;
}

// Decimal integer; a text that is no number reads as 0.
quint32 number(const QString &text)
{
    bool ok = false;
    // A negative number also reads as 0, which the count, type and baud checks refuse but which is
    // the valid port for type 1.
    const int v = text.toInt(&ok, 10);
    return ok && v >= 0 ? quint32(v) : 0;
}

bool inRange(quint32 v, quint32 lo, quint32 hi) { return v >= lo && v <= hi; }

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

} // namespace

CommandLineFileResult parseCommandLineFile(const QByteArray &contents, quint32 inputCount,
                                           quint32 outputCount, QVector<UserCmdLine> &lines)
{
    if (contents.size() > kMaxCommandLineFileBytes)
        return CommandLineFileResult::DataError;
    const QStringList values = collectValues(contents);
    if (values.size() < 2)
        return CommandLineFileResult::NoValues;
    const quint32 n = number(values[0]);
    // The range test comes first, so the multiplication works on 1 to 9 only. A count of 2 needs
    // 17 values.
    if (!inRange(n, 1, kMaxCommandLines) || values.size() != int(n) * kValuesPerLine + 1)
        return CommandLineFileResult::DataError;
    QVector<UserCmdLine> fresh;
    fresh.reserve(int(n));
    for (int i = 0; i < int(n); ++i) {
        // Index 0 is the count, so block 0 starts at 1 and block 1 at 9.
        const int at = 1 + i * kValuesPerLine;
        UserCmdLine l;
        l.type = number(values[at]);
        l.port = number(values[at + 1]);
        l.baud = number(values[at + 2]);
        l.hex = number(values[at + 3]) == 1;
        l.command = values[at + 4];
        l.note = values[at + 5];
        l.order = values[at + 6];
        l.delay = values[at + 7];
        bool portOk = false;
        switch (l.type) {
        case 1: portOk = l.port == 0; break;
        // One past the last input is accepted as well: with 8 inputs the ports are 1 to 9.
        case 2: portOk = inRange(l.port, 1, inputCount + 1); break;
        case 3: portOk = inRange(l.port, 1, outputCount + 1); break;
        default: return CommandLineFileResult::DataError;
        }
        if (!portOk || !inRange(l.baud, 1, 5))
            return CommandLineFileResult::DataError;
        fresh.append(l);
    }
    lines = fresh;
    return CommandLineFileResult::Ok;
}

CommandLineFileResult loadCommandLineFile(const QString &path, quint32 inputCount, quint32 outputCount,
                                          QVector<UserCmdLine> &lines)
{
    QByteArray contents;
    bool tooLarge = false;
    if (!readFileAtMost(path, kMaxCommandLineFileBytes, contents, &tooLarge))
        return tooLarge ? CommandLineFileResult::DataError : CommandLineFileResult::Unreadable;
    return parseCommandLineFile(contents, inputCount, outputCount, lines);
}

bool serialiseCommandLineFile(const QVector<UserCmdLine> &lines, QByteArray &out)
{
    if (lines.size() > kMaxCommandLines)
        return false;
    // All four texts are tested before anything is built; baud, type and port are written as they
    // stand.
    for (const UserCmdLine &l : lines)
        if (hasLineBreak(l.command) || hasLineBreak(l.note) || hasLineBreak(l.order) || hasLineBreak(l.delay))
            return false;
    // Written with explicit CR LF whatever the platform's own line ending.
    const QByteArray crlf("\r\n");
    QByteArray b = "CmdLineNum=" + QByteArray::number(lines.size()) + crlf;
    for (int i = 0; i < lines.size(); ++i) {
        const UserCmdLine &l = lines[i];
        b += ">>---CmdLine:" + QByteArray::number(i + 1) + crlf;
        b += "Peripheral=" + QByteArray::number(l.type) + crlf;
        b += "Port=" + QByteArray::number(l.port) + crlf;
        b += "Baudrate=" + QByteArray::number(l.baud) + crlf;
        b += QByteArray("HEX=") + (l.hex ? "1" : "0") + crlf;
        b += "CmdLine=" + l.command.toUtf8() + crlf;
        b += "SingleSend=" + l.note.toUtf8() + crlf;
        b += "Order=" + l.order.toUtf8() + crlf;
        b += "Delay=" + l.delay.toUtf8() + crlf;
    }
    out = b;
    return true;
}

bool saveCommandLineFile(const QString &path, const QVector<UserCmdLine> &lines, QString *errorText,
                         const QString &root)
{
    QByteArray bytes;
    if (!serialiseCommandLineFile(lines, bytes)) {
        // The caller may pass no errorText; the result alone then tells of the refusal.
        if (errorText)
            *errorText = QStringLiteral("Not saved: a command line holds a line break, or there are more than %1 lines.")
                             .arg(kMaxCommandLines);
        return false;
    }
    return saveFileWhole(path, bytes, errorText, root);
}
