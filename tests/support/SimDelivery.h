#pragma once

// Hands every command the program queued on the active link to the simulated
// switcher, oldest first, and its answers to a reply decoder, as the link and
// the main window's receive drain would; commands queued while the answers
// are decoded go out in the same call. Returns the frames taken.
// Header-only; the test links mc_sim.

#include "link/decode/ReplyDecoder.h"
#include "link/transport/QueuedCommand.h"

#include "SimFrames.h"
#include "SimSwitcher.h"

#include <QList>

namespace simtest {

inline QList<QByteArray> deliverQueued(ReplyDecoder &decoder, sim::SimSwitcher &device)
{
    QList<QByteArray> sent;
    QueueNode n;
    while (takeQueuedSwitcherCommand(n)) {
        sent.append(n.data);
        decoder.commandSent(n.data);
        sim::SimFrameSplitter splitter;
        const QVector<sim::SimFrame> units = splitter.feed(n.data, 0);
        if (units.size() != 1)
            continue;
        for (const QByteArray &answer : device.answer(units.at(0)))
            decoder.decodeDeviceReply(answer);
    }
    return sent;
}

} // namespace simtest
