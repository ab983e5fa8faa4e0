// Feeds arbitrary bytes to the framer in chunks chosen by the input itself,
// and checks what comes out: every frame is complete and well formed, and
// the chunking never changes the frames.
#include "link/transport/Framer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
using Frames = std::vector<std::vector<uint8_t>>;

// A new Framer for each call keeps a partial frame from one run out of the next. chunk must be at
// least 1, or the loop would never advance.
Frames frameAll(const uint8_t *data, size_t size, size_t chunk)
{
    Framer f;
    Frames out;
    auto collect = [&](const quint8 *p, quint32 n) { out.emplace_back(p, p + n); };
    for (size_t i = 0; i < size; i += chunk) {
        const size_t n = size - i < chunk ? size - i : chunk;
        f.feed(data + i, quint32(n), collect);
    }
    return out;
}

void checkFrame(const std::vector<uint8_t> &fr)
{
    if (fr.empty() || fr.size() > Framer::kMaxFrame)
        abort();
    if (fr[0] == 0x7B) {
        if (fr.size() < 7 || fr[1] != 0x7B || fr[fr.size() - 1] != 0x7D || fr[fr.size() - 2] != 0x7D)
            abort();
        const bool wide = fr[2] == 0x88;
        // The wide length is high byte first: 0x01 0x02 gives 258, so the frame must be 266 bytes.
        // A narrow length of 0 gives the 7-byte minimum.
        const size_t len = wide ? (size_t(fr[3]) << 8 | fr[4]) : fr[3];
        if (fr.size() != len + (wide ? 8u : 7u))
            abort();
        unsigned sum = 0;
        // The checksum byte, third from the end, is left out of its own sum. The sum is compared
        // modulo 256, and 0x99 passes whatever the sum is.
        for (size_t i = 0; i < fr.size(); ++i)
            if (i != fr.size() - 3)
                sum += fr[i];
        const uint8_t s = fr[fr.size() - 3];
        if (s != uint8_t(sum) && s != 0x99)
            abort();
    } else if (fr[0] == 0xB3) {
        if (fr.size() < 6)
            abort();
    } else {
        abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = size_t(data[0] % 64) + 1;
    // A chunk of size exceeds the size - 1 bytes left, so they go in as one feed.
    const Frames whole = frameAll(data + 1, size - 1, size);
    for (const auto &fr : whole)
        checkFrame(fr);
    if (frameAll(data + 1, size - 1, chunk) != whole)
        abort();
    if (frameAll(data + 1, size - 1, 1) != whole)
        abort();
    return 0;
}
