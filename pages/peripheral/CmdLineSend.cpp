/*
 * Turns a command line's text and choices into bytes to send, selects and orders the lines of a
 * group, and steps through that group. convertText decides whether a line has usable bytes, and
 * groupOrder applies it together with the Order and Delay checks. A GroupSequence takes line
 * numbers in start() and hands out one action per step(); it neither sends nor waits itself.
 */
#include "pages/peripheral/CmdLineSend.h"

#include "core/Conversions.h"

#include <algorithm>

namespace cmdline {

quint8 typeByte(int typeIndex)
{
    return typeIndex >= 0 && typeIndex < 3 ? kTypeByte[typeIndex] : kTypeByte[Peripheral];
}

int portByte(int typeIndex, quint32 port, quint32 inputCount, quint32 outputCount)
{
    if (typeIndex != Input && typeIndex != Output)
        return 0;
    const quint32 count = typeIndex == Input ? inputCount : outputCount;
    // "All" is tested before the subtraction, since 0 - 1 would wrap in unsigned arithmetic. With
    // 4 ports, port 3 gives 2 and port 5 gives -1.
    if (port == kAllEntry)
        return kAllPorts;
    return port <= count ? int(port - 1) : -1;
}

quint32 entryToFilePort(quint32 port, quint32 count) { return port == kAllEntry ? count + 1 : port; }

quint32 filePortToEntry(quint32 filePort, quint32 count) { return filePort == count + 1 ? kAllEntry : filePort; }

DataCheck convertText(const QString &text, bool hex, QByteArray &out)
{
    const QByteArray bytes = hex ? hexTextToBytes(text) : escapedTextToBytes(text);
    if (bytes.isEmpty())
        return DataCheck::FormatError;
    if (bytes.size() > kMaxDataBytes)
        return DataCheck::Overflow;
    out = bytes;
    return DataCheck::Ok;
}

QByteArray commandData(quint8 baudIndex, const QByteArray &converted)
{
    QByteArray data;
    data.reserve(converted.size() + 1);
    data.append(char(baudIndex));
    data.append(converted);
    return data;
}

QVector<quint32> groupOrder(const QVector<Candidate> &lines)
{
    struct Entry { quint32 order; quint32 line; };
    QVector<Entry> taken;
    for (int i = 0; i < lines.size() && i < kMaxLines; ++i) {
        const Candidate &c = lines.at(i);
        QByteArray bytes;
        if (convertText(c.command, c.hex, bytes) != DataCheck::Ok)
            continue;
        if (c.order.size() > 2 || !isAllDigits(c.order) || c.order.toUInt() == 0)
            continue;
        if (c.delay.size() > kMaxDelayDigits || !isAllDigits(c.delay))
            continue;
        taken.append({c.order.toUInt(), quint32(i + 1)});
    }
    // Stable: equal Orders keep their line order.
    std::stable_sort(taken.begin(), taken.end(), [](const Entry &a, const Entry &b) { return a.order < b.order; });
    QVector<quint32> out;
    for (const Entry &e : taken)
        out.append(e.line);
    return out;
}

quint32 pauseAfter(const QString &delayText)
{
    bool ok = false;
    const qulonglong ms = delayText.toULongLong(&ok, 10);
    // Clamped before narrowing, so a huge number becomes the longest pause instead of wrapping to
    // a short one.
    const quint32 delay = ok ? quint32(qMin<qulonglong>(ms, 0xFFFFFFFFu)) : 0;
    return qMax(delay, kMinPauseMs);
}

void GroupSequence::start(const QVector<quint32> &lines)
{
    queue_ = lines;
    read_ = 0;
    write_ = lines.size();
    running_ = true;
}

GroupSequence::Step GroupSequence::step()
{
    Step s;
    if (!running_)
        return s;
    // read_ is already past the line sent last, so its mark can be cleared on the Send, Restart or
    // Finished that follows.
    s.previous = read_ > 0 && read_ - 1 < queue_.size() ? queue_.at(read_ - 1) : 0;
    if (read_ >= write_) {
        if (loop_ && write_ > 0) {
            read_ = 0;
            s.kind = Step::Restart;
        } else {
            running_ = false;
            s.kind = Step::Finished;
        }
        return s;
    }
    s.kind = Step::Send;
    s.line = queue_.at(read_);
    ++read_;
    return s;
}

} // namespace cmdline
