/*
 * Edits a module's parameter block, builds the command frames sent to modules, and decodes and
 * prints datagrams. The block stays in its wire layout: accessors convert single fields in place,
 * and basicBytes and portBytes copy out its two consecutive parts. Every buildNm function goes
 * through buildModuleCommand, which takes sizes, reply prefix and timeout from the command table
 * and leaves the framing to buildNetworkModuleFrame. The dump functions find login bytes by
 * position alone.
 */
#include "link/protocol/NetworkModule.h"

#include "link/protocol/DeviceTextCodec.h"
#include "link/protocol/NetworkModuleLogin.h"

#include <algorithm>
#include <cstring>

using namespace ModuleFrame;

// ---- parameter block -------------------------------------------------------

quint16 NetworkModuleConfig::u16At(int offset) const
{
    // An offset outside the block reads as 0, so a caller cannot tell it from a stored 0.
    if (offset < 0 || offset + 2 > int(bytes.size()))
        return 0;
    return quint16(bytes[offset] | bytes[offset + 1] << 8);
}

quint32 NetworkModuleConfig::u32At(int offset) const
{
    if (offset < 0 || offset + 4 > int(bytes.size()))
        return 0;
    // Each byte is widened before the shift, since a promoted int would overflow for a top byte of
    // 0x80 or more.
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
    // Only the top bit holds the mode and the low seven bits survive: 0x05 becomes 0x85 and back.
    b = quint8(on ? (b | 0x80) : (b & 0x7F));
}

QString NetworkModuleConfig::ipv4TextAt(int offset) const
{
    if (offset < 0 || offset + 4 > int(bytes.size()))
        return QString();
    // Addresses are stored last octet first: the bytes 0A 01 A8 C0 give 192.168.1.10.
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

// m must point at six readable bytes; each is padded to two digits, so 0x0A appears as 0A.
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
    // The limit counts encoded bytes, not characters, and a refused name leaves the block
    // unchanged. A name that fills the field exactly is stored without a NUL, which deviceName can
    // still read.
    if (!encodeDeviceText(name, encoded) || encoded.size() > ModuleBlock::kDeviceNameBytes)
        return false;
    quint8 *field = bytes.data() + ModuleBlock::kDeviceName;
    // Clearing first keeps the tail of a longer old name from remaining behind a shorter one.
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
    // The 4 stands for the start, length, command and checksum bytes. A refusal leaves out empty.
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
    // The sum covers length, command and payload but not the start byte, and only its low 8 bits
    // are sent. Command 05 with payload 10 20 has length 03 and checksum 03 + 05 + 10 + 20 = 38
    // (hex).
    p[3 + payloadLen] = quint8(sum);
    return payloadLen + 4;
}

const ModuleCommandRow *moduleCommandRow(quint8 cmd)
{
    for (const ModuleCommandRow &r : kModuleCommands)
        if (r.cmd == cmd)
            return &r;
    return nullptr;
}

namespace {

ModuleBuilt buildModuleCommand(quint8 cmd, const quint8 *mac, quint32 macLen, const quint8 *params,
                               quint32 paramLen)
{
    ModuleBuilt built;
    const ModuleCommandRow *row = moduleCommandRow(cmd);
    if (!row)
        return built;
    QByteArray payload;
    // Search goes out with an empty payload; the other commands carry MAC, login and parameters,
    // in that order.
    if (cmd != kCmdSearch) {
        if (!mac || macLen != quint32(kMacBytes))
            return built;
        // The size must match the table row exactly, so a builder that passes no parameters works
        // only for a row whose paramBytes is 0.
        if (paramLen != quint32(row->paramBytes) || (paramLen > 0 && !params))
            return built;
        QByteArray loginBytes;
        if (!moduleLoginBytes(loginBytes))
            return built;
        // The MAC is recorded before the frame is built, so a filled mac does not prove success; a
        // refusal is known by the empty frame.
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

// ---- answers -----------------------------------------------------------------

bool decodeSearchAnswer(const QByteArray &datagram, FoundModule &out)
{
    // The fixed offsets below, up to byte 34, are read without further checks, so this test must
    // stay first.
    if (datagram.size() != kSearchAnswerBytes)
        return false;
    const quint8 *d = reinterpret_cast<const quint8 *>(datagram.constData());
    out.name = decodeDeviceText(d + 19, 16);
    // Here the address comes in reading order, the reverse of the parameter block.
    out.ip = QStringLiteral("%1.%2.%3.%4").arg(d[5]).arg(d[6]).arg(d[7]).arg(d[8]);
    out.mac = macTextOf(d + 9);
    // Low byte first: d[15] = 2 and d[16] = 1 give 258.
    out.version = QString::number(quint32(d[16]) * 256 + d[15]);
    return true;
}

// ---- dumps -------------------------------------------------------------------

bool isNetworkModuleSecretByte(const QByteArray &datagram, int index)
{
    const int n = datagram.size();
    if (index < 0 || index >= n)
        return false;
    // A datagram of exactly this size is taken as a bare parameter block, which has no frame
    // header, so this comes before the start-byte test. Everything from the user name to the end
    // of the password is covered.
    if (n == kBlockBytes)
        return index >= ModuleBlock::kUserName && index < ModuleBlock::kPassword + ModuleBlock::kLoginFieldBytes;
    if (n < 3 || quint8(datagram[0]) != kStart || n == kSearchAnswerBytes)
        return false;
    const quint8 cmd = quint8(datagram[2]);
    // This range test relies on the codes of the commands that carry a login lying between these
    // two.
    if (cmd < kCmdReadParameters || cmd > kCmdLoadDefault)
        return false;
    if (index >= kLoginOffset && index < kLoginOffset + kLoginBytes)
        return true;
    const int blockLogin = kParamsOffset + ModuleBlock::kUserName;
    // A basic write carries a second login inside its parameters, shifted by kParamsOffset; its
    // two fields are treated as adjacent.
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
        // Two stars take the width of two hex digits, so later bytes keep their column.
        if (isNetworkModuleSecretByte(datagram, i))
            s += QLatin1String("**");
        else
            s += QStringLiteral("%1").arg(quint8(datagram[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}
