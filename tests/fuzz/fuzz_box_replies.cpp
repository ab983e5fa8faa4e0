// Feeds arbitrary bytes to the decoder boxes' reply decoder and packet-head
// reader; every record text must end inside its field.
#include "decoder/protocol/BoxMessages.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
template <size_t N>
void mustEnd(const char (&field)[N])
{
    if (std::memchr(field, 0, N) == nullptr)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray d(reinterpret_cast<const char *>(data), int(size));
    PacketHeader h;
    readPacketHeader(d, h);
    const BoxReply r = decodeBoxReply(d);
    mustEnd(r.search.ip);
    mustEnd(r.search.mac);
    mustEnd(r.search.mask);
    mustEnd(r.search.gateway);
    mustEnd(r.search.replyText417);
    mustEnd(r.search.replyText350);
    mustEnd(r.attr.ip);
    mustEnd(r.attr.mac);
    mustEnd(r.viState.ip);
    mustEnd(r.userDef.ip);
    mustEnd(r.userDef.mac);
    mustEnd(r.userDef.info.name);
    mustEnd(r.userDef.info.extraText);
    return 0;
}
