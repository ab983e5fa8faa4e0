#include "link/protocol/NetworkModule.h"

#include "link/transport/CommandQueue.h"
#include "link/protocol/DeviceTextCodec.h"
#include "link/protocol/NetworkModuleLogin.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>
#include <deque>

using namespace ModuleFrame;

NetworkModuleConfig networkModuleConfig;
quint8 selectedModuleMac[kMacBytes] = {};

// ---- parameter block -------------------------------------------------------

quint16 NetworkModuleConfig::u16At(int offset) const
{
    if (offset < 0 || offset + 2 > int(bytes.size()))
        return 0;
    return quint16(bytes[offset] | bytes[offset + 1] << 8);
}

quint32 NetworkModuleConfig::u32At(int offset) const
{
    if (offset < 0 || offset + 4 > int(bytes.size()))
        return 0;
    return quint32(bytes[offset]) | quint32(bytes[offset + 1]) << 8 | quint32(bytes[offset + 2]) << 16
        | quint32(bytes[offset + 3]) << 24;
}

void NetworkModuleConfig::setU16At(int offset, quint16 v)
{
    if (offset < 0 || offset + 2 > int(bytes.size()))
        return;
    bytes[offset] = quint8(v);
    bytes[offset + 1] = quint8(v >> 8);
}

void NetworkModuleConfig::setU32At(int offset, quint32 v)
{
    if (offset < 0 || offset + 4 > int(bytes.size()))
        return;
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = quint8(v >> (8 * i));
}

void NetworkModuleConfig::setStatic(bool on)
{
    quint8 &b = bytes[ModuleBlock::kAddressMode];
    b = quint8(on ? (b | 0x80) : (b & 0x7F));
}

QString NetworkModuleConfig::ipv4TextAt(int offset) const
{
    if (offset < 0 || offset + 4 > int(bytes.size()))
        return QString();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(bytes[offset + 3])
        .arg(bytes[offset + 2])
        .arg(bytes[offset + 1])
        .arg(bytes[offset]);
}

void NetworkModuleConfig::setIpv4At(int offset, quint8 a, quint8 b, quint8 c, quint8 d)
{
    if (offset < 0 || offset + 4 > int(bytes.size()))
        return;
    bytes[offset + 3] = a;
    bytes[offset + 2] = b;
    bytes[offset + 1] = c;
    bytes[offset] = d;
}

static QString macTextOf(const quint8 *m)
{
    return QStringLiteral("%1-%2-%3-%4-%5-%6")
        .arg(m[0], 2, 16, QLatin1Char('0'))
        .arg(m[1], 2, 16, QLatin1Char('0'))
        .arg(m[2], 2, 16, QLatin1Char('0'))
        .arg(m[3], 2, 16, QLatin1Char('0'))
        .arg(m[4], 2, 16, QLatin1Char('0'))
        .arg(m[5], 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString NetworkModuleConfig::macText() const { return macTextOf(bytes.data() + ModuleBlock::kMac); }

QString NetworkModuleConfig::deviceName() const
{
    return decodeDeviceText(bytes.data() + ModuleBlock::kDeviceName, ModuleBlock::kDeviceNameBytes);
}

bool NetworkModuleConfig::setDeviceName(const QString &name)
{
    // A name the operator did not change goes back exactly as the module
    // sent it, including any bytes after the first NUL.
    if (name == deviceName())
        return true;
    QByteArray encoded;
    if (!encodeDeviceText(name, encoded) || encoded.size() > ModuleBlock::kDeviceNameBytes)
        return false;
    quint8 *field = bytes.data() + ModuleBlock::kDeviceName;
    std::fill(field, field + ModuleBlock::kDeviceNameBytes, quint8(0));
    std::copy(encoded.begin(), encoded.end(), field);
    return true;
}

QByteArray NetworkModuleConfig::basicBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), kBasicBytes);
}

QByteArray NetworkModuleConfig::portBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()) + kBasicBytes, kPortBytes);
}

// ---- framing and builders --------------------------------------------------

quint32 buildNetworkModuleFrame(quint8 cmd, const quint8 *payload, quint32 payloadLen, QByteArray &out)
{
    out.clear();
    if (payloadLen > quint32(kMaxFrame - 4) || (payloadLen > 0 && !payload))
        return 0;
    out.resize(int(payloadLen) + 4);
    quint8 *p = reinterpret_cast<quint8 *>(out.data());
    p[0] = kStart;
    p[1] = quint8(payloadLen + 1);
    p[2] = cmd;
    if (payloadLen > 0)
        std::memcpy(p + 3, payload, payloadLen);
    quint32 sum = p[1] + p[2];
    for (quint32 i = 0; i < payloadLen; ++i)
        sum += payload[i];
    p[3 + payloadLen] = quint8(sum);
    return payloadLen + 4;
}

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

const ModuleCommandRow *rowOf(quint8 cmd)
{
    for (const ModuleCommandRow &r : kModuleCommands)
        if (r.cmd == cmd)
            return &r;
    return nullptr;
}

void prunePending()
{
    auto &p = pending();
    p.erase(std::remove_if(p.begin(), p.end(), [](const PendingCommand &c) { return c.deadline.hasExpired(); }),
            p.end());
}

void notePending(quint8 cmd, const Mac &mac)
{
    prunePending();
    qint64 ms = 0;
    for (const PendingCommand &c : pending()) {
        const ModuleCommandRow *r = rowOf(c.cmd);
        ms += (r ? r->replyTimeoutMs : 2000) + kPerCommandSlackMs;
    }
    const ModuleCommandRow *own = rowOf(cmd);
    ms += (own ? own->replyTimeoutMs : 2000) + kPerCommandSlackMs;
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

ModuleBuilt buildModuleCommand(quint8 cmd, const quint8 *mac, quint32 macLen, const quint8 *params,
                               quint32 paramLen)
{
    ModuleBuilt built;
    const ModuleCommandRow *row = rowOf(cmd);
    if (!row)
        return built;
    QByteArray payload;
    if (cmd != kCmdSearch) {
        if (!mac || macLen != quint32(kMacBytes))
            return built;
        if (paramLen != quint32(row->paramBytes) || (paramLen > 0 && !params))
            return built;
        QByteArray loginBytes;
        if (!moduleLoginBytes(loginBytes))
            return built;
        std::copy(mac, mac + kMacBytes, built.mac.begin());
        payload.append(reinterpret_cast<const char *>(mac), kMacBytes);
        payload.append(loginBytes);
        if (paramLen > 0)
            payload.append(reinterpret_cast<const char *>(params), int(paramLen));
    }
    QByteArray frame;
    if (buildNetworkModuleFrame(cmd, reinterpret_cast<const quint8 *>(payload.constData()), quint32(payload.size()),
                                frame) == 0)
        return built;

    CommandDescriptor &d = built.descriptor;
    if (row->acceptAnyReply) {
        // Only the length is compared: any datagram at least this long matches.
        const QByteArray zeros(row->replyPrefixLen, '\0');
        d.setPattern0(reinterpret_cast<const quint8 *>(zeros.constData()), quint32(zeros.size()));
    } else {
        d.setPattern0(row->replyPrefix, quint32(row->replyPrefixLen));
    }
    d.patternCount = 1;
    d.acceptAnyReply = row->acceptAnyReply;
    d.waitReply = 1;
    d.gapMs = 0;
    d.replyTimeoutMs = row->replyTimeoutMs;
    d.reportTimeout = 1;
    built.cmd = cmd;
    built.frame = frame;
    return built;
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

ModuleBuilt buildNmSearch() { return buildModuleCommand(kCmdSearch, nullptr, 0, nullptr, 0); }

ModuleBuilt buildNmReadParameters(const quint8 *mac, quint32 macLen)
{
    return buildModuleCommand(kCmdReadParameters, mac, macLen, nullptr, 0);
}

ModuleBuilt buildNmSaveAndRestart(const quint8 *mac, quint32 macLen)
{
    return buildModuleCommand(kCmdSaveAndRestart, mac, macLen, nullptr, 0);
}

ModuleBuilt buildNmWriteBasicConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen)
{
    return buildModuleCommand(kCmdWriteBasic, mac, macLen, params, paramLen);
}

ModuleBuilt buildNmWritePortConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen)
{
    return buildModuleCommand(kCmdWritePort, mac, macLen, params, paramLen);
}

ModuleBuilt buildNmLoadDefault(const quint8 *mac, quint32 macLen)
{
    return buildModuleCommand(kCmdLoadDefault, mac, macLen, nullptr, 0);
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

bool decodeSearchAnswer(const QByteArray &datagram, FoundModule &out)
{
    if (datagram.size() != kSearchAnswerBytes)
        return false;
    const quint8 *d = reinterpret_cast<const quint8 *>(datagram.constData());
    out.name = decodeDeviceText(d + 19, 16);
    out.ip = QStringLiteral("%1.%2.%3.%4").arg(d[5]).arg(d[6]).arg(d[7]).arg(d[8]);
    out.mac = macTextOf(d + 9);
    out.version = QString::number(quint32(d[16]) * 256 + d[15]);
    return true;
}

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
        std::copy(d, d + kBlockBytes, networkModuleConfig.bytes.begin());
        std::copy(d + ModuleBlock::kMac, d + ModuleBlock::kMac + kMacBytes, selectedModuleMac);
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

// ---- dumps -------------------------------------------------------------------

bool isNetworkModuleSecretByte(const QByteArray &datagram, int index)
{
    const int n = datagram.size();
    if (index < 0 || index >= n)
        return false;
    if (n == kBlockBytes)
        return index >= ModuleBlock::kUserName && index < ModuleBlock::kPassword + ModuleBlock::kLoginFieldBytes;
    if (n < 3 || quint8(datagram[0]) != kStart || n == kSearchAnswerBytes)
        return false;
    const quint8 cmd = quint8(datagram[2]);
    if (cmd < kCmdReadParameters || cmd > kCmdLoadDefault)
        return false;
    if (index >= kLoginOffset && index < kLoginOffset + kLoginBytes)
        return true;
    const int blockLogin = kParamsOffset + ModuleBlock::kUserName;
    return cmd == kCmdWriteBasic && index >= blockLogin
        && index < blockLogin + 2 * ModuleBlock::kLoginFieldBytes;
}

QString networkModuleDumpText(const QByteArray &datagram)
{
    QString s;
    s.reserve(datagram.size() * 3);
    for (int i = 0; i < datagram.size(); ++i) {
        if (i > 0)
            s += QLatin1Char(' ');
        if (isNetworkModuleSecretByte(datagram, i))
            s += QLatin1String("**");
        else
            s += QStringLiteral("%1").arg(quint8(datagram[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}
