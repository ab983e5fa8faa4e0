// Start-up and shut-down of the real program, run offscreen in a private
// runtime folder; the window shown and the exit save are read from the
// program's "mc.startup" diagnostics.
#include <QApplication>
#include <QProcess>
#include <QtTest>

#include "tests/support/AppTestHome.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
// Filled by ffmpegHandler and compared by the video library test once the former handler is back.
QStringList ffmpegLines;
void ffmpegHandler(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // The category may be null, and it is compared as text because equal names need not share an
    // address. Messages of other categories are dropped while this handler is installed.
    if (context.category && QByteArray(context.category) == "mc.ffmpeg")
        ffmpegLines << text;
}
} // namespace
#include "core/app/Startup.h"

class tst_Startup : public QObject
{
    Q_OBJECT

    QString configPath(const QTemporaryDir &dir) const { return dir.path() + "/APP/ConfigFile/config.ini"; }
    QString englishPath(const QTemporaryDir &dir) const
    {
        return dir.path() + "/APP/ConfigFile/language-English.ini";
    }

    // Runs the program until it shows its first window, then asks it to end
    // as closing would; returns its diagnostics.
    QString runUntilShown(const QTemporaryDir &dir, int *exitCode)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MATRIX_CONSOLE_HOME", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The log is gathered from standard error alone, so this category's info messages must be
        // on for the wait loop to find "showing ".
        env.insert("QT_LOGGING_RULES", "mc.startup.info=true");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(MC_BIN_DIR "/matrix-console"), QStringList());
        // If the program cannot be started, the result is empty and *exitCode keeps the value the
        // caller gave it.
        if (!process.waitForStarted(10000))
            return QString();
        QString log;
        QElapsedTimer timer;
        timer.start();
        // The whole log is searched rather than the latest piece, since a message may arrive split
        // over two reads. waitForReadyRead watches standard output by default, so the 200 ms limit
        // is what gets standard error polled regularly.
        while (!log.contains("showing ") && timer.elapsed() < 20000) {
            process.waitForReadyRead(200);
            log += QString::fromUtf8(process.readAllStandardError());
        }
        process.terminate();
        // A program that ignores the request for 20 seconds is killed. Its exit status is then not
        // NormalExit, so the caller gets -1 and an exit code check against 0 fails.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
        }
        // The exit save is reported during shut-down, after the loop's last read. Without this
        // final read its message would be lost.
        log += QString::fromUtf8(process.readAllStandardError());
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return log;
    }

    // Splitting at the line feed leaves the carriage return at the end of each line, so the
    // replacement brings its own. With value "00" the line becomes "Key_UI_Login=00\r", and join
    // puts the line feeds back. A config without the key comes back unchanged.
    static QByteArray withLoginSetting(QByteArray config, const QByteArray &value)
    {
        QList<QByteArray> lines = config.split('\n');
        for (QByteArray &line : lines) {
            if (line.startsWith("Key_UI_Login="))
                line = "Key_UI_Login=" + value + "\r";
        }
        return lines.join('\n');
    }

private slots:
    void firstStartWritesSettingsAndShowsLogin()
    {
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        // With both files gone, the line counts below can only come from files this start has
        // written. The other language file stays and is compared byte for byte.
        QFile::remove(configPath(dir));
        QFile::remove(englishPath(dir));
        const QByteArray other = apptest::readAll(dir.path() + "/APP/ConfigFile/language-Other.ini");

        int exitCode = -1;
        const QString log = runUntilShown(dir, &exitCode);
        QVERIFY2(log.contains("showing login window"), qPrintable(log));
        QCOMPARE(exitCode, 0);
        QCOMPARE(apptest::lineCount(configPath(dir)), 44);
        QCOMPARE(apptest::lineCount(englishPath(dir)), 885);
        QCOMPARE(apptest::readAll(dir.path() + "/APP/ConfigFile/language-Other.ini"), other);
        QCOMPARE(log.count("settings saved at exit"), 1);
    }

    void loginSwitchChoosesFirstWindow_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shown");
        // Only the exact text "0" leads to the main window here. "00", " 0" and "0 " are also zero
        // as numbers, so these rows would fail if the setting were converted before the
        // comparison.
        QTest::newRow("exactly 0") << QByteArray("0") << "showing main window";
        QTest::newRow("1") << QByteArray("1") << "showing login window";
        QTest::newRow("00") << QByteArray("00") << "showing login window";
        QTest::newRow("leading blank") << QByteArray(" 0") << "showing login window";
        QTest::newRow("trailing blank") << QByteArray("0 ") << "showing login window";
        QTest::newRow("empty") << QByteArray("") << "showing login window";
    }

    void loginSwitchChoosesFirstWindow()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        QFile::remove(configPath(dir));
        int exitCode = -1;
        runUntilShown(dir, &exitCode); // first start writes the built-in settings
        const QByteArray config = withLoginSetting(apptest::readAll(configPath(dir)), value);
        // Catches a config in which the key was not found, where the second start would run with
        // the built-in value.
        QVERIFY(config.contains("Key_UI_Login=" + value + "\r\n"));
        QVERIFY(apptest::writeAll(configPath(dir), config));

        const QString log = runUntilShown(dir, &exitCode);
        QVERIFY2(log.contains(shown), qPrintable(log));
        QCOMPARE(exitCode, 0);
        // Closing saves exactly once, whichever window was shown.
        QCOMPARE(log.count("settings saved at exit"), 1);
        QCOMPARE(apptest::lineCount(configPath(dir)), 44);
        // The exit save must keep the value as it was written: " 0" may not come back as "0".
        QVERIFY(apptest::readAll(configPath(dir)).contains("Key_UI_Login=" + value + "\r\n"));
    }

    void videoLibraryMessagesAreSilentUnlessEnabled()
    {
        initVideoLibrary();
        QCOMPARE(av_log_get_level(), 48);
        ffmpegLines.clear();
        QtMessageHandler previous = qInstallMessageHandler(ffmpegHandler);
        av_log(nullptr, AV_LOG_ERROR, "first %d\n", 1);
        // The first and third messages are errors but are sent with the category off, so the
        // logging rule decides and not the FFmpeg level. The line expected below has also lost its
        // final line feed.
        QLoggingCategory::setFilterRules(QStringLiteral("mc.ffmpeg.debug=true"));
        av_log(nullptr, AV_LOG_WARNING, "second %s\n", "line");
        av_log(nullptr, AV_LOG_TRACE, "too detailed\n"); // above level 48
        QLoggingCategory::setFilterRules(QString());
        av_log(nullptr, AV_LOG_ERROR, "third\n");
        // A failing QCOMPARE returns at once, so the former handler is restored before the
        // comparison.
        qInstallMessageHandler(previous);
        QCOMPARE(ffmpegLines, QStringList{"second line"});
    }

    void styleSheetIsAppliedAsLatin1()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/default.qss";
        // Byte 0xE9 followed by a quote is not valid UTF-8, so reading the file as UTF-8 would
        // change the text.
        QByteArray bytes("QPushButton { font-family: \"Caf");
        bytes += char(0xE9);
        bytes += "\"; } /* ";
        // Every byte from 0x80 to 0xFF goes inside a style sheet comment, where it cannot affect
        // parsing. The counter is an int because an 8-bit one could not pass 0xFF to end the loop.
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes += char(b);
        bytes += " */";
        QVERIFY(apptest::writeAll(path, bytes));
        qApp->setStyleSheet(QString());
        applyStyleSheetFile(path);
        QCOMPARE(qApp->styleSheet(), QString::fromLatin1(bytes));
        QCOMPARE(qApp->styleSheet().toLatin1(), bytes);

        // A missing file leaves the current style sheet alone.
        applyStyleSheetFile(dir.path() + "/missing.qss");
        QCOMPARE(qApp->styleSheet(), QString::fromLatin1(bytes));
        qApp->setStyleSheet(QString());
    }
};

// Creates the QApplication that qApp->setStyleSheet needs.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
