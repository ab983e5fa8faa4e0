// The RTSP player against a real RTSP server (GStreamer's, on loopback):
// pictures arrive, a stopped stream ends the run and a new start after the
// server is back plays again, at the new size; stop requests end connecting
// and playing runs at once; only stream protocols are opened; a still
// picture of thin coloured lines is shown, at every size, at least as
// faithfully as converting it whole and scaling it nearest-pixel, in the
// colours the stream declares.
#include <QtTest>

#include "decoder/media/playThread.h"
#include "tests/support/ThinLinePicture.h"

#include <QProcess>
#include <QSignalSpy>

#include <signal.h>
#include <QTcpServer>

namespace {
const QString kServer = QStringLiteral(MC_SOURCE_DIR "/tools/rtsp-server/rtsp_server.py");

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}
} // namespace

class tst_PreviewPlayer : public QObject
{
    Q_OBJECT
    QProcess server;
    quint16 port = 0;

    QString url() const { return QStringLiteral("rtsp://127.0.0.1:%1/ch0/2").arg(port); }

    bool startServer(int width, int height, const QStringList &more = {})
    {
        // A port picked now: one kept from an earlier start may have gone
        // to another program's connection meanwhile.
        port = freePort();
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{kServer, QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                      QString::number(port), QStringLiteral("--width"), QString::number(width),
                      QStringLiteral("--height"), QString::number(height)}
                         + more);
        if (!server.waitForStarted(5000))
            return false;
        QByteArray out;
        for (int i = 0; i < 75 && !out.contains("ready"); ++i) {
            if (server.state() == QProcess::NotRunning)
                return false;
            server.waitForReadyRead(200);
            out += server.readAllStandardOutput();
        }
        return out.contains("ready");
    }

    void stopServer()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(2000);
        }
    }

    // Waits for pictures and returns the last one taken.
    QImage pictures(playThread &p, int count)
    {
        QImage last;
        int got = 0;
        QObject ctx;
        connect(&p, &playThread::frameReady, &ctx, [&] {
            const QImage i = p.takeFrame();
            if (!i.isNull()) {
                last = i;
                ++got;
            }
        });
        // A picture left from before would keep the slot full: no signal.
        p.takeFrame();
        (void)QTest::qWaitFor([&] { return got >= count; }, 15000);
        return got >= count ? last : QImage();
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("/usr/bin/python3 is missing (scripts/deps)");
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('GstRtspServer', '1.0'); "
                                                          "from gi.repository import GstRtspServer")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            QSKIP("GStreamer's RTSP server is missing (scripts/deps installs it)");
        port = freePort();
        QVERIFY(port != 0);
    }

    void cleanup() { stopServer(); }

    void picturesArriveAndFollowARestart()
    {
        QVERIFY(startServer(640, 360));
        playThread p;
        p.setIoTimeout(std::chrono::milliseconds(2000));
        QVERIFY(p.isStopped());
        p.startVideo(url());
        QVERIFY(!p.isStopped());
        QImage first = pictures(p, 1);
        QVERIFY(!first.isNull());
        QCOMPARE(first.size(), QSize(640, 360));
        QCOMPARE(first.format(), QImage::Format_RGB32);
        QVERIFY(p.isReceiving());
        // The picture moves.
        const QImage later = pictures(p, 10);
        QVERIFY(!later.isNull());
        QVERIFY(later != first);

        // The server goes away: the stalled read gives up and the run ends,
        // saying the stream was lost (a stop request says nothing).
        QSignalSpy lost(&p, &playThread::streamLost);
        stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(!p.isRunning(), 10000);
        QTRY_COMPARE(lost.size(), 1);
        QCOMPARE(lost.at(0).at(0).toString(), url());
        QVERIFY(!p.isReceiving());
        QVERIFY(p.isStopped()); // so the next double click starts it again

        // The server comes back, at another size: a new start plays it.
        QVERIFY(startServer(320, 240));
        p.startVideo(url());
        const QImage again = pictures(p, 3);
        QVERIFY(!again.isNull());
        QCOMPARE(again.size(), QSize(320, 240));
        p.stopVideo();
        QTRY_VERIFY_WITH_TIMEOUT(!p.isRunning(), 2000);
        QVERIFY(p.decodedFrames() >= 14);
        QTest::qWait(200);
        QCOMPARE(lost.size(), 1);
    }

    // The still picture shown at the preview's sizes (its area at the
    // largest window, at the smallest, larger and much smaller) keeps its
    // thin lines' colours as well as the whole picture converted and then
    // scaled nearest-pixel does, and its patches' colours: the stream says
    // BT.709.
    void thinColouredLinesKeepTheirColour()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lines.png"));
        const QImage original = thinlines::picture(QSize(1920, 1080));
        QVERIFY(original.save(file));
        QVERIFY(startServer(1920, 1080, {QStringLiteral("--picture"), file, QStringLiteral("--bitrate"),
                                         QStringLiteral("8000")}));
        playThread p;
        p.setPictureSize(QSize());
        p.startVideo(url());
        const auto pictureOf = [&](const QSize &size) {
            QImage got;
            for (int i = 0; i < 10 && got.size() != size; ++i)
                got = pictures(p, 2);
            return got;
        };
        const QImage full = pictureOf(original.size());
        QCOMPARE(full.size(), original.size());
        QVERIFY2(thinlines::patchError(full, original.size()) <= 12,
                 qPrintable(QStringLiteral("patch colours off by %1").arg(thinlines::patchError(full, original.size()))));
        const QVector<QPair<QSize, QSize>> sizes{{QSize(718, 574), QSize(718, 402)},
                                                 {QSize(558, 445), QSize(558, 312)},
                                                 {QSize(1000, 600), QSize(1000, 562)},
                                                 {QSize(320, 240), QSize(320, 180)}};
        for (const auto &[area, expected] : sizes) {
            p.setPictureSize(area);
            const QImage shown = pictureOf(expected);
            QCOMPARE(shown.size(), expected);
            const thinlines::Fidelity ours = thinlines::measure(shown, original);
            const thinlines::Fidelity plain =
                thinlines::measure(full.scaled(expected, Qt::IgnoreAspectRatio, Qt::FastTransformation), original);
            const QString figures = QStringLiteral("%1x%2: %3 % of line pixels grey or black, PSNR %4 dB; "
                                                   "converted whole then scaled: %5 %, %6 dB")
                                        .arg(expected.width())
                                        .arg(expected.height())
                                        .arg(100 * ours.lostShare, 0, 'f', 1)
                                        .arg(ours.psnr, 0, 'f', 2)
                                        .arg(100 * plain.lostShare, 0, 'f', 1)
                                        .arg(plain.psnr, 0, 'f', 2);
            qInfo().noquote() << figures;
            QVERIFY2(ours.lostShare <= plain.lostShare, qPrintable(figures));
            QVERIFY2(ours.psnr >= plain.psnr, qPrintable(figures));
            QVERIFY2(thinlines::patchError(shown, original.size()) <= 12, qPrintable(figures));
        }
        p.stopVideo();
        QVERIFY(p.wait(5000));
    }

    // A server that hangs (stopped, its connections left open) sends
    // nothing more: the stalled read gives up after the I/O time-out, once
    // (not a second time for the packet the parser still held), and the run
    // says the stream was lost.
    void hungServerIsLost()
    {
        QVERIFY(startServer(640, 360));
        playThread p;
        // Long enough that a busy machine's delays stay well inside the
        // margin between one time-out and two.
        const int timeoutMs = 4000;
        p.setIoTimeout(std::chrono::milliseconds(timeoutMs));
        QSignalSpy lost(&p, &playThread::streamLost);
        p.startVideo(url());
        QVERIFY(!pictures(p, 2).isNull());
        QElapsedTimer hung;
        hung.start();
        QVERIFY(::kill(pid_t(server.processId()), SIGSTOP) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3 * timeoutMs);
        // One time-out, not two in a row.
        QVERIFY2(hung.elapsed() < 2 * timeoutMs, qPrintable(QString::number(hung.elapsed())));
        QVERIFY(!p.isReceiving());
        QVERIFY(p.isStopped());
        ::kill(pid_t(server.processId()), SIGCONT);
    }

    void stopEndsConnectingAtOnce()
    {
        // Nothing listens: the player keeps trying once a second.
        playThread p;
        p.startVideo(QStringLiteral("rtsp://127.0.0.1:%1/ch0/2").arg(freePort()));
        QTest::qWait(1500);
        QVERIFY(p.isRunning());
        QElapsedTimer t;
        t.start();
        p.stopVideo();
        QVERIFY(p.wait(3000));
        QCOMPARE(p.decodedFrames(), 0u);
    }

    void stopEndsPlayingAtOnce()
    {
        QVERIFY(startServer(640, 360));
        playThread p;
        p.startVideo(url());
        QVERIFY(!pictures(p, 2).isNull());
        p.stopVideo();
        QVERIFY(p.wait(3000));
    }

    void onlyStreamProtocols_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("plain path") << QStringLiteral("/etc/hostname");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1/").arg(freePort());
    }

    void onlyStreamProtocols()
    {
        QFETCH(QString, address);
        playThread p;
        p.startVideo(address);
        QTest::qWait(300);
        QVERIFY(!p.isReceiving());
        p.stopVideo();
        QVERIFY(p.wait(3000));
        QCOMPARE(p.decodedFrames(), 0u);
    }

    void destroyingWhilePlayingEndsTheThread()
    {
        QVERIFY(startServer(640, 360));
        auto *p = new playThread;
        p->startVideo(url());
        QVERIFY(!pictures(*p, 1).isNull());
        delete p; // stops and waits
    }
};

QTEST_MAIN(tst_PreviewPlayer)
#include "tst_preview_player.moc"
