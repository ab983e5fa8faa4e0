#include "link/decode/ReplyDecoder.h"

#include "link/protocol/AudioProcessor.h"
#include "link/state/DeviceState.h"
#include "link/transport/ModuleExchange.h"
#include "link/decode/ReplyPages.h"
#include "link/decode/ReplyFrame.h"


#include <array>

using namespace decode;

namespace {

constexpr quint8 kStart = 0x7B;
constexpr quint8 kAudioStart = 0xB3;
const QByteArray kIdentificationPattern = QByteArray::fromHex("7b7b95");

} // namespace

const ReplyDecoder::Entry ReplyDecoder::kReplies[] = {
    {0x11, "Route table", &ReplyDecoder::routeTableReply},
    {0x20, "Board address", &ReplyDecoder::boardAddress},
    {0x33, "Peripheral IO", &ReplyDecoder::peripheral},
    {0x35, "Device configuration", &ReplyDecoder::deviceConfig},
    {0x44, "Front panel", &ReplyDecoder::frontPanel},
    {0x45, "Input binds", &ReplyDecoder::inputBinds},
    {0x47, "Serial number or name", &ReplyDecoder::serialOrName},
    {0x49, "Switches", &ReplyDecoder::switches},
    {0x7F, "Port information", &ReplyDecoder::portInformation},
    {0x88, "OSD text", &ReplyDecoder::osdText},
    {0x89, "OSD attributes", &ReplyDecoder::osdAttributes},
    {0x8A, "OSD labels", &ReplyDecoder::osdLabels},
    {0x93, "TV wall layout", &ReplyDecoder::wallLayoutReply},
    {0x95, "Identification", &ReplyDecoder::identification},
    {0x96, "Firmware version", &ReplyDecoder::firmwareVersion},
    {0x9A, "Network module settings", &ReplyDecoder::networkModuleSettings},
    {0x9B, "Network module write", &ReplyDecoder::networkModuleWriteAck},
    {0x9C, "Multiview", &ReplyDecoder::multiview},
    {0x9D, "Multiview window position", &ReplyDecoder::multiviewWindow},
    {0x9E, "Multiview window crop", &ReplyDecoder::multiviewWindow},
    {0x9F, "Multiview window layer", &ReplyDecoder::multiviewWindow},
    {0xA0, "Multiview window status", &ReplyDecoder::multiviewWindow},
    {0xA1, "Output mode", &ReplyDecoder::outputModeReply},
    {0xA2, "Multiview audio", &ReplyDecoder::multiviewAudio},
    {0xA3, "Output mode list", &ReplyDecoder::outputModeList},
    {0xA4, "User resolution", &ReplyDecoder::userResolution},
    {0xB0, "Port type", &ReplyDecoder::portType},
    {0xB1, "Port format", &ReplyDecoder::portFormat},
    {0xB8, "EDID chunk", &ReplyDecoder::edidChunk},
    {0xBA, "Output rotation", &ReplyDecoder::outputRotation},
    {0xC2, "Input EDID mode", &ReplyDecoder::inputEdidMode},
    {0xC3, "Preview source", &ReplyDecoder::previewSource},
    {0xFF, "Command failure", &ReplyDecoder::commandFailure},
};
const int ReplyDecoder::kReplyCount = int(sizeof kReplies / sizeof kReplies[0]);

namespace {

// Code -> table row, built once.
const ReplyDecoder::Entry *entryFor(quint8 code)
{
    static const std::array<const ReplyDecoder::Entry *, 256> index = [] {
        std::array<const ReplyDecoder::Entry *, 256> a{};
        for (int i = 0; i < ReplyDecoder::kReplyCount; ++i)
            a[ReplyDecoder::kReplies[i].code] = &ReplyDecoder::kReplies[i];
        return a;
    }();
    return index[code];
}

} // namespace

QString replyName(quint8 code)
{
    if (const ReplyDecoder::Entry *e = entryFor(code))
        return QString::fromLatin1(e->name);
    return QStringLiteral("Unknown (0x%1)").arg(QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

ReplyDecoder::ReplyDecoder(const ReplyPages &pages, DecoderTimings timings, QObject *parent)
    : QObject(parent), pages_(pages), edid_(pages_), config_(pages_, timings.configReadIdleMs),
      multiPanel_(pages_, timings.multiPanelReadWaitMs)
{
}

ReplyDecoder::~ReplyDecoder() = default;

void ReplyDecoder::setPages(const ReplyPages &pages) { pages_ = pages; }

bool ReplyDecoder::isOutstanding(quint8 command) const
{
    const int slot = actionSlot(command);
    return slot >= 0 && !outstanding_[slot].isEmpty();
}

// ---- sent commands, time-outs, link state ------------------------------------

void ReplyDecoder::commandSent(const QByteArray &frame)
{
    if (frame.size() < 4 || quint8(frame.at(0)) != kStart || quint8(frame.at(1)) != kStart)
        return;
    const quint8 cmd = quint8(frame.at(2));
    const int slot = actionSlot(cmd);
    if (slot >= 0) {
        outstanding_[slot] = frame;
        return;
    }
    if (cmd == 0x35)
        config_.onSent(frame);
    else if (cmd == 0xA4)
        multiPanel_.onSent(frame);
}

TimeoutOutcome ReplyDecoder::commandTimedOut(const QByteArray &frame)
{
    // What the decoder was waiting for.
    if (frame.size() >= 3 && quint8(frame.at(0)) == kStart) {
        const quint8 cmd = quint8(frame.at(2));
        const int slot = actionSlot(cmd);
        if (slot >= 0)
            outstanding_[slot].clear();
        else if (cmd == 0x35)
            config_.onLinkDown();
        else if (cmd == 0xA4)
            multiPanel_.onTimeout();
    }
    if (!frame.isEmpty() && quint8(frame.at(0)) == 0xFF)
        networkModuleCommandTimedOut(frame); // no answer is awaited any more

    // What the operator is told.
    TimeoutOutcome outcome;
    if (frame.startsWith(kIdentificationPattern)) {
        pages_.toConnection().setLinkStatusIcon(false);
        pages_.toConnection().clickActiveConnectButton();
        outcome.message = DeviceMessage::ReadDeviceFailed;
        outcome.linkDropped = true;
        return outcome;
    }
    outcome.message = DeviceMessage::CommunicationFailed;
    if (frame.size() < 4) {
        edid_.onLinkDown();
        return outcome;
    }
    const quint8 command = quint8(frame.at(2));
    if (command == 0x20) {
        pages_.toSystem().systemBoardAddressStatus(false);
        pages_.toSystem().systemAdminMessage(DeviceMessage::BoardAddressFailed);
    } else if (command == 0x35 && frame.size() > 5) {
        outcome.linkDropped = config_.onTimeout(frame);
        outcome.message = DeviceMessage::None; // the administrator dialog reports it
    } else if (command == 0x8A && frame.size() > 4) {
        pages_.toSystem().systemOsdSyncStatus(quint8(frame.at(4)), false);
    } else if (command == 0xB8) {
        edid_.onTimeout(frame);
    }
    return outcome;
}

void ReplyDecoder::linkDown()
{
    for (QByteArray &o : outstanding_)
        o.clear();
    edid_.onLinkDown();
    config_.onLinkDown();
    multiPanel_.onLinkDown();
}

// ---- entry and dispatch --------------------------------------------------------

void ReplyDecoder::decodeDeviceReply(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const quint8 first = quint8(bytes.at(0));
    if (first == kAudioStart) {
        decodeAudio(bytes);
        return;
    }
    if (first != kStart || bytes.size() < 4)
        return;
    FrameReader head(bytes);
    quint8 cmd = 0, len8 = 0;
    head.seek(2);
    head.u8(cmd);
    int len = 0, payloadStart = 4;
    if (cmd == 0x88) {
        quint16 len16 = 0;
        if (!head.u16be(len16))
            return;
        len = len16;
        payloadStart = 5;
    } else {
        head.u8(len8);
        len = len8;
    }
    // The payload LEN announces must be there; a frame cut short is dropped.
    if (payloadStart + len > bytes.size())
        return;
    if (const Entry *e = entryFor(cmd))
        (this->*(e->handler))(ReplyFrame(bytes, cmd, len, payloadStart));
}

void ReplyDecoder::decodeModuleReply(const QByteArray &datagram)
{
    const NetworkModuleReply r = decodeNetworkModuleDatagram(datagram);
    switch (r.kind) {
    case NetworkModuleReply::Kind::None: break;
    case NetworkModuleReply::Kind::FoundDevice:
        // Both pages that list modules.
        pages_.toConnection().connectionAddFoundDevice(r.found.name, r.found.ip, r.found.mac, r.found.version);
        pages_.toSystem().systemAddFoundDevice(r.found.name, r.found.ip, r.found.mac, r.found.version);
        break;
    case NetworkModuleReply::Kind::ShowConfig:
        pages_.toConnection().connectionShowModuleConfig(networkModuleConfig);
        pages_.toSystem().systemShowModuleConfig(networkModuleConfig);
        break;
    case NetworkModuleReply::Kind::Ack: pages_.toSystem().showNetworkModuleAck(r.command, r.ok); break;
    case NetworkModuleReply::Kind::SendQueued: pages_.toMain().unifyUpdateEmit(); break;
    }
}

void ReplyDecoder::decodeAudio(const QByteArray &frame)
{
    const AudioDecodeResult r = decodeAudioProcessorFrame(reinterpret_cast<const quint8 *>(frame.constData()),
                                                          frame.size(), deviceState.audioCard);
    if (r.line != AudioSyncLine::None)
        pages_.toConnection().audioSyncEvent(r.line);
    if (r.refresh == AudioRefresh::ReadAllAudio)
        pages_.toAudio().readAllAudio();
    else if (r.refresh != AudioRefresh::None)
        pages_.toAudio().audioRefresh(r.refresh, r.a, r.b);
}
