#pragma once

// The fixed-layout datagrams of the decoder boxes: the 20-byte PacketHeader
// every byte-level box message starts with, the discovery and control
// requests, and the replies with the records they become. All numbers are
// little-endian; a text is NUL-terminated inside a fixed-width field.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

struct PacketHeader
{
    quint32 version = 0;
    quint32 type = 0;
    quint32 reserved = 0;
    quint32 length = 0; // bytes after the header
    quint32 result = 0;
};
constexpr int kPacketHeaderSize = 20;

// Reads the header at the start of a message; false when it is shorter.
bool readPacketHeader(const QByteArray &message, PacketHeader &out);
// The 20 header bytes for a message of `type` with `length` bytes after it.
QByteArray packetHeaderBytes(quint32 type, quint32 length);

namespace boxmsg {
enum Type : quint32 {
    Search = 0x6598,
    SearchReply = 0x6599,
    QueryVoAttr = 0x679C,
    VoAttrReply = 0x679D,
    ViAttrReply = 0x679B,
    VencAttrReply = 0x67BB,
    QueryViState = 0x7646,
    ViStateReply = 0x7647,
    SetVoResolution = 0x67AA,
    SetUserDefInfo = 0x5004,
    UserDefInfoReply = 0x5003,
    SetNetwork = 0x7604,
};

// One row per message: its type, its name in the debug stream, and its
// size (requests: the whole datagram; replies: the least length accepted,
// 0 for the search reply, whose fields past the end simply stay zero).
struct MessageRow
{
    quint32 type;
    const char *name;
    bool request;
    int size;
};
constexpr MessageRow kBoxMessages[] = {
    {Search,           "MsgSearch",           true,  36},
    {QueryVoAttr,      "MsgQueryVoAttr",      true,  156},
    {QueryViState,     "MsgQueryViState",     true,  156},
    {SetVoResolution,  "MsgSetVoResolution",  true,  168},
    {SetUserDefInfo,   "MsgSetUserDefInfo",   true,  156},
    {SetNetwork,       "MsgSetNetwork",       true,  345},
    {SearchReply,      "MsgSearchReply",      false, 0},
    {VoAttrReply,      "MsgVoAttrReply",      false, 168},
    {ViAttrReply,      "MsgViAttrReply",      false, 204},
    {VencAttrReply,    "MsgVencAttrReply",    false, 60},
    {ViStateReply,     "MsgViStateReply",     false, 161},
    {UserDefInfoReply, "MsgUserDefInfoReply", false, 152},
};
constexpr const MessageRow *findMessage(quint32 type)
{
    for (const MessageRow &r : kBoxMessages)
        if (r.type == type)
            return &r;
    return nullptr;
}
static_assert(findMessage(SetNetwork)->size == 345, "the network message is 345 bytes");
static_assert(findMessage(Search)->size - kPacketHeaderSize == 16, "search body");

// Ports and the group the boxes listen on.
constexpr quint16 kMulticastPort = 8803;
constexpr quint16 kBroadcastPort = 8805;
constexpr quint16 kNetworkSettingPort = 7000;
constexpr const char *kMulticastGroup = "239.1.0.0";
} // namespace boxmsg

struct UserDefInfo
{
    char name[64];
    char extraText[16];
};
static_assert(sizeof(UserDefInfo) == 80, "UserDefInfo is 80 bytes");

// One discovered box.
struct SearchNode
{
    char ip[20];
    char mac[20];
    qint32 devType;
    qint32 devModel;
    qint32 replyWord483;
    qint32 linkSpeed; // 1 = 10M, 2 = 100M, 3 = 1000M, 4 = 10000M
    UserDefInfo userDefInfo;
    char replyText417[32];
    char replyText226[32];
    char replyText246[32];
    char replyText266[32];
    char mask[64];
    char gateway[64];
    char replyText350[64];
    qint32 viaBroadcast; // 1: answered on a broadcast socket
    quint8 replyByte32;
};

struct ViAttrNode
{
    char ip[20];
    char mac[20];
    quint32 selector;
    quint32 width;
    quint32 height;
    quint32 valid;
    quint32 rate;
};
static_assert(sizeof(ViAttrNode) == 60, "attribute records are 60 bytes");
// The output attributes share the input record's shape and meta-type.
using VoAttrNode = ViAttrNode;
// The encoder attributes: the same shape under a meta-type of their own.
struct VencAttrNode : ViAttrNode
{
};
static_assert(sizeof(VencAttrNode) == 60, "attribute records are 60 bytes");

struct ViStateNode
{
    char ip[20];
    char mac[20];
    qint32 chn;
    qint32 state;
};

struct UserDefInfoNode
{
    char ip[20];
    char mac[32];
    UserDefInfo info;
};

// The page's list element: a box and, once it answered, its output attributes.
struct SearchNodeVencAttrNode
{
    SearchNode node;
    VoAttrNode attr;
};

Q_DECLARE_METATYPE(SearchNode)
Q_DECLARE_METATYPE(UserDefInfo)
Q_DECLARE_METATYPE(ViAttrNode)
Q_DECLARE_METATYPE(VencAttrNode)
Q_DECLARE_METATYPE(SearchNodeVencAttrNode)

// Registers the records above for queued signals (once per process is
// enough; more calls do no harm).
void registerBoxMessageTypes();

// Requests. ip and mac are the target box's texts; texts are cut to their
// field width minus one byte.
QByteArray buildSearch(quint32 secondsSince1970);
QByteArray buildQueryVoAttr(const QByteArray &ip, const QByteArray &mac);
QByteArray buildQueryViState(const QByteArray &ip, const QByteArray &mac);
QByteArray buildSetVoResolution(const QByteArray &ip, const QByteArray &mac, quint32 width, quint32 height,
                                quint32 rate);
QByteArray buildSetUserDefInfo(const QByteArray &ip, const QByteArray &mac, const UserDefInfo &info);
QByteArray buildSetNetwork(const QByteArray &mac, const QByteArray &newIp, const QByteArray &newMask,
                           const QByteArray &newGateway, const QByteArray &furtherAddress);

// A decoded reply; kind None for anything not taken (unknown type, short).
struct BoxReply
{
    enum Kind { None, Search, VoAttr, ViAttr, VencAttr, ViState, UserDef } kind = None;
    SearchNode search;
    ViAttrNode attr;     // VoAttr and ViAttr
    VencAttrNode venc;   // VencAttr
    ViStateNode viState; // ViState
    UserDefInfoNode userDef;
};
// Pure: bytes in, record out. viaBroadcast of a search reply stays 0; the
// receiver sets it from the socket the datagram came in on.
BoxReply decodeBoxReply(const QByteArray &datagram);

// Record texts as Qt strings (Latin-1 for addresses, UTF-8 for names).
inline QString boxText(const char *field) { return QString::fromLatin1(field); }
