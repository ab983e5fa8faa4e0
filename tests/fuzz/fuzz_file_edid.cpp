// EDID image files of any size and content: the parser never reads past the
// bytes given, and an accepted image is exactly the first 256 bytes, padded.
#include "link/files/EdidFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char *>(data), int(size));
    EdidImage image;
    image.fill(0xA5);
    const EdidFileResult r = parseEdidFile(contents, image);
    if (r == EdidFileResult::Ok) {
        QByteArray expected = contents.left(kEdidFileBytes);
        expected.append(QByteArray(kEdidFileBytes - expected.size(), '\0'));
        if (serialiseEdidFile(image) != expected)
            abort();
        EdidImage again{};
        if (parseEdidFile(serialiseEdidFile(image), again) != EdidFileResult::Ok || again != image)
            abort();
    } else {
        for (quint8 b : image)
            if (b != 0xA5)
                abort(); // a refusal leaves the image alone
        if (r == EdidFileResult::Unreadable)
            abort();
    }
    return 0;
}
