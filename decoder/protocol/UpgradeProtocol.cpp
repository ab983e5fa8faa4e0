#include "decoder/protocol/UpgradeProtocol.h"

#include "core/FrameReader.h"

#include <array>
#include <cstring>

namespace {

// Eight tables, so the CRC takes eight bytes per step: the CRC is on the
// upload's critical path between two acknowledged segments.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

CrcTables makeCrcTables()
{
    CrcTables t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s) {
        for (quint32 i = 0; i < 256; ++i)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
    return t;
}

const CrcTables &crcTables()
{
    static const CrcTables tables = makeCrcTables();
    return tables;
}

void putU32(QByteArray &m, int at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        m[at + k] = char((v >> (8 * k)) & 0xFF);
}

void putHead(QByteArray &m, quint32 version, quint32 type, quint32 length)
{
    putU32(m, 0, version);
    putU32(m, 4, type);
    putU32(m, 8, 0);
    putU32(m, 12, length);
    putU32(m, 16, 0);
}

QByteArray headOnly(quint32 version, const UpgradeMessageRow &row, quint32 length)
{
    QByteArray m(kUpgradeHeadSize + int(length), '\0');
    putHead(m, version, row.type, length);
    return m;
}

} // namespace

quint32 upgradeCrc32(const quint8 *data, qsizetype size, quint32 crc)
{
    const CrcTables &t = crcTables();
    qsizetype i = 0;
    for (; size - i >= 8; i += 8) {
        const quint32 lo = crc ^ (quint32(data[i]) | quint32(data[i + 1]) << 8 | quint32(data[i + 2]) << 16
                                  | quint32(data[i + 3]) << 24);
        const quint32 hi = quint32(data[i + 4]) | quint32(data[i + 5]) << 8 | quint32(data[i + 6]) << 16
            | quint32(data[i + 7]) << 24;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; i < size; ++i)
        crc = (crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF];
    return crc;
}

FirmwareFormat formatForProtocol(quint32 version)
{
    switch (version) {
    case kUpgradeProtocol1: return FirmwareFormat::Format1;
    case kUpgradeProtocol2: return FirmwareFormat::Format2;
    default: return FirmwareFormat::Unknown;
    }
}

QByteArray buildQueryVersion()
{
    const UpgradeMessageRow &row = upgradeMessageRow(UpgradeMessage::QueryVersion);
    return headOnly(row.version, row, row.bodyFormat1);
}

QByteArray buildStartUpgrade(const FirmwareImage &image)
{
    const UpgradeMessageRow &row = upgradeMessageRow(UpgradeMessage::StartUpgrade);
    if (image.format == FirmwareFormat::Format2) {
        QByteArray m = headOnly(kUpgradeProtocol2, row, row.bodyFormat2);
        const QByteArray head = image.head.left(int(row.bodyFormat2));
        m.replace(kUpgradeHeadSize, head.size(), head);
        return m;
    }
    QByteArray m = headOnly(kUpgradeProtocol1, row, row.bodyFormat1);
    putU32(m, kUpgradeHeadSize, image.moduleNum);
    return m;
}

void buildModuleSegment(FirmwareFormat format, int moduleIndex, const FirmwareModule &module,
                        quint32 segmentIndex, const char *data, int bytes, QByteArray &message)
{
    const UpgradeMessageRow &row = upgradeMessageRow(UpgradeMessage::ModuleSegment);
    const int size = segmentMessageSize(format);
    if (message.size() != size)
        message.resize(size);
    bytes = qBound(0, bytes, kSegmentDataSize);
    const quint32 count = segmentCount(module.dataSize);

    putHead(message, row.version, row.type, upgradeBodySize(UpgradeMessage::ModuleSegment, format));
    int at = kUpgradeHeadSize;
    message[at++] = char(moduleIndex & 0xFF);
    const int described = qMin(module.description.size(), kModuleDescriptionSize);
    message.replace(at, described, module.description.constData(), described);
    if (described < kModuleDescriptionSize)
        message.replace(at + described, kModuleDescriptionSize - described,
                        QByteArray(kModuleDescriptionSize - described, '\0'));
    at += kModuleDescriptionSize;
    putU32(message, at, module.dataSize);
    at += 4;
    if (format == FirmwareFormat::Format2) {
        putU32(message, at, module.extraWord);
        at += 4;
    }
    putU32(message, at, count);
    putU32(message, at + 4, segmentIndex);
    putU32(message, at + 8, quint32(bytes));
    const quint16 last = segmentIndex + 1 == count ? 1 : 0;
    message[at + 12] = char(last & 0xFF);
    message[at + 13] = char(last >> 8);
    putU32(message, at + 14, upgradeCrc32(reinterpret_cast<const quint8 *>(data), bytes));
    at += 18;
    char *out = message.data() + at;
    if (bytes > 0)
        std::memcpy(out, data, size_t(bytes));
    std::memset(out + bytes, 0, size_t(kSegmentDataSize - bytes));
}

bool decodeUpgradeAnswer(const QByteArray &bytes, UpgradeAnswer &answer)
{
    FrameReader r(bytes);
    UpgradeAnswer a;
    if (!r.u32le(a.version) || !r.u32le(a.type) || !r.u32le(a.reserved) || !r.u32le(a.length)
        || !r.u32le(a.result))
        return false;
    answer = a;
    return true;
}
