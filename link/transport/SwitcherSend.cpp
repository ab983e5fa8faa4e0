/*
 * Queues switcher commands for the active link. The cmd* functions run a matching builder and pass
 * its result to submitSwitcherCommand, the single way from here into the send queue; a device
 * configuration file is first cut into packets that take the same way. The start* functions add
 * state kept in record, which is shared with the code that handles the replies. Where they queue a
 * command themselves, they do so before they mark a transfer or clear old data, so a refusal
 * leaves the record alone. The multi-panel batch differs: it fills its record first and reads the
 * outputs from it.
 */
#include "link/transport/SwitcherSend.h"
#include "link/state/write/DeviceRecord.h"

#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/LinkStatus.h"

#include <algorithm>
#include <cstring>

// Every cmd* function here leaves origin at its default 0. A sender that wants to withdraw its
// commands later has to call the builder itself and submit the result with its own origin.
bool submitSwitcherCommand(const SwitcherBuilt &built, quint32 origin)
{
    // ok() is tested first, so a refused command never reaches the queue. The frame pointer points
    // into built, which for the cmd* callers is a temporary that ends with their return statement.
    return built.ok()
        && queueSwitcherCommand(reinterpret_cast<const quint8 *>(built.frame.constData()),
                                quint32(built.frame.size()), built.descriptor, origin);
}

bool cmdSwitch(quint32 input, quint32 output) { return submitSwitcherCommand(buildSwitch(input, output)); }
bool cmdSwitchToAllOutputs(quint32 input) { return submitSwitcherCommand(buildSwitchToAllOutputs(input)); }
bool cmdSwitchToOutputs(quint32 input, const quint32 *outputs, quint32 count)
{
    return submitSwitcherCommand(buildSwitchToOutputs(input, outputs, count));
}
bool cmdReadRouteTable() { return submitSwitcherCommand(buildReadRouteTable()); }
bool cmdSaveScene(quint32 scene) { return submitSwitcherCommand(buildSaveScene(scene)); }
bool cmdLoadScene(quint32 scene) { return submitSwitcherCommand(buildLoadScene(scene)); }
bool cmdIdentifyDevice() { return submitSwitcherCommand(buildIdentifyDevice()); }
bool cmdSetProductScale(quint32 inputs, quint32 outputs)
{
    return submitSwitcherCommand(buildSetProductScale(inputs, outputs));
}
bool cmdReadFirmwareVersion(quint32 port, quint32 kind)
{
    return submitSwitcherCommand(buildReadFirmwareVersion(port, kind));
}
// Queues the reset alone and leaves the stored identification as it is; startFactoryReset is the
// form that also has the device identified anew.
bool cmdResetDevice() { return submitSwitcherCommand(buildResetDevice()); }
bool cmdBoardAddressAdjust() { return submitSwitcherCommand(buildBoardAddressAdjust()); }
// Sets no transfer state; startDeviceConfigRead does that once this request is queued.
bool cmdReadDeviceConfig() { return submitSwitcherCommand(buildReadDeviceConfig()); }
bool cmdWriteDeviceConfigPacket(quint32 total, quint32 index, const quint8 *bytes, quint32 length)
{
    return submitSwitcherCommand(buildWriteDeviceConfigPacket(total, index, bytes, length));
}
// True means that every packet was queued. With 240-byte packets a file of 500 bytes goes out as
// three packets of 240, 240 and 20 bytes, with indexes 0 to 2 and a total of 3 in each call.
bool cmdWriteDeviceConfigFile(const quint8 *bytes, quint32 size)
{
    constexpr quint32 packet = DeviceLimits::kDeviceConfigPacketBytes;
    // The size limit has to come before the rounding below: for a size near the top of the quint32
    // range, size + packet - 1 would wrap round to a small number.
    if (!bytes || size == 0 || size > DeviceLimits::kDeviceConfigBytes)
        return false;
    // Division rounded up, so a partly filled last packet counts: 480 bytes give 719 / 240 = 2
    // packets, 481 bytes give 720 / 240 = 3.
    const quint32 total = (size + packet - 1) / packet;
    // With 240-byte packets a file of 1 MiB needs 4370 packets, so the size limit above takes
    // effect first. This check matters if the packet size or the limits change.
    if (total > DeviceLimits::kDeviceConfigMaxPackets)
        return false;
    bool all = true;
    for (quint32 i = 0; i < total; ++i) {
        // Because i stays below total, at stays below size. The subtraction in the next line
        // therefore cannot wrap, and the last packet holds at least one byte.
        const quint32 at = i * packet;
        // The call stands to the left of && so that it runs for each packet, even after one was
        // refused. With all on the left, the first refusal would skip the remaining packets.
        all = cmdWriteDeviceConfigPacket(total, i, bytes + at, std::min(packet, size - at)) && all;
    }
    return all;
}

bool cmdReadSerialNumber() { return submitSwitcherCommand(buildReadSerialNumber()); }
bool cmdReadDeviceName() { return submitSwitcherCommand(buildReadDeviceName()); }
bool cmdWriteSerialNumber(const quint8 *bytes, quint32 length)
{
    return submitSwitcherCommand(buildWriteSerialNumber(bytes, length));
}
bool cmdWriteDeviceName(const quint8 *bytes, quint32 length)
{
    return submitSwitcherCommand(buildWriteDeviceName(bytes, length));
}
bool cmdReadFrontPanelDisplay() { return submitSwitcherCommand(buildReadFrontPanelDisplay()); }
bool cmdWriteFrontPanelDisplay(const quint8 *line1, quint32 length1, const quint8 *line2, quint32 length2)
{
    return submitSwitcherCommand(buildWriteFrontPanelDisplay(line1, length1, line2, length2));
}
bool cmdReadNetworkModuleOverUart() { return submitSwitcherCommand(buildReadNetworkModuleOverUart()); }
bool cmdSetNetworkModuleAddress(quint8 isStatic, const QString &ip, const QString &mask, const QString &gateway)
{
    return submitSwitcherCommand(buildSetNetworkModuleAddress(isStatic, ip, mask, gateway));
}
bool cmdReadInputInfo(quint32 input) { return submitSwitcherCommand(buildReadInputInfo(input)); }
bool cmdReadOutputInfo(quint32 output) { return submitSwitcherCommand(buildReadOutputInfo(output)); }
bool cmdSetInputType(quint32 input, quint32 type) { return submitSwitcherCommand(buildSetInputType(input, type)); }
bool cmdSetOutputType(quint32 output, quint32 type) { return submitSwitcherCommand(buildSetOutputType(output, type)); }
bool cmdSetOutputFormat(quint32 output, quint32 format)
{
    return submitSwitcherCommand(buildSetOutputFormat(output, format));
}
bool cmdSetInputAudioSelect(quint32 input, quint32 selection)
{
    return submitSwitcherCommand(buildSetInputAudioSelect(input, selection));
}
bool cmdReadInputEdidMode(quint32 input) { return submitSwitcherCommand(buildReadInputEdidMode(input)); }
bool cmdSetInputEdidMode(quint32 input, quint32 mode)
{
    return submitSwitcherCommand(buildSetInputEdidMode(input, mode));
}
// Asks for one chunk without looking at the EDID busy flags or setting them. startEdidRead uses it
// for offset 0 and then marks the transfer as running.
bool cmdReadOutputEdidChunk(quint32 output, quint32 offset)
{
    return submitSwitcherCommand(buildReadOutputEdidChunk(output, offset));
}
bool cmdWriteInputEdidChunk(quint32 input, quint32 offset, const quint8 *edid, quint32 edidLength)
{
    return submitSwitcherCommand(buildWriteInputEdidChunk(input, offset, edid, edidLength));
}

// The result speaks for the reset only; the commands queued after it do not change it.
bool startFactoryReset()
{
    if (!cmdResetDevice())
        return false;
    // Forgotten before the new identification is queued, so that its answer cannot be measured
    // against the old one.
    record::forgetIdentification();
    cmdIdentifyDevice();
    // Queued behind the identification, so the route table request leaves after it.
    if (record::stopSyncRequested)
        cmdReadRouteTable();
    return true;
}

bool startEdidRead(quint32 output)
{
    // Both flags are tested, so a read and a write exclude each other as well as a second transfer
    // of their own kind. The command comes last in the condition: while a transfer runs, no chunk
    // is queued.
    if (record::edidReadBusy || record::edidWriteBusy || !cmdReadOutputEdidChunk(output, 0))
        return false;
    record::edidReadBusy = 1;
    record::edidReadOffset = 0;
    return true;
}

bool startMultiPanelBatch(const quint8 *outputs, quint32 count)
{
    if (record::multiPanelBusy || !outputs || count == 0)
        return false;
    // Cleared before the outputs are appended, since clearing afterwards would throw away the new
    // list.
    record::multiPanelCount = 0;
    record::multiPanelReplies = 0;
    for (quint32 i = 0; i < count; ++i)
        record::appendMultiPanelOutput(outputs[i]);
    // Raised before the first read is queued, so that an answer finds the batch already running.
    record::multiPanelBusy = 1;
    // Runs over the recorded list, not over the caller's array, so the outputs asked are exactly
    // those that sendMultiPanelBatch later sends.
    for (quint8 i = 0; i < record::multiPanelCount; ++i)
        cmdReadOutputResolution(record::multiPanelOutputs[i]);
    return true;
}

bool sendMultiPanelBatch()
{
    // Each listed output with the resolution it answered (outputs at 160
    // and above read record 159); a list longer than the builder takes is
    // refused by it.
    PanelResolution panels[DeviceLimits::kMultiPanelOutputs] = {};
    // The smaller of the two counts keeps the writes inside panels, whatever length the record
    // holds.
    for (quint32 i = 0; i < std::min<quint32>(record::multiPanelCount, DeviceLimits::kMultiPanelOutputs); ++i) {
        const OutputPortState &o = record::outputPort(record::multiPanelOutputs[i]);
        panels[i] = {record::multiPanelOutputs[i], quint16(o.userWidth), quint16(o.userHeight)};
    }
    const bool sent = cmdSetMultiPanelResolutions(panels, record::multiPanelCount);
    // Cleared only after the count was used for the send, and also when the list was refused, so
    // that a new batch can start either way.
    record::multiPanelCount = 0;
    record::multiPanelReplies = 0;
    record::multiPanelBusy = 0;
    return sent;
}

bool startEdidWrite(quint32 input, const quint8 *image, quint32 length)
{
    // The length must match a whole EDID image exactly, which also makes the fixed-size copy below
    // valid. The first chunk is cut by the builder, which gets the full image and offset 0.
    if (record::edidReadBusy || record::edidWriteBusy || !image || length != DeviceLimits::kEdidBytes
        || !cmdWriteInputEdidChunk(input, 0, image, length))
        return false;
    // Later chunks are sent after this function has returned, when the caller's image may be gone.
    // Copying after the first chunk was queued leaves the buffer untouched by a refused write.
    std::memcpy(record::edidBuffer, image, DeviceLimits::kEdidBytes);
    record::edidWriteBusy = 1;
    record::edidWriteOffset = 0;
    return true;
}
bool cmdReadInputBinds() { return submitSwitcherCommand(buildReadInputBinds()); }
bool cmdWriteInputBinds(const InputBinds &binds) { return submitSwitcherCommand(buildWriteInputBinds(binds)); }
bool cmdReadOutputMode(quint32 output) { return submitSwitcherCommand(buildReadOutputMode(output)); }
bool cmdSetOutputMode(quint32 output, quint32 mode) { return submitSwitcherCommand(buildSetOutputMode(output, mode)); }
bool cmdReadOutputRotate(quint32 output) { return submitSwitcherCommand(buildReadOutputRotate(output)); }
bool cmdSetOutputRotate(quint32 output, quint32 rotation)
{
    return submitSwitcherCommand(buildSetOutputRotate(output, rotation));
}
// Used by startMultiPanelBatch once for each recorded output; called alone, it starts no batch.
bool cmdReadOutputResolution(quint32 output) { return submitSwitcherCommand(buildReadOutputResolution(output)); }
bool cmdWriteOutputResolution(quint32 output, quint32 width, quint32 height)
{
    return submitSwitcherCommand(buildWriteOutputResolution(output, width, height));
}
bool cmdSetOutputTestPattern(quint32 output, quint32 pattern, quint8 on)
{
    return submitSwitcherCommand(buildSetOutputTestPattern(output, pattern, on));
}
bool cmdSetNoSignalMode(quint8 inputSide, quint32 mode)
{
    return submitSwitcherCommand(buildSetNoSignalMode(inputSide, mode));
}
bool cmdSetNPlus1Backup(quint32 input) { return submitSwitcherCommand(buildSetNPlus1Backup(input)); }
bool cmdReadAllBind() { return submitSwitcherCommand(buildReadAllBind()); }
bool cmdReadReport() { return submitSwitcherCommand(buildReadReport()); }
bool cmdReadIrSwitch() { return submitSwitcherCommand(buildReadIrSwitch()); }
bool cmdReadNPlus1() { return submitSwitcherCommand(buildReadNPlus1()); }
bool cmdSetAllBind(quint32 on) { return submitSwitcherCommand(buildSetAllBind(on)); }
bool cmdSetReport(quint32 on) { return submitSwitcherCommand(buildSetReport(on)); }
bool cmdSetIrSwitch(quint32 on) { return submitSwitcherCommand(buildSetIrSwitch(on)); }
bool cmdSetNPlus1(quint32 on) { return submitSwitcherCommand(buildSetNPlus1(on)); }
bool cmdSetOutputFreeze(quint32 output, quint32 on) { return submitSwitcherCommand(buildSetOutputFreeze(output, on)); }
bool cmdSetOutputAudioMute(quint32 output, quint32 on)
{
    return submitSwitcherCommand(buildSetOutputAudioMute(output, on));
}
bool cmdSetOutputBlack(quint32 output, quint32 on) { return submitSwitcherCommand(buildSetOutputBlack(output, on)); }
bool cmdReadTvWall() { return submitSwitcherCommand(buildReadTvWall()); }
bool cmdWriteTvWall(const WallLayout &wall, quint32 count)
{
    return submitSwitcherCommand(buildWriteTvWall(wall, count));
}
bool cmdSetSplicePosition(const WallLayout &wall, quint32 cell)
{
    return submitSwitcherCommand(buildSetSplicePosition(wall, cell));
}
bool cmdSetBezel(const WallLayout &wall, quint32 cell) { return submitSwitcherCommand(buildSetBezel(wall, cell)); }
bool cmdSetScreenAngle(const WallLayout &wall, quint32 cell)
{
    return submitSwitcherCommand(buildSetScreenAngle(wall, cell));
}
bool cmdSetSyncLock(const WallLayout &wall, quint32 cell) { return submitSwitcherCommand(buildSetSyncLock(wall, cell)); }
// Leaves the batch record alone; sendMultiPanelBatch is the form that collects the panels from the
// record and then ends the batch.
bool cmdSetMultiPanelResolutions(const PanelResolution *panels, quint8 count)
{
    return submitSwitcherCommand(buildSetMultiPanelResolutions(panels, count));
}
bool cmdReadMultiview(quint32 entry) { return submitSwitcherCommand(buildReadMultiview(entry)); }
bool cmdSetMultiviewWindow(quint32 entry, quint8 windowCount, quint32 window, const MultiviewWindow &values)
{
    return submitSwitcherCommand(buildSetMultiviewWindow(entry, windowCount, window, values));
}
bool cmdSetMultiviewWindowGeometry(quint32 entry, quint8 windowCount, quint32 window, const MultiviewWindow &values)
{
    return submitSwitcherCommand(buildSetMultiviewWindowGeometry(entry, windowCount, window, values));
}
bool cmdSetMultiviewWindowLayer(quint32 entry, quint8 windowCount, quint32 window, quint8 layer)
{
    return submitSwitcherCommand(buildSetMultiviewWindowLayer(entry, windowCount, window, layer));
}
bool cmdSetMultiviewWindowStatus(quint32 entry, quint8 windowCount, quint32 window, quint8 status)
{
    return submitSwitcherCommand(buildSetMultiviewWindowStatus(entry, windowCount, window, status));
}
bool cmdSetMultiviewAudio(quint32 entry, quint8 audioSource)
{
    return submitSwitcherCommand(buildSetMultiviewAudio(entry, audioSource));
}
bool cmdReadOsdText(quint32 port, quint8 outputSide)
{
    return submitSwitcherCommand(buildReadOsdText(port, outputSide));
}
bool cmdWriteOsdText(quint32 port, quint8 outputSide, const quint8 *text, quint32 length)
{
    return submitSwitcherCommand(buildWriteOsdText(port, outputSide, text, length));
}
bool cmdReadOsdAttributes(quint32 port, quint8 outputSide)
{
    return submitSwitcherCommand(buildReadOsdAttributes(port, outputSide));
}
bool cmdWriteOsdAttributes(quint32 port, quint8 outputSide, const quint8 *attributes, quint32 length)
{
    return submitSwitcherCommand(buildWriteOsdAttributes(port, outputSide, attributes, length));
}
bool cmdSetOsdStatus(quint32 port, quint8 outputSide, quint32 status)
{
    return submitSwitcherCommand(buildSetOsdStatus(port, outputSide, status));
}
bool cmdOsdLabelResetOrSync(quint8 mode, quint32 value)
{
    return submitSwitcherCommand(buildOsdLabelResetOrSync(mode, value));
}
bool cmdReadPreviewSource() { return submitSwitcherCommand(buildReadPreviewSource()); }
bool cmdSetPreviewSource(quint32 source) { return submitSwitcherCommand(buildSetPreviewSource(source)); }
bool cmdPeripheralPort(quint32 port, quint8 byte1, quint8 function, const quint8 *data, quint8 length, quint32 gapMs)
{
    return submitSwitcherCommand(buildPeripheralPort(port, byte1, function, data, length, gapMs));
}

bool startDeviceConfigRead()
{
    if (!cmdReadDeviceConfig())
        return false;
    // State 1 marks a running read, state 2 in startDeviceConfigImport a running import. The size
    // goes back to 0 so that the length of an earlier read does not count towards this one.
    record::deviceState.deviceConfigState = 1;
    record::deviceState.deviceConfigSize = 0;
    return true;
}

bool startDeviceConfigImport(const quint8 *bytes, quint32 size)
{
    if (!cmdWriteDeviceConfigFile(bytes, size))
        return false;
    // Set only when all packets were queued. Unlike the read, an import leaves deviceConfigSize as
    // it is.
    record::deviceState.deviceConfigState = 2;
    return true;
}

// Only raises the flag and takes no queued command back. startFactoryReset looks at it to decide
// whether to read the route table itself.
void stopSynchronisation() { record::stopSyncRequested = 1; }

bool startPortRead(bool input, quint32 port)
{
    if (!(input ? cmdReadInputInfo(port) : cmdReadOutputInfo(port)))
        return false;
    // The record is emptied only after the read was queued; a refused read would otherwise leave
    // the port blank with no answer on its way.
    record::resetPortStates(input, quint8(portIndex(port)));
    return true;
}

bool startPortsRead(bool input)
{
    // No command is queued here whose refusal would show a missing link, so the link is tested
    // directly.
    if (!LinkStatus::isConnected())
        return false;
    // 255 stands for all ports of the side, where startPortRead passes the index of a single one.
    record::resetPortStates(input, 255);
    return true;
}

bool startMultiviewCardsRead()
{
    if (!LinkStatus::isConnected())
        return false;
    record::resetMultiviewTable(true);
    return true;
}

bool startMultiviewListRead()
{
    // The flag is tested first, so once the list has been filled no further read is queued. It is
    // set only after a successful request, so a refused read can be tried again.
    if (record::multiviewListFilled || !cmdReadMultiview(0))
        return false;
    record::multiviewListFilled = 1;
    return true;
}
