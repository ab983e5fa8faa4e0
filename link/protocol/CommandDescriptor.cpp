/*
 * Fills and compares command descriptors; reply patterns are copied, so a descriptor does not
 * depend on the caller's buffer.
 */
#include "link/protocol/CommandDescriptor.h"

#include <algorithm>

CommandDescriptor CommandDescriptor::raw(quint32 gapMs)
{
    CommandDescriptor d;
    d.gapMs = gapMs;
    return d;
}

static QByteArray boundedPattern(const quint8 *data, quint32 len)
{
    if (!data)
        return QByteArray();
    // Clamping before the cast keeps a huge len from turning negative, which QByteArray would take
    // as NUL-terminated text.
    const int n = int(std::min<quint32>(len, CommandDescriptor::kMaxPattern));
    return QByteArray(reinterpret_cast<const char *>(data), n);
}

void CommandDescriptor::setPattern0(const quint8 *data, quint32 len)
{
    pattern0 = boundedPattern(data, len);
    len0 = quint32(pattern0.size());
    // Keeps a count of 2 when a second prefix is already in use.
    patternCount = std::max<quint32>(patternCount, 1);
}

bool CommandDescriptor::operator==(const CommandDescriptor &o) const
{
    return pattern0 == o.pattern0 && pattern1 == o.pattern1 && len0 == o.len0 && len1 == o.len1
        && patternCount == o.patternCount && waitReply == o.waitReply
        && acceptAnyReply == o.acceptAnyReply && gapMs == o.gapMs
        && replyTimeoutMs == o.replyTimeoutMs && reportTimeout == o.reportTimeout;
}
