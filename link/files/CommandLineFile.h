#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Peripheral command-line files ("*.txt"): UTF-8 without a byte-order mark,
// every line ended by CR LF, numbers in decimal. A count line
// "CmdLineNum=n", then per command line a block of nine lines:
// ">>---CmdLine:i", "Peripheral=", "Port=", "Baudrate=", "HEX=", "CmdLine=",
// "SingleSend=", "Order=", "Delay=".

constexpr int kMaxCommandLines = 9;

struct UserCmdLine
{
    quint32 type = 1;  // 1 Peripheral, 2 Input, 3 Output (the type list index + 1)
    quint32 port = 0;  // 0 for Peripheral; 1..port count, port count + 1 for "All"
    quint32 baud = 1;  // 1..5: 9600, 19200, 38400, 57600, 115200
    bool hex = false;
    QString command;   // as typed
    QString note;      // the send button's text
    QString order;     // as typed, unchecked
    QString delay;     // as typed (milliseconds), unchecked

    bool operator==(const UserCmdLine &o) const
    {
        return type == o.type && port == o.port && baud == o.baud && hex == o.hex
            && command == o.command && note == o.note && order == o.order && delay == o.delay;
    }
};

enum class CommandLineFileResult {
    Ok,
    Unreadable, // cannot be opened or read: nothing changes, nothing is shown
    NoValues,   // empty, or fewer than two values: nothing changes, nothing is shown
    DataError,  // "File Data Error!": nothing changes
};

// Files larger than this are no command-line file (nine short blocks).
constexpr qint64 kMaxCommandLineFileBytes = 1024 * 1024;

// Values are taken in file order from every line holding one of the nine
// keys; what follows the line's first '=' is the value. They count by
// position: the count, then eight per command line. The count must be 1..9,
// the values exactly 8 n + 1, each type 1..3, each port 0 for Peripheral and
// 1..inputCount + 1 (Input) or 1..outputCount + 1 (Output), each baud 1..5.
// lines is written only on Ok.
CommandLineFileResult parseCommandLineFile(const QByteArray &contents, quint32 inputCount,
                                           quint32 outputCount, QVector<UserCmdLine> &lines);
CommandLineFileResult loadCommandLineFile(const QString &path, quint32 inputCount, quint32 outputCount,
                                          QVector<UserCmdLine> &lines);

// The file for up to nine lines. False (out untouched) for more than nine
// lines, or a text holding a CR or LF, which would split its value line and
// shift every later value.
bool serialiseCommandLineFile(const QVector<UserCmdLine> &lines, QByteArray &out);
bool saveCommandLineFile(const QString &path, const QVector<UserCmdLine> &lines,
                         QString *errorText = nullptr, const QString &root = QString());
