#pragma once

#include "link/protocol/SwitcherCommands.h"

// Sending switcher commands on the active link. Each cmd* form builds its
// command with the matching build* of link/protocol and submits it: it
// returns true when it handed the frame to an open send queue of the active
// link, false when the builder refused or no link is active. Queueing wakes
// the link: the calling page asks nobody to send.

// The one submit step: queues a built command on the active link's open send
// queue. False for a refused command or when no link is up. A sender that
// may take its commands back before they leave names itself with origin
// (newCommandOrigin) and takes them back with withdrawSwitcherCommands.
bool submitSwitcherCommand(const SwitcherBuilt &built, quint32 origin = 0);

// ---- routing, scenes, identification, administration ----
bool cmdSwitch(quint32 input, quint32 output);
bool cmdSwitchToAllOutputs(quint32 input);
bool cmdSwitchToOutputs(quint32 input, const quint32 *outputs, quint32 count);
bool cmdReadRouteTable();
bool cmdSaveScene(quint32 scene);
bool cmdLoadScene(quint32 scene);
bool cmdIdentifyDevice();
bool cmdSetProductScale(quint32 inputs, quint32 outputs);
bool cmdReadFirmwareVersion(quint32 port, quint32 kind); // kind 0 Main .. 4 Control
bool cmdResetDevice();
// A factory reset followed, once its pause is over, by a new identification
// whose answer counts as the first of the connection (forgetIdentification):
// every page rebuilds and reads the reset device as on a new link. With Stop
// Sync pressed that answer reads nothing, so the route table is read back
// after it. False, nothing else queued and the flags unchanged, when the
// reset itself is not queued.
bool startFactoryReset();
bool cmdBoardAddressAdjust();
bool cmdReadDeviceConfig();
bool cmdWriteDeviceConfigPacket(quint32 total, quint32 index, const quint8 *bytes, quint32 length);
// Cuts a configuration file into 240-byte packets and queues all of them.
// An empty file, one above 1 MiB or one above 65535 packets queues nothing.
bool cmdWriteDeviceConfigFile(const quint8 *bytes, quint32 size);
bool cmdReadSerialNumber();
bool cmdReadDeviceName();
bool cmdWriteSerialNumber(const quint8 *bytes, quint32 length);
bool cmdWriteDeviceName(const quint8 *bytes, quint32 length);
bool cmdReadFrontPanelDisplay();
bool cmdWriteFrontPanelDisplay(const quint8 *line1, quint32 length1, const quint8 *line2, quint32 length2);
bool cmdReadNetworkModuleOverUart();
// The configuration transfers: the first command (the read request, or every
// packet of the file) with the transfer state set for the reply decoder,
// which takes the packets and ends the transfer. Nothing starts (false, the
// state and the block read last unchanged) when the command is refused or no
// link is up.
bool startDeviceConfigRead();
bool startDeviceConfigImport(const quint8 *bytes, quint32 size);
// "Stop Sync": the identification answer of this link rebuilds and reads no
// page. The link's end clears it.
void stopSynchronisation();
bool cmdSetNetworkModuleAddress(quint8 isStatic, const QString &ip, const QString &mask,
                                const QString &gateway);

// ---- port signal, EDID, output ----
bool cmdReadInputInfo(quint32 input);
bool cmdReadOutputInfo(quint32 output);
// A port read again: its record is emptied (an input keeps its bind flag) so
// that what the device does not answer shows as cleared, not stale, and its
// read is queued. Nothing changes (false) when the read is refused or no
// link is up.
bool startPortRead(bool input, quint32 port);
// Every port of a side is about to be read again (the caller queues the
// reads): the side's records are emptied, inputs keeping their bind flags.
// False, the records unchanged, without a link.
bool startPortsRead(bool input);
// The output answers enter the multiview cards again: the card table is
// emptied before the outputs are read. False, the table unchanged, without a
// link.
bool startMultiviewCardsRead();
bool cmdSetInputType(quint32 input, quint32 type);
bool cmdSetOutputType(quint32 output, quint32 type);
bool cmdSetOutputFormat(quint32 output, quint32 format);
bool cmdSetInputAudioSelect(quint32 input, quint32 selection);
bool cmdReadInputEdidMode(quint32 input);
bool cmdSetInputEdidMode(quint32 input, quint32 mode);
bool cmdReadOutputEdidChunk(quint32 output, quint32 offset);
bool cmdWriteInputEdidChunk(quint32 input, quint32 offset, const quint8 *edid, quint32 edidLength);
// An EDID transfer: its first chunk, with the transfer record (edidTransfer)
// set for the reply decoder, which asks for each further chunk. Nothing
// starts (false, the record unchanged) while a transfer runs or when the
// first chunk is refused. A write keeps its own copy of the 256-byte image.
bool startEdidRead(quint32 output);
bool startEdidWrite(quint32 input, const quint8 *image, quint32 length);
// A multi-panel batch: the user-defined resolution read of each listed
// output (at most 160), with the batch record (multiPanelBatch) set for the
// reply decoder, which has the wall page send the list once every output has
// answered. Nothing starts (false, the record unchanged) while a batch runs
// or for an empty list.
bool startMultiPanelBatch(const quint8 *outputs, quint32 count);
// Sends the collected resolutions as one list and ends the batch.
bool sendMultiPanelBatch();
bool cmdReadInputBinds();
bool cmdWriteInputBinds(const InputBinds &binds);
bool cmdReadOutputMode(quint32 output);
bool cmdSetOutputMode(quint32 output, quint32 mode);
bool cmdReadOutputRotate(quint32 output);
bool cmdSetOutputRotate(quint32 output, quint32 rotation);
bool cmdReadOutputResolution(quint32 output);
bool cmdWriteOutputResolution(quint32 output, quint32 width, quint32 height);
bool cmdSetOutputTestPattern(quint32 output, quint32 pattern, quint8 on);
bool cmdSetNoSignalMode(quint8 inputSide, quint32 mode);
bool cmdSetNPlus1Backup(quint32 input);
bool cmdReadAllBind();
bool cmdReadReport();
bool cmdReadIrSwitch();
bool cmdReadNPlus1();
bool cmdSetAllBind(quint32 on);
bool cmdSetReport(quint32 on);
bool cmdSetIrSwitch(quint32 on);
bool cmdSetNPlus1(quint32 on);
bool cmdSetOutputFreeze(quint32 output, quint32 on);
bool cmdSetOutputAudioMute(quint32 output, quint32 on);
bool cmdSetOutputBlack(quint32 output, quint32 on);

// ---- wall, multiview, OSD, preview, peripheral ----
bool cmdReadTvWall();
bool cmdWriteTvWall(const WallLayout &wall, quint32 count);
bool cmdSetSplicePosition(const WallLayout &wall, quint32 cell);
bool cmdSetBezel(const WallLayout &wall, quint32 cell);
bool cmdSetScreenAngle(const WallLayout &wall, quint32 cell);
bool cmdSetSyncLock(const WallLayout &wall, quint32 cell);
bool cmdSetMultiPanelResolutions(const PanelResolution *panels, quint8 count);
bool cmdReadMultiview(quint32 entry);
// The first card's settings, read once after the link came up when the
// multiview list is first filled (multiviewListFilled). False when it was
// read already or the read is refused.
bool startMultiviewListRead();
bool cmdSetMultiviewWindow(quint32 entry, quint8 windowCount, quint32 window, const MultiviewWindow &values);
bool cmdSetMultiviewWindowGeometry(quint32 entry, quint8 windowCount, quint32 window, const MultiviewWindow &values);
bool cmdSetMultiviewWindowLayer(quint32 entry, quint8 windowCount, quint32 window, quint8 layer);
bool cmdSetMultiviewWindowStatus(quint32 entry, quint8 windowCount, quint32 window, quint8 status);
bool cmdSetMultiviewAudio(quint32 entry, quint8 audioSource);
bool cmdReadOsdText(quint32 port, quint8 outputSide);
bool cmdWriteOsdText(quint32 port, quint8 outputSide, const quint8 *text, quint32 length);
bool cmdReadOsdAttributes(quint32 port, quint8 outputSide);
bool cmdWriteOsdAttributes(quint32 port, quint8 outputSide, const quint8 *attributes, quint32 length);
bool cmdSetOsdStatus(quint32 port, quint8 outputSide, quint32 status);
bool cmdOsdLabelResetOrSync(quint8 mode, quint32 value);
bool cmdReadPreviewSource();
bool cmdSetPreviewSource(quint32 source);
bool cmdPeripheralPort(quint32 port, quint8 byte1, quint8 function, const quint8 *data, quint8 length,
                       quint32 gapMs);
