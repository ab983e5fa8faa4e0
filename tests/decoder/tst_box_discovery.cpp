// Discovery and control of a simulated decoder box on the far end of a veth
// pair, by multicast and by broadcast, and the JSON channel's round trips,
// all inside network namespaces the test makes for itself.
#include <QtTest>

#include "BoxNetKit.h"
#include "decoder/net/JsonChannel.h"
#include "decoder/net/SearchThread.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/JsonMessages.h"

#include <QJsonArray>
#include <QUdpSocket>

using namespace boxtest;

namespace {
constexpr int kSearchEndMs = 8000; // the hand-off loop ends ~4 s after the last reply

void put32(QByteArray &m, int at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        m[at + k] = char(v >> (8 * k));
}

int countOn(const QList<SimDecoderBox::Datagram> &list, quint16 port, quint32 type)
{
    int n = 0;
    for (const auto &d : list)
        if (d.port == port && d.payload.size() >= 8 && qFromLittleEndian<quint32>(d.payload.constData() + 4) == type)
            ++n;
    return n;
}
} // namespace

class tst_BoxDiscovery : public QObject
{
    Q_OBJECT
    FarBox far;
    bool ready = false;

    // The boxes a search hands over; with `until` set, only until that
    // many arrived (the sockets stay open for requests either way).
    QList<SearchNode> search(SearchThread &st, int mode, int until = 0)
    {
        QSignalSpy nodes(&st, &SearchThread::signalGetNode);
        QSignalSpy finished(&st, &SearchThread::searchFinish);
        if (!st.startSearch(mode))
            return {};
        // While it runs, a second search is refused.
        if (st.startSearch(mode))
            qWarning("second search accepted");
        if (until > 0)
            (void)QTest::qWaitFor([&] { return nodes.count() >= until; }, kSearchEndMs);
        else
            finished.wait(kSearchEndMs);
        QList<SearchNode> out;
        for (const auto &args : nodes)
            out << args.at(0).value<SearchNode>();
        return out;
    }

private slots:
    void initTestCase()
    {
        SimDecoderBox::Config cfg;
        cfg.name = QStringLiteral("Hall A");
        cfg.cameraUrls = QStringList{QStringLiteral("rtsp://admin:pw@10.9.9.9/s1"), QStringLiteral("rtsp://10.9.9.8/s2")};
        const QString why = far.setUp(QStringLiteral("10.79.1"), QStringLiteral("mdA0"), QStringLiteral("mdB0"), cfg);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("decoder-box discovery test skipped: ") + why));
        ready = true;
    }

    void init()
    {
        if (!ready)
            QSKIP("no test network");
        far.peer->call([](SimWholeBox &b) { b.box().reset(); });
    }

    void onlyTheVethIsUsable()
    {
        const auto list = SearchThread::usableInterfaces();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).iface.name(), QStringLiteral("mdA0"));
        QCOMPARE(list.at(0).entry.ip().toString(), far.nearIp);
    }

    void searchModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("multicastSearches");
        QTest::addColumn<int>("broadcastSearches");
        QTest::newRow("multicast") << 1 << 1 << 0;
        QTest::newRow("broadcast") << 2 << 0 << 1;
        QTest::newRow("both") << 3 << 1 << 1;
        QTest::newRow("none") << 0 << 0 << 0;
    }

    void searchModes()
    {
        QFETCH(int, mode);
        QFETCH(int, multicastSearches);
        QFETCH(int, broadcastSearches);
        const auto before = far.box().received();
        SearchThread st;
        const QList<SearchNode> nodes = search(st, mode);
        QVERIFY(!st.isSearching());
        QCOMPARE(st.multicastSocketCount(), (mode & 1) ? 1 : 0);
        const auto got = far.box().received().mid(before.size());
        QCOMPARE(countOn(got, 8803, 0x6598), multicastSearches);
        QCOMPARE(countOn(got, 8805, 0x6598), broadcastSearches);
        QCOMPARE(nodes.size(), multicastSearches + broadcastSearches);
        QSet<int> via;
        for (const SearchNode &n : nodes) {
            QCOMPARE(QString::fromLatin1(n.ip), far.boxIp);
            QCOMPARE(QByteArray(n.mac), QByteArray("00:1A:2B:3C:4D:5E"));
            QCOMPARE(QByteArray(n.mask), QByteArray("255.255.255.0"));
            QCOMPARE(n.devType, 3);
            QCOMPARE(n.linkSpeed, 3);
            QCOMPARE(n.replyWord483, 0x1234);
            via << n.viaBroadcast;
        }
        QSet<int> expected;
        if (multicastSearches)
            expected << 0;
        if (broadcastSearches)
            expected << 1;
        QCOMPARE(via, expected);
    }

    void requestsReachTheBox_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint16>("queryPort");
        QTest::newRow("found by multicast") << 1 << quint16(8803);
        QTest::newRow("found by broadcast") << 2 << quint16(8805);
    }

    void requestsReachTheBox()
    {
        QFETCH(int, mode);
        QFETCH(quint16, queryPort);
        SearchThread st;
        const QList<SearchNode> nodes = search(st, mode, 1);
        QCOMPARE(nodes.size(), 1);
        const SearchNode n = nodes.at(0);
        const bool via = n.viaBroadcast != 0;
        QSignalSpy vo(&st, &SearchThread::signalGetVoAttr);
        QSignalSpy state(&st, &SearchThread::signalViStateResp);
        const int before = far.box().received().size();
        st.sendVoAttrQuery(n.mac, n.ip, via);
        st.sendViStateQuery(n.mac, n.ip, via);
        QTRY_COMPARE(vo.count(), 1);
        QTRY_COMPARE(state.count(), 1);
        const VoAttrNode a = vo.at(0).at(0).value<VoAttrNode>();
        QCOMPARE(QString::fromLatin1(a.ip), far.boxIp);
        QCOMPARE(a.width, 1920u);
        QCOMPARE(a.height, 1080u);
        QCOMPARE(a.rate, 60u);
        QCOMPARE(state.at(0).at(3).toInt(), 1);
        const auto got = far.box().received().mid(before);
        QCOMPARE(countOn(got, queryPort, 0x679C), 1);
        QCOMPARE(countOn(got, queryPort, 0x7646), 1);

        st.sendSetVoResolution(n.mac, n.ip, 3840, 2160, 30, via);
        UserDefInfo info;
        boundedCopy(info.name, 64, QStringLiteral("Hall %1").arg(mode).toUtf8());
        boundedCopy(info.extraText, 16, "N/A");
        st.sendSetUserDefInfo(n.ip, n.mac, info, via);
        st.sendSetNetwork(n.mac, "10.79.1.20", "255.255.0.0", "10.79.1.254", "0.0.0.0", via);
        QTRY_COMPARE(far.box().state().voWidth, 3840u);
        QCOMPARE(far.box().state().voRate, 30u);
        QTRY_COMPARE(far.box().state().name, QStringLiteral("Hall %1").arg(mode));
        QTRY_VERIFY(!far.box().networkRequests().isEmpty());
        const auto req = far.box().networkRequests().last();
        QCOMPARE(req.ip, QStringLiteral("10.79.1.20"));
        QCOMPARE(req.mask, QStringLiteral("255.255.0.0"));
        QCOMPARE(req.gateway, QStringLiteral("10.79.1.254"));
        QCOMPARE(req.further, QStringLiteral("0.0.0.0"));
    }

    void voAttrOnlyFromTheBoxItNames()
    {
        SearchThread st;
        QVERIFY(!search(st, 1, 1).isEmpty());
        QSignalSpy vo(&st, &SearchThread::signalGetVoAttr);
        // A datagram from this side names the box's address: it is not the
        // box's answer and must not reach the page. One naming the sender
        // itself is taken.
        QUdpSocket s;
        QVERIFY(s.bind(QHostAddress(far.nearIp), 0));
        s.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("mdA0")));
        s.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        auto reply = [](const QByteArray &ip) {
            QByteArray m = packetHeaderBytes(0x679D, 148) + QByteArray(148, '\0');
            m.replace(24, ip.size(), ip);
            put32(m, 156, 720);
            return m;
        };
        s.writeDatagram(reply(far.boxIp.toLatin1()), QHostAddress(QStringLiteral("239.1.0.0")), 8803);
        s.writeDatagram(reply(far.nearIp.toLatin1()), QHostAddress(QStringLiteral("239.1.0.0")), 8803);
        QTRY_COMPARE(vo.count(), 1);
        QTest::qWait(200);
        QCOMPARE(vo.count(), 1);
        QCOMPARE(QString::fromLatin1(vo.at(0).at(0).value<VoAttrNode>().ip), far.nearIp);
    }

    void searchReplyNeedsAPlainAddress()
    {
        // Replies sent from this side during a search, looped back to the
        // search sockets: only the one with a plain IPv4 address is a box.
        SearchThread st;
        QSignalSpy nodes(&st, &SearchThread::signalGetNode);
        QSignalSpy finished(&st, &SearchThread::searchFinish);
        far.peer->call([](SimWholeBox &b) { b.box().setAnswerSearch(false); });
        QVERIFY(st.startSearch(1));
        QUdpSocket s;
        QVERIFY(s.bind(QHostAddress(far.nearIp), 0));
        s.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("mdA0")));
        s.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        for (const QByteArray &ip : {QByteArray("10.79.1.77"), QByteArray("rtsp://x@y/"), QByteArray("10.79.1.077"),
                                    QByteArray("host/../x"), QByteArray()}) {
            QByteArray m = packetHeaderBytes(0x6599, 465) + QByteArray(465, '\0');
            m.replace(34, ip.size(), ip);
            put32(m, 28, 3);
            s.writeDatagram(m, QHostAddress(QStringLiteral("239.1.0.0")), 8803);
        }
        QVERIFY(finished.wait(kSearchEndMs));
        far.peer->call([](SimWholeBox &b) { b.box().setAnswerSearch(true); });
        QCOMPARE(nodes.count(), 1);
        QCOMPARE(QByteArray(nodes.at(0).at(0).value<SearchNode>().ip), QByteArray("10.79.1.77"));
    }

    void jsonRoundTrips()
    {
        JsonChannel ch;
        QVERIFY(ch.isBound());
        QList<QPair<QByteArray, QHostAddress>> replies;
        connect(&ch, &JsonChannel::datagramReceived, this,
                [&replies](const QByteArray &d, const QHostAddress &from) { replies.append({d, from}); });
        auto ask = [&](const QJsonObject &o) -> JsonReply {
            const int before = replies.size();
            if (!ch.send(o, far.boxIp))
                return JsonReply();
            if (!QTest::qWaitFor([&] { return replies.size() > before; }, 3000))
                return JsonReply();
            JsonReply r;
            if (replies.last().second != QHostAddress(far.boxIp) || !parseJsonReply(replies.last().first, r))
                return JsonReply();
            return r;
        };
        JsonReply r = ask(jsonCommand(boxjson::kGetUserBoardInfo));
        QCOMPARE(int(r.cmd), int(JsonReply::GetUserBoardInfo));
        QVERIFY(r.hasName);
        r = ask(jsonCommand(boxjson::kGetVencAttr));
        QCOMPARE(int(r.cmd), int(JsonReply::GetVencAttr));
        QCOMPARE(r.bitrate, 2000);
        QCOMPARE(formatText(r.width, r.height, r.fps), QStringLiteral("1280X720@50"));
        r = ask(jsonCommand(boxjson::kGetViInfo));
        QCOMPARE(formatText(r.width, r.height, r.fps), QStringLiteral("1920X1080@60"));
        r = ask(jsonCommand(boxjson::kGetRtspConfig));
        QCOMPARE(r.urls.size(), 2);
        QCOMPARE(ask(jsonSetVencFormat(1920, 1080, 30)).cmdText, QStringLiteral("setvencattr"));
        QCOMPARE(ask(jsonSetVencBitrate(4000)).cmdText, QStringLiteral("setvencattr"));
        r = ask(jsonCommand(boxjson::kGetVencAttr));
        QCOMPARE(r.bitrate, 4000);
        QCOMPARE(formatText(r.width, r.height, r.fps), QStringLiteral("1920X1080@30"));
        // What went out is one compact object per datagram.
        const auto sent = far.box().jsonReceived();
        QVERIFY(sent.size() >= 7);
        QCOMPARE(sent.at(sent.size() - 3).value(QStringLiteral("gop")).toInt(), 30);
        // Reset: the box goes back to its first settings without answering.
        QVERIFY(ch.send(jsonCommand(boxjson::kReset), far.boxIp));
        QTRY_COMPARE(far.box().state().bitrate, 2000);
        // No address, no datagram.
        QVERIFY(!ch.send(jsonCommand(boxjson::kGetViInfo), QStringLiteral("10.79.1.02")));
        QVERIFY(!ch.send(jsonCommand(boxjson::kGetViInfo), QString()));
    }

    void cleanupTestCase() { far.peer.reset(); }
};

QTEST_GUILESS_MAIN(tst_BoxDiscovery)
#include "tst_box_discovery.moc"
