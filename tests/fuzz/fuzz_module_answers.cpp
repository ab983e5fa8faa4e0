// Feeds arbitrary bytes to the audio-processor and network-module answer
// decoders. The first byte chooses what is awaited before the answer arrives.
#include "link/protocol/AudioProcessor.h"
#include "link/protocol/NetworkModule.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 mode = data[0];
    const QByteArray frame(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const quint8 *p = reinterpret_cast<const quint8 *>(frame.constData());

    AudioCard card{};
    card.presetLoadPending = mode & 1;
    decodeAudioProcessorFrame(p, frame.size(), card);
    audioAnswerLength(p, frame.size());

    clearNetworkModulePending();
    // Await an answer from the MAC a block would carry (or a fixed one for
    // shorter datagrams), so the accepted paths run too.
    static const quint8 kFixedMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const quint8 *mac = frame.size() >= 59 ? p + 53 : kFixedMac;
    const QByteArray params(67, '\0');
    if (mode & 2)
        nmReadParameters(mac, 6);
    if (mode & 4)
        nmWriteBasicConfig(mac, 6, reinterpret_cast<const quint8 *>(params.constData()), 67);
    if (mode & 8)
        nmLoadDefault(mac, 6);
    if (mode & 16)
        nmSaveAndRestart(mac, 6);
    decodeNetworkModuleReply(frame);
    networkModuleDumpText(frame);
    networkModuleCommandTimedOut(frame);
    return 0;
}
