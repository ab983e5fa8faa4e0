#pragma once

#include "link/decode/ReplyPages.h"
#include "link/decode/Transfers.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

struct ReplyFrame;

// Where a received frame came from: the switcher link (serial port or TCP
// client, switcher and audio-processor frames) or the network-module UDP link.
enum class ReplyOrigin { Switcher, NetworkModule };

// How long the decoder waits before it gives up on a multi-frame exchange.
struct DecoderTimings
{
    // The device sends the packets of a configuration read back to back; a
    // pause this long means it stopped part-way.
    int configReadIdleMs = 2000;
    // A user-resolution read waits 2000 ms for its answer; a batch that heard
    // nothing this long after its last read or reply is over.
    int multiPanelReadWaitMs = 2500;
};

// What the main window does with a command that got no answer: the pages
// concerned have been told already; it shows `message` (unless None)
// followed by a dump of the frame. `linkDropped`: the connection was closed
// because of it.
struct TimeoutOutcome
{
    DeviceMessage message = DeviceMessage::None;
    bool linkDropped = false;
};

// The name of a reply command for the debug console: "Unknown (0x%02X)" for a
// code the decoder does not take.
QString replyName(quint8 code);

// Turns the frames the switcher sends into changes of the device state tables
// and into calls on the pages (through their reply interfaces, ReplyPages.h). One instance per
// main window, in the GUI thread.
//
// The handlers live in one file per family (identification and
// synchronisation; routing, ports, signal, EDID and configuration; wall,
// multiview and OSD) and are found through one table of {code, name,
// handler}. Every read from a frame goes through a bounded reader over the
// payload the frame really holds; a frame that is too short for what its
// command needs, or names a port or entry beyond its table, changes nothing.
// Besides the device state the decoder remembers only what the device cannot
// be trusted to tell: which action commands are awaiting their answer and
// where its three multi-frame exchanges stand (EDID transfer, configuration
// transfer, multi-panel batch; see Transfers.h).
class ReplyDecoder : public QObject
{
    Q_OBJECT
public:
    explicit ReplyDecoder(const ReplyPages &pages, DecoderTimings timings = {}, QObject *parent = nullptr);
    ~ReplyDecoder() override;

    // Hands the decoder another set of pages (e.g. once they exist).
    void setPages(const ReplyPages &pages);

    // One complete switcher or audio-processor frame, in arrival order.
    void decodeDeviceReply(const QByteArray &frame);
    // One datagram of the network-module link.
    void decodeModuleReply(const QByteArray &datagram);

    // The reply pump passes on every frame a switcher link wrote, in order
    // with the replies (from the receive list), and the main window the ones
    // that got no answer; replies that trigger an action are taken only while
    // their command is outstanding.
    void commandSent(const QByteArray &frame);
    TimeoutOutcome commandTimedOut(const QByteArray &frame);
    // The switcher link went down: nothing outstanding any more.
    void linkDown();

    bool isOutstanding(quint8 command) const;

    using Handler = void (ReplyDecoder::*)(const ReplyFrame &);
    struct Entry
    {
        quint8 code; // a Cmd:: code; its name is switcherCodeName's
        Handler handler;
    };
    // Every reply command the decoder takes, in code order.
    static const Entry kReplies[];
    static const int kReplyCount;

private:
    void decodeAudio(const QByteArray &frame);

    // identification and synchronisation (ReplyDecoderSync.cpp)
    void identification(const ReplyFrame &f);
    void firmwareVersion(const ReplyFrame &f);
    void boardAddress(const ReplyFrame &f);
    void frontPanel(const ReplyFrame &f);
    void serialOrName(const ReplyFrame &f);
    void networkModuleSettings(const ReplyFrame &f);
    void networkModuleWriteAck(const ReplyFrame &f);
    // routing, ports, signal, EDID, configuration (ReplyDecoderSignal.cpp)
    void routeTableReply(const ReplyFrame &f);
    void portInformation(const ReplyFrame &f);
    void inputBinds(const ReplyFrame &f);
    void switches(const ReplyFrame &f);
    void outputMode(quint32 port, quint32 mode);
    void outputMultiviewState(quint32 port);
    void outputModeReply(const ReplyFrame &f);
    void outputModeList(const ReplyFrame &f);
    void userResolution(const ReplyFrame &f);
    void portType(const ReplyFrame &f);
    void portFormat(const ReplyFrame &f);
    void outputRotation(const ReplyFrame &f);
    void inputEdidMode(const ReplyFrame &f);
    void previewSource(const ReplyFrame &f);
    void edidChunk(const ReplyFrame &f);
    void commandFailure(const ReplyFrame &f);
    void deviceConfig(const ReplyFrame &f);
    void peripheral(const ReplyFrame &f);
    // wall, multiview, OSD (ReplyDecoderWall.cpp)
    void wallLayoutReply(const ReplyFrame &f);
    int multiviewEntryFor(quint32 port) const;
    void multiview(const ReplyFrame &f);
    void multiviewWindow(const ReplyFrame &f);
    void multiviewAudio(const ReplyFrame &f);
    void osdText(const ReplyFrame &f);
    void osdAttributes(const ReplyFrame &f);
    void osdLabels(const ReplyFrame &f);

    ReplyPages pages_;
    // Action commands (kActionCommands) written and not yet answered, with
    // the frame as written (the NetworkModuleAddress answer must repeat it).
    QByteArray outstanding_[3];
    EdidTransfer edid_;
    ConfigTransfer config_;
    MultiPanelBatch multiPanel_;
};
