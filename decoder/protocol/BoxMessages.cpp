/*
 * Builds the request datagrams for decoder boxes and decodes their replies into records. Each
 * request starts from request(), which takes the size from the message table and writes the
 * header; the builders then put numbers and texts at fixed offsets. In the other direction
 * decodeBoxReply finds the type, checks the length against the same table and hands the bytes to
 * readText and readNumber, which do their own bounds checks. No state is kept between calls.
 */
#include "decoder/protocol/BoxMessages.h"

#include "decoder/protocol/BoxHelpers.h"
#include "core/FrameReader.h"

#include <QtEndian>

#include <cstring>
#include <type_traits>

using namespace boxmsg;

bool readPacketHeader(const QByteArray &message, PacketHeader &out)
{
    // The words are read into a local header, so out keeps its old value when the message is too
    // short.
    FrameReader r(message);
    PacketHeader h;
    if (!r.u32le(h.version) || !r.u32le(h.type) || !r.u32le(h.reserved) || !r.u32le(h.length) || !r.u32le(h.result))
        return false;
    out = h;
    return true;
}

QByteArray packetHeaderBytes(quint32 type, quint32 length)
{
    // Version, reserved and result stay zero from the fill; only the words at 4 and 12 are
    // written.
    QByteArray h(kPacketHeaderSize, '\0');
    qToLittleEndian<quint32>(type, h.data() + 4);
    qToLittleEndian<quint32>(length, h.data() + 12);
    return h;
}

void registerBoxMessageTypes()
{
    qRegisterMetaType<SearchNode>("SearchNode");
    qRegisterMetaType<UserDefInfo>("UserDefInfo");
    qRegisterMetaType<ViAttrNode>("ViAttrNode");
    // VoAttrNode is an alias of ViAttrNode, so this adds a second name for the same type rather
    // than a new type.
    qRegisterMetaType<VoAttrNode>("VoAttrNode");
    qRegisterMetaType<VencAttrNode>("VencAttrNode");
    qRegisterMetaType<SearchNodeVencAttrNode>("SearchNodeVencAttrNode");
}

namespace {

// A zero-filled request of the table's size with its header written.
QByteArray request(quint32 type)
{
    // The row is used without a null check, so type must have an entry in kBoxMessages; a new
    // builder needs its row there first.
    const MessageRow *row = findMessage(type);
    QByteArray m(row->size, '\0');
    // The length word leaves out the header: a 36-byte search announces 16.
    m.replace(0, kPacketHeaderSize, packetHeaderBytes(type, quint32(row->size - kPacketHeaderSize)));
    return m;
}

// There is no bounds check here: the caller must keep at + 4 within the message size from the
// table.
void putU32(QByteArray &m, int at, quint32 v) { qToLittleEndian<quint32>(v, m.data() + at); }

void putText(QByteArray &m, int at, int width, const QByteArray &text)
{
    boundedCopy(m.data() + at, width, text);
}

// Shared layout of the addressed requests: a word at 20, ip in 24..87 and mac in 88..151. Anything
// further starts at 152; bytes not written stay zero.
QByteArray addressedQuery(quint32 type, quint32 word, const QByteArray &ip, const QByteArray &mac)
{
    QByteArray m = request(type);
    putU32(m, 20, word);
    putText(m, 24, 64, ip);
    putText(m, 88, 64, mac);
    return m;
}

// Copies the text at `at` into a record field: up to its NUL, never past the
// datagram's end nor past the field's width minus one byte. A text that
// starts beyond the end leaves the field zero.
template <int N>
void readText(const QByteArray &d, int at, char (&field)[N])
{
    // Clearing first means that each early return leaves an empty text, and the copy of at most N
    // - 1 bytes always has a NUL behind it.
    std::memset(field, 0, N);
    FrameReader r(d);
    if (!r.seek(at))
        return;
    QByteArray bytes;
    const int take = qMin(N - 1, r.remaining());
    if (!r.bytes(take, bytes))
        return;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

template <typename T>
T readNumber(const QByteArray &d, int at)
{
    // The size of T selects how many bytes are read: one, two, or four for anything else. A
    // position that cannot be reached gives 0.
    FrameReader r(d);
    if (!r.seek(at))
        return 0;
    if constexpr (sizeof(T) == 1) {
        quint8 v = 0;
        r.u8(v);
        return T(v);
    } else if constexpr (sizeof(T) == 2) {
        quint16 v = 0;
        r.u16le(v);
        return T(v);
    } else {
        quint32 v = 0;
        r.u32le(v);
        return T(v);
    }
}

// Where an attribute reply keeps its words; validAt -1: always valid.
struct AttrOffsets
{
    // The two attribute replies share ip, mac and selector positions but shift the other words,
    // because the input reply has its valid word at 152, where the output reply has its width.
    int widthAt, heightAt, validAt, rateAt;
};

void decodeAttr(const QByteArray &d, AttrOffsets at, ViAttrNode &a)
{
    readText(d, 24, a.ip);
    readText(d, 88, a.mac);
    a.selector = readNumber<quint32>(d, 20);
    a.width = readNumber<quint32>(d, at.widthAt);
    a.height = readNumber<quint32>(d, at.heightAt);
    a.valid = at.validAt < 0 ? 1 : readNumber<quint32>(d, at.validAt);
    a.rate = readNumber<quint32>(d, at.rateAt);
}

void decodeSearch(const QByteArray &d, SearchNode &n)
{
    // The search reply has a least size of 0 in the table, so any of these fields may be absent. A
    // 150-byte reply, for example, still fills ip from 34, while mac at 286 stays empty.
    // userDefInfo and viaBroadcast are not read from the datagram and keep the zero set here.
    std::memset(&n, 0, sizeof n);
    readText(d, 34, n.ip);
    readText(d, 286, n.mac);
    n.devType = readNumber<qint32>(d, 28);
    n.devModel = readNumber<quint8>(d, 414);
    // The word covers bytes 483 and 484, so 485 bytes are needed before it is read at all.
    n.replyWord483 = d.size() >= 485 ? readNumber<quint16>(d, 483) : 0;
    n.linkSpeed = readNumber<quint8>(d, 415);
    readText(d, 417, n.replyText417);
    readText(d, 226, n.replyText226);
    readText(d, 246, n.replyText246);
    readText(d, 266, n.replyText266);
    readText(d, 98, n.mask);
    readText(d, 162, n.gateway);
    readText(d, 350, n.replyText350);
    n.replyByte32 = readNumber<quint8>(d, 32);
}

} // namespace

QByteArray buildSearch(quint32 secondsSince1970)
{
    QByteArray m = request(Search);
    putU32(m, 20, secondsSince1970);
    putU32(m, 24, 0);
    putU32(m, 28, 0xFFFF);
    putU32(m, 32, 0);
    return m;
}

QByteArray buildQueryVoAttr(const QByteArray &ip, const QByteArray &mac)
{
    return addressedQuery(QueryVoAttr, 2, ip, mac);
}

QByteArray buildQueryViState(const QByteArray &ip, const QByteArray &mac)
{
    return addressedQuery(QueryViState, 1, ip, mac);
}

QByteArray buildSetVoResolution(const QByteArray &ip, const QByteArray &mac, quint32 width, quint32 height,
                                quint32 rate)
{
    // Width, height and rate follow the shared address block, using bytes 152..163 of the 168.
    QByteArray m = addressedQuery(SetVoResolution, 0, ip, mac);
    putU32(m, 152, width);
    putU32(m, 156, height);
    putU32(m, 160, rate);
    return m;
}

QByteArray buildSetUserDefInfo(const QByteArray &ip, const QByteArray &mac, const UserDefInfo &info)
{
    QByteArray m = request(SetUserDefInfo);
    putText(m, 20, 20, ip);
    putText(m, 40, 32, mac);
    // The record's arrays may be full without a NUL, so qstrnlen stops at their size. putText then
    // keeps one byte less than the field: a 64-byte name is sent as at most 63 bytes.
    putText(m, 72, 16, QByteArray(info.extraText, int(qstrnlen(info.extraText, sizeof info.extraText))));
    putText(m, 88, 64, QByteArray(info.name, int(qstrnlen(info.name, sizeof info.name))));
    return m;
}

QByteArray buildSetNetwork(const QByteArray &mac, const QByteArray &newIp, const QByteArray &newMask,
                           const QByteArray &newGateway, const QByteArray &furtherAddress)
{
    QByteArray m = request(SetNetwork);
    // This single byte puts the texts at odd offsets: five 64-byte fields from 21 to 340 of the
    // 345 bytes.
    m[20] = char(0xFF);
    putText(m, 21, 64, newIp);
    // The gateway precedes the mask in the datagram, the reverse of the parameter order.
    putText(m, 85, 64, newGateway);
    putText(m, 149, 64, newMask);
    putText(m, 213, 64, mac);
    putText(m, 277, 64, furtherAddress);
    return m;
}

BoxReply decodeBoxReply(const QByteArray &d)
{
    BoxReply out;
    // The record structs have no default values, so they are cleared here; a refused datagram thus
    // returns kind None with zeroed records.
    std::memset(&out.search, 0, sizeof out.search);
    std::memset(&out.attr, 0, sizeof out.attr);
    std::memset(&out.venc, 0, sizeof out.venc);
    std::memset(&out.viState, 0, sizeof out.viState);
    std::memset(&out.userDef, 0, sizeof out.userDef);
    FrameReader r(d);
    quint32 type = 0;
    if (!r.skip(4) || !r.u32le(type))
        return out;
    const MessageRow *row = findMessage(type);
    // Requests are refused too, so a box message of our own that comes back is not taken for a
    // reply. The size check puts the fixed offsets below inside the datagram, such as byte 160 of
    // a ViStateReply, which needs 161 bytes.
    if (!row || row->request || d.size() < row->size)
        return out;
    switch (type) {
    case SearchReply:
        decodeSearch(d, out.search);
        out.kind = BoxReply::Search;
        break;
    case VoAttrReply:
        // The output record always counts as valid; the input record says.
        decodeAttr(d, {152, 156, -1, 160}, out.attr);
        out.kind = BoxReply::VoAttr;
        break;
    case ViAttrReply:
        decodeAttr(d, {156, 160, 152, 164}, out.attr);
        out.kind = BoxReply::ViAttr;
        break;
    case VencAttrReply:
        // This reply has its rate at 20 and its selector at 24, unlike decodeAttr's layout, and
        // the record's ip and mac stay empty.
        out.venc.selector = readNumber<quint32>(d, 24);
        out.venc.width = readNumber<quint32>(d, 36);
        out.venc.height = readNumber<quint32>(d, 40);
        out.venc.valid = readNumber<quint32>(d, 44);
        out.venc.rate = readNumber<quint32>(d, 20);
        out.kind = BoxReply::VencAttr;
        break;
    case ViStateReply:
        readText(d, 24, out.viState.ip);
        readText(d, 88, out.viState.mac);
        out.viState.chn = readNumber<qint32>(d, 152);
        out.viState.state = readNumber<quint8>(d, 160);
        out.kind = BoxReply::ViState;
        break;
    case UserDefInfoReply: {
        readText(d, 20, out.userDef.ip);
        // The box's field is 32 bytes wide, the record's 32 too.
        readText(d, 40, out.userDef.mac);
        char extra[16];
        readText(d, 72, extra);
        std::memcpy(out.userDef.info.extraText, extra, sizeof extra);
        char name[64];
        readText(d, 88, name);
        std::memcpy(out.userDef.info.name, name, sizeof name);
        out.kind = BoxReply::UserDef;
        break;
    }
    default:
        break;
    }
    return out;
}
