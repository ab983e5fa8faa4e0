#pragma once

#include "decoder/protocol/FirmwareImage.h"

#include <QByteArray>
#include <QtGlobal>

// The firmware upgrade messages of a decoder box (TCP port 9716). Every
// message and every answer starts with the 20-byte box head: five
// little-endian u32 words - version, type, 0, length of what follows,
// result. Each message is answered by a 20-byte head, read only for its
// result word (its version word for the version query).
//
//   query version   type 0x8906, version 0, no body; the answer's version
//                   word is the protocol the box speaks (0x10000: format-1
//                   images, 0x20000: format-2 images)
//   start upgrade   type 0x8900, version = the box's protocol; body: the
//                   module count (format 1) or the image head unchanged
//                   (format 2); answer result 0 lets the upload go on
//   module segment  type 0x8902, version 0x10000 in both formats; body:
//                   module index (1 byte), its head, segment count, index,
//                   byte count, last-segment flag (u16), CRC, 10240 data
//                   bytes (the unused rest zero); answer result 0 accepts

constexpr quint16 kUpgradePort = 9716;
constexpr quint32 kUpgradeProtocol1 = 0x10000;
constexpr quint32 kUpgradeProtocol2 = 0x20000;
constexpr int kUpgradeHeadSize = 20;
constexpr int kSegmentDataSize = 10240;
constexpr quint32 kUpgradeCrcStart = 0x00008899;

enum class UpgradeMessage : quint8 { QueryVersion, StartUpgrade, ModuleSegment, Count };

struct UpgradeMessageRow
{
    UpgradeMessage id;
    const char *name;
    quint32 type;
    quint32 version;       // head version word; 0 for the start message means "the box's protocol"
    quint32 bodyFormat1;   // length word, format-1 box
    quint32 bodyFormat2;   // length word, format-2 box
};

// clang-format off
constexpr UpgradeMessageRow kUpgradeMessages[] = {
    //  id                            name              type    version  body f1  body f2
    { UpgradeMessage::QueryVersion,  "query version",  0x8906, 0,        0,       0     },
    { UpgradeMessage::StartUpgrade,  "start upgrade",  0x8900, 0,        4,       108   },
    { UpgradeMessage::ModuleSegment, "module segment", 0x8902, 0x10000,  10775,   10779 },
};
// clang-format on
static_assert(sizeof(kUpgradeMessages) / sizeof(kUpgradeMessages[0]) == size_t(UpgradeMessage::Count),
              "one row per upgrade message");

constexpr const UpgradeMessageRow &upgradeMessageRow(UpgradeMessage id)
{
    return kUpgradeMessages[int(id)];
}

constexpr quint32 upgradeBodySize(UpgradeMessage id, FirmwareFormat f)
{
    return f == FirmwareFormat::Format2 ? upgradeMessageRow(id).bodyFormat2 : upgradeMessageRow(id).bodyFormat1;
}

// Offset of the segment data in the segment message.
constexpr int segmentDataOffset(FirmwareFormat f)
{
    return f == FirmwareFormat::Format2 ? 559 : 555;
}
static_assert(segmentDataOffset(FirmwareFormat::Format1) + kSegmentDataSize
                  == kUpgradeHeadSize + int(upgradeBodySize(UpgradeMessage::ModuleSegment, FirmwareFormat::Format1)),
              "format-1 segment layout adds up");
static_assert(segmentDataOffset(FirmwareFormat::Format2) + kSegmentDataSize
                  == kUpgradeHeadSize + int(upgradeBodySize(UpgradeMessage::ModuleSegment, FirmwareFormat::Format2)),
              "format-2 segment layout adds up");
static_assert(upgradeBodySize(UpgradeMessage::StartUpgrade, FirmwareFormat::Format2)
                  == quint32(firmwareHeadSize(FirmwareFormat::Format2)),
              "the format-2 start message carries the image head");

constexpr int segmentMessageSize(FirmwareFormat f)
{
    return segmentDataOffset(f) + kSegmentDataSize;
}

// Segments of a module of `size` bytes: 10240 each, the last one the rest.
constexpr quint32 segmentCount(quint32 size)
{
    return size / kSegmentDataSize + (size % kSegmentDataSize ? 1 : 0);
}
constexpr quint32 segmentBytes(quint32 size, quint32 index)
{
    return index + 1 < segmentCount(size) ? quint32(kSegmentDataSize) : size - index * quint32(kSegmentDataSize);
}

// CRC-32 of a segment's data as the box checks it: the reflected table of
// polynomial 0xEDB88320, the register starting at 0x8899, no final XOR.
quint32 upgradeCrc32(const quint8 *data, qsizetype size, quint32 crc = kUpgradeCrcStart);

// The protocol a version answer names; Unknown for any other word.
FirmwareFormat formatForProtocol(quint32 version);

QByteArray buildQueryVersion();
// Format 1 carries the module count, format 2 the image head as read.
QByteArray buildStartUpgrade(const FirmwareImage &image);
// Writes the whole segment message into `message` (resized to
// segmentMessageSize): `data` holds this segment's `bytes` data bytes.
void buildModuleSegment(FirmwareFormat format, int moduleIndex, const FirmwareModule &module,
                        quint32 segmentIndex, const char *data, int bytes, QByteArray &message);

struct UpgradeAnswer
{
    quint32 version = 0;
    quint32 type = 0;
    quint32 reserved = 0;
    quint32 length = 0;
    quint32 result = 0;
};
// Reads a 20-byte answer head; false when fewer bytes are there.
bool decodeUpgradeAnswer(const QByteArray &bytes, UpgradeAnswer &answer);
