// Feeds arbitrary bytes to the JSON reply parser and the log redaction.
#include "decoder/protocol/JsonMessages.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray d(reinterpret_cast<const char *>(data), int(size));
    JsonReply r;
    parseJsonReply(d, r);
    redactUrlCredentials(QString::fromUtf8(d));
    int w = 0, h = 0, f = 0;
    splitFormatText(QString::fromUtf8(d), w, h, f);
    return 0;
}
