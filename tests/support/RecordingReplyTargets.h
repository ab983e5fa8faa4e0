/*
 * One object implements the reply interfaces and turns each call into a line of text, in the order
 * the calls arrive, so a test can compare what a decoder asked of the pages. The overrides format
 * their arguments with the arg() overloads and pass them to note(), which appends to calls while
 * record is set. Tests then read calls directly or filter it with named(), and use clear() between
 * steps.
 */
#pragma once

// Records every call of every reply interface as one line of text, e.g.
// "matrixRefreshPage(1,1)"; a sync event is recorded as the line the
// connection page shows, "appendStatusLine(Sync Matrix Message.)". Hand it to
// a decoder where a ReplyPages is asked for: it stands for every page.
// Header-only so that the fuzz target and the benchmark can use it too.

#include "link/decode/ReplyPages.h"
#include "pages/ReplyTexts.h"

#include <QStringList>

// Where several bases declare a function with the same signature, the one override here answers
// for them all, and the line does not say through which interface the call came.
class RecordingReplyTargets : public MainReplies,
                              public ConnectionReplies,
                              public SystemReplies,
                              public MatrixReplies,
                              public SignalReplies,
                              public WallReplies,
                              public MultiviewReplies,
                              public OsdReplies,
                              public PeripheralReplies,
                              public AudioReplies,
                              public PreviewReplies,
                              public ModuleReplies
{
public:
    // Being implicit, this lets the recorder be passed straight to a function that takes
    // ReplyPages. Each this converts to the interface pointer at its position, so a new interface
    // needs another base and another entry here. The pointers are good for as long as the recorder
    // lives.
    operator ReplyPages()
    {
        return ReplyPages{this, this, this, this, this, this, this, this, this, this, this, this};
    }

    // When false, calls are accepted but leave no line. The argument texts are still built, as the
    // overrides make them before note() looks at this flag.
    bool record = true;
    // Calls through different interfaces share this list, so their order relative to one another
    // can be checked too. It grows until clear().
    QStringList calls;

    void clear() { calls.clear(); }
    // The calls whose name is `name`.
    QStringList named(const QString &name) const
    {
        QStringList out;
        for (const QString &c : calls) {
            // The bracket makes the whole name count: "systemDevCfgProgress" does not pick up
            // "systemDevCfgProgressInit(0,10)".
            if (c.startsWith(name + QLatin1Char('(')))
                out << c;
        }
        return out;
    }

protected:
    // Text goes in without quotes or escapes, so a comma inside it looks like a separator: the
    // front panel lines "A,B" and "C" give systemFrontPanel(A,B,C).
    static QString arg(const QString &s) { return s; }
    // Flags read as 1 and 0, not true and false.
    static QString arg(bool b) { return QString::number(int(b)); }
    static QString arg(int v) { return QString::number(v); }
    // Printed as a number, not as a character: 0x41 gives 65.
    static QString arg(quint8 v) { return QString::number(v); }
    static QString arg(quint32 v) { return QString::number(v); }
    // The refresh kinds are recorded by their numeric value, so renumbering an enumerator changes
    // the text that tests compare with.
    static QString arg(OsdRefresh v) { return QString::number(int(v)); }
    static QString arg(MultiviewRefresh v) { return QString::number(int(v)); }
    static QString arg(AudioRefresh v) { return QString::number(int(v)); }
    static QString arg(const NetworkModuleConfig &b)
    {
        // The whole block as lower-case hex, two digits a byte with nothing between them: the
        // bytes 0A FF give 0aff.
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b.bytes.data()), int(b.bytes.size())).toHex());
    }
    void note(const char *name, const QStringList &args = {})
    {
        // A call without arguments still gets its brackets, as in "rebuildMatrix()", which named()
        // relies on to find the end of the name.
        if (record)
            calls << QString::fromLatin1(name) + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }

public:
    // The name is repeated as a string in each override, and that string is what named() looks
    // for; renaming a function means changing both.
    void updateOptionalTabs() override { note("updateOptionalTabs"); }
    void sendMultiPanelResolutions() override { note("sendMultiPanelResolutions"); }
    // Four fields of the module are recorded, in this order: name, ip, mac, version.
    void moduleFound(const FoundModule &m) override { note("moduleFound", {arg(m.name), arg(m.ip), arg(m.mac), arg(m.version)}); }
    void moduleConfigRead(const NetworkModuleConfig &block) override { note("moduleConfigRead", {arg(block)}); }
    // Device messages are recorded by their wording, here and in the admin and EDID messages
    // below, so a change in deviceMessageText() changes the recorded line.
    void showDeviceMessage(DeviceMessage message) override { note("showDeviceMessage", {deviceMessageText(message)}); }
    void syncEvent(SyncEvent kind, quint32 port, bool output) override
    {
        // Recorded under the name of the status line, so named("syncEvent") finds nothing; look
        // for "appendStatusLine".
        note("appendStatusLine", {syncLineText(kind, port, output)});
    }
    // Shares its name with the lines of syncEvent(), so the two kinds can be told apart only by
    // their text.
    void audioSyncEvent(AudioSyncLine line) override { note("appendStatusLine", {audioSyncLineText(line)}); }
    void setLinkStatusIcon(bool ok) override { note("setLinkStatusIcon", {arg(ok)}); }
    void clickActiveConnectButton() override { note("clickActiveConnectButton"); }
    // The command is written in decimal: command 0x88 acknowledged gives
    // showNetworkModuleAck(136,1).
    void showNetworkModuleAck(quint8 command, bool ok) override { note("showNetworkModuleAck", {arg(command), arg(ok)}); }
    void systemDeviceIdentified() override { note("systemDeviceIdentified"); }
    void showFirmwareVersion(quint32 port, quint32 kind, const QString &text) override { note("showFirmwareVersion", {arg(port), arg(kind), arg(text)}); }
    void systemShowUartIpConfig(quint8 ipType, const QString &ip, const QString &mask, const QString &gateway) override { note("systemShowUartIpConfig", {arg(ipType), arg(ip), arg(mask), arg(gateway)}); }
    void showUartWriteResult(bool ok) override { note("showUartWriteResult", {arg(ok)}); }
    void systemSerialNumber(const QString &text) override { note("systemSerialNumber", {arg(text)}); }
    void systemDeviceName(const QString &text) override { note("systemDeviceName", {arg(text)}); }
    void systemFrontPanel(const QString &line1, const QString &line2) override { note("systemFrontPanel", {arg(line1), arg(line2)}); }
    void systemBoardAddressStatus(bool busy) override { note("systemBoardAddressStatus", {arg(busy)}); }
    void systemAdminMessage(DeviceMessage message) override { note("systemAdminMessage", {deviceMessageText(message)}); }
    void systemOsdSyncStatus(quint8 mode, bool ok) override { note("systemOsdSyncStatus", {arg(mode), arg(ok)}); }
    void systemDevCfgProgressInit(int min, int max) override { note("systemDevCfgProgressInit", {arg(min), arg(max)}); }
    // The result comes before the index: a success at index 3 gives systemDevCfgProgress(1,3).
    void systemDevCfgProgress(bool ok, quint32 index) override { note("systemDevCfgProgress", {arg(ok), arg(index)}); }
    void systemDevCfgStatus(quint8 status) override { note("systemDevCfgStatus", {arg(status)}); }
    void rebuildMatrix() override { note("rebuildMatrix"); }
    void matrixRefreshPage(bool inputsChanged, bool outputsChanged) override { note("matrixRefreshPage", {arg(inputsChanged), arg(outputsChanged)}); }
    void refreshExpandInputRow(bool relabel) override { note("refreshExpandInputRow", {arg(relabel)}); }
    void requestRouteTable() override { note("requestRouteTable"); }
    // The mode is signed and keeps a minus sign, while the input is unsigned.
    void matrixInEdidMode(quint32 input, int mode) override { note("matrixInEdidMode", {arg(input), arg(mode)}); }
    void matrixEdidMessage(DeviceMessage message) override { note("matrixEdidMessage", {deviceMessageText(message)}); }
    // The length is recorded as passed and is not checked against the hex text.
    void matrixOutEdid(quint32 port, const QString &hexText, quint32 length) override { note("matrixOutEdid", {arg(port), arg(hexText), arg(length)}); }
    void rebuildSignalRows() override { note("rebuildSignalRows"); }
    void readAllPorts() override { note("readAllPorts"); }
    // The direction comes before the port: input 3 gives refreshPortRow(1,3) and output 3 gives
    // refreshPortRow(0,3).
    void refreshPortRow(bool isInput, quint32 port) override { note("refreshPortRow", {arg(isInput), arg(port)}); }
    void refreshBindBoxes() override { note("refreshBindBoxes"); }
    void refreshMuteBox(quint32 port) override { note("refreshMuteBox", {arg(port)}); }
    void refreshFreezeBox(quint32 port) override { note("refreshFreezeBox", {arg(port)}); }
    void refreshBlackBox(quint32 port) override { note("refreshBlackBox", {arg(port)}); }
    void updateOutputMultiviewState(bool isInput, quint32 port) override { note("updateOutputMultiviewState", {arg(isInput), arg(port)}); }
    void signalAllBind() override { note("signalAllBind"); }
    void signalReportOn() override { note("signalReportOn"); }
    void signalIr() override { note("signalIr"); }
    void signalNAdd1Backup() override { note("signalNAdd1Backup"); }
    void signalOutputRotate(quint32 port, quint32 rotation) override { note("signalOutputRotate", {arg(port), arg(rotation)}); }
    // Port, width, height: signalUserResolution(1,1920,1080).
    void signalUserResolution(quint32 port, quint32 width, quint32 height) override { note("signalUserResolution", {arg(port), arg(width), arg(height)}); }
    void signalOutputMode(quint32 port, quint32 mode) override { note("signalOutputMode", {arg(port), arg(mode)}); }
    void fillWallCombos() override { note("fillWallCombos"); }
    void requestTvWall() override { note("requestTvWall"); }
    // Rows come first: two rows of three columns give setWallSize(2,3).
    void setWallSize(quint32 rows, quint32 columns) override { note("setWallSize", {arg(rows), arg(columns)}); }
    void wallUpdateContent() override { note("wallUpdateContent"); }
    void wallRoutesChanged() override { note("wallRoutesChanged"); }
    void resetPage() override { note("resetPage"); }
    // Here the direction comes last, and 1 means output, the reverse of refreshPortRow().
    void osdRefresh(OsdRefresh what, quint32 port, bool output) override { note("osdRefresh", {arg(what), arg(port), arg(output)}); }
    void multiviewRefresh(MultiviewRefresh what, quint32 entry, int window) override { note("multiviewRefresh", {arg(what), arg(entry), arg(window)}); }
    void readAllIoStates() override { note("readAllIoStates"); }
    void peripheralPortCounts() override { note("peripheralPortCounts"); }
    // The mask is written in decimal, not as bits: group 1 with mask 0x0F gives
    // peripheralUpdate(1,15).
    void peripheralUpdate(quint8 group, quint8 mask) override { note("peripheralUpdate", {arg(group), arg(mask)}); }
    void audioReadMatrix() override { note("audioReadMatrix"); }
    void readAllAudio() override { note("readAllAudio"); }
    void syncIn7Source() override { note("syncIn7Source"); }
    // Both numbers are signed and recorded as passed, including values that the given kind of
    // refresh may not use.
    void audioRefresh(AudioRefresh what, int a, int b) override { note("audioRefresh", {arg(what), arg(a), arg(b)}); }
    void fillPreviewSources() override { note("fillPreviewSources"); }
    void requestPreviewSource() override { note("requestPreviewSource"); }
    void showPreviewSource(quint32 source) override { note("showPreviewSource", {arg(source)}); }
};
