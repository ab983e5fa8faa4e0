#pragma once

// Small pieces the switcher-level tests share: frames made by the program's
// own frame builder, a fresh pair of wired-link queues with a device state as
// after start-up, and the commands the builders queued.
// Header-only.

#include "link/transport/CommandQueue.h"
#include "link/state/write/DeviceRecord.h"
#include "link/state/DeviceState.h"
#include "link/transport/QueuedCommand.h"
#include "link/protocol/SwitcherFrame.h"
#include "tests/support/ActingLink.h"

#include <QByteArray>

#include <vector>

namespace switchertest {

inline QByteArray frameOf(quint8 cmd, const QByteArray &payload)
{
    std::vector<quint8> out(2048);
    const quint32 n = buildSwitcherFrame(cmd, reinterpret_cast<const quint8 *>(payload.constData()),
                                         quint32(payload.size()), out.data());
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(n));
}

inline QByteArray frame(quint8 cmd, const char *payloadHex)
{
    return frameOf(cmd, QByteArray::fromHex(payloadHex));
}

// Both wired links' queues open and empty, the test acting as the TCP link,
// and the device state as it is with no link.
inline void resetQueuesAndState(linktest::ActingLink &acting)
{
    acting.become(LinkState::Tcp);
    serialPortQueues.close();
    serialPortQueues.open();
    record::resetDeviceState();
    record::linkWentDown();
}

// Every switcher command queued so far, oldest first.
inline std::vector<QueueNode> takeAll()
{
    std::vector<QueueNode> out;
    QueueNode n;
    while (takeQueuedSwitcherCommand(n))
        out.push_back(n);
    return out;
}

} // namespace switchertest
