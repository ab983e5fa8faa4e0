#pragma once
// SimSwitcher: a simulated matrix switcher for tests and benchmarks.
//
// It serves the switcher's framed byte protocol (7B 7B CMD LEN payload SUM
// 7D 7D) and the attached audio processor's frames (B3 ...) over
//   - TCP: listenTcp(port) on 127.0.0.1 (port 0 picks a free one, tcpPort()
//     tells which), any number of clients, each answered on its own socket;
//   - a pseudo-terminal: openPty() creates a raw pty pair and ptyPath() gives
//     the slave's /dev/pts/N path to open as the serial port. The simulator
//     holds the slave open itself, so the program may open and close it freely.
//
// Every unit cut from the incoming stream is recorded (records()), with the
// clock time of its arrival (nowNs() is the same clock, QElapsedTimer ns) and
// whether its checksum was valid. A switcher frame with a wrong checksum is
// recorded and not answered; 0x99 is not taken as a valid checksum unless
// setAcceptWildcardChecksum(true). Bytes outside any frame are recorded as
// Noise records.
//
// The device model (SimDeviceModel) answers every command the program sends
// and applies writes: a switch changes the route table and is answered with
// the 0x11 route table, a read is answered with the model's values, a write
// that the program awaits is acknowledged by an echo of the written values.
// Writes the program does not wait for (scene save, wall writes 0x8F..0x93,
// the multi-panel list 0x40, name/serial/front-panel writes, OSD writes to
// port 255, peripheral serial data, factory reset) are applied silently; a
// factory reset changes what SimDeviceModel::factoryReset() says.
// Ports keep the board kind the model gives them (setBoardKinds): an
// analogue input type on an input of kind 4 or 5 moves its audio source to
// L/R, a new output type on an output of kind 7 or 8 starts at format 0, and
// an output mode written to the first output of a group of a multiview board
// (kind 1, 4 or 9) sets or clears the multiview flag of its four outputs.
// A scene recall is answered with the route table. Audio-processor frames are
// answered only while the model lists an audio card (model.audioCardIn7Feed).
// Unknown commands are recorded and not answered. Port commands are answered
// for any port byte (the port records cover 0..255), except EDID chunks
// beyond the port counts or off a 16-byte boundary, which get the 0xFF
// failure answer (port, 0xB8, 0 write / 1 read). Like every frame, a wall answer
// of more than 31 cells carries only the low 8 bits of its length in LEN.
// Incoming long-payload frames (0x40, 0x93, 0x94) whose LEN holds only the
// low 8 bits are still cut whole (see SimFrameSplitter).
//
// Behaviours (per command key, or the default for all): answer normally,
// stay silent, delay, split an answer into single bytes with a gap, coalesce
// several answers into one write, answer with a wrong or a 0x99 checksum.
// dropAfterFrames(n) closes the link when the n-th frame from now arrives.
// The answers of one link leave in order: a delayed answer holds back the
// answers after it, as a device working through its commands one by one.
// A 0x35 read is answered with every packet of the block, each a separate
// answer (so coalesce and split apply to them too).
//
// Thread use: create it in the thread that will run it (or moveToThread and
// call the link functions there); the link functions and sendRaw/sendFrame
// must run in that thread. The model, record and behaviour accessors lock and
// may be called from any thread. SimPeerThread<SimSwitcher> (SimPeerThread.h)
// runs one in a thread of its own for tests whose own thread blocks.
//
// Example:
//     SimSwitcher sim(SimDeviceModel::make(20, 40));
//     sim.listenTcp();                          // 127.0.0.1:sim.tcpPort()
//     sim.setBehaviour(0x12, SimBehaviour::silentReply());
//     ... connect the program ...
//     QTRY_COMPARE(sim.frames().size(), 1);
//     QCOMPARE(sim.frames().at(0).bytes, QByteArray::fromHex("7b7b9503000000887d7d"));

#include "SimDeviceModel.h"
#include "SimFrames.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QSocketNotifier;
class QTimer;

namespace sim {

enum class SimLink { Tcp, Pty };

// One recorded unit of the incoming stream (see SimFrame for the fields).
struct SimRecord : SimFrame {
    int connection = -1;     // connection number (TCP clients count from 1; the pty keeps one number)
    SimLink link = SimLink::Tcp;
    bool answered = false;   // the simulator produced an answer for it (before behaviours)
};

struct SimBehaviour {
    enum class Checksum { Correct, Wrong, Wildcard99 };
    bool silent = false;       // record, apply writes, answer nothing
    int delayMs = 0;           // wait before the answer is written
    bool splitBytes = false;   // write the answer one byte per write...
    int splitGapMs = 2;        // ...with this pause between the bytes
    int coalesce = 0;          // >= 2: hold answers until this many are ready, then one write
    int coalesceFlushMs = 300; // ...or until this long after the first one held
    Checksum checksum = Checksum::Correct;  // switcher answers only

    static SimBehaviour normal() { return {}; }
    static SimBehaviour silentReply() { SimBehaviour b; b.silent = true; return b; }
    static SimBehaviour delayed(int ms) { SimBehaviour b; b.delayMs = ms; return b; }
    static SimBehaviour split(int gapMs = 2) { SimBehaviour b; b.splitBytes = true; b.splitGapMs = gapMs; return b; }
    static SimBehaviour coalesced(int count, int flushMs = 300) { SimBehaviour b; b.coalesce = count; b.coalesceFlushMs = flushMs; return b; }
};

class SimSwitcher : public QObject {
    Q_OBJECT
public:
    explicit SimSwitcher(const SimDeviceModel &model = SimDeviceModel::make(16, 16), QObject *parent = nullptr);
    ~SimSwitcher() override;

    // --- links (call in the owning thread) ---
    bool listenTcp(quint16 port = 0, const QHostAddress &host = QHostAddress::LocalHost);
    quint16 tcpPort() const;
    bool openPty();
    QString ptyPath() const;        // empty when no pty is open
    void closePty();
    void closeTcpClients();         // drops every TCP client (the listener stays)
    void stopListening();
    int connectionCount() const;    // open TCP clients + the pty

    // --- device model (any thread) ---
    SimDeviceModel model() const;
    void setModel(const SimDeviceModel &model);
    void editModel(const std::function<void(SimDeviceModel &)> &edit);

    // --- record (any thread) ---
    QVector<SimRecord> records() const;   // everything, noise included
    QVector<SimRecord> frames() const;    // switcher and audio frames only
    QVector<SimRecord> framesWithCommand(quint8 cmd) const;  // switcher frames of one command
    void clearRecords();
    qint64 nowNs() const;                 // the clock of the record's times

    // --- behaviours (any thread) ---
    // Key: a switcher command code (0x00..0xFF), or audioKey(class) for
    // audio-processor frames of that class.
    static constexpr int audioKey(quint8 cls) { return 0x100 | cls; }
    void setDefaultBehaviour(const SimBehaviour &b);
    void setBehaviour(int key, const SimBehaviour &b);
    void clearBehaviours();               // back to answering normally
    void dropAfterFrames(int n);          // one-shot: the n-th frame from now closes its link unanswered; 0 cancels
    void setAcceptWildcardChecksum(bool accept);

    // --- unsolicited output (owning thread); connection -1: every open link ---
    void sendRaw(const QByteArray &bytes, int connection = -1);
    void sendFrame(quint8 cmd, const QByteArray &payload, int connection = -1);

    // What the model answers to one frame (applies it as a write would).
    // Exposed so tests can check answers without a link.
    QVector<QByteArray> answer(const SimFrame &frame);

signals:
    void frameReceived(const sim::SimRecord &record);
    void connectionOpened(int connection);
    void connectionClosed(int connection);
    void bytesWritten(int connection, const QByteArray &bytes);

private:
    struct OutItem { QByteArray bytes; qint64 readyNs; };
    struct Conn {
        int id = 0;
        SimLink link = SimLink::Tcp;
        QTcpSocket *socket = nullptr;
        int masterFd = -1, slaveFd = -1;
        QString ptyPath;
        QSocketNotifier *readNotifier = nullptr, *writeNotifier = nullptr;
        QByteArray ptyPending;
        SimFrameSplitter splitter;
        QTimer *settleTimer = nullptr, *outTimer = nullptr, *coalesceTimer = nullptr;
        QVector<OutItem> out;
        qint64 tailNs = 0;
        QByteArray coalesced;
        int coalescedCount = 0;
        SimBehaviour coalesceBehaviour;
        bool closing = false;
    };

    Conn *conn(int id);
    Conn *addConn(SimLink link);
    void closeConn(int id);
    void onBytes(int id, const QByteArray &chunk);
    void handleUnits(int id, const QVector<SimFrame> &units);
    void readPty(int id);
    void writeLink(Conn *c, const QByteArray &bytes);
    void flushPty(Conn *c);
    void queueAnswer(Conn *c, QByteArray bytes, const SimBehaviour &b, bool isSwitcher);
    void enqueueOut(Conn *c, const QByteArray &bytes, const SimBehaviour &b);
    void pumpOut(int id);
    void flushCoalesced(int id);
    SimBehaviour behaviourFor(int key) const;

    QVector<QByteArray> answerSwitcher(const SimFrame &f);
    QVector<QByteArray> answerAudio(const SimFrame &f);

    mutable QMutex mutex_;
    SimDeviceModel model_;
    QVector<SimRecord> records_;
    SimBehaviour default_;
    QMap<int, SimBehaviour> behaviours_;
    int dropAfter_ = 0;
    bool acceptWildcard_ = false;

    QElapsedTimer clock_;
    QTcpServer *server_ = nullptr;
    std::map<int, std::unique_ptr<Conn>> conns_;
    int nextId_ = 1;
    int ptyId_ = 0;
};

}  // namespace sim

Q_DECLARE_METATYPE(sim::SimRecord)
