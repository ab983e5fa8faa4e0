/*
 * Simulates a matrix switcher that programs reach over TCP or a pseudo-terminal, answering framed
 * commands from a model held in memory. Bytes from either link enter at onBytes, are cut into
 * frames by the connection's splitter, and handleUnits records each frame and gets its replies
 * from answer(). Replies then pass through queueAnswer, enqueueOut, pumpOut and writeLink, which
 * add the delays, splits and merges a test has asked for. The model, the records and the
 * behaviours are guarded by mutex_, while the connection table is used without a lock by the
 * thread that runs the object. Signals can lead to a connection being closed in the middle of a
 * step, so the code passes ids around and looks the connection up again afterwards.
 */
#include "SimSwitcher.h"

#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// The port tables are kept at least this long, so a payload byte can index them without a range
// check.
constexpr int kPortSlots = 256;   // any port byte addresses a record
constexpr int kOsdTextMax = 800;  // text bytes an OSD port holds
constexpr int kEdidBytes = 256;
constexpr int kConfigPacket = 240;
// Used by onBytes for the settle timer, which restarts with every new chunk.
constexpr int kSettleMs = 60;     // give up on a longer cut of a long-payload frame

// An index outside the payload reads as 0, so a short command acts as if it were filled up with
// zeros. The command handlers rely on this instead of checking lengths first.
quint8 u8At(const QByteArray &b, int i) { return i >= 0 && i < b.size() ? quint8(b.at(i)) : 0; }
// High byte first: 01 2C gives 300. le16At would read the same two bytes as 0x2C01.
quint16 be16At(const QByteArray &b, int i) { return quint16(u8At(b, i) << 8 | u8At(b, i + 1)); }
quint16 le16At(const QByteArray &b, int i) { return quint16(u8At(b, i) | u8At(b, i + 1) << 8); }
void putBe16(QByteArray &b, quint16 v) { b.append(char(v >> 8)).append(char(v & 0xFF)); }
void putLe16(QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }

// Takes ints so that callers can mix literals and quint8 members in one list; values are cut to
// their low eight bits.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v & 0xFF));
    return b;
}

// Fixed-size field: the text cut or padded with zeros.
QByteArray field(const QByteArray &text, int size)
{
    // Cutting first keeps the padding length below from going negative. Text that fills the field
    // exactly gets no closing zero, which cText allows for.
    QByteArray f = text.left(size);
    f.append(QByteArray(size - f.size(), '\0'));
    return f;
}

// Text of a zero-padded field, up to its first zero byte.
QByteArray cText(const QByteArray &f)
{
    const int z = f.indexOf('\0');
    return z < 0 ? f : f.left(z);
}

// Builds a repeatable 256-byte EDID whose filler depends on the output number, so the data of two
// outputs can be told apart. The second 128 bytes stay zero.
QByteArray defaultEdid(int output)
{
    QByteArray e(kEdidBytes, '\0');
    const char header[8] = {0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0};
    for (int i = 0; i < 8; ++i)
        e[i] = header[i];
    // For output 3, byte 8 becomes 8 * 7 + 3 = 59.
    for (int i = 8; i < 127; ++i)
        e[i] = char((i * 7 + output) & 0xFF);
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += quint8(e.at(i));
    // Makes the first 128 bytes add up to 0 modulo 256, as EDID requires. A sum ending in 0x30
    // gives 0xD0; the outer mask turns 256 into 0 when the sum is already a multiple.
    e[127] = char((256 - (sum & 0xFF)) & 0xFF);
    return e;
}

// Brings any int into 0..255: 300 becomes 255 and -1 becomes 0.
int clampPort(int p) { return std::min(std::max(p, 0), kPortSlots - 1); }

}  // namespace

// ---------------------------------------------------------------- model ---

SimDeviceModel SimDeviceModel::make(int inputs, int outputs)
{
    // The tables get the full 256 slots whatever the port counts are; inputs and outputs only
    // limit what is reported or addressed as a whole.
    SimDeviceModel m;
    m.inputs = inputs;
    m.outputs = outputs;
    m.maxInputs = inputs;
    m.maxOutputs = outputs;
    m.routes.resize(kPortSlots);
    // Inputs repeat over the outputs: with 4 inputs, output 5 starts on input 1. The test for
    // inputs > 0 avoids a division by zero.
    for (int o = 0; o < kPortSlots; ++o)
        m.routes[o] = quint8(inputs > 0 ? o % inputs : 0);
    m.scenes.resize(kPortSlots);
    m.inputPorts.resize(kPortSlots);
    m.outputPorts.resize(kPortSlots);
    for (int o = 0; o < kPortSlots; ++o)
        m.outputPorts[o].edid = defaultEdid(o);
    m.osdOutputs.resize(kPortSlots);
    m.osdInputs.resize(kPortSlots);
    SimWallEntry cell;
    m.wallCells = {cell};
    // 1000 bytes do not divide evenly into 240-byte packets, so a 0x35 read gives four full
    // packets and a last one of 40 bytes.
    m.configBlock.resize(1000);
    for (int i = 0; i < m.configBlock.size(); ++i)
        m.configBlock[i] = char((i * 13 + 5) & 0xFF);
    return m;
}

// Marks up to four outputs in a row as multiview outputs and files one card under the first of
// them. Near the end of the table fewer are marked: starting at 254 it is two. A card already
// stored under that output is replaced.
void SimDeviceModel::addMultiviewCard(int firstOutput)
{
    const int p = clampPort(firstOutput);
    // A model that was not built by make() may still have a short table here.
    if (outputPorts.size() < kPortSlots)
        outputPorts.resize(kPortSlots);
    for (int i = 0; i < 4 && p + i < kPortSlots; ++i) {
        outputPorts[p + i].boardKind = 1;
        outputPorts[p + i].outputType = 1;
        outputPorts[p + i].flags |= 0x02;
        outputPorts[p + i].mode = 1;
    }
    SimMultiviewCard card;
    // Places the windows in a 2 x 2 grid: window 3 gets x = 960 and y = 540. Sizes and the other
    // window fields keep the defaults of the struct.
    for (int w = 0; w < 4; ++w) {
        card.windows[w].id = quint8(w);
        card.windows[w].x = quint16((w % 2) * 960);
        card.windows[w].y = quint16((w / 2) * 540);
    }
    multiview[p] = card;
}

// Sets kinds from port 0 upwards. A short list leaves the remaining ports as they are, and entries
// beyond the port tables are ignored.
void SimDeviceModel::setBoardKinds(const QVector<quint8> &inputKinds, const QVector<quint8> &outputKinds)
{
    for (int i = 0; i < inputKinds.size() && i < inputPorts.size(); ++i)
        inputPorts[i].boardKind = inputKinds.at(i);
    for (int o = 0; o < outputKinds.size() && o < outputPorts.size(); ++o)
        outputPorts[o].boardKind = outputKinds.at(o);
}

// Puts routes, port settings, the global switches and the wall back to their starting values.
// Scenes, names, OSD contents, multiview cards and audio settings are not touched.
void SimDeviceModel::factoryReset()
{
    routes.resize(kPortSlots);
    for (int o = 0; o < kPortSlots; ++o)
        routes[o] = quint8(inputs > 0 ? o % inputs : 0);
    // Builds a new port and carries over the fields that describe the hardware, the mode and the
    // EDID. A field added to SimOutputPort is therefore reset unless it is copied here too.
    for (SimOutputPort &out : outputPorts) {
        SimOutputPort fresh;
        fresh.boardKind = out.boardKind;
        fresh.flags = out.flags;
        fresh.outputType = out.outputType;
        fresh.mode = out.mode;
        fresh.edid = out.edid;
        out = fresh;
    }
    // Inputs work the other way round: just the two fields named here are reset and the rest
    // survive.
    for (SimInputPort &in : inputPorts) {
        in.bind = false;
        in.edidMode = 0;
    }
    allBind = report = ir = nPlus1 = 0;
    wallRows = factoryWallRows;
    wallColumns = factoryWallColumns;
    wallCells = factoryWallCells;
}

// ------------------------------------------------------------ lifecycle ---

// Commands may address any port byte: keep every table addressable.
static void makeAddressable(SimDeviceModel &m)
{
    // Tables are only grown, so a model with longer ones keeps them. This has to run whenever
    // model_ is replaced, because answerSwitcher indexes with unchecked payload bytes.
    if (m.routes.size() < kPortSlots) m.routes.resize(kPortSlots);
    if (m.scenes.size() < kPortSlots) m.scenes.resize(kPortSlots);
    if (m.inputPorts.size() < kPortSlots) m.inputPorts.resize(kPortSlots);
    if (m.outputPorts.size() < kPortSlots) m.outputPorts.resize(kPortSlots);
    if (m.osdOutputs.size() < kPortSlots) m.osdOutputs.resize(kPortSlots);
    if (m.osdInputs.size() < kPortSlots) m.osdInputs.resize(kPortSlots);
    // Matches the n >= 16 test in answerAudio.
    if (m.audioPresets.size() < 16) m.audioPresets.resize(16);
}

SimSwitcher::SimSwitcher(const SimDeviceModel &model, QObject *parent)
    : QObject(parent), model_(model)
{
    // Needed for frameReceived to carry a SimRecord over a queued connection to another thread.
    qRegisterMetaType<sim::SimRecord>("sim::SimRecord");
    makeAddressable(model_);
    // Times from nowNs() count from here, including arrival times and the send times in the output
    // queues.
    clock_.start();
}

SimSwitcher::~SimSwitcher()
{
    // The ids are copied first because closeConn emits a signal whose handlers may change the
    // table during the loop. The records themselves are freed along with conns_.
    std::vector<int> ids;
    for (auto &kv : conns_)
        ids.push_back(kv.first);
    for (int id : ids)
        closeConn(id);
}

// Calling this while already listening returns true and keeps the current port and address. After
// stopListening() the same server object listens again.
bool SimSwitcher::listenTcp(quint16 port, const QHostAddress &host)
{
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this]() {
            // One newConnection signal can stand for several waiting clients, so the queue is
            // emptied.
            while (QTcpSocket *s = server_->nextPendingConnection()) {
                Conn *c = addConn(SimLink::Tcp);
                c->socket = s;
                // A pending socket belongs to the server object; taking it over ties its lifetime
                // to the switcher instead.
                s->setParent(this);
                // Turns off Nagle's algorithm, which could hold back small answers and join the
                // single bytes of a split one.
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // The handlers capture the id and not the pointer, since the record may be gone by
                // the time they run.
                const int id = c->id;
                connect(s, &QTcpSocket::readyRead, this, [this, id]() {
                    Conn *cc = conn(id);
                    if (cc && !cc->closing)
                        onBytes(id, cc->socket->readAll());
                });
                connect(s, &QTcpSocket::disconnected, this, [this, id]() { closeConn(id); });
                emit connectionOpened(id);
                // Bytes that came in before readyRead was connected caused no call of the handler
                // above, so they are fetched here.
                if (s->bytesAvailable() > 0)
                    onBytes(id, s->readAll());
            }
        });
    }
    if (server_->isListening())
        return true;
    return server_->listen(host, port);
}

// Asks the server for the real port, which matters when listening was started with port 0 and the
// system chose one.
quint16 SimSwitcher::tcpPort() const { return server_ && server_->isListening() ? server_->serverPort() : 0; }

// Closes just the listener; clients that are already connected stay.
void SimSwitcher::stopListening()
{
    if (server_)
        server_->close();
}

// Opens one pseudo-terminal and registers it as a connection like a TCP client. While it is open,
// another call succeeds and keeps the same path.
bool SimSwitcher::openPty()
{
    if (ptyId_ && conn(ptyId_))
        return true;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    // Until addConn below, no object owns the descriptor, so each failing branch closes it by
    // hand.
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return false;
    }
    const char *name = ptsname(master);
    if (!name) {
        ::close(master);
        return false;
    }
    // Copied at once because ptsname() returns a static buffer that a later call may overwrite.
    const QString path = QString::fromLocal8Bit(name);
    // Holding the slave open keeps the master readable (no EIO/hang-up) while
    // the program opens and closes the port.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // Raw mode switches off echo, line buffering and newline translation, any of which would alter
    // the binary frames. If it cannot be set, the port is used as it is.
    termios tio{};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }
    // readPty and flushPty loop until the descriptor has nothing more to give or take; on a
    // blocking one they would stall the thread.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    Conn *c = addConn(SimLink::Pty);
    c->masterFd = master;
    c->slaveFd = slave;
    c->ptyPath = path;
    ptyId_ = c->id;
    const int id = c->id;
    c->readNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(c->readNotifier, &QSocketNotifier::activated, this, [this, id]() { readPty(id); });
    c->writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    // An idle master is nearly always writable, so an enabled notifier would fire without pause.
    // flushPty enables it while bytes are left over.
    c->writeNotifier->setEnabled(false);
    connect(c->writeNotifier, &QSocketNotifier::activated, this, [this, id]() {
        if (Conn *cc = conn(id))
            flushPty(cc);
    });
    emit connectionOpened(id);
    return true;
}

QString SimSwitcher::ptyPath() const
{
    auto it = conns_.find(ptyId_);
    return it == conns_.end() ? QString() : it->second->ptyPath;
}

void SimSwitcher::closePty()
{
    if (ptyId_)
        closeConn(ptyId_);
}

// The listener keeps running, so clients can connect again at once, which lets a caller play a
// broken link.
void SimSwitcher::closeTcpClients()
{
    std::vector<int> ids;
    for (auto &kv : conns_)
        if (kv.second->link == SimLink::Tcp)
            ids.push_back(kv.first);
    for (int id : ids)
        closeConn(id);
}

// Closed connections stay in the table until the event loop runs and are left out of the count.
int SimSwitcher::connectionCount() const
{
    int n = 0;
    for (auto &kv : conns_)
        if (!kv.second->closing)
            ++n;
    return n;
}

// Gives null for an id that has been erased, but still returns a record that is closing. Callers
// that go on to use the link test closing as well.
SimSwitcher::Conn *SimSwitcher::conn(int id)
{
    auto it = conns_.find(id);
    return it == conns_.end() ? nullptr : it->second.get();
}

// Creates the record and its three single-shot timers: one ends the wait for a cut frame, one
// releases delayed output, one sends merged answers. The caller fills in the socket or the
// descriptors.
SimSwitcher::Conn *SimSwitcher::addConn(SimLink link)
{
    auto c = std::make_unique<Conn>();
    c->id = nextId_++;
    c->link = link;
    const int id = c->id;
    c->settleTimer = new QTimer(this);
    c->settleTimer->setSingleShot(true);
    connect(c->settleTimer, &QTimer::timeout, this, [this, id]() {
        Conn *cc = conn(id);
        if (cc && !cc->closing)
            handleUnits(id, cc->splitter.settle(nowNs()));
    });
    c->outTimer = new QTimer(this);
    c->outTimer->setSingleShot(true);
    // Delays and gaps are set in milliseconds; Qt's default coarse timers may miss the requested
    // time by several percent.
    c->outTimer->setTimerType(Qt::PreciseTimer);
    connect(c->outTimer, &QTimer::timeout, this, [this, id]() { pumpOut(id); });
    c->coalesceTimer = new QTimer(this);
    c->coalesceTimer->setSingleShot(true);
    connect(c->coalesceTimer, &QTimer::timeout, this, [this, id]() { flushCoalesced(id); });
    Conn *raw = c.get();
    // Moving the unique_ptr into the table does not move the object, so the raw pointer stays
    // valid until the erase.
    conns_[id] = std::move(c);
    return raw;
}

// Tears a connection down in two stages: links and timers are shut now, the record is erased from
// the event loop. A second call for the same id returns at the first test.
void SimSwitcher::closeConn(int id)
{
    auto it = conns_.find(id);
    if (it == conns_.end() || it->second->closing)
        return;
    Conn *c = it->second.get();
    c->closing = true;
    c->settleTimer->stop();
    c->outTimer->stop();
    c->coalesceTimer->stop();
    if (c->socket) {
        // Must come before abort(), which emits disconnected and would lead straight back into
        // this function.
        c->socket->disconnect(this);
        c->socket->abort();
        // Deferred deletion, because this may be running inside a signal of that same socket.
        c->socket->deleteLater();
        c->socket = nullptr;
    }
    // The notifiers are disabled before the descriptors are closed; the system may hand the same
    // number out again, and they would then watch a stranger's file.
    if (c->readNotifier) {
        c->readNotifier->setEnabled(false);
        c->readNotifier->deleteLater();
    }
    if (c->writeNotifier) {
        c->writeNotifier->setEnabled(false);
        c->writeNotifier->deleteLater();
    }
    if (c->masterFd >= 0)
        ::close(c->masterFd);
    if (c->slaveFd >= 0)
        ::close(c->slaveFd);
    // A masterFd of -1 is what stops flushPty and writeLink from using the link.
    c->masterFd = c->slaveFd = -1;
    // Lets the next openPty() create a new terminal.
    if (id == ptyId_)
        ptyId_ = 0;
    c->settleTimer->deleteLater();
    c->outTimer->deleteLater();
    c->coalesceTimer->deleteLater();
    // The record may still be on the stack of a handler: erase it later.
    QTimer::singleShot(0, this, [this, id]() { conns_.erase(id); });
    emit connectionClosed(id);
}

// -------------------------------------------------------------- reading ---

void SimSwitcher::readPty(int id)
{
    // Gathers what is waiting on the master into one chunk, so that bytes which are ready together
    // reach the splitter together.
    Conn *c = conn(id);
    if (!c || c->closing)
        return;
    QByteArray chunk;
    char buf[4096];
    for (;;) {
        // The loop normally ends with n < 0 because the non-blocking descriptor is empty. End of
        // file and other errors end it as well, and what was read so far is still used.
        const ssize_t n = ::read(c->masterFd, buf, sizeof buf);
        if (n > 0) {
            chunk.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (!chunk.isEmpty())
        onBytes(id, chunk);
}

// Common entry for both links. The splitter keeps an incomplete frame between calls, so a chunk
// may hold part of a frame or several of them.
void SimSwitcher::onBytes(int id, const QByteArray &chunk)
{
    Conn *c = conn(id);
    if (!c || c->closing)
        return;
    // New bytes may complete the frame being waited for, so the old deadline must not fire.
    c->settleTimer->stop();
    handleUnits(id, c->splitter.feed(chunk, nowNs()));
    // Handling the frames may have closed the connection, so the earlier pointer is not used again
    // without a check.
    c = conn(id);
    if (c && !c->closing && c->splitter.waitingOnLongCut())
        c->settleTimer->start(kSettleMs);
}

// Takes each unit through the same steps: decide, answer, record, signal, send. Units left over
// after the connection closes are neither recorded nor answered.
void SimSwitcher::handleUnits(int id, const QVector<SimFrame> &units)
{
    for (const SimFrame &u : units) {
        Conn *c = conn(id);
        if (!c || c->closing)
            return;
        SimRecord rec;
        // Copies the frame into the SimFrame part of the record; the connection, link and answered
        // fields are filled in separately.
        static_cast<SimFrame &>(rec) = u;
        rec.connection = id;
        rec.link = c->link;

        bool drop = false;
        SimBehaviour b;
        bool acceptable = false;
        {
            // Settings may be changed from other threads, so they are read under the lock. It is
            // released before answer(), which takes the same mutex itself.
            QMutexLocker lock(&mutex_);
            // With dropAfterFrames(3), two frames are handled normally and the third is recorded,
            // left unanswered and followed by a close. Noise does not count, and the counter then
            // stays at 0, which means off.
            if (u.kind != SimFrame::Noise && dropAfter_ > 0 && --dropAfter_ == 0)
                drop = true;
            // Audio frames are accepted here without a look at a checksum. Switcher frames need a
            // valid one, or the wildcard while that is allowed.
            acceptable = u.kind == SimFrame::Audio
                    || (u.kind == SimFrame::Switcher && (u.checksumValid || (acceptWildcard_ && u.wildcardChecksum)));
            // This copy of the behaviour serves all answers to the frame, even if a frameReceived
            // handler changes the settings. Audio commands use audioKey() to get their lookup key.
            b = behaviourFor(u.kind == SimFrame::Audio ? audioKey(u.command) : u.command);
        }
        QVector<QByteArray> answers;
        if (!drop && acceptable)
            answers = answer(u);
        // Says that the model produced an answer. It stays true when a silent behaviour later
        // holds that answer back.
        rec.answered = !answers.isEmpty();
        {
            // The record is stored before anything is sent, so a client that has its answer can
            // already find the frame in records().
            QMutexLocker lock(&mutex_);
            records_.append(rec);
        }
        emit frameReceived(rec);
        if (drop) {
            closeConn(id);
            return;
        }
        // A slot on frameReceived may have closed the connection.
        c = conn(id);
        if (!c || c->closing)
            return;
        for (const QByteArray &a : answers)
            queueAnswer(c, a, b, u.kind == SimFrame::Switcher);
    }
}

// -------------------------------------------------------------- writing ---

SimBehaviour SimSwitcher::behaviourFor(int key) const
{
    // The caller must hold mutex_. A behaviour set for the key replaces the default as a whole;
    // the two are not merged field by field.
    auto it = behaviours_.find(key);
    return it == behaviours_.end() ? default_ : it.value();
}

// Applies the behaviour to one answer: suppress it, falsify its checksum, or hold it for merging.
// The bytes come by value because they may be changed.
void SimSwitcher::queueAnswer(Conn *c, QByteArray bytes, const SimBehaviour &b, bool isSwitcher)
{
    if (b.silent)
        return;
    // The checksum is the third byte from the end, index 4 in a 7-byte frame. Audio answers pass
    // unchanged.
    if (isSwitcher && bytes.size() >= 7 && b.checksum != SimBehaviour::Checksum::Correct) {
        const int pos = bytes.size() - 3;
        // 0x99 imitates the wildcard checksum. The other mode flips bits with a non-zero mask, so
        // the result is sure to differ from the right value.
        if (b.checksum == SimBehaviour::Checksum::Wildcard99)
            bytes[pos] = char(0x99);
        else
            bytes[pos] = char(quint8(bytes.at(pos)) ^ 0x5A);
    }
    // Values below 2 send answers one by one. With 3, two answers are held and the third sends
    // them joined as one chunk.
    if (b.coalesce >= 2) {
        c->coalesced.append(bytes);
        c->coalesceBehaviour = b;
        // The timer is started by the first held answer and not restarted by later ones, so an
        // incomplete group waits no longer than coalesceFlushMs. Delay and splitting follow the
        // behaviour of the last answer added.
        if (++c->coalescedCount >= b.coalesce)
            flushCoalesced(c->id);
        else if (!c->coalesceTimer->isActive())
            c->coalesceTimer->start(std::max(0, b.coalesceFlushMs));
        return;
    }
    enqueueOut(c, bytes, b);
}

void SimSwitcher::flushCoalesced(int id)
{
    Conn *c = conn(id);
    if (!c || c->closing || c->coalesced.isEmpty())
        return;
    c->coalesceTimer->stop();
    // The buffer is taken and cleared before sending, because sending emits bytesWritten and a
    // handler may get back here.
    const QByteArray all = c->coalesced;
    c->coalesced.clear();
    c->coalescedCount = 0;
    SimBehaviour b = c->coalesceBehaviour;
    b.coalesce = 0;
    enqueueOut(c, all, b);
}

// Gives the bytes a send time and appends them to the connection's queue, whose times do not
// decrease. That order lets pumpOut look at nothing but the first entry.
void SimSwitcher::enqueueOut(Conn *c, const QByteArray &bytes, const SimBehaviour &b)
{
    const qint64 now = nowNs();
    // An answer may not overtake the one before it. At 100 ms with a delay of 50 it is due at 150
    // ms; with no delay and a queue tail at 120 ms it is due at 120 ms.
    qint64 ready = std::max(now + qint64(std::max(0, b.delayMs)) * 1000000, c->tailNs);
    if (b.splitBytes) {
        // With splitBytes every byte becomes its own entry: four bytes with a 2 ms gap leave at 0,
        // 2, 4 and 6 ms after the start time.
        for (int i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                ready += qint64(std::max(0, b.splitGapMs)) * 1000000;
            c->out.append({bytes.mid(i, 1), ready});
        }
    } else {
        c->out.append({bytes, ready});
    }
    c->tailNs = ready;
    // Sends at once what is already due, so an answer without delay needs no pass through the
    // event loop.
    pumpOut(c->id);
}

void SimSwitcher::pumpOut(int id)
{
    Conn *c = conn(id);
    if (!c || c->closing)
        return;
    // The entry leaves the queue before it is written. A bytesWritten handler that causes another
    // pumpOut therefore cannot send it twice.
    while (!c->out.isEmpty() && c->out.first().readyNs <= nowNs()) {
        const QByteArray b = c->out.takeFirst().bytes;
        writeLink(c, b);
        c = conn(id);
        if (!c || c->closing)
            return;
    }
    if (!c->out.isEmpty()) {
        const qint64 waitNs = c->out.first().readyNs - nowNs();
        // Rounds up to whole milliseconds, 1.2 ms becoming 2, so the timer does not fire just
        // before the entry is due. An entry that fell due meanwhile gives 0.
        c->outTimer->start(int(std::max<qint64>(0, (waitNs + 999999) / 1000000)));
    }
}

// Hands one chunk to whichever link the connection has. For a terminal, bytesWritten may come
// while part of the chunk still waits in ptyPending.
void SimSwitcher::writeLink(Conn *c, const QByteArray &bytes)
{
    if (c->socket) {
        c->socket->write(bytes);
        // Without the flush, Qt could gather several chunks in its buffer and undo a split.
        c->socket->flush();
    } else if (c->masterFd >= 0) {
        c->ptyPending.append(bytes);
        flushPty(c);
    }
    emit bytesWritten(c->id, bytes);
}

void SimSwitcher::flushPty(Conn *c)
{
    // Writes until the kernel buffer is full. The rest stays at the front of ptyPending and the
    // write notifier calls this again when there is room.
    while (!c->ptyPending.isEmpty() && c->masterFd >= 0) {
        const ssize_t n = ::write(c->masterFd, c->ptyPending.constData(), size_t(c->ptyPending.size()));
        if (n > 0) {
            c->ptyPending.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (c->writeNotifier)
        c->writeNotifier->setEnabled(!c->ptyPending.isEmpty());
}

// Sends bytes unasked, to one connection or, with a negative number, to the open ones. The
// behaviours that were set do not apply, but the bytes still queue behind answers that are
// waiting.
void SimSwitcher::sendRaw(const QByteArray &bytes, int connection)
{
    std::vector<int> ids;
    for (auto &kv : conns_)
        if (!kv.second->closing && (connection < 0 || kv.first == connection))
            ids.push_back(kv.first);
    for (int id : ids)
        if (Conn *c = conn(id))
            enqueueOut(c, bytes, SimBehaviour());
}

void SimSwitcher::sendFrame(quint8 cmd, const QByteArray &payload, int connection)
{
    sendRaw(switcherFrame(cmd, payload), connection);
}

// ----------------------------------------------------- model, record API ---

SimDeviceModel SimSwitcher::model() const { QMutexLocker l(&mutex_); return model_; }
// Replacing and growing happen under one lock, so no command can meet a table that is too short.
void SimSwitcher::setModel(const SimDeviceModel &m)
{
    QMutexLocker l(&mutex_);
    model_ = m;
    makeAddressable(model_);
}
// The function works on a copy while the mutex is free, so it may call the locking accessors. The
// whole copy is then written back.
void SimSwitcher::editModel(const std::function<void(SimDeviceModel &)> &edit)
{
    SimDeviceModel m = model();
    edit(m);
    setModel(m);
}
QVector<SimRecord> SimSwitcher::records() const { QMutexLocker l(&mutex_); return records_; }
// Copies the records without the noise, in order of arrival.
QVector<SimRecord> SimSwitcher::frames() const
{
    QMutexLocker l(&mutex_);
    QVector<SimRecord> out;
    for (const SimRecord &r : records_)
        if (r.kind != SimFrame::Noise)
            out.append(r);
    return out;
}
// An audio frame with the same command number is not included, since the two protocols number
// their commands separately.
QVector<SimRecord> SimSwitcher::framesWithCommand(quint8 cmd) const
{
    QMutexLocker l(&mutex_);
    QVector<SimRecord> out;
    for (const SimRecord &r : records_)
        if (r.kind == SimFrame::Switcher && r.command == cmd)
            out.append(r);
    return out;
}
void SimSwitcher::clearRecords() { QMutexLocker l(&mutex_); records_.clear(); }
qint64 SimSwitcher::nowNs() const { return clock_.nsecsElapsed(); }
void SimSwitcher::setDefaultBehaviour(const SimBehaviour &b) { QMutexLocker l(&mutex_); default_ = b; }
void SimSwitcher::setBehaviour(int key, const SimBehaviour &b) { QMutexLocker l(&mutex_); behaviours_[key] = b; }
// Resets the default behaviour too, not just those set by key.
void SimSwitcher::clearBehaviours() { QMutexLocker l(&mutex_); behaviours_.clear(); default_ = SimBehaviour(); }
void SimSwitcher::dropAfterFrames(int n) { QMutexLocker l(&mutex_); dropAfter_ = std::max(0, n); }
void SimSwitcher::setAcceptWildcardChecksum(bool a) { QMutexLocker l(&mutex_); acceptWildcard_ = a; }

// Holds the lock for the whole answer, so reading and changing the model is one step for other
// threads. The two functions it calls depend on this and must not lock again.
QVector<QByteArray> SimSwitcher::answer(const SimFrame &f)
{
    QMutexLocker l(&mutex_);
    if (f.kind == SimFrame::Switcher)
        return answerSwitcher(f);
    if (f.kind == SimFrame::Audio)
        return answerAudio(f);
    return {};
}

// ------------------------------------------------------ switcher answers ---

QVector<QByteArray> SimSwitcher::answerSwitcher(const SimFrame &f)
{
    // Works on the live model, so a write is visible to the next command. An empty result means
    // that the command is left unanswered.
    SimDeviceModel &m = model_;
    const QByteArray &p = f.payload;
    auto frame = [](quint8 cmd, const QByteArray &payload) { return QVector<QByteArray>{switcherFrame(cmd, payload)}; };
    auto echo = [&]() { return frame(f.command, p); };
    // Reports one input byte per configured output, although the table behind it has 256 slots.
    auto routeTable = [&]() {
        return switcherFrame(0x11, QByteArray(reinterpret_cast<const char *>(m.routes.constData()),
                                              std::min(std::max(m.outputs, 0), int(m.routes.size()))));
    };
    // Computed before the command is known, so for some commands it is not a port at all. The
    // references below still point at existing entries.
    const int port = clampPort(u8At(p, 0));
    const quint8 sub = u8At(p, 1);
    // In most port commands bit 7 of the second byte asks for a read and bit 6 picks the input
    // side: 0xC0 reads an input, 0x00 writes an output.
    const bool read = sub & 0x80;
    const bool inputSide = sub & 0x40;
    SimInputPort &in = m.inputPorts[port];
    SimOutputPort &out = m.outputPorts[port];
    // port, sub, value: a write stores the value; either way it is reported.
    auto portByte = [&](quint8 &value) {
        if (!read)
            value = u8At(p, 2);
        QByteArray a = p.left(2);
        a.append(char(value));
        return frame(f.command, a);
    };

    switch (f.command) {
    case 0x01: {  // switch: input, output (0xFF every output)
        // A short payload would otherwise read as zeros and switch output 0.
        if (p.size() < 2)
            return {};
        const quint8 input = u8At(p, 0), output = u8At(p, 1);
        if (output == 0xFF) {
            for (int o = 0; o < m.outputs && o < kPortSlots; ++o)
                m.routes[o] = input;
        } else {
            m.routes[output] = input;
        }
        return {routeTable()};
    }
    case 0x94:  // 0x01, then input/output pairs
        // For the payload 01 02 05 03 06, output 5 gets input 2 and output 6 gets input 3. An
        // incomplete pair at the end is ignored.
        for (int i = 1; i + 1 < p.size(); i += 2)
            m.routes[u8At(p, i + 1)] = u8At(p, i);
        return {routeTable()};
    case 0x12:
        return {routeTable()};
    case 0x02:  // save scene: no answer
        if (u8At(p, 0) < m.sceneCount)
            m.scenes[u8At(p, 0)] = m.routes;
        return {};
    case 0x03: {  // recall scene: the changed route table follows
        const int s = u8At(p, 0);
        // A scene that was not saved is an empty table; recalling it leaves the routes as they
        // are.
        if (s < m.sceneCount && !m.scenes[s].isEmpty())
            m.routes = m.scenes[s];
        if (!m.recallAnnouncesRoutes)
            return {};
        return {routeTable()};
    }
    case 0x95: {
        if (u8At(p, 0) == 0x01) {  // product scale: 0x01, outputs, inputs
            // Changes the reported size alone; the routes of outputs that drop out remain stored.
            m.outputs = u8At(p, 1);
            m.inputs = u8At(p, 2);
            return echo();
        }
        // Six fixed bytes and the capabilities come first, followed by four groups that each have
        // a count byte and four bytes per entry.
        QByteArray a;
        a.append(char(m.identifyByte0)).append(char(m.outputs)).append(char(m.inputs))
                .append(char(m.maxOutputs)).append(char(m.maxInputs)).append(char(m.sceneCount));
        for (quint8 c : m.capabilities)
            a.append(char(c));
        a.append(char(m.expandCards.size()));
        for (const auto &e : m.expandCards)
            a.append(bytes({0, e.inputNumber, e.feedOutput, 0}));
        a.append(char(m.audioCardIn7Feed.size()));
        for (quint8 feed : m.audioCardIn7Feed)
            a.append(bytes({0, 0, feed, 0}));
        a.append(char(m.thirdGroupCount)).append(QByteArray(4 * m.thirdGroupCount, '\0'));
        a.append(char(m.fourthGroupCount)).append(QByteArray(4 * m.fourthGroupCount, '\0'));
        // Forces an exact length by cutting or by padding with zeros; a negative value leaves the
        // answer at its natural length.
        if (m.identifyLengthOverride >= 0) {
            a = a.left(m.identifyLengthOverride);
            a.append(QByteArray(m.identifyLengthOverride - a.size(), '\0'));
        }
        return frame(0x95, a);
    }
    case 0x96: {  // two selector bytes, seven zeros -> selectors and seven BCD bytes
        // The selector bytes form the lookup key, so 01 82 looks up 0x0182. An unknown key gets
        // the default version.
        const quint16 key = quint16(u8At(p, 0) << 8 | sub);
        QByteArray a = p.left(2);
        a.append(field(m.firmware.value(key, m.defaultFirmware), 7));
        return frame(0x96, a);
    }
    case 0xAA:  // factory reset: no answer
        ++m.factoryResets;
        m.factoryReset();
        return {};
    case 0x20:
        ++m.boardAddressAdjusts;
        return frame(0x20, bytes({0x01}));
    case 0x35: {
        if (read) {  // the block in 240-byte packets: 00 80 total index data
            // Rounds up, so 1000 bytes make 5 packets. An empty block still gives one packet,
            // without data.
            const int total = std::max(1, int((m.configBlock.size() + kConfigPacket - 1) / kConfigPacket));
            QVector<QByteArray> packets;
            for (int i = 0; i < total; ++i) {
                QByteArray a = bytes({0x00, 0x80});
                putBe16(a, quint16(total));
                putBe16(a, quint16(i));
                a.append(m.configBlock.mid(i * kConfigPacket, kConfigPacket));
                packets.append(switcherFrame(0x35, a));
            }
            return packets;
        }
        const int total = be16At(p, 2), index = be16At(p, 4);
        // Index 0 starts a new import at any time and discards a half-finished one.
        if (index == 0) {
            m.configImport.clear();
            m.configImportTotal = total;
            m.configImportNext = 0;
            m.configImportComplete = false;
        }
        // Packets have to come in order with an unchanged total. Others, duplicates included, add
        // nothing but get the same acknowledgement.
        if (index == m.configImportNext && total == m.configImportTotal) {
            m.configImport.append(p.mid(6));
            ++m.configImportNext;
            if (index + 1 == total) {
                m.configImportComplete = true;
                // The working block is replaced in one go with the last packet, so an import that
                // breaks off leaves the old block in use.
                m.configBlock = m.configImport;
            }
        }
        return frame(0x35, p.left(6));
    }
    case 0x47:
        if (read) {
            QByteArray a = p.left(2);
            // A low nibble of 1 means the device name and anything else the serial number; the
            // write below uses the same rule.
            a.append(field((sub & 0x0F) == 1 ? m.deviceName : m.serialNumber, 40));
            return frame(0x47, a);
        }
        if ((sub & 0x0F) == 1)
            m.deviceName = cText(p.mid(2, 40));
        else
            m.serialNumber = cText(p.mid(2, 40));
        return {};
    case 0x44:
        if (read) {
            QByteArray a = p.left(2);
            // Each 20-byte line is followed by a zero, so the second one starts at payload byte 2
            // + 21 = 23, where the write reads it.
            a.append(field(m.frontLine1, 20)).append('\0').append(field(m.frontLine2, 20)).append('\0');
            return frame(0x44, a);
        }
        m.frontLine1 = cText(p.mid(2, 20));
        m.frontLine2 = cText(p.mid(23, 20));
        return {};
    case 0x9A: {  // tagged text fields of the built-in network module
        // Each field is a tag byte followed by its text, with no length. The network settings are
        // one comma-separated field closed by a carriage return.
        QByteArray a;
        a.append('\x00').append(m.nmVersion);
        a.append('\x01').append(m.nmMac);
        a.append('\x02').append(m.nmMode + ',' + m.nmIp + ',' + m.nmMask + ',' + m.nmGateway).append('\x0D');
        a.append('\x08').append(m.nmName);
        return frame(0x9A, a);
    }
    case 0x9B: {  // "AT+WANN=MODE,ip,mask,gw\r": echoed whole
        QByteArray text = p;
        if (text.startsWith("AT+WANN=")) {
            text = text.mid(8);
            if (text.endsWith('\r'))
                text.chop(1);
            // value() gives an empty text for a missing part, so a shortened command clears the
            // settings it leaves out.
            const QList<QByteArray> parts = text.split(',');
            m.nmMode = parts.value(0);
            m.nmIp = parts.value(1);
            m.nmMask = parts.value(2);
            m.nmGateway = parts.value(3);
        }
        return echo();
    }
    case 0x7F: {
        // A write is confirmed but changes nothing in the model.
        if (!read)
            return echo();
        QByteArray a = p.left(2);
        if (inputSide) {
            a.append(char(in.boardKind)).append('\0').append(char(in.inputType)).append('\0').append(char(in.audioSelect));
            putBe16(a, in.width);
            putBe16(a, in.height);
            a.append(char(in.progressive)).append(char(in.rate));
            putBe16(a, in.width2);
            putBe16(a, in.height2);
            a.append(char(in.progressive2)).append(char(in.rate2));
        } else {
            a.append(char(out.boardKind)).append(char(out.flags)).append('\0').append(char(out.outputType));
            putBe16(a, out.width);
            putBe16(a, out.height);
            a.append(char(out.progressive)).append(char(out.rate)).append(char(out.formatIndex))
                    .append(char(out.mute)).append(char(out.freeze)).append(char(out.black));
        }
        // Both sides answer with 22 bytes: the input layout fills 19 and the output layout 16, the
        // rest being zeros.
        a.append(QByteArray(22 - a.size(), '\0'));
        return frame(0x7F, a);
    }
    case 0xB0: {  // port, sub, type, 0 -> port, sub, type, board kind
        if (!read) {
            if (inputSide) {
                in.inputType = u8At(p, 2);
                // The analogue inputs of the mixed boards carry their sound
                // on the L/R jacks.
                if ((in.boardKind == 4 || in.boardKind == 5) && in.inputType >= 4 && in.inputType <= 6)
                    in.audioSelect = 1;
            } else {
                // Remembered so that writing the same type again does not disturb the chosen
                // format.
                const quint8 before = out.outputType;
                out.outputType = u8At(p, 2);
                // These boards have one format list per output type: a new
                // type starts at the first format of its list.
                if ((out.boardKind == 7 || out.boardKind == 8) && out.outputType != before)
                    out.formatIndex = 0;
            }
        }
        QByteArray a = p.left(2);
        a.append(char(inputSide ? in.inputType : out.outputType)).append(char(inputSide ? in.boardKind : out.boardKind));
        return frame(0xB0, a);
    }
    case 0xB1:
        return portByte(inputSide ? in.inputFormat : out.formatIndex);
    case 0xC4:
        // This setting and the next belong to the input port, whatever the side bit says.
        return portByte(in.audioSelect);
    case 0xC2:
        return portByte(in.edidMode);
    case 0xB8: {  // EDID chunk: port, sub, offset, 16 bytes
        const int offset = u8At(p, 2);
        if (read) {
            // Reads give the EDID of an output, while writes below go to an input. A port beyond
            // the configured count or an offset off the 16-byte grid gets an 0xFF frame naming the
            // command, ending in 1 for a read and 0 for a write.
            if (u8At(p, 0) >= m.outputs || offset % 16 != 0)
                return frame(0xFF, bytes({u8At(p, 0), 0xB8, 0x01}));
            QByteArray a = p.left(3);
            a.append(out.edid.mid(offset, 16));
            // Keeps the length at 19 when the stored EDID is too short for this offset.
            a.append(QByteArray(19 - a.size(), '\0'));
            return frame(0xB8, a);
        }
        if (u8At(p, 0) >= m.inputs || offset % 16 != 0)
            return frame(0xFF, bytes({u8At(p, 0), 0xB8, 0x00}));
        const QByteArray data = p.mid(3, 16);
        // Grown to full size first, so that chunks may arrive in any order.
        if (in.edid.size() < kEdidBytes)
            in.edid.append(QByteArray(kEdidBytes - in.edid.size(), '\0'));
        for (int i = 0; i < data.size() && offset + i < kEdidBytes; ++i)
            in.edid[offset + i] = data.at(i);
        return echo();
    }
    case 0x45: {  // bind bitmap of inputs 0..79
        if (!read) {
            // Input 10 is bit 2 of the second bitmap byte, which is payload byte 3. Missing bytes
            // read as 0 and clear their inputs.
            for (int i = 0; i < 80; ++i)
                m.inputPorts[i].bind = (u8At(p, 2 + i / 8) >> (i % 8)) & 1;
        }
        QByteArray a = p.left(2);
        for (int j = 0; j < 10; ++j) {
            quint8 v = 0;
            for (int k = 0; k < 8; ++k)
                if (m.inputPorts[8 * j + k].bind)
                    v |= quint8(1 << k);
            a.append(char(v));
        }
        return frame(0x45, a);
    }
    case 0x49: {  // port, sub, item, value
        const quint8 item = u8At(p, 2);
        // Points at the selected setting so that reading and writing share the code below. Items
        // 3, 5 and 7 belong to the output port, the others to the whole device.
        quint8 *value = nullptr;
        switch (item) {
        case 1: value = &m.allBind; break;
        case 2: value = &m.report; break;
        case 3: value = &out.freeze; break;
        case 4: value = &m.ir; break;
        case 5: value = &out.mute; break;
        case 6: value = &m.nPlus1; break;
        case 7: value = &out.black; break;
        default: return {};
        }
        if (!read)
            *value = u8At(p, 3);
        QByteArray a = p.left(3);
        a.append(char(*value));
        return frame(0x49, a);
    }
    case 0xA1: {
        if (!read) {
            out.mode = u8At(p, 2);
            // A multiview card's four outputs follow the mode of its first one.
            const bool multiviewBoard = out.boardKind == 1 || out.boardKind == 4 || out.boardKind == 9;
            // Writing to port 8 sets or clears flag 0x02 on ports 8 to 11. The mode fields of the
            // other three stay as they were, and a write to port 9 changes no flags.
            if (port % 4 == 0 && (m.multiview.contains(port) || multiviewBoard))
                for (int i = 0; i < 4 && port + i < kPortSlots; ++i) {
                    SimOutputPort &o = m.outputPorts[port + i];
                    o.flags = quint8(out.mode ? (o.flags | 0x02) : (o.flags & ~0x02));
                }
        }
        QByteArray a = p.left(2);
        a.append(char(out.mode));
        return frame(0xA1, a);
    }
    case 0xBA:
        return portByte(out.rotation);
    case 0xA4: {
        if (!read) {
            out.userWidth = be16At(p, 2);
            out.userHeight = be16At(p, 4);
        }
        QByteArray a = p.left(2);
        putBe16(a, out.userWidth);
        putBe16(a, out.userHeight);
        return frame(0xA4, a);
    }
    case 0xD8:
        // Here the second byte is the value itself, not the read and side bits.
        out.testPatternOn = u8At(p, 1);
        out.testPattern = u8At(p, 2);
        return echo();
    // The side bit selects one of two settings that hold for the whole device; the port byte is
    // not used.
    case 0xD7:
        (sub & 0x40 ? m.noSignalModeInputs : m.noSignalModeOutputs) = u8At(p, 2);
        return echo();
    case 0xBE:
        m.nPlus1BackupInput = u8At(p, 0);
        return echo();
    case 0xC3: {
        // Any other first byte just reports the current source.
        if (u8At(p, 0) == 0x01)
            m.previewSource = be16At(p, 1);
        QByteArray a = p.left(1);
        putBe16(a, m.previewSource);
        return frame(0xC3, a);
    }
    case 0x93: {
        if (read) {
            QByteArray a;
            a.append(char(m.wallCells.size())).append(char(m.wallRows)).append(char(m.wallColumns));
            for (const SimWallEntry &e : m.wallCells)
                a.append(bytes({e.flags, e.topLeftCell, e.output, e.bezelLeft, e.bezelRight, e.bezelTop, e.bezelBottom, e.input}));
            return frame(0x93, a);  // LEN carries the low 8 bits beyond 31 cells
        }
        const int count = u8At(p, 2);
        m.wallRows = u8At(p, 3);
        m.wallColumns = u8At(p, 4);
        m.wallCells.clear();
        // Stops at the end of the payload even if the count promises more: two cells need 5 + 2 *
        // 8 = 21 bytes. An incomplete last cell is dropped.
        for (int c = 0; c < count && 5 + 8 * c + 8 <= p.size(); ++c) {
            const int b = 5 + 8 * c;
            SimWallEntry e;
            e.flags = u8At(p, b);
            e.topLeftCell = u8At(p, b + 1);
            e.output = u8At(p, b + 2);
            e.bezelLeft = u8At(p, b + 3);
            e.bezelRight = u8At(p, b + 4);
            e.bezelTop = u8At(p, b + 5);
            e.bezelBottom = u8At(p, b + 6);
            e.input = u8At(p, b + 7);
            m.wallCells.append(e);
        }
        return {};
    }
    // From here to 0x92 the values are stored per output, apart from the wall cells of 0x93, and
    // are not confirmed.
    case 0x8F: out.screenAngle = u8At(p, 2); return {};
    case 0x90:
        out.spliceRows = u8At(p, 2); out.spliceColumns = u8At(p, 3);
        out.spliceRowPos = u8At(p, 4); out.spliceColumnPos = u8At(p, 5);
        return {};
    case 0x91:
        out.bezelLeft = u8At(p, 2); out.bezelRight = u8At(p, 3);
        out.bezelTop = u8At(p, 4); out.bezelBottom = u8At(p, 5);
        return {};
    case 0x92: out.syncLock = u8At(p, 2); return {};
    case 0x40:  // FF 00, then output + 1, width, height per output
        for (int i = 2; i + 5 <= p.size(); i += 5) {
            // Output numbers start at 1 here. The record 03 07 80 04 38 sets output 2 to 1920 x
            // 1080, and number 0 is skipped.
            const int o = u8At(p, i) - 1;
            if (o < 0)
                continue;
            m.outputPorts[o].userWidth = be16At(p, i + 1);
            m.outputPorts[o].userHeight = be16At(p, i + 3);
        }
        return {};
    case 0x9C: {
        // The lookup adds a default card when the port has none, so neither reading nor writing
        // has to test for one.
        SimMultiviewCard &card = m.multiview[port];
        if (read) {
            QByteArray a = p.left(2);
            putBe16(a, card.width);
            putBe16(a, card.height);
            a.append(char(card.windowCount)).append(char(card.audioSource));
            // Each window takes 15 bytes. At most four are listed, while the count byte above is
            // reported as stored.
            for (int w = 0; w < std::min<int>(card.windowCount, 4); ++w) {
                const SimMultiviewWindow &win = card.windows[w];
                a.append(char(win.id)).append(char(win.status)).append(char(win.layer));
                putBe16(a, win.x); putBe16(a, win.y); putBe16(a, win.width); putBe16(a, win.height);
                a.append(char(win.cropX)).append(char(win.cropY)).append(char(win.cropWidth)).append(char(win.cropHeight));
            }
            return frame(0x9C, a);
        }
        // A full window write needs 18 bytes; a shorter one is echoed without being stored. Window
        // numbers above 3 address the last window.
        if (p.size() >= 18) {
            card.windowCount = u8At(p, 2);
            SimMultiviewWindow &win = card.windows[std::min<int>(u8At(p, 3), 3)];
            win.status = u8At(p, 4);
            win.layer = u8At(p, 5);
            win.x = be16At(p, 6); win.y = be16At(p, 8); win.width = be16At(p, 10); win.height = be16At(p, 12);
            win.cropX = u8At(p, 14); win.cropY = u8At(p, 15); win.cropWidth = u8At(p, 16); win.cropHeight = u8At(p, 17);
        }
        return echo();
    }
    case 0x9D: case 0x9F: case 0xA0: {
        // These three commands change one aspect of a window: position and size, layer, or status.
        // They share the window number in payload byte 3.
        SimMultiviewCard &card = m.multiview[port];
        SimMultiviewWindow &win = card.windows[std::min<int>(u8At(p, 3), 3)];
        if (f.command == 0x9D) {
            win.x = be16At(p, 4); win.y = be16At(p, 6); win.width = be16At(p, 8); win.height = be16At(p, 10);
        } else if (f.command == 0x9F) {
            win.layer = u8At(p, 4);
        } else {
            win.status = u8At(p, 4);
        }
        return echo();
    }
    case 0xA2:
        m.multiview[port].audioSource = u8At(p, 2);
        return echo();
    case 0x88: {  // OSD text: port, side (low nibble not 0: output), text
        const bool output = (sub & 0x0F) != 0;
        QVector<SimOsdPort> &side = output ? m.osdOutputs : m.osdInputs;
        if (read) {
            QByteArray a = p.left(2);
            a.append(side[port].text);
            return frame(0x88, a);
        }
        // The device holds at most 800 text bytes per port (100 are used on
        // an input); a longer write keeps only what fits.
        const QByteArray text = p.mid(2, kOsdTextMax);
        // Port 0xFF writes to the configured ports of that side and gets no answer. Reads are
        // handled before this, so there 0xFF means slot 255.
        if (u8At(p, 0) == 0xFF) {
            for (int i = 0; i < (output ? m.outputs : m.inputs) && i < kPortSlots; ++i)
                side[i].text = text;
            return {};
        }
        side[port].text = text;
        return echo();
    }
    case 0x89: {  // OSD attributes: port, side (low nibble not 0: output), item, values
        const bool output = (sub & 0x0F) != 0;
        QVector<SimOsdPort> &side = output ? m.osdOutputs : m.osdInputs;
        const quint8 item = u8At(p, 2);
        // The attributes are one 13-byte string: items 0 to 3 take a byte each, item 4 takes bytes
        // 4 and 5, item 5 takes bytes 6 to 12. Item 0xFF covers the whole string.
        static const int kItemStart[6] = {0, 1, 2, 3, 4, 6};
        static const int kItemSize[6] = {1, 1, 1, 1, 2, 7};
        auto itemRange = [&](int &start, int &size) {
            if (item == 0xFF) { start = 0; size = 13; return true; }
            if (item < 6) { start = kItemStart[item]; size = kItemSize[item]; return true; }
            return false;
        };
        int start = 0, size = 0;
        if (!itemRange(start, size))
            return {};
        if (read) {
            QByteArray a = p.left(3);
            a.append(field(side[port].attributes.mid(start, size), size));
            return frame(0x89, a);
        }
        auto apply = [&](SimOsdPort &o) {
            if (o.attributes.size() < 13)
                o.attributes.append(QByteArray(13 - o.attributes.size(), '\0'));
            // A write that is too short changes the bytes it brings and leaves the others.
            for (int i = 0; i < size && 3 + i < p.size(); ++i)
                o.attributes[start + i] = p.at(3 + i);
        };
        if (u8At(p, 0) == 0xFF) {
            for (int i = 0; i < (output ? m.outputs : m.inputs) && i < kPortSlots; ++i)
                apply(side[i]);
            return {};
        }
        apply(side[port]);
        return echo();
    }
    case 0x8A:
        // An empty payload reads as 0 and therefore also resets the OSD ports.
        if (u8At(p, 0) == 0) {
            ++m.osdResets;
            for (SimOsdPort &o : m.osdOutputs) o = SimOsdPort();
            for (SimOsdPort &o : m.osdInputs) o = SimOsdPort();
        } else {
            ++m.osdSyncs;
        }
        return echo();
    case 0x33: {  // peripheral: port, byte 1, function, data
        const quint8 function = u8At(p, 2);
        // Function 0 is data for a serial line, collected in order for later inspection. Its
        // second byte is the destination, not the read flag.
        if (function == 0) {
            SimDeviceModel::SerialLine line;
            line.port = u8At(p, 0);
            line.destination = sub;
            line.data = p.mid(3);
            m.serialLines.append(line);
            return {};
        }
        quint8 *state = function == 1 ? &m.ioInputs : function == 2 ? &m.ioOutputs : function == 3 ? &m.relays : nullptr;
        if (!state)
            return {};
        // Input levels cannot be written by a command; function 1 reports the current state even
        // when asked to write.
        if (!read && function != 1)
            *state = u8At(p, 3);
        QByteArray a = p.left(3);
        a.append(char(*state));
        return frame(0x33, a);
    }
    default:
        return {};
    }
}

// --------------------------------------------------------- audio answers ---

QVector<QByteArray> SimSwitcher::answerAudio(const SimFrame &f)
{
    // Runs under the lock taken by answer(). A model without audio stays silent, as do unknown
    // commands, registers and parameters.
    SimDeviceModel &m = model_;
    if (!m.hasAudio())
        return {};
    SimAudioCard &a = m.audio;
    const QByteArray &d = f.payload;  // frame bytes 4.. of the request
    QByteArray head = bytes({kAudioStart, f.command, 0x00});

    if (f.command == 0x13 || f.command == 0x15) {
        const int n = u8At(d, 0);
        if (n >= 16)
            return {};
        // 0x13 loads a preset into the live card and 0x15 stores the live card in it.
        if (f.command == 0x13)
            a = m.audioPresets[n];
        else
            m.audioPresets[n] = a;
        return {head + bytes({0xE0, n, 0x00})};
    }
    if (f.command == 0x21) {
        // The audio protocol sends its low byte first, unlike the switcher commands.
        const quint16 reg = le16At(d, 0), param = le16At(d, 2), channel = le16At(d, 4), value = le16At(d, 6);
        if (reg == 0x012B) {
            if (channel >= 7) return {};
            switch (param) {
            // Volumes are signed: F6 FF arrives as 0xFFF6 and is stored as -10.
            case 1: a.inputVolume[channel] = qint16(value); break;
            case 2: a.inputMute[channel] = value; break;
            case 3: a.inputSensitivity[channel] = value; break;
            case 4: a.inputPhantom[channel] = value; break;
            default: return {};
            }
        } else if (reg == 0x0127) {
            if (channel >= 6) return {};
            switch (param) {
            case 1: a.outputVolume[channel] = qint16(value); break;
            case 2: a.outputMute[channel] = value; break;
            default: return {};
            }
        } else if (reg == 0x00A6) {
            const int inputIndex = u8At(d, 4), outputIndex = u8At(d, 5);
            if (inputIndex >= 7 || outputIndex >= 6) return {};
            // The matrix is stored output by output with seven inputs each, so input 2 on output 3
            // is entry 2 + 7 * 3 = 23. A value other than 1 switches the point off.
            a.matrix[inputIndex + 7 * outputIndex] = u8At(d, 6) == 1 ? 1 : 0;
        } else {
            return {};
        }
        QByteArray ack = head;
        ack.append(char(0xE0)).append(d.left(8));
        return {ack};
    }
    if (f.command == 0x22) {
        const quint8 group = u8At(d, 0), first = u8At(d, 1), last = u8At(d, 2), param = u8At(d, 3);
        QByteArray ans = head;
        ans.append(char(0xE1)).append(d.left(4));
        const int step = first <= last ? 1 : -1;
        // Runs from first to last in either direction, so 5 to 2 gives four entries in falling
        // order. The exit test comes after the entry, so equal bounds give one.
        for (int c = first;; c += step) {
            if (group == 3) {
                // Each output gets eight bytes: a mask with one bit per input, then zeros. Inputs
                // 0 and 2 switched on give 0x05.
                quint8 mask = 0;
                for (int i = 0; i < 7; ++i)
                    if (c < 6 && a.matrix[i + 7 * c])
                        mask |= quint8(1 << i);
                ans.append(char(mask)).append(QByteArray(7, '\0'));
            } else {
                // Unknown channels, groups and parameters are reported as 0, which keeps the
                // number of entries equal to the range asked for.
                quint16 v = 0;
                if (group == 2 && c < 7) {
                    v = param == 1 ? quint16(a.inputVolume[c]) : param == 2 ? a.inputMute[c]
                        : param == 3 ? a.inputSensitivity[c] : param == 4 ? a.inputPhantom[c] : 0;
                } else if (group == 1 && c < 6) {
                    v = param == 1 ? quint16(a.outputVolume[c]) : param == 2 ? a.outputMute[c] : 0;
                }
                putLe16(ans, v);
            }
            if (c == last)
                break;
        }
        return {ans};
    }
    return {};
}

}  // namespace sim
