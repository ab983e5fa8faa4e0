#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <array>

#include "link/protocol/CommandDescriptor.h"

// Network-module request datagram: FF, LEN (payload + 1), CMD, payload, SUM
// (low byte of the sum of LEN, CMD and the payload). Addressed commands carry
// the module's MAC and the 12 login bytes first.
namespace ModuleFrame {
constexpr quint8 kStart = 0xFF;
constexpr quint8 kCmdSearch = 0x01;
constexpr quint8 kCmdReadParameters = 0x03;
constexpr quint8 kCmdSaveAndRestart = 0x04;
constexpr quint8 kCmdWriteBasic = 0x05;
constexpr quint8 kCmdWritePort = 0x06;
constexpr quint8 kCmdLoadDefault = 0x0B;
constexpr int kMacBytes = 6;
constexpr int kLoginBytes = 12;
constexpr int kMacOffset = 3;    // in a request frame
constexpr int kLoginOffset = 9;  // in a request frame
constexpr int kParamsOffset = 21; // block bytes of a write, in the request frame
constexpr int kMaxFrame = 2048;
constexpr int kSearchAnswerBytes = 36;
constexpr int kBlockBytes = 130;
constexpr int kAckBytes = 4;
constexpr int kBasicBytes = 67; // block bytes 0..66
constexpr int kPortBytes = 63;  // block bytes 67..129
constexpr quint8 kRestoreOk = 'K';
constexpr quint8 kRestoreFailed = 'E';
} // namespace ModuleFrame

// One module command as data.
struct ModuleCommandRow
{
    quint8 cmd;
    const char *name;
    int paramBytes;       // block bytes the command carries after the login
    quint8 replyPrefix[3];
    int replyPrefixLen;
    quint8 acceptAnyReply;
    quint32 replyTimeoutMs;
};

constexpr ModuleCommandRow kModuleCommands[] = {
    {0x01, "search", 0, {0xFF, 0x24, 0}, 2, 0, 1000},
    // Any datagram of at least 130 bytes ends the wait of a read: the block
    // is told apart by its length, not by its bytes.
    {0x03, "read parameters", 0, {0, 0, 0}, 130, 1, 2000},
    {0x04, "save and restart", 0, {0xFF, 0x01, 0x04}, 3, 0, 2000},
    {0x05, "write basic parameters", 67, {0xFF, 0x01, 0x05}, 3, 0, 2000},
    {0x06, "write port parameters", 63, {0xFF, 0x01, 0x06}, 3, 0, 2000},
    {0x0B, "restore factory settings", 0, {0xFF, 0x01, 0x0B}, 3, 0, 2000},
};

// The row of a command code; none for a code the table does not hold.
const ModuleCommandRow *moduleCommandRow(quint8 cmd);

// Offsets of the fields of the 130-byte parameter block. Numbers are
// little-endian; an IPv4 address has its first octet at the highest offset.
namespace ModuleBlock {
constexpr int kAddressMode = 3;  // bit 7: static address
constexpr int kUpnpPort = 4;
constexpr int kHttpPort = 6;
constexpr int kStaticIp = 9;
constexpr int kGateway = 13;
constexpr int kSubnetMask = 17;
constexpr int kDeviceName = 21;
constexpr int kDeviceNameBytes = 16;
constexpr int kUserName = 37;
constexpr int kPassword = 43;
constexpr int kLoginFieldBytes = 6;
constexpr int kDeviceId = 50;
constexpr int kDeviceIdType = 52;
constexpr int kMac = 53;
constexpr int kBaudRate = 67;
constexpr int kDataBits = 71;
constexpr int kParity = 72;
constexpr int kStopBits = 73;
constexpr int kFlowControl = 74;
constexpr int kLocalPort = 79;
constexpr int kRemotePort = 81;
constexpr int kRemoteHost = 83;
constexpr int kRemoteHostBytes = 30;
constexpr int kOptionBits = 117;
constexpr int kWorkMode = 118;
constexpr int kPackLength = 119;
constexpr int kPackTime = 123;
constexpr int kConnections = 125;
constexpr quint32 kMaxBaudRate = 115200;
constexpr quint32 kMaxPackLength = 1460;
} // namespace ModuleBlock

// The module's parameter block as last read. Bytes this program does not
// interpret are carried and written back unchanged.
struct NetworkModuleConfig
{
    std::array<quint8, 130> bytes{};

    quint16 u16At(int offset) const;
    quint32 u32At(int offset) const;
    void setU16At(int offset, quint16 v);
    void setU32At(int offset, quint32 v);

    bool isStatic() const { return bytes[ModuleBlock::kAddressMode] & 0x80; }
    void setStatic(bool on);
    // "a.b.c.d" of the address whose first octet is at offset + 3.
    QString ipv4TextAt(int offset) const;
    void setIpv4At(int offset, quint8 a, quint8 b, quint8 c, quint8 d);
    // MAC as "00-1A-2B-3C-4D-5E".
    QString macText() const;
    // Device name in the device text codec, up to the first NUL.
    QString deviceName() const;
    // Stores an edited name: zero-filled field, then the encoded name. A text
    // equal to the shown name leaves the bytes exactly as read. False (field
    // unchanged) when the name cannot be encoded or exceeds 16 bytes.
    bool setDeviceName(const QString &name);

    QByteArray basicBytes() const; // bytes 0..66
    QByteArray portBytes() const;  // bytes 67..129
};
Q_DECLARE_METATYPE(NetworkModuleConfig)

// Writes the frame into out (resized) and returns its length, or returns 0
// and leaves out empty when the frame would exceed 2048 bytes.
quint32 buildNetworkModuleFrame(quint8 cmd, const quint8 *payload, quint32 payloadLen, QByteArray &out);

// A built module command: the frame with its descriptor, and the command
// and MAC whose answer it awaits; empty when refused.
struct ModuleBuilt
{
    QByteArray frame;
    CommandDescriptor descriptor;
    quint8 cmd = 0;
    std::array<quint8, ModuleFrame::kMacBytes> mac{};
    bool ok() const { return !frame.isEmpty(); }
};

// The pure builders: the frame and its descriptor, nothing queued. They
// refuse (empty result) a MAC that is not 6 bytes, parameter bytes that are
// not exactly the block part the command writes, or a login setting that
// cannot be sent.
ModuleBuilt buildNmSearch();
ModuleBuilt buildNmReadParameters(const quint8 *mac, quint32 macLen);
ModuleBuilt buildNmSaveAndRestart(const quint8 *mac, quint32 macLen);
ModuleBuilt buildNmWriteBasicConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen);
ModuleBuilt buildNmWritePortConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen);
ModuleBuilt buildNmLoadDefault(const quint8 *mac, quint32 macLen);

// Whether byte index of a module datagram is part of a login: bytes 9..20 of
// commands 03 to 0B, bytes 58..69 of command 05 (the block's own user name and
// password), bytes 37..48 of a received 130-byte block.
bool isNetworkModuleSecretByte(const QByteArray &datagram, int index);
// The datagram as upper-case hexadecimal pairs with single spaces, every
// login byte shown as "**". Every dump of a module datagram (time-out
// message, debug echo) goes through here; the datagram itself is unchanged.
QString networkModuleDumpText(const QByteArray &datagram);

// Texts of a 36-byte search answer.
struct FoundModule
{
    QString name;
    QString ip;
    QString mac;
    QString version;
};
bool decodeSearchAnswer(const QByteArray &datagram, FoundModule &out);
