#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The peripheral page's command lines without their widgets: what one line
// puts on the wire, which lines a group send takes and in which order, and
// the group send's sequencing.

namespace cmdline {

constexpr int kMaxLines = 9;
constexpr int kMaxDataBytes = 250;       // converted bytes of one line
constexpr int kMaxOrder = 99;            // one or two digits, not 0
constexpr int kMaxDelayDigits = 5;       // 0..99999 ms
// The switcher link sends at most one command per cycle of 50 ms: a shorter
// pause between two lines of a group only piles lines up in the send list.
constexpr quint32 kMinPauseMs = 50;

// Destination of a line, the index of its type list.
enum Type : int { Peripheral = 0, Input = 1, Output = 2 };
// Byte 1 of the peripheral command for each type.
constexpr quint8 kTypeByte[3] = {0x00, 0x41, 0x02};
constexpr quint8 kAllPorts = 0xFF;

// The type byte; an unknown type index counts as Peripheral.
quint8 typeByte(int typeIndex);

// The port a line names, as its port list holds it: 1..n one port, kAllEntry
// for the entry "All" (a list with nothing chosen counts as "All").
constexpr quint32 kAllEntry = 0;

// Port byte 0 of a line: 0 for Peripheral; for Input or Output the 0-based
// index of the named port, 0xFF for "All"; -1 when the device lacks the named
// port (that side has fewer ports), and then the line must not be sent: 0xFF
// would reach every port.
int portByte(int typeIndex, quint32 port, quint32 inputCount, quint32 outputCount);

// The "Port=" value of a command-line file for a line of type Input or
// Output: the port number, or port count + 1 for "All", the count being the
// connected device's; filePortToEntry reads it back the same way.
quint32 entryToFilePort(quint32 port, quint32 count);
quint32 filePortToEntry(quint32 filePort, quint32 count);

enum class DataCheck { Ok, FormatError, Overflow };

// The line's text converted (hexadecimal pairs, or Latin-1 with \r and \n
// escapes): 1..250 bytes are Ok; nothing is a format error; more is an
// overflow. out holds the bytes only when Ok.
DataCheck convertText(const QString &text, bool hex, QByteArray &out);

// The data of the command: the baud byte, then the converted bytes.
QByteArray commandData(quint8 baudIndex, const QByteArray &converted);

// What the group send reads of one line.
struct Candidate
{
    QString command;
    bool hex = false;
    QString order;
    QString delay;
};

// The 1-based line numbers a group send takes, in sending order: lines whose
// text converts to 1..250 bytes, whose Order is 1..99 in one or two digits
// and whose Delay is one to five digits, ascending by Order, equal Orders in
// line order.
QVector<quint32> groupOrder(const QVector<Candidate> &lines);

// The pause after a line: its Delay text in ms (no number: 0), never shorter
// than one link cycle.
quint32 pauseAfter(const QString &delayText);

// The running group send. Each expiry of the page's timer asks step() what
// to do; the page sends, marks buttons and restarts the timer.
class GroupSequence
{
public:
    struct Step
    {
        enum Kind { Idle, Send, Restart, Finished } kind = Idle;
        quint32 line = 0;      // Send: the 1-based line to send now
        quint32 previous = 0;  // the line sent before (0: none) whose mark goes
    };

    // A new sequence from its first entry; replaces any running one.
    void start(const QVector<quint32> &lines);
    // Ends the sequence at the next step (the line just sent keeps its delay).
    void stopAfterCurrent() { write_ = read_; loop_ = false; }
    void cancel() { queue_.clear(); read_ = write_ = 0; running_ = false; }
    void setLoop(bool loop) { loop_ = loop; }

    bool loop() const { return loop_; }
    bool running() const { return running_; }

    // One expiry. A sequence with nothing queued never restarts, so a loop
    // over no line ends instead of spinning.
    Step step();

private:
    QVector<quint32> queue_;
    int read_ = 0;
    int write_ = 0;
    bool loop_ = false;
    bool running_ = false;
};

} // namespace cmdline
