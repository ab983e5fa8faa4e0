/*
 * Checks the functions that turn device requests into wire frames and reply descriptors, along
 * with the functions that read such frames back and name them. The command tests follow one path:
 * set any record values needed, call a cmd function, empty the queues with takeAll, then examine
 * the queued nodes. The device record, the queues and the acting link are shared state, so init
 * restores them before each test function and each data row. Several data functions pass only an
 * index, which the test resolves in a table or a switch, so the two sides must keep the same
 * order. Expected bytes are either written out in hexadecimal or assembled by composeFrame.
 */
#include <QtTest>
#include "link/state/write/DeviceRecord.h"

#include "tests/support/ActingLink.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/transport/QueuedCommand.h"
#include "link/transport/SwitcherSend.h"
#include "link/protocol/SwitcherFrame.h"
#include "tests/support/SwitcherTestKit.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// An independent frame composer for the rows whose frames are too long to
// write out: start bytes, CMD, LEN, payload, sum of the other bytes, end bytes.
QByteArray composeFrame(quint8 cmd, const QByteArray &payload)
{
    // Worked by hand for command 0x12 with the payload 00: the start bytes give F6, then 12 + 01 +
    // 00 gives 13, and the end bytes give FA. The total is 0x203, so the sum byte is 03.
    QByteArray f;
    f.append(char(0x7B)).append(char(0x7B)).append(char(cmd));
    // Command 0x88 carries a two-byte length, high byte first. For other commands the single
    // length byte keeps only the low 8 bits, so a payload of 261 bytes (0x105) is announced as 05.
    if (cmd == 0x88)
        f.append(char(payload.size() >> 8));
    f.append(char(payload.size() & 0xFF));
    f.append(payload);
    // The sum also covers the two end bytes, although they are appended after it. Starting at 0xFA
    // (7D + 7D) counts them in advance, so the loop needs only the bytes already in the frame.
    quint32 sum = 0xFA;
    for (char c : f)
        sum += quint8(c);
    f.append(char(sum & 0xFF)).append(char(0x7D)).append(char(0x7D));
    return f;
}

void resetEverything(linktest::ActingLink &acting)
{
    switchertest::resetQueuesAndState(acting);
    // The EDID offsets are put back here as well, so a transfer position left by one row cannot
    // carry over into the next.
    record::edidReadOffset = 0;
    record::edidWriteOffset = 0;
}

using switchertest::takeAll;

// Wall used by the wall rows: 2 x 3, cell 0 shows output 4 (spliced, synced,
// angle 2), cell 1 shows output 5 (single exit, angle 1).
void setUpWall()
{
    // These three values come out in the fixed part of a wall frame, but in the order count, rows,
    // columns: 6 cells in 2 rows of 3 end up as 06 02 03 before the first entry.
    record::wallLayout.wallRows = 2;
    record::wallLayout.wallColumns = 3;
    record::wallLayout.wallCellCount = 6;
    record::wallCell(0).cellOutput = 4;
    record::wallCell(1).cellOutput = 5;
    // A screen's settings are kept under its output number, not its cell number. Cell 0 shows
    // output 4, so the splice, bezel and input values for cell 0 are taken from wallCell(4), while
    // the record of cell 0 supplies just the output.
    WallCellRecord &a = record::wallCell(4);
    // The flags are packed into the first byte of a wall entry: spliced and syncLock fill the two
    // lowest bits, and the angle is shifted up by three. With both flags set and angle 2 that is 3
    // + 0x10 = 0x13, as the two-entry row expects.
    a.spliced = 1;
    a.syncLock = 1;
    a.screenAngle = 2;
    a.bezelLeft = 1, a.bezelRight = 2, a.bezelTop = 3, a.bezelBottom = 4;
    a.topLeftCell = 0;
    a.routedInput = 9;
    // The splice position frame sends these as rows, columns, row position, column position, so
    // output 4 yields 02 03 01 02 at the end of its payload.
    a.spliceRows = 2, a.spliceColumns = 3, a.spliceRowPosition = 1, a.spliceColumnPosition = 2;
    WallCellRecord &b = record::wallCell(5);
    // A single exit sets the flag worth 4, and angle 1 adds 8, so the entry's first byte is 0x0C.
    b.singleExit = 1;
    b.screenAngle = 1;
    // These bezels are nonzero on purpose for the rows below: a wall entry for a single-exit
    // screen carries four zeros instead of them, while the separate bezel command still sends 05
    // 06 07 08.
    b.bezelLeft = 5, b.bezelRight = 6, b.bezelTop = 7, b.bezelBottom = 8;
    b.topLeftCell = 1;
    b.routedInput = 10;
    // The splice position command must send zeros for a single exit, so these values have to be
    // nonzero for the row to prove that they are left out.
    b.spliceRows = 2, b.spliceColumns = 2, b.spliceRowPosition = 2, b.spliceColumnPosition = 1;
}

// Multiview entry 0 (and 79): card at output 7 with four windows.
void setUpMultiview()
{
    // Multiview commands are refused when the first output is not below the device's port count.
    // Output 7 passes with 16 ports, whereas counts of zero, the state before identification,
    // would refuse it.
    record::setDeviceCounts(16, 16, 16, 16, 30);
    // Both entries get the same content because one row asks for entry 100 and window 9, beyond
    // what is filled in here. It still expects output 7 and the geometry of window 3, while the
    // window number goes out as the requested 09.
    for (quint32 e : {0u, 79u}) {
        MultiviewRecord &m = record::multiviewEntry(e);
        m.firstOutputPort = 7;
        m.windowCount = 4;
        m.audioSource = 3;
        MultiviewWindow &w2 = m.windows[2];
        // Positions and sizes are sent as two bytes, high byte first: x 0x100 gives 01 00, width
        // 1920 gives 07 80 and height 1080 gives 04 38.
        w2.status = 1, w2.layer = 2, w2.x = 0x100, w2.y = 0x80, w2.width = 1920, w2.height = 1080;
        // Crop values take one byte each, so 10, 20, 80 and 70 appear as 0A 14 50 46 at the end of
        // the full window frame. The geometry command leaves them out.
        w2.cropX = 10, w2.cropY = 20, w2.cropWidth = 80, w2.cropHeight = 70;
        MultiviewWindow &w3 = m.windows[3];
        w3.status = 1, w3.layer = 3, w3.x = 0x10, w3.y = 0x20, w3.width = 0x30, w3.height = 0x40;
        // The crop origin of this window is not assigned. The expected bytes 00 00 64 64 therefore
        // depend on init having cleared the record beforehand.
        w3.cropWidth = 100, w3.cropHeight = 100;
    }
}

struct Golden
{
    const char *name;
    // Runs after init and just before the call, so it sees a freshly reset record and can override
    // the device counts.
    std::function<void()> setup;
    // Returns the command's own result: true when a frame was queued. The arguments are bound
    // inside the lambda, which lets commands with different signatures share one table.
    std::function<bool()> call;
    const char *frame;      // complete frame, hexadecimal
    // Counts bytes from the start of the frame. With 3 the reply has to repeat the start bytes and
    // the command, and with 7 it also has to match the length and the first payload bytes, such as
    // port and setting.
    int prefixLength;       // the reply prefix is this much of the frame ...
    // Needed where the reply does not begin like the request. A switch goes out under command 01
    // but is answered under 11, so its prefix is 7B7B11. Rows that set this leave prefixLength at
    // 0.
    const char *prefixHex;  // ... unless given here
    // Also decides the expected waitReply flag: a nonzero value means the command waits for its
    // answer.
    quint32 waitMs;         // > 0: waits this long; 0: pauses gapMs
    // Zero in rows that wait. Both times can be zero at once, as in the empty serial data row,
    // which passes a gap of 0 itself.
    quint32 gapMs;
    // Compared with the descriptor's reportTimeout flag. It is independent of waiting: some rows
    // wait without reporting, and some report although they only pause.
    bool report;
};

// Forty letters plus the terminating zero make an array of 41 bytes. The row that writes a device
// name with length 41 may therefore read the whole array, and its expected frame still ends with
// the fortieth letter, 6E, so the extra byte is not sent.
const quint8 kLetters40[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
// Thirteen is the smallest attribute count accepted: with the three bytes in front the payload is
// 16 bytes, seen as length 10 in the expected frames.
const quint8 kAttributes[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const auto none = [] {};

// The table is built once, on the first call, and handed out by reference. goldenFrames_data and
// goldenFrames therefore index the same rows, and the row's position is its identity.
const std::vector<Golden> &goldenRows()
{
    // Take switching input 0 to output 3: command 01, length 02, payload 00 03. The start and end
    // bytes add up to 0x1F0 and the rest to 6, so the sum byte is F6. Port numbers are cut to
    // their low byte, which is why 0x100 + 159 and 0x1FF produce the same frame as 159 and 255.
    static const std::vector<Golden> rows = {
        // worked examples of the frame conventions
        {"identify", none, [] { return cmdIdentifyDevice(); }, "7B7B9503000000887D7D", 3, nullptr, 1000, 0, true},
        {"route table read", none, [] { return cmdReadRouteTable(); }, "7B7B120100037D7D", 0, "7B7B11", 2000, 0, true},
        {"OSD text read output 3", none, [] { return cmdReadOsdText(3, 1); }, "7B7B8800020381FE7D7D", 3, nullptr, 5000, 0, true},
        {"freeze output 5 on", none, [] { return cmdSetOutputFreeze(5, 1); }, "7B7B490405300301767D7D", 7, nullptr, 800, 0, false},
        // routing and scenes
        {"switch 0 to 3", none, [] { return cmdSwitch(0, 3); }, "7B7B01020003F67D7D", 0, "7B7B11", 2000, 0, true},
        {"switch port 0 to 0", none, [] { return cmdSwitch(0, 0); }, "7B7B01020000F37D7D", 0, "7B7B11", 2000, 0, true},
        {"switch 159 to 255", none, [] { return cmdSwitch(159, 255); }, "7B7B01029FFF917D7D", 0, "7B7B11", 2000, 0, true},
        {"switch low bytes", none, [] { return cmdSwitch(0x100 + 159, 0x1FF); }, "7B7B01029FFF917D7D", 0, "7B7B11", 2000, 0, true},
        {"switch 4 to all", none, [] { return cmdSwitchToAllOutputs(4); }, "7B7B010204FFF67D7D", 0, "7B7B11", 2000, 0, true},
        {"switch to no outputs", none, [] { return cmdSwitchToOutputs(4, nullptr, 0); }, "7B7B940101867D7D", 0, "7B7B11", 2000, 0, true},
        {"switch to two outputs", none, [] { static const quint32 o[] = {1, 300}; return cmdSwitchToOutputs(2, o, 2); },
         "7B7B9405010201022CBB7D7D", 0, "7B7B11", 2000, 0, true},
        {"save scene 2", [] { record::setDeviceCounts(0, 0, 0, 0, 30); }, [] { return cmdSaveScene(2); }, "7B7B020102F57D7D", 3, nullptr, 0, 1000, true},
        {"load scene 2", [] { record::setDeviceCounts(0, 0, 0, 0, 30); }, [] { return cmdLoadScene(2); }, "7B7B030102F67D7D", 3, nullptr, 0, 1000, true},
        // identification and administration
        {"product scale 8 x 16", none, [] { return cmdSetProductScale(8, 16); }, "7B7B9503011008A17D7D", 4, nullptr, 1000, 0, true},
        {"firmware Main", none, [] { return cmdReadFirmwareVersion(7, 0); }, "7B7B96090000000000000000008F7D7D", 6, nullptr, 2000, 0, true},
        {"firmware KeyBoard", none, [] { return cmdReadFirmwareVersion(7, 1); }, "7B7B9609800100000000000000107D7D", 6, nullptr, 2000, 0, true},
        {"firmware Input 7", none, [] { return cmdReadFirmwareVersion(7, 2); }, "7B7B9609074400000000000000DA7D7D", 6, nullptr, 2000, 0, true},
        {"firmware Output 7", none, [] { return cmdReadFirmwareVersion(7, 3); }, "7B7B9609070200000000000000987D7D", 6, nullptr, 2000, 0, true},
        {"firmware Control", none, [] { return cmdReadFirmwareVersion(7, 4); }, "7B7B9609000500000000000000947D7D", 6, nullptr, 2000, 0, true},
        {"factory reset", none, [] { return cmdResetDevice(); }, "7B7BAA0201019E7D7D", 3, nullptr, 0, 1000, true},
        {"board address", none, [] { return cmdBoardAddressAdjust(); }, "7B7B200101127D7D", 4, nullptr, 3000, 0, true},
        {"config read", none, [] { return cmdReadDeviceConfig(); }, "7B7B35020080A77D7D", 3, nullptr, 2000, 0, true},
        {"config packet", none, [] { static const quint8 d[] = {0x11, 0x22, 0x33, 0x44}; return cmdWriteDeviceConfigPacket(300, 0, d, 4); },
         "7B7B350A0000012C000011223344067D7D", 3, nullptr, 2000, 0, true},
        {"config packet empty", none, [] { return cmdWriteDeviceConfigPacket(1, 0, nullptr, 0); }, "7B7B35060000000100002C7D7D", 3, nullptr, 2000, 0, true},
        {"serial number read", none, [] { return cmdReadSerialNumber(); },
         "7B7B472A008000000000000000000000000000000000000000000000000000000000000000000000000000000000E17D7D", 6, nullptr, 1000, 0, true},
        {"device name read", none, [] { return cmdReadDeviceName(); },
         "7B7B472A008100000000000000000000000000000000000000000000000000000000000000000000000000000000E27D7D", 6, nullptr, 1000, 0, true},
        {"serial number write", none, [] { return cmdWriteSerialNumber(kLetters40, 40); },
         "7B7B472A00004142434445464748494A4B4C4D4E4F505152535455565758595A6162636465666768696A6B6C6D6EE97D7D", 6, nullptr, 0, 300, false},
        {"device name write 41", none, [] { return cmdWriteDeviceName(kLetters40, 41); },
         "7B7B472A00014142434445464748494A4B4C4D4E4F505152535455565758595A6162636465666768696A6B6C6D6EEA7D7D", 6, nullptr, 0, 300, false},
        {"front panel read", none, [] { return cmdReadFrontPanelDisplay(); },
         "7B7B442C0081000000000000000000000000000000000000000000000000000000000000000000000000000000000000E17D7D", 0, "7B7B442C00", 1000, 0, true},
        {"front panel write", none, [] { return cmdWriteFrontPanelDisplay(reinterpret_cast<const quint8 *>("HELLO"), 5,
                                                                          reinterpret_cast<const quint8 *>("12345678901234567890"), 20); },
         "7B7B442C000148454C4C4F00000000000000000000000000000000313233343536373839303132333435363738393000EF7D7D", 6, nullptr, 0, 300, false},
        {"front panel empty lines", none, [] { return cmdWriteFrontPanelDisplay(nullptr, 0, nullptr, 0); },
         "7B7B442C0001000000000000000000000000000000000000000000000000000000000000000000000000000000000000617D7D", 6, nullptr, 0, 300, false},
        {"network module read", none, [] { return cmdReadNetworkModuleOverUart(); }, "7B7B9A01008B7D7D", 3, nullptr, 2000, 0, true},
        {"network module static address", none, [] { return cmdSetNetworkModuleAddress(1, "10.0.0.2", "255.0.0.0", "10.0.0.1"); },
         "7B7B9B2B41542B57414E4E3D5354415449432C31302E302E302E322C3235352E302E302E302C31302E302E302E310DEF7D7D", 43, nullptr, 2000, 0, true},
        {"network module DHCP, addresses rebuilt", none,
         [] { return cmdSetNetworkModuleAddress(0, "001.002.003.004", "255.255.255.0", ".0.0."); },
         "7B7B9B2B41542B57414E4E3D444843502C312E322E332E342C3235352E3235352E3235352E302C302E302E302E300DC37D7D", 43, nullptr, 2000, 0, true},
        // port signal, EDID, output
        {"input info 5", none, [] { return cmdReadInputInfo(5); }, "7B7B7F0205C0367D7D", 3, nullptr, 2000, 0, false},
        {"output info 5", none, [] { return cmdReadOutputInfo(5); }, "7B7B7F020580F67D7D", 3, nullptr, 2000, 0, false},
        {"input type", none, [] { return cmdSetInputType(2, 3); }, "7B7BB00402600300097D7D", 6, nullptr, 2000, 0, true},
        {"output type", none, [] { return cmdSetOutputType(2, 3); }, "7B7BB00402000300A97D7D", 6, nullptr, 2000, 0, true},
        {"output format", none, [] { return cmdSetOutputFormat(4, 7); }, "7B7BB103040007AF7D7D", 6, nullptr, 2000, 0, true},
        {"audio select", none, [] { return cmdSetInputAudioSelect(1, 1); }, "7B7BC403014001F97D7D", 6, nullptr, 2000, 0, true},
        {"EDID mode read 159 of 160", [] { record::setDeviceCounts(160, 160, 160, 160, 30); }, [] { return cmdReadInputEdidMode(159); },
         "7B7BC2039FC000147D7D", 6, nullptr, 1000, 0, false},
        {"EDID mode set", [] { record::setDeviceCounts(1, 1, 1, 1, 0); }, [] { return cmdSetInputEdidMode(0, 2); }, "7B7BC203004002F77D7D", 6, nullptr, 1000, 0, false},
        {"EDID chunk read", [] { record::setDeviceCounts(4, 4, 4, 4, 0); }, [] { return cmdReadOutputEdidChunk(1, 0x20); },
         "7B7BB813018020000000000000000000000000000000005C7D7D", 7, nullptr, 1000, 0, true},
        {"EDID chunk write at 0x30",
         [] { record::setDeviceCounts(4, 4, 4, 4, 0); for (int i = 0; i < 256; ++i) record::edidBuffer[i] = quint8(i); },
         [] { return cmdWriteInputEdidChunk(3, 0x30, record::edidBuffer, sizeof record::edidBuffer); },
         "7B7BB813034030303132333435363738393A3B3C3D3E3FA67D7D", 0, "7B7BB813034030", 1000, 0, true},
        {"binds read", none, [] { return cmdReadInputBinds(); }, "7B7B450C00F000000000000000000000317D7D", 6, nullptr, 2000, 0, true},
        {"binds write", none,
         [] {
             // Value initialization clears all entries, so inputs not listed below contribute zero
             // bits.
             InputBinds binds{};
             // Inputs become bits, lowest bit first, in ten mask bytes. Inputs 0 and 3 give 09 in
             // the first byte, inputs 8, 9 and 15 give 83 in the second, and input 79 is bit 7 of
             // the last byte, giving 80. The choice covers both ends of a byte and of the mask.
             for (quint32 i : {0u, 3u, 8u, 9u, 15u, 79u})
                 binds[i] = 1;
             return cmdWriteInputBinds(binds);
         }, "7B7B450C007009830000000000000080BD7D7D", 6, nullptr, 2000, 0, true},
        {"output mode read", none, [] { return cmdReadOutputMode(2); }, "7B7BA103028000167D7D", 6, nullptr, 3000, 0, false},
        {"output mode set", none, [] { return cmdSetOutputMode(2, 1); }, "7B7BA103020001977D7D", 6, nullptr, 3000, 0, false},
        {"rotation read", none, [] { return cmdReadOutputRotate(2); }, "7B7BBA030280002F7D7D", 6, nullptr, 2000, 0, false},
        {"rotation set", none, [] { return cmdSetOutputRotate(2, 3); }, "7B7BBA03020003B27D7D", 6, nullptr, 2000, 0, false},
        {"user resolution read", none, [] { return cmdReadOutputResolution(5); }, "7B7BA4060580000000001F7D7D", 6, nullptr, 2000, 0, false},
        {"user resolution write", none, [] { return cmdWriteOutputResolution(5, 1, 2); }, "7B7BA406050000010002A27D7D", 6, nullptr, 2000, 0, false},
        {"test pattern on", none, [] { return cmdSetOutputTestPattern(3, 4, 1); }, "7B7BD803030104D37D7D", 6, nullptr, 2000, 0, false},
        {"test pattern off", none, [] { return cmdSetOutputTestPattern(3, 4, 0); }, "7B7BD803030000CE7D7D", 6, nullptr, 2000, 0, false},
        {"no-signal inputs", none, [] { return cmdSetNoSignalMode(1, 2); }, "7B7BD703FF40020B7D7D", 6, nullptr, 2000, 0, false},
        {"no-signal outputs", none, [] { return cmdSetNoSignalMode(0, 2); }, "7B7BD703FF0002CB7D7D", 6, nullptr, 2000, 0, false},
        {"N+1 backup input", none, [] { return cmdSetNPlus1Backup(6); }, "7B7BBE0106B57D7D", 4, nullptr, 2000, 0, false},
        {"read all-bind", none, [] { return cmdReadAllBind(); }, "7B7B490400F001002E7D7D", 7, nullptr, 800, 0, false},
        {"read report", none, [] { return cmdReadReport(); }, "7B7B490400F002002F7D7D", 7, nullptr, 800, 0, false},
        {"read IR", none, [] { return cmdReadIrSwitch(); }, "7B7B490400A00400E17D7D", 7, nullptr, 800, 0, false},
        {"read N+1", none, [] { return cmdReadNPlus1(); }, "7B7B490400F00600337D7D", 7, nullptr, 800, 0, false},
        {"set all-bind", none, [] { return cmdSetAllBind(1); }, "7B7B490400700101AF7D7D", 7, nullptr, 2000, 0, false},
        {"set report off", none, [] { return cmdSetReport(0); }, "7B7B490400700200AF7D7D", 7, nullptr, 2000, 0, false},
        {"set IR", none, [] { return cmdSetIrSwitch(1); }, "7B7B490400200401627D7D", 7, nullptr, 2000, 0, false},
        {"set N+1", none, [] { return cmdSetNPlus1(1); }, "7B7B490400700601B47D7D", 7, nullptr, 2000, 0, false},
        {"audio mute 7", none, [] { return cmdSetOutputAudioMute(7, 1); }, "7B7B4904073005017A7D7D", 7, nullptr, 800, 0, false},
        {"black 159 off", none, [] { return cmdSetOutputBlack(159, 0); }, "7B7B49049F300700137D7D", 7, nullptr, 800, 0, false},
        // wall
        {"wall read", none, [] { return cmdReadTvWall(); }, "7B7B93050080000000087D7D", 3, nullptr, 2000, 0, true},
        {"wall layout 2 x 3, no entries", setUpWall, [] { return cmdWriteTvWall(record::wallLayout, 0); }, "7B7B93050000060203937D7D", 3, nullptr, 0, 300, true},
        {"wall layout two entries", setUpWall, [] { return cmdWriteTvWall(record::wallLayout, 2); },
         "7B7B9315000006020313000401020304090C0105000000000AE97D7D", 3, nullptr, 0, 300, true},
        {"splice position", setUpWall, [] { return cmdSetSplicePosition(record::wallLayout, 0); }, "7B7B9006040002030102927D7D", 3, nullptr, 0, 300, true},
        {"splice position single exit", setUpWall, [] { return cmdSetSplicePosition(record::wallLayout, 1); }, "7B7B90060500000000008B7D7D", 3, nullptr, 0, 300, true},
        {"bezel single exit keeps bezels", setUpWall, [] { return cmdSetBezel(record::wallLayout, 1); }, "7B7B9106050005060708A67D7D", 3, nullptr, 0, 300, true},
        {"screen angle", setUpWall, [] { return cmdSetScreenAngle(record::wallLayout, 0); }, "7B7B8F03040002887D7D", 3, nullptr, 0, 300, true},
        {"sync lock", setUpWall, [] { return cmdSetSyncLock(record::wallLayout, 0); }, "7B7B92030400018A7D7D", 3, nullptr, 0, 300, true},
        // The resolutions are the arguments: the record's answers play no part.
        {"multi-panel 2, 5, 200",
         [] { record::outputPort(2).userWidth = 1, record::outputPort(2).userHeight = 2; },
         [] {
             // Output numbers are sent one higher than given: 2, 5 and 200 become 03, 06 and C9.
             // Each is followed by width and height in two bytes, so 1920 x 1080 adds 07 80 04 38.
             // Three entries of five bytes plus the two leading bytes make the length 17, or 0x11.
             static const PanelResolution o[] = {{2, 1920, 1080}, {5, 3840, 2160}, {200, 1280, 720}};
             return cmdSetMultiPanelResolutions(o, 3);
         },
         "7B7B4011FF000307800438060F000870C9050002D0337D7D", 3, nullptr, 0, 300, true},
        {"multi-panel empty", none, [] { return cmdSetMultiPanelResolutions(nullptr, 0); }, "7B7B4002FF00317D7D", 3, nullptr, 0, 300, true},
        // multiview
        {"multiview read", setUpMultiview, [] { return cmdReadMultiview(0); }, "7B7B9C020780157D7D", 3, nullptr, 2000, 0, true},
        {"multiview window 2", setUpMultiview, [] { return cmdSetMultiviewWindow(0, 4, 2, record::multiviewWindow(0, 2)); },
         "7B7B9C1207000402010201000080078004380A145046A67D7D", 3, nullptr, 2000, 0, true},
        {"multiview window 9 of entry 100", setUpMultiview, [] { return cmdSetMultiviewWindow(100, 4, 9, record::multiviewWindow(100, 9)); },
         "7B7B9C120700040901030010002000300040000064641E7D7D", 3, nullptr, 2000, 0, true},
        {"multiview geometry", setUpMultiview, [] { return cmdSetMultiviewWindowGeometry(0, 4, 2, record::multiviewWindow(0, 2)); },
         "7B7B9D0C070004020100008007800438EA7D7D", 6, nullptr, 2000, 0, true},
        {"multiview layer", setUpMultiview, [] { return cmdSetMultiviewWindowLayer(0, 4, 2, 2); }, "7B7B9F050700040202A37D7D", 6, nullptr, 2000, 0, true},
        {"multiview status", setUpMultiview, [] { return cmdSetMultiviewWindowStatus(0, 4, 2, 1); }, "7B7BA0050700040201A37D7D", 6, nullptr, 2000, 0, true},
        {"multiview audio", setUpMultiview, [] { return cmdSetMultiviewAudio(0, 3); }, "7B7BA2030700039F7D7D", 6, nullptr, 2000, 0, true},
        // OSD
        {"OSD text read input 3", none, [] { return cmdReadOsdText(3, 0); }, "7B7B8800020380FD7D7D", 3, nullptr, 2000, 0, true},
        {"OSD text write output", none, [] { return cmdWriteOsdText(3, 1, reinterpret_cast<const quint8 *>("AB"), 2); },
         "7B7B88000403014142037D7D", 7, nullptr, 5000, 0, true},
        {"OSD text write input", none, [] { return cmdWriteOsdText(3, 0, reinterpret_cast<const quint8 *>("A"), 1); },
         "7B7B880003030041BF7D7D", 7, nullptr, 2000, 0, true},
        {"OSD text write all ports", none, [] { return cmdWriteOsdText(255, 1, reinterpret_cast<const quint8 *>("AB"), 2); },
         "7B7B880004FF014142FF7D7D", 7, nullptr, 0, 1000, false},
        {"OSD text write all inputs", none, [] { return cmdWriteOsdText(255, 0, reinterpret_cast<const quint8 *>("AB"), 2); },
         "7B7B880004FF004142FE7D7D", 7, nullptr, 0, 1000, false},
        {"OSD text write empty", none, [] { return cmdWriteOsdText(3, 1, nullptr, 0); }, "7B7B88000203017E7D7D", 7, nullptr, 5000, 0, true},
        {"OSD attributes read output", none, [] { return cmdReadOsdAttributes(3, 1); },
         "7B7B89100381FF000000000000000000000000000C7D7D", 7, nullptr, 2000, 0, true},
        {"OSD attributes read input", none, [] { return cmdReadOsdAttributes(3, 0); },
         "7B7B89100380FF000000000000000000000000000B7D7D", 7, nullptr, 2000, 0, true},
        {"OSD attributes write", none, [] { return cmdWriteOsdAttributes(3, 1, kAttributes, 13); },
         "7B7B89100301FF0102030405060708090A0B0C0DE77D7D", 7, nullptr, 2000, 0, true},
        {"OSD attributes write all inputs", none, [] { return cmdWriteOsdAttributes(255, 0, kAttributes, 13); },
         "7B7B8910FF00FF0102030405060708090A0B0C0DE27D7D", 7, nullptr, 0, 1000, false},
        {"OSD status", none, [] { return cmdSetOsdStatus(3, 1, 2); }, "7B7B890403010002837D7D", 7, nullptr, 3000, 0, true},
        {"OSD label reset", none, [] { return cmdOsdLabelResetOrSync(0, 1); }, "7B7B8A0200017D7D7D", 6, nullptr, 1500, 0, true},
        {"OSD label sync", none, [] { return cmdOsdLabelResetOrSync(1, 0); }, "7B7B8A0201007D7D7D", 6, nullptr, 120000, 0, true},
        // preview and peripheral
        {"preview source read", none, [] { return cmdReadPreviewSource(); }, "7B7BC303000000B67D7D", 4, nullptr, 2000, 0, true},
        {"preview source 0x0105", none, [] { return cmdSetPreviewSource(0x0105); }, "7B7BC303010105BD7D7D", 0, "7B7BC303", 2000, 0, true},
        {"relays read", none, [] { static const quint8 d[] = {0}; return cmdPeripheralPort(0, 0x80, 3, d, 1, 0); },
         "7B7B330400800300AA7D7D", 3, nullptr, 2000, 0, true},
        {"relays write", none, [] { static const quint8 d[] = {5}; return cmdPeripheralPort(0, 0x00, 3, d, 1, 0); },
         "7B7B3304000003052F7D7D", 3, nullptr, 2000, 0, true},
        {"I/O inputs read", none, [] { static const quint8 d[] = {0}; return cmdPeripheralPort(0, 0x80, 1, d, 1, 0); },
         "7B7B330400800100A87D7D", 3, nullptr, 2000, 0, true},
        {"serial data line", none, [] { static const quint8 d[] = {'A', 'B', 0}; return cmdPeripheralPort(1, 0x02, 0, d, 3, 250); },
         "7B7B3306010200414200AF7D7D", 3, nullptr, 0, 250, true},
        {"serial data empty", none, [] { return cmdPeripheralPort(0, 0x00, 0, nullptr, 0, 0); },
         "7B7B3303000000267D7D", 3, nullptr, 0, 0, true},
    };
    return rows;
}

} // namespace

class tst_SwitcherBuilders : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

private slots:
    // Qt Test calls this before each data row, not just once per test function. It must also leave
    // a link active, because the builders return false without one and the golden rows expect
    // true.
    void init() { resetEverything(acting); }
    // The link is set to None last, after the reset, so that no active link remains once the test
    // object has finished.
    void cleanupTestCase() { resetEverything(acting); acting.become(LinkState::None); }

    void goldenFrames_data()
    {
        QTest::addColumn<int>("row");
        const auto &rows = goldenRows();
        // The loop index is the only thing passed on, since the lambdas in a row are not test data
        // types. The name serves to label the row in the output.
        for (int i = 0; i < int(rows.size()); ++i)
            QTest::newRow(rows[size_t(i)].name) << i;
    }

    void goldenFrames()
    {
        QFETCH(int, row);
        const Golden &g = goldenRows()[size_t(row)];
        g.setup();
        // A false result would mean that nothing was queued, so it is checked before the queue is
        // read.
        QVERIFY(g.call());
        const auto queued = takeAll();
        // A failing QCOMPARE returns from the function, so front() below is reached only when
        // exactly one node exists.
        QCOMPARE(int(queued.size()), 1);
        const QueueNode &n = queued.front();
        const QByteArray frame = hex(g.frame);
        // Both sides are compared as uppercase hexadecimal text so that a mismatch prints readable
        // bytes, and lowercase digits in either source do not matter.
        QCOMPARE(n.data.toHex().toUpper(), frame.toHex().toUpper());

        const QByteArray prefix = g.prefixHex ? hex(g.prefixHex) : frame.left(g.prefixLength);
        const CommandDescriptor &d = n.descriptor;
        // Only the first len0 bytes of the pattern count, so it may be longer than its used part.
        // The next line fixes len0 itself, and together they reject a prefix that is too short as
        // well as one that is too long.
        QCOMPARE(d.pattern0.left(int(d.len0)).toHex().toUpper(), prefix.toHex().toUpper());
        QCOMPARE(d.len0, quint32(prefix.size()));
        // These golden commands each wait on a single pattern. The second one must be unused, and
        // accepting any reply would make the prefix check above meaningless.
        QCOMPARE(d.patternCount, 1u);
        QCOMPARE(d.len1, 0u);
        QCOMPARE(d.acceptAnyReply, quint8(0));
        QCOMPARE(d.waitReply, quint8(g.waitMs ? 1 : 0));
        QCOMPARE(d.replyTimeoutMs, g.waitMs);
        QCOMPARE(d.gapMs, g.gapMs);
        QCOMPARE(d.reportTimeout, quint8(g.report ? 1 : 0));

        // The frame reads back whole with a valid checksum.
        SwitcherFrameView v;
        // Passes the queued bytes back through the reader, so builder and reader have to agree on
        // length handling and on the sum, not just with the written frame.
        QVERIFY(readSwitcherFrame(n.data, v));
        QVERIFY(v.checksumValid);
        QCOMPARE(v.command, quint8(frame[2]));
    }

    // Every row's descriptor follows the row, so the table and the builders agree.
    void rowsMatchTheirDescriptors()
    {
        for (const SwitcherCommandRow &r : kSwitcherCommands) {
            // The builder is given len bytes of this buffer, so a table row with a fixed payload
            // longer than 64 bytes would need it enlarged.
            quint8 payload[64] = {};
            quint8 frame[2048];
            // A payloadLength of 0 is replaced by a sample of 8 bytes, enough to build a frame
            // from which a descriptor can be made.
            const quint32 len = r.payloadLength ? r.payloadLength : 8;
            const quint32 n = buildSwitcherFrame(r.cmd, payload, len, frame);
            QVERIFY(n > 0);
            const CommandDescriptor d = switcherDescriptor(r, frame, n, len);
            QCOMPARE(d.patternCount, 1u);
            QCOMPARE(d.waitReply, quint8(r.waitMs ? 1 : 0));
            // Waiting and pausing exclude each other: when a row has a wait time, its gap must not
            // reach the descriptor, even if the row contains one.
            QCOMPARE(d.gapMs, r.waitMs ? 0u : r.gapMs);
            QVERIFY2(QByteArray(r.name).startsWith("cmd"), r.name);
        }
    }

    // Every code the program sends or decodes has one name, and no two codes
    // share one.
    void everyWireCodeHasItsOwnName()
    {
        // Storing the names as QByteArray compares their text. Two codes that return equal text
        // from different addresses are still caught as duplicates.
        QSet<QByteArray> names;
        for (int code = 0; code < 256; ++code) {
            // A null result means that the code has no name, which is allowed here. The loops
            // after this one demand a name for the codes that occur in the command and reply
            // tables.
            if (const char *name = switcherCodeName(quint8(code))) {
                QVERIFY2(!names.contains(name), name);
                names.insert(name);
            }
        }
        for (const SwitcherCommandRow &r : kSwitcherCommands)
            QVERIFY2(switcherCodeName(r.cmd), r.name);
        for (int i = 0; i < ReplyDecoder::kReplyCount; ++i)
            QVERIFY2(switcherCodeName(ReplyDecoder::kReplies[i].code),
                     qPrintable(QString::number(ReplyDecoder::kReplies[i].code, 16)));
        // Fixed names for three codes, so that a change which keeps names present and unique but
        // moves them to another code still fails.
        QCOMPARE(QByteArray(switcherCodeName(0x9E)), QByteArray("MultiviewCrop"));
        QCOMPARE(QByteArray(switcherCodeName(0xA3)), QByteArray("OutputModeList"));
        QCOMPARE(QByteArray(switcherCodeName(0xFF)), QByteArray("CommandFailure"));
    }

    // A sent frame is named by the row that makes it; a frame that rows of
    // different names could make is named by its code only.
    void sentFramesAreNamedByTheirRow_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("name");
        // The build functions return a SwitcherBuilt instead of a plain success flag. This picks
        // out its frame, which is all that the naming function needs.
        const auto built = [](const SwitcherBuilt &b) { return b.frame; };
        QTest::newRow("switch") << built(buildSwitch(0, 3)) << QByteArray("cmdSwitch");
        QTest::newRow("switch to all") << built(buildSwitchToAllOutputs(4)) << QByteArray("cmdSwitchToAllOutputs");
        QTest::newRow("identify") << built(buildIdentifyDevice()) << QByteArray("cmdIdentifyDevice");
        QTest::newRow("product scale") << built(buildSetProductScale(8, 16)) << QByteArray("cmdSetProductScale");
        QTest::newRow("osd text read") << built(buildReadOsdText(3, 1)) << QByteArray("cmdReadOsdText");
        QTest::newRow("freeze") << built(buildSetOutputFreeze(5, 1)) << QByteArray("cmdSetOutputFreeze");
        QTest::newRow("read or write of 13 attribute bytes")
            << QByteArray::fromHex("7b7b8910038101ff") + QByteArray(13, '\0') + QByteArray::fromHex("007d7d")
            << QByteArray("OsdAttributes");
        // The sum byte here is 00, although the bytes add up to 01, and a name is still expected.
        // Naming thus does not depend on a valid checksum.
        QTest::newRow("reply-only code") << QByteArray::fromHex("7b7b1100007d7d") << QByteArray("RouteTable");
        QTest::newRow("unknown code") << QByteArray::fromHex("7b7bab00007d7d") << QByteArray();
        // Three bytes are enough, because the command is the third one. With no length or payload
        // to tell rows apart further, the expected name is the one without the cmd prefix.
        QTest::newRow("head only") << QByteArray::fromHex("7b7b95") << QByteArray("IdentifyDevice");
        QTest::newRow("not a switcher frame") << QByteArray::fromHex("b30100") << QByteArray();
        QTest::newRow("too short") << QByteArray::fromHex("7b7b") << QByteArray();
    }

    void sentFramesAreNamedByTheirRow()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, name);
        // A QByteArray made from a null pointer equals an empty one, so rows with an empty name
        // pass whether the function returns null or empty text.
        QCOMPARE(QByteArray(switcherFrameName(frame)), name);
    }

    void noActiveLinkQueuesNothing()
    {
        // init has just made a link active, so it has to be taken away again for this case.
        acting.become(LinkState::None);
        QVERIFY(!cmdIdentifyDevice());
        QCOMPARE(tcpClientQueues.sendCount() + serialPortQueues.sendCount(), 0);
        acting.become(LinkState::Serial);
        // With the serial link active the command must land in the serial queues alone, which the
        // two counts below confirm.
        QVERIFY(cmdIdentifyDevice());
        QCOMPARE(serialPortQueues.sendCount(), 1);
        QCOMPARE(tcpClientQueues.sendCount(), 0);
        // The link state stays Serial. The refusal that follows comes from the closed queues, so
        // an active link alone is not enough for a command to succeed.
        serialPortQueues.close();
        QVERIFY(!cmdIdentifyDevice());
    }

    // Largest accepted input and first refused one, for every builder whose
    // input decides the payload length or passes a guard.
    void bounds_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("frameSize"); // of the accepted frame; -1: not checked
        // The position in this array is the case number used by the switch in bounds(). A row
        // inserted in the middle shifts all later ones, so add new rows at the end or renumber the
        // cases. Sizes written as sums show their parts: a wall frame is 5 layout bytes, 8 per
        // cell and 7 around the payload.
        const struct { const char *name; bool ok; int size; } rows[] = {
            {"switch to 1020 outputs", true, 2048}, {"switch to 1021 outputs", false, -1},
            {"switch list missing", false, -1},
            {"wall 254 cells", true, 5 + 8 * 254 + 7}, {"wall 255 cells", false, -1},
            {"config packet 2035 bytes", true, 2048}, {"config packet 2036 bytes", false, -1},
            {"config total 65535", true, -1}, {"config total 65536", false, -1},
            {"config index = total", false, -1},
            {"OSD text 2038 bytes", true, 2048}, {"OSD text 2039 bytes", false, -1},
            {"OSD text missing", false, -1},
            {"OSD attributes 13 bytes", true, 23}, {"OSD attributes 12 bytes", false, -1},
            {"OSD attributes 2038 bytes", true, 2048}, {"OSD attributes 2039 bytes", false, -1},
            {"peripheral 252 bytes", true, 262}, {"peripheral 253 bytes", false, -1},
            {"serial number 40 bytes", true, 49}, {"serial number 39 bytes", false, -1},
            {"device name 39 bytes", false, -1},
            {"front panel line 1 of 20", true, 51}, {"front panel line 1 of 21", false, -1},
            {"front panel line 2 of 21", false, -1},
            {"scene 29 of 30", true, 8}, {"scene 30 of 30", false, -1}, {"load scene 30 of 30", false, -1},
            {"scene 0 before identification", false, -1},
            {"EDID mode input 160 of 160", false, -1}, {"EDID mode set before identification", false, -1},
            {"EDID read output 3 of 4", true, 26}, {"EDID read output 4 of 4", false, -1},
            {"EDID read offset F0", true, 26}, {"EDID read offset F1", false, -1},
            {"EDID write offset F0", true, 26}, {"EDID write offset F1", false, -1},
            {"EDID write short buffer", false, -1}, {"EDID write input 4 of 4", false, -1},
            {"multiview first output 15 of 16", true, 9}, {"multiview first output 16 of 16", false, -1},
            {"multiview free entry", false, -1}, {"multiview before identification", false, -1},
            {"address longest", true, 63 + 7}, {"address with comma", false, -1},
            {"address with CR", false, -1}, {"address part 256", false, -1}, {"address empty", false, -1},
            {"address five parts", false, -1},
            {"firmware kind 4", true, 16}, {"firmware kind 5", false, -1},
            {"multi-panel 160 outputs", true, 2 + 5 * 160 + 7}, {"multi-panel 161 outputs", false, -1},
            {"multi-panel list missing", false, -1},
        };
        for (int i = 0; i < int(sizeof rows / sizeof rows[0]); ++i)
            QTest::newRow(rows[i].name) << i << rows[i].ok << rows[i].size;
    }

    void bounds()
    {
        QFETCH(int, which);
        QFETCH(bool, accepted);
        QFETCH(int, frameSize);
        // Sized for the refused count of 1021. The repeated output number 3 also shows that
        // duplicates in the list are no reason for refusal.
        static std::vector<quint32> outputs(1021, 3);
        static QByteArray big(4096, 'x');
        const auto *b = reinterpret_cast<const quint8 *>(big.constData());
        // Default for the cases: 4 for each of the port counts and 30 scenes. Cases that need
        // another device size override it before their call.
        record::setDeviceCounts(4, 4, 4, 4, 30);
        record::edidWriteOffset = 0;
        record::edidReadOffset = 0;
        bool r = false;
        switch (which) {
        // The payload is one byte plus an input and output pair per entry, 1 + 2 * 1020 = 2041,
        // and the 7 bytes around it reach the frame limit of 2048 exactly. One more output would
        // need 2050.
        case 0: r = cmdSwitchToOutputs(1, outputs.data(), 1020); break;
        case 1: r = cmdSwitchToOutputs(1, outputs.data(), 1021); break;
        // A missing list is refused when the count is nonzero. With a count of zero it is
        // accepted, as a golden row shows.
        case 2: r = cmdSwitchToOutputs(1, nullptr, 1); break;
        case 3: r = cmdWriteTvWall(record::wallLayout, 254); break;
        // Here 5 + 8 * 255 + 7 = 2052 exceeds 2048, while 254 cells need 2044.
        case 4: r = cmdWriteTvWall(record::wallLayout, 255); break;
        // Six bytes precede the data, so 6 + 2035 + 7 = 2048.
        case 5: r = cmdWriteDeviceConfigPacket(1, 0, b, 2035); break;
        case 6: r = cmdWriteDeviceConfigPacket(1, 0, b, 2036); break;
        // Total and index are two-byte fields and the index counts from 0, so 65535 packets with
        // last index 65534 is the largest combination.
        case 7: r = cmdWriteDeviceConfigPacket(65535, 65534, b, 240); break;
        case 8: r = cmdWriteDeviceConfigPacket(65536, 0, b, 240); break;
        case 9: r = cmdWriteDeviceConfigPacket(5, 5, b, 240); break;
        // The two-byte length of command 0x88 costs one byte more around the payload: 2 + 2038 + 8
        // = 2048.
        case 10: r = cmdWriteOsdText(0, 1, b, 2038); break;
        case 11: r = cmdWriteOsdText(0, 1, b, 2039); break;
        case 12: r = cmdWriteOsdText(0, 1, nullptr, 3); break;
        case 13: r = cmdWriteOsdAttributes(0, 1, b, 13); break;
        case 14: r = cmdWriteOsdAttributes(0, 1, b, 12); break;
        // Three bytes precede the attributes, so 3 + 2038 + 7 = 2048. The lower limit of 13 bytes
        // is checked separately by the two cases above.
        case 15: r = cmdWriteOsdAttributes(0, 1, b, 2038); break;
        case 16: r = cmdWriteOsdAttributes(0, 1, b, 2039); break;
        // Here the limit is the one-byte length rather than the frame size: 3 + 252 = 255 still
        // fits, and 253 would need 256. Other commands let that byte wrap, as truncatedLengths
        // shows.
        case 17: r = cmdPeripheralPort(0, 0, 0, b, 252, 10); break;
        case 18: r = cmdPeripheralPort(0, 0, 0, b, 253, 10); break;
        case 19: r = cmdWriteSerialNumber(b, 40); break;
        case 20: r = cmdWriteSerialNumber(b, 39); break;
        case 21: r = cmdWriteDeviceName(b, 39); break;
        // Each line has a field of 21 bytes in the frame, and 20 characters is the most accepted,
        // so the final byte of a field stays zero. Each line is tested on its own for the refusal.
        case 22: r = cmdWriteFrontPanelDisplay(b, 20, b, 20); break;
        case 23: r = cmdWriteFrontPanelDisplay(b, 21, b, 0); break;
        case 24: r = cmdWriteFrontPanelDisplay(b, 0, b, 21); break;
        case 25: r = cmdSaveScene(29); break;
        case 26: r = cmdSaveScene(30); break;
        case 27: r = cmdLoadScene(30); break;
        // Counts of zero stand for a device that has not been identified, so even scene 0 is out
        // of range.
        case 28: record::setDeviceCounts(0, 0, 0, 0, 0); r = cmdSaveScene(0); break;
        case 29: record::setDeviceCounts(160, 160, 160, 160, 30); r = cmdReadInputEdidMode(160); break;
        case 30: record::setDeviceCounts(0, 0, 0, 0, 0); r = cmdSetInputEdidMode(0, 1); break;
        case 31: r = cmdReadOutputEdidChunk(3, 0); break;
        case 32: r = cmdReadOutputEdidChunk(4, 0); break;
        // A chunk is 16 bytes, and 0xF0 + 16 = 256 ends exactly at the end of the EDID. Offset
        // 0xF1 would run one byte past it.
        case 33: r = cmdReadOutputEdidChunk(0, 0xF0); break;
        case 34: r = cmdReadOutputEdidChunk(0, 0xF1); break;
        case 35: r = cmdWriteInputEdidChunk(0, 0xF0, record::edidBuffer, 256); break;
        case 36: r = cmdWriteInputEdidChunk(0, 0xF1, record::edidBuffer, 256); break;
        // The buffer size must cover the full 256 bytes. With 255, a chunk at 0xF0 would lack its
        // last byte.
        case 37: r = cmdWriteInputEdidChunk(0, 0xF0, record::edidBuffer, 255); break;
        case 38: r = cmdWriteInputEdidChunk(4, 0, record::edidBuffer, 256); break;
        case 39: record::setDeviceCounts(16, 16, 16, 16, 0); record::multiviewEntry(0).firstOutputPort = 15; r = cmdReadMultiview(0); break;
        case 40: record::setDeviceCounts(16, 16, 16, 16, 0); record::multiviewEntry(0).firstOutputPort = 16; r = cmdReadMultiview(0); break;
        // The counts are set high so that the refusal is not caused by a small device. The table
        // is then reset, which leaves entry 0 unassigned.
        case 41: record::setDeviceCounts(160, 160, 160, 160, 0); record::resetMultiviewTable(true); r = cmdSetMultiviewAudio(0, 0); break;
        case 42: record::setDeviceCounts(0, 0, 0, 0, 0); r = cmdReadMultiview(0); break;
        // Fifteen characters of command text, three addresses of 15, two commas and a carriage
        // return make 63 payload bytes, hence the expected frame size of 70.
        case 43: r = cmdSetNetworkModuleAddress(1, "255.255.255.255", "255.255.255.255", "255.255.255.255"); break;
        // The addresses are joined with commas into a line ended by a carriage return. A comma or
        // a carriage return inside an argument would alter that line, so both are refused.
        case 44: r = cmdSetNetworkModuleAddress(1, "10.0.0.2,1", "255.0.0.0", "10.0.0.1"); break;
        case 45: r = cmdSetNetworkModuleAddress(1, "10.0.0.2", "255.0.0.0", "10.0.0.1\r"); break;
        case 46: r = cmdSetNetworkModuleAddress(1, "10.0.0.256", "255.0.0.0", "10.0.0.1"); break;
        case 47: r = cmdSetNetworkModuleAddress(0, "", "", ""); break;
        case 48: r = cmdSetNetworkModuleAddress(1, "10.0.0.2", "255.0.0.0.0", "10.0.0.1"); break;
        case 49: r = cmdReadFirmwareVersion(0, 4); break;
        case 50: r = cmdReadFirmwareVersion(0, 5); break;
        // The list holds one element more than is passed, so the same contents serve the refused
        // count of 161 too. Only the count differs between the two cases.
        case 51: { static const std::vector<PanelResolution> o(161, {200, 0, 0}); r = cmdSetMultiPanelResolutions(o.data(), 160); break; }
        case 52: { static const std::vector<PanelResolution> o(161, {200, 0, 0}); r = cmdSetMultiPanelResolutions(o.data(), 161); break; }
        case 53: r = cmdSetMultiPanelResolutions(nullptr, 1); break;
        default: QFAIL("unknown row");
        }
        QCOMPARE(r, accepted);
        const auto queued = takeAll();
        // A refused command must leave nothing in the queue, not even a partial or empty frame.
        QCOMPARE(int(queued.size()), accepted ? 1 : 0);
        if (accepted) {
            SwitcherFrameView v;
            QVERIFY(readSwitcherFrame(queued.front().data, v));
            QVERIFY(v.checksumValid);
            if (frameSize >= 0)
                QCOMPARE(queued.front().data.size(), frameSize);
        }
    }

    // Payloads that overflow the one-byte LEN go out with its low 8 bits.
    void truncatedLengths_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("frameSize");
        QTest::addColumn<int>("lenByte");
        // 5 + 8 * 31 = 253 still fits in one byte as FD. One more cell gives 261, or 0x105, and
        // only 05 is sent. The other pairs cross 255 in the same way: 252 to 257 for panels, 255
        // to 257 for outputs.
        QTest::newRow("wall 31 cells") << 0 << 5 + 8 * 31 + 7 << 0xFD;
        QTest::newRow("wall 32 cells") << 1 << 5 + 8 * 32 + 7 << 0x05;
        QTest::newRow("panel list 50 outputs") << 2 << 2 + 5 * 50 + 7 << 0xFC;
        QTest::newRow("panel list 51 outputs") << 3 << 2 + 5 * 51 + 7 << 0x01;
        QTest::newRow("switch to 127 outputs") << 4 << 1 + 2 * 127 + 7 << 0xFF;
        QTest::newRow("switch to 128 outputs") << 5 << 1 + 2 * 128 + 7 << 0x01;
    }

    void truncatedLengths()
    {
        QFETCH(int, which);
        QFETCH(int, frameSize);
        QFETCH(int, lenByte);
        record::resetWallCells();
        // Matches the 32 cells of the largest wall row, so that each entry belongs to a cell of
        // the layout.
        record::wallLayout.wallRows = 4, record::wallLayout.wallColumns = 8, record::wallLayout.wallCellCount = 32;
        static const std::vector<PanelResolution> panel(51, {1, 0, 0});
        static const std::vector<quint32> outs(128, 2);
        switch (which) {
        case 0: QVERIFY(cmdWriteTvWall(record::wallLayout, 31)); break;
        case 1: QVERIFY(cmdWriteTvWall(record::wallLayout, 32)); break;
        case 2: QVERIFY(cmdSetMultiPanelResolutions(panel.data(), 50)); break;
        case 3: QVERIFY(cmdSetMultiPanelResolutions(panel.data(), 51)); break;
        case 4: QVERIFY(cmdSwitchToOutputs(1, outs.data(), 127)); break;
        case 5: QVERIFY(cmdSwitchToOutputs(1, outs.data(), 128)); break;
        }
        const auto q = takeAll();
        QCOMPARE(int(q.size()), 1);
        const QByteArray &f = q.front().data;
        QCOMPARE(f.size(), frameSize);
        // Index 3 is the length byte, after two start bytes and the command. None of these
        // commands is 0x88, so there is no second length byte.
        QCOMPARE(int(quint8(f[3])), lenByte);
        SwitcherFrameView v;
        QVERIFY(readSwitcherFrame(f, v));
        QVERIFY(v.checksumValid);
        // The reader must take the payload size from the size of the frame, since the length byte
        // gives only the remainder modulo 256. With 32 cells it has to report 261 bytes, not 5.
        QCOMPARE(v.payload.size(), frameSize - 7);
        QCOMPARE(f, composeFrame(quint8(f[2]), v.payload));
    }

    // A wall of 32 cells: each entry from the record of its cell's output,
    // cells beyond 159 repeating cell 159.
    void wallEntriesFollowCellOutputs()
    {
        record::resetWallCells();
        // The count is set above the 162 entries requested below, so the entries past cell 159 are
        // still within the layout.
        record::wallLayout.wallCellCount = 200;
        // Cell 159 shows output 12, so the routed input for its entry has to come from record 12.
        // Storing 77 there makes a lookup by cell number visible.
        record::wallCell(159).cellOutput = 12;
        record::wallCell(12).routedInput = 77;
        QVERIFY(cmdWriteTvWall(record::wallLayout, 162));
        const auto q = takeAll();
        QCOMPARE(int(q.size()), 1);
        const QByteArray &f = q.front().data;
        for (int c : {159, 160, 161}) {
            // Entry c starts after 4 frame bytes and 5 layout bytes, at 9 + 8 * c. Within it, byte
            // 2 is the output and byte 7 the routed input. For cell 159 the entry begins at 1281
            // and the output is at 1283.
            QCOMPARE(int(quint8(f[4 + 5 + 8 * c + 2])), 12);
            QCOMPARE(int(quint8(f[4 + 5 + 8 * c + 7])), 77);
        }
        // Cell 7 was not changed, so this checks that after the reset it shows output 7, its own
        // number, and that the special cells did not disturb other entries.
        QCOMPARE(int(quint8(f[4 + 5 + 8 * 7 + 2])), 7);
    }

    void configFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("packets"); // 0: refused
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one byte") << 1 << 1;
        QTest::newRow("exactly 240") << 240 << 1;
        QTest::newRow("241") << 241 << 2;
        // A file is cut into blocks of 240 bytes. 1048576 / 240 is a little over 4369, so the
        // shorter remainder needs packet 4370. One byte more is over the size limit and the whole
        // file is refused.
        QTest::newRow("1 MiB") << 1048576 << 4370;
        QTest::newRow("1 MiB + 1") << 1048577 << 0;
    }

    void configFile()
    {
        QFETCH(int, size);
        QFETCH(int, packets);
        QByteArray file(size, '\0');
        // The low byte of i * 7 repeats only after 256 bytes, which is not the packet size, so
        // neighbouring full packets differ and swapped or repeated blocks show up in the
        // comparison.
        for (int i = 0; i < size; ++i)
            file[i] = char(i * 7);
        const bool r = cmdWriteDeviceConfigFile(reinterpret_cast<const quint8 *>(file.constData()), quint32(size));
        QCOMPARE(r, packets > 0);
        const auto q = takeAll();
        // One call queues all packets of the file. For a refused size the expected count is 0, so
        // no leading packets may be left behind.
        QCOMPARE(int(q.size()), packets);
        QByteArray joined;
        for (int i = 0; i < int(q.size()); ++i) {
            SwitcherFrameView v;
            QVERIFY(readSwitcherFrame(q[size_t(i)].data, v));
            QCOMPARE(v.command, quint8(0x35));
            // Payload bytes 2 and 3 hold the total and bytes 4 and 5 the index, high byte first. A
            // total of 300 is sent as 01 2C.
            QCOMPARE(int(quint8(v.payload[2]) << 8 | quint8(v.payload[3])), packets);
            QCOMPARE(int(quint8(v.payload[4]) << 8 | quint8(v.payload[5])), i);
            QVERIFY(v.payload.size() - 6 <= 240);
            joined += v.payload.mid(6);
        }
        if (packets)
            QCOMPARE(joined, file);
    }

    void frameBuilder_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("payloadLength");
        QTest::addColumn<int>("frameLength");
        // Seven bytes surround the payload, so 2041 fills the limit of 2048. Command 0x88 needs
        // eight and reaches it with 2040.
        QTest::newRow("0x12 with 2041") << 0x12 << 2041 << 2048;
        QTest::newRow("0x12 with 2042") << 0x12 << 2042 << 0;
        QTest::newRow("0x88 with 2040") << 0x88 << 2040 << 2048;
        QTest::newRow("0x88 with 2041") << 0x88 << 2041 << 0;
        QTest::newRow("0x88 with 2") << 0x88 << 2 << 10;
        QTest::newRow("0x93 with 300") << 0x93 << 300 << 307;
        QTest::newRow("0x12 empty") << 0x12 << 0 << 7;
    }

    void frameBuilder()
    {
        QFETCH(int, cmd);
        QFETCH(int, payloadLength);
        QFETCH(int, frameLength);
        QByteArray payload(payloadLength, '\x5A');
        // The 16 spare bytes keep the check of out[n] inside the array even for a frame of 2048
        // bytes.
        quint8 out[2048 + 16];
        // The payload is 5A throughout and a frame starts with 7B, so an EE left in place shows
        // that the builder did not write there.
        std::memset(out, 0xEE, sizeof out);
        const quint32 n = buildSwitcherFrame(quint8(cmd), reinterpret_cast<const quint8 *>(payload.constData()),
                                             quint32(payloadLength), out);
        QCOMPARE(int(n), frameLength);
        if (n == 0) {
            // A length of 0 reports the refusal, and the check for size has to come before the
            // first byte is written.
            QCOMPARE(out[0], quint8(0xEE)); // nothing written
            return;
        }
        const QByteArray f(reinterpret_cast<const char *>(out), int(n));
        QCOMPARE(f, composeFrame(quint8(cmd), payload));
        QCOMPARE(out[n], quint8(0xEE)); // nothing past the frame
        if (cmd == 0x88) {
            QCOMPARE(out[3], quint8(payloadLength >> 8));
            QCOMPARE(out[4], quint8(payloadLength));
        } else {
            QCOMPARE(out[3], quint8(payloadLength));
        }
    }

    void frameBuilderKnownValues()
    {
        quint8 out[2048];
        const quint8 p00[] = {0x00};
        QCOMPARE(buildSwitcherFrame(0x12, p00, 1, out), 8u);
        // The sum follows the single payload byte at index 4: 1F0 + 12 + 01 + 00 = 203, of which
        // 03 is kept.
        QCOMPARE(out[5], quint8(0x03));
        const quint8 p2[] = {3, 0x81};
        QCOMPARE(buildSwitcherFrame(0x88, p2, 2, out), 10u);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 10), hex("7B7B8800020381FE7D7D"));
        QByteArray p300(300, '\0');
        QCOMPARE(buildSwitcherFrame(0x93, reinterpret_cast<const quint8 *>(p300.constData()), 300, out), 307u);
        // 300 is 0x12C, and command 0x93 keeps only 2C in its length byte although all 300 payload
        // bytes are in the frame.
        QCOMPARE(out[3], quint8(0x2C));
    }

    void frameReader_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("checksumValid");
        QTest::newRow("good") << hex("7B7B120100037D7D") << true << true;
        // The reader accepts a frame whose structure is right even if the sum is wrong, and
        // reports the sum separately. Callers that need intact data must look at checksumValid
        // too.
        QTest::newRow("wildcard sum is not a valid sum") << hex("7B7B120100997D7D") << true << false;
        // The length says one byte but none is there. The next row has one byte too many. Both are
        // refused, because the length must agree with the frame size at least in its low 8 bits.
        QTest::newRow("one short") << hex("7B7B1201007D7D") << false << false;
        QTest::newRow("one extra") << hex("7B7B12010000037D7D") << false << false;
        // The frame must begin at the first byte. The reader does not search forward for the start
        // bytes.
        QTest::newRow("garbage before") << hex("007B7B120100037D7D") << false << false;
        QTest::newRow("no end") << hex("7B7B120100037D") << false << false;
        QTest::newRow("wide length") << hex("7B7B8800020381FE7D7D") << true << true;
        QTest::newRow("wide length wrong") << hex("7B7B8800030381FE7D7D") << false << false;
        QTest::newRow("too short") << hex("7B7B7D7D") << false << false;
    }

    void frameReader()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, read);
        QFETCH(bool, checksumValid);
        SwitcherFrameView v;
        QCOMPARE(readSwitcherFrame(frame, v), read);
        // The view is examined only after a successful read, since for a refused frame the test
        // makes no demand on its contents.
        if (read)
            QCOMPARE(v.checksumValid, checksumValid);
    }
};

// Supplies main and runs the slots of the class. As the Q_OBJECT class is declared in a .cpp file,
// its moc output has to be included after it, or the meta-object code would be missing at link
// time.
QTEST_MAIN(tst_SwitcherBuilders)
#include "tst_switcher_builders.moc"
