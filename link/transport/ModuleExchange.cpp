#include "link/transport/ModuleExchange.h"

#include "link/transport/CommandQueue.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <deque>

using namespace ModuleFrame;

namespace {

using Mac = std::array<quint8, kMacBytes>;

struct PendingCommand
{
    quint8 cmd;
    Mac mac;
    QDeadlineTimer deadline;
};

// Commands queued to the modules whose answer has not come yet, oldest first.
// The UDP link sends them one at a time; an entry is dropped on its answer,
// on the transport's time-out report, or once even the commands queued ahead
// of it would have timed out.
std::deque<PendingCommand> &pending()
{
    static std::deque<PendingCommand> p;
    return p;
}

// Allowance per command on top of its reply time-out: the transport's pause
// before every write, scheduling, and an answer that crosses the time-out.
constexpr qint64 kPerCommandSlackMs = 1000;

void prunePending()
{
    auto &p = pending();
    p.erase(std::remove_if(p.begin(), p.end(), [](const PendingCommand &c) { return c.deadline.hasExpired(); }),
            p.end());
}

qint64 allowanceMs(quint8 cmd)
{
    const ModuleCommandRow *r = moduleCommandRow(cmd);
    return (r ? r->replyTimeoutMs : 2000) + kPerCommandSlackMs;
}

void notePending(quint8 cmd, const Mac &mac)
{
    prunePending();
    qint64 ms = allowanceMs(cmd);
    for (const PendingCommand &c : pending())
        ms += allowanceMs(c.cmd);
    pending().push_back({cmd, mac, QDeadlineTimer(ms)});
}

// Takes the oldest awaited command with that code (and MAC, when given).
bool takePending(quint8 cmd, const quint8 *mac, Mac *macOut)
{
    prunePending();
    auto &p = pending();
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (it->cmd != cmd)
            continue;
        if (mac && !std::equal(it->mac.begin(), it->mac.end(), mac))
            continue;
        if (macOut)
            *macOut = it->mac;
        p.erase(it);
        return true;
    }
    return false;
}

} // namespace

bool submitModuleCommand(const ModuleBuilt &built)
{
    if (!built.ok())
        return false;
    queueNetworkModuleCommand(reinterpret_cast<const quint8 *>(built.frame.constData()),
                              quint32(built.frame.size()), built.descriptor);
    // A search is noted too: no answer takes it (every module answers), but
    // the time it holds the link delays the answers of what follows.
    notePending(built.cmd, built.mac);
    return true;
}

bool nmSearch() { return submitModuleCommand(buildNmSearch()); }

bool nmReadParameters(const quint8 *mac, quint32 macLen)
{
    return submitModuleCommand(buildNmReadParameters(mac, macLen));
}

bool nmSaveAndRestart(const quint8 *mac, quint32 macLen)
{
    return submitModuleCommand(buildNmSaveAndRestart(mac, macLen));
}

bool nmWriteBasicConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen)
{
    return submitModuleCommand(buildNmWriteBasicConfig(mac, macLen, params, paramLen));
}

bool nmWritePortConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen)
{
    return submitModuleCommand(buildNmWritePortConfig(mac, macLen, params, paramLen));
}

bool nmLoadDefault(const quint8 *mac, quint32 macLen)
{
    return submitModuleCommand(buildNmLoadDefault(mac, macLen));
}

// ---- answers -----------------------------------------------------------------

NetworkModuleReply decodeNetworkModuleDatagram(const QByteArray &datagram)
{
    using Kind = NetworkModuleReply::Kind;
    NetworkModuleReply r;
    const quint8 *d = reinterpret_cast<const quint8 *>(datagram.constData());
    switch (datagram.size()) {
    case kSearchAnswerBytes:
        if (decodeSearchAnswer(datagram, r.found))
            r.kind = Kind::FoundDevice;
        return r;
    case kBlockBytes: {
        // Only the block of the module whose parameters were asked for is
        // taken; anything else on the port could otherwise replace what the
        // operator is about to write back.
        if (!takePending(kCmdReadParameters, d + ModuleBlock::kMac, nullptr))
            return r;
        std::copy(d, d + kBlockBytes, r.config.bytes.begin());
        r.kind = Kind::ShowConfig;
        return r;
    }
    case kAckBytes: {
        if (d[0] != kStart || d[1] != 0x01)
            return r;
        const quint8 cmd = d[2], status = d[3];
        if (cmd != kCmdSaveAndRestart && cmd != kCmdWriteBasic && cmd != kCmdWritePort && cmd != kCmdLoadDefault)
            return r;
        Mac mac{};
        if (!takePending(cmd, nullptr, &mac))
            return r;
        r.command = cmd;
        if (cmd == kCmdWriteBasic || cmd == kCmdWritePort) {
            // The module keeps a write only once it is told to save; that
            // follows only a write the module confirmed.
            if (nmSaveAndRestart(mac.data(), quint32(mac.size())))
                r.kind = Kind::SendQueued;
        } else if (cmd == kCmdSaveAndRestart || status == kRestoreOk) {
            r.kind = Kind::Ack;
            r.ok = true;
        } else if (status == kRestoreFailed) {
            r.kind = Kind::Ack;
            r.ok = false;
        }
        return r;
    }
    default:
        return r;
    }
}

void networkModuleCommandTimedOut(const QByteArray &frame)
{
    if (frame.size() < kMacOffset + kMacBytes || quint8(frame[0]) != kStart)
        return;
    takePending(quint8(frame[2]), reinterpret_cast<const quint8 *>(frame.constData()) + kMacOffset, nullptr);
}

void clearNetworkModulePending() { pending().clear(); }

int networkModulePendingCount()
{
    prunePending();
    return int(pending().size());
}

