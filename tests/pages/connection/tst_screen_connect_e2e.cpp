// A person starts the program, clicks Connect on the Connect tab and watches
// the switcher identify itself and synchronise: the real matrix-console
// executable on the private X server of xvfb-run, the simulated switcher on the far end of
// a veth pair in network namespaces the test makes, a real pointer click.
// Leaves a screenshot of the Connect tab in MC_ARTIFACT_DIR.
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "ConnectTestKit.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SyncOrder.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"

using namespace connecttest;

namespace {

constexpr qint64 kMs = 1000000;

} // namespace

class tst_ConnectE2E : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    FarSwitcher sw;
    QProcess program;
    QString display;

    int tool(const QString &program, const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(15000))
            return -1;
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitCode();
    }

    // Where the Network group's Connect button sits inside the main window:
    // a window of the same build shown here, on the same screen, with the
    // same settings, measured with findChild and mapTo.
    QRect connectButtonInWindow(QSize &windowSize)
    {
        Ui_Main probe;
        probe.setOperatorAccount(OperatorAccount::Administrator);
        probe.applyDirectStartTexts();
        probe.showOnScreen(); // opens as the program's start-up opens it
        if (!QTest::qWaitForWindowExposed(&probe))
            return QRect();
        QTest::qWait(300);
        auto *button = probe.findChild<QPushButton *>(QStringLiteral("pushButton_NetworkConnect"));
        if (!button)
            return QRect();
        windowSize = probe.size();
        const QRect at(button->mapTo(&probe, QPoint(0, 0)), button->size());
        probe.close();
        return at;
    }

    // The top left corner of the program's visible main window (of the given
    // size), found with xdotool by the program's process id.
    QPoint programWindowAt(const QSize &size)
    {
        for (int tries = 0; tries < 100; ++tries) {
            QByteArray ids;
            tool(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(program.processId())},
                 &ids);
            for (const QByteArray &id : ids.split('\n')) {
                if (id.trimmed().isEmpty())
                    continue;
                QByteArray shell;
                tool(QStringLiteral("xdotool"),
                     {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromUtf8(id.trimmed())},
                     &shell);
                QMap<QByteArray, int> v;
                for (const QByteArray &line : shell.split('\n')) {
                    const int eq = line.indexOf('=');
                    if (eq > 0)
                        v[line.left(eq)] = line.mid(eq + 1).trimmed().toInt();
                }
                if (v.value("WIDTH") == size.width() && v.value("HEIGHT") == size.height())
                    return QPoint(v.value("X"), v.value("Y"));
            }
            QTest::qWait(200);
        }
        return QPoint(-1, -1);
    }

private slots:
    void initTestCase()
    {
        display = qEnvironmentVariable("DISPLAY");
        if (display.isEmpty())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        for (const char *needed : {"xdotool", "import"})
            if (QStandardPaths::findExecutable(QLatin1String(needed)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is missing (scripts/deps installs it)").arg(needed)));
        const QString why = sw.setUp(QStringLiteral("10.78.2"), QStringLiteral("mcE0"), QStringLiteral("mcE1"));
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("end-to-end connect test skipped: ") + why));

        // The program's folder: the runtime tree, settings that skip the
        // login and point the network fields at the simulated switcher.
        QVERIFY(apptest::makeRuntimeHome(home));
        loadSettingsAndLanguage(false);
        Key_UI_Login = QStringLiteral("0");
        SP_RemoteIp = sw.farIp;
        SP_RemotePort = QString::number(sw.port);
        SP_RemoteSubmask = QStringLiteral("255.255.255.0");
        SP_RemoteGateway = QStringLiteral("10.78.2.254");
        QVERIFY(saveSettingsAndLanguage());
        QVERIFY(QFile::exists(home.path() + QStringLiteral("/APP/ConfigFile/config.ini")));
    }

    void cleanupTestCase()
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000))
                program.kill();
            program.waitForFinished(2000);
        }
    }

    void connectIdentifiesAndSynchronises()
    {
        QSize windowSize;
        const QRect inWindow = connectButtonInWindow(windowSize);
        QVERIFY(inWindow.isValid());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("MATRIX_CONSOLE_HOME"), home.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(MC_BIN_DIR "/matrix-console"), QStringList());
        QVERIFY(program.waitForStarted(5000));

        // Where the Connect button of the Network group is on the screen.
        const QPoint windowAt = programWindowAt(windowSize);
        QVERIFY(windowAt.x() >= 0);
        QTest::qWait(500); // the window has drawn its pages
        const QRect button = inWindow.translated(windowAt);
        QVERIFY(QRect(0, 0, 1920, 1080).contains(button));
        QCOMPARE(sw->frames().size(), 0);

        // The click, with the real pointer.
        QCOMPARE(tool(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(button.center().x()),
                       QString::number(button.center().y()), QStringLiteral("click"), QStringLiteral("1")}),
                 0);

        QTRY_VERIFY_WITH_TIMEOUT(!sw->frames().isEmpty(), 10000);
        QCOMPARE(sw->records().at(0).bytes, kIdentifyFrame);

        // The identification reply sets off the read pass, one command at a
        // time: wait for as many frames as it sends, then until the link has
        // been quiet for a while (a stray frame after it would show).
        const QStringList expected = synctest::expectedOrder(16, 16, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(sw->frames().size() >= expected.size(), 120000);
        int quietFor = 0;
        int count = -1;
        for (int waited = 0; waited < 30000 && quietFor < 1500; waited += 100) {
            QTest::qWait(100);
            const int now = sw->records().size();
            quietFor = now == count ? quietFor + 100 : 0;
            count = now;
        }
        const QVector<sim::SimRecord> frames = sw->frames();
        QStringList seen;
        for (int i = 0; i < frames.size(); ++i) {
            seen << synctest::token(frames[i]);
            QVERIFY2(frames[i].checksumValid, qPrintable(QStringLiteral("frame %1 has a bad checksum").arg(i)));
            if (i > 0)
                QVERIFY2(frames[i].arrivalNs - frames[i - 1].arrivalNs >= 50 * kMs,
                         qPrintable(QStringLiteral("frames %1 and %2 arrived %3 us apart").arg(i - 1).arg(i)
                                        .arg((frames[i].arrivalNs - frames[i - 1].arrivalNs) / 1000)));
        }
        QCOMPARE(sw->records().size(), frames.size()); // no stray bytes
        // Identification first, then the whole read pass in its order.
        QCOMPARE(seen, expected);

        // What the person sees.
        const QString shot = screenshots::artifactPath(QStringLiteral("connect_tab_after_sync.png"));
        QFile::remove(shot);
        QCOMPARE(tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}), 0);
        QVERIFY(QFileInfo(shot).size() > 10000);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_MAIN(tst_ConnectE2E)
#include "tst_screen_connect_e2e.moc"
