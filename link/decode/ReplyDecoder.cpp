/*
 * Checks the framing of received frames, looks up the handler for the reply code in one table and
 * calls it with the payload bounds. Sent frames go through commandSent, which keeps action
 * commands in outstanding_ and lets the configuration and resolution exchanges follow their own
 * requests. A frame must therefore be reported as sent before its reply is decoded, or an action
 * reply is ignored. Time-outs and a lost link clear that waiting state again. Audio frames and
 * module datagrams have their own decoding functions, whose results become page calls here.
 */
#include "link/decode/ReplyDecoder.h"
#include "link/state/write/DeviceRecord.h"

#include "link/protocol/AudioProcessor.h"
#include "link/protocol/SwitcherCommands.h"
#include "link/state/DeviceState.h"
#include "link/transport/ModuleExchange.h"
#include "link/decode/ReplyPages.h"
#include "link/decode/ReplyFrame.h"


#include <array>

using namespace decode;

namespace {

constexpr quint8 kStart = 0x7B;
constexpr quint8 kAudioStart = 0xB3;
// commandTimedOut compares only this three-byte prefix, so the length and payload of an
// identification command play no part in recognising it.
const QByteArray kIdentificationPattern = QByteArray(2, char(kStart)) + char(Cmd::IdentifyDevice);

} // namespace

// Row order does not affect lookup, because entryFor indexes by code; if a code were listed twice,
// the later row would win. Codes may share a handler, since decodeDeviceReply puts the code into
// the ReplyFrame.
const ReplyDecoder::Entry ReplyDecoder::kReplies[] = {
    {Cmd::RouteTable, &ReplyDecoder::routeTableReply},
    {Cmd::BoardAddressAdjust, &ReplyDecoder::boardAddress},
    {Cmd::PeripheralPort, &ReplyDecoder::peripheral},
    {Cmd::DeviceConfig, &ReplyDecoder::deviceConfig},
    {Cmd::FrontPanelDisplay, &ReplyDecoder::frontPanel},
    {Cmd::InputBinds, &ReplyDecoder::inputBinds},
    {Cmd::DeviceNameRecord, &ReplyDecoder::serialOrName},
    {Cmd::Switches, &ReplyDecoder::switches},
    {Cmd::PortInfo, &ReplyDecoder::portInformation},
    {Cmd::OsdText, &ReplyDecoder::osdText},
    {Cmd::OsdAttributes, &ReplyDecoder::osdAttributes},
    {Cmd::OsdLabels, &ReplyDecoder::osdLabels},
    {Cmd::TvWall, &ReplyDecoder::wallLayoutReply},
    {Cmd::IdentifyDevice, &ReplyDecoder::identification},
    {Cmd::FirmwareVersion, &ReplyDecoder::firmwareVersion},
    {Cmd::NetworkModuleOverUart, &ReplyDecoder::networkModuleSettings},
    {Cmd::NetworkModuleAddress, &ReplyDecoder::networkModuleWriteAck},
    {Cmd::Multiview, &ReplyDecoder::multiview},
    {Cmd::MultiviewGeometry, &ReplyDecoder::multiviewWindow},
    {Cmd::MultiviewCrop, &ReplyDecoder::multiviewWindow},
    {Cmd::MultiviewLayer, &ReplyDecoder::multiviewWindow},
    {Cmd::MultiviewStatus, &ReplyDecoder::multiviewWindow},
    {Cmd::OutputMode, &ReplyDecoder::outputModeReply},
    {Cmd::MultiviewAudio, &ReplyDecoder::multiviewAudio},
    {Cmd::OutputModeList, &ReplyDecoder::outputModeList},
    {Cmd::OutputResolution, &ReplyDecoder::userResolution},
    {Cmd::PortType, &ReplyDecoder::portType},
    {Cmd::OutputFormat, &ReplyDecoder::portFormat},
    {Cmd::EdidChunk, &ReplyDecoder::edidChunk},
    {Cmd::OutputRotate, &ReplyDecoder::outputRotation},
    {Cmd::InputEdidMode, &ReplyDecoder::inputEdidMode},
    {Cmd::PreviewSource, &ReplyDecoder::previewSource},
    {Cmd::CommandFailure, &ReplyDecoder::commandFailure},
};
const int ReplyDecoder::kReplyCount = int(sizeof kReplies / sizeof kReplies[0]);

namespace {

// Code -> table row, built once.
const ReplyDecoder::Entry *entryFor(quint8 code)
{
    // Filled on the first call. The 256 slots cover every quint8 value, so the lookup needs no
    // range check, and codes without a row stay null, which callers must test.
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
    if (entryFor(code))
        return QString::fromLatin1(switcherCodeName(code));
    // Padding keeps two digits: code 10 becomes "a", then "A", then "0A", giving "Unknown (0x0A)".
    return QStringLiteral("Unknown (0x%1)").arg(QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

// The exchanges are built from the member pages_, not from the argument. That works because pages_
// is declared before them in the class and so is constructed first.
ReplyDecoder::ReplyDecoder(const ReplyPages &pages, DecoderTimings timings, QObject *parent)
    : QObject(parent), pages_(pages), edid_(pages_), config_(pages_, timings.configReadIdleMs),
      multiPanel_(pages_, timings.multiPanelReadWaitMs)
{
}

ReplyDecoder::~ReplyDecoder() = default;

void ReplyDecoder::setPages(const ReplyPages &pages) { pages_ = pages; }

bool ReplyDecoder::isOutstanding(quint8 command) const
{
    // A negative slot means the command is not an action command; it is then reported as not
    // outstanding, even while an exchange is waiting for it.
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
        // One frame is kept per action command, so sending the same command again replaces the
        // earlier frame.
        outstanding_[slot] = frame;
        return;
    }
    if (cmd == Cmd::DeviceConfig)
        config_.onSent(frame);
    else if (cmd == Cmd::OutputResolution)
        multiPanel_.onSent(frame);
}

// Works in two stages: first the waiting state for the frame is dropped, so a late answer no
// longer triggers an action, then the pages are told and the outcome is built.
TimeoutOutcome ReplyDecoder::commandTimedOut(const QByteArray &frame)
{
    // What the decoder was waiting for.
    if (frame.size() >= 3 && quint8(frame.at(0)) == kStart) {
        const quint8 cmd = quint8(frame.at(2));
        const int slot = actionSlot(cmd);
        if (slot >= 0)
            outstanding_[slot].clear();
        else if (cmd == Cmd::DeviceConfig)
            config_.onLinkDown();
        else if (cmd == Cmd::OutputResolution)
            multiPanel_.onTimeout();
    }
    if (!frame.isEmpty() && quint8(frame.at(0)) == ModuleFrame::kStart)
        networkModuleCommandTimedOut(frame); // no answer is awaited any more

    // What the operator is told.
    TimeoutOutcome outcome;
    // Without an identification answer the connection is given up, so this returns early with its
    // own message instead of the general communication failure.
    if (frame.startsWith(kIdentificationPattern)) {
        pages_.toConnection().setLinkStatusIcon(false);
        pages_.toConnection().clickActiveConnectButton();
        outcome.message = DeviceMessage::ReadDeviceFailed;
        outcome.linkDropped = true;
        return outcome;
    }
    outcome.message = DeviceMessage::CommunicationFailed;
    // A frame this short, or an empty one, names no complete command; only the EDID transfer is
    // ended.
    if (frame.size() < 4) {
        edid_.onLinkDown();
        return outcome;
    }
    const quint8 command = quint8(frame.at(2));
    if (command == Cmd::BoardAddressAdjust) {
        pages_.toSystem().systemBoardAddressStatus(false);
        pages_.toSystem().systemAdminMessage(DeviceMessage::BoardAddressFailed);
    } else if (command == Cmd::DeviceConfig && frame.size() > 5) {
        // The transfer itself decides whether the link was dropped. A configuration frame of five
        // bytes or fewer does not get here and keeps the general message.
        outcome.linkDropped = config_.onTimeout(frame);
        outcome.message = DeviceMessage::None; // the administrator dialog reports it
    } else if (command == Cmd::OsdLabels && frame.size() > 4) {
        pages_.toSystem().systemOsdSyncStatus(quint8(frame.at(4)), false);
    } else if (command == Cmd::EdidChunk) {
        edid_.onTimeout(frame);
    }
    return outcome;
}

void ReplyDecoder::linkDown()
{
    // Frames left here would let a reply on the next connection pass as the answer to a command
    // from the old one.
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
    // Audio frames have their own layout, so they must branch off before the switcher length
    // checks below.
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
    // The reader now stands at byte 3. OSD text has a two-byte length there, high byte first,
    // which moves its payload to byte 5: 01 2C announces 300 bytes, so the frame needs at least
    // 305. Other commands have a one-byte length and a payload from byte 4.
    if (cmd == Cmd::OsdText) {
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
    // A code without a table row is dropped silently.
    if (const Entry *e = entryFor(cmd))
        (this->*(e->handler))(ReplyFrame(bytes, cmd, len, payloadStart));
}

void ReplyDecoder::decodeModuleReply(const QByteArray &datagram)
{
    const NetworkModuleReply r = decodeNetworkModuleDatagram(datagram);
    switch (r.kind) {
    case NetworkModuleReply::Kind::None: break;
    case NetworkModuleReply::Kind::FoundDevice:
        pages_.toModule().moduleFound(r.found);
        break;
    case NetworkModuleReply::Kind::ShowConfig: pages_.toModule().moduleConfigRead(r.config); break;
    case NetworkModuleReply::Kind::Ack: pages_.toSystem().showNetworkModuleAck(r.command, r.ok); break;
    case NetworkModuleReply::Kind::SendQueued: break; // queueing woke the link
    }
}

void ReplyDecoder::decodeAudio(const QByteArray &frame)
{
    const AudioDecodeResult r = decodeAudioProcessorFrame(reinterpret_cast<const quint8 *>(frame.constData()),
                                                          frame.size(), record::deviceState.audioCard);
    // The two parts of the result are independent: one frame can add a line to the synchronisation
    // log and also refresh the audio page.
    if (r.line != AudioSyncLine::None)
        pages_.toConnection().audioSyncEvent(r.line);
    if (r.refresh == AudioRefresh::ReadAllAudio)
        pages_.toAudio().readAllAudio();
    else if (r.refresh != AudioRefresh::None)
        pages_.toAudio().audioRefresh(r.refresh, r.a, r.b);
}
