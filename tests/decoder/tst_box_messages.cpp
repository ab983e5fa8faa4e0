// The decoder boxes' byte messages and JSON replies: builders, decoders and
// the address check, as tables of bytes.
#include <QtTest>

#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/BoxMessages.h"
#include "decoder/protocol/JsonMessages.h"

#include <cstring>

namespace {
QByteArray header(quint32 type, int total)
{
    QByteArray m(total, '\0');
    qToLittleEndian<quint32>(type, m.data() + 4);
    qToLittleEndian<quint32>(quint32(total - 20), m.data() + 12);
    return m;
}
void put(QByteArray &m, int at, const QByteArray &bytes) { m.replace(at, bytes.size(), bytes); }
void put32(QByteArray &m, int at, quint32 v) { qToLittleEndian<quint32>(v, m.data() + at); }
QByteArray textAt(const QByteArray &m, int at, int width)
{
    const QByteArray f = m.mid(at, width);
    return f.left(f.indexOf('\0') < 0 ? f.size() : f.indexOf('\0'));
}
} // namespace

class tst_BoxMessages : public QObject
{
    Q_OBJECT
private slots:
    void ipv4Check_data();
    void ipv4Check();
    void headerReadsFiveWords();
    void searchAt2024();
    void requestSizesAndFields_data();
    void requestSizesAndFields();
    void setNetworkLayout();
    void userDefNameCutAt63Bytes();
    void searchReply_data();
    void searchReply();
    void searchReplyIpCutTo19();
    void replyLeastLengths_data();
    void replyLeastLengths();
    void attributeReplies();
    void jsonEncodingIsCompactAndSorted();
    void jsonReplies_data();
    void jsonReplies();
    void formatTexts_data();
    void formatTexts();
    void credentialsRedacted_data();
    void credentialsRedacted();
    void passwordMasked_data();
    void passwordMasked();
    void subStream_data();
    void subStream();
    void netmaskCheck_data();
    void netmaskCheck();
};

void tst_BoxMessages::ipv4Check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("private") << "192.168.1.10" << true;
    QTest::newRow("ten") << "10.0.0.1" << true;
    QTest::newRow("max") << "255.255.255.255" << true;
    QTest::newRow("first zero") << "0.1.2.3" << false;
    QTest::newRow("leading zero") << "192.168.01.1" << false;
    QTest::newRow("three parts") << "192.168.1" << false;
    QTest::newRow("256") << "192.168.1.256" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("trailing dot") << "192.168.1.1." << false;
    QTest::newRow("sign") << "192.168.+1.1" << false;
    QTest::newRow("space") << "192.168.1.1 " << false;
    QTest::newRow("host name") << "box.local" << false;
    QTest::newRow("with user") << "u:p@1.2.3.4" << false;
}

void tst_BoxMessages::ipv4Check()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidIPv4(text), valid);
}

void tst_BoxMessages::headerReadsFiveWords()
{
    PacketHeader h;
    QVERIFY(!readPacketHeader(QByteArray(19, '\0'), h));
    const QByteArray m = QByteArray::fromHex("01000000" "99650000" "00000000" "10000000" "05000000");
    QVERIFY(readPacketHeader(m, h));
    QCOMPARE(h.version, 1u);
    QCOMPARE(h.type, 0x6599u);
    QCOMPARE(h.length, 16u);
    QCOMPARE(h.result, 5u);
    QCOMPARE(packetHeaderBytes(0x6598, 16), QByteArray::fromHex("00000000" "98650000" "00000000" "10000000" "00000000"));
}

void tst_BoxMessages::searchAt2024()
{
    const QByteArray m = buildSearch(1704067200);
    QCOMPARE(m.size(), 36);
    QCOMPARE(m.mid(0, 20), packetHeaderBytes(0x6598, 16));
    QCOMPARE(m.mid(20), QByteArray::fromHex("80009265" "00000000" "ffff0000" "00000000"));
}

void tst_BoxMessages::requestSizesAndFields_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("word20");
    const QByteArray ip("192.168.1.10"), mac("00:11:22:33:44:55");
    QTest::newRow("vo query") << buildQueryVoAttr(ip, mac) << 0x679Cu << 156 << 2u;
    QTest::newRow("vi state") << buildQueryViState(ip, mac) << 0x7646u << 156 << 1u;
    QTest::newRow("resolution") << buildSetVoResolution(ip, mac, 3840, 2160, 30) << 0x67AAu << 168 << 0u;
}

void tst_BoxMessages::requestSizesAndFields()
{
    QFETCH(QByteArray, message);
    QFETCH(quint32, type);
    QFETCH(int, size);
    QFETCH(quint32, word20);
    QCOMPARE(message.size(), size);
    QCOMPARE(message.left(20), packetHeaderBytes(type, quint32(size - 20)));
    QCOMPARE(qFromLittleEndian<quint32>(message.constData() + 20), word20);
    QCOMPARE(textAt(message, 24, 64), QByteArray("192.168.1.10"));
    QCOMPARE(textAt(message, 88, 64), QByteArray("00:11:22:33:44:55"));
    if (type == 0x67AA) {
        QCOMPARE(qFromLittleEndian<quint32>(message.constData() + 152), 3840u);
        QCOMPARE(qFromLittleEndian<quint32>(message.constData() + 156), 2160u);
        QCOMPARE(qFromLittleEndian<quint32>(message.constData() + 160), 30u);
        QCOMPARE(qFromLittleEndian<quint32>(message.constData() + 164), 0u);
    }
}

void tst_BoxMessages::setNetworkLayout()
{
    const QByteArray m = buildSetNetwork("00:11:22:33:44:55", "192.168.1.20", "255.255.255.0", "192.168.1.1", "0.0.0.0");
    QCOMPARE(m.size(), 345);
    QCOMPARE(m.left(20), packetHeaderBytes(0x7604, 325));
    QCOMPARE(quint8(m[20]), quint8(0xFF));
    QCOMPARE(textAt(m, 21, 64), QByteArray("192.168.1.20"));
    QCOMPARE(textAt(m, 85, 64), QByteArray("192.168.1.1"));
    QCOMPARE(textAt(m, 149, 64), QByteArray("255.255.255.0"));
    QCOMPARE(textAt(m, 213, 64), QByteArray("00:11:22:33:44:55"));
    QCOMPARE(textAt(m, 277, 64), QByteArray("0.0.0.0"));
    QCOMPARE(m.mid(341), QByteArray(4, '\0'));
    // A text too long for its field is cut and still ends with a NUL.
    const QByteArray longIp(100, 'x');
    const QByteArray cut = buildSetNetwork("m", longIp, "a", "b", "c");
    QCOMPARE(textAt(cut, 21, 64), QByteArray(63, 'x'));
    QCOMPARE(cut[84], '\0');
}

void tst_BoxMessages::userDefNameCutAt63Bytes()
{
    UserDefInfo info;
    boundedCopy(info.name, 64, QByteArray(70, 'n'));
    boundedCopy(info.extraText, 16, "N/A");
    QCOMPARE(qstrlen(info.name), 63u);
    const QByteArray m = buildSetUserDefInfo("10.0.0.2", "00:11:22:33:44:55", info);
    QCOMPARE(m.size(), 156);
    QCOMPARE(m.left(20), packetHeaderBytes(0x5004, 136));
    QCOMPARE(textAt(m, 20, 20), QByteArray("10.0.0.2"));
    QCOMPARE(textAt(m, 40, 32), QByteArray("00:11:22:33:44:55"));
    QCOMPARE(textAt(m, 72, 16), QByteArray("N/A"));
    QCOMPARE(m.mid(88, 63), QByteArray(63, 'n'));
    QCOMPARE(m[151], '\0');
}

void tst_BoxMessages::searchReply_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("word483");
    QTest::addColumn<bool>("hasText417");
    QTest::newRow("484 bytes") << 484 << 0 << true;
    QTest::newRow("485 bytes") << 485 << 0x1234 << true;
    QTest::newRow("cut at 300") << 300 << 0 << false;
    QTest::newRow("header only") << 20 << 0 << false;
    QTest::newRow("type only") << 8 << 0 << false;
}

void tst_BoxMessages::searchReply()
{
    QFETCH(int, size);
    QFETCH(int, word483);
    QFETCH(bool, hasText417);
    QByteArray m = header(0x6599, 485);
    put32(m, 28, 3);
    m[32] = 7;
    put(m, 34, "10.0.0.2");
    put(m, 98, "255.255.255.0");
    put(m, 162, "10.0.0.254");
    put(m, 286, "00:1A:2B:3C:4D:5E");
    m[414] = 5;
    m[415] = 3;
    put(m, 417, "text417");
    m[483] = 0x34;
    m[484] = 0x12;
    m.truncate(size);
    const BoxReply r = decodeBoxReply(m);
    QCOMPARE(r.kind, BoxReply::Search);
    QCOMPARE(r.search.replyWord483, word483);
    QCOMPARE(QByteArray(r.search.replyText417), hasText417 ? QByteArray("text417") : QByteArray());
    QCOMPARE(r.search.viaBroadcast, 0);
    if (size >= 300) {
        QCOMPARE(QByteArray(r.search.ip), QByteArray("10.0.0.2"));
        // A text that runs into the datagram's end is cut there.
        QCOMPARE(QByteArray(r.search.mac), QByteArray("00:1A:2B:3C:4D:5E").left(size - 286));
        QCOMPARE(QByteArray(r.search.mask), QByteArray("255.255.255.0"));
        QCOMPARE(QByteArray(r.search.gateway), QByteArray("10.0.0.254"));
        QCOMPARE(r.search.devType, 3);
        QCOMPARE(int(r.search.replyByte32), 7);
    }
    if (size > 415) {
        QCOMPARE(r.search.devModel, 5);
        QCOMPARE(r.search.linkSpeed, 3);
    } else {
        QCOMPARE(r.search.linkSpeed, 0);
    }
}

void tst_BoxMessages::searchReplyIpCutTo19()
{
    QByteArray m = header(0x6599, 485);
    put(m, 34, QByteArray(30, '1'));
    BoxReply r = decodeBoxReply(m);
    QCOMPARE(QByteArray(r.search.ip), QByteArray(19, '1'));
    // A text that runs into the datagram's end is cut there.
    QByteArray shortOne = header(0x6599, 40);
    put(shortOne, 34, "123456");
    r = decodeBoxReply(shortOne);
    QCOMPARE(QByteArray(r.search.ip), QByteArray("123456"));
}

void tst_BoxMessages::replyLeastLengths_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("kind");
    QTest::newRow("vo") << 0x679Du << 168 << int(BoxReply::VoAttr);
    QTest::newRow("vi") << 0x679Bu << 204 << int(BoxReply::ViAttr);
    QTest::newRow("venc") << 0x67BBu << 60 << int(BoxReply::VencAttr);
    QTest::newRow("vi state") << 0x7647u << 161 << int(BoxReply::ViState);
    QTest::newRow("user def") << 0x5003u << 152 << int(BoxReply::UserDef);
}

void tst_BoxMessages::replyLeastLengths()
{
    QFETCH(quint32, type);
    QFETCH(int, least);
    QFETCH(int, kind);
    QCOMPARE(int(decodeBoxReply(header(type, least - 1)).kind), int(BoxReply::None));
    QCOMPARE(int(decodeBoxReply(header(type, least)).kind), kind);
    QCOMPARE(int(decodeBoxReply(header(type, least + 1000)).kind), kind);
}

void tst_BoxMessages::attributeReplies()
{
    QByteArray vo = header(0x679D, 168);
    put32(vo, 20, 2);
    put(vo, 24, "10.0.0.2");
    put(vo, 88, "aa:bb");
    put32(vo, 152, 1920);
    put32(vo, 156, 1080);
    put32(vo, 160, 60);
    BoxReply r = decodeBoxReply(vo);
    QCOMPARE(QByteArray(r.attr.ip), QByteArray("10.0.0.2"));
    QCOMPARE(QByteArray(r.attr.mac), QByteArray("aa:bb"));
    QCOMPARE(r.attr.selector, 2u);
    QCOMPARE(r.attr.width, 1920u);
    QCOMPARE(r.attr.height, 1080u);
    QCOMPARE(r.attr.rate, 60u);
    QCOMPARE(r.attr.valid, 1u);

    QByteArray vi = header(0x679B, 204);
    put32(vi, 152, 0);
    put32(vi, 156, 1280);
    put32(vi, 160, 720);
    put32(vi, 164, 50);
    r = decodeBoxReply(vi);
    QCOMPARE(r.attr.valid, 0u);
    QCOMPARE(r.attr.width, 1280u);
    QCOMPARE(r.attr.rate, 50u);

    QByteArray venc = header(0x67BB, 60);
    put32(venc, 20, 30);
    put32(venc, 24, 9);
    put32(venc, 36, 640);
    put32(venc, 40, 480);
    put32(venc, 44, 1);
    r = decodeBoxReply(venc);
    QCOMPARE(r.venc.rate, 30u);
    QCOMPARE(r.venc.selector, 9u);
    QCOMPARE(r.venc.width, 640u);
    QCOMPARE(r.venc.height, 480u);
    QCOMPARE(QByteArray(r.venc.ip), QByteArray());

    QByteArray state = header(0x7647, 161);
    put32(state, 152, 4);
    state[160] = 1;
    r = decodeBoxReply(state);
    QCOMPARE(r.viState.chn, 4);
    QCOMPARE(r.viState.state, 1);

    QByteArray user = header(0x5003, 152);
    put(user, 20, QByteArray(25, '9')); // runs into the MAC field: cut at 19
    put(user, 72, "N/A");
    put(user, 88, QByteArray(64, 'z')); // no NUL up to the end: cut at 63
    r = decodeBoxReply(user);
    QCOMPARE(QByteArray(r.userDef.ip), QByteArray(19, '9'));
    QCOMPARE(QByteArray(r.userDef.info.extraText), QByteArray("N/A"));
    QCOMPARE(QByteArray(r.userDef.info.name, 64), QByteArray(63, 'z') + '\0');

    // A request type, an unknown type and garbage are dropped.
    QCOMPARE(decodeBoxReply(buildSearch(1)).kind, BoxReply::None);
    QCOMPARE(decodeBoxReply(header(0x1234, 500)).kind, BoxReply::None);
    QCOMPARE(decodeBoxReply(QByteArray("\x01\x02\x03", 3)).kind, BoxReply::None);
}

void tst_BoxMessages::jsonEncodingIsCompactAndSorted()
{
    QCOMPARE(encodeJsonDatagram(jsonSetVencFormat(1920, 1080, 30)),
             QByteArray(R"({"cmd":"setvencattr","enctype":0,"fps":30,"gop":30,"height":1080,"id":0,"width":1920})"));
    QCOMPARE(encodeJsonDatagram(jsonSetVencBitrate(4000)),
             QByteArray(R"({"bitrate":4000,"cmd":"setvencattr","enctype":0,"id":0})"));
    QCOMPARE(encodeJsonDatagram(jsonCommand(boxjson::kReset)), QByteArray(R"({"cmd":"lytchcmdreset"})"));
}

void tst_BoxMessages::jsonReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("summary");
    auto row = [](const char *name, const char *json, bool ok, int cmd, const char *summary) {
        QTest::newRow(name) << QByteArray(json) << ok << cmd << QString::fromUtf8(summary);
    };
    row("venc", R"({"cmd":"getvencattr","vencattr":[{"bitrate":4000,"width":1280,"height":720,"fps":50}]})", true,
        JsonReply::GetVencAttr, "b4000 f1280x720@50");
    row("venc no format", R"({"cmd":"getvencattr","vencattr":[{"bitrate":3000}]})", true, JsonReply::GetVencAttr,
        "b3000");
    row("venc not array", R"({"cmd":"getvencattr","vencattr":{"bitrate":1}})", true, JsonReply::GetVencAttr, "");
    row("venc first not object", R"({"cmd":"getvencattr","vencattr":[1,{"bitrate":1}]})", true,
        JsonReply::GetVencAttr, "");
    row("venc string numbers", R"({"cmd":"getvencattr","vencattr":[{"bitrate":"1","width":"1","height":1,"fps":1}]})",
        true, JsonReply::GetVencAttr, "r");
    row("vi", R"({"cmd":"getviinfo","width":1920,"height":1080,"fps":60})", true, JsonReply::GetViInfo,
        "f1920x1080@60");
    row("vi missing fps", R"({"cmd":"getviinfo","width":1920,"height":1080})", true, JsonReply::GetViInfo, "");
    row("urls", R"({"cmd":"getrtspconfig","urlArray":[{"url":"rtsp://a"},{"x":1},{"url":2},{"url":"rtsp://b"}]})",
        true, JsonReply::GetRtspConfig, "u2");
    row("name", R"({"cmd":"getuserboardinfo","name":"Hall A"})", true, JsonReply::GetUserBoardInfo, "nHall A");
    row("empty name", R"({"cmd":"getuserboardinfo","name":""})", true, JsonReply::GetUserBoardInfo, "n");
    row("name not string", R"({"cmd":"getuserboardinfo","name":5})", true, JsonReply::GetUserBoardInfo, "");
    row("other cmd", R"({"cmd":"setosd"})", true, JsonReply::Other, "");
    // Formats no box can have are refused, not saturated or cut ("x").
    row("huge number", R"({"cmd":"getviinfo","width":1e300,"height":-1e300,"fps":1})", true, JsonReply::GetViInfo,
        "x");
    row("venc hostile", R"({"cmd":"getvencattr","vencattr":[{"bitrate":1,"width":-1e308,"height":1.5e9,"fps":-0.5}]})",
        true, JsonReply::GetVencAttr, "b1x");
    // Bitrates likewise: a whole number of kbit/s the box can have, or "r".
    row("bitrate negative", R"({"cmd":"getvencattr","vencattr":[{"bitrate":-4000}]})", true, JsonReply::GetVencAttr,
        "r");
    row("bitrate text", R"({"cmd":"getvencattr","vencattr":[{"bitrate":"abc"}]})", true, JsonReply::GetVencAttr,
        "r");
    row("bitrate null", R"({"cmd":"getvencattr","vencattr":[{"bitrate":null,"width":1280,"height":720,"fps":50}]})",
        true, JsonReply::GetVencAttr, "f1280x720@50r");
    row("bitrate 0", R"({"cmd":"getvencattr","vencattr":[{"bitrate":0}]})", true, JsonReply::GetVencAttr, "r");
    row("bitrate huge", R"({"cmd":"getvencattr","vencattr":[{"bitrate":1e12,"width":1280,"height":720,"fps":50}]})",
        true, JsonReply::GetVencAttr, "f1280x720@50r");
    row("bitrate fraction", R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000.5}]})", true,
        JsonReply::GetVencAttr, "r");
    row("bitrate largest", R"({"cmd":"getvencattr","vencattr":[{"bitrate":1000000}]})", true,
        JsonReply::GetVencAttr, "b1000000");
    row("bitrate above largest", R"({"cmd":"getvencattr","vencattr":[{"bitrate":1000001}]})", true,
        JsonReply::GetVencAttr, "r");
    row("largest", R"({"cmd":"getviinfo","width":16384,"height":16384,"fps":240})", true, JsonReply::GetViInfo,
        "f16384x16384@240");
    row("smallest", R"({"cmd":"getviinfo","width":1,"height":1,"fps":1})", true, JsonReply::GetViInfo, "f1x1@1");
    row("width 0", R"({"cmd":"getviinfo","width":0,"height":1080,"fps":60})", true, JsonReply::GetViInfo, "x");
    row("height 16385", R"({"cmd":"getviinfo","width":1920,"height":16385,"fps":60})", true, JsonReply::GetViInfo,
        "x");
    row("rate 241", R"({"cmd":"getviinfo","width":1920,"height":1080,"fps":241})", true, JsonReply::GetViInfo, "x");
    row("rate 0", R"({"cmd":"getviinfo","width":1920,"height":1080,"fps":0})", true, JsonReply::GetViInfo, "x");
    row("fraction", R"({"cmd":"getviinfo","width":1920,"height":1080,"fps":29.97})", true, JsonReply::GetViInfo,
        "x");
    row("whole in float form", R"({"cmd":"getviinfo","width":1920.0,"height":1.08e3,"fps":60})", true,
        JsonReply::GetViInfo, "f1920x1080@60");
    row("no cmd", R"({"name":"x"})", false, JsonReply::Other, "");
    row("cmd not string", R"({"cmd":1})", false, JsonReply::Other, "");
    row("array", R"([{"cmd":"getviinfo"}])", false, JsonReply::Other, "");
    row("not json", "hello", false, JsonReply::Other, "");
    row("cut short", R"({"cmd":"getviinfo","width":19)", false, JsonReply::Other, "");
    row("empty", "", false, JsonReply::Other, "");
}

void tst_BoxMessages::jsonReplies()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QFETCH(int, cmd);
    QFETCH(QString, summary);
    JsonReply r;
    QCOMPARE(parseJsonReply(datagram, r), accepted);
    QCOMPARE(int(r.cmd), cmd);
    QString got;
    if (r.hasBitrate)
        got += QStringLiteral("b%1").arg(r.bitrate);
    if (r.hasFormat)
        got += QStringLiteral("%1f%2x%3@%4").arg(got.isEmpty() ? "" : " ").arg(r.width).arg(r.height).arg(r.fps);
    if (r.formatRefused)
        got += QStringLiteral("x");
    if (r.bitrateRefused)
        got += QStringLiteral("r");
    if (!r.urls.isEmpty())
        got += QStringLiteral("u%1").arg(r.urls.size());
    if (r.hasName)
        got += QStringLiteral("n") + r.name;
    QCOMPARE(got, summary);
}

void tst_BoxMessages::formatTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("splits");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("r");
    QTest::newRow("plain") << "1920X1080@60" << true << 1920 << 1080 << 60;
    QTest::newRow("letters") << "aX720@b" << true << 0 << 720 << 0;
    QTest::newRow("no rate") << "1920X1080" << false << 0 << 0 << 0;
    QTest::newRow("two at") << "1920X1080@60@1" << false << 0 << 0 << 0;
    QTest::newRow("lower x") << "1920x1080@60" << false << 0 << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0 << 0;
}

void tst_BoxMessages::formatTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, splits);
    int w = 0, h = 0, r = 0;
    QCOMPARE(splitFormatText(text, w, h, r), splits);
    if (splits) {
        QTEST(w, "w");
        QTEST(h, "h");
        QTEST(r, "r");
        QCOMPARE(formatText(w, h, r).isEmpty(), false);
    }
    QCOMPARE(formatText(1920, 1080, 30), QStringLiteral("1920X1080@30"));
}

void tst_BoxMessages::credentialsRedacted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("camera") << R"({"url":"rtsp://admin:secret@10.0.0.9:554/s1"})"
                            << R"({"url":"rtsp://***@10.0.0.9:554/s1"})";
    QTest::newRow("two") << "rtsp://a:b@h/x http://c@d/" << "rtsp://***@h/x http://***@d/";
    QTest::newRow("no login") << "rtsp://10.0.0.2:8554/ch0/2" << "rtsp://10.0.0.2:8554/ch0/2";
    QTest::newRow("at in path") << "rtsp://h/p@q" << "rtsp://h/p@q";
    QTest::newRow("at in password") << R"({"url":"rtsp://admin:p@ss@10.0.0.9/s1"})"
                                    << R"({"url":"rtsp://***@10.0.0.9/s1"})";
}

void tst_BoxMessages::credentialsRedacted()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(redactUrlCredentials(text), logged);
}

void tst_BoxMessages::passwordMasked_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "rtsp://admin:secret@10.0.0.9:554/s1" << "rtsp://admin:******@10.0.0.9:554/s1";
    QTest::newRow("at in password") << "rtsp://admin:p@ss@10.0.0.9/s1" << "rtsp://admin:******@10.0.0.9/s1";
    QTest::newRow("user only") << "rtsp://admin@10.0.0.9/s1" << "rtsp://admin@10.0.0.9/s1";
    QTest::newRow("no login") << "rtsp://10.0.0.2:8554/ch0/0" << "rtsp://10.0.0.2:8554/ch0/0";
    QTest::newRow("colon in path") << "rtsp://10.0.0.2/a:b@c" << "rtsp://10.0.0.2/a:b@c";
    QTest::newRow("empty password") << "rtsp://admin:@10.0.0.9/s1" << "rtsp://admin:******@10.0.0.9/s1";
}

void tst_BoxMessages::passwordMasked()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(maskUrlPassword(url), shown);
}

void tst_BoxMessages::subStream_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sub");
    QTest::newRow("channel path") << "rtsp://h/Streaming/Channels/101" << "rtsp://h/Streaming/Channels/102";
    QTest::newRow("query") << "rtsp://h/live?channel=1&subtype=0" << "rtsp://h/live?channel=1&subtype=1";
    QTest::newRow("encoder node") << "rtsp://192.168.1.65:8554/ch0/0" << "rtsp://192.168.1.65:8554/ch0/1";
    QTest::newRow("ends in 9") << "rtsp://h/ch9" << "rtsp://h/ch:";
    QTest::newRow("empty") << "" << "";
}

void tst_BoxMessages::subStream()
{
    QFETCH(QString, url);
    QFETCH(QString, sub);
    QCOMPARE(subStreamUrl(url), sub);
    if (!url.isEmpty())
        QCOMPARE(encodeJsonDatagram(jsonOpenWindow(url)),
                 QStringLiteral("{\"cmd\":\"openwindow\",\"height\":1080,\"id\":0,\"protocol\":0,\"stream\":0,"
                                "\"suburl\":\"%1\",\"type\":2,\"url\":\"%2\",\"width\":1920,\"x\":0,\"y\":0}")
                     .arg(sub, url)
                     .toUtf8());
}

void tst_BoxMessages::netmaskCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("/24") << "255.255.255.0" << true;
    QTest::newRow("/8") << "255.0.0.0" << true;
    QTest::newRow("/32") << "255.255.255.255" << true;
    QTest::newRow("/17") << "255.255.128.0" << true;
    QTest::newRow("/1") << "128.0.0.0" << true;
    QTest::newRow("all zeros") << "0.0.0.0" << false;
    QTest::newRow("hole") << "255.0.255.0" << false;
    QTest::newRow("not from the top") << "0.255.255.255" << false;
    QTest::newRow("leading zero") << "255.255.255.00" << false;
    QTest::newRow("three parts") << "255.255.0" << false;
    QTest::newRow("over 255") << "256.0.0.0" << false;
}

void tst_BoxMessages::netmaskCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidNetmask(text), valid);
}

QTEST_GUILESS_MAIN(tst_BoxMessages)
#include "tst_box_messages.moc"
