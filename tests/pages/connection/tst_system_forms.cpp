// The pure parts of the System tab: what the module form shows of a
// parameter block, the block parts a write sends, the text fields of the
// switcher, the website address, the firmware port list and the packet
// plan of a configuration file.

#include "pages/connection/SystemForms.h"

#include "link/protocol/DeviceTextCodec.h"

#include <QtTest>

namespace {

// A block laid out by hand from the field table.
NetworkModuleConfig sampleBlock()
{
    // The filler runs through byte 129, the last byte that the two writes cover between them: 67
    // bytes from 0, then 63 from 67. A byte that a write loses or shifts therefore shows up as a
    // difference instead of matching a zero by chance.
    NetworkModuleConfig b;
    for (int i = 0; i < 130; ++i)
        b.bytes[size_t(i)] = quint8(0xA0 + (i % 7)); // bytes nobody interprets
    // Bit 7 is the static-address flag and the low bits belong to something else. The 5 is there
    // so that the write tests can see it survive: 0x85 for a static module, 0x05 for a dynamic
    // one.
    b.bytes[3] = 0x80 | 0x05;
    // Ports are stored low byte first: 0x6C, 0x07 is 0x076C, which is 1900.
    b.bytes[4] = 0x6C; b.bytes[5] = 0x07; // UPNP 1900
    b.bytes[6] = 80; b.bytes[7] = 0;
    // Addresses are stored last octet first, so 20, 1, 168, 192 reads as 192.168.1.20.
    const quint8 ip[4] = {20, 1, 168, 192}, gw[4] = {1, 1, 168, 192}, mask[4] = {0, 255, 255, 255};
    std::copy(ip, ip + 4, b.bytes.begin() + 9);
    std::copy(gw, gw + 4, b.bytes.begin() + 13);
    std::copy(mask, mask + 4, b.bytes.begin() + 17);
    // The explicit size 16 keeps the padding; without it QByteArray would stop at the first NUL
    // and the filler would remain behind the name.
    const QByteArray name("Module-7\0\0\0\0\0\0\0\0", 16);
    std::copy(name.begin(), name.end(), b.bytes.begin() + 21);
    // Two fields of six bytes each: "admin" ends with a NUL, while "secret" fills its field with
    // no terminator. The form has to report lengths 5 and 6, so it cannot rely on finding a NUL.
    const QByteArray login("admin\0secret", 12);
    std::copy(login.begin(), login.end(), b.bytes.begin() + 37);
    b.bytes[50] = 3; b.bytes[51] = 0; b.bytes[52] = 1;
    const quint8 mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::copy(mac, mac + 6, b.bytes.begin() + 53);
    b.setU32At(67, 115200);
    b.bytes[71] = 8; b.bytes[72] = 3; b.bytes[73] = 2; b.bytes[74] = 4;
    b.setU16At(79, 2000);
    b.setU16At(81, 2001);
    const QByteArray host("10.0.0.9", 8);
    std::fill(b.bytes.begin() + 83, b.bytes.begin() + 113, quint8(0));
    std::copy(host.begin(), host.end(), b.bytes.begin() + 83);
    b.bytes[117] = 0x0C;
    b.bytes[118] = 3;
    b.setU32At(119, 1024);
    b.bytes[123] = 10;
    // Two values share this byte: the high half is the connection count, 4, shown as combo index
    // 3, and the low half carries the server style, shown as "1".
    b.bytes[125] = 0x42;
    return b;
}

QByteArray bytesOf(const NetworkModuleConfig &b, int from, int count)
{
    // The bytes are copied, so the result stays valid after the block is gone. The range is not
    // checked; from + count must stay inside the block.
    return QByteArray(reinterpret_cast<const char *>(b.bytes.data()) + from, count);
}

} // namespace

// Each test starts from a fresh sampleBlock() or from plain values, so the tests share no state
// and can run alone or in any order.
class tst_SystemForms : public QObject
{
    Q_OBJECT
private slots:
    void formShowsEveryField()
    {
        const ModuleFormView v = moduleFormView(sampleBlock());
        QCOMPARE(v.ipTypeIndex, 1);
        QCOMPARE(v.upnpPort, QStringLiteral("1900"));
        QCOMPARE(v.httpPort, QStringLiteral("80"));
        QCOMPARE(v.staticIp, QStringLiteral("192.168.1.20"));
        QCOMPARE(v.gateway, QStringLiteral("192.168.1.1"));
        QCOMPARE(v.subnetMask, QStringLiteral("255.255.255.0"));
        QCOMPARE(v.deviceName, QStringLiteral("Module-7"));
        // The view carries only the lengths of the login parts, not their text, so a form filled
        // from it has nothing to reveal.
        QCOMPARE(v.userNameLength, 5);
        QCOMPARE(v.passwordLength, 6);
        QCOMPARE(v.deviceId, QStringLiteral("3"));
        QCOMPARE(v.deviceIdType, QStringLiteral("1"));
        QCOMPARE(v.mac, QStringLiteral("00-1A-2B-3C-4D-5E"));
        QCOMPARE(v.baudRate, QStringLiteral("115200"));
        // Combo values are list positions, not the stored bytes: data bits 8 is entry 3, parity 3
        // is entry 2, stop bits 2 is entry 1 and flow control 4 is entry 1.
        QCOMPARE(v.dataBitsIndex, 3);
        QCOMPARE(v.parityIndex, 2);
        QCOMPARE(v.stopBitsIndex, 1);
        QCOMPARE(v.flowControlIndex, 1);
        QCOMPARE(v.localPort, QStringLiteral("2000"));
        QCOMPARE(v.remotePort, QStringLiteral("2001"));
        QCOMPARE(v.remoteIp, QStringLiteral("10.0.0.9"));
        QCOMPARE(v.modbusIndex, 1);
        QCOMPARE(v.syncBaudRate, true);
        QCOMPARE(v.workModeIndex, 3);
        QCOMPARE(v.packLen, QStringLiteral("1024"));
        QCOMPARE(v.packTime, QStringLiteral("10"));
        QCOMPARE(v.connectCountIndex, 3);
        QCOMPARE(v.tcpServerStyle, QStringLiteral("1"));
    }

    // Each row changes one byte, 72 for parity or 74 for flow control, and states both expected
    // indexes. The combo whose byte was not touched must keep its sample value, parity 2 or flow
    // 1. An index of -1 means the byte has no entry in the list.
    void comboBytesOutsideTheirListsLeaveTheCombo_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("flow");
        QTest::newRow("parity 0") << 72 << 0 << -1 << 1;
        // Parity entries start at byte 1, so byte 5 is entry 4 and bytes 0 and 6 fall outside on
        // either side.
        QTest::newRow("parity 5") << 72 << 5 << 4 << 1;
        QTest::newRow("parity 6") << 72 << 6 << -1 << 1;
        // Flow control does not map one to one: 0, 1 and 2 all give entry 0, the sample's 4 gives
        // entry 1, 6 gives entry 2, and 7 has no entry.
        QTest::newRow("flow 0") << 74 << 0 << 2 << 0;
        QTest::newRow("flow 1") << 74 << 1 << 2 << 0;
        QTest::newRow("flow 2") << 74 << 2 << 2 << 0;
        QTest::newRow("flow 6") << 74 << 6 << 2 << 2;
        QTest::newRow("flow 7") << 74 << 7 << 2 << -1;
    }

    void comboBytesOutsideTheirListsLeaveTheCombo()
    {
        QFETCH(int, offset);
        QFETCH(int, value);
        QFETCH(int, parity);
        QFETCH(int, flow);
        NetworkModuleConfig b = sampleBlock();
        b.bytes[size_t(offset)] = quint8(value);
        const ModuleFormView v = moduleFormView(b);
        QCOMPARE(v.parityIndex, parity);
        QCOMPARE(v.flowControlIndex, flow);
    }

    void basicWriteStatic()
    {
        const NetworkModuleConfig before = sampleBlock();
        ModuleBasicInput in;
        // The name field holds 16 bytes, so this one must come out as "A name longer th", with no
        // terminator.
        in.deviceName = QStringLiteral("A name longer than sixteen");
        in.mac = QStringLiteral("00-1A-2B-3C-4D-5F");
        in.isStatic = true;
        in.staticIp = QStringLiteral("10.1.2.3");
        in.subnetMask = QStringLiteral("255.255.0.0");
        in.gateway = QStringLiteral("10.1.0.1");
        QByteArray out;
        QCOMPARE(buildModuleBasicBytes(before, in, out), ModuleField::None);
        // Bytes 0 to 66, ending exactly where the port part begins at byte 67.
        QCOMPARE(out.size(), 67);
        QCOMPARE(out.mid(9, 4), QByteArray::fromHex("0302010a"));
        QCOMPARE(out.mid(13, 4), QByteArray::fromHex("0100010a"));
        QCOMPARE(out.mid(17, 4), QByteArray::fromHex("0000ffff"));
        QCOMPARE(out.mid(21, 16), QByteArray("A name longer th"));
        QCOMPARE(out.mid(53, 6), QByteArray::fromHex("001a2b3c4d5f"));
        // The flag in bit 7 is set while the 5 in the low bits is kept, giving 0x85.
        QCOMPARE(quint8(out.at(3)), quint8(0x85));
        // The login and every byte nobody edits go back as read.
        QCOMPARE(out.mid(37, 12), bytesOf(before, 37, 12));
        QCOMPARE(out.left(3), bytesOf(before, 0, 3));
        QCOMPARE(out.mid(59, 8), bytesOf(before, 59, 8));
    }

    void basicWriteDynamicKeepsAddresses()
    {
        const NetworkModuleConfig before = sampleBlock();
        ModuleBasicInput in;
        in.deviceName = QStringLiteral("Module-7");
        // A MAC without dashes is accepted as well as the dashed form.
        in.mac = QStringLiteral("001A2B3C4D5E");
        in.isStatic = false;
        // With a dynamic address the text fields are not parsed, so even this text must not refuse
        // the write. The twelve address bytes 9 to 20 go back as they were read.
        in.staticIp = QStringLiteral("garbage");
        QByteArray out;
        QCOMPARE(buildModuleBasicBytes(before, in, out), ModuleField::None);
        QCOMPARE(out.mid(9, 12), bytesOf(before, 9, 12));
        QCOMPARE(out.mid(21, 16), bytesOf(before, 21, 16));
        // Only bit 7 changes: 0x85 in the sample becomes 0x05.
        QCOMPARE(quint8(out.at(3)), quint8(0x05));
    }

    // The "ip" and "mask" rows also hold bad text in the fields after the one expected, which
    // proves the order of the checks: address, then mask, then gateway. Reordering them would make
    // the form name a different field to the operator.
    void basicWriteStopsAtTheFirstBadField_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<int>("field");
        QTest::newRow("mac") << "00-1A" << "1.2.3.4" << "255.0.0.0" << "1.2.3.1" << int(ModuleField::Mac);
        QTest::newRow("ip") << "001A2B3C4D5E" << "1.2.3" << "x" << "x" << int(ModuleField::StaticIp);
        QTest::newRow("mask") << "001A2B3C4D5E" << "1.2.3.4" << "256.0.0.0" << "x" << int(ModuleField::SubnetMask);
        QTest::newRow("gateway") << "001A2B3C4D5E" << "1.2.3.4" << "255.0.0.0" << "1..3.1" << int(ModuleField::Gateway);
    }

    void basicWriteStopsAtTheFirstBadField()
    {
        QFETCH(QString, mac);
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(int, field);
        // The values are matched to the members by position, and most are QStrings. Reordering the
        // members of ModuleBasicInput would therefore compile and quietly test the wrong fields.
        ModuleBasicInput in{QStringLiteral("n"), mac, true, ip, mask, gateway};
        QByteArray out;
        QCOMPARE(int(buildModuleBasicBytes(sampleBlock(), in, out)), field);
        // A refused input must leave no partly built block that a caller could send.
        QVERIFY(out.isEmpty());
    }

    void portWrite_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("localPort");
        QTest::addColumn<QString>("packTime");
        QTest::addColumn<QString>("packLen");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("field");
        // The port, pack time and pack length sit at their upper limits here; the rows below go
        // one past each of them: 65536, 256 and 1461.
        QTest::newRow("good") << "57600" << "65535" << "255" << "1460" << "001A2B3C4D5E" << int(ModuleField::None);
        QTest::newRow("baud above 115200") << "230400" << "1" << "1" << "1" << "001A2B3C4D5E" << int(ModuleField::BaudRate);
        QTest::newRow("local port 65536") << "9600" << "65536" << "1" << "1" << "001A2B3C4D5E" << int(ModuleField::LocalPort);
        QTest::newRow("pack time 256") << "9600" << "1" << "256" << "1" << "001A2B3C4D5E" << int(ModuleField::PackTime);
        QTest::newRow("pack len 1461") << "9600" << "1" << "1" << "1461" << "001A2B3C4D5E" << int(ModuleField::PackLen);
        // The MAC lies at bytes 53 to 58, outside the part this write builds, yet a bad one still
        // has to refuse it.
        QTest::newRow("mac") << "9600" << "1" << "1" << "1" << "zz" << int(ModuleField::Mac);
    }

    void portWrite()
    {
        QFETCH(QString, baud);
        QFETCH(QString, localPort);
        QFETCH(QString, packTime);
        QFETCH(QString, packLen);
        QFETCH(QString, mac);
        QFETCH(int, field);
        const NetworkModuleConfig before = sampleBlock();
        // The 5 is the connection count's combo index, which is stored as count 6.
        ModulePortInput in{baud, localPort, 5, packTime, packLen, mac};
        QByteArray out;
        QCOMPARE(int(buildModulePortBytes(before, in, out)), field);
        // In the refused rows there is no block to take apart, so the checks end once the output
        // is known to be empty.
        if (field != int(ModuleField::None)) {
            QVERIFY(out.isEmpty());
            return;
        }
        QCOMPARE(out.size(), 63);
        // Laying the 63 bytes over a copy of the original at 67 lets the checks below use the same
        // offsets as sampleBlock().
        NetworkModuleConfig after = before;
        std::copy(out.begin(), out.end(), after.bytes.begin() + 67);
        QCOMPARE(after.u32At(67), 57600u);
        QCOMPARE(after.u16At(79), quint16(65535));
        QCOMPARE(after.bytes[123], quint8(255));
        QCOMPARE(after.u32At(119), 1460u);
        QCOMPARE(after.bytes[125], quint8(0x62)); // count 6, style bits kept
        // Bytes 71 to 78 and 81 to 118, among them the line settings, the remote port and the
        // remote host, are not part of this input and must return unchanged.
        QCOMPARE(bytesOf(after, 71, 8), bytesOf(before, 71, 8));
        QCOMPARE(bytesOf(after, 81, 38), bytesOf(before, 81, 38));
    }

    void deviceTextFieldsCutBetweenCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("kept"); // characters kept
        QString wide;
        // 25 characters of two bytes each make 50 bytes, more than either field size, so each row
        // using them has to be cut.
        for (int i = 0; i < 25; ++i)
            wide += QChar(0x4E2D);
        QTest::newRow("ascii fits") << QStringLiteral("SN-1") << 40 << 4;
        QTest::newRow("ascii cut") << QString(50, QLatin1Char('x')) << 40 << 40;
        QTest::newRow("double-byte even") << wide << 40 << 20;
        // The single-byte "a" shifts the pairs: 1 + 19 * 2 = 39 bytes, and the next character
        // would be split at byte 40. So 20 characters are kept and one NUL fills the end. With 16
        // bytes it is 1 + 7 * 2 = 15, so 8 characters.
        QTest::newRow("double-byte odd") << (QStringLiteral("a") + wide) << 40 << 20;
        QTest::newRow("module name") << (QStringLiteral("a") + wide) << 16 << 8;
    }

    void deviceTextFieldsCutBetweenCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QFETCH(int, kept);
        QByteArray field;
        QVERIFY(deviceTextField(text, bytes, field));
        QCOMPARE(field.size(), bytes);
        QByteArray expected;
        // The expected bytes come from encoding just the kept characters, so a field cut inside a
        // character would differ here, and whatever is left over must be NUL.
        QVERIFY(encodeDeviceText(text.left(kept), expected));
        QCOMPARE(field.left(expected.size()), expected);
        QCOMPARE(field.mid(expected.size()), QByteArray(bytes - expected.size(), '\0'));
    }

    void frontPanelLinesAreLatin1()
    {
        QCOMPARE(latin1Field(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), 20), QByteArray("ABCDEFGHIJKLMNOPQRST"));
        QCOMPARE(latin1Field(QStringLiteral("ab"), 4), QByteArray("ab\0\0", 4));
    }

    void websiteOnlyForIpv4_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("url");
        QTest::newRow("address") << "192.168.1.20" << "http://192.168.1.20/";
        // Octets are read as decimal even with leading zeros: 010 is 10, not the octal 8.
        QTest::newRow("leading zeros") << "010.001.002.003" << "http://10.1.2.3/";
        QTest::newRow("host name") << "evil.example" << "";
        QTest::newRow("with path") << "1.2.3.4/x" << "";
        QTest::newRow("scheme") << "javascript:alert(1)" << "";
        QTest::newRow("octet 256") << "1.2.3.256" << "";
        QTest::newRow("empty") << "" << "";
    }

    void websiteOnlyForIpv4()
    {
        QFETCH(QString, ip);
        QFETCH(QString, url);
        QCOMPARE(moduleWebAddress(ip).toString(), url);
    }

    // The calls below use 3 inputs, 2 outputs and audio port 7. Labels count from 1 and port
    // numbers from 0, so input "3" is port 2. Kind 0 has no port list, and the audio card is added
    // for outputs only.
    void firmwarePorts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("lastPort");
        QTest::newRow("main") << 0 << true << QStringList{} << 0;
        QTest::newRow("input") << 2 << true << QStringList{"1", "2", "3"} << 2;
        QTest::newRow("output") << 3 << false << QStringList{"1", "2"} << 1;
        // The audio entry breaks the rule that position equals port: it stands at position 2 but
        // must yield port 7, labelled 8.
        QTest::newRow("output with audio card") << 3 << true << QStringList{"1", "2", "8 (Audio card)"} << 7;
    }

    void firmwarePorts()
    {
        QFETCH(int, kind);
        QFETCH(bool, audio);
        QFETCH(QStringList, entries);
        QFETCH(int, lastPort);
        QCOMPARE(firmwarePortEntries(kind, 3, 2, audio, 7, QStringLiteral("Audio card")), entries);
        if (!entries.isEmpty())
            QCOMPARE(firmwarePortOf(kind, entries.size() - 1, 2, audio, 7), quint32(lastPort));
    }

    // A packet carries 240 bytes. An exact multiple must report a full last packet, 240 and not 0,
    // and an empty file has no packet at all. For 1 MiB, 4369 full packets take 1048560 bytes and
    // the 4370th carries the other 16.
    void configPackets_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("last");
        QTest::newRow("empty") << 0 << 0 << 0;
        QTest::newRow("one byte") << 1 << 1 << 1;
        QTest::newRow("240") << 240 << 1 << 240;
        QTest::newRow("241") << 241 << 2 << 1;
        QTest::newRow("480") << 480 << 2 << 240;
        QTest::newRow("1 MiB") << 1048576 << 4370 << 16;
    }

    void configPackets()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(int, last);
        const ConfigPackets p = configPacketsFor(quint32(size));
        QCOMPARE(int(p.count), count);
        QCOMPARE(int(p.lastBytes), last);
    }
};

// No GUI application is created, so the functions tested here must stay free of widgets.
QTEST_GUILESS_MAIN(tst_SystemForms)
#include "tst_system_forms.moc"
