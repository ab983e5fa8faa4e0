// Feeds arbitrary bytes to the audio-processor and network-module answer
// decoders. The first byte chooses what is awaited before the answer arrives.
// Nothing is left behind between inputs: the awaited answers are forgotten
// and whatever the decoding queued on the module link is taken off again.
#include "link/protocol/AudioProcessor.h"
#include "link/transport/ModuleExchange.h"
#include "link/transport/CommandQueue.h"
#include "tests/support/ActingLink.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {
void forgetModuleTraffic()
{
    clearNetworkModulePending();
    QueueNode node;
    while (udpQueues.tryTakeSend(node)) {
    }
    std::deque<QueueNode> received;
    linktest::takeAllReceived(udpQueues, received, true);
}
}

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

    forgetModuleTraffic();
    // Await an answer from the MAC a block would carry (or a fixed one for
    // shorter datagrams), so the accepted paths run too.
    static const quint8 kFixedMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const quint8 *mac = frame.size() >= 59 ? p + 53 : kFixedMac;
    // The block parts written come from the input when it is long enough.
    const QByteArray params = frame.size() >= ModuleFrame::kBlockBytes ? frame.left(ModuleFrame::kBlockBytes)
                                                                       : QByteArray(ModuleFrame::kBlockBytes, '\0');
    const quint8 *block = reinterpret_cast<const quint8 *>(params.constData());
    if (mode & 2)
        submitModuleCommand(buildNmReadParameters(mac, 6));
    if (mode & 4)
        submitModuleCommand(buildNmWriteBasicConfig(mac, 6, block, ModuleFrame::kBasicBytes));
    if (mode & 8)
        submitModuleCommand(buildNmLoadDefault(mac, 6));
    if (mode & 16)
        submitModuleCommand(buildNmSaveAndRestart(mac, 6));
    if (mode & 32)
        submitModuleCommand(buildNmWritePortConfig(mac, 6, block + ModuleFrame::kBasicBytes, ModuleFrame::kPortBytes));
    decodeNetworkModuleDatagram(frame);
    networkModuleDumpText(frame);
    networkModuleCommandTimedOut(frame);
    forgetModuleTraffic();
    return 0;
}
