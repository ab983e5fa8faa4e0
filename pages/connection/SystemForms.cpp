/*
 * Converts between the network module's parameter block and the texts and combo indexes of the
 * forms, and computes ports and packets for the rest of the tab. moduleFormView goes from bytes to
 * form. The two build functions go back: they edit a copy of the current block, so bytes without a
 * form field survive, and they set out only when every field has passed. The text helpers share
 * cutToBytes, so a cut never splits a character.
 */
#include "pages/connection/SystemForms.h"

#include "core/Conversions.h"
#include "link/protocol/DeviceTextCodec.h"
#include "link/state/DeviceState.h"

#include <algorithm>

namespace {

QString decimal(quint32 v) { return QString::number(v); }

// The longest beginning of text (whole characters, a surrogate pair counted
// as one) that encodes into at most maxBytes bytes.
bool cutToBytes(const QString &text, int maxBytes, QString &prefix, QByteArray &encoded)
{
    QByteArray whole;
    // The whole text is encoded first, so a character the codec refuses fails the call even if it
    // lies behind the cut.
    if (!encodeDeviceText(text, whole))
        return false;
    if (whole.size() <= maxBytes) {
        prefix = text;
        encoded = whole;
        return true;
    }
    prefix.clear();
    encoded.clear();
    int at = 0;
    while (at < text.size()) {
        // A high surrogate at the very end of the text has no partner and is taken as a single
        // step.
        const int step = (text.at(at).isHighSurrogate() && at + 1 < text.size()) ? 2 : 1;
        const QString longer = text.left(at + step);
        QByteArray bytes;
        // prefix and encoded move forward together, so after the break they hold the last
        // beginning that fitted. With maxBytes 3 and two characters of two bytes each, the first
        // stays and encoded has 2 bytes.
        if (!encodeDeviceText(longer, bytes) || bytes.size() > maxBytes)
            break;
        prefix = longer;
        encoded = bytes;
        at += step;
    }
    return true;
}

bool putIpv4(NetworkModuleConfig &block, int offset, const QString &text)
{
    quint8 o[4];
    // The text is parsed before the block is touched, so a bad address leaves the bytes at offset
    // as they were.
    if (!parseIpv4(text, o, 4))
        return false;
    block.setIpv4At(offset, o[0], o[1], o[2], o[3]);
    return true;
}

} // namespace

QStringList moduleBaudRates() { return {"9600", "14400", "19200", "38400", "57600", "115200"}; }
QStringList moduleDataBits() { return {"5", "6", "7", "8"}; }
QStringList moduleStopBits() { return {"1", "2"}; }
QStringList moduleWorkModes()
{
    return {"UDP", "TCP Client", "UDP Server", "TCP Server", "HTTPD Client", "Web to Serial", "TCP Auto"};
}
QStringList moduleModbusModes() { return {"None", "Modbus TCP"}; }
QStringList moduleConnectCounts() { return {"1", "2", "3", "4", "5", "6", "7", "8"}; }

ModuleFormView moduleFormView(const NetworkModuleConfig &block)
{
    namespace B = ModuleBlock;
    const auto &b = block.bytes;
    ModuleFormView v;
    v.ipTypeIndex = block.isStatic() ? 1 : 0;
    v.upnpPort = decimal(block.u16At(B::kUpnpPort));
    v.httpPort = decimal(block.u16At(B::kHttpPort));
    v.staticIp = block.ipv4TextAt(B::kStaticIp);
    v.gateway = block.ipv4TextAt(B::kGateway);
    v.subnetMask = block.ipv4TextAt(B::kSubnetMask);
    v.deviceName = block.deviceName();
    // Only how long the login values are reaches the form.
    v.userNameLength = decodeDeviceText(b.data() + B::kUserName, B::kLoginFieldBytes).size();
    v.passwordLength = decodeDeviceText(b.data() + B::kPassword, B::kLoginFieldBytes).size();
    v.deviceId = decimal(block.u16At(B::kDeviceId));
    v.deviceIdType = decimal(b[B::kDeviceIdType]);
    v.mac = block.macText();
    v.baudRate = decimal(block.u32At(B::kBaudRate));
    const quint8 dataBits = b[B::kDataBits];
    // The combo starts at 5 data bits, so a byte of 8 gives index 3; a value outside 5 to 8 gives
    // -1.
    v.dataBitsIndex = (dataBits >= 5 && dataBits <= 8) ? dataBits - 5 : -1;
    const quint8 parity = b[B::kParity];
    v.parityIndex = (parity >= 1 && parity <= 5) ? parity - 1 : -1;
    const quint8 stop = b[B::kStopBits];
    v.stopBitsIndex = (stop == 1 || stop == 2) ? stop - 1 : -1;
    // Flow bytes 0..2 are "None", 3..4 "Hardware", 5..6 "RS485".
    const quint8 flow = b[B::kFlowControl];
    v.flowControlIndex = flow <= 6 ? (flow == 0 ? 0 : (flow - 1) / 2) : -1;
    v.localPort = decimal(block.u16At(B::kLocalPort));
    v.remotePort = decimal(block.u16At(B::kRemotePort));
    v.remoteIp = decodeDeviceText(b.data() + B::kRemoteHost, B::kRemoteHostBytes);
    v.modbusIndex = (b[B::kOptionBits] & 0x04) ? 1 : 0;
    v.syncBaudRate = b[B::kOptionBits] & 0x08;
    v.workModeIndex = b[B::kWorkMode] < 7 ? b[B::kWorkMode] : -1;
    v.packLen = decimal(block.u32At(B::kPackLength));
    v.packTime = decimal(b[B::kPackTime]);
    // One byte holds two values: the high half is the connection count, the low half the server
    // style plus one. 0x42 gives 4 connections, index 3, and style "1"; a low half of 0 gives
    // "-1".
    const int connections = b[B::kConnections] >> 4;
    v.connectCountIndex = (connections >= 1 && connections <= 8) ? connections - 1 : -1;
    v.tcpServerStyle = QString::number(int(b[B::kConnections] & 0x0F) - 1);
    return v;
}

ModuleField buildModuleBasicBytes(const NetworkModuleConfig &current, const ModuleBasicInput &in, QByteArray &out)
{
    namespace B = ModuleBlock;
    NetworkModuleConfig block = current;
    QString name;
    QByteArray encoded;
    if (!cutToBytes(in.deviceName, B::kDeviceNameBytes, name, encoded) || !block.setDeviceName(name))
        return ModuleField::DeviceName;
    quint8 mac[ModuleFrame::kMacBytes];
    if (!parseMacAddress(in.mac, mac, int(sizeof mac)))
        return ModuleField::Mac;
    std::copy(mac, mac + sizeof mac, block.bytes.begin() + B::kMac);
    block.setStatic(in.isStatic);
    // The address texts are parsed only for a static address, so leftover or empty fields cannot
    // stop a dynamic one.
    if (in.isStatic) {
        if (!putIpv4(block, B::kStaticIp, in.staticIp))
            return ModuleField::StaticIp;
        if (!putIpv4(block, B::kSubnetMask, in.subnetMask))
            return ModuleField::SubnetMask;
        if (!putIpv4(block, B::kGateway, in.gateway))
            return ModuleField::Gateway;
    }
    out = block.basicBytes();
    return ModuleField::None;
}

ModuleField buildModulePortBytes(const NetworkModuleConfig &current, const ModulePortInput &in, QByteArray &out)
{
    namespace B = ModuleBlock;
    NetworkModuleConfig block = current;
    quint32 value = 0;
    if (!parseBoundedNumber(in.baudRate, value, B::kMaxBaudRate))
        return ModuleField::BaudRate;
    block.setU32At(B::kBaudRate, value);
    if (!parseBoundedNumber(in.localPort, value, 65535))
        return ModuleField::LocalPort;
    block.setU16At(B::kLocalPort, quint16(value));
    // A combo without a selection (index -1) is clamped to 0 and writes one connection.
    const int count = std::clamp(in.connectCountIndex, 0, 7) + 1;
    // Only the high half is replaced. Index 3 on an old byte of 0x12 gives 0x42, so the server
    // style is kept.
    block.bytes[B::kConnections] = quint8((count << 4) | (block.bytes[B::kConnections] & 0x0F));
    if (!parseBoundedNumber(in.packTime, value, 255))
        return ModuleField::PackTime;
    block.bytes[B::kPackTime] = quint8(value);
    if (!parseBoundedNumber(in.packLen, value, B::kMaxPackLength))
        return ModuleField::PackLen;
    block.setU32At(B::kPackLength, value);
    quint8 mac[ModuleFrame::kMacBytes];
    if (!parseMacAddress(in.mac, mac, int(sizeof mac)))
        return ModuleField::Mac;
    out = block.portBytes();
    return ModuleField::None;
}

bool encodeDeviceTextCut(const QString &text, int maxBytes, QByteArray &out)
{
    QString prefix;
    return cutToBytes(text, maxBytes, prefix, out);
}

bool deviceTextField(const QString &text, int bytes, QByteArray &out)
{
    QByteArray encoded;
    if (!encodeDeviceTextCut(text, bytes, encoded))
        return false;
    out = encoded;
    // The cut has limited encoded to at most `bytes`, so the padding length cannot be negative; it
    // is 0 for a full field.
    out.append(QByteArray(bytes - encoded.size(), '\0'));
    return true;
}

QByteArray latin1Field(const QString &text, int bytes)
{
    QByteArray out = text.toLatin1().left(bytes);
    out.append(QByteArray(bytes - out.size(), '\0'));
    return out;
}

QUrl moduleWebAddress(const QString &ipText)
{
    quint8 o[4];
    if (!parseIpv4(ipText.trimmed(), o, 4))
        return QUrl();
    // The address is rebuilt from the four parsed numbers, so nothing of the original text enters
    // it.
    return QUrl(QStringLiteral("http://%1.%2.%3.%4/").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]));
}

bool firmwareKindHasPorts(int kind) { return kind == FirmwareInput || kind == FirmwareOutput; }

QStringList firmwarePortEntries(int kind, quint32 inputs, quint32 outputs, bool audioCard, quint32 audioPort,
                                const QString &audioCardLabel)
{
    QStringList out;
    if (!firmwareKindHasPorts(kind))
        return out;
    const quint32 n = std::min<quint32>(kind == FirmwareInput ? inputs : outputs, DeviceLimits::kPorts);
    for (quint32 i = 1; i <= n; ++i)
        out << QString::number(i);
    // Widening to 64 bits keeps the + 1 from wrapping at the largest 32-bit port. An audioPort of
    // 14 is shown as 15.
    if (kind == FirmwareOutput && audioCard)
        out << QStringLiteral("%1 (%2)").arg(quint64(audioPort) + 1).arg(audioCardLabel);
    return out;
}

quint32 firmwarePortOf(int kind, int index, quint32 outputs, bool audioCard, quint32 audioPort)
{
    // Queried ports count from 0. With 8 outputs and an audio card, index 3 is port 3 and index 8,
    // the extra entry, gives audioPort.
    if (kind == FirmwareOutput && audioCard && index >= 0 && quint32(index) >= outputs)
        return audioPort;
    // No selection (-1) falls back to port 0.
    return quint32(std::max(index, 0));
}

ConfigPackets configPacketsFor(quint32 size)
{
    constexpr quint32 packet = DeviceLimits::kDeviceConfigPacketBytes;
    ConfigPackets p;
    if (size == 0)
        return p;
    // Rounds up, so a partly filled packet counts. One byte more than two full packets gives a
    // count of 3 with lastBytes 1; exactly two full packets give 2 with a full last one. Size 0
    // has returned above with both at 0.
    p.count = (size + packet - 1) / packet;
    p.lastBytes = size % packet == 0 ? packet : size % packet;
    return p;
}
