/*
 * Turns received frames into changes of the shared device state and calls on the pages.
 * decodeReceivedFrame finds the window's decoder, decodeDeviceReply measures the frame, and
 * dispatch picks a handler by command byte; a typical handler checks LEN and port, stores the
 * values, then refreshes a page. Sent commands and time-outs are reported here too, because some
 * answers count only while their command is outstanding. Longer transfers advance from their own
 * answers: an EDID acknowledgement, for instance, queues the next chunk. Two single-shot timers
 * end a configuration read or a multi-panel batch that stalls.
 */
#include "link/ReplyDecoder.h"

#include "core/Conversions.h"
#include "core/UiTexts.h"
#include "link/protocol/AudioProcessor.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/protocol/NetworkModule.h"
#include "link/ReplyTargets.h"
#include "link/protocol/SwitcherCommands.h"

#include <QHash>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstring>

using Osd = ReplyTargets::OsdRefresh;
using Mv = ReplyTargets::MultiviewRefresh;

namespace {

constexpr quint8 kStart = 0x7B;
constexpr quint8 kAudioStart = 0xB3;
constexpr quint8 kReadAnswer = 0x80; // sub-code bit 7: the answer to a read
constexpr quint8 kInputSide = 0x40;  // sub-code bit 6: the input side
constexpr quint32 kPorts = DeviceLimits::kPorts;

// The three commands whose answer makes the program act (a message, a
// disconnect), in the order of ReplyDecoder::outstanding_.
constexpr quint8 kActionCommands[] = {0x20, 0x8A, 0x9B};

// Gives the command's index in outstanding_, 1 for 0x8A, or -1 for a command outside the three. A
// caller holding an arbitrary command must test the sign before it indexes.
int actionSlot(quint8 cmd)
{
    for (int i = 0; i < 3; ++i) {
        if (kActionCommands[i] == cmd)
            return i;
    }
    return -1;
}

// Ports count from 0 in frames and tables but from 1 in text, so port 0 reads "1".
QString portText(quint32 port) { return QString::number(port + 1); }

QString sideWord(bool output) { return output ? S_OutPut : S_Input; }

} // namespace

// One received frame with every read bounded by the payload the frame really
// holds: bytes [payloadStart, payloadEnd). The accessors are only used after a
// covers() check; outside the payload they give 0 rather than read further.
struct ReplyDecoder::Frame
{
    const quint8 *p = nullptr;
    int size = 0;
    quint8 cmd = 0;
    int len = 0;          // LEN (two bytes for 0x88)
    // The payload follows two start bytes, the command and LEN; the second LEN byte of 0x88 moves
    // it to 5.
    int payloadStart = 4;

    int payloadEnd() const { return payloadStart + len; }
    // The payload holds frame byte `last` (and everything before it).
    bool covers(int last) const { return last >= payloadStart && last < payloadEnd(); }
    // LEN is at least n.
    bool lenAtLeast(int n) const { return len >= n; }
    quint8 u8(int i) const { return i >= 0 && i < payloadEnd() ? p[i] : 0; }
    // High byte first: 0x07 and 0x80 give 1920.
    quint32 u16(int i) const { return quint32(u8(i)) << 8 | u8(i + 1); }
    // Only meaningful where byte 5 is a sub-code; in 0x88 it is the port and in 0xC3 the high half
    // of a source number.
    quint8 sub() const { return u8(5); }
    bool readAnswer() const { return sub() & kReadAnswer; }
    bool inputSide() const { return sub() & kInputSide; }
};

// Both timers are children of the decoder and go with it. Neither runs yet: deviceConfig starts
// the first after a read packet that is not the last, commandSent starts the second when a
// multi-panel read goes out.
ReplyDecoder::ReplyDecoder(ReplyTargets &targets, QObject *parent) : QObject(parent), targets_(targets)
{
    configIdleTimer_ = new QTimer(this);
    configIdleTimer_->setSingleShot(true);
    configIdleTimer_->setInterval(kConfigReadIdleMs);
    connect(configIdleTimer_, &QTimer::timeout, this, &ReplyDecoder::configReadIdle);
    multiPanelTimer_ = new QTimer(this);
    multiPanelTimer_->setSingleShot(true);
    multiPanelTimer_->setInterval(kMultiPanelReadWaitMs);
    connect(multiPanelTimer_, &QTimer::timeout, this, &ReplyDecoder::multiPanelReadLate);
}

ReplyDecoder::~ReplyDecoder() = default;

void ReplyDecoder::setConfigReadIdleMs(int ms) { configIdleTimer_->setInterval(ms); }
void ReplyDecoder::setMultiPanelReadWaitMs(int ms) { multiPanelTimer_->setInterval(ms); }

// Commands outside kActionCommands are not tracked, so for them the answer is false even just
// after sending.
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
        // The whole frame is kept, not just a flag, because networkModuleWriteAck compares the
        // answer with its bytes. Sending the same command again replaces the earlier frame, so a
        // single answer settles both.
        outstanding_[slot] = frame;
        return;
    }
    const quint8 sub = frame.size() > 5 ? quint8(frame.at(5)) : 0;
    if (cmd == 0x35 && frame.size() > 5) {
        // A new read, or the first packet of a new import: whatever an earlier
        // transfer left behind does not continue it.
        const bool firstWritePacket = frame.size() > 9 && frame.at(8) == 0 && frame.at(9) == 0;
        // Bytes 8 and 9 are the packet index that deviceConfig also reads. Later packets of a
        // running import must leave the flag set, or their acknowledgements would be judged out of
        // sequence and fail the transfer.
        if ((sub & kReadAnswer) || firstWritePacket) {
            configTransferStarted_ = false;
            configIdleTimer_->stop();
        }
    } else if (cmd == 0xA4 && (sub & kReadAnswer) && multiPanelBusy && !multiPanelTimer_->isActive()) {
        // A running timer is not restarted, so reads sent together share the first one's deadline.
        // userResolution stops it on a counted answer, and the next read sent starts it afresh.
        multiPanelTimer_->start();
    }
}

// Forgets what the lost command was waiting for, so a late answer to one of the three action
// commands brings up no message. A multi-panel batch is given up as a whole, since it completes
// only once the expected number of outputs has answered.
void ReplyDecoder::commandTimedOut(const QByteArray &frame)
{
    if (frame.size() < 3 || quint8(frame.at(0)) != kStart)
        return;
    const quint8 cmd = quint8(frame.at(2));
    const int slot = actionSlot(cmd);
    if (slot >= 0)
        outstanding_[slot].clear();
    else if (cmd == 0x35) {
        configTransferStarted_ = false;
        configIdleTimer_->stop();
    } else if (cmd == 0xA4 && multiPanelBusy)
        endMultiPanelBatch();
}

// Clears what the decoder remembers of this connection; otherwise an answer on the next one could
// be matched with a command sent before the break.
void ReplyDecoder::linkDown()
{
    for (QByteArray &o : outstanding_)
        o.clear();
    configTransferStarted_ = false;
    configIdleTimer_->stop();
    multiPanelCounted_.reset();
    multiPanelTimer_->stop();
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
    Frame f;
    f.p = reinterpret_cast<const quint8 *>(bytes.constData());
    f.size = bytes.size();
    f.cmd = f.p[2];
    if (f.cmd == 0x88) {
        if (f.size < 5)
            return;
        // Bytes 0x01 and 0x2C give a LEN of 300; the payload is then frame bytes 5 to 304, and the
        // frame must hold at least 305 bytes.
        f.len = int(f.p[3]) << 8 | f.p[4];
        f.payloadStart = 5;
    } else {
        f.len = f.p[3];
    }
    // The payload LEN announces must be there; a frame cut short is dropped.
    if (f.payloadEnd() > f.size)
        return;
    dispatch(f);
}

void ReplyDecoder::decodeAudio(const QByteArray &frame)
{
    // The result carries a status line and a refresh that are independent of each other: either,
    // both or neither may be set. ReadAllAudio asks for the audio state to be read again instead
    // of passing r.a and r.b on for a redraw.
    const AudioDecodeResult r = decodeAudioProcessorFrame(reinterpret_cast<const quint8 *>(frame.constData()),
                                                          frame.size(), deviceState.audioCard);
    if (r.line != AudioSyncLine::None)
        targets_.appendStatusLine(audioSyncLineText(r.line));
    if (r.refresh == AudioRefresh::ReadAllAudio)
        targets_.audioReadAll();
    else if (r.refresh != AudioRefresh::None)
        targets_.audioRefresh(r.refresh, r.a, r.b);
}

// The announced payload is known to be present here, but not that it is long enough for the
// command: each handler checks its own minimum. Codes without a case are ignored.
void ReplyDecoder::dispatch(const Frame &f)
{
    switch (f.cmd) {
    case 0x11: routeTableReply(f); break;
    case 0x20: boardAddress(f); break;
    case 0x33: peripheral(f); break;
    case 0x35: deviceConfig(f); break;
    case 0x44: frontPanel(f); break;
    case 0x45: inputBinds(f); break;
    case 0x47: serialOrName(f); break;
    case 0x49: switches(f); break;
    case 0x7F: portInformation(f); break;
    case 0x88: osdText(f); break;
    case 0x89: osdAttributes(f); break;
    case 0x8A: osdLabels(f); break;
    case 0x93: wallLayoutReply(f); break;
    case 0x95: identification(f); break;
    case 0x96: firmwareVersion(f); break;
    case 0x9A: networkModuleSettings(f); break;
    case 0x9B: networkModuleWriteAck(f); break;
    case 0x9C: multiview(f); break;
    case 0x9D:
    case 0x9E:
    case 0x9F:
    case 0xA0: multiviewWindow(f); break;
    case 0xA1: outputModeReply(f); break;
    case 0xA2: multiviewAudio(f); break;
    case 0xA3: outputModeList(f); break;
    case 0xA4: userResolution(f); break;
    case 0xB0: portType(f); break;
    case 0xB1: portFormat(f); break;
    case 0xB8: edidChunk(f); break;
    case 0xBA: outputRotation(f); break;
    case 0xC2: inputEdidMode(f); break;
    case 0xC3: previewSource(f); break;
    case 0xFF: commandFailure(f); break;
    default: break;
    }
}

// ---- identification and administration ---------------------------------------

void ReplyDecoder::identification(const Frame &f)
{
    // Only the first identification answer of a connection is looked at; the
    // later ones answer a language switch or a product-scale write.
    if (deviceIdentified)
        return;
    // Set before the answer is judged, so a refused answer also uses up the one look per
    // connection.
    deviceIdentified = 1;
    // A non-zero first payload byte ends the matter silently, while an empty payload goes on to
    // the length check and is reported as a machine that does not match.
    if (f.covers(4) && f.u8(4) != 0)
        return;
    // Fourteen bytes reach frame byte 17, just enough for four group counts at 14 to 17 when no
    // group has entries.
    if (!f.lenAtLeast(14)) {
        targets_.setLinkStatusIcon(false);
        targets_.clickActiveConnectButton();
        targets_.showDeviceMessage(SMSG_MachineNotMatch);
        return;
    }

    // Four card groups, each a count and that many 4-byte entries, one after
    // the other. A group that runs past the payload ends the layout: it and
    // the groups after it count as no cards.
    int at = 14;
    quint32 cardCounts[2] = {0, 0};
    quint8 expandInput = 0, expandFeed = 0, in7Feed = 0;
    // Only the first two groups are used. With one card in the first, its count is at byte 14, its
    // entry at 15 to 18, and the second group's count at 19.
    for (int group = 0; group < 2; ++group) {
        if (!f.covers(at))
            break;
        const int count = f.u8(at);
        if (count > 0 && !f.covers(at + 4 * count))
            break;
        // Each entry overwrites the one before, so the last of a group supplies the numbers. This
        // goes with the card counts being capped at 1 below.
        for (int e = 0; e < count; ++e) {
            const int entry = at + 1 + 4 * e;
            if (group == 0) {
                expandInput = f.u8(entry + 1);
                expandFeed = f.u8(entry + 2);
            } else {
                in7Feed = f.u8(entry + 2);
            }
        }
        cardCounts[group] = quint32(count);
        at += 1 + 4 * count;
    }

    setDeviceCounts(f.u8(6), f.u8(5), f.u8(8), f.u8(7), f.u8(9));
    for (int i = 0; i < 4; ++i)
        deviceState.deviceCapabilities[i] = f.u8(10 + i);
    // The byte works the other way round: 0 means OSD is supported.
    deviceState.osdSupported = f.u8(10) == 0 ? 1 : 0;
    deviceState.expandInputCount = std::min<quint32>(cardCounts[0], 1);
    deviceState.audioProcessorCount = std::min<quint32>(cardCounts[1], 1);
    if (cardCounts[0] > 0) {
        deviceState.expandInputCard.inputNumber = expandInput;
        deviceState.expandInputCard.feedOutputPort = expandFeed;
    }
    if (cardCounts[1] > 0)
        deviceState.audioCard.in7FeedOutputPort = in7Feed;
    // The expand-input card streams over the network only.
    if (activeTransport.load() == 1) {
        // The zero count also keeps the preview fill and the preview source request further down
        // from running.
        deviceState.expandInputCard.inputNumber = 0;
        deviceState.expandInputCard.feedOutputPort = 0;
        deviceState.expandInputCount = 0;
    }

    targets_.setLinkStatusIcon(true);
    targets_.updateOptionalTabs();
    // With synchronisation stopped, the counts, the link icon and the optional tabs are up to
    // date, but no page is rebuilt and no read is queued from here.
    if (stopSyncRequested)
        return;

    // Rebuild every page for the new counts, then let each read its state;
    // the device answers in this order, one command at a time.
    targets_.matrixRebuild();
    targets_.signalRebuildRows();
    targets_.wallFillCombos();
    targets_.osdResetPage();
    if (deviceState.expandInputCount == 1)
        targets_.previewFillSources();
    targets_.matrixRequestRouteTable();
    targets_.signalReadAllPorts();
    targets_.wallRequestTvWall();
    targets_.peripheralReadAllIoStates();
    if (deviceState.audioProcessorCount == 1) {
        targets_.audioReadMatrix();
        targets_.audioReadAll();
    }
    if (deviceState.expandInputCount == 1)
        targets_.previewRequestSource();
}

void ReplyDecoder::firmwareVersion(const Frame &f)
{
    if (!f.lenAtLeast(2))
        return;
    // An unlisted board code keeps 255 and is still reported. Codes and kinds differ in order:
    // code 4 becomes kind 2, while code 2 becomes kind 3.
    quint32 kind = 255;
    switch (f.u8(5) & 0x0F) {
    case 0: kind = 0; break; // Main
    case 1: kind = 1; break; // KeyBoard
    case 4: kind = 2; break; // Input
    case 2: kind = 3; break; // Output
    case 5: kind = 4; break; // Control
    default: break;
    }
    // The first two payload bytes are the address and the board code, the rest is BCD date and
    // time: LEN 9 leaves seven bytes for it.
    const QString text = formatBcdDateTime(f.p + 6, f.len - 2);
    targets_.systemShowFirmwareVersion(f.u8(4), kind, text);
}

// An answer nobody is waiting for is dropped, so it cannot raise a message box. The wait is
// cleared before the result is shown, and an empty payload counts as failure.
void ReplyDecoder::boardAddress(const Frame &f)
{
    const int slot = actionSlot(0x20);
    if (outstanding_[slot].isEmpty())
        return;
    outstanding_[slot].clear();
    const bool ok = f.lenAtLeast(1) && f.u8(4) == 1;
    targets_.systemBoardAddressStatus(false);
    targets_.systemAdminMessage(ok ? SMSG_BoardAddrAdjustSuccess : SMSG_BoardAddrAdjustFail);
}

void ReplyDecoder::frontPanel(const Frame &f)
{
    // Accepts only a read answer whose low six bits are 1. The 44 payload bytes reach frame byte
    // 47, which covers both 20-byte texts, at 6 to 25 and at 27 to 46.
    if (!f.lenAtLeast(44) || !(f.u8(5) & 0x80) || (f.u8(5) & 0x3F) != 1)
        return;
    targets_.systemFrontPanel(cStringToText(f.p + 6, 20), cStringToText(f.p + 27, 20));
}

void ReplyDecoder::serialOrName(const Frame &f)
{
    // Forty-two payload bytes end at frame byte 45, exactly where the 40-byte text that starts at
    // byte 6 ends.
    if (!f.lenAtLeast(42) || !(f.u8(5) & 0x80))
        return;
    const QString text = cStringToText(f.p + 6, 40);
    switch (f.u8(5) & 0x0F) {
    case 0: targets_.systemSerialNumber(text); break;
    case 1: targets_.systemDeviceName(text); break;
    default: break;
    }
}

void ReplyDecoder::networkModuleSettings(const Frame &f)
{
    // Tagged fields: a tag byte of 0x19 or less, then text bytes above 0x19 up
    // to the next tag or the end. Text before the first tag is skipped.
    QString version, mac, name, ip, mask, gateway;
    // Stays true when the answer has no field with tag 2; once there is one, only the exact word
    // STATIC keeps it so.
    bool isStatic = true;
    const int end = f.payloadEnd();
    int i = f.payloadStart;
    while (i < end && f.p[i] > 0x19)
        ++i;
    // Each pass begins on a tag and j starts one past it, so the loop moves on even when a field
    // is empty. If a tag comes twice, the later value normally replaces the earlier.
    while (i < end) {
        const quint8 tag = f.p[i];
        int j = i + 1;
        while (j < end && f.p[j] > 0x19)
            ++j;
        const QString value = latin1ToText(f.p + i + 1, j - i - 1);
        switch (tag) {
        case 0: version = value; break;
        case 1:
            // The first twelve characters are paired up: "ABCDEFGHIJKL" becomes
            // "AB:CD:EF:GH:IJ:KL". A shorter value leaves mac as it was.
            if (value.size() >= 12) {
                QStringList pairs;
                for (int k = 0; k < 12; k += 2)
                    pairs << value.mid(k, 2);
                mac = pairs.join(QLatin1Char(':'));
            }
            break;
        case 2: {
            // mode,ip,mask,gateway; the gateway is the rest of the field.
            const int c1 = value.indexOf(QLatin1Char(','));
            // A missing comma gives -1 and makes the later ones -1 too, which leaves the parts
            // behind it empty. "STATIC,a,b" has commas at 6 and 8: ip is "a", mask is "b" and the
            // gateway is empty.
            const int c2 = c1 < 0 ? -1 : value.indexOf(QLatin1Char(','), c1 + 1);
            const int c3 = c2 < 0 ? -1 : value.indexOf(QLatin1Char(','), c2 + 1);
            const QString mode = c1 < 0 ? value : value.left(c1);
            ip = c1 < 0 ? QString() : value.mid(c1 + 1, c2 < 0 ? -1 : c2 - c1 - 1);
            mask = c2 < 0 ? QString() : value.mid(c2 + 1, c3 < 0 ? -1 : c3 - c2 - 1);
            gateway = c3 < 0 ? QString() : value.mid(c3 + 1);
            isStatic = mode == QLatin1String("STATIC");
            break;
        }
        case 8: name = value; break;
        default: break;
        }
        i = j;
    }
    targets_.connectionAddFoundDevice(name, ip, mac, version);
    targets_.systemAddFoundDevice(name, ip, mac, version);
    targets_.systemShowUartIpConfig(isStatic ? 1 : 0, ip, mask, gateway);
}

void ReplyDecoder::networkModuleWriteAck(const Frame &f)
{
    const int slot = actionSlot(0x9B);
    const QByteArray sent = outstanding_[slot];
    if (sent.size() < 4)
        return;
    // The module repeats the written command: start bytes, code, LEN and the
    // payload up to the last four bytes, as the command's reply prefix says.
    const int prefix = quint8(sent.at(3));
    if (prefix < 4 || prefix > sent.size() || prefix > f.size || std::memcmp(f.p, sent.constData(), size_t(prefix)) != 0)
        return;
    outstanding_[slot].clear();
    targets_.systemShowUartWriteResult(true);
}

// ---- routing, ports, signal ------------------------------------------------------

void ReplyDecoder::routeTableReply(const Frame &f)
{
    // A longer answer is cut to the table size; after a shorter one the remaining outputs keep
    // their old route. Each byte goes to both tables, so the wall page and the matrix page agree
    // on an output's input.
    const int n = std::min<int>(f.len, int(kPorts));
    for (int i = 0; i < n; ++i) {
        ::routeTable[i] = f.u8(4 + i);
        ::wallLayout.wallCells[i].routedInput = f.u8(4 + i);
    }
    targets_.matrixRefreshPage(true, true);
    targets_.matrixRefreshExpandInputRow(true);
    if (deviceState.audioProcessorCount == 1)
        targets_.audioSyncIn7Source();
    targets_.appendStatusLine(QStringLiteral("%1 %2 %3.").arg(S_Sync, Ui_Matrix_AppName, S_Message));
}

void ReplyDecoder::portInformation(const Frame &f)
{
    if (!f.lenAtLeast(22) || !f.readAnswer())
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    // The two sides lay out their fields differently: the signal width is at byte 11 for an input
    // and at byte 10 for an output, so the branches cannot share offsets.
    if (f.inputSide()) {
        InputPortState &s = deviceState.inputPortStates[port];
        s.boardKind = f.u8(6);
        s.inputType = f.u8(8);
        s.audioSelect = f.u8(10);
        s.signalWidth = f.u16(11);
        s.signalHeight = f.u16(13);
        // The flag is inverted on arrival: 0 in the frame means interlaced and is stored as 1.
        s.signalInterlaced = f.u8(15) == 0 ? 1 : 0;
        s.signalRate = f.u8(16);
        s.secondWidth = f.u16(17);
        s.secondHeight = f.u16(19);
        s.secondInterlaced = f.u8(21) == 0 ? 1 : 0;
        s.secondRate = f.u8(22);
        targets_.signalRefreshPortRow(true, port);
        targets_.appendStatusLine(
            QStringLiteral("%1 %2-%3 %4.").arg(S_Sync, S_Input, portText(port), S_Message));
        return;
    }
    OutputPortState &s = deviceState.outputPortStates[port];
    s.boardKind = f.u8(6);
    s.flags = f.u8(7);
    s.outputType = f.u8(9);
    s.signalWidth = f.u16(10);
    s.signalHeight = f.u16(12);
    s.signalInterlaced = f.u8(14) == 0 ? 1 : 0;
    s.signalRate = f.u8(15);
    s.formatIndex = f.u8(16);
    s.mute = f.u8(17);
    s.freeze = f.u8(18);
    s.black = f.u8(19);
    targets_.signalRefreshPortRow(false, port);
    targets_.appendStatusLine(QStringLiteral("%1 %2-%3 %4.").arg(S_Sync, S_OutPut, portText(port), S_Message));
    // The row has just been drawn from the new flags and format; the multiview state of the output
    // depends on a separate call after it.
    targets_.signalUpdateOutputMultiviewState(false, port);
}

void ReplyDecoder::inputBinds(const Frame &f)
{
    if (!f.lenAtLeast(2))
        return;
    const int bytes = f.len - 2;
    for (int j = 0; j < bytes; ++j) {
        // Each byte carries eight inputs, lowest bit first: bit 2 of byte 7 is j = 1, k = 2 and so
        // input 10. Bits for inputs past the table are ignored, and inputs the frame does not
        // reach keep their value.
        const quint8 b = f.u8(6 + j);
        for (int k = 0; k < 8; ++k) {
            const int input = 8 * j + k;
            if (input < int(kPorts))
                deviceState.inputPortStates[input].bind = (b >> k) & 1;
        }
    }
    targets_.signalRefreshBindBoxes();
    targets_.appendStatusLine(QStringLiteral("%1 <%2%3>%4.").arg(S_Sync, S_Input, S_Bind, S_Message));
}

void ReplyDecoder::switches(const Frame &f)
{
    if (!f.lenAtLeast(4))
        return;
    const quint32 port = f.u8(4);
    const quint8 item = f.u8(6);
    const quint8 value = f.u8(7);
    // Items 3, 5 and 7 belong to one output and need a valid port. The others are settings of the
    // whole device, so their port byte is not checked.
    const bool outputItem = item == 3 || item == 5 || item == 7;
    if (item < 1 || item > 7 || (outputItem && port >= kPorts))
        return;
    // A status line appears only for the answer to a read; the answer to a write updates the state
    // and the box silently.
    auto logOutput = [&](const QString &word) {
        if (f.readAnswer())
            targets_.appendStatusLine(
                QStringLiteral("%1 %2-%3 <%4>%5.").arg(S_Sync, S_OutPut, portText(port), word, S_Message));
    };
    switch (item) {
    case 1: deviceState.allBindOn = value; targets_.signalAllBind(); break;
    case 2: deviceState.reportOn = value; targets_.signalReportOn(); break;
    case 3:
        deviceState.outputPortStates[port].freeze = value;
        targets_.signalRefreshFreezeBox(port);
        logOutput(S_Freeze);
        break;
    case 4: deviceState.irOn = value; targets_.signalIr(); break;
    case 5:
        deviceState.outputPortStates[port].mute = value;
        targets_.signalRefreshMuteBox(port);
        logOutput(S_AudioMute);
        break;
    case 6: deviceState.nAdd1BackupOn = value; targets_.signalNAdd1Backup(); break;
    case 7:
        deviceState.outputPortStates[port].black = value;
        targets_.signalRefreshBlackBox(port);
        logOutput(S_Black);
        break;
    default: break;
    }
}

// Shared by the single reply and the list. Every valid port gets its mode stored, but only the
// first output of a group of four (0, 4, 8 and so on) carries the mode over to the group.
void ReplyDecoder::outputMode(quint32 port, quint32 mode)
{
    if (port >= kPorts)
        return;
    deviceState.outputPortStates[port].outputMode = mode;
    targets_.signalOutputMode(port, mode);
    if (port % 4 != 0)
        return;
    // A multiview card occupies the four outputs of a group: they follow the
    // first output's mode and format.
    const OutputPortState &head = deviceState.outputPortStates[port];
    for (quint32 i = 0; i < 4; ++i) {
        OutputPortState &o = deviceState.outputPortStates[port + i];
        // A non-zero mode on port 4 flags ports 4 to 7 as multiview and copies port 4's format to
        // 5, 6 and 7. Mode 0 clears the four flags but leaves the formats as they are.
        if (head.outputMode != 0) {
            o.flags |= OutputPortState::FlagMultiview;
            if (i > 0)
                o.formatIndex = head.formatIndex;
        } else {
            o.flags &= ~quint32(OutputPortState::FlagMultiview);
        }
        targets_.signalRefreshPortRow(false, port + i);
        targets_.signalUpdateOutputMultiviewState(false, port + i);
    }
}

void ReplyDecoder::outputModeReply(const Frame &f)
{
    if (f.lenAtLeast(3))
        outputMode(f.u8(4), f.u8(6));
}

void ReplyDecoder::outputModeList(const Frame &f)
{
    // The payload is port and mode in turn, bytes 4 and 5, then 6 and 7. An odd byte at the end is
    // dropped: LEN 5 gives two pairs.
    const int pairs = f.len / 2;
    for (int i = 0; i < pairs; ++i)
        outputMode(f.u8(4 + 2 * i), f.u8(5 + 2 * i));
}

void ReplyDecoder::userResolution(const Frame &f)
{
    if (!f.lenAtLeast(6) || f.inputSide())
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    const quint32 width = f.u16(6);
    const quint32 height = f.u16(8);
    // The signal page hears of each valid answer; what follows concerns only a multi-panel batch
    // in progress.
    targets_.signalUserResolution(port, width, height);
    if (!multiPanelBusy)
        return;
    if (multiPanelReplies == 0)
        multiPanelCounted_.reset(); // a new batch
    OutputPortState &o = deviceState.outputPortStates[port];
    o.userWidth = width;
    o.userHeight = height;
    // The count is limited to the size of the list before it is used as a loop bound.
    const int listed = std::min<int>(multiPanelCount, int(DeviceLimits::kMultiPanelOutputs));
    bool inList = false;
    for (int i = 0; i < listed && !inList; ++i)
        inList = multiPanelOutputs[i] == port;
    // Each listed output counts once, however often it answers.
    if (!inList || multiPanelCounted_.test(port))
        return;
    // With outputs 2 and 3 listed, a second answer from output 2 returns above, so the count stays
    // 1 until output 3 brings it to 2. Stopping the timer here gives the next read its full
    // waiting time.
    multiPanelCounted_.set(port);
    multiPanelTimer_->stop();
    ++multiPanelReplies;
    if (multiPanelReplies >= multiPanelCount) {
        // The batch is closed before the wall page is called, so anything that call sets up for a
        // new batch is not wiped afterwards.
        multiPanelBusy = 0;
        multiPanelReplies = 0;
        multiPanelCounted_.reset();
        targets_.wallSendMultiPanelResolutions();
    }
}

void ReplyDecoder::endMultiPanelBatch()
{
    multiPanelBusy = 0;
    multiPanelReplies = 0;
    multiPanelCounted_.reset();
    multiPanelTimer_->stop();
}

// Runs when no listed output was counted in time. The batch ends without
// wallSendMultiPanelResolutions, because sizes are still missing.
void ReplyDecoder::multiPanelReadLate()
{
    if (multiPanelBusy)
        endMultiPanelBatch();
}

void ReplyDecoder::portType(const Frame &f)
{
    if (!f.lenAtLeast(4))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    if (f.inputSide()) {
        // The order is type, then board kind; portInformation has the board kind first, at byte 6.
        deviceState.inputPortStates[port].inputType = f.u8(6);
        deviceState.inputPortStates[port].boardKind = f.u8(7);
        targets_.signalRefreshPortRow(true, port);
        return;
    }
    deviceState.outputPortStates[port].outputType = f.u8(6);
    deviceState.outputPortStates[port].boardKind = f.u8(7);
    targets_.signalRefreshPortRow(false, port);
    targets_.signalUpdateOutputMultiviewState(false, port);
}

void ReplyDecoder::portFormat(const Frame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    if (f.inputSide()) {
        deviceState.inputPortStates[port].inputFormat = f.u8(6);
        targets_.signalRefreshPortRow(true, port);
        return;
    }
    deviceState.outputPortStates[port].formatIndex = f.u8(6);
    targets_.signalRefreshPortRow(false, port);
    targets_.signalUpdateOutputMultiviewState(false, port);
}

void ReplyDecoder::outputRotation(const Frame &f)
{
    // Only the answer to a read is taken, so the acknowledgement of a rotation write changes
    // nothing here.
    if (!f.lenAtLeast(3) || !f.readAnswer())
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    deviceState.outputPortStates[port].rotation = f.u8(6);
    targets_.signalOutputRotate(port, f.u8(6));
}

void ReplyDecoder::inputEdidMode(const Frame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    deviceState.inputPortStates[port].edidMode = f.u8(6);
    targets_.matrixInEdidMode(port, f.u8(6));
}

void ReplyDecoder::previewSource(const Frame &f)
{
    if (!f.lenAtLeast(3))
        return;
    // The source number takes bytes 5 and 6, so this frame has no sub-code and is not tested for
    // being a read answer.
    deviceState.expandInputCard.previewSource = f.u16(5);
    targets_.previewShowSource(deviceState.expandInputCard.previewSource);
}

// ---- EDID and configuration transfers --------------------------------------------

void ReplyDecoder::edidChunk(const Frame &f)
{
    // Serves two transfers. An acknowledgement for the input side moves a write on, and a read
    // answer for the output side moves a read on; other combinations, or an answer when the
    // matching busy flag is clear, are dropped. The three bytes required are port, sub-code and
    // offset.
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    const quint32 offset = f.u8(6);
    if (!f.readAnswer()) {
        if (!f.inputSide() || !edidWriteBusy)
            return;
        if (offset % DeviceLimits::kEdidChunkBytes != 0) {
            edidWriteBusy = 0;
            return;
        }
        // Tested before the next offset is worked out, so no chunk is queued after the last one
        // and the operator gets the success message.
        if (offset == DeviceLimits::kEdidLastChunkOffset) {
            edidWriteBusy = 0;
            targets_.matrixEdidMessage(SMSG_EdidWriteOk);
            return;
        }
        // The next chunk follows the offset the device acknowledged.
        edidWriteOffset = quint8(offset + DeviceLimits::kEdidChunkBytes);
        // A chunk that cannot be queued (no link, a port the device does not
        // have) ends the transfer rather than leave it waiting for ever.
        if (!cmdWriteInputEdidChunk(port, edidBuffer, DeviceLimits::kEdidBytes)) {
            edidWriteBusy = 0;
            return;
        }
        targets_.unifyUpdateEmit();
        return;
    }
    if (f.inputSide() || !edidReadBusy)
        return;
    if (offset % DeviceLimits::kEdidChunkBytes != 0) {
        edidReadBusy = 0;
        return;
    }
    // Chunks land only inside the 256-byte image.
    const quint32 data = quint32(f.len - 3);
    // The offset comes from a single byte and is at most 255, so the subtraction cannot go below
    // 1. At offset 240, for example, no more than 16 bytes are stored, whatever LEN says.
    const quint32 stored = std::min(data, DeviceLimits::kEdidBytes - offset);
    std::memcpy(edidReadBuffer + offset, f.p + 7, stored);
    // The page is given the image from its start up to the end of this chunk, so the text on show
    // grows with each answer.
    const quint32 have = offset + stored;
    targets_.matrixOutEdid(port, toHexText(QByteArray(reinterpret_cast<const char *>(edidReadBuffer), int(have))),
                           have);
    if (offset == DeviceLimits::kEdidLastChunkOffset) {
        edidReadBusy = 0;
        return;
    }
    edidReadOffset = quint8(offset + DeviceLimits::kEdidChunkBytes);
    // The call takes no offset, which is why edidReadOffset is set before it. If the read cannot
    // be queued, the transfer ends here, as no further answer would come to move it on.
    if (!cmdReadOutputEdidChunk(port)) {
        edidReadBusy = 0;
        return;
    }
    targets_.unifyUpdateEmit();
}

void ReplyDecoder::commandFailure(const Frame &f)
{
    // A report too short to name the failed command could concern either EDID transfer, so both
    // are ended.
    if (!f.lenAtLeast(3)) {
        edidReadBusy = 0;
        edidWriteBusy = 0;
        return;
    }
    if (f.u8(5) != 0xB8)
        return;
    // Byte 6 tells the direction: 0 ends the write, anything else the read. Failures of commands
    // other than 0xB8 are ignored.
    if (f.u8(6) == 0)
        edidWriteBusy = 0;
    else
        edidReadBusy = 0;
}

void ReplyDecoder::failConfigTransfer()
{
    configTransferStarted_ = false;
    configIdleTimer_->stop();
    // In 0x80 neither bit 0 nor bit 1 is set, so once it is stored deviceConfig drops any packets
    // of this transfer that still arrive.
    targets_.systemDevCfgStatus(0x80);
    targets_.systemDevCfgProgress(false, 0);
    // The administrator dialog stores the status when it is open; without it
    // the transfer must end all the same.
    deviceState.deviceConfigState = 0x80;
}

void ReplyDecoder::configReadIdle()
{
    // The timer guards reads only. Both tests are needed: the first asks whether packets have
    // begun to arrive, the second whether the transfer is a read.
    if (configTransferStarted_ && (deviceState.deviceConfigState & 0x01))
        failConfigTransfer();
}

void ReplyDecoder::deviceConfig(const Frame &f)
{
    if (!f.lenAtLeast(6) || f.u8(4) != 0)
        return;
    const bool read = f.readAnswer();
    quint8 &state = deviceState.deviceConfigState;
    // Bit 0 of the state stands for a read and bit 1 for a write in progress. An answer of the
    // other kind, or one that comes when neither runs, is ignored and does not fail anything.
    if (read ? !(state & 0x01) : !(state & 0x02))
        return;
    const quint32 total = f.u16(6);
    const quint32 index = f.u16(8);
    // Six bytes precede the data: two of header, two of total and two of index. The subtraction
    // cannot go below zero, since LEN was checked to be at least 6.
    const quint32 data = quint32(f.len - 6);
    const quint32 position = index * DeviceLimits::kDeviceConfigPacketBytes;

    if (index == 0) {
        // A read whose packets cannot fit the buffer fails at once.
        const bool tooLarge = read && total > 0
            && quint64(total - 1) * DeviceLimits::kDeviceConfigPacketBytes >= DeviceLimits::kDeviceConfigBytes;
        // How long the last packet will be is not known yet, so the test is on where it would
        // begin; its real end is checked when it arrives. A total of 0 could not be completed and
        // fails as well.
        if (total == 0 || tooLarge) {
            failConfigTransfer();
            return;
        }
        // Packet 0 starts the sequence anew, even if one was already running.
        configTransferStarted_ = true;
        targets_.systemDevCfgProgressInit(0, int(total));
    } else if (!configTransferStarted_ || index != deviceState.deviceConfigIndex + 1
               || total != deviceState.deviceConfigTotal || index >= total) {
        // After packet 3 only packet 4 with the same total may follow. A repeat, a gap or a
        // changed total ends the transfer, which keeps a read from leaving holes in the buffer.
        failConfigTransfer();
        return;
    }
    if (read) {
        // Checked before the copy, in 64 bits so that the sum cannot wrap round. Without it a
        // packet near the end could write past the buffer.
        if (quint64(position) + data > DeviceLimits::kDeviceConfigBytes) {
            failConfigTransfer();
            return;
        }
        std::memcpy(deviceState.deviceConfigBuffer + position, f.p + 10, data);
    }
    deviceState.deviceConfigTotal = total;
    deviceState.deviceConfigIndex = index;
    targets_.systemDevCfgProgress(true, index);
    if (index + 1 == total) {
        configTransferStarted_ = false;
        configIdleTimer_->stop();
        // The last packet may be short, so the size is its start plus what it really carried. It
        // is stored before the status goes out, so that a page reacting to the status finds it.
        if (read)
            deviceState.deviceConfigSize = position + data;
        targets_.systemDevCfgStatus(4);
        // Like 0x80, the value 4 has bits 0 and 1 clear, so packets that come after the last one
        // are ignored.
        deviceState.deviceConfigState = 4;
        return;
    }
    // Started again after each packet, so the limit is on the gap between two packets and not on
    // the length of the whole read.
    if (read)
        configIdleTimer_->start();
}

void ReplyDecoder::peripheral(const Frame &f)
{
    if (!f.lenAtLeast(4))
        return;
    const quint8 sub = f.u8(5);
    const quint8 group = f.u8(6);
    // The sub-code must be exactly 0x80 or 0x00; one with further bits set is ignored, and so is a
    // group outside 1 to 3.
    if ((sub != 0x80 && sub != 0x00) || group < 1 || group > 3)
        return;
    targets_.peripheralUpdate(group, f.u8(7));
}

// ---- wall, multiview, OSD ------------------------------------------------------------

void ReplyDecoder::wallLayoutReply(const Frame &f)
{
    // The payload is three bytes and then eight per cell: a wall of 2 rows and 3 columns has 6
    // cells and LEN 51. The cell count, rows times columns and the length must all agree.
    if (f.len <= 3 || (f.len - 3) % 8 != 0)
        return;
    const quint32 cells = f.u8(4);
    const quint32 rows = f.u8(5);
    const quint32 columns = f.u8(6);
    if (cells != rows * columns || quint32(f.len - 3) / 8 != cells)
        return;
    // Done only after the checks above, so a malformed answer leaves the present wall untouched.
    // The cells skipped below then hold defaults and not values of the previous layout.
    resetWallCells();
    ::wallLayout.wallCellCount = cells;
    ::wallLayout.wallRows = rows;
    ::wallLayout.wallColumns = columns;
    for (quint32 c = 0; c < cells && c < DeviceLimits::kWallCells; ++c) {
        const int e = 7 + 8 * int(c);
        const quint32 output = f.u8(e + 2);
        if (output >= kPorts)
            continue; // an output beyond the table: the cell keeps its default
        const quint8 flags = f.u8(e);
        ::wallLayout.wallCells[c].cellOutput = output;
        // The table is used with two indexes: cellOutput is filed under the cell's position, the
        // remaining fields under the output. If cell 0 shows output 5, record 0 gets the output
        // number and record 5 the bezels, flags and routed input.
        WallCellRecord &o = ::wallLayout.wallCells[output];
        // The flag byte holds four values. 0x15, for example, gives spliced 1, syncLock 0,
        // singleExit 1, and 2 for the two angle bits.
        o.spliced = flags & 0x01;
        o.syncLock = (flags >> 1) & 0x01;
        o.singleExit = (flags >> 2) & 0x01;
        o.screenAngle = (flags >> 3) & 0x03;
        o.topLeftCell = f.u8(e + 1);
        o.bezelLeft = f.u8(e + 3);
        o.bezelRight = f.u8(e + 4);
        o.bezelTop = f.u8(e + 5);
        o.bezelBottom = f.u8(e + 6);
        o.routedInput = f.u8(e + 7);
    }
    targets_.wallSetSize(rows, columns);
    targets_.wallUpdateContent();
    targets_.appendStatusLine(QStringLiteral("%1 %2 %3.").arg(S_Sync, Ui_TV_Wall_AppName, S_Message));
}

int ReplyDecoder::multiviewEntryFor(quint32 port) const
{
    if (port >= kPorts)
        return -1;
    // The stored count is limited to the table size, so a count that is too large cannot lead the
    // search past its end.
    const quint32 live = std::min(deviceState.multiviewCount, DeviceLimits::kMultiviewCards);
    int found = -1;
    for (quint32 e = 0; e < live; ++e) {
        // The search goes on after a match, so if two entries have the same first output the later
        // one is used.
        if (deviceState.multiviewTable[e].firstOutputPort == port)
            found = int(e);
    }
    return found;
}

void ReplyDecoder::multiview(const Frame &f)
{
    if (!f.lenAtLeast(2))
        return;
    const int entry = multiviewEntryFor(f.u8(4));
    if (entry < 0)
        return;
    MultiviewRecord &m = deviceState.multiviewTable[entry];
    if (f.readAnswer()) {
        if (!f.lenAtLeast(6))
            return;
        const quint32 width = f.u16(6);
        const quint32 height = f.u16(8);
        // With either side under 100 only the size is stored; the windows and the audio source
        // keep their values and the page is not refreshed.
        if (width < 100 || height < 100) {
            m.width = width;
            m.height = height;
            return;
        }
        if (!f.lenAtLeast(8))
            return;
        const quint8 windows = std::min<quint8>(f.u8(10), DeviceLimits::kMultiviewWindows);
        // Each window takes 15 bytes from byte 12 on. Two windows need LEN 38, which ends at frame
        // byte 41, the last byte of the second one. Checking before the first store means a short
        // answer changes nothing.
        if (!f.lenAtLeast(8 + 15 * windows))
            return;
        m.width = width;
        m.height = height;
        m.windowCount = windows;
        m.audioSource = f.u8(11);
        for (int k = 0; k < windows; ++k) {
            const int e = 12 + 15 * k;
            MultiviewWindow &w = m.windows[k];
            w.id = f.u8(e);
            w.status = f.u8(e + 1);
            w.layer = f.u8(e + 2);
            w.x = f.u16(e + 3);
            w.y = f.u16(e + 5);
            w.width = f.u16(e + 7);
            w.height = f.u16(e + 9);
            w.cropX = f.u8(e + 11);
            w.cropY = f.u8(e + 12);
            w.cropWidth = f.u8(e + 13);
            w.cropHeight = f.u8(e + 14);
        }
        // The -1 stands for no single window, since the whole record has changed.
        targets_.multiviewRefresh(Mv::Resolution, quint32(entry), -1);
        targets_.appendStatusLine(QStringLiteral("%1 %2 %3.").arg(S_Sync, Ui_Multiview_AppName, S_Message));
        return;
    }
    if (!f.lenAtLeast(18))
        return;
    const quint32 window = f.u8(7);
    // The window number indexes the array directly, so it is checked against the array's size
    // before anything is stored.
    if (window >= DeviceLimits::kMultiviewWindows)
        return;
    m.windowCount = std::min<quint8>(f.u8(6), DeviceLimits::kMultiviewWindows);
    MultiviewWindow &w = m.windows[window];
    w.status = f.u8(8);
    w.layer = f.u8(9);
    w.x = f.u16(10);
    w.y = f.u16(12);
    w.width = f.u16(14);
    w.height = f.u16(16);
    w.cropX = f.u8(18);
    w.cropY = f.u8(19);
    w.cropWidth = f.u8(20);
    w.cropHeight = f.u8(21);
    targets_.multiviewRefresh(Mv::Window, quint32(entry), int(window));
}

void ReplyDecoder::multiviewWindow(const Frame &f)
{
    // Each minimum reaches the last byte its command reads: 12 payload bytes end at frame byte 15
    // for the geometry, 8 at byte 11 for the crop, and 5 at byte 8 for layer or status.
    const int needed = f.cmd == 0x9D ? 12 : f.cmd == 0x9E ? 8 : 5;
    if (!f.lenAtLeast(needed))
        return;
    const int entry = multiviewEntryFor(f.u8(4));
    if (entry < 0)
        return;
    MultiviewRecord &m = deviceState.multiviewTable[entry];
    const quint32 count = std::min<quint32>(f.u8(6), DeviceLimits::kMultiviewWindows);
    const quint32 window = f.u8(7);
    // A window count other than the stored one means the frame describes a different arrangement
    // from the record, so the change is not applied to it.
    if (count != m.windowCount || window >= count)
        return;
    MultiviewWindow &w = m.windows[window];
    switch (f.cmd) {
    case 0x9D: {
        const quint32 x = f.u16(8), y = f.u16(10), width = f.u16(12), height = f.u16(14);
        // An unchanged geometry returns early and spares the page a redraw; layer and status below
        // do the same.
        if (x == w.x && y == w.y && width == w.width && height == w.height)
            return;
        w.x = x;
        w.y = y;
        w.width = width;
        w.height = height;
        targets_.multiviewRefresh(Mv::Geometry, quint32(entry), int(window));
        return;
    }
    case 0x9E:
        // The crop is stored without a refresh, so the page sees it only when it next reads the
        // record.
        w.cropX = f.u8(8);
        w.cropY = f.u8(9);
        w.cropWidth = f.u8(10);
        w.cropHeight = f.u8(11);
        return;
    case 0x9F:
        if (w.layer == f.u8(8))
            return;
        w.layer = f.u8(8);
        targets_.multiviewRefresh(Mv::Layer, quint32(entry), int(window));
        return;
    default: {
        // Any non-zero value is reduced to 1 first, so that 1 followed by 2 does not count as a
        // change.
        const quint8 status = f.u8(8) != 0 ? 1 : 0;
        if (w.status == status)
            return;
        w.status = status;
        targets_.multiviewRefresh(Mv::Status, quint32(entry), int(window));
        return;
    }
    }
}

void ReplyDecoder::multiviewAudio(const Frame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const int entry = multiviewEntryFor(f.u8(4));
    // Only the record is updated; no refresh is requested for the audio source.
    if (entry >= 0)
        deviceState.multiviewTable[entry].audioSource = f.u8(6);
}

void ReplyDecoder::osdText(const Frame &f)
{
    // Long form: L (bytes 3-4) counts port, side and text.
    if (f.len < 2 || f.len - 2 > int(DeviceLimits::kOsdTextStoredMax))
        return;
    const quint32 port = f.u8(5);
    if (port >= kPorts)
        return;
    // The low four bits of the side byte decide: 0 is the input side, any other value the output
    // side.
    const bool output = (f.u8(6) & 0x0F) != 0;
    OsdPortState &s = deviceState.osdPortStates[osdIndex(output, port)];
    const int textBytes = f.len - 2;
    // The text is copied without a terminator, and a shorter text leaves the tail of the old one
    // behind it, so readers must go by the stored length. LEN 12 means 10 text bytes, at frame
    // bytes 7 to 16.
    std::memcpy(s.text, f.p + 7, size_t(textBytes));
    s.textLengthHigh = quint8(textBytes >> 8);
    s.textLengthLow = quint8(textBytes);
    targets_.osdRefresh(Osd::Text, port, output);
    targets_.appendStatusLine(QStringLiteral("%1 %2-%3 %4 %5 %6.")
                                  .arg(S_Sync, sideWord(output), portText(port), Ui_OSD_AppName,
                                       SgroupBox_OSD_Content, S_Message));
}

void ReplyDecoder::osdAttributes(const Frame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    if (port >= kPorts)
        return;
    const bool output = (f.u8(5) & 0x0F) != 0;
    OsdPortState &s = deviceState.osdPortStates[osdIndex(output, port)];
    const quint8 item = f.u8(6);
    // Each item checks its own length, three bytes of header plus its values, before it stores, so
    // a short frame leaves the port's settings as they were.
    switch (item) {
    case 0:
        if (!f.lenAtLeast(4))
            return;
        s.status = f.u8(7);
        targets_.osdRefresh(Osd::Status, port, output);
        return;
    case 1:
        if (!f.lenAtLeast(4))
            return;
        s.transparency = f.u8(7);
        targets_.osdRefresh(Osd::Transparency, port, output);
        return;
    case 2:
        if (!f.lenAtLeast(4))
            return;
        s.textColor = f.u8(7);
        targets_.osdRefresh(Osd::TextColor, port, output);
        return;
    case 3:
        if (!f.lenAtLeast(4))
            return;
        s.backgroundColor = f.u8(7);
        targets_.osdRefresh(Osd::BackgroundColor, port, output);
        return;
    case 4:
        if (!f.lenAtLeast(5))
            return;
        s.font = f.u8(7);
        s.fontSize = f.u8(8);
        targets_.osdRefresh(Osd::Font, port, output);
        return;
    case 5:
        // The position takes three single bytes and two 16-bit numbers, seven in all; with the
        // header that makes LEN 10.
        if (!f.lenAtLeast(10))
            return;
        s.positionMode = f.u8(7);
        s.horizontal = f.u8(8);
        s.vertical = f.u8(9);
        s.x = f.u16(10);
        s.y = f.u16(12);
        targets_.osdRefresh(Osd::Position, port, output);
        return;
    case 0xFF:
        // Item 0xFF brings the settings of items 0 to 5 in one frame. Its thirteen value bytes and
        // the header make LEN 16, ending at frame byte 19, and the page is refreshed once for the
        // lot.
        if (!f.lenAtLeast(16))
            return;
        s.status = f.u8(7);
        s.transparency = f.u8(8);
        s.textColor = f.u8(9);
        s.backgroundColor = f.u8(10);
        s.font = f.u8(11);
        s.fontSize = f.u8(12);
        s.positionMode = f.u8(13);
        s.horizontal = f.u8(14);
        s.vertical = f.u8(15);
        s.x = f.u16(16);
        s.y = f.u16(18);
        targets_.osdRefresh(Osd::Attributes, port, output);
        targets_.appendStatusLine(QStringLiteral("%1 %2-%3 %4 %5 %6.")
                                      .arg(S_Sync, sideWord(output), portText(port), Ui_OSD_AppName,
                                           SgroupBox_OSD_Attribute, S_Message));
        return;
    default:
        return;
    }
}

void ReplyDecoder::osdLabels(const Frame &f)
{
    const int slot = actionSlot(0x8A);
    // An answer that was not asked for is dropped. One that is too short is dropped as well but
    // leaves the command outstanding, so a complete answer can still settle it.
    if (outstanding_[slot].isEmpty() || !f.lenAtLeast(2))
        return;
    outstanding_[slot].clear();
    targets_.systemOsdSyncStatus(f.u8(4), true);
}

// ---- entry of the main window ------------------------------------------------------

namespace {
QHash<QObject *, ReplyDecoder *> &decoders()
{
    // Built on first use, so it exists whenever the first window registers.
    static QHash<QObject *, ReplyDecoder *> map;
    return map;
}
} // namespace

// The map holds plain pointers and owns neither side. A window must therefore be registered again
// with a null decoder before its decoder is destroyed, or later frames would reach a dead object.
void registerReplyDecoder(QObject *window, ReplyDecoder *decoder)
{
    if (decoder)
        decoders().insert(window, decoder);
    else
        decoders().remove(window);
}

ReplyDecoder *replyDecoderFor(QObject *window) { return decoders().value(window, nullptr); }

void decodeReceivedFrame(QObject *window, ReplyOrigin origin, const QByteArray &frame)
{
    // Module answers go to their own function and need no registered decoder. A device frame for a
    // window without a decoder is dropped.
    if (origin == ReplyOrigin::NetworkModule) {
        decodeNetworkModuleReply(frame);
        return;
    }
    if (ReplyDecoder *decoder = replyDecoderFor(window))
        decoder->decodeDeviceReply(frame);
}
