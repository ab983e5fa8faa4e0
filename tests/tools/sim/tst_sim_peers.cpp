// Checks the simulated peers themselves with hand-written frames over real
// TCP loopback, a real pseudo-terminal and UDP on 127.0.0.1.

#include "SimNetworkModule.h"
#include "SimPeerThread.h"
#include "SimSwitcher.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace sim;

// Both types are used as columns of the data tables below, which needs their metatypes. A model in
// a column lets each row bring its own simulated device.
Q_DECLARE_METATYPE(SimDeviceModel)
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// fromHex skips characters that are not hex digits, so blanks in a string do no harm, even inside
// a byte: "01000 37d" reads as 01 00 03 7D.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// The test's own switcher frame: 7B 7B CMD LEN payload SUM 7D 7D.
QByteArray sw(quint8 cmd, const QByteArray &payload)
{
    // Built apart from the simulator's own code, so a wrong sum or length there is not repeated in
    // the expected bytes.
    QByteArray f;
    f += char(0x7B);
    f += char(0x7B);
    f += char(cmd);
    // Command 0x88 has a length of two bytes, high byte first, so two payload bytes are announced
    // as 00 02. The other commands carry just the low byte: a payload of 261, 0x105, is announced
    // as 05.
    if (cmd == 0x88)
        f += char(payload.size() >> 8);
    f += char(payload.size() & 0xFF);
    f += payload;
    // The sum covers the whole frame apart from itself. The closing pair is not appended yet, so
    // its share, 7D + 7D = FA, is put in at the start. For 7B 7B 12 01 00 the total is 0x203, and
    // the byte sent is 03.
    unsigned s = 0xFA;  // both end bytes
    // char may be signed. The cast keeps bytes from 0x80 upwards from being added as negative
    // numbers.
    for (char c : f)
        s += quint8(c);
    f += char(s & 0xFF);
    f += char(0x7D);
    f += char(0x7D);
    return f;
}

// Sums every byte except the third from the end, where the checksum stands. The shortest frame has
// 7 bytes: two at the start, command, length, sum and two at the end. Anything shorter is refused
// before it is indexed.
bool checksumOk(const QByteArray &f)
{
    if (f.size() < 7)
        return false;
    unsigned s = 0;
    for (int i = 0; i < f.size(); ++i)
        if (i != f.size() - 3)
            s += quint8(f.at(i));
    return quint8(f.at(f.size() - 3)) == quint8(s);
}

// A TCP client that gathers everything the simulator sends.
struct Client {
    // Lives in the same thread as the simulator in the tests that use it, so bytes move only while
    // the event loop runs, that is inside QTest::qWait and the QTRY macros.
    QTcpSocket socket;
    QByteArray received;
    // Counts the readyRead signals, not the writes of the sender, since TCP may join several
    // writes into one delivery.
    int chunks = 0;
    explicit Client(quint16 port)
    {
        // Connected before the connection is started, so the first bytes cannot arrive unseen. The
        // lambda holds this, so a Client has to stay where it was built.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this]() {
            received += socket.readAll();
            ++chunks;
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Polls in steps of 5 ms for up to 5 seconds. waitForConnected would block the thread that
    // also has to run the simulator, while qWait keeps its events going.
    bool waitConnected()
    {
        QElapsedTimer t;
        t.start();
        while (socket.state() != QAbstractSocket::ConnectedState && t.elapsed() < 5000)
            QTest::qWait(5);
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    // flush() hands the bytes to the system at once instead of leaving them for the next turn of
    // the event loop.
    void send(const QByteArray &b) { socket.write(b); socket.flush(); }
};

// The program's side of a pseudo-terminal: the slave opened raw.
struct PtyEnd {
    // -1 marks a port that was not opened. The constructor reports no error, so a test checks fd
    // before it goes on.
    int fd = -1;
    QByteArray received;
    explicit PtyEnd(const QString &path)
    {
        // O_NOCTTY keeps the terminal from becoming the process's controlling terminal. O_NONBLOCK
        // makes a read with nothing pending return at once, which is needed because the simulator
        // has to run in this same thread.
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            // The current settings are read first and then switched to raw. In its usual mode a
            // terminal echoes input, waits for whole lines, translates carriage returns and treats
            // 0x11 and 0x13 as flow control, all of which would change binary frames.
            termios t{};
            tcgetattr(fd, &t);
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
    }
    ~PtyEnd() { if (fd >= 0) ::close(fd); }
    // A short write counts as a failure, as it would leave half a frame on the line.
    void send(const QByteArray &b) { QVERIFY(::write(fd, b.constData(), size_t(b.size())) == b.size()); }
    // Takes whatever is pending, adds it to what came before and returns the whole. The loop ends
    // when read gives zero or an error, which includes "nothing there yet". QTRY_COMPARE can
    // therefore call it again and again until the answer is complete, and clearing received starts
    // a new one.
    QByteArray &poll()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) { received.append(buf, int(n)); continue; }
            break;
        }
        return received;
    }
};

// The largest device used here, 160 x 160, with an expansion card and an audio card. The numbers
// come back in its identify answer: A0 9F is 160 and 159, and 9E is 158. The audio rows need this
// model, because one without an audio card does not answer them.
SimDeviceModel richModel()
{
    SimDeviceModel m = SimDeviceModel::make(160, 160);
    m.expandCards = {SimDeviceModel::ExpandCard{160, 159}};
    m.audioCardIn7Feed = {158};
    return m;
}

}  // namespace

// Each test builds its own simulator and, for the transports, a client in the same thread, then
// drives both through the event loop. records() lists whatever arrived, stray bytes included,
// while frames() leaves the noise out. A QTRY check waits for the bytes or records a test expects,
// and a short qWait after it gives unwanted extra bytes the time to show up before an exact
// comparison.
class tst_SimPeers : public QObject {
    Q_OBJECT
private slots:
    void splitterAnyChunking();
    void splitterLongPayload();
    void answersOverTcp_data();
    void answersOverTcp();
    void answersAfterWrites_data();
    void answersAfterWrites();
    void longPayloadOverTcp();
    void peerInOwnThread();
    void badChecksumIsRecordedNotAnswered_data();
    void badChecksumIsRecordedNotAnswered();
    void recordsArrivalTimes();
    void writesChangeTheModel();
    void configBlockInPackets();
    void behaviourSilent();
    void behaviourSplit();
    void behaviourCoalesce();
    void behaviourDelay();
    void behaviourDrop();
    void behaviourChecksum();
    void servesPty();
    void networkModule();
    void networkModuleBroadcast();
};

// The same stream, cut into chunks of every size, gives the same units.
void tst_SimPeers::splitterAnyChunking()
{
    // The stream holds the awkward cases in a row: a stray byte, two frames back to back, an audio
    // frame, and 7B 7C, which looks like the start of a frame until its second byte. After these
    // come a frame whose checksum is itself 7D, so that three 7D stand at its end, and a longer
    // audio frame. The last frame has 04 where its sum is 03.
    const QByteArray stream = hex("55") + hex("7b7b9503000000887d7d") + hex("7b7b1201000 37d7d")
            + hex("b32100002b0101000000e0e3") + hex("7b7c") + hex("7b7b8a020001" "7d7d7d")
            + hex("b322000102000601") + QByteArray(14, '\0') + hex("7b7b12010004 7d7d");
    // The stream fed in one piece gives the reference that the cut versions are compared with. Its
    // kinds and sizes are checked first, so that a wrong reference cannot pass.
    SimFrameSplitter whole;
    const QVector<SimFrame> ref = whole.feed(stream, 0);
    QVector<int> kinds;
    for (const SimFrame &f : ref)
        kinds << int(f.kind);
    QCOMPARE(kinds, (QVector<int>{SimFrame::Noise, SimFrame::Switcher, SimFrame::Switcher, SimFrame::Audio,
                                  SimFrame::Noise, SimFrame::Switcher, SimFrame::Audio, SimFrame::Switcher}));
    QVERIFY(ref[1].checksumValid && ref[2].checksumValid && ref[5].checksumValid);
    // A frame with a wrong sum is still reported as a switcher frame and not as noise. Only its
    // flag tells the difference.
    QVERIFY(!ref[7].checksumValid);
    QCOMPARE(ref[3].bytes.size(), 12);
    QCOMPARE(ref[6].bytes.size(), 22);
    // Runs from single bytes up to the whole stream, with a new splitter each time. mid() shortens
    // the last chunk, so the sizes need not divide the length, and a cut falls inside each frame
    // in some of the rounds.
    for (int size = 1; size <= stream.size(); ++size) {
        SimFrameSplitter s;
        QVector<SimFrame> got;
        for (int i = 0; i < stream.size(); i += size)
            got += s.feed(stream.mid(i, size), i);
        // Noise is left out, since the way stray bytes are grouped may depend on the cuts. The bar
        // after each frame keeps the boundaries in the comparison: without it, the same bytes
        // divided in another way would look equal.
        QByteArray frames, refFrames;
        for (const SimFrame &f : got)
            if (f.kind != SimFrame::Noise)
                frames += f.bytes + '|';
        for (const SimFrame &f : ref)
            if (f.kind != SimFrame::Noise)
                refFrames += f.bytes + '|';
        QCOMPARE(frames, refFrames);
    }
}

// A multi-output switch of 130 outputs carries only the low 8 bits of its
// 261-byte payload length; the splitter still finds the whole frame.
void tst_SimPeers::splitterLongPayload()
{
    // One leading byte and 130 pairs of input and output make 1 + 260 = 261 bytes. With the 7
    // bytes around it the frame has 268.
    QByteArray payload(1, char(0x01));
    for (int o = 0; o < 130; ++o)
        payload += char(7) + QByteArray(1, char(o));
    const QByteArray f = sw(0x94, payload);
    QCOMPARE(f.size(), 268);
    QCOMPARE(quint8(f.at(3)), quint8(0x05));
    SimFrameSplitter s;
    // The length byte 05 alone would promise a frame of 12 bytes. With 100 bytes given, the
    // splitter must hold back instead of cutting the frame short.
    QVector<SimFrame> got = s.feed(f.left(100), 1);
    QVERIFY(got.isEmpty());
    got = s.feed(f.mid(100), 2);
    QCOMPARE(got.size(), 1);
    QVERIFY(got[0].checksumValid);
    QCOMPARE(got[0].payload, payload);
    // The first time belongs to the call that brought the first byte, the second to the call that
    // completed the frame. The test passes 1 and 2 as times to tell them apart.
    QCOMPARE(got[0].firstByteNs, qint64(1));
    QCOMPARE(got[0].arrivalNs, qint64(2));
}

// One request and one exact answer per row, on a device nothing was written to. An empty reply
// means that the simulator has to stay silent.
void tst_SimPeers::answersOverTcp_data()
{
    QTest::addColumn<SimDeviceModel>("model");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");   // exact bytes, empty: no answer

    const SimDeviceModel m16 = SimDeviceModel::make(16, 16);
    QByteArray identity16;
    // On a new model output i shows input i, so the route table is 00 to 0F.
    for (int i = 0; i < 16; ++i)
        identity16 += char(i);
    // The same 16 entries set to 4, the table after input 4 has been switched to all outputs.
    QByteArray to4 = identity16;
    to4.fill(char(4));

    QTest::newRow("identify 16x16") << m16 << hex("7b7b9503000000887d7d")
                                    << hex("7b7b950e00101010101e0000000000000000f17d7d");
    QTest::newRow("route table") << m16 << hex("7b7b120100037d7d") << hex("7b7b1110000102030405060708090a0b0c0d0e0f897d7d");
    // A switch is answered with the whole route table and not with an echo. Only the entry for
    // output 3 changes, from 03 to 00.
    QTest::newRow("switch 0 to 3") << m16 << hex("7b7b01020003f67d7d")
                                   << hex("7b7b111000010200040506070809 0a0b0c0d0e0f867d7d");
    // FF in the output's place means all outputs.
    QTest::newRow("switch 4 to all") << m16 << hex("7b7b010204fff67d7d") << sw(0x11, to4);
    // The payload is the leading byte with no pair after it. Nothing is switched, and the table is
    // sent all the same.
    QTest::newRow("multi-output switch, empty list") << m16 << hex("7b7b9401018 67d7d") << sw(0x11, identity16);
    QTest::newRow("identify 160x160 with cards") << richModel() << hex("7b7b9503000000887d7d")
            << sw(0x95, hex("00a0a0a0a01e00000000" "0100a09f00" "0100009e00" "00" "00"));
    QTest::newRow("product scale") << m16 << hex("7b7b950301100 8a17d7d") << hex("7b7b95030110 08a17d7d");
    QTest::newRow("firmware, input board 2") << m16 << sw(0x96, hex("024400000000000000"))
                                             << sw(0x96, hex("02442024011510300 0"));
    QTest::newRow("freeze output 5 on") << m16 << hex("7b7b4904053003017 67d7d") << hex("7b7b490405300301767d7d");
    // A text read on an output without text is answered by the two address bytes alone.
    QTest::newRow("OSD text read, output 3") << m16 << hex("7b7b880002038 1fe7d7d") << sw(0x88, hex("0381"));
    QTest::newRow("OSD label reset") << m16 << hex("7b7b8a0200017d7d7d") << hex("7b7b8a0200017d7d7d");
    QTest::newRow("relay read") << m16 << hex("7b7b3304008003 00aa7d7d") << sw(0x33, hex("00800300"));
    QTest::newRow("preview source write") << m16 << hex("7b7bc303010105bd7d7d") << hex("7b7bc303010105bd7d7d");
    // The field has a fixed 40 bytes, so "SIM-0001" is followed by 32 zeros. The device name below
    // has 18 letters and 22 zeros.
    QTest::newRow("serial number read") << m16 << sw(0x47, hex("0080") + QByteArray(40, '\0'))
                                        << sw(0x47, hex("0080") + QByteArray("SIM-0001") + QByteArray(32, '\0'));
    QTest::newRow("device name read") << m16 << sw(0x47, hex("0081") + QByteArray(40, '\0'))
                                      << sw(0x47, hex("0081") + QByteArray("Simulated switcher") + QByteArray(22, '\0'));
    // Two lines of 21 bytes make the 42: "MATRIX" and 15 zeros, then "READY" and 16 zeros.
    QTest::newRow("front panel read") << m16 << sw(0x44, hex("0081") + QByteArray(42, '\0'))
            << sw(0x44, hex("0081") + QByteArray("MATRIX") + QByteArray(15, '\0') + QByteArray("READY") + QByteArray(16, '\0'));
    QTest::newRow("board address") << m16 << sw(0x20, hex("01")) << sw(0x20, hex("01"));
    QTest::newRow("input info 5") << m16 << hex("7b7b7f0205c0367d7d")
            << sw(0x7F, hex("05c0" "01 00 00 00 00" "0780 0438 01 3c" "0000 0000 01 00") + QByteArray(3, '\0'));
    QTest::newRow("output info 5") << m16 << hex("7b7b7f020580f67d7d")
            << sw(0x7F, hex("0580" "02 00 00 00" "0780 0438 01 3c" "00 00 00 00") + QByteArray(6, '\0'));
    QTest::newRow("user resolution write") << m16 << hex("7b7ba40605000001000 2a27d7d") << hex("7b7ba40605000001000 2a27d7d");
    QTest::newRow("no-signal mode") << m16 << hex("7b7bd703ff40020b7d7d") << hex("7b7bd703ff40020b7d7d");
    QTest::newRow("bind read") << m16 << sw(0x45, hex("00f0") + QByteArray(10, '\0')) << sw(0x45, hex("00f0") + QByteArray(10, '\0'));
    // Input 0x20 is 32 and lies beyond the 16 inputs. This read is still answered, with mode 0,
    // whereas the EDID read in the next row gets an error frame.
    QTest::newRow("EDID mode read beyond inputs") << m16 << sw(0xC2, hex("20c000")) << sw(0xC2, hex("20c000"));
    // Outputs are counted from 0, so 0x10 is the first one past the end. The answer is a frame
    // with command FF that names the output and the refused command, B8.
    QTest::newRow("EDID read, output beyond count") << m16 << sw(0xB8, hex("1080 00") + QByteArray(16, '\0'))
                                                    << sw(0xFF, hex("10b801"));
    QTest::newRow("EDID write chunk 0x30") << m16 << sw(0xB8, hex("034030") + QByteArray(16, 'E'))
                                           << sw(0xB8, hex("034030") + QByteArray(16, 'E'));
    QTest::newRow("network module over the link") << m16 << sw(0x9A, hex("00"))
            << sw(0x9A, QByteArray(1, '\0') + "V1.0.3" + '\x01' + "001A2B3C4D5E" + '\x02'
                        + "STATIC,192.168.1.20,255.255.255.0,192.168.1.1" + '\r' + '\x08' + "NetModule");
    const QByteArray at = "AT+WANN=STATIC,10.0.0.2,255.0.0.0,10.0.0.1\r";
    QTest::newRow("network module address") << m16 << sw(0x9B, at) << sw(0x9B, at);
    // The answer drops the two leading bytes of a wall write and gives cell count, rows and
    // columns, then 8 bytes for each cell: here 1, 1, 1 and one empty cell.
    QTest::newRow("wall read, 1x1") << m16 << sw(0x93, hex("0080000000")) << sw(0x93, hex("010101" "0000000000000000"));
    QTest::newRow("multiview layer") << m16 << sw(0x9F, hex("0700040201")) << sw(0x9F, hex("0700040201"));
    QTest::newRow("scene save: no answer") << m16 << hex("7b7b020102f57d7d") << QByteArray();
    QTest::newRow("scene recall: route table") << m16 << hex("7b7b030102f67d7d") << sw(0x11, identity16);
    QTest::newRow("wall write: no answer") << m16 << hex("7b7b9305000006020393 7d7d") << QByteArray();
    QTest::newRow("serial data line: no answer") << m16 << sw(0x33, hex("0000004142430d00")) << QByteArray();
    QTest::newRow("factory reset: no answer") << m16 << sw(0xAA, hex("0101")) << QByteArray();
    QTest::newRow("unknown command: no answer") << m16 << sw(0x66, hex("00")) << QByteArray();
    // The same bytes are answered in the next row, where the model has an audio card.
    QTest::newRow("audio, no card: no answer") << m16 << hex("b32100002b0101000000e0e3") << QByteArray();
    // E0 E3 is a signed number with its low byte first: 0xE3E0 is -7200, or -72.00 dB. The answer
    // repeats the request with E0 in the fourth byte.
    QTest::newRow("audio input volume -72 dB") << richModel() << hex("b32100002b0101000000e0e3")
                                                << hex("b32100e02b0101000000e0e3");
    QTest::newRow("audio crosspoint") << richModel() << hex("b3210000a6000100060501 00") << hex("b32100e0a6000100060501 00");
    // Outputs 0 to 5 with two bytes each make the 12 zero bytes.
    QTest::newRow("audio read output mutes") << richModel() << hex("b32200010100050 2") + QByteArray(12, '\0')
                                             << hex("b32200e101000502") + QByteArray(12, '\0');
    // The matrix comes as six rows of 8 bytes, one row for each output, 48 bytes in all.
    QTest::newRow("audio read matrix") << richModel() << hex("b322000103000501")
                                       << hex("b32200e103000501") + QByteArray(48, '\0');
    QTest::newRow("audio load preset 3") << richModel() << hex("b31300000300") << hex("b31300e00300");
    // Presets run from 0 to 15, so 0x10 is the first number refused, and it is refused by silence.
    QTest::newRow("audio preset 16: no answer") << richModel() << hex("b31500001000") << QByteArray();
}

// Sends one request through a real socket and compares the record that the simulator keeps as well
// as the bytes that come back.
void tst_SimPeers::answersOverTcp()
{
    QFETCH(SimDeviceModel, model);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimSwitcher sim(model);
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    c.send(request);
    // Counting records and not frames also shows that the request was taken as one unit, with no
    // stray bytes beside it.
    QTRY_COMPARE(sim.records().size(), 1);
    const SimRecord r = sim.records().at(0);
    QCOMPARE(r.bytes, request);
    QVERIFY(r.checksumValid);
    QCOMPARE(r.answered, !reply.isEmpty());
    if (reply.isEmpty()) {
        // Silence has no event to wait for, so the test gives a wrong answer 100 ms to arrive.
        QTest::qWait(100);
        QCOMPARE(c.received, QByteArray());
        return;
    }
    // Waits for at least the expected length and then 30 ms more. Surplus bytes would then be in
    // the buffer and fail the comparison.
    QTRY_VERIFY(c.received.size() >= reply.size());
    QTest::qWait(30);
    QCOMPARE(c.received.toHex(' '), reply.toHex(' '));
    // Audio answers begin with B3 and do not have the 7B frame's checksum, so the sum is checked
    // for switcher answers only.
    if (reply.startsWith(hex("7b7b")))
        QVERIFY(checksumOk(c.received));
}

// Writes first, then a read whose answer shows them.
void tst_SimPeers::answersAfterWrites_data()
{
    // In many of these rows the read form of a command is its write form with 0x80 added to the
    // second payload byte: 40 becomes C0, 70 becomes F0 and 01 becomes 81. The answer repeats that
    // byte and puts the stored values after it.
    QTest::addColumn<SimDeviceModel>("model");
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    const SimDeviceModel m16 = SimDeviceModel::make(16, 16);
    QByteArray identity16;
    for (int i = 0; i < 16; ++i)
        identity16 += char(i);

    // Input 9 goes to output 1 and is saved as scene 2, then input 0 is switched there. The recall
    // has to bring the 9 back, so an answer with 0 in that place means that save or recall did
    // nothing.
    QByteArray scene = identity16;
    scene[1] = 9;
    QTest::newRow("scene save, switch, recall") << m16
            << QList<QByteArray>{sw(0x01, hex("0901")), sw(0x02, hex("02")), sw(0x01, hex("0001"))}
            << sw(0x03, hex("02")) << sw(0x11, scene);
    // Scene 0x1E is out of range, so neither the save nor the recall changes anything. Output 1
    // stays on input 0 from the last switch, and the table is still sent as the answer.
    QTest::newRow("scene beyond the scene count") << m16
            << QList<QByteArray>{sw(0x01, hex("0901")), sw(0x02, hex("1e")), sw(0x01, hex("0001"))}
            << sw(0x03, hex("1e")) << sw(0x11, QByteArray(1, 0) + QByteArray(1, 0) + identity16.mid(2));
    // Two pairs, input 3 to output 0 and input 3 to output 15, so the first and the last entry
    // change and the 14 between them stay.
    QTest::newRow("multi-output switch") << m16 << QList<QByteArray>{sw(0x94, hex("01" "0300" "030f"))}
            << sw(0x12, hex("00")) << sw(0x11, QByteArray(1, 3) + identity16.mid(1, 14) + QByteArray(1, 3));
    QTest::newRow("product scale, then identify") << m16 << QList<QByteArray>{hex("7b7b95030110 08a17d7d")}
            << hex("7b7b9503000000887d7d") << sw(0x95, hex("00100810101e00000000" "00000000"));
    QTest::newRow("binds") << m16 << QList<QByteArray>{sw(0x45, hex("0070" "09830000000000000080"))}
            << sw(0x45, hex("00f0") + QByteArray(10, '\0')) << sw(0x45, hex("00f0" "09830000000000000080"));
    // The first write sets all 13 bytes through item FF, the second sets item 00 alone to 0. The
    // answer differs from the first write in its leading byte only, 00 for 01.
    QTest::newRow("OSD attributes, all then one item") << m16
            << QList<QByteArray>{sw(0x89, hex("0201ff" "010f0102030405000100020003")), sw(0x89, hex("02010000"))}
            << sw(0x89, hex("0281ff") + QByteArray(13, '\0')) << sw(0x89, hex("0281ff" "000f0102030405000100020003"));
    // Port FF reaches all inputs, and reading input 5 stands in for any one of them.
    QTest::newRow("OSD text to every input") << m16 << QList<QByteArray>{sw(0x88, hex("ff00") + "Cam")}
            << sw(0x88, hex("0580")) << sw(0x88, hex("0580") + "Cam");
    QTest::newRow("OSD reset clears texts") << m16
            << QList<QByteArray>{sw(0x88, hex("0301") + "X"), sw(0x8A, hex("0001"))}
            << sw(0x88, hex("0381")) << sw(0x88, hex("0381"));
    QTest::newRow("EDID write, read the input record back through the mode") << m16
            << QList<QByteArray>{sw(0xC2, hex("044002"))} << sw(0xC2, hex("04c000")) << sw(0xC2, hex("04c002"));
    // A multiview card sits on a board of kind 1.
    QTest::newRow("output mode of a multiview card") << [] { SimDeviceModel m = SimDeviceModel::make(16, 16); m.addMultiviewCard(4); return m; }()
            << QList<QByteArray>{sw(0xA1, hex("040000"))}
            << sw(0x7F, hex("0680")) << sw(0x7F, hex("0680" "01 00 00 01" "0780 0438 01 3c" "00 00 00 00") + QByteArray(6, '\0'));
    // The kinds are listed port by port, so the 4 belongs to input 2, the one that is written and
    // read. Type 06 comes back together with a last byte of 01 that the write did not send.
    QTest::newRow("analogue type on a kind-4 input takes L/R") << [] { SimDeviceModel m = SimDeviceModel::make(16, 16); m.setBoardKinds({1, 1, 4}, {}); return m; }()
            << QList<QByteArray>{sw(0xB0, hex("02600600"))}
            << sw(0x7F, hex("02c0")) << sw(0x7F, hex("02c0" "04 00 06 00 01" "0780 0438 01 3c" "0000 0000 01 00") + QByteArray(3, '\0'));
    QTest::newRow("new type on a kind-7 output starts at format 0") << [] {
                SimDeviceModel m = SimDeviceModel::make(16, 16);
                m.setBoardKinds({}, {2, 2, 2, 7});
                m.outputPorts[3].outputType = 7;
                // A format other than 0 is set beforehand, so a type write that left the old
                // format in place would show in the answer.
                m.outputPorts[3].formatIndex = 5;
                return m; }()
            << QList<QByteArray>{sw(0xB0, hex("03000500"))}
            << sw(0x7F, hex("0380")) << sw(0x7F, hex("0380" "07 00 00 05" "0780 0438 01 3c" "00 00 00 00") + QByteArray(6, '\0'));
    // Entries 8 to 11 have kind 9. The mode is written at output 8 and the information is read at
    // output 9, another port of the same kind.
    QTest::newRow("output mode on a kind-9 board") << [] { SimDeviceModel m = SimDeviceModel::make(16, 16); m.setBoardKinds({}, {2, 2, 2, 2, 2, 2, 2, 2, 9, 9, 9, 9}); return m; }()
            << QList<QByteArray>{sw(0xA1, hex("080001"))}
            << sw(0x7F, hex("0980")) << sw(0x7F, hex("0980" "09 02 00 00" "0780 0438 01 3c" "00 00 00 00") + QByteArray(6, '\0'));
    // The second write, command A2, puts 05 in the field ahead of the window list. The read then
    // has to show both writes in one answer.
    QTest::newRow("multiview window, then read") << m16
            << QList<QByteArray>{sw(0x9C, hex("0800" "01" "00" "01" "02" "0010 0020 0780 0438" "01020304")), sw(0xA2, hex("080005"))}
            << sw(0x9C, hex("0880"))
            << sw(0x9C, hex("0880" "0780 0438" "01" "05" "00 01 02 0010 0020 0780 0438 01020304"));
    // The header after the two leading bytes is 2 cells, 2 rows and 1 column. The read returns it
    // and both cells unchanged, with the leading bytes gone.
    QTest::newRow("wall layout, read back") << m16
            << QList<QByteArray>{sw(0x93, hex("0000020201" "0100000102030405" "0200010000000006"))}
            << sw(0x93, hex("0080000000")) << sw(0x93, hex("020201" "0100000102030405" "0200010000000006"));
    QTest::newRow("front panel") << m16
            << QList<QByteArray>{sw(0x44, hex("0001") + QByteArray("Line one").leftJustified(20, '\0') + '\0'
                                           + QByteArray("Line two").leftJustified(20, '\0') + '\0')}
            << sw(0x44, hex("0081") + QByteArray(42, '\0'))
            << sw(0x44, hex("0081") + QByteArray("Line one").leftJustified(20, '\0') + '\0'
                  + QByteArray("Line two").leftJustified(20, '\0') + '\0');
    // The address is written as a line of text ending in a carriage return. The read answer
    // contains the part after the equals sign, between the simulator's own version, MAC and name.
    QTest::newRow("network module address, then read") << m16
            << QList<QByteArray>{sw(0x9B, "AT+WANN=DHCP,10.0.0.2,255.0.0.0,10.0.0.1\r")} << sw(0x9A, hex("00"))
            << sw(0x9A, QByteArray(1, '\0') + "V1.0.3" + '\x01' + "001A2B3C4D5E" + '\x02'
                        + "DHCP,10.0.0.2,255.0.0.0,10.0.0.1" + '\r' + '\x08' + "NetModule");
    QTest::newRow("peripheral outputs") << m16 << QList<QByteArray>{sw(0x33, hex("000002a5"))}
            << sw(0x33, hex("00800200")) << sw(0x33, hex("008002a5"));
    // Inputs 3 and 6 are muted. Seven values of two bytes come back, low byte first, so 01 00
    // stands in the fourth and the seventh place.
    QTest::newRow("audio mutes") << richModel()
            << QList<QByteArray>{hex("b32100002b01020003000100"), hex("b32100002b01020006000100")}
            << hex("b322000102000602") + QByteArray(14, '\0')
            << hex("b32200e102000602" "0000 0000 0000 0100 0000 0000 0100");
    // The request gives its range as 05 to 00, and the answer follows that direction: the volume
    // written for output 5 comes first.
    QTest::newRow("audio output volumes, last to first") << richModel()
            << QList<QByteArray>{hex("b32100002701010005001804")}
            << hex("b322000101050001") + QByteArray(12, '\0')
            << hex("b32200e101050001" "1804 0000 0000 0000 0000 0000");
    // Each output has a row of 8 bytes with one bit per input. Point 0, 0 sets bit 0 of the first
    // row, 01, and input 6 to output 5 sets bit 6 of the last row, 40. The third write gives input
    // 3 the value 2, which leaves the point off, or the last row would start with 48.
    QTest::newRow("audio matrix rows") << richModel()
            << QList<QByteArray>{hex("b3210000a60001000000 0100"), hex("b3210000a60001000605 0100"), hex("b3210000a60001000305 0200")}
            << hex("b322000103000501")
            << hex("b32200e103000501") + hex("01") + QByteArray(7, '\0') + QByteArray(32, '\0') + hex("40") + QByteArray(7, '\0');
    // Input 1 is set to 5, preset 7 is saved, the value is put to 0 and preset 7 is loaded.
    // Reading 5 proves that the preset kept the old value and that loading it replaced the new
    // one.
    QTest::newRow("audio preset save and load") << richModel()
            << QList<QByteArray>{hex("b32100002b01030001000500"), hex("b31500000700"), hex("b32100002b01030001000000"),
                                 hex("b31300000700")}
            << hex("b322000102010103") + QByteArray(2, '\0') << hex("b32200e102010103" "0500");
}

// Like answersOverTcp, but with writes ahead of the request. Their own answers are thrown away,
// and only the answer to the final read is compared.
void tst_SimPeers::answersAfterWrites()
{
    QFETCH(SimDeviceModel, model);
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimSwitcher sim(model);
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    for (const QByteArray &w : writes)
        c.send(w);
    // The writes may arrive joined together, so the test waits until the splitter has found as
    // many frames as were sent. A stray or missing frame stops it here.
    QTRY_COMPARE(sim.frames().size(), writes.size());
    for (const SimRecord &r : sim.frames())
        QVERIFY(r.checksumValid);
    // The answers to the writes may still be on their way. They get 30 ms to arrive before the
    // buffer is cleared, otherwise they would be mixed up with the answer to the read.
    QTest::qWait(30);
    c.received.clear();
    c.send(request);
    QTRY_VERIFY(c.received.size() >= reply.size());
    QTest::qWait(30);
    QCOMPARE(c.received.toHex(' '), reply.toHex(' '));
}

// A switch to 130 outputs has a 261-byte payload under LEN 0x05; a wall of
// 36 cells is answered with LEN holding the low 8 bits of 291.
void tst_SimPeers::longPayloadOverTcp()
{
    // 160 outputs are needed so that a list of 130 stays in range. The other 30 keep their routes.
    SimSwitcher sim(SimDeviceModel::make(160, 160));
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    QByteArray payload(1, char(0x01));
    for (int o = 0; o < 130; ++o)
        payload += char(7) + QByteArray(1, char(o));
    c.send(sw(0x94, payload));
    // The route table for 160 outputs and the 7 bytes around it make 167. Its length byte is A0,
    // and its first 130 entries are input 7.
    QTRY_COMPARE(c.received.size(), 167);
    QVERIFY(c.received.startsWith(hex("7b7b11a0") + QByteArray(130, 7)));
    QVERIFY(checksumOk(c.received));
    QVERIFY(sim.frames().at(0).checksumValid);

    // The header announces 0x24, that is 36 cells, in 6 rows and 6 columns. Each cell added below
    // has 2 + 1 + 5 = 8 bytes.
    QByteArray wall = hex("00002406 06");
    for (int i = 0; i < 36; ++i)
        wall += hex("0000") + char(i) + hex("0000000000");
    c.received.clear();
    // Write and read go out in one piece. The wall write is not answered, so what arrives is the
    // answer to the read alone.
    c.send(sw(0x93, wall) + sw(0x93, hex("0080000000")));
    // Three header bytes, 36 cells of 8 bytes and the 7 bytes of the frame make 298. The payload
    // of 291 is 0x123, of which the length byte keeps 23.
    QTRY_COMPARE(c.received.size(), 3 + 36 * 8 + 7);
    QCOMPARE(quint8(c.received.at(3)), quint8((3 + 36 * 8) & 0xFF));
    QCOMPARE(sim.model().wallCells.size(), 36);
}

// With the peer in a thread of its own the test thread may block.
void tst_SimPeers::peerInOwnThread()
{
    // The arguments of the thread object go on to the simulator. From here on the test reaches it
    // with call(), which runs the function on the peer and hands back its result.
    SimPeerThread<SimSwitcher> peer(SimDeviceModel::make(20, 40));
    const quint16 port = peer.call([](SimSwitcher &s) { s.listenTcp(); return s.tcpPort(); });
    QVERIFY(port != 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The blocking wait works here because the simulator has an event loop of its own. In the
    // tests with one thread it would hold up the accept and the answer.
    QVERIFY(socket.waitForConnected(5000));
    socket.write(hex("7b7b120100037d7d"));
    QByteArray got;
    // TCP may deliver the answer in parts, so the loop collects until 47 bytes are there, 40
    // outputs and the 7 bytes around them, or until 5 seconds pass without data.
    while (got.size() < 47 && socket.waitForReadyRead(5000))
        got += socket.readAll();
    QCOMPARE(got.size(), 47);
    QVERIFY(got.startsWith(hex("7b7b1128")));
    QCOMPARE(peer->frames().size(), 1);
    const QString path = peer.call([](SimSwitcher &s) { s.openPty(); return s.ptyPath(); });
    QVERIFY(path.startsWith("/dev/pts/"));
    // Sends a frame that no request asked for. It reaches the client that is already connected:
    // one payload byte and 7 around it make the 8 bytes read below.
    peer.call([](SimSwitcher &s) { s.sendFrame(0x11, hex("00")); });
    got.clear();
    while (got.size() < 8 && socket.waitForReadyRead(5000))
        got += socket.readAll();
    QCOMPARE(got, sw(0x11, hex("00")));
}

// The correct sum of this request is 03. The rows use 04 as a plain error and 0x99 as the value
// that the simulator takes for any sum once it is told to.
void tst_SimPeers::badChecksumIsRecordedNotAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("acceptWildcard");
    QTest::addColumn<bool>("answered");
    QTest::newRow("wrong sum") << hex("7b7b120100047d7d") << false << false;
    QTest::newRow("0x99, not accepted") << hex("7b7b120100997d7d") << false << false;
    QTest::newRow("0x99, accepted when asked") << hex("7b7b120100997d7d") << true << true;
}

void tst_SimPeers::badChecksumIsRecordedNotAnswered()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, acceptWildcard);
    QFETCH(bool, answered);
    SimSwitcher sim;
    sim.setAcceptWildcardChecksum(acceptWildcard);
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    // A correct request follows the bad one at once. It shows that the splitter finds its place
    // again, and its answer marks the point by which an answer to the first would have come.
    c.send(request + hex("7b7b120100037d7d"));
    QTRY_COMPARE(sim.frames().size(), 2);
    const QVector<SimRecord> f = sim.frames();
    QCOMPARE(f[0].bytes, request);
    // Accepting 0x99 does not make the sum valid. The record keeps the flag at false and only
    // answered changes.
    QVERIFY(!f[0].checksumValid);
    QCOMPARE(f[0].answered, answered);
    QVERIFY(f[1].checksumValid);
    const QByteArray table = hex("7b7b1110000102030405060708090a0b0c0d0e0f897d7d");
    // Both frames ask for the same table, so the number of copies tells how many of them were
    // answered.
    const QByteArray expected = answered ? table + table : table;
    QTRY_COMPARE(c.received.size(), expected.size());
    QTest::qWait(30);
    QCOMPARE(c.received, expected);
}

void tst_SimPeers::recordsArrivalTimes()
{
    SimSwitcher sim;
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    // Taken after the connection stands and before the first byte is sent, as the lower limit for
    // the recorded times.
    const qint64 before = sim.nowNs();
    const QByteArray id = hex("7b7b9503000000887d7d");
    // The frame is cut after its length byte and completed 80 ms later. The check asks for 60 ms
    // between the two times, which leaves room for a first part that was read late.
    c.send(id.left(4));
    QTest::qWait(80);
    c.send(id.mid(4));
    QTRY_COMPARE(sim.frames().size(), 1);
    QTest::qWait(50);
    // The stray byte is sent in one piece with the next frame and has to be recorded apart,
    // between the two frames. That gives three records but two frames.
    c.send(hex("ff") + hex("7b7b120100037d7d"));
    QTRY_COMPARE(sim.frames().size(), 2);
    const QVector<SimRecord> all = sim.records();
    QCOMPARE(all.size(), 3);
    QCOMPARE(int(all[1].kind), int(SimFrame::Noise));
    QCOMPARE(all[1].bytes, hex("ff"));
    const SimRecord a = all[0], b = all[2];
    QVERIFY(a.firstByteNs >= before);
    // Times are in nanoseconds, a million to the millisecond.
    QVERIFY(a.arrivalNs - a.firstByteNs >= 60 * 1000000LL);  // the frame came in two parts
    QVERIFY(b.arrivalNs - a.arrivalNs >= 40 * 1000000LL);
    QVERIFY(b.arrivalNs <= sim.nowNs());
    QCOMPARE(a.link, SimLink::Tcp);
    QVERIFY(a.connection > 0);
    QCOMPARE(sim.framesWithCommand(0x12).size(), 1);
    sim.clearRecords();
    QVERIFY(sim.records().isEmpty());
}

void tst_SimPeers::writesChangeTheModel()
{
    SimSwitcher sim(SimDeviceModel::make(20, 40));
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    const QByteArray osd = QByteArray("Hall A");
    // Seven writes go out in one piece. The name and the wall are not answered, so five answers
    // come back: 47 bytes for the route table, then 11, 16, 13 and 11.
    c.send(sw(0x01, hex("0702")) + sw(0x49, hex("05300301")) + sw(0x88, hex("0301") + osd)
           + sw(0x47, hex("0001") + QByteArray("Studio").leftJustified(40, '\0'))
           + sw(0x93, hex("0000020102" "0100000000000000" "0100010000000003"))
           + sw(0xA4, hex("0200") + hex("0f000870")) + sw(0x33, hex("00000301")));
    QTRY_COMPARE(sim.frames().size(), 7);
    // A copy made after the seventh frame was recorded, so each of the writes is in it.
    const SimDeviceModel m = sim.model();
    QCOMPARE(int(m.routes[2]), 7);
    QCOMPARE(int(m.outputPorts[5].freeze), 1);
    QCOMPARE(m.osdOutputs[3].text, osd);
    QCOMPARE(m.deviceName, QByteArray("Studio"));
    QCOMPARE(m.wallCells.size(), 2);
    QCOMPARE(int(m.wallCells[1].input), 3);
    QCOMPARE(int(m.wallColumns), 2);
    // The width is sent high byte first: 0F 00 is 3840.
    QCOMPARE(int(m.outputPorts[2].userWidth), 3840);
    QCOMPARE(int(m.relays), 1);
    // Route-table answers carry 40 outputs; then the four acknowledgements.
    QTRY_COMPARE(c.received.size(), 47 + 11 + 16 + 13 + 11);
    QVERIFY(c.received.startsWith(hex("7b7b1128")));
    // Reading back what was written.
    c.received.clear();
    c.send(sw(0x88, hex("0381")));
    QTRY_COMPARE(c.received, sw(0x88, hex("0381") + osd));
    // Changes the model directly, with no command and no frame. The next read has to show it,
    // which proves that answers are built from the current model.
    sim.editModel([](SimDeviceModel &mm) { mm.routes[0] = 9; });
    c.received.clear();
    c.send(hex("7b7b120100037d7d"));
    QTRY_VERIFY(c.received.size() >= 47);
    QCOMPARE(int(quint8(c.received.at(4))), 9);
}

void tst_SimPeers::configBlockInPackets()
{
    SimDeviceModel m = SimDeviceModel::make(16, 16);
    // 500 bytes go out as packets of 240, 240 and 20. Each header gives the number of packets, 3,
    // and its own number from 0.
    m.configBlock = QByteArray(500, 'c');
    SimSwitcher sim(m);
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    c.send(sw(0x35, hex("0080")));
    // One request brings three frames, and the comparison takes them as one run of bytes, so their
    // order counts as well.
    const QByteArray expected = sw(0x35, hex("0080" "0003" "0000") + QByteArray(240, 'c'))
            + sw(0x35, hex("0080" "0003" "0001") + QByteArray(240, 'c'))
            + sw(0x35, hex("0080" "0003" "0002") + QByteArray(20, 'c'));
    QTRY_COMPARE(c.received.size(), expected.size());
    QCOMPARE(c.received, expected);
    // Import in two packets: each acknowledged with its header.
    c.received.clear();
    c.send(sw(0x35, hex("0000" "0002" "0000") + QByteArray(240, 'x')));
    c.send(sw(0x35, hex("0000" "0002" "0001") + QByteArray(3, 'y')));
    // An acknowledgement is the packet's header without its data, which tells the sender which
    // packet was taken.
    const QByteArray acks = sw(0x35, hex("0000" "0002" "0000")) + sw(0x35, hex("0000" "0002" "0001"));
    QTRY_COMPARE(c.received, acks);
    // The import replaces the old block: 243 bytes remain of 240 and 3, and nothing of the 500
    // from before. The import counts as complete after packet 1 of 2 packets, counted from 0.
    QCOMPARE(sim.model().configBlock, QByteArray(240, 'x') + QByteArray(3, 'y'));
    QVERIFY(sim.model().configImportComplete);
}

void tst_SimPeers::behaviourSilent()
{
    SimSwitcher sim;
    // The setting applies to this one command. The simulator still records the request and just
    // keeps its answer back.
    sim.setBehaviour(0x12, SimBehaviour::silentReply());
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    c.send(hex("7b7b120100037d7d"));
    QTRY_COMPARE(sim.frames().size(), 1);
    QTest::qWait(150);
    QCOMPARE(c.received, QByteArray());
    // Other commands still answer; the silent one still applies nothing new.
    c.send(hex("7b7b9503000000887d7d"));
    QTRY_VERIFY(c.received.startsWith(hex("7b7b950e")));
    // The default covers commands without a setting of their own, such as the switch sent next.
    sim.setDefaultBehaviour(SimBehaviour::silentReply());
    c.received.clear();
    c.send(hex("7b7b01020003f67d7d"));
    QTRY_COMPARE(sim.frames().size(), 3);
    QTest::qWait(100);
    QCOMPARE(c.received, QByteArray());
    // Output 3 starts on input 3, so a 0 here can only come from the switch.
    QCOMPARE(int(sim.model().routes[3]), 0);  // the write was applied
    // Removes the setting for 0x12 as well as the default, so the route table is answered again.
    sim.clearBehaviours();
    c.send(hex("7b7b120100037d7d"));
    QTRY_VERIFY(c.received.startsWith(hex("7b7b1110")));
}

void tst_SimPeers::behaviourSplit()
{
    SimSwitcher sim;
    sim.setBehaviour(0x12, SimBehaviour::split(3));
    QVERIFY(sim.listenTcp());
    // Watches the simulator's own writes, because TCP may join them on the way and the client then
    // cannot count them.
    QSignalSpy writes(&sim, &SimSwitcher::bytesWritten);
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    c.send(hex("7b7b120100037d7d"));
    const QByteArray table = hex("7b7b1110000102030405060708090a0b0c0d0e0f897d7d");
    QTRY_COMPARE(c.received, table);
    // The table is 23 bytes long and has to leave in 23 writes. The second argument of the signal
    // holds the bytes written, one each time.
    QCOMPARE(writes.size(), table.size());
    for (const QList<QVariant> &w : writes)
        QCOMPARE(w.at(1).toByteArray().size(), 1);
    // The pieces may be joined on arrival, so more than one delivery is all that can be asked for
    // here.
    QVERIFY(c.chunks >= 2);
}

void tst_SimPeers::behaviourCoalesce()
{
    SimSwitcher sim;
    // Three answers are gathered before anything is sent, or fewer once 2000 ms have passed. The
    // 100 ms wait below stays far from that limit, so the empty buffer shows that two answers are
    // being held.
    sim.setDefaultBehaviour(SimBehaviour::coalesced(3, 2000));
    QVERIFY(sim.listenTcp());
    QSignalSpy writes(&sim, &SimSwitcher::bytesWritten);
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    c.send(hex("7b7b120100037d7d"));
    c.send(hex("7b7b9503000000887d7d"));
    QTRY_COMPARE(sim.frames().size(), 2);
    QTest::qWait(100);
    QCOMPARE(c.received, QByteArray());  // held until the third answer
    c.send(hex("7b7b120100037d7d"));
    const QByteArray table = hex("7b7b1110000102030405060708090a0b0c0d0e0f897d7d");
    const QByteArray id = hex("7b7b950e00101010101e0000000000000000f17d7d");
    QTRY_COMPARE(c.received, table + id + table);
    // The three answers leave in one write and in the order of their requests.
    QCOMPARE(writes.size(), 1);
    // A lone answer is flushed after the flush time.
    sim.setDefaultBehaviour(SimBehaviour::coalesced(5, 50));
    c.received.clear();
    c.send(hex("7b7b120100037d7d"));
    QTRY_COMPARE(c.received, table);
    // The spy keeps counting from before, so the lone answer is the second write.
    QCOMPARE(writes.size(), 2);
}

void tst_SimPeers::behaviourDelay()
{
    SimSwitcher sim;
    // Only the identify request is delayed. The route table sent right after it has no delay of
    // its own, which makes the order of the answers worth checking.
    sim.setBehaviour(0x95, SimBehaviour::delayed(250));
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    QElapsedTimer t;
    t.start();
    c.send(hex("7b7b9503000000887d7d"));
    c.send(hex("7b7b120100037d7d"));
    // 14 and 16 payload bytes with 7 around each make 21 and 23. The time limit is given so that
    // the delay cannot use up the usual one.
    QTRY_VERIFY_WITH_TIMEOUT(c.received.size() >= 21 + 23, 5000);
    // Asks for 240 and not 250 ms, because a timer may fire slightly early.
    QVERIFY(t.elapsed() >= 240);
    // Answers keep their order: the delayed one holds back the next.
    QVERIFY(c.received.startsWith(hex("7b7b95")));
}

void tst_SimPeers::behaviourDrop()
{
    SimSwitcher sim;
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    QSignalSpy closed(&sim, &SimSwitcher::connectionClosed);
    // The count starts here: the first frame is answered as usual, and the second is recorded but
    // ends the connection without an answer.
    sim.dropAfterFrames(2);
    c.send(hex("7b7b9503000000887d7d"));
    QTRY_VERIFY(c.received.startsWith(hex("7b7b95")));
    c.send(hex("7b7b120100037d7d"));
    QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(sim.frames().size(), 2);
    QVERIFY(!sim.frames().at(1).answered);
    // 0x11 is the command byte of a route table and does not occur in the identify answer, so
    // finding it would mean that the second request was answered after all.
    QVERIFY(!c.received.contains(char(0x11)));
    // One-shot: the next client is served normally.
    Client d(sim.tcpPort());
    QVERIFY(d.waitConnected());
    d.send(hex("7b7b120100037d7d"));
    QTRY_VERIFY(d.received.startsWith(hex("7b7b1110")));
}

void tst_SimPeers::behaviourChecksum()
{
    SimSwitcher sim;
    QVERIFY(sim.listenTcp());
    Client c(sim.tcpPort());
    QVERIFY(c.waitConnected());
    SimBehaviour wild;
    // The frame stays correct except for its checksum byte, which is sent as 0x99. In 23 bytes it
    // is the third from the end, at index 20.
    wild.checksum = SimBehaviour::Checksum::Wildcard99;
    sim.setBehaviour(0x12, wild);
    c.send(hex("7b7b120100037d7d"));
    QTRY_COMPARE(c.received.size(), 23);
    QCOMPARE(quint8(c.received.at(20)), quint8(0x99));
    SimBehaviour wrong;
    // Here the sum is made false on purpose, so the length is right and the check on the sum has
    // to fail.
    wrong.checksum = SimBehaviour::Checksum::Wrong;
    sim.setBehaviour(0x12, wrong);
    c.received.clear();
    c.send(hex("7b7b120100037d7d"));
    QTRY_COMPARE(c.received.size(), 23);
    QVERIFY(!checksumOk(c.received));
}

void tst_SimPeers::servesPty()
{
    SimSwitcher sim;
    QVERIFY(sim.openPty());
    QVERIFY(sim.ptyPath().startsWith("/dev/pts/"));
    {
        // The inner block closes this end when it is left, before the port is opened a second time
        // below.
        PtyEnd end(sim.ptyPath());
        QVERIFY(end.fd >= 0);
        end.send(hex("7b7b9503000000887d7d"));
        // Each attempt of the QTRY macro calls poll() again and so reads what has arrived since
        // the last one.
        QTRY_COMPARE(end.poll(), hex("7b7b950e00101010101e0000000000000000f17d7d"));
        QCOMPARE(sim.frames().at(0).link, SimLink::Pty);
        end.received.clear();
        // Small writes are tried on the terminal too, where the reader must put the frame together
        // from its parts.
        sim.setBehaviour(0x12, SimBehaviour::split(1));
        end.send(hex("7b7b120100037d7d"));
        QTRY_COMPARE(end.poll(), hex("7b7b1110000102030405060708090a0b0c0d0e0f897d7d"));
        // Bytes with special meaning on a terminal pass unchanged both ways.
        end.received.clear();
        const QByteArray at = "AT+WANN=DHCP,0.0.0.0,0.0.0.0,0.0.0.0\r";
        // The text ends in a carriage return, and the switch carries 0x11 and 0x13, the flow
        // control characters. A terminal not in raw mode would change or swallow them, and the
        // frame would be incomplete or have a wrong sum.
        end.send(sw(0x9B, at) + sw(0x01, hex("1113")));
        QTRY_COMPARE(sim.frames().size(), 4);
        QVERIFY(sim.frames().at(2).checksumValid);
        QTRY_VERIFY(end.poll().size() >= sw(0x9B, at).size() + 23);
        QVERIFY(end.received.startsWith(sw(0x9B, at)));
        // The route table follows the echoed text. Its third byte, the command, is 0x11, so that
        // character has also survived the way back.
        QCOMPARE(quint8(end.received.at(sw(0x9B, at).size() + 2)), quint8(0x11));
    }
    // The program may close and reopen the port.
    PtyEnd again(sim.ptyPath());
    QVERIFY(again.fd >= 0);
    again.send(hex("7b7b120100037d7d"));
    QTRY_VERIFY(again.poll().size() >= 23);
    // Dropping closes the pty: the far end sees a hang-up.
    sim.dropAfterFrames(1);
    again.send(hex("7b7b120100037d7d"));
    // The path becomes empty once the terminal is closed. It can be opened again afterwards, so a
    // drop does not end the simulator.
    QTRY_VERIFY(sim.ptyPath().isEmpty());
    QVERIFY(sim.openPty());
    QVERIFY(!sim.ptyPath().isEmpty());
}

void tst_SimPeers::networkModule()
{
    SimNetworkModule nm;
    // Port 0 lets the system choose a free one, so parallel runs do not collide. The requests go
    // to whatever nm.port() reports.
    QVERIFY(nm.bind(QHostAddress::LocalHost, 0));
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVector<QByteArray> got;
    connect(&client, &QUdpSocket::readyRead, [&]() {
        // One readyRead may stand for several datagrams, so the loop empties the socket each time.
        while (client.hasPendingDatagrams())
            got << client.receiveDatagram().data();
    });
    auto send = [&](const QByteArray &d) { client.writeDatagram(d, QHostAddress::LocalHost, nm.port()); };
    const QByteArray mac = hex("001a2b3c4d5e");
    // The length is given because the text contains zeros, at which the conversion from a plain
    // string would stop. User and password take 6 bytes each.
    const QByteArray login = QByteArray("admin\0admin\0", 12);
    // A frame in the module's format: FF, a length that counts the command and the payload, the
    // command, the payload and a sum. The sum leaves out the FF, so a search without payload is FF
    // 01 01 02.
    auto frame = [](quint8 cmd, const QByteArray &payload) {
        QByteArray f;
        f += char(0xFF);
        f += char(payload.size() + 1);
        f += char(cmd);
        f += payload;
        unsigned s = 0;
        for (int i = 1; i < f.size(); ++i)
            s += quint8(f.at(i));
        f += char(s & 0xFF);
        return f;
    };

    send(hex("ff010102"));
    QTRY_COMPARE(got.size(), 1);
    QCOMPARE(got[0].size(), 36);
    // The second byte is the length of the whole answer, 0x24 or 36.
    QCOMPARE(got[0].left(2), hex("ff24"));
    QCOMPARE(got[0].mid(5, 4), hex("c0a80114"));
    QCOMPARE(got[0].mid(9, 6), mac);
    // The version has its low byte first: 2C 01 is 0x012C, or 300.
    QCOMPARE(got[0].mid(15, 2), hex("2c01"));
    QCOMPARE(got[0].mid(19, 10), QByteArray("NetModule\0", 10));

    const QByteArray read = frame(0x03, mac + login);
    // Three bytes at the start, 6 of MAC, 12 of login and the sum make 22.
    QCOMPARE(read.size(), 22);
    send(read);
    QTRY_COMPARE(got.size(), 2);
    const QByteArray block = got[1];
    QCOMPARE(block.size(), 130);
    QCOMPARE(block.mid(53, 6), mac);
    // The same address as in the search answer, but in reverse order. The two layouts must not be
    // read with one routine.
    QCOMPARE(block.mid(9, 4), hex("1401a8c0"));   // first octet last
    QCOMPARE(block.mid(37, 6), QByteArray("admin\0", 6));
    // Four bytes with the low one first: 0x0001C200 is 115200.
    QCOMPARE(block.mid(67, 4), hex("00c20100"));  // 115200

    // Wrong login, other MAC, bad checksum: recorded, not answered.
    send(frame(0x03, mac + QByteArray("admin\0wrong\0", 12)));
    send(frame(0x03, hex("001a2b3c4d5f") + login));
    // One added to the last byte spoils the sum and nothing else, so the refusal can have no other
    // cause.
    QByteArray bad = read;
    bad[bad.size() - 1] = char(bad.at(bad.size() - 1) + 1);
    send(bad);
    // The search, the good read and the three bad requests make five records. The number of
    // answers stays at two.
    QTRY_COMPARE(nm.records().size(), 5);
    QTest::qWait(100);
    QCOMPARE(got.size(), 2);
    QVERIFY(!nm.records()[2].loginValid);
    QVERIFY(!nm.records()[3].addressedToUs);
    QVERIFY(!nm.records()[4].checksumValid);

    // Basic write: the name changes; then save; then factory settings.
    QByteArray basic = block.left(67);
    // The name takes bytes 21 to 36 of the block. The part after the four letters is set to zero,
    // or the end of the old name would stay behind them.
    for (int i = 0; i < 16; ++i)
        basic[21 + i] = i < 4 ? "Hall"[i] : '\0';
    const QByteArray write = frame(0x05, mac + login + basic);
    // Three bytes at the start, 18 of MAC and login, 67 of data and the sum make 89.
    QCOMPARE(write.size(), 89);
    send(write);
    QTRY_COMPARE(got.size(), 3);
    // An acknowledgement repeats the command and ends in a status character, 4B for K, where a
    // request has its sum.
    QCOMPARE(got[2], hex("ff01054b"));
    QCOMPARE(nm.block().mid(21, 5), QByteArray("Hall\0", 5));
    // The remaining 63 bytes of the block are written back unchanged, so that only the name
    // differs from the factory settings.
    send(frame(0x06, mac + login + block.mid(67)));
    send(frame(0x04, mac + login));
    QTRY_COMPARE(got.size(), 5);
    QCOMPARE(got[3], hex("ff01064b"));
    QCOMPARE(got[4], hex("ff01044b"));
    send(frame(0x0B, mac + login));
    QTRY_COMPARE(got.size(), 6);
    QCOMPARE(got[5], hex("ff010b4b"));
    // The block read at the beginning serves as the factory state. Being equal to it again means
    // that the new name is gone.
    QCOMPARE(nm.block(), block);

    SimNetworkModuleConfig failing;
    // The restore can be made to report failure: its answer then ends in 45 for E, while the other
    // three bytes stay the same.
    failing.restoreStatus = 'E';
    nm.setConfig(failing);
    send(frame(0x0B, mac + login));
    QTRY_COMPARE(got.size(), 7);
    QCOMPARE(got[6], hex("ff010b45"));
    nm.setSilent(0x01, true);
    send(hex("ff010102"));
    // Eleven datagrams were sent to the module in this test. The last one is recorded although
    // command 0x01 no longer gets an answer.
    QTRY_COMPARE(nm.records().size(), 11);
    QTest::qWait(100);
    QCOMPARE(got.size(), 7);
}

// Needs a network namespace of its own (see sim_peers_netns.cmake): the
// search goes out by broadcast as the program sends it, and the answer comes
// back by unicast and, when asked, by broadcast too.
void tst_SimPeers::networkModuleBroadcast()
{
    // Broadcasts would reach the real network and the fixed port could be taken, so the test skips
    // itself unless the environment variable is set.
    if (!qEnvironmentVariableIsSet("MC_SIM_NETNS"))
        QSKIP("runs only inside its own network namespace");
    SimNetworkModule nm;
    // Without arguments the module binds to its usual port, which a client that searches by
    // broadcast has to know beforehand.
    QVERIFY(nm.bind());
    QCOMPARE(nm.port(), quint16(1901));
    QUdpSocket client;
    // Bound to all IPv4 addresses, because a socket on a single address might not get the answer
    // that is sent by broadcast.
    QVERIFY(client.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    QVector<QNetworkDatagram> got;
    connect(&client, &QUdpSocket::readyRead, [&]() {
        while (client.hasPendingDatagrams())
            got << client.receiveDatagram();
    });
    client.writeDatagram(hex("ff010102"), QHostAddress::Broadcast, 1901);
    QTRY_COMPARE(got.size(), 1);
    QCOMPARE(got[0].data().size(), 36);
    QVERIFY(!got[0].destinationAddress().isBroadcast());
    // The broadcast answer comes in addition to the unicast one, so one search now brings two
    // datagrams with the same content.
    nm.setAnswerByBroadcast(true);
    got.clear();
    client.writeDatagram(hex("ff010102"), QHostAddress::Broadcast, 1901);
    QTRY_COMPARE(got.size(), 2);
    QCOMPARE(got[0].data(), got[1].data());
    // Counts requests and not answers: two searches, although three datagrams came back.
    QCOMPARE(nm.records().size(), 2);
    QCOMPARE(nm.records()[0].from, QHostAddress(QStringLiteral("10.201.0.1")));
}

// Builds a main function with a QCoreApplication, whose event loop the sockets and the QTRY macros
// need. The .moc file included after it belongs to the test class declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_SimPeers)
#include "tst_sim_peers.moc"
