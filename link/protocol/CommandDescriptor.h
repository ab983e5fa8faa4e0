#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a transport must do with one command: which reply ends its wait, how
// long to wait, how long to pause when no reply is awaited, and whether a
// missing reply is reported to the operator. Every queued command carries its
// own copy. The two expected-reply prefixes are held as byte arrays; only
// their first len0 / len1 bytes are compared.
struct CommandDescriptor
{
    static constexpr int kMaxPattern = 2048;

    QByteArray pattern0;       // first expected-reply prefix
    QByteArray pattern1;       // second expected-reply prefix
    quint32 len0 = 0;          // bytes of pattern0 to compare
    quint32 len1 = 0;          // bytes of pattern1 to compare
    quint32 patternCount = 0;  // 0, 1 or 2 prefixes in use
    quint8 waitReply = 0;      // 1: wait for a matching reply; 0: pause gapMs
    quint8 acceptAnyReply = 0; // 1: any frame at least as long as a prefix matches it
    quint32 gapMs = 0;         // pause after a command that does not wait
    quint32 replyTimeoutMs = 0;
    quint8 reportTimeout = 0;  // 1: a missing reply is reported with the frame bytes

    // The descriptor of a command queued without one (raw debug bytes):
    // no wait, the given gap, nothing else.
    static CommandDescriptor raw(quint32 gapMs);

    // Sets pattern0 to the first len bytes of data (len is clamped to the
    // data size and to kMaxPattern) and patternCount to at least 1.
    void setPattern0(const quint8 *data, quint32 len);

    bool operator==(const CommandDescriptor &o) const;
};

// A command built for the switcher link (a switcher or an audio-processor
// frame): the frame and its descriptor; empty when the builder refused.
struct SwitcherBuilt
{
    QByteArray frame;
    CommandDescriptor descriptor;
    bool ok() const { return !frame.isEmpty(); }
};
