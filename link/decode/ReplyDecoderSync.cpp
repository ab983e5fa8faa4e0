#include "link/decode/ReplyDecoder.h"
#include "link/state/write/DeviceRecord.h"

#include "core/Conversions.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyPages.h"
#include "link/decode/ReplyFrame.h"
#include "link/transport/LinkStatus.h"
#include "link/protocol/NetworkModule.h"

#include <QStringList>

#include <algorithm>

using namespace decode;

// Identification, firmware and board administration, front panel, serial
// number and name, network-module settings: the replies of connecting and of
// the system page.

// ---- identification and administration ---------------------------------------

void ReplyDecoder::identification(const ReplyFrame &f)
{
    // Only the first identification answer of a connection is looked at; the
    // later ones answer a language switch or a product-scale write.
    if (record::deviceIdentified)
        return;
    record::deviceIdentified = 1;
    if (f.covers(4) && f.u8(4) != 0)
        return;
    if (!f.lenAtLeast(14)) {
        pages_.toConnection().setLinkStatusIcon(false);
        pages_.toConnection().clickActiveConnectButton();
        pages_.toMain().showDeviceMessage(DeviceMessage::MachineNotMatch);
        return;
    }

    // Four card groups, each a count and that many 4-byte entries, one after
    // the other. A group that runs past the payload ends the layout: it and
    // the groups after it count as no cards.
    int at = 14;
    quint32 cardCounts[2] = {0, 0};
    quint8 expandInput = 0, expandFeed = 0, in7Feed = 0;
    for (int group = 0; group < 2; ++group) {
        if (!f.covers(at))
            break;
        const int count = f.u8(at);
        if (count > 0 && !f.covers(at + 4 * count))
            break;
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

    record::setDeviceCounts(f.u8(6), f.u8(5), f.u8(8), f.u8(7), f.u8(9));
    for (int i = 0; i < 4; ++i)
        record::deviceState.deviceCapabilities[i] = f.u8(10 + i);
    record::deviceState.osdSupported = f.u8(10) == 0 ? 1 : 0;
    record::deviceState.expandInputCount = std::min<quint32>(cardCounts[0], 1);
    record::deviceState.audioProcessorCount = std::min<quint32>(cardCounts[1], 1);
    if (cardCounts[0] > 0) {
        record::deviceState.expandInputCard.inputNumber = expandInput;
        record::deviceState.expandInputCard.feedOutputPort = expandFeed;
    }
    if (cardCounts[1] > 0)
        record::deviceState.audioCard.in7FeedOutputPort = in7Feed;
    // The expand-input card streams over the network only.
    if (LinkStatus::isSerial()) {
        record::deviceState.expandInputCard.inputNumber = 0;
        record::deviceState.expandInputCard.feedOutputPort = 0;
        record::deviceState.expandInputCount = 0;
    }

    pages_.toConnection().setLinkStatusIcon(true);
    pages_.toMain().updateOptionalTabs();
    pages_.toSystem().systemDeviceIdentified();
    pages_.toPeripheral().peripheralPortCounts();
    if (record::stopSyncRequested)
        return;

    // Rebuild every page for the new counts, then let each read its state;
    // the device answers in this order, one command at a time.
    pages_.toMatrix().rebuildMatrix();
    pages_.toSignal().rebuildSignalRows();
    pages_.toWall().fillWallCombos();
    pages_.toOsd().resetPage();
    if (record::deviceState.expandInputCount == 1)
        pages_.toPreview().fillPreviewSources();
    pages_.toMatrix().requestRouteTable();
    pages_.toSignal().readAllPorts();
    pages_.toWall().requestTvWall();
    pages_.toPeripheral().readAllIoStates();
    if (record::deviceState.audioProcessorCount == 1) {
        pages_.toAudio().audioReadMatrix();
        pages_.toAudio().readAllAudio();
    }
    if (record::deviceState.expandInputCount == 1)
        pages_.toPreview().requestPreviewSource();
}

void ReplyDecoder::firmwareVersion(const ReplyFrame &f)
{
    if (!f.lenAtLeast(2))
        return;
    quint32 kind = 255;
    switch (f.u8(5) & 0x0F) {
    case 0: kind = 0; break; // Main
    case 1: kind = 1; break; // KeyBoard
    case 4: kind = 2; break; // Input
    case 2: kind = 3; break; // Output
    case 5: kind = 4; break; // Control
    default: break;
    }
    const QString text = formatBcdDateTime(f.span(6, f.len - 2), f.len - 2);
    pages_.toSystem().showFirmwareVersion(f.u8(4), kind, text);
}

void ReplyDecoder::boardAddress(const ReplyFrame &f)
{
    const int slot = actionSlot(Cmd::BoardAddressAdjust);
    if (outstanding_[slot].isEmpty())
        return;
    outstanding_[slot].clear();
    const bool ok = f.lenAtLeast(1) && f.u8(4) == 1;
    pages_.toSystem().systemBoardAddressStatus(false);
    pages_.toSystem().systemAdminMessage(ok ? DeviceMessage::BoardAddressAdjusted : DeviceMessage::BoardAddressFailed);
}

void ReplyDecoder::frontPanel(const ReplyFrame &f)
{
    if (!f.lenAtLeast(44) || !(f.u8(5) & 0x80) || (f.u8(5) & 0x3F) != 1)
        return;
    pages_.toSystem().systemFrontPanel(cStringToText(f.span(6, 20), 20), cStringToText(f.span(27, 20), 20));
}

void ReplyDecoder::serialOrName(const ReplyFrame &f)
{
    if (!f.lenAtLeast(42) || !(f.u8(5) & 0x80))
        return;
    const QString text = cStringToText(f.span(6, 40), 40);
    switch (f.u8(5) & 0x0F) {
    case 0: pages_.toSystem().systemSerialNumber(text); break;
    case 1: pages_.toSystem().systemDeviceName(text); break;
    default: break;
    }
}

void ReplyDecoder::networkModuleSettings(const ReplyFrame &f)
{
    // Tagged fields: a tag byte of 0x19 or less, then text bytes above 0x19 up
    // to the next tag or the end. Text before the first tag is skipped.
    QString version, mac, name, ip, mask, gateway;
    bool isStatic = true;
    const int end = f.payloadEnd();
    int i = f.payloadStart;
    while (i < end && f.u8(i) > 0x19)
        ++i;
    while (i < end) {
        const quint8 tag = f.u8(i);
        int j = i + 1;
        while (j < end && f.u8(j) > 0x19)
            ++j;
        const QString value = latin1ToText(f.span(i + 1, j - i - 1), j - i - 1);
        switch (tag) {
        case 0: version = value; break;
        case 1:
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
    pages_.toModule().moduleFound(FoundModule{name, ip, mac, version});
    pages_.toSystem().systemShowUartIpConfig(isStatic ? 1 : 0, ip, mask, gateway);
}

void ReplyDecoder::networkModuleWriteAck(const ReplyFrame &f)
{
    const int slot = actionSlot(Cmd::NetworkModuleAddress);
    const QByteArray sent = outstanding_[slot];
    if (sent.size() < 4)
        return;
    // The module repeats the written command: start bytes, code, LEN and the
    // payload up to the last four bytes, as the command's reply prefix says.
    const int prefix = quint8(sent.at(3));
    if (prefix < 4 || prefix > sent.size() || !f.bytes.startsWith(sent.left(prefix)))
        return;
    outstanding_[slot].clear();
    pages_.toSystem().showUartWriteResult(true);
}

