#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <bitset>

struct ReplyPages;
struct ReplyFrame;

// The three exchanges that span several frames. Each is told of the frames
// written for it (onSent), of its replies (onReply), of a command of its own
// that got no answer (onTimeout) and of the link going down (onLinkDown). Their
// progress lives in the device-state records (edidTransfer, multiPanelBatch,
// deviceState.deviceConfig*), which the pages that start them fill in.

// EDID read (output side, 16-byte chunks into edidReadBuffer) and write
// (input side, chunks of edidBuffer): each acknowledged chunk asks for the next.
// The EDID dialog starts it by setting the busy flag; nothing sent needs
// watching, so it has no onSent.
class EdidTransfer
{
public:
    explicit EdidTransfer(const ReplyPages &pages) : pages_(pages) {}

    void onReply(const ReplyFrame &f);   // Cmd::EdidChunk
    void onFailure(const ReplyFrame &f); // Cmd::CommandFailure naming Cmd::EdidChunk
    void onTimeout(const QByteArray &frame);
    // Both directions end (a frame too short to say which timed out, or the
    // link went down).
    void onLinkDown();

private:
    const ReplyPages &pages_; // the decoder's
};

// Configuration read (packets into deviceState.deviceConfigBuffer) and
// import (acknowledgements of the packets written).
class ConfigTransfer
{
public:
    ConfigTransfer(const ReplyPages &pages, int idleMs);

    void onSent(const QByteArray &frame);
    void onReply(const ReplyFrame &f); // Cmd::DeviceConfig
    // A packet of the transfer got no answer; true when the link must be
    // dropped (a lost import packet spoils the whole import).
    bool onTimeout(const QByteArray &frame);
    void onLinkDown();

private:
    void fail();
    void readIdle();

    const ReplyPages &pages_; // the decoder's
    bool started_ = false;
    QTimer idleTimer_;
};

// User-resolution reads of the outputs listed in multiPanelOutputs: when each
// has answered once, the wall page sends the resolutions on. A batch that
// hears nothing for the wait after its last read or counted reply is over.
class MultiPanelBatch
{
public:
    MultiPanelBatch(const ReplyPages &pages, int waitMs);

    void onSent(const QByteArray &frame);
    void onReply(quint32 port, quint32 width, quint32 height); // Cmd::OutputResolution, output side
    void onTimeout();
    void onLinkDown();

private:
    void end();

    const ReplyPages &pages_; // the decoder's
    std::bitset<160> counted_;
    QTimer waitTimer_;
};
