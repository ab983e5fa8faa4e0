// Feeds arbitrary bytes to the firmware image check, as a whole file and as
// the file the box's format asks for, and to the upgrade answer decoder.
#include "decoder/protocol/FirmwareImage.h"
#include "decoder/protocol/UpgradeProtocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), int(size));
    for (FirmwareFormat f : {FirmwareFormat::Unknown, FirmwareFormat::Format1, FirmwareFormat::Format2}) {
        const FirmwareImage image = parseFirmwareImage(file, f);
        if (!image.ok())
            continue;
        // A well-formed image describes the file exactly, up to its tail.
        qint64 end = firmwareHeadSize(image.format);
        for (const FirmwareModule &m : image.modules) {
            end += moduleHeadSize(image.format);
            if (m.dataOffset != end)
                std::abort();
            end += m.dataSize;
        }
        if (image.tailBytes < 0 || end + image.tailBytes != file.size() || end != image.sentSize()
            || image.modules.size() > kMaxFirmwareModules)
            std::abort();
        QByteArray message;
        buildStartUpgrade(image);
        const FirmwareModule &first = image.modules.first();
        const int n = int(segmentBytes(first.dataSize, 0));
        if (first.dataSize > 0)
            buildModuleSegment(image.format, 0, first, 0, file.constData() + first.dataOffset, n, message);
    }
    UpgradeAnswer answer;
    decodeUpgradeAnswer(file, answer);
    return 0;
}
