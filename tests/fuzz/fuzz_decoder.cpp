// Arbitrary bytes through the framer and the reply decoding. The first byte
// picks the state the decoder meets (transfers running, a batch, a card
// registered); the rest is the received stream.
#include "link/transport/CommandQueue.h"
#include "link/state/write/DeviceRecord.h"
#include "link/state/DeviceState.h"
#include "link/transport/Framer.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/ModuleExchange.h"
#include "tests/support/RecordingReplyTargets.h"
#include "tests/support/ActingLink.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <deque>

namespace {
QCoreApplication *app = nullptr;
RecordingReplyTargets *targets = nullptr;
ReplyDecoder *decoder = nullptr;
linktest::ActingLink *acting = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    app = new QCoreApplication(*argc, *argv);
    targets = new RecordingReplyTargets;
    targets->record = false;
    decoder = new ReplyDecoder(*targets);
    acting = new linktest::ActingLink(LinkState::Tcp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 mode = data[0];
    record::resetDeviceState();
    record::linkWentDown();
    decoder->linkDown();
    record::setDeviceCounts(160, 160, 160, 160, 30);
    record::deviceState.deviceConfigState = mode & 0x03;
    record::edidReadBusy = (mode >> 2) & 1;
    record::edidWriteBusy = (mode >> 3) & 1;
    if (mode & 0x10) {
        record::multiPanelBusy = 1;
        record::multiPanelCount = 4;
        for (quint8 i = 0; i < 4; ++i)
            record::multiPanelOutputs[i] = i;
    }
    if (mode & 0x20) {
        record::resetMultiviewTable(true);
        record::deviceState.multiviewCount = 1;
        record::deviceState.multiviewTable[0].firstOutputPort = 0;
        record::deviceState.multiviewTable[0].windowCount = 4;
    }
    record::deviceIdentified = (mode >> 6) & 1;
    record::deviceState.audioProcessorCount = mode >> 7;

    Framer framer;
    framer.feed(data + 1, quint32(size - 1), [](const quint8 *frame, quint32 length) {
        const QByteArray f(reinterpret_cast<const char *>(frame), int(length));
        // Every frame also counts as a sent command, so that the replies that
        // act only on an outstanding command are reached too.
        decoder->commandSent(f);
        decoder->decodeDeviceReply(f);
    });
    // Nothing is left behind for the next input: the decoder queues EDID
    // chunks and follow-up reads that nothing sends here, and its
    // outstanding commands go with the next input's linkDown().
    for (TransportQueues *q : {&tcpClientQueues, &serialPortQueues, &udpQueues}) {
        QueueNode node;
        while (q->tryTakeSend(node)) {
        }
        std::deque<QueueNode> received;
        linktest::takeAllReceived(*q, received, true);
    }
    clearNetworkModulePending();
    return 0;
}
