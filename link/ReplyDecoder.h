#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

#include <bitset>

class QTimer;
class ReplyTargets;

// Where a received frame came from: the switcher link (serial port or TCP
// client, switcher and audio-processor frames) or the network-module UDP link.
enum class ReplyOrigin { Switcher, NetworkModule };

// Turns the frames the switcher sends into changes of the device state tables
// and into refresh calls on the pages (through ReplyTargets). One instance per
// main window, in the GUI thread.
//
// Every read from a frame is bounded by the frame's real length; a frame that
// is too short for what its command needs, or names a port or entry beyond
// its table, changes nothing. Besides the device state the decoder remembers
// only what the device cannot be trusted to tell: which action commands are
// awaiting their answer, how far a configuration read has come, and which
// outputs of a multi-panel batch have answered.
class ReplyDecoder : public QObject
{
    Q_OBJECT
public:
    // The device sends the packets of a configuration read back to back; a
    // pause this long means it stopped part-way.
    static constexpr int kConfigReadIdleMs = 2000;
    // A user-resolution read waits 2000 ms for its answer; a batch whose read
    // got none by then is over.
    static constexpr int kMultiPanelReadWaitMs = 2500;

    explicit ReplyDecoder(ReplyTargets &targets, QObject *parent = nullptr);
    ~ReplyDecoder() override;

    // One complete switcher or audio-processor frame, in arrival order.
    void decodeDeviceReply(const QByteArray &frame);

    // The main window passes on every frame a switcher link wrote, in order
    // with the replies (from the receive list), and the ones that got no
    // answer; replies that trigger an action are taken only while their
    // command is outstanding.
    void commandSent(const QByteArray &frame);
    void commandTimedOut(const QByteArray &frame);
    // The switcher link went down: nothing outstanding any more.
    void linkDown();

    bool isOutstanding(quint8 command) const;

    // Test hooks: shorter waits.
    void setConfigReadIdleMs(int ms);
    void setMultiPanelReadWaitMs(int ms);

private:
    struct Frame;

    void decodeAudio(const QByteArray &frame);
    void dispatch(const Frame &f);

    // identification, administration (0x95, 0x96, 0x20, 0x44, 0x47, 0x9A, 0x9B)
    void identification(const Frame &f);
    void firmwareVersion(const Frame &f);
    void boardAddress(const Frame &f);
    void frontPanel(const Frame &f);
    void serialOrName(const Frame &f);
    void networkModuleSettings(const Frame &f);
    void networkModuleWriteAck(const Frame &f);
    // routing, ports, signal, EDID, configuration (0x11 .. 0xFF)
    void routeTableReply(const Frame &f);
    void portInformation(const Frame &f);
    void inputBinds(const Frame &f);
    void switches(const Frame &f);
    void outputMode(quint32 port, quint32 mode);
    void outputModeReply(const Frame &f);
    void outputModeList(const Frame &f);
    void userResolution(const Frame &f);
    void portType(const Frame &f);
    void portFormat(const Frame &f);
    void outputRotation(const Frame &f);
    void inputEdidMode(const Frame &f);
    void previewSource(const Frame &f);
    void edidChunk(const Frame &f);
    void commandFailure(const Frame &f);
    void deviceConfig(const Frame &f);
    void peripheral(const Frame &f);
    // wall, multiview, OSD (0x93, 0x9C .. 0xA2, 0x88 .. 0x8A)
    void wallLayoutReply(const Frame &f);
    int multiviewEntryFor(quint32 port) const;
    void multiview(const Frame &f);
    void multiviewWindow(const Frame &f);
    void multiviewAudio(const Frame &f);
    void osdText(const Frame &f);
    void osdAttributes(const Frame &f);
    void osdLabels(const Frame &f);

    void failConfigTransfer();
    void endMultiPanelBatch();
    void configReadIdle();
    void multiPanelReadLate();

    ReplyTargets &targets_;
    // Action commands (0x20, 0x8A, 0x9B) written and not yet answered, with
    // the frame as written (the 0x9B answer must repeat it).
    QByteArray outstanding_[3];
    bool configTransferStarted_ = false;
    QTimer *configIdleTimer_ = nullptr;
    std::bitset<160> multiPanelCounted_;
    QTimer *multiPanelTimer_ = nullptr;
};

// The single entry the main window calls for every frame it takes off a
// receive list. Switcher frames go to the decoder registered for that window
// (none registered: they are dropped); network-module datagrams go to the
// network-module decoding.
void decodeReceivedFrame(QObject *window, ReplyOrigin origin, const QByteArray &frame);
// Registers (or, with nullptr, removes) the decoder of a main window.
void registerReplyDecoder(QObject *window, ReplyDecoder *decoder);
ReplyDecoder *replyDecoderFor(QObject *window);
