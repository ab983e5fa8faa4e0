// Discovery and control of a simulated decoder box on the far end of a veth
// pair, by multicast and by broadcast, and the JSON channel's round trips,
// all inside network namespaces the test makes for itself; floods of both
// sockets from hosts of the test's own.
#include <QtTest>

#include "BoxNetKit.h"
#include "decoder/net/DatagramReader.h"
#include "decoder/net/JsonChannel.h"
#include "decoder/net/SearchThread.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/JsonMessages.h"

#include "tests/support/UdpFlood.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUdpSocket>

using namespace boxtest;

namespace {
constexpr int kSearchEndMs = 8000; // the hand-off loop ends ~4 s after the last reply

void put32(QByteArray &m, int at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        m[at + k] = char(v >> (8 * k));
}

// The lines of the decoder-box sockets' log category, kept while the test runs.
QStringList boxNetLines;
QtMessageHandler previousHandler = nullptr;
void keepBoxNetLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "mc.decoder.net")
        boxNetLines << text;
    previousHandler(type, context, text);
}

// The numbers logged in lines that contain `what`, one per line.
QList<quint64> loggedCounts(const QString &what)
{
    QList<quint64> out;
    for (const QString &line : qAsConst(boxNetLines))
        if (line.contains(what))
            out << QRegularExpression(QStringLiteral("(\\d+)")).match(line).captured(1).toULongLong();
    return out;
}

quint64 sum(const QList<quint64> &list)
{
    quint64 n = 0;
    for (quint64 v : list)
        n += v;
    return n;
}

QByteArray searchReply(const QByteArray &ip)
{
    QByteArray m = packetHeaderBytes(0x6599, 465) + QByteArray(465, '\0');
    m.replace(34, ip.size(), ip);
    put32(m, 28, 3);
    return m;
}

// The longest wait of a zero-time timer of the GUI thread: how long the
// event loop was kept from its other work.
struct TurnWatch
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 lastNs = 0, longestNs = 0;
    int sinceTurn = 0, mostPerTurn = 0;
    TurnWatch()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longestNs = qMax(longestNs, now - lastNs);
            lastNs = now;
            mostPerTurn = qMax(mostPerTurn, sinceTurn);
            sinceTurn = 0;
        });
        clock.start();
        timer.start();
    }
    void handled() { ++sinceTurn; }
};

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
        previousHandler = qInstallMessageHandler(keepBoxNetLines);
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
        ch.setPeer(QHostAddress(far.boxIp));
        QList<QPair<QByteArray, QHostAddress>> replies;
        connect(&ch, &JsonChannel::datagramReceived, this,
                [&replies](const QByteArray &d, const QHostAddress &from) { replies.append({d, from}); });
        auto ask = [&](const QJsonObject &o) -> JsonReply {
            const int before = replies.size();
            if (!ch.send(o, far.boxIp))
                return JsonReply();
            if (!QTest::qWaitFor([&] { return replies.size() > before; }, mctest::kTryBoundMs))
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

    // The box and four other hosts send faster than the window reads: the
    // channel takes a bounded slice per turn of the event loop, refuses the
    // strangers before looking at their datagrams and logs each kind of
    // count once a second, not a line per datagram.
    void jsonChannelReadsInSlicesFromItsPeerOnly()
    {
        constexpr int kEach = 150;
        boxNetLines.clear();
        JsonChannel ch;
        ch.setPeer(QHostAddress(QStringLiteral("127.0.0.1")));
        // Room for all of it, so that the kernel drops nothing.
        QUdpSocket *socket = ch.findChild<QUdpSocket *>();
        QVERIFY(socket);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QUdpSocket strangers[4];
        for (int i = 0; i < 4; ++i)
            QVERIFY(strangers[i].bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2)), 0));
        int fromPeer = 0, fromOthers = 0;
        TurnWatch watch;
        connect(&ch, &JsonChannel::datagramReceived, this, [&](const QByteArray &, const QHostAddress &from) {
            watch.handled();
            (from == QHostAddress(QStringLiteral("127.0.0.1")) ? fromPeer : fromOthers)++;
        });
        // All of it waits in the socket before the window looks.
        const QHostAddress port6004(QStringLiteral("127.0.0.1"));
        for (int i = 0; i < kEach; ++i) {
            const QByteArray reply = QStringLiteral(R"({"cmd":"getviinfo","fps":60,"height":%1,"width":1920})")
                                         .arg(100 + i)
                                         .toUtf8();
            peer.writeDatagram(reply, port6004, boxjson::kPort);
            strangers[i % 4].writeDatagram(reply, port6004, boxjson::kPort);
        }
        QTRY_COMPARE(fromPeer, kEach);
        QTest::qWait(1300); // the second's counts come out
        QCOMPARE(fromOthers, 0);
        QCOMPARE(ch.readTotal(), quint64(2 * kEach));
        QCOMPARE(ch.refusedTotal(), quint64(kEach));
        QVERIFY2(watch.mostPerTurn <= 2 * DatagramReader::kSlice, qPrintable(QString::number(watch.mostPerTurn)));
        QCOMPARE(loggedCounts(QStringLiteral("from other senders dropped")), QList<quint64>{quint64(kEach)});
        QCOMPARE(loggedCounts(QStringLiteral("not printed")),
                 QList<quint64>{quint64(kEach - JsonChannel::kPrintedPerSecond)});
    }

    // Four hosts flood port 6004 for a while, two of them from the box's
    // address: the window keeps its turns short, every datagram read is
    // either passed on or counted, and the log has about a line a second.
    void jsonFloodKeepsTheWindowServed()
    {
        constexpr int kFloodMs = 1500;
        boxNetLines.clear();
        JsonChannel ch;
        ch.setPeer(QHostAddress(QStringLiteral("127.0.0.1")));
        TurnWatch watch;
        quint64 passed = 0;
        connect(&ch, &JsonChannel::datagramReceived, this, [&](const QByteArray &, const QHostAddress &) {
            watch.handled();
            ++passed;
        });
        auto reply = [](quint64 n) {
            return QStringLiteral(R"({"cmd":"getvencattr","vencattr":[{"bitrate":%1,"fps":30,"height":720,"width":1280}]})")
                .arg(n)
                .toUtf8();
        };
        floodtest::UdpFlood flood;
        std::vector<floodtest::UdpFlood::Sender> senders;
        for (const char *from : {"127.0.0.1", "127.0.0.1", "127.0.0.7", "127.0.0.8"})
            senders.push_back({QString::fromLatin1(from), QStringLiteral("127.0.0.1"), boxjson::kPort, reply});
        flood.start(senders);
        QTest::qWait(kFloodMs);
        flood.stop();
        QTRY_VERIFY(ch.readTotal() == passed + ch.refusedTotal() && passed > 0 && ch.refusedTotal() > 0);
        QTest::qWait(1200);
        qInfo("json flood: %llu sent, %llu read, %llu passed on, %llu refused, longest turn %.1f ms, most per turn %d",
              (unsigned long long)flood.sent(), (unsigned long long)ch.readTotal(), (unsigned long long)passed,
              (unsigned long long)ch.refusedTotal(), double(watch.longestNs) / 1e6, watch.mostPerTurn);
        QCOMPARE(flood.failed(), 0);
        QVERIFY(ch.readTotal() <= flood.sent());
        QVERIFY2(watch.mostPerTurn <= 2 * DatagramReader::kSlice, qPrintable(QString::number(watch.mostPerTurn)));
        // A line a second for each count, give or take the edges.
        const int seconds = kFloodMs / 1000 + 3;
        QVERIFY2(loggedCounts(QStringLiteral("from other senders dropped")).size() <= seconds,
                 qPrintable(boxNetLines.join(QLatin1Char('\n'))));
        QCOMPARE(sum(loggedCounts(QStringLiteral("from other senders dropped"))), ch.refusedTotal());
        QVERIFY(loggedCounts(QStringLiteral("not printed")).size() <= seconds);
        // Generous: a stall of the event loop for a second would be a fault.
        QVERIFY2(watch.longestNs < 1000000000LL, qPrintable(QString::number(double(watch.longestNs) / 1e6)));
    }

    // Made-up boxes by the thousand during a search: each address is handed
    // over once per kind of socket, and no more than the bound per search.
    void searchRepliesBounded()
    {
        SearchThread st;
        QSignalSpy nodes(&st, &SearchThread::signalGetNode);
        QSignalSpy finished(&st, &SearchThread::searchFinish);
        QVERIFY(st.startSearch(1));
        QUdpSocket s;
        QVERIFY(s.bind(QHostAddress(far.nearIp), 0));
        s.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("mdA0")));
        s.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        const int offered = SearchThread::kMaxSearchReplies + 300;
        for (int i = 0; i < offered; ++i) {
            const QByteArray reply = searchReply(QStringLiteral("10.80.%1.%2").arg(i / 200).arg(i % 200 + 1).toLatin1());
            s.writeDatagram(reply, QHostAddress(QStringLiteral("239.1.0.0")), 8803);
            if (i % 3 == 0) // a box answering twice
                s.writeDatagram(reply, QHostAddress(QStringLiteral("239.1.0.0")), 8803);
            if (i % 100 == 99)
                QTest::qWait(5); // read as it comes: nothing lost to a full socket
        }
        QVERIFY(finished.wait(kSearchEndMs + 4000));
        QCOMPARE(nodes.count(), SearchThread::kMaxSearchReplies);
        QSet<QByteArray> distinct;
        for (const auto &args : nodes)
            distinct << QByteArray(args.at(0).value<SearchNode>().ip);
        QCOMPARE(distinct.size(), SearchThread::kMaxSearchReplies);
        // The real box answered too; everything beyond the bound is counted.
        QVERIFY(st.droppedTotal() >= quint64(offered + 1 - SearchThread::kMaxSearchReplies));
    }

    // The queries that follow each found box go out at a bounded rate, and
    // all of them in the end.
    void queriesPaced()
    {
        constexpr int kBoxes = 600;
        SearchThread st;
        QVERIFY(st.startSearch(1));
        const int before = far.box().received().size();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBoxes; ++i)
            st.queryBox("00:11:22:33:44:55", QStringLiteral("10.81.%1.%2").arg(i / 200).arg(i % 200 + 1).toLatin1(),
                        false);
        QTest::qWait(100);
        const int early = countOn(far.box().received().mid(before), 8803, 0x679C);
        const qint64 ms = t.elapsed();
        QVERIFY2(early <= SearchThread::kQueryBurst + SearchThread::kQueriedBoxesPerSecond * ms / 1000 + 2,
                 qPrintable(QStringLiteral("%1 in %2 ms").arg(early).arg(ms)));
        QVERIFY(st.queriesWaiting() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(st.queriesWaiting(), 0, 10000);
        QTRY_COMPARE(countOn(far.box().received().mid(before), 8803, 0x679C), kBoxes);
        QCOMPARE(countOn(far.box().received().mid(before), 8803, 0x7646), kBoxes);
    }

    void cleanupTestCase() { far.peer.reset(); }
};

QTEST_GUILESS_MAIN(tst_BoxDiscovery)
#include "tst_box_discovery.moc"
