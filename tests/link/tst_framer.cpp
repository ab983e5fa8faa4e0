/*
 * Feeds byte streams to Framer and compares the frames it hands out with the expected ones, for
 * switcher frames starting with 7B 7B and audio frames starting with B3. A Collector owns one
 * Framer and gathers its output; frameInChunks() drives it with pieces of a fixed size. The result
 * must not depend on how the stream is cut, so the same data is replayed whole, byte by byte and
 * split in two. Further tests cover a reset in mid-frame and a frame beyond the 2048-byte limit.
 */
#include <QtTest>

#include "link/transport/Framer.h"
#include "link/protocol/SwitcherFrame.h"

#include <vector>

using FrameList = QList<QByteArray>;
Q_DECLARE_METATYPE(FrameList)

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

QByteArray switcherFrame(quint8 cmd, const QByteArray &payload)
{
    // Room for the longest frame the tests build, 2048 bytes. With command 0x88 that is 2040 bytes
    // of payload plus 8 around it, so a longer payload must not be passed here.
    std::vector<quint8> out(2048);
    const quint32 n = buildSwitcherFrame(cmd, reinterpret_cast<const quint8 *>(payload.constData()),
                                         quint32(payload.size()), out.data());
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(n));
}

QByteArray withChecksum(QByteArray frame, quint8 sum)
{
    // The checksum stands just before the two end bytes, third from the end. The frame is a copy,
    // so the caller's original stays valid.
    frame[frame.size() - 3] = char(sum);
    return frame;
}

// Steps of 7 run through all 256 byte values before repeating, so longer payloads contain start
// and end bytes such as 7B, 7D and B3 as ordinary data.
QByteArray filled(int n, char seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

struct Collector
{
    FrameList frames;
    Framer framer;
    void feed(const QByteArray &chunk)
    {
        framer.feed(reinterpret_cast<const quint8 *>(chunk.constData()), quint32(chunk.size()),
                    [this](const quint8 *f, quint32 n) {
                        // Makes a deep copy, so the collected frames do not depend on the framer's
                        // memory after the callback returns.
                        frames << QByteArray(reinterpret_cast<const char *>(f), int(n));
                    });
    }
};

// One Collector serves the whole stream, so a frame cut by a chunk border must be continued from
// the state kept between calls. chunk has to be at least 1, or the loop never advances.
FrameList frameInChunks(const QByteArray &stream, int chunk)
{
    Collector c;
    for (int i = 0; i < stream.size(); i += chunk)
        c.feed(stream.mid(i, chunk));
    return c.frames;
}

// A stream like the answer to a full synchronisation: route table, port
// information, an OSD text, audio answers, a 2048-byte frame, noise.
QByteArray longMixedStream(FrameList &expected)
{
    QByteArray s;
    // Everything goes into the stream, but only pieces marked true are expected back. expected is
    // appended to and not cleared, so repeated calls build up one long list.
    auto add = [&](const QByteArray &f, bool frame) {
        s += f;
        if (frame)
            expected << f;
    };
    for (int round = 0; round < 6; ++round) {
        add(switcherFrame(0x11, filled(160, char(round))), true);
        add(hex("00ff7d7d"), false);
        add(switcherFrame(0x7F, filled(40, char(3 + round))), true);
        add(switcherFrame(0x88, filled(300, char(0x7B))), true);
        add(hex("b3210000e02b01010002001afc"), false); // 0x00 kind: dropped, rest is noise
        add(hex("b32100e02b01010002001afc"), true);
        add(hex("b32200e103000501") + filled(48, char(round)), true);
        add(hex("b32200e1020006010100020003000400050006000700"), true);
        // Replaces the computed checksum with 0x99, which the framer accepts in place of the real
        // sum.
        add(withChecksum(switcherFrame(0x95, filled(12, char(round))), 0x99), true);
    }
    add(switcherFrame(0x88, filled(2040, 0x11)), true);
    add(hex("0000ff"), false);
    return s;
}

} // namespace

class tst_Framer : public QObject
{
    Q_OBJECT
private slots:
    void streams_data();
    void streams();
    void longStreamInEveryChunkSize();
    void resetForgetsFrameInProgress();
    void frameLongerThanLimitIsDroppedAndStreamGoesOn();
};

void tst_Framer::streams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<FrameList>("frames");

    // The checksum is the low byte of the sum of all other bytes, end bytes included: 7B + 7B + 12
    // + 01 + 00 + 7D + 7D = 0x203, so 03.
    const QByteArray read = hex("7b7b1201000" "37d7d");
    QTest::newRow("route read, computed sum") << read << FrameList{read};
    QTest::newRow("checksum 0x99 accepted") << withChecksum(read, 0x99) << FrameList{withChecksum(read, 0x99)};
    QTest::newRow("wrong checksum dropped") << withChecksum(read, 0x04) << FrameList{};
    QTest::newRow("wrong checksum then good frame") << withChecksum(read, 0x04) + read << FrameList{read};
    const QByteArray noData = switcherFrame(0x12, QByteArray());
    QTest::newRow("length 0: next byte is the sum") << noData << FrameList{noData};
    // The same OSD frame with a wrong sum: the bytes add up to 0x2FE, so FE would be right, not
    // 81.
    const QByteArray osd = hex("7b7b880002038181" "7d7d");
    const QByteArray osdGood = switcherFrame(0x88, hex("0381"));
    QCOMPARE(osdGood.size(), 10);
    QCOMPARE(osdGood.mid(3, 2), hex("0002"));
    QTest::newRow("0x88 two-byte length") << osdGood << FrameList{osdGood};
    QTest::newRow("0x88 wrong sum dropped") << osd << FrameList{};
    const QByteArray osdLong = switcherFrame(0x88, filled(300, 0x7D));
    QTest::newRow("0x88 length above 255") << osdLong << FrameList{osdLong};
    // Only 0x88 has a two-byte length. Here 300 does not fit into one byte and leaves 300 - 256 =
    // 44, so the framer looks for the end after 44 data bytes and finds none.
    const QByteArray wall = switcherFrame(0x93, filled(300, 1));
    QCOMPARE(wall.size(), 307);
    QTest::newRow("truncated LEN frame") << wall << FrameList{};
    QTest::newRow("7B 7C drops, then a frame") << hex("7b7c") + read << FrameList{read};
    // After 7B 7C the search starts afresh. The remaining single 7B is followed by 12, not by a
    // second 7B, so no frame begins.
    QTest::newRow("7C drops, its successor starts nothing") << hex("7b7c") + read.mid(1) << FrameList{};
    QTest::newRow("noise before a frame") << hex("0001027d7dfe99e1e0") + read << FrameList{read};
    QTest::newRow("garbage between frames") << read + hex("5a5a7d") + osdGood + hex("00") << FrameList{read, osdGood};
    QTest::newRow("bad end byte dropped") << hex("7b7b120100037d7e") + read << FrameList{read};
    QTest::newRow("B3 inside switcher data") << switcherFrame(0x33, hex("b3b3b3")) << FrameList{switcherFrame(0x33, hex("b3b3b3"))};
    QTest::newRow("7B and 7D inside data") << switcherFrame(0x33, hex("7b7b7d7d")) << FrameList{switcherFrame(0x33, hex("7b7b7d7d"))};

    const QByteArray ackPreset = hex("b31300e00500");
    QTest::newRow("audio preset ack, 6 bytes") << ackPreset << FrameList{ackPreset};
    const QByteArray ackSave = hex("b31500e00100");
    QTest::newRow("audio save ack, 6 bytes") << ackSave << FrameList{ackSave};
    const QByteArray ackWrite = hex("b32100e02b01010002001afc");
    QTest::newRow("audio write ack, 12 bytes") << ackWrite << FrameList{ackWrite};
    const QByteArray ackRead = hex("b32200e0a60001000302" "0100");
    QTest::newRow("audio class 0x22 ack, 12 bytes") << ackRead << FrameList{ackRead};
    // The reply names a first and a last item, here 0 and 6. Seven items of 2 bytes make 14, plus
    // 8 bytes of header, 22 in all.
    const QByteArray inputs = hex("b32200e102000601") + filled(14, 0x7B);
    QTest::newRow("audio inputs reply, 22 bytes") << inputs << FrameList{inputs};
    // In group 3 an item takes 8 bytes, so items 0 to 5 need 48 and the frame is 56 bytes long.
    const QByteArray matrix = hex("b32200e103000501") + filled(48, 0);
    QTest::newRow("audio matrix reply, 56 bytes") << matrix << FrameList{matrix};
    // With first 6 and last 0 the span still counts as seven items, so 14 data bytes are expected;
    // a plain last minus first would go negative.
    const QByteArray reversed = hex("b32200e102060001") + filled(14, 2);
    QTest::newRow("audio first above last") << reversed << FrameList{reversed};
    const QByteArray outputs = hex("b32200e101000502") + filled(12, char(0xb3));
    QTest::newRow("audio outputs reply with B3 data") << outputs << FrameList{outputs};
    QTest::newRow("audio group 0 dropped") << hex("b32200e100000501") + ackPreset << FrameList{ackPreset};
    QTest::newRow("audio group 4 dropped") << hex("b32200e104000501") + read << FrameList{read};
    QTest::newRow("audio unknown class dropped") << hex("b31400e00500") + read << FrameList{read};
    QTest::newRow("audio unknown kind dropped") << hex("b31300e20500") + ackPreset << FrameList{ackPreset};
    QTest::newRow("switcher and audio mixed") << read + ackWrite + inputs + osdGood << FrameList{read, ackWrite, inputs, osdGood};

    const QByteArray largest = switcherFrame(0x88, filled(2040, 9));
    QCOMPARE(largest.size(), 2048);
    QTest::newRow("2048-byte frame") << largest << FrameList{largest};
    QTest::newRow("2048-byte frame between others") << read + largest + read << FrameList{read, largest, read};
    FrameList mixed;
    const QByteArray mixedStream = longMixedStream(mixed);
    QVERIFY(mixedStream.size() > 2 * 2048);
    QTest::newRow("long mixed stream") << mixedStream << mixed;
}

void tst_Framer::streams()
{
    QFETCH(QByteArray, stream);
    QFETCH(FrameList, frames);

    // qMax keeps the step at 1 or more, since a step of 0 for an empty stream would loop for ever.
    QCOMPARE(frameInChunks(stream, qMax(1, stream.size())), frames);
    QCOMPARE(frameInChunks(stream, 1), frames);
    // Tries each possible cut into two parts, so a border falls once inside every header, length,
    // checksum and end marker.
    for (int split = 1; split < stream.size(); ++split) {
        Collector c;
        c.feed(stream.left(split));
        c.feed(stream.mid(split));
        if (c.frames != frames)
            QFAIL(qPrintable(QStringLiteral("split at %1 gives %2 frames").arg(split).arg(c.frames.size())));
    }
}

void tst_Framer::longStreamInEveryChunkSize()
{
    FrameList expected;
    QByteArray stream;
    for (int i = 0; i < 4; ++i)
        stream += longMixedStream(expected);
    QVERIFY(stream.size() > 4 * 2048);
    // Sizes on both sides of the 2048-byte limit show whether a chunk may be smaller than, equal
    // to or larger than the longest frame; 65536 delivers the whole stream at once.
    for (int chunk : {1, 2, 3, 7, 64, 536, 1460, 2047, 2048, 2049, 2920, 4096, 65536})
        QCOMPARE(frameInChunks(stream, chunk), expected);
}

void tst_Framer::resetForgetsFrameInProgress()
{
    Collector c;
    const QByteArray read = hex("7b7b120100037d7d");
    // Stops right after the length and the data byte. Without the reset, the three bytes left over
    // would complete this frame and two frames would arrive instead of one.
    c.feed(read.left(5));
    QCOMPARE(c.framer.heldBytes(), 5u);
    c.framer.reset();
    QCOMPARE(c.framer.heldBytes(), 0u);
    QCOMPARE(c.framer.state(), Framer::State::Idle);
    c.feed(read.mid(5)); // the tail alone is noise
    c.feed(read);
    QCOMPARE(c.frames, FrameList{read});
}

void tst_Framer::frameLongerThanLimitIsDroppedAndStreamGoesOn()
{
    // 0x88 with 2041 data bytes would be 2049 bytes long.
    QByteArray tooLong = hex("7b7b8807f9") + filled(2041, 0x01);
    quint32 sum = 0;
    for (char b : tooLong)
        sum += quint8(b);
    // Adds 0xFA for the two 7D end bytes not yet appended. The checksum is therefore correct, and
    // the length alone is the reason for dropping the frame.
    tooLong += char(quint8(sum + 0xFA));
    tooLong += hex("7d7d");
    const QByteArray read = hex("7b7b120100037d7d");
    for (int chunk : {1, 100, 1460, 5000}) {
        Collector c;
        for (int i = 0; i < (tooLong + read).size(); i += chunk)
            c.feed((tooLong + read).mid(i, chunk));
        QCOMPARE(c.frames, FrameList{read});
        // The oversized frame counts as one drop, however many chunks it came in, and its data
        // bytes must not add further ones.
        QCOMPARE(c.framer.framesDropped(), 1u);
    }
}

QTEST_APPLESS_MAIN(tst_Framer)
#include "tst_framer.moc"
