/*
 * Builds whole firmware images in memory: texts go into fixed-width fields, numbers go in low byte
 * first and the module records follow with no checks, while a seeded generator supplies payload
 * bytes that a test can make again.
 */
#include "SimFirmwareImage.h"

namespace sim {

namespace {

QByteArray field(const QByteArray &text, int size)
{
    QByteArray f = text.left(size);
    f.append(QByteArray(size - f.size(), '\0'));
    return f;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int k = 0; k < 4; ++k)
        b[k] = char((v >> (8 * k)) & 0xFF);
    return b;
}

} // namespace

QByteArray makeFirmwareImage1(const QVector<SimImageModule> &modules)
{
    QByteArray image = field("ZAV_CLOUD_WALL_DECODER_1.0", 64) + le32(quint32(modules.size()));
    for (const SimImageModule &m : modules)
        image += field(m.description, 512) + le32(quint32(m.data.size())) + m.data;
    return image;
}

// The head is 8 + 3 * 32 + 4 = 108 bytes, so the module count sits at offset 104.
QByteArray makeFirmwareImage2(const QByteArray &hardVersion, const QByteArray &deviceVersion,
                              const QByteArray &softVersion, const QVector<SimImageModule> &modules)
{
    QByteArray image = field("1.0.0.0", 8) + field(hardVersion, 32) + field(deviceVersion, 32)
        + field(softVersion, 32) + le32(quint32(modules.size()));
    for (const SimImageModule &m : modules)
        image += field(m.description, 512) + le32(quint32(m.data.size())) + le32(m.extraWord) + m.data;
    return image;
}

QByteArray patternBytes(int n, quint32 seed)
{
    QByteArray b(n, '\0');
    // The + 1 gives seed 0 a start of 1; a state of 0 would stay 0 through the shifts. Seed 0
    // yields 0x21 as its first byte.
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x & 0xFF);
    }
    return b;
}

} // namespace sim
