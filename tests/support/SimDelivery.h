#pragma once

// Page tests against the simulated switcher without a link: every command
// the page queued goes to the simulator in order, and the simulator's
// answers go through the program's reply decoder, which calls the pages.
// Header-only; for tests that link mc_sim.

#include "SimFrames.h"
#include "SimSwitcher.h"

#include "link/decode/ReplyDecoder.h"
#include "link/transport/CommandQueue.h"
#include "tests/support/QueuedCommand.h"

#include <QList>

namespace simtest {

// The queued frames, oldest first, taken off the queue unanswered.
inline QList<QByteArray> takeQueuedFrames()
{
    QList<QByteArray> out;
    QueueNode n;
    while (takeQueuedSwitcherCommand(n))
        out.append(n.data);
    return out;
}

// Returns the frames that were queued, oldest first.
inline QList<QByteArray> deliverQueued(sim::SimSwitcher &device, ReplyDecoder &decoder)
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
