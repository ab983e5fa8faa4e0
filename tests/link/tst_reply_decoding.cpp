// Reply decoding, one table row per frame: the good frame changes exactly the
// expected fields and makes exactly the expected page calls; short, long,
// out-of-range and garbage frames change nothing they should not and crash
// nothing.
#include <QtTest>
#include "link/state/write/DeviceRecord.h"

#include "tests/support/ActingLink.h"
#include "core/UiTexts.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyDecoder.h"
#include "link/protocol/SwitcherFrame.h"
#include "tests/support/RecordingReplyTargets.h"
#include "tests/support/SwitcherTestKit.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Every process-wide record the decoding may write, copied bytewise.
struct World
{
    // DeviceState is held by value, so an expectation can edit this copy while the live record
    // stays as the decoder left it.
    DeviceState ds;
    WallLayout wl;
    // Entries are four bytes wide, so a mismatch reported for the route table at byte 8 is in the
    // entry for output 2.
    quint32 route[DeviceLimits::kPorts];
    // The block compared as "globals" starts at edidBuf and runs to the end of World. A record
    // added below this line joins the comparison with no other edit. One added above it needs its
    // own diff call in firstDifference.
    quint8 edidBuf[256], edidRead[256];
    quint8 edidReadOff, edidWriteOff, edidReadBusy, edidWriteBusy;
    quint8 mpOut[160], mpCount, mpReplies, mpBusy;
    quint8 identified, stopSync, mvFilled;

    // Takes a snapshot of the live records. Each test row takes one before the frame and one after
    // it, and firstDifference compares the two. The literal sizes 256 and 160 must match the
    // arrays on both sides. A record that is not copied here can change without any row noticing,
    // so a new one needs a field above and a line here.
    void capture()
    {
        // The copy is bytewise, padding included, so two snapshots of an untouched record are
        // equal under a plain byte comparison. The casts to void pointer tell the compiler that
        // copying raw bytes over a class type is intended.
        std::memcpy(static_cast<void *>(&ds), &record::deviceState, sizeof ds);
        std::memcpy(static_cast<void *>(&wl), &record::wallLayout, sizeof wl);
        std::memcpy(route, record::routeTable, sizeof route);
        std::memcpy(edidBuf, record::edidBuffer, 256);
        std::memcpy(edidRead, record::edidReadBuffer, 256);
        edidReadOff = record::edidReadOffset;
        edidWriteOff = record::edidWriteOffset;
        edidReadBusy = record::edidReadBusy;
        edidWriteBusy = record::edidWriteBusy;
        std::memcpy(mpOut, record::multiPanelOutputs, 160);
        mpCount = record::multiPanelCount;
        mpReplies = record::multiPanelReplies;
        mpBusy = record::multiPanelBusy;
        identified = record::deviceIdentified;
        stopSync = record::stopSyncRequested;
        mvFilled = record::multiviewListFilled;
    }
};

// Compares the two snapshots block by block and returns the first mismatch as text, or an empty
// string when they are equal. A later block is looked at only when the earlier ones match, so one
// failure message may hide further differences. The first argument is the snapshot already patched
// by the row's expectation, which is why its byte is printed as expected.
QString firstDifference(const World &expected, const World &live)
{
    // Finds the first unequal byte in a block and names the block and the byte offset, not the
    // field. To find the field, compare the offset with the layout of the struct.
    auto diff = [](const char *name, const void *a, const void *b, size_t n) -> QString {
        const auto *x = static_cast<const quint8 *>(a);
        const auto *y = static_cast<const quint8 *>(b);
        for (size_t i = 0; i < n; ++i) {
            if (x[i] != y[i])
                return QStringLiteral("%1 differs at byte %2: expected %3, got %4")
                    .arg(QLatin1String(name)).arg(i).arg(x[i]).arg(y[i]);
        }
        return QString();
    };
    QString d = diff("DeviceState", &expected.ds, &live.ds, sizeof expected.ds);
    if (d.isEmpty())
        d = diff("WallLayout", &expected.wl, &live.wl, sizeof expected.wl);
    if (d.isEmpty())
        d = diff("routeTable", expected.route, live.route, sizeof expected.route);
    if (d.isEmpty()) {
        // The tail of World holds the small globals; compare them field by field.
        const size_t head = offsetof(World, edidBuf);
        // The offset in this message counts from edidBuf. Bytes 0 to 255 are edidBuf, 256 to 511
        // edidRead, 512 to 515 the two offsets and the two busy flags, 516 to 675 mpOut, and 676
        // to 681 the remaining six single bytes. A report of byte 677, for example, means
        // mpReplies. Padding at the end of World is compared too, and matches because both
        // snapshots start out zeroed.
        d = diff("globals", reinterpret_cast<const char *>(&expected) + head,
                 reinterpret_cast<const char *>(&live) + head, sizeof(World) - head);
    }
    return d;
}

using switchertest::frame;

using switchertest::frameOf;

// QByteArray::fromHex skips characters that are not hex digits, so callers may put spaces between
// bytes.
QByteArray hex(const char *t) { return QByteArray::fromHex(t); }

// The link the test acts as, for the rows that need a given one.
linktest::ActingLink *rowLink = nullptr;

using Setup = std::function<void(ReplyDecoder &)>;
using Expect = std::function<void(World &)>;

// One row of the table. The setup runs before the first snapshot, so what it changes is the
// starting point and not a difference. The expectation then edits that snapshot into what the
// records should hold after the frame. Whatever it leaves alone must be unchanged, so a row with
// an empty expectation proves that the frame wrote nothing to the copied records.
struct Case
{
    const char *name;
    // Receives the decoder because some replies count only after commandSent has told it about the
    // matching command. An empty function means that the row starts from the reset state.
    Setup setup;
    QByteArray frame;
    Expect expect;      // the changes the frame makes (none when empty)
    // A list holding the single entry "*" switches the comparison of calls off for that row. An
    // empty list is a real expectation: no page may be called.
    QStringList calls;  // the page calls, in order
};

// A multiview card on outputs 4..7, registered as entry 0 of one.
void oneMultiviewCard(ReplyDecoder &)
{
    // The table is reset before the entry is filled, so nothing from the reset can land on top of
    // the values set below.
    record::resetMultiviewTable(true);
    record::deviceState.multiviewCount = 1;
    record::deviceState.multiviewTable[0].firstOutputPort = 4;
    // Later rows lean on this stored count of 4. A layer frame that carries count 3 is ignored
    // because it disagrees with it, while a full 0x9C write acknowledgement with count 3 replaces
    // it.
    record::deviceState.multiviewTable[0].windowCount = 4;
}

// Gives the device 16 inputs and 16 outputs. EDID rows whose transfer has to go on need this,
// because the next chunk is requested only for a port that the device has.
void counts16(ReplyDecoder &)
{
    record::setDeviceCounts(16, 16, 16, 16, 30);
}

QString line(const QString &s) { return QStringLiteral("appendStatusLine(%1)").arg(s); }

// Builds a wall payload: three header bytes in the order cells, rows, columns, then eight bytes
// per cell. Those are a flag byte, a zero, the output number and five bytes 1 to 5 for the four
// bezels and the routed input. Cell c names output c + 2, so that cell index and output number
// differ and a mix-up shows. A 2x2 wall is 3 + 4 * 8 = 35 bytes long.
QByteArray wallPayload(int rows, int cols, int cells, int extra = 0)
{
    QByteArray p;
    p.append(char(cells)).append(char(rows)).append(char(cols));
    for (int c = 0; c < cells; ++c)
        p.append(hex("01")).append(char(0)).append(char(c + 2)).append(hex("0102030405"));
    p.append(QByteArray(extra, '\x11'));
    return p;
}

// The length in an 0x88 frame has two bytes and also counts the port and side bytes, so 800 bytes
// of text give a length of 802, and an empty text gives 2. Bit 0 of the side byte tells an output
// (1) from an input (0).
QByteArray osdTextFrame(int textBytes, quint8 port, quint8 side)
{
    QByteArray p;
    p.append(char(port)).append(char(side)).append(QByteArray(textBytes, 'A'));
    return frameOf(0x88, p);
}

// Builds one packet of a configuration transfer. Six header bytes come first: port 0, the
// direction (0x80 for a read, 0x00 for an import acknowledgement), then the packet total and the
// packet index, both with the high byte first. A full packet carries 240 data bytes, so the
// payload is at most 246 bytes.
QByteArray configPacket(bool read, quint16 total, quint16 index, int dataBytes, char fill = 'C')
{
    QByteArray p;
    p.append(char(0)).append(char(read ? 0x80 : 0x00));
    p.append(char(total >> 8)).append(char(total)).append(char(index >> 8)).append(char(index));
    p.append(QByteArray(dataBytes, fill));
    return frameOf(0x35, p);
}

// The window count written in the header and the number of window entries that follow are separate
// arguments, so a row can make them disagree. The header takes 8 bytes and each window 15: number,
// status, layer, four 16-bit geometry values and four crop bytes. Layers run downwards as 3 - k,
// so a decoder that stored the index in place of the layer would be caught.
QByteArray mvReadAnswer(quint16 w, quint16 h, quint8 windows, int windowEntries)
{
    QByteArray p = hex("0480");
    p.append(char(w >> 8)).append(char(w)).append(char(h >> 8)).append(char(h));
    p.append(char(windows)).append(char(2));
    for (int k = 0; k < windowEntries; ++k)
        p.append(char(k)).append(char(1)).append(char(3 - k)).append(hex("0010002000300040")).append(hex("01020304"));
    return frameOf(0x9C, p);
}

// The module echoes this command as its acknowledgement, so the same bytes serve as the command
// sent and as the reply. What makes the reply count is that the decoder has been told of the
// command and has not yet seen it time out.
const QByteArray kNetworkAddressCommand = frame(0x9B, "41542b57414e4e3d5354415449432c31302e302e302e322c3235352e302e302e302c31302e302e302e310d");

// Builds the whole table. Row names must stay meaningful, because oneByteLong_data skips rows
// whose name contains "LEN". The expectations assume the state that resetEverything leaves, plus
// what the row's own setup adds.
std::vector<Case> cases()
{
    std::vector<Case> c;
    const QString sync = S_Sync;

    // ---- dispatch ----
    c.push_back({"empty frame", {}, QByteArray(), {}, {}});
    c.push_back({"unknown first byte", {}, hex("7a7b110100f77d7d"), {}, {}});
    c.push_back({"unknown command", {}, frame(0x55, "0102"), {}, {}});
    c.push_back({"header only", {}, hex("7b7b11"), {}, {}});
    // The length byte promises 8 payload bytes but three follow. The decoder has to notice this
    // before it reads the payload, or it would run past the end of the array.
    c.push_back({"LEN beyond the frame", {}, hex("7b7b1108000102"), {}, {}});

    // ---- 0x11 route table ----
    c.push_back({"route table LEN 8", {}, frame(0x11, "0506070809000102"),
                 [](World &w) {
                     const quint8 v[] = {5, 6, 7, 8, 9, 0, 1, 2};
                     // Each payload byte is the input feeding the output at that position. It is
                     // stored twice, in the route table and in the wall cell of the same output,
                     // and both copies must agree after the frame.
                     for (int i = 0; i < 8; ++i) {
                         w.route[i] = v[i];
                         w.wl.wallCells[i].routedInput = v[i];
                     }
                 },
                 {"matrixRefreshPage(1,1)", "refreshExpandInputRow(1)", "wallRoutesChanged()",
                  line("Sync Matrix Message.")}});
    // The only change from the plain row is that an audio card is present, which adds one call,
    // placed after the wall is told and before the status line.
    c.push_back({"route table with audio card syncs IN7",
                 [](ReplyDecoder &) { record::deviceState.audioProcessorCount = 1; }, frame(0x11, "03"),
                 [](World &w) { w.route[0] = 3; w.wl.wallCells[0].routedInput = 3; },
                 {"matrixRefreshPage(1,1)", "refreshExpandInputRow(1)", "wallRoutesChanged()", "syncIn7Source()",
                  line("Sync Matrix Message.")}});
    // The records have room for 160 outputs, so the last 40 bytes are dropped while the first 160
    // are still stored. The frame is cut and not refused.
    c.push_back({"route table of 200 outputs keeps 160",
                 {}, frameOf(0x11, QByteArray(200, '\x04')),
                 [](World &w) {
                     for (int i = 0; i < 160; ++i) {
                         w.route[i] = 4;
                         w.wl.wallCells[i].routedInput = 4;
                     }
                 },
                 {"matrixRefreshPage(1,1)", "refreshExpandInputRow(1)", "wallRoutesChanged()",
                  line("Sync Matrix Message.")}});

    // ---- 0x7F port information ----
    const char *inInfo = "03c0" "07" "00" "02" "00" "01" "0780" "0438" "00" "3c" "0500" "02d0" "01" "32" "000000";
    // In the second payload byte, 0x80 marks a read answer and 0x40 the input side, so 0xc0 is a
    // read answer for an input. Sizes have the high byte first: 0x0780 is 1920 and 0x0438 is 1080.
    // Page calls use the zero-based port 3, while the text for the user counts from one and says
    // Input-4.
    c.push_back({"input port information", {}, frame(0x7F, inInfo),
                 [](World &w) {
                     InputPortState &s = w.ds.inputPortStates[3];
                     s.boardKind = 7;
                     s.inputType = 2;
                     s.audioSelect = 1;
                     s.signalWidth = 1920;
                     s.signalHeight = 1080;
                     // The stored flag is the opposite of the byte in the frame. The first signal
                     // sends 00 and is stored as 1, and the second sends 01 and is stored as 0.
                     // The output row follows the same rule.
                     s.signalInterlaced = 1;
                     s.signalRate = 60;
                     s.secondWidth = 1280;
                     s.secondHeight = 720;
                     s.secondInterlaced = 0;
                     s.secondRate = 50;
                 },
                 {"refreshPortRow(1,3)", line("Sync Input-4 Message.")}});
    const char *outInfo = "0080" "02" "03" "00" "04" "0f00" "0870" "01" "1e" "05" "01" "00" "01" "000000" "000000";
    c.push_back({"output port information", {}, frame(0x7F, outInfo),
                 [](World &w) {
                     OutputPortState &s = w.ds.outputPortStates[0];
                     s.boardKind = 2;
                     s.flags = 3;
                     s.outputType = 4;
                     s.signalWidth = 3840;
                     s.signalHeight = 2160;
                     s.signalInterlaced = 0;
                     s.signalRate = 30;
                     s.formatIndex = 5;
                     s.mute = 1;
                     s.freeze = 0;
                     s.black = 1;
                 },
                 {"refreshPortRow(0,0)", line("Sync Output-1 Message."),
                  "updateOutputMultiviewState(0,0)"}});
    // The output description is 22 bytes long, so this payload is one byte short, and the whole
    // frame is dropped with no part of it stored.
    c.push_back({"port information LEN 21", {}, frameOf(0x7F, hex(outInfo).left(21)), {}, {}});
    c.push_back({"port information write answer", {}, frameOf(0x7F, hex(outInfo).replace(1, 1, "\x00")), {}, {}});
    // The port byte is replaced by 0xc8, which is 200 and lies beyond the 160 entries. Without a
    // range check the decoder would write behind the table.
    c.push_back({"port information for port 200", {}, frameOf(0x7F, hex(outInfo).replace(0, 1, "\xc8")), {}, {}});
    c.push_back({"port information one byte long", {}, frameOf(0x7F, hex(inInfo) + hex("ee")),
                 [](World &w) {
                     InputPortState &s = w.ds.inputPortStates[3];
                     s.boardKind = 7;
                     s.inputType = 2;
                     s.audioSelect = 1;
                     s.signalWidth = 1920;
                     s.signalHeight = 1080;
                     s.signalInterlaced = 1;
                     s.signalRate = 60;
                     s.secondWidth = 1280;
                     s.secondHeight = 720;
                     s.secondRate = 50;
                 },
                 {"refreshPortRow(1,3)", line("Sync Input-4 Message.")}});

    // ---- 0x45 binds ----
    c.push_back({"bind bitmap of ten bytes", {}, frame(0x45, "00f0ff0100000000000000" "80"),
                 [](World &w) {
                     // The bitmap starts after two header bytes and counts from the lowest bit of
                     // each byte. 0xff gives inputs 0 to 7, 0x01 in the second byte gives input 8,
                     // and 0x80 in the tenth byte gives 9 * 8 + 7 = 79.
                     for (int i = 0; i < 8; ++i)
                         w.ds.inputPortStates[i].bind = 1;
                     w.ds.inputPortStates[8].bind = 1;
                     w.ds.inputPortStates[79].bind = 1;
                 },
                 {"refreshBindBoxes()", line("Sync <InputBind>Message.")}});
    c.push_back({"bind bitmap too short", {}, frame(0x45, "00"), {}, {}});
    // Thirty bytes hold 240 bits but there are 160 inputs, so the last 80 bits must be left unread
    // or they would be written past the table.
    c.push_back({"bind bitmap of 30 bytes stops at input 159", {}, frameOf(0x45, hex("00f0") + QByteArray(30, '\xff')),
                 [](World &w) {
                     for (int i = 0; i < 160; ++i)
                         w.ds.inputPortStates[i].bind = 1;
                 },
                 {"refreshBindBoxes()", line("Sync <InputBind>Message.")}});

    // ---- 0x49 switches ----
    c.push_back({"switch item 1 all bind", {}, frame(0x49, "00f00101"), [](World &w) { w.ds.allBindOn = 1; },
                 {"signalAllBind()"}});
    // The payload is port, flag byte, item and value. Items 1, 2, 4 and 6 set one value for the
    // whole device, while items 3, 5 and 7 set a value for the output in the port byte.
    c.push_back({"switch item 2 report", {}, frame(0x49, "00f00201"), [](World &w) { w.ds.reportOn = 1; },
                 {"signalReportOn()"}});
    c.push_back({"switch item 4 IR", {}, frame(0x49, "00a00401"), [](World &w) { w.ds.irOn = 1; }, {"signalIr()"}});
    c.push_back({"switch item 6 N+1", {}, frame(0x49, "00f00601"), [](World &w) { w.ds.nAdd1BackupOn = 1; },
                 {"signalNAdd1Backup()"}});
    c.push_back({"freeze read answer", {}, frame(0x49, "00b00301"),
                 [](World &w) { w.ds.outputPortStates[0].freeze = 1; },
                 {"refreshFreezeBox(0)", line("Sync Output-1 <Freeze>Message.")}});
    // The same item as in the row before, but the flag byte is 0x30 and not 0xb0, so bit 0x80 is
    // clear. The state is stored and the box refreshed in both cases; the status line is kept for
    // answers to a read.
    c.push_back({"freeze write acknowledgement writes no line", {}, frame(0x49, "02300301"),
                 [](World &w) { w.ds.outputPortStates[2].freeze = 1; }, {"refreshFreezeBox(2)"}});
    c.push_back({"mute read answer", {}, frame(0x49, "09b00501"),
                 [](World &w) { w.ds.outputPortStates[9].mute = 1; },
                 {"refreshMuteBox(9)", line("Sync Output-10 <Mute>Message.")}});
    c.push_back({"black read answer", {}, frame(0x49, "9fb00701"),
                 [](World &w) { w.ds.outputPortStates[159].black = 1; },
                 {"refreshBlackBox(159)", line("Sync Output-160 <Black>Message.")}});
    // 0xa0 is 160, one past the last output, where the row before used 0x9f, which is 159. The two
    // rows hold both sides of the limit.
    c.push_back({"black for output 160 is ignored", {}, frame(0x49, "a0b00701"), {}, {}});
    c.push_back({"switch item 8 is ignored", {}, frame(0x49, "00f00801"), {}, {}});
    c.push_back({"switch item 0 is ignored", {}, frame(0x49, "00f00001"), {}, {}});
    c.push_back({"switch LEN 3", {}, frame(0x49, "00f001"), {}, {}});

    // ---- 0xA1 / 0xA3 output modes ----
    c.push_back({"output mode 1 on output 4 marks the group",
                 [](ReplyDecoder &) { record::deviceState.outputPortStates[4].formatIndex = 7; }, frame(0xA1, "048001"),
                 [](World &w) {
                     // Output 4 starts a group of four, so the mode itself goes to output 4 alone,
                     // while the mark (bit 1 of flags, value 2) and the format index of output 4
                     // go to outputs 4 to 7. The setup gives the format 7 to output 4 only, which
                     // proves that it is copied to the other three.
                     w.ds.outputPortStates[4].outputMode = 1;
                     for (int i = 4; i < 8; ++i) {
                         w.ds.outputPortStates[i].flags |= 2;
                         w.ds.outputPortStates[i].formatIndex = 7;
                     }
                 },
                 {"signalOutputMode(4,1)", "refreshPortRow(0,4)", "updateOutputMultiviewState(0,4)",
                  "refreshPortRow(0,5)", "updateOutputMultiviewState(0,5)",
                  "refreshPortRow(0,6)", "updateOutputMultiviewState(0,6)",
                  "refreshPortRow(0,7)", "updateOutputMultiviewState(0,7)"}});
    c.push_back({"output mode 0 on output 156 clears the group",
                 [](ReplyDecoder &) {
                     // Flags start at 3, so the expected 1 shows that the value 2 is cleared and
                     // the other bit survives. Outputs 156 to 159 are the last group, which also
                     // checks that the loop over the group ends at the table's end.
                     for (int i = 156; i < 160; ++i)
                         record::deviceState.outputPortStates[i].flags = 3;
                     record::deviceState.outputPortStates[156].outputMode = 1;
                 },
                 frame(0xA1, "9c8000"),
                 [](World &w) {
                     w.ds.outputPortStates[156].outputMode = 0;
                     for (int i = 156; i < 160; ++i)
                         w.ds.outputPortStates[i].flags = 1;
                 },
                 {"signalOutputMode(156,0)", "refreshPortRow(0,156)", "updateOutputMultiviewState(0,156)",
                  "refreshPortRow(0,157)", "updateOutputMultiviewState(0,157)",
                  "refreshPortRow(0,158)", "updateOutputMultiviewState(0,158)",
                  "refreshPortRow(0,159)", "updateOutputMultiviewState(0,159)"}});
    // Output 5 lies inside a group and does not start it, so no marks are set and no rows are
    // refreshed, unlike the row for output 4.
    c.push_back({"output mode on output 5 changes only output 5", {}, frame(0xA1, "058001"),
                 [](World &w) { w.ds.outputPortStates[5].outputMode = 1; }, {"signalOutputMode(5,1)"}});
    c.push_back({"output mode on output 160 is ignored", {}, frame(0xA1, "a08001"), {}, {}});
    c.push_back({"output mode LEN 2", {}, frame(0xA1, "0580"), {}, {}});
    // The payload is a list of output and mode pairs. Five bytes make the pairs 1,2 and 3,4, and
    // the single byte left over is ignored and not read as a half pair.
    c.push_back({"output mode list LEN 5 handles two pairs", {}, frame(0xA3, "0102030405"),
                 [](World &w) {
                     w.ds.outputPortStates[1].outputMode = 2;
                     w.ds.outputPortStates[3].outputMode = 4;
                 },
                 {"signalOutputMode(1,2)", "signalOutputMode(3,4)"}});
    // The pair for output 200 is skipped and the list goes on, so the pair after it, output 1 with
    // mode 5, still takes effect.
    c.push_back({"output mode list skips output 200", {}, frame(0xA3, "c80101"
                                                                    "05"),
                 [](World &w) { w.ds.outputPortStates[1].outputMode = 5; }, {"signalOutputMode(1,5)"}});

    // ---- 0xA4 user resolution ----
    c.push_back({"user resolution outside a batch", {}, frame(0xA4, "02800780043800"),
                 {}, {"signalUserResolution(2,1920,1080)"}});
    // Here 0xc0 has the 0x40 bit of the input side set, where the accepted frame has 0x80. Outside
    // a batch an accepted answer goes straight to the page and is not stored; while a batch is
    // busy the values are stored instead, as the multiPanel tests show.
    c.push_back({"user resolution for the input side is ignored", {}, frame(0xA4, "02c00780043800"), {}, {}});
    c.push_back({"user resolution LEN 5", {}, frame(0xA4, "0280078004"), {}, {}});
    c.push_back({"user resolution for output 160", {}, frame(0xA4, "a0800780043800"), {}, {}});

    // ---- 0xB0 / 0xB1 / 0xBA / 0xC2 / 0xC3 ----
    c.push_back({"input port type", {}, frame(0xB0, "03600509"),
                 [](World &w) {
                     // The type comes before the board in this payload, the reverse of their order
                     // in the 0x7F frame. The flag byte 0x60 has the input bit 0x40 but not 0x80,
                     // so this command is taken without the read mark.
                     w.ds.inputPortStates[3].inputType = 5;
                     w.ds.inputPortStates[3].boardKind = 9;
                 },
                 {"refreshPortRow(1,3)"}});
    c.push_back({"output port type", {}, frame(0xB0, "03000509"),
                 [](World &w) {
                     w.ds.outputPortStates[3].outputType = 5;
                     w.ds.outputPortStates[3].boardKind = 9;
                 },
                 {"refreshPortRow(0,3)", "updateOutputMultiviewState(0,3)"}});
    c.push_back({"port type LEN 3", {}, frame(0xB0, "036005"), {}, {}});
    // For an input the format is not stored, and the page row is merely refreshed. For an output,
    // in the next accepted row, it is stored as formatIndex and the multiview state is updated as
    // well.
    c.push_back({"input port format", {}, frame(0xB1, "074006"),
                 {}, {"refreshPortRow(1,7)"}});
    c.push_back({"output port format", {}, frame(0xB1, "070006"),
                 [](World &w) { w.ds.outputPortStates[7].formatIndex = 6; },
                 {"refreshPortRow(0,7)", "updateOutputMultiviewState(0,7)"}});
    c.push_back({"port format for port 255", {}, frame(0xB1, "ff0006"), {}, {}});
    c.push_back({"rotation read answer", {}, frame(0xBA, "018002"),
                 {}, {"signalOutputRotate(1,2)"}});
    // Here the flag byte has no 0x80 bit. The page shows a rotation from a read answer, so the
    // plain acknowledgement of a write makes no call.
    c.push_back({"rotation write acknowledgement is ignored", {}, frame(0xBA, "010002"), {}, {}});
    c.push_back({"input EDID mode", {}, frame(0xC2, "02c003"),
                 {}, {"matrixInEdidMode(2,3)"}});
    c.push_back({"input EDID mode LEN 2", {}, frame(0xC2, "02c0"), {}, {}});
    // The first payload byte is skipped and the next two form the number with the high byte first:
    // 0x0102 is 258.
    c.push_back({"preview source", {}, frame(0xC3, "000102"),
                 [](World &w) { w.ds.expandInputCard.previewSource = 0x0102; }, {"showPreviewSource(258)"}});
    c.push_back({"preview source LEN 2", {}, frame(0xC3, "0001"), {}, {}});

    // ---- 0x33 peripheral ----
    c.push_back({"IO-IN states", {}, frame(0x33, "00800105"), {}, {"peripheralUpdate(1,5)"}});
    // The second payload byte is 0x00 here and 0x80 in the row before, and both are accepted. The
    // third is the group, which may be up to 3, and the fourth holds the states.
    c.push_back({"relay write acknowledgement", {}, frame(0x33, "00000303"), {}, {"peripheralUpdate(3,3)"}});
    c.push_back({"peripheral sub-code 0x81 is ignored", {}, frame(0x33, "00810105"), {}, {}});
    c.push_back({"peripheral group 4 is ignored", {}, frame(0x33, "00800405"), {}, {}});
    c.push_back({"peripheral LEN 3", {}, frame(0x33, "008001"), {}, {}});

    // ---- 0xB8 EDID transfer and 0xFF failure ----
    c.push_back({"EDID read chunk at 0x10",
                 [](ReplyDecoder &d) {
                     // Output 2 has to exist for the transfer to go on. Compare the row for an
                     // output that the device lacks, where the busy flag is cleared after the
                     // chunk.
                     counts16(d);
                     record::edidReadBusy = 1;
                     // The first 16 bytes stand for a chunk that came earlier. The page must be
                     // handed all bytes read so far, so the expected call lists 16 times AA, 16
                     // times 55 and the size 32.
                     std::memset(record::edidReadBuffer, 0xAA, 16);
                 },
                 frameOf(0xB8, hex("028010") + QByteArray(16, '\x55')),
                 [](World &w) {
                     std::memset(w.edidRead + 16, 0x55, 16);
                     // The stored offset is that of the next chunk: 0x10 + 16 = 0x20. The busy
                     // flag stays set because the read is not finished.
                     w.edidReadOff = 0x20;
                 },
                 {QStringLiteral("matrixOutEdid(2,%1,32)")
                      .arg(QString(QStringLiteral("AA ").repeated(16) + QStringLiteral("55 ").repeated(16)).trimmed())}});
    c.push_back({"EDID read last chunk", [](ReplyDecoder &) { record::edidReadBusy = 1; },
                 frameOf(0xB8, hex("0280f0") + QByteArray(16, '\x01')),
                 [](World &w) {
                     // 0xF0 + 16 is 256, the full buffer, so the read ends here. The offset is a
                     // single byte that could not hold 256, and the row expects it to stay as it
                     // was.
                     std::memset(w.edidRead + 0xF0, 1, 16);
                     w.edidReadBusy = 0;
                 },
                 {"*"}}); // the call list is checked in edidLastChunkHandsAllBytes
    // The frame has 40 data bytes, but only 16 fit between 0xF0 and the end of the buffer. The
    // other 24 are dropped, and the read still ends as a complete one.
    c.push_back({"EDID read chunk past the buffer is cut", [](ReplyDecoder &) { record::edidReadBusy = 1; },
                 frameOf(0xB8, hex("0280f0") + QByteArray(40, '\x02')),
                 [](World &w) {
                     std::memset(w.edidRead + 0xF0, 2, 16);
                     w.edidReadBusy = 0;
                 },
                 {"*"}});
    // Chunks start at multiples of 16. An offset of 0x08 ends the read without storing a byte or
    // telling the page.
    c.push_back({"EDID read misaligned offset ends the read", [](ReplyDecoder &) { record::edidReadBusy = 1; },
                 frameOf(0xB8, hex("028008") + QByteArray(16, '\x01')), [](World &w) { w.edidReadBusy = 0; }, {}});
    c.push_back({"EDID read chunk for an output the device lacks ends the read",
                 [](ReplyDecoder &) { record::edidReadBusy = 1; }, frameOf(0xB8, hex("028000") + QByteArray(16, '\x01')),
                 [](World &w) {
                     // The chunk that did arrive is still stored and shown, and the offset moves
                     // on. Only the request for the next chunk is impossible, so the busy flag is
                     // cleared to keep the read from waiting for an answer that would not come.
                     std::memset(w.edidRead, 1, 16);
                     w.edidReadOff = 0x10;
                     w.edidReadBusy = 0;
                 },
                 {QStringLiteral("matrixOutEdid(2,%1,16)").arg(QString(QStringLiteral("01 ").repeated(16)).trimmed())}});
    c.push_back({"EDID read chunk outside a transfer", {}, frameOf(0xB8, hex("028000") + QByteArray(16, '\x01')),
                 {}, {}});
    // 0xc0 marks the input side, which does not belong to an EDID read of an output. The frame is
    // ignored, and the running read stays busy.
    c.push_back({"EDID read chunk on the input side", [](ReplyDecoder &) { record::edidReadBusy = 1; },
                 frameOf(0xB8, hex("02c000") + QByteArray(16, '\x01')), {}, {}});
    c.push_back({"EDID chunk LEN 2", [](ReplyDecoder &) { record::edidReadBusy = 1; }, frame(0xB8, "0280"), {}, {}});
    c.push_back({"EDID write acknowledgement at 0x20",
                 [](ReplyDecoder &d) { counts16(d); record::edidWriteBusy = 1; },
                 frameOf(0xB8, hex("014020") + QByteArray(16, '\0')),
                 [](World &w) { w.edidWriteOff = 0x30; }, {}});
    // The acknowledgement of the last chunk finishes the write, and only then is the success
    // message shown. A misaligned acknowledgement, as in the next row, ends the write silently.
    c.push_back({"EDID write acknowledgement at 0xF0", [](ReplyDecoder &) { record::edidWriteBusy = 1; },
                 frameOf(0xB8, hex("0140f0") + QByteArray(16, '\0')), [](World &w) { w.edidWriteBusy = 0; },
                 {"matrixEdidMessage(EDID Write Success.)"}});
    c.push_back({"EDID write acknowledgement at 0x08", [](ReplyDecoder &) { record::edidWriteBusy = 1; },
                 frameOf(0xB8, hex("014008") + QByteArray(16, '\0')), [](World &w) { w.edidWriteBusy = 0; }, {}});
    // A failure frame names the failed command in its second byte, and its third byte tells which
    // transfer is meant: 0 ends the write and 1 ends the read. Both flags are set beforehand to
    // show that the other transfer goes on.
    c.push_back({"failure of an EDID write",
                 [](ReplyDecoder &) { record::edidWriteBusy = 1; record::edidReadBusy = 1; }, frame(0xFF, "00b800"),
                 [](World &w) { w.edidWriteBusy = 0; }, {}});
    c.push_back({"failure of an EDID read",
                 [](ReplyDecoder &) { record::edidWriteBusy = 1; record::edidReadBusy = 1; }, frame(0xFF, "00b801"),
                 [](World &w) { w.edidReadBusy = 0; }, {}});
    c.push_back({"failure of another command",
                 [](ReplyDecoder &) { record::edidWriteBusy = 1; record::edidReadBusy = 1; }, frame(0xFF, "001100"), {}, {}});
    // One byte is too short to name a command, so the decoder cannot tell what failed and ends
    // both transfers. Otherwise one of them could stay busy.
    c.push_back({"short failure frame ends both",
                 [](ReplyDecoder &) { record::edidWriteBusy = 1; record::edidReadBusy = 1; }, frame(0xFF, "00"),
                 [](World &w) { w.edidWriteBusy = 0; w.edidReadBusy = 0; }, {}});

    // ---- 0x35 configuration ----
    c.push_back({"configuration of one packet", [](ReplyDecoder &) { record::deviceState.deviceConfigState = 1; },
                 configPacket(true, 1, 0, 100),
                 [](World &w) {
                     // In the state byte, 1 means that a read is running, 2 an import, 4 that the
                     // transfer has finished, and 0x80 that it has failed. Pages get the same
                     // numbers, so a failure appears in the calls as 128.
                     std::memset(w.ds.deviceConfigBuffer, 'C', 100);
                     w.ds.deviceConfigTotal = 1;
                     w.ds.deviceConfigIndex = 0;
                     w.ds.deviceConfigSize = 100;
                     w.ds.deviceConfigState = 4;
                 },
                 {"systemDevCfgProgressInit(0,1)", "systemDevCfgProgress(1,0)", "systemDevCfgStatus(4)"}});
    c.push_back({"configuration packet outside a transfer", {}, configPacket(true, 1, 0, 100), {}, {}});
    c.push_back({"configuration packet 2 without packet 0",
                 [](ReplyDecoder &) {
                     record::deviceState.deviceConfigState = 1;
                     // The leftover index 1 with total 3 makes packet 2 look like the proper next
                     // one. The decoder must therefore remember by itself that packet 0 of this
                     // transfer was seen, and must not trust the stored index alone.
                     record::deviceState.deviceConfigIndex = 1; // left over from an earlier read
                     record::deviceState.deviceConfigTotal = 3;
                 },
                 configPacket(true, 3, 2, 240), [](World &w) { w.ds.deviceConfigState = 0x80; },
                 {"systemDevCfgStatus(128)", "systemDevCfgProgress(0,0)"}});
    // All packets but the last are full, so 4371 packets hold more than 4370 * 240 = 1048800
    // bytes, which is above the limit of 1048576. This is known from the total in packet 0, so the
    // read fails before any data is stored.
    c.push_back({"configuration larger than 1 MiB fails at packet 0",
                 [](ReplyDecoder &) { record::deviceState.deviceConfigState = 1; }, configPacket(true, 4371, 0, 240),
                 [](World &w) { w.ds.deviceConfigState = 0x80; },
                 {"systemDevCfgStatus(128)", "systemDevCfgProgress(0,0)"}});
    c.push_back({"configuration with total 0", [](ReplyDecoder &) { record::deviceState.deviceConfigState = 1; },
                 configPacket(true, 0, 0, 10), [](World &w) { w.ds.deviceConfigState = 0x80; },
                 {"systemDevCfgStatus(128)", "systemDevCfgProgress(0,0)"}});
    // Five bytes do not fill the six-byte header, so total and index cannot be read. The frame is
    // ignored and the transfer goes on, unlike a complete header with an impossible total, which
    // ends it.
    c.push_back({"configuration LEN 5", [](ReplyDecoder &) { record::deviceState.deviceConfigState = 1; },
                 frame(0x35, "0080000100"), {}, {}});
    c.push_back({"configuration from port 1", [](ReplyDecoder &) { record::deviceState.deviceConfigState = 1; },
                 frame(0x35, "018000010000aa"), {}, {}});
    c.push_back({"import acknowledgement of the only packet", [](ReplyDecoder &) { record::deviceState.deviceConfigState = 2; },
                 configPacket(false, 1, 0, 0),
                 [](World &w) {
                     // An import acknowledgement carries no data, so neither the buffer nor the
                     // size is expected to change; only the total and the state do.
                     w.ds.deviceConfigTotal = 1;
                     w.ds.deviceConfigState = 4;
                 },
                 {"systemDevCfgProgressInit(0,1)", "systemDevCfgProgress(1,0)", "systemDevCfgStatus(4)"}});
    // The direction of the packet must match the running transfer. State 1 is a read, so an
    // acknowledgement of an import packet changes nothing.
    c.push_back({"import acknowledgement while reading", [](ReplyDecoder &) { record::deviceState.deviceConfigState = 1; },
                 configPacket(false, 1, 0, 0), {}, {}});

    // ---- identification, version, administration ----
    c.push_back({"identification of a 16x16 device", {},
                 frame(0x95, "00" "10" "10" "20" "20" "1e" "00000000" "00" "00" "00" "00"),
                 [](World &w) {
                     w.identified = 1;
                     w.ds.inputCount = w.ds.outputCount = 16;
                     w.ds.maxInputCount = w.ds.maxOutputCount = 32;
                     w.ds.sceneCount = 30;
                     // The four capability bytes are zero here, and OSD support is expected to be
                     // on. In the rows where the first capability byte is 1 this field is not
                     // touched and keeps its reset value.
                     w.ds.osdSupported = 1;
                 },
                 {"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()",
                  "peripheralPortCounts()", "rebuildMatrix()",
                  "rebuildSignalRows()",
                  "fillWallCombos()", "resetPage()", "requestRouteTable()", "readAllPorts()",
                  "requestTvWall()", "readAllIoStates()"}});
    c.push_back({"identification limits the counts", {},
                 frame(0x95, "00" "08" "c8" "08" "c8" "28" "01020304" "00" "00" "00" "00"),
                 [](World &w) {
                     w.identified = 1;
                     // The output count comes before the input count in the frame, for the current
                     // counts as well as for the maximum ones. The bytes 08 c8 therefore mean 8
                     // outputs and 200 inputs, the latter limited to 160. The scene count 0x28 is
                     // 40 and is limited to 30.
                     w.ds.inputCount = 160;
                     w.ds.outputCount = 8;
                     w.ds.maxInputCount = 160;
                     w.ds.maxOutputCount = 8;
                     w.ds.sceneCount = 30;
                     for (int i = 0; i < 4; ++i)
                         w.ds.deviceCapabilities[i] = quint32(i + 1);
                 },
                 {"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()",
                  "peripheralPortCounts()", "rebuildMatrix()",
                  "rebuildSignalRows()",
                  "fillWallCombos()", "resetPage()", "requestRouteTable()", "readAllPorts()",
                  "requestTvWall()", "readAllIoStates()"}});
    // The link must be set to TCP before the frame, because over the serial link the expand card
    // is dropped, as the next row shows.
    c.push_back({"identification with two expand cards and an audio card over TCP",
                 [](ReplyDecoder &) { rowLink->become(LinkState::Tcp); },
                 frame(0x95, "00" "a0" "a0" "a0" "a0" "1e" "00000000" "02" "00050600" "00a09f00" "01" "00000700"
                             "01" "00000000" "00"),
                 [](World &w) {
                     w.identified = 1;
                     w.ds.inputCount = w.ds.outputCount = w.ds.maxInputCount = w.ds.maxOutputCount = 160;
                     w.ds.sceneCount = 30;
                     w.ds.osdSupported = 1;
                     // Two expand cards are listed but one is kept, and it is the second: 0xa0 is
                     // input 160 and 0x9f is output 159. The presence of the cards also adds the
                     // calls that fill and request the preview source and read the audio state.
                     w.ds.expandInputCount = 1;
                     w.ds.expandInputCard.inputNumber = 160;
                     w.ds.expandInputCard.feedOutputPort = 159;
                     w.ds.audioProcessorCount = 1;
                     w.ds.audioCard.in7FeedOutputPort = 7;
                 },
                 {"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()",
                  "peripheralPortCounts()", "rebuildMatrix()",
                  "rebuildSignalRows()",
                  "fillWallCombos()", "resetPage()", "fillPreviewSources()", "requestRouteTable()",
                  "readAllPorts()", "requestTvWall()", "readAllIoStates()", "audioReadMatrix()",
                  "readAllAudio()", "requestPreviewSource()"}});
    c.push_back({"identification over the serial link drops the expand card",
                 [](ReplyDecoder &) {
                     rowLink->become(LinkState::Serial);
                     // The expectation does not mention this field, so the 3 must survive the
                     // identification even though the card itself is not registered.
                     record::deviceState.expandInputCard.previewSource = 3;
                 },
                 frame(0x95, "00" "10" "10" "10" "10" "1e" "01000000" "01" "00050600" "00" "00" "00"),
                 [](World &w) {
                     w.identified = 1;
                     w.ds.inputCount = w.ds.outputCount = w.ds.maxInputCount = w.ds.maxOutputCount = 16;
                     w.ds.sceneCount = 30;
                     w.ds.deviceCapabilities[0] = 1;
                 },
                 {"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()",
                  "peripheralPortCounts()", "rebuildMatrix()",
                  "rebuildSignalRows()",
                  "fillWallCombos()", "resetPage()", "requestRouteTable()", "readAllPorts()",
                  "requestTvWall()", "readAllIoStates()"}});
    // The frame announces three expand cards but has three bytes left, less than one four-byte
    // entry. No card is registered, the bytes behind the payload are not read, and the
    // identification otherwise succeeds.
    c.push_back({"identification whose card entries run past the payload", {},
                 frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "03" "000506"),
                 [](World &w) {
                     w.identified = 1;
                     w.ds.inputCount = w.ds.outputCount = w.ds.maxInputCount = w.ds.maxOutputCount = 16;
                     w.ds.sceneCount = 30;
                     w.ds.osdSupported = 1;
                 },
                 {"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()",
                  "peripheralPortCounts()", "rebuildMatrix()",
                  "rebuildSignalRows()",
                  "fillWallCombos()", "resetPage()", "requestRouteTable()", "readAllPorts()",
                  "requestTvWall()", "readAllIoStates()"}});
    // With the stop flag set the device is still identified and its counts are stored, but the
    // sequence ends before the matrix is rebuilt, so none of the read requests go out.
    c.push_back({"identification with Stop Sync pressed", [](ReplyDecoder &) { record::stopSyncRequested = 1; },
                 frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00" "00"),
                 [](World &w) {
                     w.identified = 1;
                     w.ds.inputCount = w.ds.outputCount = w.ds.maxInputCount = w.ds.maxOutputCount = 16;
                     w.ds.sceneCount = 30;
                     w.ds.osdSupported = 1;
                 },
                 {"setLinkStatusIcon(1)", "updateOptionalTabs()", "systemDeviceIdentified()", "peripheralPortCounts()"}});
    // A usable payload needs at least 14 bytes. With 13 the user gets the mismatch message and the
    // connection is ended through its button, yet deviceIdentified is set, so a further
    // identification frame would be ignored.
    c.push_back({"identification LEN 13 is not a match", {},
                 frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00"),
                 [](World &w) { w.identified = 1; },
                 {"setLinkStatusIcon(0)", "clickActiveConnectButton()",
                  "showDeviceMessage(The device does not match with the PC tool!)"}});
    // A first payload byte other than 0 is no identification that can be used. The flag is set all
    // the same, but no counts are stored and no page hears of it.
    c.push_back({"identification with payload byte 0 set", {},
                 frame(0x95, "01" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00" "00"),
                 [](World &w) { w.identified = 1; }, {}});
    c.push_back({"second identification is ignored", [](ReplyDecoder &) { record::deviceIdentified = 1; },
                 frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00" "00"), {}, {}});

    c.push_back({"firmware version of an input board", {}, frame(0x96, "03" "34" "20250714090530"), {},
                 {"showFirmwareVersion(3,2,2025/07/14-09:05:30)"}});
    // Board byte 0x03 is not a known one and is passed on as 255, while 0x34 in the row before
    // gives 2 and 0x00 in the next row gives 0. The seven bytes after it are shown by their hex
    // digits, so the byte 0x25 reads as 25 and not as 37.
    c.push_back({"firmware version of an unknown board", {}, frame(0x96, "00" "03" "20250714090530"), {},
                 {"showFirmwareVersion(0,255,2025/07/14-09:05:30)"}});
    // The time stamp needs seven bytes. With six the call is still made, with an empty text in
    // place of a partly filled one.
    c.push_back({"firmware version with six date bytes", {}, frame(0x96, "00" "00" "202507140905"), {},
                 {"showFirmwareVersion(0,0,)"}});
    c.push_back({"firmware version LEN 1", {}, frame(0x96, "00"), {}, {}});

    // Two header bytes and two lines of 20 characters, each with a zero behind it, add up to 44
    // bytes. That is why the row with 43 bytes is ignored.
    const QByteArray front = hex("0081") + QByteArray("LINE ONE").leftJustified(20, '\0') + QByteArray(1, '\0')
        + QByteArray("LINE TWO").leftJustified(20, '\0') + QByteArray(1, '\0');
    c.push_back({"front panel lines", {}, frameOf(0x44, front), {}, {"systemFrontPanel(LINE ONE,LINE TWO)"}});
    c.push_back({"front panel LEN 43", {}, frameOf(0x44, front.left(43)), {}, {}});
    c.push_back({"front panel write acknowledgement", {}, frameOf(0x44, hex("0001") + front.mid(2)), {}, {}});
    const QByteArray sn = QByteArray("SN-123").leftJustified(40, '\0');
    c.push_back({"serial number", {}, frameOf(0x47, hex("0080") + sn), {}, {"systemSerialNumber(SN-123)"}});
    // The name fills all 40 bytes and has no zero at its end, so the decoder must stop at the
    // field's size and not search for a terminator.
    c.push_back({"device name of 40 bytes", {}, frameOf(0x47, hex("0081") + QByteArray(40, 'N')), {},
                 {QStringLiteral("systemDeviceName(%1)").arg(QString(40, QLatin1Char('N')))}});
    c.push_back({"name reply kind 2 is ignored", {}, frameOf(0x47, hex("0082") + sn), {}, {}});
    // Two header bytes and 39 of the 40 name bytes make 41, one less than the reply needs.
    c.push_back({"name reply LEN 41", {}, frameOf(0x47, hex("0080") + sn.left(39)), {}, {}});

    // ---- 0x9A / 0x9B network module over the switcher ----
    const QByteArray nm = hex("08") + "Module A" + hex("02") + "DHCP,10.0.0.9,255.255.255.0,10.0.0.1" + hex("0d01")
        + "001A2B3C4D5E" + hex("00") + "V2.1";
    c.push_back({"network module settings", {}, frameOf(0x9A, nm), {},
                 {"moduleFound(Module A,10.0.0.9,00:1A:2B:3C:4D:5E,V2.1)",
                  "systemShowUartIpConfig(0,10.0.0.9,255.255.255.0,10.0.0.1)"}});
    // Text before the first tag is skipped. The network settings are missing, so the page gets
    // mode 1 and three empty fields, where the row before gave 0 for a DHCP entry. The hardware
    // address has 10 digits where 12 are needed, so it is passed on empty, and so is the absent
    // version.
    c.push_back({"network module settings without tag 2", {},
                 frameOf(0x9A, QByteArray("junk") + hex("08") + "M" + hex("01") + "0011223344"), {},
                 {"moduleFound(M,,,)", "systemShowUartIpConfig(1,,,)"}});
    c.push_back({"network module write acknowledgement while outstanding",
                 [](ReplyDecoder &d) { d.commandSent(kNetworkAddressCommand); }, kNetworkAddressCommand, {},
                 {"showUartWriteResult(1)"}});
    // The bytes are the same as in the row before, but no command is outstanding, so the reply is
    // ignored and the page is not told of a success nobody asked for.
    c.push_back({"network module write acknowledgement not asked for", {}, kNetworkAddressCommand, {}, {}});
    c.push_back({"network module acknowledgement that differs",
                 [](ReplyDecoder &d) { d.commandSent(kNetworkAddressCommand); },
                 frame(0x9B, "41542b57414e4e3d444843502c31302e302e302e322c3235352e302e302e302c31302e302e302e310d"), {},
                 {}});
    // A timed-out command is no longer outstanding. An acknowledgement that comes late must not
    // report success after the time-out has been dealt with.
    c.push_back({"network module acknowledgement after the time-out",
                 [](ReplyDecoder &d) {
                     d.commandSent(kNetworkAddressCommand);
                     d.commandTimedOut(kNetworkAddressCommand);
                 },
                 kNetworkAddressCommand, {}, {}});

    // ---- 0x20 board address, 0x8A OSD labels ----
    const QByteArray adjust = frame(0x20, "01");
    // The command is captured by value because the setup runs long after this function has
    // returned. The reply names no request of its own, so it is believed only while the matching
    // command is outstanding, as the row without a command shows.
    c.push_back({"board address success", [adjust](ReplyDecoder &d) { d.commandSent(adjust); }, frame(0x20, "01"),
                 {}, {"systemBoardAddressStatus(0)", "systemAdminMessage(Board address adjust success.)"}});
    c.push_back({"board address failure", [adjust](ReplyDecoder &d) { d.commandSent(adjust); }, frame(0x20, "00"),
                 {}, {"systemBoardAddressStatus(0)", "systemAdminMessage(Board address adjust failed.)"}});
    c.push_back({"board address reply not asked for", {}, frame(0x20, "01"), {}, {}});
    const QByteArray labels = frame(0x8A, "0101");
    c.push_back({"OSD label sync result", [labels](ReplyDecoder &d) { d.commandSent(labels); }, frame(0x8A, "0100"),
                 {}, {"systemOsdSyncStatus(1,1)"}});
    c.push_back({"OSD label result not asked for", {}, frame(0x8A, "0100"), {}, {}});
    c.push_back({"OSD label result LEN 1", [labels](ReplyDecoder &d) { d.commandSent(labels); }, frame(0x8A, "01"),
                 {}, {}});

    // ---- 0x93 wall ----
    c.push_back({"wall of 2x2", {}, frameOf(0x93, wallPayload(2, 2, 4)),
                 [](World &w) {
                     // A wall frame replaces the whole layout. All 160 cells are first cleared and
                     // given their own index as output, and only then are the cells from the frame
                     // filled in, so nothing of an earlier, larger wall remains.
                     for (int i = 0; i < 160; ++i) {
                         std::memset(static_cast<void *>(&w.wl.wallCells[i]), 0, sizeof(WallCellRecord));
                         w.wl.wallCells[i].cellOutput = quint32(i);
                     }
                     w.wl.wallRows = 2;
                     w.wl.wallColumns = 2;
                     w.wl.wallCellCount = 4;
                     // Each array entry serves two purposes. At index c, cellOutput tells which
                     // output is shown at wall position c. The bezels, flags and routed input of
                     // an output are kept at the index of that output. For position 0 the frame
                     // names output 2, so wallCells[0].cellOutput becomes 2 and the attributes go
                     // to wallCells[2].
                     for (int c2 = 0; c2 < 4; ++c2) {
                         w.wl.wallCells[c2].cellOutput = quint32(c2 + 2);
                         WallCellRecord &o = w.wl.wallCells[c2 + 2];
                         o.spliced = 1;
                         o.bezelLeft = 1;
                         o.bezelRight = 2;
                         o.bezelTop = 3;
                         o.bezelBottom = 4;
                         o.routedInput = 5;
                     }
                 },
                 {"setWallSize(2,2)", "wallUpdateContent()", line("Sync TV Wall Message.")}});
    // A 2x2 wall needs 35 bytes. The check has to come before the layout is cleared, or a short
    // frame would wipe the wall that is shown.
    c.push_back({"wall LEN 34", {}, frameOf(0x93, wallPayload(2, 2, 4).left(34)), {}, {}});
    c.push_back({"wall cell count 5 for 2x2", {}, frameOf(0x93, wallPayload(2, 2, 4).replace(0, 1, "\x05")), {}, {}});
    c.push_back({"wall LEN 3", {}, frame(0x93, "000000"), {}, {}});
    // The second cell names output 200, which is not in the table. It is skipped, so wallCells[1]
    // keeps its own index 1 as output, while the size and the first cell are still taken over.
    c.push_back({"wall flags 0x1b and an output beyond the table", {},
                 frame(0x93, "02" "01" "02" "1b00070102030405" "0000c80000000000"),
                 [](World &w) {
                     for (int i = 0; i < 160; ++i) {
                         std::memset(static_cast<void *>(&w.wl.wallCells[i]), 0, sizeof(WallCellRecord));
                         w.wl.wallCells[i].cellOutput = quint32(i);
                     }
                     w.wl.wallRows = 1;
                     w.wl.wallColumns = 2;
                     w.wl.wallCellCount = 2;
                     w.wl.wallCells[0].cellOutput = 7;
                     WallCellRecord &o = w.wl.wallCells[7];
                     // 0x1b is 00011011 in binary. The two lowest bits are set and give spliced
                     // and syncLock, the next one is clear and leaves singleExit at 0, and the two
                     // above it give the screenAngle 3.
                     o.spliced = 1;
                     o.syncLock = 1;
                     o.singleExit = 0;
                     o.screenAngle = 3;
                     o.bezelLeft = 1;
                     o.bezelRight = 2;
                     o.bezelTop = 3;
                     o.bezelBottom = 4;
                     o.routedInput = 5;
                 },
                 {"setWallSize(1,2)", "wallUpdateContent()", line("Sync TV Wall Message.")}});

    // ---- 0x9C .. 0xA2 multiview ----
    c.push_back({"multiview read answer with window count 6 stores 4", oneMultiviewCard,
                 mvReadAnswer(3840, 2160, 6, 4),
                 [](World &w) {
                     MultiviewRecord &m = w.ds.multiviewTable[0];
                     m.width = 3840;
                     m.height = 2160;
                     // The frame claims 6 windows and has entries for 4, which is also the most
                     // that a card can have. The count is limited before the length is checked, so
                     // the frame is accepted and 4 is stored.
                     m.windowCount = 4;
                     m.audioSource = 2;
                     for (int k = 0; k < 4; ++k) {
                         MultiviewWindow &win = m.windows[k];
                         win = {quint8(k), 1, quint8(3 - k), 0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4};
                     }
                 },
                 {"multiviewRefresh(0,0,-1)", line("Sync Multiview Message.")}});
    // A width of 80 is taken as no usable picture: the size is stored, but count, audio source and
    // windows keep their values, and the page is not refreshed.
    c.push_back({"multiview read answer 80 wide stores the size only", oneMultiviewCard, mvReadAnswer(80, 2160, 4, 0),
                 [](World &w) {
                     w.ds.multiviewTable[0].width = 80;
                     w.ds.multiviewTable[0].height = 2160;
                 },
                 {}});
    // The header promises two windows and one follows. The frame is refused as a whole, so not
    // even the size is stored.
    c.push_back({"multiview read answer missing a window", oneMultiviewCard, mvReadAnswer(1920, 1080, 2, 1), {},
                 {}});
    // Byte 4 of the frame is the first payload byte, the output that selects the card. With 8 in
    // it no registered card matches, since the only one starts at output 4.
    c.push_back({"multiview read answer for an unknown card", oneMultiviewCard,
                 mvReadAnswer(1920, 1080, 0, 0).replace(4, 1, "\x08"), {}, {}});
    c.push_back({"multiview read answer with no card", {}, mvReadAnswer(1920, 1080, 0, 0), {}, {}});
    c.push_back({"multiview write acknowledgement", oneMultiviewCard,
                 frame(0x9C, "0400" "03" "01" "01" "02" "0001000200030004" "05060708"),
                 [](World &w) {
                     MultiviewRecord &m = w.ds.multiviewTable[0];
                     // The acknowledgement of a write describes a single window but also carries
                     // the window count for the card, so both are stored. It makes no status line,
                     // unlike the read answer.
                     m.windowCount = 3;
                     MultiviewWindow &win = m.windows[1];
                     win.status = 1;
                     win.layer = 2;
                     win.x = 1;
                     win.y = 2;
                     win.width = 3;
                     win.height = 4;
                     win.cropX = 5;
                     win.cropY = 6;
                     win.cropWidth = 7;
                     win.cropHeight = 8;
                 },
                 {"multiviewRefresh(1,0,1)"}});
    // Windows are numbered 0 to 3. The number 4 makes the decoder ignore the whole frame,
    // including the new window count it carries.
    c.push_back({"multiview write acknowledgement for window 4", oneMultiviewCard,
                 frame(0x9C, "0400" "03" "04" "01" "02" "0001000200030004" "05060708"), {}, {}});
    c.push_back({"window geometry", oneMultiviewCard, frame(0x9D, "0400" "04" "02" "0001000200030004"),
                 [](World &w) {
                     MultiviewWindow &win = w.ds.multiviewTable[0].windows[2];
                     win.x = 1;
                     win.y = 2;
                     win.width = 3;
                     win.height = 4;
                 },
                 {"multiviewRefresh(2,0,2)"}});
    // After the reset the stored geometry is all zero, so this frame brings nothing new. The page
    // is refreshed only when a value has changed.
    c.push_back({"window geometry repeating the stored one", oneMultiviewCard,
                 frame(0x9D, "0400" "04" "02" "0000000000000000"), {}, {}});
    c.push_back({"window geometry LEN 11", oneMultiviewCard, frame(0x9D, "0400" "04" "02" "00010002000300"), {}, {}});
    // The crop values are stored without a page call, so code that shows them cannot wait for a
    // refresh after this frame.
    c.push_back({"window crop", oneMultiviewCard, frame(0x9E, "0400" "04" "00" "01020304"),
                 [](World &w) {
                     MultiviewWindow &win = w.ds.multiviewTable[0].windows[0];
                     win.cropX = 1;
                     win.cropY = 2;
                     win.cropWidth = 3;
                     win.cropHeight = 4;
                 },
                 {}});
    c.push_back({"window layer", oneMultiviewCard, frame(0x9F, "0400" "04" "01" "03"),
                 [](World &w) { w.ds.multiviewTable[0].windows[1].layer = 3; }, {"multiviewRefresh(3,0,1)"}});
    c.push_back({"window layer with window count 3 for 4 windows", oneMultiviewCard,
                 frame(0x9F, "0400" "03" "01" "03"), {}, {}});
    // The stored status is an on or off flag. The value 5 differs from 0 and is stored as 1.
    c.push_back({"window status 5 turns an off window on", oneMultiviewCard, frame(0xA0, "0400" "04" "03" "05"),
                 [](World &w) { w.ds.multiviewTable[0].windows[3].status = 1; }, {"multiviewRefresh(4,0,3)"}});
    c.push_back({"window status for window 4", oneMultiviewCard, frame(0xA0, "0400" "04" "04" "01"), {}, {}});
    c.push_back({"multiview audio", oneMultiviewCard, frame(0xA2, "040003"),
                 [](World &w) { w.ds.multiviewTable[0].audioSource = 3; }, {}});
    c.push_back({"multiview audio LEN 2", oneMultiviewCard, frame(0xA2, "0400"), {}, {}});

    // ---- 0x88 / 0x89 OSD ----
    c.push_back({"OSD text of 800 bytes", {}, osdTextFrame(800, 3, 0x81),
                 [](World &w) {
                     // Outputs use the entries 0 to 159 of the OSD table. The text length is kept
                     // in two bytes: 800 is 0x320, so the high byte is 3 and the low byte 0x20.
                     OsdPortState &s = w.ds.osdPortStates[3];
                     std::memset(s.text, 'A', 800);
                     s.textLengthHigh = 3;
                     s.textLengthLow = 0x20;
                 },
                 {"osdRefresh(0,3,1)", line("Sync Output-4 OSD Content Message.")}});
    // A text that is too long is refused and not cut to 800 bytes, so the old text and its length
    // stay together.
    c.push_back({"OSD text of 801 bytes is ignored", {}, osdTextFrame(801, 3, 0x81), {}, {}});
    c.push_back({"OSD text for input 3 lands at entry 163", {}, osdTextFrame(2, 3, 0x80),
                 [](World &w) {
                     // The inputs lie behind the 160 outputs in the same table, so input 3 is at
                     // 160 + 3 = 163. The page still gets port 3 and the side as separate
                     // arguments.
                     OsdPortState &s = w.ds.osdPortStates[163];
                     s.text[0] = s.text[1] = 'A';
                     s.textLengthLow = 2;
                 },
                 {"osdRefresh(0,3,0)", line("Sync Input-4 OSD Content Message.")}});
    c.push_back({"OSD text L 2 keeps the old bytes",
                 [](ReplyDecoder &) {
                     // Only the length is set to 0 by an empty text; the old bytes stay in the
                     // buffer. Readers must go by the length and not by the content.
                     std::memset(record::deviceState.osdPortStates[5].text, 'Z', 10);
                     record::deviceState.osdPortStates[5].textLengthLow = 10;
                 },
                 osdTextFrame(0, 5, 0x01), [](World &w) { w.ds.osdPortStates[5].textLengthLow = 0; },
                 {"osdRefresh(0,5,1)", line("Sync Output-6 OSD Content Message.")}});
    // Output 160 would give index 160, which is inside the table but belongs to input 0. The port
    // must be checked against the limit of its side and not against the size of the table.
    c.push_back({"OSD text for output 160 never reaches the input half", {}, osdTextFrame(4, 160, 0x01), {}, {}});
    // The length 1 covers the port byte but not the side byte, so the decoder cannot know which
    // half of the table is meant.
    c.push_back({"OSD text L 1", {}, hex("7b7b880001") + hex("03") + hex("007d7d"), {}, {}});
    c.push_back({"OSD text L beyond the frame", {}, hex("7b7b88000a0381414141007d7d"), {}, {}});
    // Item 0xff carries all attributes at once, in the order in which the single items 0 to 5
    // follow below. It is reported with refresh code 7 and a status line. A single item has its
    // number plus 1 as its code and writes no line.
    c.push_back({"OSD attributes block", {},
                 frame(0x89, "02" "01" "ff" "01" "05" "02" "03" "01" "04" "01" "00" "02" "012c" "00c8"),
                 [](World &w) {
                     OsdPortState &s = w.ds.osdPortStates[2];
                     s.status = 1;
                     s.transparency = 5;
                     s.textColor = 2;
                     s.backgroundColor = 3;
                     s.font = 1;
                     s.fontSize = 4;
                     s.positionMode = 1;
                     s.horizontal = 0;
                     s.vertical = 2;
                     // Positions are 16-bit values with the high byte first: 0x012c is 300 and
                     // 0x00c8 is 200.
                     s.x = 300;
                     s.y = 200;
                 },
                 {"osdRefresh(7,2,1)", line("Sync Output-3 OSD Attribute Message.")}});
    c.push_back({"OSD attributes block one byte short", {},
                 frame(0x89, "02" "01" "ff" "01" "05" "02" "03" "01" "04" "01" "00" "02" "012c" "00"), {}, {}});
    c.push_back({"OSD status item of an input", {}, frame(0x89, "07" "00" "00" "02"),
                 [](World &w) { w.ds.osdPortStates[167].status = 2; }, {"osdRefresh(1,7,0)"}});
    c.push_back({"OSD transparency item", {}, frame(0x89, "07" "01" "01" "0f"),
                 [](World &w) { w.ds.osdPortStates[7].transparency = 15; }, {"osdRefresh(2,7,1)"}});
    c.push_back({"OSD text colour item", {}, frame(0x89, "07" "01" "02" "03"),
                 [](World &w) { w.ds.osdPortStates[7].textColor = 3; }, {"osdRefresh(3,7,1)"}});
    c.push_back({"OSD background item", {}, frame(0x89, "07" "01" "03" "04"),
                 [](World &w) { w.ds.osdPortStates[7].backgroundColor = 4; }, {"osdRefresh(4,7,1)"}});
    c.push_back({"OSD font item", {}, frame(0x89, "07" "01" "04" "0203"),
                 [](World &w) {
                     w.ds.osdPortStates[7].font = 2;
                     w.ds.osdPortStates[7].fontSize = 3;
                 },
                 {"osdRefresh(5,7,1)"}});
    c.push_back({"OSD position item", {}, frame(0x89, "07" "01" "05" "01" "02" "03" "0010" "0020"),
                 [](World &w) {
                     OsdPortState &s = w.ds.osdPortStates[7];
                     s.positionMode = 1;
                     s.horizontal = 2;
                     s.vertical = 3;
                     s.x = 16;
                     s.y = 32;
                 },
                 {"osdRefresh(6,7,1)"}});
    // The font item needs two values, font and size. With one of them missing nothing is stored,
    // so the pair cannot become half old and half new.
    c.push_back({"OSD font item LEN 4", {}, frame(0x89, "07" "01" "04" "02"), {}, {}});
    c.push_back({"OSD item 6 is ignored", {}, frame(0x89, "07" "01" "06" "02"), {}, {}});
    c.push_back({"OSD attributes for port 255", {}, frame(0x89, "ff" "01" "00" "02"), {}, {}});

    // ---- audio processor ----
    c.push_back({"audio frame too short", {}, hex("b32200e1"), {}, {}});
    c.push_back({"audio garbage", {}, hex("b3ffffffffffffff"), {}, {}});

    return c;
}

// The table is built at the first call and kept until the program ends. The data functions pass
// just an index to the test functions, which works because both look into the same vector.
const std::vector<Case> &allCases()
{
    static const std::vector<Case> c = cases();
    return c;
}

// Brings the process-wide records back to a known start. The EDID buffers and offsets are cleared
// here by hand, because the expectations set only the 16 bytes of a chunk and count on zeros in
// the rest.
void resetEverything()
{
    record::resetDeviceState();
    record::linkWentDown();
    std::memset(record::edidBuffer, 0, sizeof record::edidBuffer);
    std::memset(record::edidReadBuffer, 0, sizeof record::edidReadBuffer);
    record::edidReadOffset = record::edidWriteOffset = 0;
}

} // namespace

class tst_ReplyDecoding : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each row of a
    // data-driven one, so no row sees what another left behind.
    void init();
    void cleanup();

    void frames_data();
    void frames();
    void oneByteLong_data();
    void oneByteLong();

    void edidLastChunkHandsAllBytes();
    void edidNextChunksAreQueued();
    void configReadInThreePackets();
    void configReadOutOfOrderFails();
    void configReadStopsPartWay();
    void configReadLastPacketFitsExactly();
    void multiPanelCountsEachOutputOnce();
    void multiPanelEndsOnLateRead();
    void multiPanelClearedOnLinkDown();
    void multiPanelEndsAfterItsLastRead_data();
    void multiPanelEndsAfterItsLastRead();
    void configReadTimeoutEndsTheTransfer();
    void syncLineKeepsPercentWords();
    void absentPagesAreSkipped();
    void replyNames_data();
    void replyNames();
    void audioFramesReachTheAudioPage();
    void garbageNeverCrashes();

private:
    // The decoder works on these targets by reference, so they must outlive it. Members are
    // destroyed in reverse order, which takes the decoder down first.
    std::unique_ptr<RecordingReplyTargets> targets;
    std::unique_ptr<ReplyDecoder> decoder;
    // The snapshots live on the heap because a World includes the device state with its 1 MiB
    // configuration buffer, which is a lot for the stack of a test function.
    std::unique_ptr<World> before, after;
};

void tst_ReplyDecoding::init()
{
    // The records are reset before the decoder is built, and the link starts as down with the
    // queue closed. A test that needs a link or an open queue has to ask for it itself.
    resetEverything();
    rowLink = &acting;
    acting.become(LinkState::None);
    tcpClientQueues.close();
    targets = std::make_unique<RecordingReplyTargets>();
    // A new decoder for each row forgets the outstanding commands, the running transfers and the
    // timers of the row before. Reusing one would let a command sent in one row make a reply in a
    // later row count.
    decoder = std::make_unique<ReplyDecoder>(*targets);
    before = std::make_unique<World>();
    after = std::make_unique<World>();
}

// The decoder goes first, so none of its timers can fire while the link, the queue and the records
// are being reset.
void tst_ReplyDecoding::cleanup()
{
    decoder.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    resetEverything();
}

void tst_ReplyDecoding::frames_data()
{
    QTest::addColumn<int>("index");
    const auto &c = allCases();
    for (size_t i = 0; i < c.size(); ++i)
        QTest::newRow(c[i].name) << int(i);
}

// Runs one row. The order matters: setup and link come first, then the recorded calls are cleared,
// so that what they caused is not counted, and the first snapshot is taken just before the frame.
// The expectation is applied after decoding, to the old snapshot, so it cannot influence the
// decoder.
void tst_ReplyDecoding::frames()
{
    QFETCH(int, index);
    const Case &c = allCases()[size_t(index)];
    // The EDID builders queue their next chunk on an open TCP queue.
    if (c.setup)
        c.setup(*decoder);
    // A row that needs a certain link has chosen it in its setup, so TCP is filled in only where
    // the link is still down. Overwriting it would break the row about the serial link.
    if (LinkStatus::state() == LinkState::None)
        acting.become(LinkState::Tcp);
    targets->clear();
    before->capture();
    decoder->decodeDeviceReply(c.frame);
    after->capture();
    if (c.expect)
        c.expect(*before);
    // The records are compared before the calls, so a wrong value is reported with its byte offset
    // even when the calls are wrong as well.
    const QString d = firstDifference(*before, *after);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    if (c.calls != QStringList({"*"}))
        QCOMPARE(targets->calls, c.calls);
}

// Commands whose fields sit at fixed places: one more payload byte changes
// nothing in what the good frame does.
void tst_ReplyDecoding::oneByteLong_data()
{
    QTest::addColumn<int>("index");
    // The commands left out are those whose payload has a variable length, such as the route
    // table, the bind bitmap and the mode list. One more byte there can mean one more entry, so
    // the good frame's result would not have to stay the same.
    const QByteArray fixedLayout = QByteArray::fromHex("20 33 44 47 49 7f 89 8a 95 9c 9d 9e 9f a0 a1 a2 a4 b0 b1 ba c2 c3");
    const auto &c = allCases();
    for (size_t i = 0; i < c.size(); ++i) {
        // A frame has four bytes before the payload and three after it, so a size above 7 means
        // that there is a payload. Rows that expect no call are left out, since they hold frames
        // to be ignored, and so are rows about the length itself: a frame one byte short would
        // become complete with the added byte.
        const QByteArray &f = c[i].frame;
        if (f.size() > 7 && quint8(f.at(0)) == 0x7B && fixedLayout.contains(f.at(2)) && !c[i].calls.isEmpty()
            && c[i].calls != QStringList({"*"}) && !QByteArray(c[i].name).contains("LEN"))
            QTest::newRow(c[i].name) << int(i);
    }
}

void tst_ReplyDecoding::oneByteLong()
{
    QFETCH(int, index);
    const Case &c = allCases()[size_t(index)];
    // Cuts out the payload by removing four bytes in front and three behind, adds one byte and
    // builds a new frame around it. The length byte therefore fits the longer payload, and the
    // test is about the surplus byte and not about a wrong length.
    const QByteArray longer = frameOf(quint8(c.frame.at(2)), c.frame.mid(4, c.frame.size() - 7) + hex("ee"));
    if (c.setup)
        c.setup(*decoder);
    if (LinkStatus::state() == LinkState::None)
        acting.become(LinkState::Tcp);
    targets->clear();
    before->capture();
    decoder->decodeDeviceReply(longer);
    after->capture();
    if (c.expect)
        c.expect(*before);
    const QString d = firstDifference(*before, *after);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    QCOMPARE(targets->calls, c.calls);
}

void tst_ReplyDecoding::edidLastChunkHandsAllBytes()
{
    acting.become(LinkState::Tcp);
    tcpClientQueues.open();
    record::edidReadBusy = 1;
    // Stands for the 15 chunks before the last one: 15 * 16 = 240 bytes. With the 16 bytes of the
    // frame the page must get all 256.
    std::memset(record::edidReadBuffer, 0x11, 240);
    decoder->decodeDeviceReply(frameOf(0xB8, hex("0580f0") + QByteArray(16, '\x22')));
    QCOMPARE(targets->calls.size(), 1);
    const QString expected = QString(QStringLiteral("11 ").repeated(240) + QStringLiteral("22 ").repeated(16)).trimmed();
    QCOMPARE(targets->calls.first(), QStringLiteral("matrixOutEdid(5,%1,256)").arg(expected));
    // The queue is open, so a request for another chunk could have been queued. None may be,
    // because there is nothing left to read behind 0xF0.
    QCOMPARE(tcpClientQueues.sendCount(), 0);
    QCOMPARE(record::edidReadBusy, quint8(0));
}

void tst_ReplyDecoding::edidNextChunksAreQueued()
{
    // Output 5 and input 9 must exist, or the decoder would end the transfers and not queue the
    // next chunk.
    record::setDeviceCounts(16, 16, 16, 16, 30);
    acting.become(LinkState::Tcp);
    tcpClientQueues.open();
    record::edidReadBusy = 1;
    decoder->decodeDeviceReply(frameOf(0xB8, hex("058010") + QByteArray(16, '\x22')));
    QueueNode node;
    QVERIFY(tcpClientQueues.tryTakeSend(node));
    // The read of the chunk the device acknowledged plus 16.
    QCOMPARE(node.data.mid(2, 1), hex("b8"));
    QCOMPARE(quint8(node.data.at(4)), quint8(5));
    // In the queued frame the payload starts at byte 4 with the port, followed by the direction
    // and the offset. The answer was for 0x10, so the next read asks for 0x20.
    QCOMPARE(quint8(node.data.at(6)), quint8(0x20));

    record::edidWriteBusy = 1;
    // The next chunk to write is taken from this buffer, so its fill byte must turn up as the data
    // of the queued frame.
    std::memset(record::edidBuffer, 0x3C, 256);
    decoder->decodeDeviceReply(frameOf(0xB8, hex("094030") + QByteArray(16, '\0')));
    QVERIFY(tcpClientQueues.tryTakeSend(node));
    QCOMPARE(quint8(node.data.at(4)), quint8(9));
    // The two bytes 0x40 checked here mean different things. Byte 5 marks a write to the input
    // side, and byte 6 is the next offset, 0x30 + 0x10.
    QCOMPARE(quint8(node.data.at(5)), quint8(0x40));
    QCOMPARE(quint8(node.data.at(6)), quint8(0x40));
    QCOMPARE(node.data.mid(7, 16), QByteArray(16, '\x3c'));
}

// Follows a read from start to end. The progress window is set up once, at packet 0, each packet
// reports its index, and the final state comes only with packet 2. The size is 240 + 240 + 7 =
// 487.
void tst_ReplyDecoding::configReadInThreePackets()
{
    record::deviceState.deviceConfigState = 1;
    decoder->decodeDeviceReply(configPacket(true, 3, 0, 240, 'a'));
    decoder->decodeDeviceReply(configPacket(true, 3, 1, 240, 'b'));
    QVERIFY(targets->named("systemDevCfgStatus").isEmpty());
    decoder->decodeDeviceReply(configPacket(true, 3, 2, 7, 'c'));
    QCOMPARE(targets->calls,
             QStringList({"systemDevCfgProgressInit(0,3)", "systemDevCfgProgress(1,0)", "systemDevCfgProgress(1,1)",
                          "systemDevCfgProgress(1,2)", "systemDevCfgStatus(4)"}));
    QCOMPARE(record::deviceState.deviceConfigSize, 487u);
    QCOMPARE(record::deviceState.deviceConfigState, quint8(4));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(record::deviceState.deviceConfigBuffer), 487),
             QByteArray(240, 'a') + QByteArray(240, 'b') + QByteArray(7, 'c'));
    // A packet after the end does not continue the finished read.
    record::deviceState.deviceConfigState = 1;
    // The state was set back to 1 by hand, but packet 3 of 3 lies past the end and no packet 0 has
    // come for this new read. It fails instead of adding to the finished data.
    targets->clear();
    decoder->decodeDeviceReply(configPacket(true, 3, 3, 240));
    QCOMPARE(targets->calls, QStringList({"systemDevCfgStatus(128)", "systemDevCfgProgress(0,0)"}));
}

void tst_ReplyDecoding::configReadOutOfOrderFails()
{
    record::deviceState.deviceConfigState = 1;
    decoder->decodeDeviceReply(configPacket(true, 3, 0, 240, 'a'));
    decoder->decodeDeviceReply(configPacket(true, 3, 2, 240, 'c'));
    QCOMPARE(targets->named("systemDevCfgStatus"), QStringList({"systemDevCfgStatus(128)"}));
    QCOMPARE(record::deviceState.deviceConfigState, quint8(0x80));
    // Packet 2 would have been written at 2 * 240 = 480. The zero there shows that the order was
    // checked before the data was stored, and the size falls back to 0 so that a broken read
    // offers no usable length.
    QCOMPARE(record::deviceState.deviceConfigBuffer[480], quint8(0));
    QCOMPARE(record::deviceState.deviceConfigSize, 0u);
}

void tst_ReplyDecoding::configReadStopsPartWay()
{
    // The first timing is how long the decoder waits for the next configuration packet. It is cut
    // to 50 milliseconds so that the test need not wait for the normal time.
    decoder = std::make_unique<ReplyDecoder>(*targets, DecoderTimings{50, 2500});
    record::deviceState.deviceConfigState = 1;
    decoder->decodeDeviceReply(configPacket(true, 3, 0, 240));
    decoder->decodeDeviceReply(configPacket(true, 3, 1, 240));
    // QTRY_COMPARE keeps the event loop running while it waits, which the decoder's timer needs in
    // order to fire. A plain comparison would fail at once.
    QTRY_COMPARE(record::deviceState.deviceConfigState, quint8(0x80));
    QCOMPARE(targets->named("systemDevCfgStatus"), QStringList({"systemDevCfgStatus(128)"}));
    // A new read starts again from packet 0.
    record::deviceState.deviceConfigState = 1;
    targets->clear();
    // The new read is announced to the decoder as the program would do it. Packet 0 then starts
    // from the beginning, and the size is 10, with nothing left of the 480 bytes read before.
    decoder->commandSent(frame(0x35, "0080"));
    decoder->decodeDeviceReply(configPacket(true, 1, 0, 10));
    QCOMPARE(targets->named("systemDevCfgStatus"), QStringList({"systemDevCfgStatus(4)"}));
    QCOMPARE(record::deviceState.deviceConfigSize, 10u);
}

void tst_ReplyDecoding::configReadLastPacketFitsExactly()
{
    // 4370 packets: 4369 full ones and 16 bytes make exactly 1 MiB.
    record::deviceState.deviceConfigState = 1;
    // 4369 * 240 = 1048560, which leaves room for 16 bytes in the last packet. The total alone
    // therefore does not break the limit, and the read may not fail yet.
    decoder->decodeDeviceReply(configPacket(true, 4370, 0, 240));
    QVERIFY(targets->named("systemDevCfgStatus").isEmpty());
    record::deviceState.deviceConfigIndex = 4368; // as if the packets in between had come
    // Seventeen bytes would end at 1048577, one past the buffer. Only the last packet shows this,
    // so the real data size has to be checked again when it arrives.
    decoder->decodeDeviceReply(configPacket(true, 4370, 4369, 17));
    QCOMPARE(targets->named("systemDevCfgStatus"), QStringList({"systemDevCfgStatus(128)"}));

    record::deviceState.deviceConfigState = 1;
    targets->clear();
    decoder->decodeDeviceReply(configPacket(true, 4370, 0, 240));
    record::deviceState.deviceConfigIndex = 4368;
    decoder->decodeDeviceReply(configPacket(true, 4370, 4369, 16, 'z'));
    QCOMPARE(targets->named("systemDevCfgStatus"), QStringList({"systemDevCfgStatus(4)"}));
    QCOMPARE(record::deviceState.deviceConfigSize, DeviceLimits::kDeviceConfigBytes);
    // The last byte of the buffer must be written. This guards the limit from the other side: a
    // check that is too strict by one would refuse the read.
    QCOMPARE(record::deviceState.deviceConfigBuffer[DeviceLimits::kDeviceConfigBytes - 1], quint8('z'));
}

// A batch reads the resolution of several outputs and sends them on once all have answered.
// Replies are counted per listed output, so a repeated answer may not complete the batch while
// another output is still missing.
void tst_ReplyDecoding::multiPanelCountsEachOutputOnce()
{
    record::multiPanelOutputs[0] = 2;
    record::multiPanelOutputs[1] = 5;
    record::multiPanelOutputs[2] = 9;
    record::multiPanelCount = 3;
    record::multiPanelReplies = 0;
    record::multiPanelBusy = 1;
    decoder->decodeDeviceReply(frame(0xA4, "02800780043800"));
    decoder->decodeDeviceReply(frame(0xA4, "02800780043800")); // the same output again
    decoder->decodeDeviceReply(frame(0xA4, "07800500030000")); // not in the list: stored, not counted
    decoder->decodeDeviceReply(frame(0xA4, "05800f0008700000"));
    // Four frames have come, but just outputs 2 and 5 count: one frame was a repeat and one was
    // for output 7, which is not in the list. Its values are still stored, 0x500 being 1280.
    QCOMPARE(record::multiPanelReplies, quint8(2));
    QVERIFY(targets->named("sendMultiPanelResolutions").isEmpty());
    QCOMPARE(record::deviceState.outputPortStates[7].userWidth, 0x500u);
    // The reply of output 9 is the third one counted and equals multiPanelCount. The resolutions
    // are sent on exactly once, and the batch is closed with its counter back at 0, ready for the
    // next one.
    decoder->decodeDeviceReply(frame(0xA4, "09800400030000"));
    QCOMPARE(targets->named("sendMultiPanelResolutions").size(), 1);
    QCOMPARE(record::multiPanelBusy, quint8(0));
    QCOMPARE(record::multiPanelReplies, quint8(0));
    QCOMPARE(record::deviceState.outputPortStates[2].userWidth, 1920u);
    QCOMPARE(record::deviceState.outputPortStates[5].userHeight, 2160u);
    QCOMPARE(record::deviceState.outputPortStates[9].userWidth, 1024u);
}

void tst_ReplyDecoding::multiPanelEndsOnLateRead()
{
    // The second timing is how long a batch may wait after a read has been sent. It is shortened
    // here, while the time for configuration packets stays long so that it plays no part.
    decoder = std::make_unique<ReplyDecoder>(*targets, DecoderTimings{2000, 50});
    record::multiPanelOutputs[0] = 2;
    record::multiPanelOutputs[1] = 5;
    record::multiPanelCount = 2;
    record::multiPanelBusy = 1;
    decoder->commandSent(frame(0xA4, "028000000000"));
    decoder->decodeDeviceReply(frame(0xA4, "02800780043800"));
    // The read for output 5 is never answered in time, so the batch has to end by itself. Without
    // that the busy flag would stay set.
    decoder->commandSent(frame(0xA4, "058000000000"));
    QTRY_COMPARE(record::multiPanelBusy, quint8(0));
    QCOMPARE(record::multiPanelReplies, quint8(0));
    // The batch is over when this answer comes, so it is treated as one outside a batch: it is not
    // stored, which the width of 0 shows, and it does not trigger the sending.
    decoder->decodeDeviceReply(frame(0xA4, "05800780043800"));
    QVERIFY(targets->named("sendMultiPanelResolutions").isEmpty());
    QCOMPARE(record::deviceState.outputPortStates[5].userWidth, 0u);
}

void tst_ReplyDecoding::multiPanelClearedOnLinkDown()
{
    record::multiPanelOutputs[0] = 2;
    record::multiPanelOutputs[1] = 5;
    record::multiPanelCount = 2;
    record::multiPanelBusy = 1;
    decoder->decodeDeviceReply(frame(0xA4, "02800780043800"));
    QCOMPARE(record::multiPanelReplies, quint8(1));
    record::linkWentDown();
    // Both calls are needed. The first one clears the process-wide records, and the second one
    // clears what the decoder remembers itself, namely which outputs have been counted. If that
    // memory stayed, output 2 would not count in the next batch and the batch would never be
    // complete.
    decoder->linkDown();
    // A new batch of the same outputs counts output 2 again.
    record::multiPanelOutputs[0] = 2;
    record::multiPanelOutputs[1] = 5;
    record::multiPanelCount = 2;
    record::multiPanelBusy = 1;
    decoder->decodeDeviceReply(frame(0xA4, "02800780043800"));
    decoder->decodeDeviceReply(frame(0xA4, "05800780043800"));
    QCOMPARE(targets->named("sendMultiPanelResolutions").size(), 1);
}

// Reads go out for outputs 2, 5 and 9; `answered` lists the ones that get a
// reply. Whatever is lost, the batch ends without sending the resolutions on.
void tst_ReplyDecoding::multiPanelEndsAfterItsLastRead_data()
{
    // The bytes are the output numbers that answer. Each row leaves out a different reply, since
    // the wait must end wherever in the batch the gap is.
    QTest::addColumn<QByteArray>("answered");
    QTest::newRow("last reply lost") << hex("0205");
    QTest::newRow("lost middle reply") << hex("0209");
    QTest::newRow("no reply") << QByteArray();
}

void tst_ReplyDecoding::multiPanelEndsAfterItsLastRead()
{
    QFETCH(QByteArray, answered);
    decoder = std::make_unique<ReplyDecoder>(*targets, DecoderTimings{2000, 50});
    const quint8 outputs[] = {2, 5, 9};
    for (quint8 o : outputs)
        QVERIFY(record::appendMultiPanelOutput(o));
    record::multiPanelBusy = 1;
    // All reads are announced before the first reply comes in, so a reply can arrive after the
    // last read was sent. The batch has to notice a missing answer in that case too.
    for (quint8 o : outputs)
        decoder->commandSent(frameOf(0xA4, QByteArray(1, char(o)) + hex("8000000000")));
    for (char o : answered)
        decoder->decodeDeviceReply(frameOf(0xA4, QByteArray(1, o) + hex("800780043800")));
    QTRY_COMPARE(record::multiPanelBusy, quint8(0));
    QCOMPARE(record::multiPanelReplies, quint8(0));
    QVERIFY(targets->named("sendMultiPanelResolutions").isEmpty());
}

// The time-out of the read command ends the transfer inside the decoder. The outcome carries no
// message and no dropped link, so the caller has nothing more to report; the page learns of it
// through the status call.
void tst_ReplyDecoding::configReadTimeoutEndsTheTransfer()
{
    // No administrator dialog stores the status here: the transfer ends all the same.
    record::deviceState.deviceConfigState = 1;
    const QByteArray read = frame(0x35, "0080");
    decoder->commandSent(read);
    decoder->decodeDeviceReply(configPacket(true, 3, 0, 240));
    targets->clear();
    const TimeoutOutcome outcome = decoder->commandTimedOut(read);
    QCOMPARE(record::deviceState.deviceConfigState, quint8(0x80));
    QCOMPARE(outcome.message, DeviceMessage::None);
    QVERIFY(!outcome.linkDropped);
    QCOMPARE(targets->calls, QStringList({"systemDevCfgStatus(128)"}));
    // A packet that comes late does not continue it.
    record::deviceState.deviceConfigState = 1;
    // Setting the state back to 1 is not enough to revive the read. The decoder has dropped its
    // own note of the transfer, so packet 1, though it would be next in order, counts as a packet
    // without a packet 0.
    targets->clear();
    decoder->decodeDeviceReply(configPacket(true, 3, 1, 240));
    QCOMPARE(targets->calls, QStringList({"systemDevCfgStatus(128)", "systemDevCfgProgress(0,0)"}));
}

void tst_ReplyDecoding::syncLineKeepsPercentWords()
{
    const QString savedSync = S_Sync, savedMatrix = Ui_Matrix_AppName, savedMessage = S_Message;
    // The three texts contain place markers of their own. If the line were built by replacing one
    // marker after another, a later step could replace a marker that an earlier text had brought
    // in. All of them must come out unchanged.
    S_Sync = QStringLiteral("%2");
    Ui_Matrix_AppName = QStringLiteral("<b>%1</b>");
    S_Message = QStringLiteral("%3%");
    decoder->decodeDeviceReply(frame(0x11, "00"));
    // The texts are put back before the comparison, because a failing QCOMPARE leaves the function
    // at once and later tests would then run with the changed words.
    S_Sync = savedSync;
    Ui_Matrix_AppName = savedMatrix;
    S_Message = savedMessage;
    QCOMPARE(targets->named("appendStatusLine"), QStringList({"appendStatusLine(%2 <b>%1</b> %3%.)"}));
}

void tst_ReplyDecoding::absentPagesAreSkipped()
{
    // No page at all: the state tables still follow the device.
    ReplyDecoder bare{ReplyPages{}};
    // With no pages set, storing still has to work and each page call must be left out. The
    // decoder therefore has to test each page pointer before using it.
    bare.decodeDeviceReply(frame(0x11, "05"));
    QCOMPARE(record::routeTable[0], 5u);
    // Only the matrix page: the sync line of the connection page is skipped.
    ReplyPages onlyMatrix;
    // The recorder can stand in for any page, but just the matrix page is set. The wall call and
    // the status line that a route table normally causes must be missing from the list.
    onlyMatrix.matrix = targets.get();
    decoder->setPages(onlyMatrix);
    decoder->decodeDeviceReply(frame(0x11, "07"));
    QCOMPARE(record::routeTable[0], 7u);
    QCOMPARE(targets->calls, QStringList({"matrixRefreshPage(1,1)", "refreshExpandInputRow(1)"}));
}

// A known code gives a fixed name. Any other gives the code as two upper-case hex digits, with a
// leading zero where needed, so 0 becomes 0x00.
void tst_ReplyDecoding::replyNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("route table") << 0x11 << "RouteTable";
    QTest::newRow("identification") << 0x95 << "IdentifyDevice";
    QTest::newRow("command failure") << 0xFF << "CommandFailure";
    QTest::newRow("zero") << 0x00 << "Unknown (0x00)";
    QTest::newRow("not a reply") << 0xAB << "Unknown (0xAB)";
}

void tst_ReplyDecoding::replyNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(replyName(quint8(code)), name);
}

void tst_ReplyDecoding::audioFramesReachTheAudioPage()
{
    // Matrix read answer: output j is fed by input j (one mask byte and seven
    // unused bytes per output row).
    QByteArray f = hex("b32200e103000501");
    // Row j has only bit j set in its mask byte: 1, 2, 4 and so on up to 32. The filler 0x5a is
    // not zero, so reading it as a mask by mistake would switch on inputs that must stay off.
    for (int j = 0; j < 6; ++j)
        f.append(char(1 << j)).append(QByteArray(7, '\x5a'));
    decoder->decodeDeviceReply(f);
    QCOMPARE(targets->calls, QStringList({"appendStatusLine(Sync Audio Processor Switch Message.)",
                                          QStringLiteral("audioRefresh(%1,-1,-1)").arg(int(AudioRefresh::MatrixButtons))}));
    QCOMPARE(record::deviceState.audioCard.audioMatrix[0], 1);
    // The matrix is stored as one row of seven values after another, so output 1 with input 1 is
    // at 1 * 7 + 1 = 8. Index 1 is output 0 with input 1, which is off.
    QCOMPARE(record::deviceState.audioCard.audioMatrix[8], 1);
    QCOMPARE(record::deviceState.audioCard.audioMatrix[1], 0);
}

// There is no comparison in this test. It passes when the program gets through all frames, so it
// is most useful when run with tools that report invalid memory access.
void tst_ReplyDecoding::garbageNeverCrashes()
{
    // Every command byte with every LEN up to 40, short and long bodies, in
    // every state the decoder tests.
    acting.become(LinkState::Tcp);
    tcpClientQueues.open();
    // The numbers come from a small generator with a fixed start value, so each run decodes the
    // same frames and a crash can be repeated. The bits 16 to 23 are used because the lowest bits
    // of such a generator repeat after few steps.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return quint8(seed >> 16);
    };
    for (int cmd = 0; cmd < 256; ++cmd) {
        for (int len = 0; len < 40; ++len) {
            // The state goes through 0, 1 and 2, which is idle, reading and importing. It is set
            // again for each frame, like the flags below, because the frame before may have ended
            // the transfer or the batch and so closed the way into that code.
            record::deviceState.deviceConfigState = quint8(len % 3);
            record::deviceIdentified = 0;
            record::edidReadBusy = record::edidWriteBusy = 1;
            record::multiPanelBusy = 1;
            record::multiPanelCount = 3;
            record::deviceState.multiviewCount = 45; // beyond the table's live half
            QByteArray f = hex("7b7b");
            f.append(char(cmd)).append(char(len));
            for (int i = 0; i < len; ++i)
                f.append(char(next()));
            f.append(hex("007d7d"));
            // Some replies are looked at only while their command is outstanding. Announcing the
            // frame as a command first opens those paths.
            decoder->commandSent(f);
            decoder->decodeDeviceReply(f);
            // Four bytes less takes away the three at the end and the last payload byte, so the
            // length byte promises more than there is. For length 0 it is the length byte itself
            // that goes, which leaves a header of three bytes.
            decoder->decodeDeviceReply(f.left(f.size() - 4)); // cut short
            decoder->decodeDeviceReply(f + QByteArray(3, char(next())));
        }
    }
    QByteArray audio = hex("b3");
    // The audio frame grows by one byte at a time and is decoded at each size, so every length
    // from 2 to 65 bytes is tried.
    for (int i = 0; i < 64; ++i) {
        audio.append(char(next()));
        decoder->decodeDeviceReply(audio);
    }
    // Some of the frames may have queued commands on the open queue. They are taken out here so
    // that they do not remain for the next test.
    while (tcpClientQueues.sendCount() > 0) {
        QueueNode node;
        tcpClientQueues.tryTakeSend(node);
    }
}

// Runs the tests with a core application and no windows. The event loop is there for the timers,
// and the page objects are replaced by a recorder, so no display is needed.
QTEST_GUILESS_MAIN(tst_ReplyDecoding)
#include "tst_reply_decoding.moc"
