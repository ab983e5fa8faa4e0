/*
 * Checks the network module protocol from both ends: it takes the built request frames straight
 * from udpQueues and hands made-up answers to decodeNetworkModuleDatagram(). Requests that await
 * an answer stay on a pending list, and the decoder consults that list before it accepts a
 * parameter block or an acknowledgement. A test therefore issues a request, drains the queue,
 * decodes an answer and then looks at the reply, the pending count and any follow-up frame. Queue,
 * pending list, login and text codec are shared by the whole process and are reset before each
 * test row.
 */
#include <QtTest>

#include "tests/support/ActingLink.h"
#include "link/transport/CommandQueue.h"
#include "link/protocol/DeviceTextCodec.h"
#include "link/transport/ModuleExchange.h"
#include "link/protocol/NetworkModuleLogin.h"
#include "core/StatusWarnings.h"

#include <QTemporaryDir>
#include <QTextCodec>

#include <sys/stat.h>

#include <functional>

namespace {

QByteArray hx(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

const quint8 kMacA[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
// Differs from kMacA in the last byte only, so a comparison that stops early would take one module
// for the other.
const quint8 kMacB[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};

// Gives n consecutive byte values from start, wrapping after 0xFF. bytes(67) ends at 66 and
// bytes(63, 67) goes on from 67 to 129, so the two parameter parts together number a whole
// 130-byte block.
QByteArray bytes(int n, int start = 0)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(start + i);
    return b;
}

// Points into b's own buffer, so b has to outlive the use. That is why the builder tables below
// keep their parameters in a named local.
const quint8 *u8(const QByteArray &b) { return reinterpret_cast<const quint8 *>(b.constData()); }

// Empties the UDP send queue and returns the nodes in the order they were taken. Tests also call
// it just to discard frames they don't want to count later.
QList<QueueNode> takeUdp()
{
    QList<QueueNode> out;
    QueueNode n;
    while (udpQueues.tryTakeSend(n))
        out << n;
    return out;
}

// A parameter block as a module sends it: MAC at 53..58, its own login at
// 37..48, every other byte numbered so that a moved byte shows.
QByteArray block(const quint8 *mac)
{
    QByteArray b = bytes(130, 0x40);
    const QByteArray login("admin\0\0admin\0\0", 12);
    b.replace(37, 12, login);
    b.replace(53, 6, QByteArray(reinterpret_cast<const char *>(mac), 6));
    return b;
}

// The builders as data.
const std::function<bool()> kCalls[] = {
    /*0*/ [] { return nmSearch(); },
    /*1*/ [] { return nmReadParameters(kMacA, 6); },
    /*2*/ [] { return nmSaveAndRestart(kMacA, 6); },
    /*3*/ [] { const QByteArray p = bytes(67); return nmWriteBasicConfig(kMacA, 6, u8(p), 67); },
    /*4*/ [] { const QByteArray p = bytes(63, 67); return nmWritePortConfig(kMacA, 6, u8(p), 63); },
    /*5*/ [] { return nmLoadDefault(kMacA, 6); },
    /*6*/ [] { return nmReadParameters(kMacA, 5); },
    /*7*/ [] { const quint8 m7[7] = {0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0}; return nmReadParameters(m7, 7); },
    /*8*/ [] { return nmReadParameters(nullptr, 6); },
    /*9*/ [] { const QByteArray p = bytes(68); return nmWriteBasicConfig(kMacA, 6, u8(p), 68); },
    /*10*/ [] { const QByteArray p = bytes(66); return nmWriteBasicConfig(kMacA, 6, u8(p), 66); },
    /*11*/ [] { const QByteArray p = bytes(64); return nmWritePortConfig(kMacA, 6, u8(p), 64); },
    /*12*/ [] { const QByteArray p = bytes(62); return nmWritePortConfig(kMacA, 6, u8(p), 62); },
    /*13*/ [] { return nmWriteBasicConfig(kMacA, 6, nullptr, 67); },
    /*14*/ [] { return nmLoadDefault(kMacA, 0xFFFFFFFFu); },
};

// The same, pure: built, nothing queued.
const std::function<ModuleBuilt()> kBuilds[] = {
    /*0*/ [] { return buildNmSearch(); },
    /*1*/ [] { return buildNmReadParameters(kMacA, 6); },
    /*2*/ [] { return buildNmSaveAndRestart(kMacA, 6); },
    /*3*/ [] { const QByteArray p = bytes(67); return buildNmWriteBasicConfig(kMacA, 6, u8(p), 67); },
    /*4*/ [] { const QByteArray p = bytes(63, 67); return buildNmWritePortConfig(kMacA, 6, u8(p), 63); },
    /*5*/ [] { return buildNmLoadDefault(kMacA, 6); },
    /*6*/ [] { return buildNmReadParameters(kMacA, 5); },
    /*7*/ [] { const quint8 m7[7] = {0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0}; return buildNmReadParameters(m7, 7); },
    /*8*/ [] { return buildNmReadParameters(nullptr, 6); },
    /*9*/ [] { const QByteArray p = bytes(68); return buildNmWriteBasicConfig(kMacA, 6, u8(p), 68); },
    /*10*/ [] { const QByteArray p = bytes(66); return buildNmWriteBasicConfig(kMacA, 6, u8(p), 66); },
    /*11*/ [] { const QByteArray p = bytes(64); return buildNmWritePortConfig(kMacA, 6, u8(p), 64); },
    /*12*/ [] { const QByteArray p = bytes(62); return buildNmWritePortConfig(kMacA, 6, u8(p), 62); },
    /*13*/ [] { return buildNmWriteBasicConfig(kMacA, 6, nullptr, 67); },
    /*14*/ [] { return buildNmLoadDefault(kMacA, 0xFFFFFFFFu); },
};

// The login as the installer writes it (the program only reads the file),
// with `mode`, then read.
void useLogin(const QString &user, const QString &password, int mode = 0600)
{
    // Follows MATRIX_CONSOLE_HOME, which initTestCase() points at a temporary directory, so no
    // installed login file is touched.
    const QString path = networkModuleLoginPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((QStringLiteral("moduleLoginUser=") + user + QStringLiteral("\r\nmoduleLoginPassword=") + password
                 + QStringLiteral("\r\n"))
                    .toUtf8());
    // Closing writes out the buffered bytes; the load below opens the file again by its path and
    // would otherwise miss them.
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    // Replaces the login held in memory, so that frames built from here on carry the new values.
    loadNetworkModuleLogin();
}

} // namespace

class tst_NetModuleProtocol : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
    QTemporaryDir home_;

private slots:
    // The environment variable has to be set before init() runs for the first time, because init()
    // writes a login file below that directory.
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("MATRIX_CONSOLE_HOME", home_.path().toUtf8());
        QVERIFY(udpQueues.open());
        qRegisterMetaType<NetworkModuleConfig>();
    }
    // Runs before each data row. It drops frames and pending requests that an earlier row left
    // behind, for instance after a failed check, and restores admin/admin and the default codec,
    // on which the expected frames and names depend.
    void init()
    {
        takeUdp();
        clearNetworkModulePending();
        useLogin(QStringLiteral("admin"), QStringLiteral("admin"));
        QVERIFY(setDeviceTextCodec(kDefaultDeviceTextCodec));
    }

    // A frame is the payload plus four bytes: the start byte, the length, the command and the
    // checksum. 2044 + 4 gives the limit of 2048, and 2045 would need 2049, so it is refused with
    // length 0.
    void frameBuilder_data()
    {
        QTest::addColumn<int>("payloadLen");
        QTest::addColumn<int>("frameLen");
        QTest::newRow("empty") << 0 << 4;
        QTest::newRow("largest") << 2044 << 2048;
        QTest::newRow("first refused") << 2045 << 0;
    }
    void frameBuilder()
    {
        QFETCH(int, payloadLen);
        QFETCH(int, frameLen);
        const QByteArray p(payloadLen, char(0x01));
        // Filled beforehand to show that the builder replaces old content, and that a refusal
        // leaves the output empty.
        QByteArray out("stale");
        QCOMPARE(int(buildNetworkModuleFrame(0x07, u8(p), quint32(p.size()), out)), frameLen);
        QCOMPARE(out.size(), frameLen);
        if (frameLen > 0) {
            // The length counts the command and the payload but is sent as one byte: 2044 + 1 =
            // 2045 goes out as 0xFD.
            QCOMPARE(quint8(out[1]), quint8(payloadLen + 1));
            // The checksum is the low byte of length, command and payload added up. As the payload
            // is all ones, its sum equals its length: the empty frame gives 1 + 7 = 8, and the
            // largest gives 2045 + 7 + 2044 = 4096, sent as 0x00.
            QCOMPARE(quint8(out[frameLen - 1]), quint8(payloadLen + 1 + 0x07 + payloadLen));
        }
    }

    void builders_data()
    {
        // Index into both kCalls and kBuilds, which list the same calls in the same order.
        // acknowledgements_data() uses these numbers too, so a new call belongs at the end of both
        // tables.
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("len0");
        QTest::addColumn<int>("acceptAny");
        QTest::addColumn<int>("timeoutMs");
        const QByteArray none;
        // No payload, so the length byte is 1 and the checksum 1 + 1 = 2. The two-byte pattern FF
        // 24 matches the start of a search answer.
        QTest::newRow("search") << 0 << true << hx("FF 01 01 02") << hx("FF 24") << 2 << 0 << 1000;
        // The length 0x13 is 19: one command byte, six of MAC and twelve of login. The pattern is
        // 130 zero bytes, as long as a parameter block, and acceptAnyReply is set; the other
        // accepted rows match two or three leading bytes instead.
        QTest::newRow("read parameters") << 1 << true
            << hx("FF 13 03 00 1A 2B 3C 4D 5E 61 64 6D 69 6E 00 61 64 6D 69 6E 00 54") << QByteArray(130, '\0') << 130 << 1 << 2000;
        QTest::newRow("save and restart") << 2 << true
            << hx("FF 13 04 00 1A 2B 3C 4D 5E 61 64 6D 69 6E 00 61 64 6D 69 6E 00 55") << hx("FF 01 04") << 3 << 0 << 2000;
        // The parameters follow the login: 1 + 18 + 67 = 86, which is the length byte 0x56.
        QTest::newRow("write basic, 67 bytes") << 3 << true
            << hx("FF 56 05 00 1A 2B 3C 4D 5E 61 64 6D 69 6E 00 61 64 6D 69 6E 00") + bytes(67) + hx("3C")
            << hx("FF 01 05") << 3 << 0 << 2000;
        QTest::newRow("write port, 63 bytes") << 4 << true
            << hx("FF 52 06 00 1A 2B 3C 4D 5E 61 64 6D 69 6E 00 61 64 6D 69 6E 00") + bytes(63, 67) + hx("B4")
            << hx("FF 01 06") << 3 << 0 << 2000;
        QTest::newRow("restore factory settings") << 5 << true
            << hx("FF 13 0B 00 1A 2B 3C 4D 5E 61 64 6D 69 6E 00 61 64 6D 69 6E 00 5C") << hx("FF 01 0B") << 3 << 0 << 2000;
        // From here on each row spoils one argument of an accepted call: a length one off, a null
        // pointer or a huge length. The trailing zeros are not compared, because builders()
        // returns early for refused calls.
        QTest::newRow("MAC of 5 refused") << 6 << false << none << none << 0 << 0 << 0;
        QTest::newRow("MAC of 7 refused") << 7 << false << none << none << 0 << 0 << 0;
        QTest::newRow("missing MAC refused") << 8 << false << none << none << 0 << 0 << 0;
        QTest::newRow("basic 68 refused") << 9 << false << none << none << 0 << 0 << 0;
        QTest::newRow("basic 66 refused") << 10 << false << none << none << 0 << 0 << 0;
        QTest::newRow("port 64 refused") << 11 << false << none << none << 0 << 0 << 0;
        QTest::newRow("port 62 refused") << 12 << false << none << none << 0 << 0 << 0;
        QTest::newRow("missing parameters refused") << 13 << false << none << none << 0 << 0 << 0;
        QTest::newRow("huge MAC length refused") << 14 << false << none << none << 0 << 0 << 0;
    }
    void builders()
    {
        QFETCH(int, call);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QFETCH(int, len0);
        QFETCH(int, acceptAny);
        QFETCH(int, timeoutMs);
        acting.become(LinkState::None); // module commands go out whatever switcher link is active
        // The pure builder queues nothing and awaits nothing.
        const ModuleBuilt built = kBuilds[call]();
        QCOMPARE(built.ok(), accepted);
        // This has to be checked before the queueing call below, which would fill both the queue
        // and the pending list.
        QVERIFY(takeUdp().isEmpty());
        QCOMPARE(networkModulePendingCount(), 0);
        QCOMPARE(built.frame.toHex(' '), frame.toHex(' '));

        // The same call again, now through the function that queues. It must agree with the pure
        // builder on acceptance, on the frame and on the descriptor.
        QCOMPARE(kCalls[call](), accepted);
        const QList<QueueNode> q = takeUdp();
        if (!accepted) {
            QVERIFY(q.isEmpty());
            QCOMPARE(networkModulePendingCount(), 0);
            return;
        }
        QCOMPARE(networkModulePendingCount(), 1);
        QCOMPARE(q.size(), 1);
        QCOMPARE(q[0].data.toHex(' '), frame.toHex(' '));
        const CommandDescriptor &d = q[0].descriptor;
        QVERIFY(d == built.descriptor);
        QCOMPARE(int(d.len0), len0);
        QCOMPARE(d.pattern0.left(len0).toHex(' '), expected.toHex(' '));
        QCOMPARE(d.patternCount, 1u);
        QCOMPARE(int(d.acceptAnyReply), acceptAny);
        QCOMPARE(int(d.waitReply), 1);
        QCOMPARE(int(d.gapMs), 0);
        QCOMPARE(int(d.replyTimeoutMs), timeoutMs);
        QCOMPARE(int(d.reportTimeout), 1);
    }

    void loginComesFromTheSetting()
    {
        // Five characters are the most a value may have. In its six-byte field "s3cr3" still ends
        // with a NUL.
        useLogin(QStringLiteral("op"), QStringLiteral("s3cr3"));
        QVERIFY(nmLoadDefault(kMacA, 6));
        const QList<QueueNode> q = takeUdp();
        QCOMPARE(q.size(), 1);
        QCOMPARE(q[0].data.mid(9, 12), QByteArray("op\0\0\0\0s3cr3\0", 12));
    }

    void loginValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        // An empty value counts as valid and is kept as it is. This differs from a missing entry,
        // which falls back to admin.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("five") << QStringLiteral("abcde") << true;
        QTest::newRow("six") << QStringLiteral("abcdef") << false;
        QTest::newRow("latin-1") << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << true;
        // One character, so the length would pass; it is refused because it has no Latin-1 byte.
        QTest::newRow("beyond latin-1") << QString::fromUtf8("\xE8\xAE\xBE") << false;
        // The fields are filled up with NUL, so a NUL inside a value could not be told from the
        // filling.
        QTest::newRow("NUL") << QString(QChar(0)) << false;
    }
    void loginValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QCOMPARE(isValidModuleLoginValue(value), valid);
        // A value that cannot be sent keeps the default (a NUL cannot be
        // written into the file's lines at all).
        if (!value.contains(QChar(0))) {
            useLogin(value, QStringLiteral("pw"));
            QCOMPARE(moduleLoginUser(), valid ? value : QStringLiteral("admin"));
        }
    }

    void searchAnswer_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("row");
        QByteArray a = hx("FF 24 00 00 00 C0 A8 01 14 00 1A 2B 3C 4D 5E 2C 01 00 00") + QByteArray("ABC") + QByteArray(14, '\0');
        QTest::newRow("worked example") << a << true << QStringList({"ABC", "192.168.1.20", "00-1A-2B-3C-4D-5E", "300"});
        QByteArray full = a;
        // Fills the name field to its last byte, so the name has to end with the field and not at
        // a NUL inside it.
        full.replace(19, 16, "ABCDEFGHIJKLMNOP");
        QTest::newRow("16-byte name without NUL") << full << true
                                                  << QStringList({"ABCDEFGHIJKLMNOP", "192.168.1.20", "00-1A-2B-3C-4D-5E", "300"});
        QByteArray gbk = a;
        // Two characters of two bytes each and a NUL. They come out right because init() has set
        // the default device codec.
        gbk.replace(19, 5, hx("C9 E8 B1 B8 00"));
        QTest::newRow("GBK name") << gbk << true << QStringList({QString::fromUtf8("设备"), "192.168.1.20", "00-1A-2B-3C-4D-5E", "300"});
        // One byte short and one byte over: the datagram has to be exactly 36 bytes long, even
        // though its second byte still reads 0x24.
        QTest::newRow("35 bytes") << a.left(35) << false << QStringList();
        QTest::newRow("37 bytes") << a + QByteArray(1, '\0') << false << QStringList();
    }
    void searchAnswer()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, listed);
        QFETCH(QStringList, row);
        // No search was issued in this test, and init() cleared the pending list: unlike a
        // parameter block, a search answer is accepted without a waiting request.
        const NetworkModuleReply r = decodeNetworkModuleDatagram(datagram);
        QCOMPARE(r.kind == NetworkModuleReply::Kind::FoundDevice, listed);
        if (listed)
            QCOMPARE(QStringList({r.found.name, r.found.ip, r.found.mac, r.found.version}), row);
    }

    void parameterBlock()
    {
        // Decoding has an effect. A block that is accepted also settles the waiting read, so the
        // order of the calls in this test matters.
        const auto shown = [](const QByteArray &d) {
            return decodeNetworkModuleDatagram(d).kind == NetworkModuleReply::Kind::ShowConfig;
        };

        // Nobody asked: ignored.
        QVERIFY(!shown(block(kMacA)));

        // Registers kMacA as the module whose block is awaited; the same block that was ignored a
        // moment ago becomes acceptable.
        QVERIFY(nmReadParameters(kMacA, 6));
        // Another module's block, and blocks of the wrong length, are ignored.
        QVERIFY(!shown(block(kMacB)));
        QVERIFY(!shown(block(kMacA).left(129)));
        QVERIFY(!shown(block(kMacA) + QByteArray(1, '\0')));
        // The three rejected datagrams must not use up the read, or the real answer after them
        // would be lost.
        QCOMPARE(networkModulePendingCount(), 1);

        // The block goes with the reply; the protocol keeps nothing of it.
        const QByteArray good = block(kMacA);
        // Decoded once and kept, because a second decoding of the same bytes would find no waiting
        // read.
        const NetworkModuleReply r = decodeNetworkModuleDatagram(good);
        QCOMPARE(int(r.kind), int(NetworkModuleReply::Kind::ShowConfig));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.config.bytes.data()), 130), good);

        // The read is answered; a second block is not taken.
        QVERIFY(!shown(block(kMacA)));
        QCOMPARE(networkModulePendingCount(), 0);
    }

    void readThatTimedOutTakesNoBlock()
    {
        QVERIFY(nmReadParameters(kMacA, 6));
        // The timeout handler is given the bytes of the sent frame, so the frame is taken from the
        // queue first and then passed back as the transport would report it.
        const QList<QueueNode> q = takeUdp();
        networkModuleCommandTimedOut(q[0].data);
        QCOMPARE(decodeNetworkModuleDatagram(block(kMacA)).kind, NetworkModuleReply::Kind::None);
    }

    void acknowledgements_data()
    {
        QTest::addColumn<int>("request"); // builder row, -1 none
        QTest::addColumn<QByteArray>("ack");
        QTest::addColumn<int>("ackCmd");  // expected SGL_NetworkModuleAck, -1 none
        QTest::addColumn<bool>("ackOk");
        QTest::addColumn<int>("queuedCmd"); // command the decoding queued, -1 none
        // For the save the arrival alone counts: status 77 is reported as success just as 00 would
        // be.
        QTest::newRow("save ack, any status") << 2 << hx("FF 01 04 77") << 0x04 << true << -1;
        QTest::newRow("save ack unrequested") << -1 << hx("FF 01 04 00") << -1 << false << -1;
        // The acknowledgement has to fit the waiting command. A 0x04 does not settle a waiting
        // 0x0B.
        QTest::newRow("save ack while restore waits") << 5 << hx("FF 01 04 00") << -1 << false << -1;
        // The restore is the one whose status is read: 4B is reported as success, 45 as failure,
        // and another value is not reported.
        QTest::newRow("restore K") << 5 << hx("FF 01 0B 4B") << 0x0B << true << -1;
        QTest::newRow("restore E") << 5 << hx("FF 01 0B 45") << 0x0B << false << -1;
        QTest::newRow("restore other status") << 5 << hx("FF 01 0B 00") << -1 << false << -1;
        QTest::newRow("restore K unrequested") << -1 << hx("FF 01 0B 4B") << -1 << false << -1;
        // An acknowledged write is not reported yet. The decoder queues command 0x04 by itself and
        // answers SendQueued, so the outcome is known only once the save is acknowledged too.
        QTest::newRow("basic write ack queues the save") << 3 << hx("FF 01 05 00") << -1 << false << 0x04;
        QTest::newRow("port write ack queues the save") << 4 << hx("FF 01 06 00") << -1 << false << 0x04;
        QTest::newRow("write ack unrequested") << -1 << hx("FF 01 05 00") << -1 << false << -1;
        // The last three rows have a save waiting, so it is their form that rejects them: a wrong
        // second byte, or a length other than four.
        QTest::newRow("not FF 01") << 2 << hx("FF 02 04 00") << -1 << false << -1;
        QTest::newRow("three bytes") << 2 << hx("FF 01 04") << -1 << false << -1;
        QTest::newRow("five bytes") << 2 << hx("FF 01 04 00 00") << -1 << false << -1;
    }
    void acknowledgements()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, ack);
        QFETCH(int, ackCmd);
        QFETCH(bool, ackOk);
        QFETCH(int, queuedCmd);
        if (request >= 0)
            QVERIFY(kCalls[request]());
        // Discards the request's own frame; what is found in the queue after decoding was put
        // there by the decoder.
        takeUdp();
        const NetworkModuleReply r = decodeNetworkModuleDatagram(ack);
        QCOMPARE(r.kind == NetworkModuleReply::Kind::Ack, ackCmd >= 0);
        if (ackCmd >= 0) {
            QCOMPARE(int(r.command), ackCmd);
            QCOMPARE(r.ok, ackOk);
        }
        const QList<QueueNode> q = takeUdp();
        QCOMPARE(q.size(), queuedCmd >= 0 ? 1 : 0);
        QCOMPARE(r.kind == NetworkModuleReply::Kind::SendQueued, queuedCmd >= 0);
        if (queuedCmd >= 0) {
            QCOMPARE(int(quint8(q[0].data[2])), queuedCmd);
            // The four-byte acknowledgement carries no MAC, so the follow-up save must take the
            // module's address from the pending write.
            QCOMPARE(q[0].data.mid(3, 6), QByteArray(reinterpret_cast<const char *>(kMacA), 6));
        }
    }

    void writeThenSaveThenSuccess()
    {
        const QByteArray p = bytes(63, 67);
        // Uses kMacB, so that a save addressed to some fixed or earlier module would show in the
        // frame below.
        QVERIFY(nmWritePortConfig(kMacB, 6, u8(p), 63));
        QCOMPARE(takeUdp().size(), 1);
        // Success must not be announced here: the module has taken the parameters but has not been
        // told to save them.
        QVERIFY(decodeNetworkModuleDatagram(hx("FF 01 06 00")).kind != NetworkModuleReply::Kind::Ack);
        const QList<QueueNode> q = takeUdp();
        QCOMPARE(q.size(), 1);
        // Equals the save frame for kMacA except for the last MAC byte, 5F in place of 5E, which
        // also raises the checksum from 55 to 56.
        QCOMPARE(q[0].data.toHex(' '), hx("FF 13 04 00 1A 2B 3C 4D 5F 61 64 6D 69 6E 00 61 64 6D 69 6E 00 56").toHex(' '));
        QCOMPARE(decodeNetworkModuleDatagram(hx("FF 01 04 00")).kind, NetworkModuleReply::Kind::Ack);
        QCOMPARE(networkModulePendingCount(), 0);
    }

    void failedWriteIsNeverSaved()
    {
        const QByteArray p = bytes(67);
        QVERIFY(nmWriteBasicConfig(kMacA, 6, u8(p), 67));
        const QList<QueueNode> sent = takeUdp();
        // Takes the write off the pending list, so an acknowledgement that comes later cannot
        // start a save.
        networkModuleCommandTimedOut(sent[0].data);
        QCOMPARE(decodeNetworkModuleDatagram(hx("FF 01 05 00")).kind, NetworkModuleReply::Kind::None); // too late
        // As no save was queued, its acknowledgement has nothing to settle either.
        QCOMPARE(decodeNetworkModuleDatagram(hx("FF 01 04 00")).kind, NetworkModuleReply::Kind::None);
        QVERIFY(takeUdp().isEmpty());
    }

    void otherLengthsIgnored_data()
    {
        QTest::addColumn<int>("length");
        // Mostly neighbours of 4, 36 and 130, the lengths of an acknowledgement, a search answer
        // and a parameter block.
        for (int n : {0, 1, 3, 5, 35, 37, 129, 131, 2048})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void otherLengthsIgnored()
    {
        QFETCH(int, length);
        // A waiting read gives 129 and 131 bytes their best chance of being mistaken for a block;
        // they still have to be ignored.
        QVERIFY(nmReadParameters(kMacA, 6));
        QByteArray d(length, char(0xFF));
        QCOMPARE(decodeNetworkModuleDatagram(d).kind, NetworkModuleReply::Kind::None);
    }

    void masking_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QList<int>>("secret");
        // Both ends are included: range(9, 20) lists the twelve login bytes of a request frame.
        auto range = [](int a, int b) { QList<int> l; for (int i = a; i <= b; ++i) l << i; return l; };
        // Request frames as the builders make them (with the block carrying
        // its own login for the basic write).
        takeUdp();
        // Qt Test calls a data function before init(), which is why the queue is drained here
        // first. The order of the six requests fixes the indices q[0] to q[5] used in the rows.
        QVERIFY(nmReadParameters(kMacA, 6));
        QVERIFY(nmSaveAndRestart(kMacA, 6));
        const QByteArray blk = block(kMacA);
        // The basic part is the first 67 bytes of the block and so includes the module's own login
        // at 37..48.
        QVERIFY(nmWriteBasicConfig(kMacA, 6, u8(blk), 67));
        // The remaining 63 bytes start behind the block's login, so this frame has just the login
        // in its header to hide.
        QVERIFY(nmWritePortConfig(kMacA, 6, u8(blk) + 67, 63));
        QVERIFY(nmLoadDefault(kMacA, 6));
        QVERIFY(nmSearch());
        const QList<QueueNode> q = takeUdp();
        QCOMPARE(q.size(), 6);
        clearNetworkModulePending();
        QTest::newRow("read parameters") << q[0].data << range(9, 20);
        QTest::newRow("save and restart") << q[1].data << range(9, 20);
        // Two secrets in one frame. Parameters begin at byte 21, after 3 + 6 + 12 bytes, so the
        // block's login moves from 37..48 to 58..69.
        QTest::newRow("write basic") << q[2].data << range(9, 20) + range(58, 69);
        QTest::newRow("write port") << q[3].data << range(9, 20);
        QTest::newRow("restore") << q[4].data << range(9, 20);
        QTest::newRow("search") << q[5].data << QList<int>();
        QTest::newRow("received block") << blk << range(37, 48);
        QByteArray search = hx("FF 24 00 05 00 C0 A8 01 14 00 1A 2B 3C 4D 5E 2C 01 00 00") + QByteArray(17, 'x');
        QTest::newRow("search answer") << search << QList<int>();
        QTest::newRow("acknowledgement") << hx("FF 01 05 00") << QList<int>();
    }
    void masking()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QList<int>, secret);
        // The dump is one token per byte, separated by spaces, so token i can be compared with
        // byte i.
        const QStringList dump = networkModuleDumpText(datagram).split(' ', Qt::SkipEmptyParts);
        QCOMPARE(dump.size(), datagram.size());
        for (int i = 0; i < datagram.size(); ++i) {
            const bool isSecret = secret.contains(i);
            // The predicate and the dump are held against the same table, so a byte marked secret
            // by one and printed by the other would fail.
            QCOMPARE(isNetworkModuleSecretByte(datagram, i), isSecret);
            QCOMPARE(dump[i] == QLatin1String("**"), isSecret);
            if (!isSecret)
                QCOMPARE(dump[i], QString::fromLatin1(datagram.mid(i, 1).toHex().toUpper()));
        }
        // Every byte of the login text is among the masked ones.
        const QByteArray loginText("admin");
        // Searches the datagram itself, as a check on the table of expected positions. The search
        // resumes one byte further on after each hit and ends when indexOf() returns -1.
        for (int from = 0; (from = datagram.indexOf(loginText, from)) >= 0; ++from)
            for (int k = 0; k < loginText.size(); ++k)
                QVERIFY2(secret.contains(from + k), qPrintable(QString::number(from + k)));
    }

    void loginFile()
    {
        const QString path = networkModuleLoginPath();
        QCOMPARE(path, home_.path() + QStringLiteral("/APP/ConfigFile/netmodule.ini"));
        QFile::remove(path);
        // Missing file: the installation default.
        useLogin(QStringLiteral("x"), QStringLiteral("y"));
        // The login in memory is x/y at this point, so admin/admin below can come only from
        // loading with no file present.
        QFile::remove(path);
        loadNetworkModuleLogin();
        QCOMPARE(moduleLoginUser(), QStringLiteral("admin"));
        QCOMPARE(moduleLoginPassword(), QStringLiteral("admin"));

        // A file the installer wrote that others may read is used all the
        // same, reported, and left as it is: the program never writes it.
        takeStatusWarnings();
        useLogin(QString::fromUtf8("\xC3\xA9qu"), QStringLiteral("p4ss"), 0644);
        QCOMPARE(moduleLoginUser(), QString::fromUtf8("\xC3\xA9qu"));
        QCOMPARE(moduleLoginPassword(), QStringLiteral("p4ss"));
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).contains(QStringLiteral("can be read by other users")), qPrintable(warnings.at(0)));
        QVERIFY(nmSaveAndRestart(kMacA, 6));
        // The file holds UTF-8 but the wire carries Latin-1: the first letter is C3 A9 in the file
        // and the single byte E9 in the frame, which leaves three NULs to fill the user field.
        QCOMPARE(takeUdp()[0].data.mid(9, 12), QByteArray("\xE9qu\0\0\0p4ss\0\0", 12));
        clearNetworkModulePending();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte after a command has used the login, so even a rewrite with the
        // same values in another form would show.
        QCOMPARE(f.readAll(), QByteArray("moduleLoginUser=\xC3\xA9qu\r\nmoduleLoginPassword=p4ss\r\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0644);
    }

    void loginFileBadValues()
    {
        const QString path = networkModuleLoginPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Seven characters are too many for the user, the password is fine, and the last line has
        // no key. The bad entries must not cost the good one.
        f.write("moduleLoginUser=toolong\r\nmoduleLoginPassword=ok\r\n=x\r\n");
        // QSaveFile replaces the file at commit; loading before that would read the old content.
        QVERIFY(f.commit());
        loadNetworkModuleLogin();
        QCOMPARE(moduleLoginUser(), QStringLiteral("admin"));
        QCOMPARE(moduleLoginPassword(), QStringLiteral("ok"));

        // A damaged first line is dropped whole; the next entry still reads.
        QSaveFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // A single value of 200 KiB. The password differs from the "ok" of the first file, which
        // proves that this file was read beyond the long line.
        big.write("moduleLoginUser=" + QByteArray(200 * 1024, 'a') + "\r\nmoduleLoginPassword=pw2\r\n");
        QVERIFY(big.commit());
        loadNetworkModuleLogin();
        QCOMPARE(moduleLoginUser(), QStringLiteral("admin"));
        QCOMPARE(moduleLoginPassword(), QStringLiteral("pw2"));
        QFile::remove(path);
    }

    void deviceNameRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("field");   // 16 bytes as the module sent them
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("edited");     // what the operator leaves in the field
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("written"); // the 16 bytes after the edit
        // Five bytes of name, a NUL, and ten bytes of leftovers behind it. The leftovers are not
        // shown but must survive when the name is left unchanged.
        const QByteArray gbk = hx("C9 E8 B1 B8 41 00 FF EE DD CC BB AA 99 88 77 66");
        QTest::newRow("GBK name kept byte for byte") << gbk << QString::fromUtf8("设备A") << QString::fromUtf8("设备A") << true << gbk;
        // A real change rewrites the whole field: four bytes of new name, then zeros in place of
        // the leftovers.
        QTest::newRow("GBK name edited") << gbk << QString::fromUtf8("设备A") << QString::fromUtf8("新名")
                                         << true << hx("D0 C2 C3 FB 00 00 00 00 00 00 00 00 00 00 00 00");
        // The limit is counted in encoded bytes, not characters: eight characters of two bytes
        // each fill the 16 bytes without a closing NUL, and one more letter makes 17.
        QTest::newRow("16 bytes fit") << gbk << QString::fromUtf8("设备A") << QString::fromUtf8("一二三四五六七八")
                                      << true << QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8("一二三四五六七八"));
        QTest::newRow("17 bytes refused") << gbk << QString::fromUtf8("设备A") << QString::fromUtf8("一二三四五六七八A") << false << gbk;
        QTest::newRow("not encodable refused") << gbk << QString::fromUtf8("设备A") << QString::fromUtf8("\xF0\x9F\x98\x80") << false << gbk;
        QTest::newRow("NUL refused") << gbk << QString::fromUtf8("设备A") << QStringLiteral("a") + QChar(0) << false << gbk;
        const QByteArray full("ABCDEFGHIJKLMNOP");
        QTest::newRow("16 without NUL") << full << QStringLiteral("ABCDEFGHIJKLMNOP") << QStringLiteral("ABCDEFGHIJKLMNOP") << true << full;
    }
    void deviceNameRoundTrip()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, shown);
        QFETCH(QString, edited);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, written);
        QByteArray b = block(kMacA);
        // The name occupies 21..36, right in front of the login at 37.
        b.replace(21, 16, field);
        NetworkModuleConfig c;
        std::copy(b.begin(), b.end(), c.bytes.begin());
        QCOMPARE(c.deviceName(), shown);
        // A refused name must leave the field as it was, which is why the refused rows expect the
        // original bytes back.
        QCOMPARE(c.setDeviceName(edited), accepted);
        const QByteArray after(reinterpret_cast<const char *>(c.bytes.data()), 130);
        QCOMPARE(after.mid(21, 16).toHex(' '), written.toHex(' '));
        // Nothing around the name moved.
        QCOMPARE(after.left(21), b.left(21));
        QCOMPARE(after.mid(37), b.mid(37));
    }

    void blockFields()
    {
        NetworkModuleConfig c;
        // The top bit alone marks a static address. The other bits have to survive both changes:
        // 0x05 becomes 0x85 and then 0x05 again.
        c.bytes[ModuleBlock::kAddressMode] = 0x05;
        c.setStatic(true);
        QCOMPARE(int(c.bytes[3]), 0x85);
        QVERIFY(c.isStatic());
        c.setStatic(false);
        QCOMPARE(int(c.bytes[3]), 0x05);
        c.setIpv4At(ModuleBlock::kStaticIp, 192, 168, 1, 20);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(c.bytes.data()) + 9, 4), hx("14 01 A8 C0"));
        QCOMPARE(c.ipv4TextAt(ModuleBlock::kStaticIp), QStringLiteral("192.168.1.20"));
        c.setU32At(ModuleBlock::kBaudRate, 115200);
        QCOMPARE(c.u32At(ModuleBlock::kBaudRate), 115200u);
        c.setU16At(ModuleBlock::kLocalPort, 4196);
        QCOMPARE(c.u16At(ModuleBlock::kLocalPort), quint16(4196));
        // The block ends at byte 129, so a two-byte value starting there does not fit and reads as
        // 0.
        QCOMPARE(c.u16At(129), quint16(0)); // would read past the block
        c.setU32At(127, 0xFFFFFFFF);        // would write past the block
        // Four bytes from 127 would reach byte 130. The write is dropped as a whole, not cut
        // short, so byte 127 keeps its 0.
        QCOMPARE(int(c.bytes[127]), 0);
        std::copy(kMacA, kMacA + 6, c.bytes.begin() + ModuleBlock::kMac);
        QCOMPARE(c.macText(), QStringLiteral("00-1A-2B-3C-4D-5E"));
        // The two parts make up the block, 67 + 63 = 130, and have exactly the lengths that the
        // write commands accept.
        QCOMPARE(c.basicBytes().size(), 67);
        QCOMPARE(c.portBytes().size(), 63);
    }
};

QTEST_MAIN(tst_NetModuleProtocol)
#include "tst_netmodule_protocol.moc"
