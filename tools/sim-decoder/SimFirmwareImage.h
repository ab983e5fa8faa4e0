#pragma once
// Firmware image files for tests and trials, written from the file layout:
//
//   format 1: "ZAV_CLOUD_WALL_DECODER_1.0" NUL-padded to 64 bytes, u32 module
//             count, then per module 512 descriptive bytes, u32 size, data
//   format 2: "1.0.0.0" NUL-padded to 8 bytes, three 32-byte version texts,
//             u32 module count, then per module 512 descriptive bytes, u32
//             size, u32 extra word, data
//
// Numbers little-endian. The builders take any module count and sizes, so
// malformed images are made by editing what they return.

#include <QByteArray>
#include <QVector>

namespace sim {

struct SimImageModule {
    QByteArray description;   // padded or cut to 512 bytes
    QByteArray data;
    quint32 extraWord = 0;    // format 2 only
};

QByteArray makeFirmwareImage1(const QVector<SimImageModule> &modules);
QByteArray makeFirmwareImage2(const QByteArray &hardVersion, const QByteArray &deviceVersion,
                              const QByteArray &softVersion, const QVector<SimImageModule> &modules);

// n bytes of a repeatable pattern that differs with the seed.
QByteArray patternBytes(int n, quint32 seed);

} // namespace sim
