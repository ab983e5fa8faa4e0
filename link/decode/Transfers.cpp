#include "link/decode/Transfers.h"
#include "link/state/write/DeviceRecord.h"

#include "core/Conversions.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyPages.h"
#include "link/transport/SwitcherSend.h"
#include "link/decode/ReplyFrame.h"

#include <algorithm>
#include <cstring>

// ---- EDID transfer ----------------------------------------------------------------

void EdidTransfer::onReply(const ReplyFrame &f)
{
    if (!f.lenAtLeast(3))
        return;
    const quint32 port = f.u8(4);
    const quint32 offset = f.u8(6);
    if (!f.readAnswer()) {
        if (!f.inputSide() || !record::edidWriteBusy)
            return;
        if (offset % DeviceLimits::kEdidChunkBytes != 0) {
            record::edidWriteBusy = 0;
            return;
        }
        if (offset == DeviceLimits::kEdidLastChunkOffset) {
            record::edidWriteBusy = 0;
            pages_.toMatrix().matrixEdidMessage(DeviceMessage::EdidWritten);
            return;
        }
        // The next chunk follows the offset the device acknowledged.
        record::edidWriteOffset = quint8(offset + DeviceLimits::kEdidChunkBytes);
        // A chunk that cannot be queued (no link, a port the device does not
        // have) ends the transfer rather than leave it waiting for ever.
        if (!cmdWriteInputEdidChunk(port, record::edidWriteOffset, record::edidBuffer, DeviceLimits::kEdidBytes)) {
            record::edidWriteBusy = 0;
            return;
        }
        return;
    }
    if (f.inputSide() || !record::edidReadBusy)
        return;
    if (offset % DeviceLimits::kEdidChunkBytes != 0) {
        record::edidReadBusy = 0;
        return;
    }
    // Chunks land only inside the 256-byte image.
    const int data = f.len - 3;
    const int stored = std::min(data, int(DeviceLimits::kEdidBytes - offset));
    if (const quint8 *chunk = f.span(7, stored))
        std::memcpy(record::edidReadBuffer + offset, chunk, size_t(stored));
    const quint32 have = offset + quint32(stored);
    pages_.toMatrix().matrixOutEdid(port, toHexText(QByteArray(reinterpret_cast<const char *>(record::edidReadBuffer), int(have))),
                           have);
    if (offset == DeviceLimits::kEdidLastChunkOffset) {
        record::edidReadBusy = 0;
        return;
    }
    record::edidReadOffset = quint8(offset + DeviceLimits::kEdidChunkBytes);
    if (!cmdReadOutputEdidChunk(port, record::edidReadOffset)) {
        record::edidReadBusy = 0;
        return;
    }
}

void EdidTransfer::onFailure(const ReplyFrame &f)
{
    if (!f.lenAtLeast(3)) {
        onLinkDown();
        return;
    }
    if (f.u8(5) != Cmd::EdidChunk)
        return;
    if (f.u8(6) == 0)
        record::edidWriteBusy = 0;
    else
        record::edidReadBusy = 0;
}

void EdidTransfer::onTimeout(const QByteArray &frame)
{
    if (frame.size() < 4 || quint8(frame.at(3)) < 2) {
        onLinkDown();
        return;
    }
    if (frame.size() < 6)
        return;
    const quint8 sub = quint8(frame.at(5));
    const bool read = sub & ReplyFrame::kReadAnswer;
    const bool input = sub & ReplyFrame::kInputSide;
    if (read && !input)
        record::edidReadBusy = 0;
    else if (!read && input)
        record::edidWriteBusy = 0;
}

void EdidTransfer::onLinkDown()
{
    record::edidReadBusy = 0;
    record::edidWriteBusy = 0;
}

// ---- configuration transfer ---------------------------------------------------------

ConfigTransfer::ConfigTransfer(const ReplyPages &pages, int idleMs) : pages_(pages)
{
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(idleMs);
    QObject::connect(&idleTimer_, &QTimer::timeout, [this] { readIdle(); });
}

void ConfigTransfer::onSent(const QByteArray &frame)
{
    if (frame.size() <= 5)
        return;
    // A new read, or the first packet of a new import: whatever an earlier
    // transfer left behind does not continue it.
    const bool read = quint8(frame.at(5)) & ReplyFrame::kReadAnswer;
    const bool firstWritePacket = frame.size() > 9 && frame.at(8) == 0 && frame.at(9) == 0;
    if (read || firstWritePacket)
        onLinkDown();
}

bool ConfigTransfer::onTimeout(const QByteArray &frame)
{
    onLinkDown();
    const bool writePacket = (quint8(frame.at(5)) & ReplyFrame::kReadAnswer) == 0;
    if (writePacket) {
        // One lost packet spoils the whole import: the disconnect drops the
        // packets still queued, before anyone is told.
        pages_.toConnection().clickActiveConnectButton();
    }
    pages_.toSystem().systemDevCfgStatus(0x80);
    // The administrator dialog stores the status when it is open; without it
    // the transfer must end all the same.
    record::deviceState.deviceConfigState = 0x80;
    return writePacket;
}

void ConfigTransfer::onLinkDown()
{
    started_ = false;
    idleTimer_.stop();
}

void ConfigTransfer::fail()
{
    onLinkDown();
    pages_.toSystem().systemDevCfgStatus(0x80);
    pages_.toSystem().systemDevCfgProgress(false, 0);
    record::deviceState.deviceConfigState = 0x80;
}

void ConfigTransfer::readIdle()
{
    if (started_ && (record::deviceState.deviceConfigState & 0x01))
        fail();
}

void ConfigTransfer::onReply(const ReplyFrame &f)
{
    if (!f.lenAtLeast(6) || f.u8(4) != 0)
        return;
    const bool read = f.readAnswer();
    quint8 &state = record::deviceState.deviceConfigState;
    if (read ? !(state & 0x01) : !(state & 0x02))
        return;
    const quint32 total = f.u16(6);
    const quint32 index = f.u16(8);
    const quint32 data = quint32(f.len - 6);
    const quint32 position = index * DeviceLimits::kDeviceConfigPacketBytes;

    if (index == 0) {
        // A read whose packets cannot fit the buffer fails at once.
        const bool tooLarge = read && total > 0
            && quint64(total - 1) * DeviceLimits::kDeviceConfigPacketBytes >= DeviceLimits::kDeviceConfigBytes;
        if (total == 0 || tooLarge) {
            fail();
            return;
        }
        started_ = true;
        pages_.toSystem().systemDevCfgProgressInit(0, int(total));
    } else if (!started_ || index != record::deviceState.deviceConfigIndex + 1 || total != record::deviceState.deviceConfigTotal
               || index >= total) {
        fail();
        return;
    }
    if (read) {
        if (quint64(position) + data > DeviceLimits::kDeviceConfigBytes) {
            fail();
            return;
        }
        if (const quint8 *packet = f.span(10, int(data)))
            std::memcpy(record::deviceState.deviceConfigBuffer + position, packet, data);
    }
    record::deviceState.deviceConfigTotal = total;
    record::deviceState.deviceConfigIndex = index;
    pages_.toSystem().systemDevCfgProgress(true, index);
    if (index + 1 == total) {
        onLinkDown();
        if (read)
            record::deviceState.deviceConfigSize = position + data;
        pages_.toSystem().systemDevCfgStatus(4);
        record::deviceState.deviceConfigState = 4;
        return;
    }
    if (read)
        idleTimer_.start();
}

// ---- multi-panel batch ----------------------------------------------------------------

MultiPanelBatch::MultiPanelBatch(const ReplyPages &pages, int waitMs) : pages_(pages)
{
    waitTimer_.setSingleShot(true);
    waitTimer_.setInterval(waitMs);
    QObject::connect(&waitTimer_, &QTimer::timeout, [this] {
        if (record::multiPanelBusy)
            end();
    });
}

void MultiPanelBatch::onSent(const QByteArray &frame)
{
    // Every read restarts the wait: the batch lives as long as reads go out.
    if (frame.size() > 5 && (quint8(frame.at(5)) & ReplyFrame::kReadAnswer) && record::multiPanelBusy)
        waitTimer_.start();
}

void MultiPanelBatch::onReply(quint32 port, quint32 width, quint32 height)
{
    if (!record::multiPanelBusy)
        return;
    if (record::multiPanelReplies == 0)
        counted_.reset(); // a new batch
    OutputPortState &o = record::deviceState.outputPortStates[port];
    o.userWidth = width;
    o.userHeight = height;
    const int listed = std::min<int>(record::multiPanelCount, int(DeviceLimits::kMultiPanelOutputs));
    bool inList = false;
    for (int i = 0; i < listed && !inList; ++i)
        inList = record::multiPanelOutputs[i] == port;
    // Each listed output counts once, however often it answers.
    if (!inList || counted_.test(port))
        return;
    counted_.set(port);
    ++record::multiPanelReplies;
    if (record::multiPanelReplies >= record::multiPanelCount) {
        record::multiPanelBusy = 0;
        record::multiPanelReplies = 0;
        counted_.reset();
        waitTimer_.stop();
        pages_.toMain().sendMultiPanelResolutions();
        return;
    }
    // A reply lost in the middle must not keep the batch busy: the wait runs
    // again from every counted reply.
    waitTimer_.start();
}

void MultiPanelBatch::onTimeout()
{
    if (record::multiPanelBusy)
        end();
}

void MultiPanelBatch::end()
{
    record::multiPanelBusy = 0;
    record::multiPanelReplies = 0;
    counted_.reset();
    waitTimer_.stop();
}

void MultiPanelBatch::onLinkDown()
{
    counted_.reset();
    waitTimer_.stop();
}
