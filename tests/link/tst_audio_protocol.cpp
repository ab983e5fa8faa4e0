/*
 * Checks the audio protocol in both directions. Outgoing, a builder turns an action into a frame
 * plus a description of the reply to wait for and queues it in tcpClientQueues, from which the
 * tests take it back and compare it. Incoming, frames go through the decoder into an AudioCard,
 * which is compared with a copy changed by hand. The queue and the acting link are shared by the
 * tests: initTestCase() opens the queue and sets the link to Tcp, and init() empties the queue
 * before each test. A test that alters the link or S_Sync must put it back.
 */
#include <QtTest>

#include "tests/support/ActingLink.h"
#include "core/UiTexts.h"
#include "link/transport/AudioSend.h"
#include "link/transport/CommandQueue.h"
#include "pages/ReplyTexts.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// The spaces are there for reading only and are removed before the digits are turned into bytes.
QByteArray hx(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// The builders as data: each row of the builder table names one call.
const std::function<bool()> kCalls[] = {
    /*0*/ [] { return cmdAudioReadMatrix(); },
    /*1*/ [] { return cmdAudioReadInputVolumes(); },
    /*2*/ [] { return cmdAudioReadInputMutes(); },
    /*3*/ [] { return cmdAudioReadInputSensitivities(); },
    /*4*/ [] { return cmdAudioReadInputPhantoms(); },
    /*5*/ [] { return cmdAudioReadOutputVolumes(); },
    /*6*/ [] { return cmdAudioReadOutputMutes(); },
    /*7*/ [] { return cmdAudioSetInputVolume(0, -72.0f); },
    /*8*/ [] { return cmdAudioSetInputVolume(0, 12.0f); },
    /*9*/ [] { return cmdAudioSetInputVolume(6, -10.5f); },
    /*10*/ [] { return cmdAudioSetInputVolume(7, 0.0f); },
    /*11*/ [] { return cmdAudioSetInputVolume(0, 12.01f); },
    /*12*/ [] { return cmdAudioSetInputVolume(0, -72.01f); },
    /*13*/ [] { return cmdAudioSetInputVolume(0, std::numeric_limits<float>::quiet_NaN()); },
    /*14*/ [] { return cmdAudioSetInputVolume(0, std::numeric_limits<float>::infinity()); },
    /*15*/ [] { return cmdAudioSetInputVolume(0, -std::numeric_limits<float>::infinity()); },
    /*16*/ [] { return cmdAudioSetInputMute(6, 1); },
    /*17*/ [] { return cmdAudioSetInputMute(6, 2); },
    /*18*/ [] { return cmdAudioSetInputMute(7, 0); },
    /*19*/ [] { return cmdAudioSetInputSensitivity(3, 8); },
    /*20*/ [] { return cmdAudioSetInputSensitivity(3, 9); },
    /*21*/ [] { return cmdAudioSetInputPhantom(2, 1); },
    /*22*/ [] { return cmdAudioSetInputPhantom(2, 2); },
    /*23*/ [] { return cmdAudioSetOutputVolume(5, -0.5f); },
    /*24*/ [] { return cmdAudioSetOutputVolume(6, -0.5f); },
    /*25*/ [] { return cmdAudioSetOutputMute(5, 1); },
    /*26*/ [] { return cmdAudioSetOutputMute(6, 1); },
    /*27*/ [] { return cmdAudioSetMatrixPoint(6, 5, 1); },
    /*28*/ [] { return cmdAudioSetMatrixPoint(7, 0, 1); },
    /*29*/ [] { return cmdAudioSetMatrixPoint(0, 6, 1); },
    /*30*/ [] { return cmdAudioSetMatrixPoint(0, 0, 0xAB); },
    /*31*/ [] { return cmdAudioLoadPreset(15); },
    /*32*/ [] { return cmdAudioLoadPreset(16); },
    /*33*/ [] { return cmdAudioSavePreset(0); },
    /*34*/ [] { return cmdAudioSavePreset(16); },
    /*35*/ [] { return cmdAudioSetInputMute(quint32(-1), 1); },
    /*36*/ [] { return cmdAudioSetOutputVolume(0, -0.004f); },
};

// A card whose every field differs from what any row writes, so that an
// ignored frame is seen to change nothing.
AudioCard sentinelCard()
{
    // presetLoadPending is not set here; decode() sets it for each row. The matrix holds 7 because
    // the rows write 0 or 1 there, mute and phantom hold 9 for the same reason, and 99 lies above
    // both the volumes and the sensitivities used in the rows.
    AudioCard c{};
    c.in7FeedOutputPort = 77;
    for (qint32 &v : c.audioMatrix)
        v = 7;
    for (AudioInputState &s : c.audioInputs) {
        s.volumeDb = 99.0f;
        s.mute = 9;
        s.phantom = 9;
        s.sensitivity = 99;
    }
    for (AudioOutputState &s : c.audioOutputs) {
        s.volumeDb = 99.0f;
        s.mute = 9;
    }
    return c;
}

// Compares exactly, floats included, so a decoded volume has to round to the very same float as
// the value in the row: wire -1050 must give -10.5. The matrix is a plain integer array and can be
// compared as raw memory; the structs are compared field by field, since padding bytes could
// differ.
bool sameCard(const AudioCard &a, const AudioCard &b)
{
    if (a.in7FeedOutputPort != b.in7FeedOutputPort || a.presetLoadPending != b.presetLoadPending)
        return false;
    if (std::memcmp(a.audioMatrix, b.audioMatrix, sizeof a.audioMatrix) != 0)
        return false;
    for (int i = 0; i < kAudioInputCount; ++i) {
        const AudioInputState &x = a.audioInputs[i], &y = b.audioInputs[i];
        if (x.volumeDb != y.volumeDb || x.mute != y.mute || x.phantom != y.phantom || x.sensitivity != y.sensitivity)
            return false;
    }
    for (int i = 0; i < kAudioOutputCount; ++i)
        if (a.audioOutputs[i].volumeDb != b.audioOutputs[i].volumeDb || a.audioOutputs[i].mute != b.audioOutputs[i].mute)
            return false;
    return true;
}

// Applies the change a row expects to the sentinel card. Change texts:
// "" nothing, "in<c>.<field>=<v>", "out<c>.<field>=<v>", "m<index>=<v>",
// "diag" (input r to output r for r 0..5, every other crosspoint 0),
// "inVolumes" / "outMutes" (the values the read-answer rows carry).
void applyChange(AudioCard &c, const QString &change)
{
    // The named texts and the list have to be handled before the split at '=' below: a name has no
    // '=' and a list has several.
    if (change.isEmpty())
        return;
    if (change == QLatin1String("diag")) {
        // The matrix is stored output by output with seven inputs each, so input i to output j is
        // at i + 7 * j. Input 3 to output 2 is at 3 + 14 = 17, which the rows write as m17.
        for (int j = 0; j < kAudioOutputCount; ++j)
            for (int i = 0; i < kAudioInputCount; ++i)
                c.audioMatrix[i + 7 * j] = i == j ? 1 : 0;
        return;
    }
    if (change == QLatin1String("inVolumes")) {
        // These are hundredths of a dB on the wire: 0xE3E0 is -7200 as a signed 16-bit number,
        // giving -72.0, and 0x0064 is 100, giving 1.0. The order must match inVol in
        // decode_data().
        const float v[] = {-72.0f, 12.0f, 0.0f, -10.5f, -0.01f, 1.0f, -0.5f};
        for (int i = 0; i < 7; ++i)
            c.audioInputs[i].volumeDb = v[i];
        return;
    }
    if (change == QLatin1String("outMutes")) {
        const quint8 v[] = {1, 0, 0, 1, 0, 1}; // wire values 1, 0, 2, 1, 0xFFFF, 1
        for (int i = 0; i < 6; ++i)
            c.audioOutputs[i].mute = v[i];
        return;
    }
    if (change.contains(';')) {
        // Each part goes through this function again, so a list may hold texts of any form, and
        // they apply from left to right.
        for (const QString &part : change.split(';'))
            applyChange(c, part);
        return;
    }
    const QStringList kv = change.split('=');
    const double value = kv.at(1).toDouble();
    if (kv.at(0).startsWith('m')) {
        c.audioMatrix[kv.at(0).mid(1).toInt()] = int(value);
        return;
    }
    // For "in2.volume=-10" the prefix of two letters is dropped, leaving channel 2 and field
    // volume; "out" is three letters long. A field name not listed below changes nothing, so the
    // row would then expect an untouched card.
    const bool input = kv.at(0).startsWith(QLatin1String("in"));
    const QStringList parts = kv.at(0).mid(input ? 2 : 3).split('.');
    const int ch = parts.at(0).toInt();
    const QString field = parts.at(1);
    if (input) {
        AudioInputState &s = c.audioInputs[ch];
        if (field == QLatin1String("volume")) s.volumeDb = float(value);
        if (field == QLatin1String("mute")) s.mute = quint8(value);
        if (field == QLatin1String("phantom")) s.phantom = quint8(value);
        if (field == QLatin1String("sensitivity")) s.sensitivity = qint32(value);
    } else {
        AudioOutputState &s = c.audioOutputs[ch];
        if (field == QLatin1String("volume")) s.volumeDb = float(value);
        if (field == QLatin1String("mute")) s.mute = quint8(value);
    }
}

// Puts the eight-byte header of a read answer in front of the data. The length is not checked
// against first and last, so rows can ask for answers that are too short, too long or out of
// range. Group 1 is the outputs, 2 the inputs and 3 the matrix.
QByteArray readAnswer(quint8 group, quint8 first, quint8 last, quint8 param, const QByteArray &data)
{
    QByteArray f = hx("B3 22 00 E1");
    f.append(char(group)).append(char(first)).append(char(last)).append(char(param));
    return f + data;
}

// Low byte first: 0x04B0 becomes B0 04.
QByteArray u16s(std::initializer_list<quint16> values)
{
    QByteArray b;
    for (quint16 v : values)
        b.append(char(v & 0xFF)).append(char(v >> 8));
    return b;
}

// Each matrix row takes eight bytes, of which the first is a mask: bit i is set when input i feeds
// that output. The filler is non-zero so that a decoder reading it as data would give a wrong
// card.
QByteArray matrixRows(std::initializer_list<quint8> masks)
{
    QByteArray b;
    for (quint8 m : masks) {
        b.append(char(m));
        b.append(QByteArray(7, char(0x5A))); // unused bytes
    }
    return b;
}

} // namespace

Q_DECLARE_METATYPE(AudioRefresh)
Q_DECLARE_METATYPE(AudioSyncLine)

class tst_AudioProtocol : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    // Runs once, before the other tests. The builders queue for the Tcp client only while a link
    // takes the command, as serialLinkAndNoLink() shows, so the link is set to Tcp for the whole
    // run.
    void initTestCase()
    {
        QVERIFY(tcpClientQueues.open());
        acting.become(LinkState::Tcp);
    }
    // Qt Test calls this before each test function and each data row. Leftovers from a row that
    // stopped early are dropped, so that the next row can insist on exactly one command, or on
    // none.
    void init()
    {
        QueueNode n;
        while (tcpClientQueues.tryTakeSend(n)) {
        }
    }

    // On the wire a volume is a signed 16-bit number of hundredths of a dB, low byte first: -10.5
    // dB is -1050, or 0xFBE6, sent as E6 FB. The limits of -72 and +12 are themselves accepted.
    void volumeEncoding_data()
    {
        QTest::addColumn<float>("db");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("-72.0 dB") << -72.0f << true << hx("E0 E3");
        QTest::newRow("+12.0 dB") << 12.0f << true << hx("B0 04");
        QTest::newRow("-10.5 dB") << -10.5f << true << hx("E6 FB");
        QTest::newRow("0 dB") << 0.0f << true << hx("00 00");
        QTest::newRow("-0 dB") << -0.0f << true << hx("00 00");
        // -0.4 hundredths becomes -1, so a negative value goes down, while 1.9 hundredths below
        // becomes 1. The tiny negative row limits this: -1e-9 dB has to give 0, not -1.
        QTest::newRow("-0.004 dB rounds down") << -0.004f << true << hx("FF FF");
        QTest::newRow("-0.5 dB") << -0.5f << true << hx("CE FF");
        QTest::newRow("+0.019 dB toward zero") << 0.019f << true << hx("01 00");
        QTest::newRow("tiny negative") << -1e-9f << true << hx("00 00");
        // nextafter gives the neighbouring float, here the smallest one above 12. With the row
        // after it, this shows that the limits apply to the value as passed in, before any
        // rounding: cut to hundredths it would be 1200 and allowed.
        QTest::newRow("largest below +12 refused next") << std::nextafter(12.0f, 100.0f) << false << QByteArray();
        QTest::newRow("first below -72 refused") << std::nextafter(-72.0f, -100.0f) << false << QByteArray();
        QTest::newRow("+12.01 dB") << 12.01f << false << QByteArray();
        QTest::newRow("-72.01 dB") << -72.01f << false << QByteArray();
        // NaN compares false with both limits, so a check for too low or too high alone would let
        // it through.
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << false << QByteArray();
        QTest::newRow("+inf") << std::numeric_limits<float>::infinity() << false << QByteArray();
        QTest::newRow("-inf") << -std::numeric_limits<float>::infinity() << false << QByteArray();
        QTest::newRow("huge") << 3e38f << false << QByteArray();
    }
    void volumeEncoding()
    {
        QFETCH(float, db);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, wire);
        // A recognisable start value shows that a refusal leaves the output argument alone.
        quint16 w = 0x1234;
        QCOMPARE(encodeAudioVolume(db, w), accepted);
        if (accepted)
            QCOMPARE(u16s({w}), wire);
        else
            QCOMPARE(w, quint16(0x1234));
    }

    void volumeDecoding_data()
    {
        QTest::addColumn<int>("wire");
        QTest::addColumn<float>("db");
        QTest::newRow("E3E0") << 0xE3E0 << -72.0f;
        QTest::newRow("04B0") << 0x04B0 << 12.0f;
        QTest::newRow("FC18") << 0xFC18 << -10.0f;
        // Decoding has no range check: the full signed 16-bit range is converted, far beyond the
        // -72 to +12 that encoding allows.
        QTest::newRow("8000") << 0x8000 << -327.68f;
        QTest::newRow("7FFF") << 0x7FFF << 327.67f;
        QTest::newRow("FFFF") << 0xFFFF << -0.01f;
    }
    void volumeDecoding()
    {
        QFETCH(int, wire);
        QFETCH(float, db);
        QCOMPARE(decodeAudioVolume(quint16(wire)), db);
    }

    // call is an index into kCalls, so the numbers here and the order of that array must change
    // together. For a refused call builders() returns before it looks at the last five columns,
    // which hold placeholders.
    void builders_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("waitReply");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("gapMs");
        // A read request already has room for the values: two bytes for each of seven inputs, or
        // of six outputs.
        const QByteArray z14(14, '\0'), z12(12, '\0');
        // The matrix read is the odd one out among the reads: no room for values, no wait for a
        // reply, and a gap of 500 ms where the others have none.
        QTest::newRow("read matrix") << 0 << true << hx("B3 22 00 01 03 00 05 01") << hx("B3 22 00 E1 03 00 05 01") << 0 << 0 << 500;
        QTest::newRow("read input volumes") << 1 << true << hx("B3 22 00 01 02 00 06 01") + z14 << hx("B3 22 00 E1 02 00 06 01") << 1 << 2000 << 0;
        QTest::newRow("read input mutes") << 2 << true << hx("B3 22 00 01 02 00 06 02") + z14 << hx("B3 22 00 E1 02 00 06 02") << 1 << 2000 << 0;
        QTest::newRow("read input sensitivities") << 3 << true << hx("B3 22 00 01 02 00 06 03") + z14 << hx("B3 22 00 E1 02 00 06 03") << 1 << 2000 << 0;
        QTest::newRow("read input phantoms") << 4 << true << hx("B3 22 00 01 02 00 06 04") + z14 << hx("B3 22 00 E1 02 00 06 04") << 1 << 2000 << 0;
        QTest::newRow("read output volumes") << 5 << true << hx("B3 22 00 01 01 00 05 01") + z12 << hx("B3 22 00 E1 01 00 05 01") << 1 << 2000 << 0;
        QTest::newRow("read output mutes") << 6 << true << hx("B3 22 00 01 01 00 05 02") + z12 << hx("B3 22 00 E1 01 00 05 02") << 1 << 2000 << 0;
        // The expected reply repeats the request with 00 changed to E0 in the fourth byte and
        // stops before the value, so an answer is recognised whatever value it carries. For reads
        // the same byte goes from 01 to E1.
        QTest::newRow("input 0 volume -72") << 7 << true << hx("B3 21 00 00 2B 01 01 00 00 00 E0 E3") << hx("B3 21 00 E0 2B 01 01 00 00 00") << 1 << 2000 << 0;
        QTest::newRow("input 0 volume +12") << 8 << true << hx("B3 21 00 00 2B 01 01 00 00 00 B0 04") << hx("B3 21 00 E0 2B 01 01 00 00 00") << 1 << 2000 << 0;
        QTest::newRow("input 6 volume -10.5 (largest input)") << 9 << true << hx("B3 21 00 00 2B 01 01 00 06 00 E6 FB") << hx("B3 21 00 E0 2B 01 01 00 06 00") << 1 << 2000 << 0;
        QTest::newRow("input 7 volume refused") << 10 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("+12.01 dB refused") << 11 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("-72.01 dB refused") << 12 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("NaN refused") << 13 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("+inf refused") << 14 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("-inf refused") << 15 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("input 6 mute on") << 16 << true << hx("B3 21 00 00 2B 01 02 00 06 00 01 00") << hx("B3 21 00 E0 2B 01 02 00 06 00") << 1 << 2000 << 0;
        QTest::newRow("mute 2 refused") << 17 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("mute input 7 refused") << 18 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("sensitivity level 8") << 19 << true << hx("B3 21 00 00 2B 01 03 00 03 00 08 00") << hx("B3 21 00 E0 2B 01 03 00 03 00") << 1 << 2000 << 0;
        QTest::newRow("sensitivity level 9 refused") << 20 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("phantom on") << 21 << true << hx("B3 21 00 00 2B 01 04 00 02 00 01 00") << hx("B3 21 00 E0 2B 01 04 00 02 00") << 1 << 2000 << 0;
        QTest::newRow("phantom 2 refused") << 22 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("output 5 volume -0.5") << 23 << true << hx("B3 21 00 00 27 01 01 00 05 00 CE FF") << hx("B3 21 00 E0 27 01 01 00 05 00") << 1 << 2000 << 0;
        QTest::newRow("output 6 volume refused") << 24 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("output 5 mute") << 25 << true << hx("B3 21 00 00 27 01 02 00 05 00 01 00") << hx("B3 21 00 E0 27 01 02 00 05 00") << 1 << 2000 << 0;
        QTest::newRow("output 6 mute refused") << 26 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        // A crosspoint packs its two numbers into the two bytes that otherwise hold one channel:
        // 06 is the input and 05 the output. It also waits 1000 ms for its reply instead of 2000.
        QTest::newRow("crosspoint IN7 OUT6") << 27 << true << hx("B3 21 00 00 A6 00 01 00 06 05 01 00") << hx("B3 21 00 E0 A6 00 01 00 06 05") << 1 << 1000 << 0;
        QTest::newRow("crosspoint input 7 refused") << 28 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("crosspoint output 6 refused") << 29 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("crosspoint value unchecked") << 30 << true << hx("B3 21 00 00 A6 00 01 00 00 00 AB 00") << hx("B3 21 00 E0 A6 00 01 00 00 00") << 1 << 1000 << 0;
        QTest::newRow("load preset 15") << 31 << true << hx("B3 13 00 00 0F 00") << hx("B3 13 00 E0 0F 00") << 1 << 2000 << 0;
        QTest::newRow("load preset 16 refused") << 32 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("save preset 0") << 33 << true << hx("B3 15 00 00 00 00") << hx("B3 15 00 E0 00 00") << 1 << 2000 << 0;
        QTest::newRow("save preset 16 refused") << 34 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        // quint32(-1) is 4294967295, far above the last input, 6, so one upper limit also refuses
        // negative numbers.
        QTest::newRow("negative input refused") << 35 << false << QByteArray() << QByteArray() << 0 << 0 << 0;
        QTest::newRow("output 0 volume -0.004") << 36 << true << hx("B3 21 00 00 27 01 01 00 00 00 FF FF") << hx("B3 21 00 E0 27 01 01 00 00 00") << 1 << 2000 << 0;
    }
    void builders()
    {
        QFETCH(int, call);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QFETCH(int, waitReply);
        QFETCH(int, timeoutMs);
        QFETCH(int, gapMs);
        QCOMPARE(kCalls[call](), accepted);
        QueueNode n;
        if (!accepted) {
            // A refused call must queue nothing at all, not just return false.
            QVERIFY(!tcpClientQueues.tryTakeSend(n));
            return;
        }
        QVERIFY(tcpClientQueues.tryTakeSend(n));
        QueueNode extra;
        QVERIFY(!tcpClientQueues.tryTakeSend(extra)); // exactly one command per call
        QCOMPARE(n.data.toHex(' '), frame.toHex(' '));
        const CommandDescriptor &d = n.descriptor;
        // Only the first len0 bytes count as the pattern. A len0 that is too small shows as a
        // short pattern in this comparison.
        QCOMPARE(d.pattern0.left(int(d.len0)).toHex(' '), expected.toHex(' '));
        QCOMPARE(d.patternCount, 1u);
        QCOMPARE(d.len1, 0u);
        QCOMPARE(int(d.acceptAnyReply), 0);
        QCOMPARE(int(d.reportTimeout), 1);
        QCOMPARE(int(d.waitReply), waitReply);
        QCOMPARE(int(d.replyTimeoutMs), timeoutMs);
        QCOMPARE(int(d.gapMs), gapMs);
    }

    void serialLinkAndNoLink()
    {
        acting.become(LinkState::None);
        QVERIFY(cmdAudioLoadPreset(1)); // built, but no link takes it
        QueueNode n;
        QVERIFY(!tcpClientQueues.tryTakeSend(n));
        // Later tests need the Tcp link again; without it the builders would queue nothing.
        acting.become(LinkState::Tcp);
    }

    // change says what the frame does to the sentinel card, in the language of applyChange(). a
    // and b are the channel, or the input and output of a crosspoint, and are -1 where the result
    // names none.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("presetPending");
        QTest::addColumn<QString>("change");
        QTest::addColumn<AudioRefresh>("refresh");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<AudioSyncLine>("line");
        const auto N = AudioRefresh::None;
        const auto L0 = AudioSyncLine::None;
        // Write acknowledgements.
        QTest::newRow("ack IN3 volume -10.0") << hx("B3 21 00 E0 2B 01 01 00 02 00 18 FC") << false << "in2.volume=-10" << AudioRefresh::InputVolume << 2 << -1 << L0;
        QTest::newRow("ack IN7 mute 1") << hx("B3 21 00 E0 2B 01 02 00 06 00 01 00") << false << "in6.mute=1" << AudioRefresh::InputMute << 6 << -1 << L0;
        QTest::newRow("ack IN1 mute 2 is off") << hx("B3 21 00 E0 2B 01 02 00 00 00 02 00") << false << "in0.mute=0" << AudioRefresh::InputMute << 0 << -1 << L0;
        QTest::newRow("ack sensitivity 8") << hx("B3 21 00 E0 2B 01 03 00 01 00 08 00") << false << "in1.sensitivity=8" << AudioRefresh::InputSensitivity << 1 << -1 << L0;
        // 8 is the highest level. A higher one leaves the stored level as it is and asks for no
        // refresh; it is not cut down to 8.
        QTest::newRow("ack sensitivity 9 ignored") << hx("B3 21 00 E0 2B 01 03 00 01 00 09 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack sensitivity 300 ignored") << hx("B3 21 00 E0 2B 01 03 00 01 00 2C 01") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack phantom on") << hx("B3 21 00 E0 2B 01 04 00 04 00 01 00") << false << "in4.phantom=1" << AudioRefresh::InputPhantom << 4 << -1 << L0;
        QTest::newRow("ack OUT6 volume +12") << hx("B3 21 00 E0 27 01 01 00 05 00 B0 04") << false << "out5.volume=12" << AudioRefresh::OutputVolume << 5 << -1 << L0;
        QTest::newRow("ack OUT1 mute") << hx("B3 21 00 E0 27 01 02 00 00 00 01 00") << false << "out0.mute=1" << AudioRefresh::OutputMute << 0 << -1 << L0;
        QTest::newRow("ack crosspoint IN4 OUT3") << hx("B3 21 00 E0 A6 00 01 00 03 02 01 00") << false << "m17=1" << AudioRefresh::MatrixPoint << 3 << 2 << L0;
        QTest::newRow("ack crosspoint value 2 is 0") << hx("B3 21 00 E0 A6 00 01 00 03 02 02 00") << false << "m17=0" << AudioRefresh::MatrixPoint << 3 << 2 << L0;
        QTest::newRow("ack crosspoint any parameter") << hx("B3 21 00 E0 A6 00 09 00 06 05 01 00") << false << "m41=1" << AudioRefresh::MatrixPoint << 6 << 5 << L0;
        QTest::newRow("ack class 22 alike") << hx("B3 22 00 E0 2B 01 02 00 03 00 01 00") << false << "in3.mute=1" << AudioRefresh::InputMute << 3 << -1 << L0;
        QTest::newRow("ack input channel 7") << hx("B3 21 00 E0 2B 01 01 00 07 00 18 FC") << false << "" << N << -1 << -1 << L0;
        // The channel is two bytes. Looking at the low byte alone would take 0x0100 for channel 0
        // and change its volume.
        QTest::newRow("ack input channel 0x0100") << hx("B3 21 00 E0 2B 01 01 00 00 01 18 FC") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack output channel 6") << hx("B3 21 00 E0 27 01 02 00 06 00 01 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack crosspoint input 7") << hx("B3 21 00 E0 A6 00 01 00 07 00 01 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack crosspoint output 6") << hx("B3 21 00 E0 A6 00 01 00 00 06 01 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack input parameter 5") << hx("B3 21 00 E0 2B 01 05 00 00 00 01 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack output parameter 3") << hx("B3 21 00 E0 27 01 03 00 00 00 01 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack unknown register") << hx("B3 21 00 E0 2C 01 01 00 00 00 01 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack one byte short") << hx("B3 21 00 E0 2B 01 01 00 02 00 18") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("ack one byte extra") << hx("B3 21 00 E0 2B 01 01 00 02 00 18 FC 00") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("operation byte 00") << hx("B3 21 00 00 2B 01 01 00 02 00 18 FC") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("unknown class") << hx("B3 30 00 E0 2B 01 01 00 02 00 18 FC") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("not B3") << hx("7B 21 00 E0 2B 01 01 00 02 00 18 FC") << false << "" << N << -1 << -1 << L0;
        QTest::newRow("empty") << QByteArray() << false << "" << N << -1 << -1 << L0;
        QTest::newRow("three bytes") << hx("B3 21 00") << false << "" << N << -1 << -1 << L0;
        // Presets.
        QTest::newRow("save preset ack") << hx("B3 15 00 E0 03 00") << true << "" << N << -1 << -1 << L0;
        QTest::newRow("load preset ack, none loaded") << hx("B3 13 00 E0 03 00") << false << "" << N << -1 << -1 << L0;
        // The same frame as in the row above; only presetLoadPending differs. It is what turns the
        // acknowledgement into a request to read everything again. The flag must still be set
        // afterwards, because sameCard() compares it too.
        QTest::newRow("load preset ack after a load") << hx("B3 13 00 E0 03 00") << true << "" << AudioRefresh::ReadAllAudio << -1 << -1 << L0;
        QTest::newRow("load preset ack short") << hx("B3 13 00 E0 03") << true << "" << N << -1 << -1 << L0;
        // Read answers.
        const QByteArray diag = matrixRows({0x01, 0x02, 0x04, 0x08, 0x10, 0x20});
        QTest::newRow("matrix rows 0..5") << readAnswer(3, 0, 5, 1, diag) << false << "diag" << AudioRefresh::MatrixButtons << -1 << -1 << AudioSyncLine::Matrix;
        QTest::newRow("matrix parameter 2") << readAnswer(3, 0, 5, 2, diag) << false << "" << N << -1 << -1 << L0;
        // The length fits seven rows, so it is the row number 6 that is refused: there are six
        // outputs, 0 to 5.
        QTest::newRow("matrix last row 6") << readAnswer(3, 0, 6, 1, diag + matrixRows({0x7F})) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("matrix one byte short") << readAnswer(3, 0, 5, 1, diag.left(diag.size() - 1)) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("matrix one byte extra") << readAnswer(3, 0, 5, 1, diag + QByteArray(1, '\0')) << false << "" << N << -1 << -1 << L0;
        // 0x80 | 0x41 sets bits 0, 6 and 7. Row 4 starts at 7 * 4 = 28, so inputs 0 and 6 set m28
        // and m34, and the clear bits between set the rest to 0. Bit 7 belongs to no input; taken
        // as one it would spill into m35.
        QTest::newRow("matrix row 4 only") << readAnswer(3, 4, 4, 1, matrixRows({0x80 | 0x41})) << false << "m28=1;m29=0;m30=0;m31=0;m32=0;m33=0;m34=1" << AudioRefresh::MatrixButtons << -1 << -1 << AudioSyncLine::Matrix;
        const QByteArray inVol = u16s({0xE3E0, 0x04B0, 0x0000, 0xFBE6, 0xFFFF, 0x0064, 0xFFCE});
        QTest::newRow("input volumes") << readAnswer(2, 0, 6, 1, inVol) << false << "inVolumes" << AudioRefresh::AllInputs << -1 << -1 << AudioSyncLine::InputVolume;
        QTest::newRow("input mute of IN2 only") << readAnswer(2, 1, 1, 2, u16s({1})) << false << "in1.mute=1" << AudioRefresh::AllInputs << -1 << -1 << AudioSyncLine::InputMute;
        QTest::newRow("input sensitivity") << readAnswer(2, 6, 6, 3, u16s({8})) << false << "in6.sensitivity=8" << AudioRefresh::AllInputs << -1 << -1 << AudioSyncLine::InputSensitivity;
        // A bad level skips its own channel only: input 0 keeps its value and input 1 gets 4.
        QTest::newRow("input sensitivity beyond 8 skipped") << readAnswer(2, 0, 1, 3, u16s({9, 4})) << false << "in1.sensitivity=4" << AudioRefresh::AllInputs << -1 << -1 << AudioSyncLine::InputSensitivity;
        QTest::newRow("input phantom") << readAnswer(2, 0, 0, 4, u16s({1})) << false << "in0.phantom=1" << AudioRefresh::AllInputs << -1 << -1 << AudioSyncLine::InputPhantom;
        // An unknown parameter still asks for a refresh of all inputs, though nothing is stored
        // and no line is named. The matrix answer differs: parameter 2 there gives no refresh.
        QTest::newRow("input parameter 5") << readAnswer(2, 0, 6, 5, inVol) << false << "" << AudioRefresh::AllInputs << -1 << -1 << L0;
        // The range from 6 to 0 covers no channel, so nothing is stored, yet refresh and line are
        // reported as for a normal answer.
        QTest::newRow("input first above last") << readAnswer(2, 6, 0, 1, inVol) << false << "" << AudioRefresh::AllInputs << -1 << -1 << AudioSyncLine::InputVolume;
        QTest::newRow("input last 7") << readAnswer(2, 0, 7, 1, inVol + u16s({0})) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("input one byte short") << readAnswer(2, 0, 6, 1, inVol.left(13)) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("input header only") << readAnswer(2, 0, 6, 1, QByteArray()) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("output mutes") << readAnswer(1, 0, 5, 2, u16s({1, 0, 2, 1, 0xFFFF, 1})) << false << "outMutes" << AudioRefresh::AllOutputs << -1 << -1 << AudioSyncLine::OutputMute;
        QTest::newRow("output volume OUT6") << readAnswer(1, 5, 5, 1, u16s({0xFC18})) << false << "out5.volume=-10" << AudioRefresh::AllOutputs << -1 << -1 << AudioSyncLine::OutputVolume;
        QTest::newRow("output parameter 3") << readAnswer(1, 0, 0, 3, u16s({1})) << false << "" << AudioRefresh::AllOutputs << -1 << -1 << L0;
        QTest::newRow("output last 6") << readAnswer(1, 0, 6, 1, u16s({0, 0, 0, 0, 0, 0, 0})) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("group 0") << readAnswer(0, 0, 0, 1, u16s({0})) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("group 4") << readAnswer(4, 0, 0, 1, u16s({0})) << false << "" << N << -1 << -1 << L0;
        QTest::newRow("header seven bytes") << hx("B3 22 00 E1 02 00 06") << false << "" << N << -1 << -1 << L0;
    }
    void decode()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, presetPending);
        QFETCH(QString, change);
        QFETCH(AudioRefresh, refresh);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(AudioSyncLine, line);
        AudioCard card = sentinelCard();
        card.presetLoadPending = presetPending;
        // Copied after the flag is set, so the flag takes part in the comparison without counting
        // as a change.
        AudioCard expected = card;
        applyChange(expected, change);
        const AudioDecodeResult r =
            decodeAudioProcessorFrame(reinterpret_cast<const quint8 *>(frame.constData()), frame.size(), card);
        QCOMPARE(int(r.refresh), int(refresh));
        QCOMPARE(r.a, a);
        QCOMPARE(r.b, b);
        QCOMPARE(int(r.line), int(line));
        QVERIFY(sameCard(card, expected));
    }

    // The result is the full length of an answer judged from its first bytes: 0 asks for more
    // bytes and -1 means no answer can start like this. A read answer is 8 header bytes plus data:
    // seven inputs give 8 + 7 * 2 = 22, six matrix rows 8 + 6 * 8 = 56.
    void answerLength_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("preset ack") << hx("B3 13 00 E0") << 6;
        QTest::newRow("write ack") << hx("B3 21 00 E0") << 12;
        QTest::newRow("read ack") << hx("B3 22 00 E0") << 12;
        QTest::newRow("inputs 0..6") << hx("B3 22 00 E1 02 00 06") << 22;
        QTest::newRow("matrix 0..5") << hx("B3 22 00 E1 03 00 05") << 56;
        // A reversed range counts as many rows as the same range in order.
        QTest::newRow("reverse range") << hx("B3 22 00 E1 03 05 00") << 56;
        // Without the seventh byte the last channel is not known, so no length can be given yet.
        QTest::newRow("need more") << hx("B3 22 00 E1 02 00") << 0;
        QTest::newRow("group 0") << hx("B3 22 00 E1 00 00 00") << -1;
        QTest::newRow("group 4") << hx("B3 22 00 E1 04") << -1;
        QTest::newRow("bad class") << hx("B3 30") << -1;
        QTest::newRow("bad operation") << hx("B3 21 00 01") << -1;
        QTest::newRow("not B3") << hx("7B") << -1;
    }
    void answerLength()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(audioAnswerLength(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size()), length);
    }

    void syncLines_data()
    {
        QTest::addColumn<AudioSyncLine>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("matrix") << AudioSyncLine::Matrix << "Sync Audio Processor Switch Message.";
        QTest::newRow("in volume") << AudioSyncLine::InputVolume << "Sync Audio Processor Input Volume(-72dB~12dB) Message.";
        QTest::newRow("in mute") << AudioSyncLine::InputMute << "Sync Audio Processor Input Mute Message.";
        QTest::newRow("in sensitivity") << AudioSyncLine::InputSensitivity << "Sync Audio Processor Input Sensitivity Message.";
        QTest::newRow("in phantom") << AudioSyncLine::InputPhantom << "Sync Audio Processor Input Phantom Message.";
        QTest::newRow("out volume") << AudioSyncLine::OutputVolume << "Sync Audio Processor Output Volume(-72dB~12dB) Message.";
        QTest::newRow("out mute") << AudioSyncLine::OutputMute << "Sync Audio Processor Output Mute Message.";
        QTest::newRow("none") << AudioSyncLine::None << "";
    }
    void syncLines()
    {
        QFETCH(AudioSyncLine, line);
        QFETCH(QString, text);
        QCOMPARE(audioSyncLineText(line), text);
    }

    void textsAreWordsNotFormats()
    {
        const QString saved = S_Sync;
        // A percent sign with a digit would be replaced if this text were used as a QString::arg()
        // pattern; it must come out as it went in.
        S_Sync = QStringLiteral("%2%1");
        const QString line = audioSyncLineText(AudioSyncLine::Matrix);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed text for whatever runs next.
        S_Sync = saved;
        QCOMPARE(line, QStringLiteral("%2%1 Audio Processor Switch Message."));
    }
};

QTEST_MAIN(tst_AudioProtocol)
#include "tst_audio_protocol.moc"
