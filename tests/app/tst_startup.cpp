// Start-up and shut-down of the real program, run offscreen in a private
// runtime folder; the window shown and the exit save are read from the
// program's "mc.startup" diagnostics. Termination in a modal state runs the
// program's windows and termination handler in a child of this test.
#include <QApplication>
#include <QProcess>
#include <QtTest>

#include "tests/support/AppTestHome.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
QStringList ffmpegLines;
void ffmpegHandler(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "mc.ffmpeg")
        ffmpegLines << text;
}
} // namespace
#include "core/StatusWarnings.h"
#include "app/Startup.h"
#include "app/Ui_Login.h"
#include "app/Ui_Main.h"
#include "link/transport/SwitcherLink.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "tests/support/ActingLink.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/Termination.h"
#include "tests/support/WindowParts.h"

#include <QLineEdit>
#include <QLocalServer>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <iterator>
#include <memory>
#include <vector>
#include <sys/stat.h>

namespace {

// Processes whose environment holds the given entry: whatever a run of the
// program left behind (a bus daemon started on its behalf inherits it).
QStringList processesWithEnvironment(const QByteArray &entry)
{
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (environ.readAll().split('\0').contains(entry)) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            comm.open(QIODevice::ReadOnly);
            found << pid + QLatin1Char(' ') + QString::fromUtf8(comm.readAll()).trimmed();
        }
    }
    return found;
}

// The children of a process, by the parent field of /proc/<pid>/stat.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children << pid.toLongLong();
    }
    return children;
}

// How a run of the program is set up: busRuntime, when given, names no
// session bus and makes that folder the runtime folder (where the bus
// library looks for a bus nobody named); x11 runs it under a private X
// server (the platform that brings the accessibility bridge).
struct RunOptions
{
    QString busRuntime;
    bool x11 = false;
    // xdotool steps ("type 111111", "key Return") for the first window
    // before the program is asked to end (x11 only).
    QStringList keys;
};

// Runs the xdotool steps on the X server of the program `pid`, then waits
// until the program shows a second window (what the steps opened); returns
// how many windows of it are visible.
int typeInto(qint64 pid, const QStringList &steps)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &entry : environ.readAll().split('\0')) {
        if (entry.startsWith("DISPLAY=") || entry.startsWith("XAUTHORITY="))
            env.insert(QString::fromUtf8(entry.left(entry.indexOf('='))),
                       QString::fromUtf8(entry.mid(entry.indexOf('=') + 1)));
    }
    const auto xdotool = [&env](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(15000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    for (const QString &step : steps)
        xdotool(step.split(QLatin1Char(' ')));
    int visible = 0;
    QElapsedTimer waited;
    waited.start();
    while (visible < 2 && waited.elapsed() < 10000) {
        QTest::qWait(100);
        visible = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)})
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                      .size();
    }
    return visible;
}

// Set in the child process that meets a termination request in one modal
// state (a request is served once per process); holds the state's name.
const char *const kModalStateChild = "MC_STARTUP_MODAL_STATE_CHILD";

// Opens one modal state the way the operator does, with the windows set up
// as start-up sets them up; the call returns only when the state has ended.
void openModalState(const QString &state, Ui_Login &login, Ui_Main &window)
{
    const auto clickIn = [](QWidget *page, const char *button) {
        auto *b = page ? page->findChild<QPushButton *>(QLatin1String(button)) : nullptr;
        QVERIFY2(b, button);
        b->click();
    };
    if (state == QLatin1String("password error box")) {
        login.findChild<QLineEdit *>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("111111"));
        clickIn(&login, "pushButton_Login");
    } else if (state == QLatin1String("connect-first box") || state == QLatin1String("factory reset question")) {
        clickIn(apptest::pageOf<Ui_System>(window), "pushButton_Reset");
    } else if (state == QLatin1String("decoder-side box")) {
        clickIn(apptest::pageOf<Ui_Preview>(window), "pushButton_Modify");
    } else if (state == QLatin1String("file dialog")) {
        clickIn(apptest::pageOf<Ui_Peripheral>(window), "importButton");
    } else {
        QFAIL(qPrintable(state));
    }
}

// One run of the program in its own runtime folder: started, shown, asked
// to end as closing would.
struct ProgramRun
{
    QString home;
    RunOptions options;
    QProcess process;
    QString log;               // the program's diagnostics
    int exitCode = -1;
    qint64 endMs = -1;         // from SIGTERM to its end; -1 when it did not end
    int visibleWindows = -1;   // when the keys had been typed; -1 without keys

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!options.busRuntime.isEmpty()) {
            env.remove("DBUS_SESSION_BUS_ADDRESS");
            env.remove("DISPLAY");
            env.insert("XDG_RUNTIME_DIR", options.busRuntime);
        }
        env.insert("MATRIX_CONSOLE_HOME", home);
        env.insert("QT_QPA_PLATFORM", options.x11 ? "xcb" : "offscreen");
        env.insert("QT_LOGGING_RULES", "mc.startup.info=true");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = QStringLiteral(MC_BIN_DIR "/matrix-console");
        if (options.x11)
            process.start(QStringLiteral("xvfb-run"), {"-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", program});
        else
            process.start(program, QStringList());
    }

    // Waits until the program says it shows its first window or has ended.
    void waitShown()
    {
        if (!process.waitForStarted(termination::kHangMs))
            return;
        QElapsedTimer timer;
        timer.start();
        while (!log.contains("showing ") && process.state() == QProcess::Running && timer.elapsed() < kShownWithinMs) {
            process.waitForReadyRead(200);
            log += QString::fromUtf8(process.readAll());
        }
    }

    // Under xvfb-run (a shell script) the program is its child.
    QList<qint64> programPids()
    {
        QList<qint64> pids;
        if (!options.x11)
            return pids << process.processId();
        for (qint64 child : childrenOf(process.processId())) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(child));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("matrix-console"))
                pids << child;
        }
        return pids;
    }

    void signal(int signal)
    {
        for (qint64 pid : programPids())
            ::kill(pid_t(pid), signal);
    }

    // How long a start may take on a busy machine under the sanitizer.
    static constexpr qint64 kShownWithinMs = 120000;
};

// Runs the programs at once: each until it shows its first window, then the
// keys of its options are typed, and each is asked to end.
void runAllUntilShown(const QList<ProgramRun *> &runs)
{
    for (ProgramRun *run : runs)
        run->start();
    for (ProgramRun *run : runs)
        run->waitShown();
    QList<QElapsedTimer> ending;
    for (ProgramRun *run : runs) {
        run->visibleWindows =
            run->options.keys.isEmpty() ? -1 : typeInto(run->programPids().value(0, -1), run->options.keys);
        ending.append(QElapsedTimer());
        ending.last().start();
        run->signal(SIGTERM);
    }
    for (int i = 0; i < runs.size(); ++i) {
        ProgramRun *run = runs.at(i);
        const bool ended = run->process.waitForFinished(termination::kHangMs);
        run->endMs = ended ? ending.at(i).elapsed() : -1;
        if (!ended) {
            run->signal(SIGKILL);
            run->process.kill();
            run->process.waitForFinished();
        }
        run->log += QString::fromUtf8(run->process.readAll());
        run->exitCode = run->process.exitStatus() == QProcess::NormalExit ? run->process.exitCode() : -1;
    }
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

    // How long the last run took from SIGTERM to its end; -1 when it did not.
    qint64 lastEndMs_ = -1;
    // The program's visible windows when the last run's keys had been
    // typed; -1 when it had none.
    int lastVisibleWindows_ = -1;

    QString configPath(const QTemporaryDir &dir) const { return dir.path() + "/APP/ConfigFile/config.ini"; }
    QString englishPath(const QTemporaryDir &dir) const
    {
        return dir.path() + "/APP/ConfigFile/language-English.ini";
    }

    // Runs the program until it shows its first window, then asks it to end
    // as closing would; returns its diagnostics.
    QString runUntilShown(const QTemporaryDir &dir, int *exitCode, const RunOptions &options = RunOptions())
    {
        ProgramRun run;
        run.home = dir.path();
        run.options = options;
        runAllUntilShown({&run});
        lastEndMs_ = run.endMs;
        lastVisibleWindows_ = run.visibleWindows;
        *exitCode = run.exitCode;
        return run.log;
    }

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
        QFile::remove(configPath(dir));
        QFile::remove(englishPath(dir));
        const QByteArray other = apptest::readAll(dir.path() + "/APP/ConfigFile/language-Other.ini");

        int exitCode = -1;
        const QString log = runUntilShown(dir, &exitCode);
        QVERIFY2(log.contains("showing login window"), qPrintable(log));
        QCOMPARE(exitCode, 0);
        QCOMPARE(apptest::lineCount(configPath(dir)), 44);
        QCOMPARE(apptest::lineCount(englishPath(dir)), 942);
        QCOMPARE(apptest::readAll(dir.path() + "/APP/ConfigFile/language-Other.ini"), other);
        QCOMPARE(log.count("settings saved at exit"), 1);
    }

    // Only exactly "0" starts with the main window. Every value at once, one
    // program each.
    void loginSwitchChoosesFirstWindow()
    {
        const struct
        {
            QByteArray value;
            const char *shown;
        } cases[] = {
            {"0", "showing main window"},     {"1", "showing login window"},  {"00", "showing login window"},
            {" 0", "showing login window"},   {"0 ", "showing login window"}, {"", "showing login window"},
        };
        std::vector<std::unique_ptr<QTemporaryDir>> dirs;
        std::vector<std::unique_ptr<ProgramRun>> first, second;
        QList<ProgramRun *> firstRuns, secondRuns;
        for (size_t i = 0; i < std::size(cases); ++i) {
            dirs.push_back(std::make_unique<QTemporaryDir>());
            QVERIFY(apptest::makeRuntimeHome(*dirs.back()));
            QFile::remove(configPath(*dirs.back()));
            for (auto *runs : {&first, &second}) {
                runs->push_back(std::make_unique<ProgramRun>());
                runs->back()->home = dirs.back()->path();
            }
            firstRuns << first.back().get();
            secondRuns << second.back().get();
        }
        runAllUntilShown(firstRuns); // first starts write the built-in settings
        for (size_t i = 0; i < std::size(cases); ++i) {
            const QByteArray value = cases[i].value;
            const QByteArray config = withLoginSetting(apptest::readAll(configPath(*dirs.at(i))), value);
            QVERIFY2(config.contains("Key_UI_Login=" + value + "\r\n"), value.constData());
            QVERIFY(apptest::writeAll(configPath(*dirs.at(i)), config));
        }

        runAllUntilShown(secondRuns);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const QByteArray value = cases[i].value;
            const QString log = second.at(i)->log;
            QVERIFY2(log.contains(QLatin1String(cases[i].shown)), qPrintable("\"" + value + "\"\n" + log));
            QCOMPARE(second.at(i)->exitCode, 0);
            // Closing saves exactly once, whichever window was shown.
            QVERIFY2(log.count("settings saved at exit") == 1, qPrintable("\"" + value + "\"\n" + log));
            QCOMPARE(apptest::lineCount(configPath(*dirs.at(i))), 44);
            QVERIFY(apptest::readAll(configPath(*dirs.at(i))).contains("Key_UI_Login=" + value + "\r\n"));
        }
    }

    // A first start with a language file already there (the operator's port
    // names in it) writes config.ini but leaves that file as it was.
    void firstStartKeepsLanguageFile()
    {
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        QFile::remove(configPath(dir));
        QByteArray english = apptest::readAll(englishPath(dir));
        QVERIFY(english.contains("\r\nS_InputName[0]=Input1\r\n"));
        english.replace("\r\nS_InputName[0]=Input1\r\n", "\r\nS_InputName[0]=Camera left\r\n");
        QVERIFY(apptest::writeAll(englishPath(dir), english));

        int exitCode = -1;
        const QString log = runUntilShown(dir, &exitCode);
        QVERIFY2(log.contains("showing login window"), qPrintable(log));
        QCOMPARE(apptest::lineCount(configPath(dir)), 44);
        QCOMPARE(apptest::readAll(englishPath(dir)), english);
    }

    // A damaged config.ini loses no setting; the exit save keeps the damaged
    // file beside the new one and says so.
    void damagedSettingsKeptAtExit()
    {
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        QFile::remove(configPath(dir));
        int exitCode = -1;
        runUntilShown(dir, &exitCode);
        QList<QByteArray> lines = withLoginSetting(apptest::readAll(configPath(dir)), "0").split('\n');
        lines.removeAt(0); // Key_LanguageIsEnglish lost: every later line is away from its place
        const QByteArray damaged = lines.join('\n');
        QVERIFY(apptest::writeAll(configPath(dir), damaged));

        const QString log = runUntilShown(dir, &exitCode);
        QVERIFY2(log.contains("showing main window"), qPrintable(log));
        QCOMPARE(apptest::readAll(configPath(dir) + ".damaged"), damaged);
        QVERIFY(apptest::readAll(configPath(dir)).contains("\r\nKey_UI_Login=0\r\n"));
        QVERIFY2(log.contains("config.ini.damaged"), qPrintable(log));
    }

    // A FIFO (which an ordinary open waits on for ever) in place of a file
    // read at start-up: the program starts with its built-in values, says
    // so, and ends on SIGTERM as always. Every file at once, one program
    // each, so the runs wait on one another only as long as the slowest.
    void fifoInPlaceOfAFileStarts()
    {
        struct Case
        {
            const char *file;
            bool logged; // the program says it left the file out
        };
        // Every picture the program ships: the ones start-up shows are left
        // out with a status line; the others are not read before the window
        // appears.
        const Case cases[] = {
            {"/APP/ConfigFile/config.ini", true},       {"/APP/ConfigFile/language-English.ini", true},
            {"/APP/StyleSheet/default.qss", true},      {"/TitleBar/StyleSheet/SystemTitle.qss", false},
            {"/APP/Image/update.png", true},            {"/TitleBar/Image/Close.png", true},
            {"/APP/Image/loading.gif", true},           {"/APP/Image/mainui_logo.png", true},
            {"/APP/Image/loginui_logo.png", true},      {"/APP/Image/loginui_pic.png", true},
            {"/TitleBar/Image/App.png", false},         {"/TitleBar/Image/MinSize.png", true},
            {"/TitleBar/Image/MaxSize.png", true},      {"/TitleBar/Image/NormalSize.png", false},
            {"/APP/Image/MessageShow_pic.png", false},  {"/APP/Image/success.png", false},
            {"/APP/Image/fail.png", false},
        };
        std::vector<std::unique_ptr<QTemporaryDir>> dirs;
        std::vector<std::unique_ptr<ProgramRun>> runs;
        QList<ProgramRun *> all;
        for (const Case &c : cases) {
            dirs.push_back(std::make_unique<QTemporaryDir>());
            QVERIFY(apptest::makeRuntimeHome(*dirs.back()));
            const QString path = dirs.back()->path() + QLatin1String(c.file);
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            runs.push_back(std::make_unique<ProgramRun>());
            runs.back()->home = dirs.back()->path();
            all << runs.back().get();
        }
        runAllUntilShown(all);
        for (size_t i = 0; i < runs.size(); ++i) {
            const QString file = QLatin1String(cases[i].file);
            const ProgramRun &run = *runs.at(i);
            QVERIFY2(run.log.contains("showing "), qPrintable(file + QLatin1Char('\n') + run.log));
            QVERIFY2(run.exitCode == 0, qPrintable(file + QLatin1Char('\n') + run.log));
            QVERIFY2(termination::reportEnd(file, run.endMs), qPrintable(file));
            if (cases[i].logged)
                QVERIFY2(run.log.contains(QFileInfo(file).fileName() + "\" is not a"),
                         qPrintable(file + QLatin1Char('\n') + run.log));
        }
    }

    // A hostile file made small on disk in place of one read at start-up: a
    // picture declaring 16000 x 16000 pixels (as a window's icon under X11 it
    // once ended the program), a password entry asking for ten million
    // rounds. The program starts, leaves the file out with a status line,
    // and ends normally.
    void hostileFileIsLeftOut_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<QString>("logged");
        const QByteArray png = picturebomb::png(16000, 16000);
        const QString declares = QStringLiteral("\" declares 16000 x 16000 pixels");
        // The main window's icon, shown at once (the login skipped).
        QTest::newRow("main logo, X11") << "/APP/Image/mainui_logo.png" << png << true << "mainui_logo.png" + declares;
        QTest::newRow("title close") << "/TitleBar/Image/Close.png" << png << false << "Close.png" + declares;
        QTest::newRow("login picture") << "/APP/Image/loginui_pic.png" << png << false << "loginui_pic.png" + declares;
        QTest::newRow("busy animation") << "/APP/Image/loading.gif" << picturebomb::gif(16000, 16000) << false
                                        << "loading.gif" + declares;
        QTest::newRow("ten million rounds") << "/APP/ConfigFile/config.ini"
                                            << QByteArray("Key_LanguageIsEnglish=1\r\nSpassword_Admin=pbkdf2-sha256$10000000$"
                                                          + QByteArray(32, 'a') + '$' + QByteArray(64, 'b') + "\r\n")
                                            << false << "\"Spassword_Admin\" in";
    }

    void hostileFileIsLeftOut()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, x11);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        QVERIFY(bytes.size() < 64 * 1024);
        QVERIFY(apptest::writeAll(dir.path() + file, bytes));
        if (x11)
            QVERIFY(apptest::writeAll(configPath(dir), "Key_UI_Login=0\r\n"));
        RunOptions options;
        options.x11 = x11;
        int exitCode = -1;
        const QString log = runUntilShown(dir, &exitCode, options);
        QVERIFY2(log.contains("showing "), qPrintable(log));
        QVERIFY2(log.contains(logged), qPrintable(log));
        QCOMPARE(exitCode, 0);
    }

    // Warnings raised before the window exists reach the Connect page's
    // status log once it does, and later ones go there at once.
    void startupWarningsReachTheStatusLog()
    {
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        saveSettingsOnExit = false;
        takeStatusWarnings();
        reportStatusWarning(QStringLiteral("first warning"));
        reportStatusWarning(QStringLiteral("second warning"));
        {
            Ui_Main window;
            handStatusWarningsTo(window.connectionPage());
            QVERIFY(takeStatusWarnings().isEmpty());
            reportStatusWarning(QStringLiteral("later warning"));
            const QString text = window.connectionPage()->statusText();
            QVERIFY2(text.contains("first warning") && text.contains("second warning") && text.contains("later warning"),
                     qPrintable(text));
            QVERIFY(text.indexOf("first warning") < text.indexOf("second warning"));
            handStatusWarningsTo(nullptr);
        }
        reportStatusWarning(QStringLiteral("after the window"));
        QCOMPARE(takeStatusWarnings(), QStringList{"after the window"});
    }

    // Without a session bus the program starts none (a bus daemon started
    // on its behalf would outlive it) and uses none it was not told about:
    // a bus socket in the runtime folder is left alone.
    void noSessionBusStartedOrUsed_data()
    {
        QTest::addColumn<bool>("x11");
        QTest::newRow("offscreen") << false;
        if (!QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            QTest::newRow("X11") << true;
    }

    void noSessionBusStartedOrUsed()
    {
        QFETCH(bool, x11);
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QLocalServer bus;
        QVERIFY(bus.listen(runtime.filePath(QStringLiteral("bus"))));

        int exitCode = -1;
        const QString log = runUntilShown(dir, &exitCode, RunOptions{runtime.path(), x11, {}});
        QVERIFY2(log.contains("showing login window"), qPrintable(log));
        QCOMPARE(exitCode, 0);
        QVERIFY2(!bus.waitForNewConnection(200), "the program went looking for a session bus");
        QTest::qWait(300);
        const QStringList left = processesWithEnvironment("MATRIX_CONSOLE_HOME=" + dir.path().toUtf8());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    // SIGTERM ends the program while a modal box, question or file dialog
    // waits for the operator (the time it took is reported against the two
    // seconds the operator waits), and the settings are saved once, as on a
    // normal close. Each state runs in a child process of its own.
    void modalStateEndsOnTermination_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("password error box") << "QMessageBox";
        QTest::newRow("connect-first box") << "QMessageBox";
        QTest::newRow("factory reset question") << "QMessageBox";
        QTest::newRow("decoder-side box") << "QMessageBox";
        QTest::newRow("file dialog") << "QFileDialog";
    }

    void modalStateEndsOnTermination()
    {
        QFETCH(QString, kind);
        const QString state = QString::fromLatin1(QTest::currentDataTag());
        if (qEnvironmentVariableIsEmpty(kModalStateChild)) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kModalStateChild), state);
            env.insert("QT_LOGGING_RULES", "mc.startup.info=true");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {"modalStateEndsOnTermination:" + state});
            const bool ended = child.waitForFinished(60000);
            if (!ended) {
                child.kill();
                child.waitForFinished(5000);
            }
            const QString log = QString::fromUtf8(child.readAll());
            QVERIFY2(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(log));
            QVERIFY2(log.contains("termination requested"), qPrintable(log));
            QCOMPARE(log.count("settings saved at exit"), 1);
            for (const QString &line : log.split(QLatin1Char('\n')))
                if (line.contains(QLatin1String("after SIGTERM")))
                    qInfo("%s", qPrintable(line.section(QStringLiteral(") "), -1)));
            return;
        }

        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        saveSettingsOnExit = true;
        loadStartupSettings();
        installTerminationHandler();
        std::unique_ptr<linktest::ActingLink> acting;
        if (state == QLatin1String("factory reset question"))
            acting = std::make_unique<linktest::ActingLink>(LinkState::Tcp);
        auto link = std::make_unique<SwitcherLink>();
        auto window = std::make_unique<Ui_Main>(link.get());
        auto login = std::make_unique<Ui_Login>();
        if (state.startsWith(QLatin1String("password"))) {
            login->applyLanguageTexts(false);
            login->show();
        } else {
            window->setOperatorAccount(OperatorAccount::Administrator);
            window->applyDirectStartTexts();
            window->showOnScreen();
        }

        // The request comes once the state is open.
        QString shown;
        bool opened = false;
        QTimer::singleShot(0, window.get(), [&] { openModalState(state, *login, *window); });
        const auto stateOpen = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return false;
            shown = QString::fromLatin1(modal->metaObject()->className());
            opened = modal->inherits(kind.toLatin1().constData());
            return true;
        };
        QElapsedTimer requested;
        QCOMPARE(termination::execUntilTerminated(requested, stateOpen), 0);
        const qint64 loopEndedMs = requested.elapsed();
        QVERIFY2(opened, qPrintable("open when the request came: " + shown));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Shut down in the program's order: the login window, the main
        // window, then the link.
        login.reset();
        window.reset();
        link.reset();
        acting.reset();
        const qint64 endedMs = requested.elapsed();
        qInfo("%s (%s): event loop ended %lld ms after SIGTERM", qPrintable(state), qPrintable(shown), loopEndedMs);
        QVERIFY2(termination::reportEnd(state + QStringLiteral(", windows gone"), endedMs),
                 qPrintable(QString::number(endedMs)));
    }

    // The same with the program itself on an X server, its box opened by
    // keys as the operator types them.
    void programWithBoxEndsOnTermination()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xvfb-run and xdotool (scripts/deps installs them)");
        QTemporaryDir dir;
        QVERIFY(apptest::makeRuntimeHome(dir));
        RunOptions options;
        options.x11 = true;
        options.keys = QStringList{"type 111111", "key Return"}; // a wrong password
        int exitCode = -1;
        const QString log = runUntilShown(dir, &exitCode, options);
        QCOMPARE(lastVisibleWindows_, 2); // the login window and its box
        QCOMPARE(exitCode, 0);
        QVERIFY2(log.contains("termination requested"), qPrintable(log));
        QCOMPARE(log.count("settings saved at exit"), 1);
        QVERIFY2(termination::reportEnd(QStringLiteral("the program with its box"), lastEndMs_),
                 qPrintable(QString::number(lastEndMs_)));
    }

    void videoLibraryMessagesAreSilentUnlessEnabled()
    {
        initVideoLibrary();
        QCOMPARE(av_log_get_level(), 48);
        ffmpegLines.clear();
        QtMessageHandler previous = qInstallMessageHandler(ffmpegHandler);
        av_log(nullptr, AV_LOG_ERROR, "first %d\n", 1);
        QLoggingCategory::setFilterRules(QStringLiteral("mc.ffmpeg.debug=true"));
        av_log(nullptr, AV_LOG_WARNING, "second %s\n", "line");
        av_log(nullptr, AV_LOG_TRACE, "too detailed\n"); // above level 48
        QLoggingCategory::setFilterRules(QString());
        av_log(nullptr, AV_LOG_ERROR, "third\n");
        qInstallMessageHandler(previous);
        QCOMPARE(ffmpegLines, QStringList{"second line"});
    }

    void styleSheetIsAppliedAsLatin1()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/default.qss";
        QByteArray bytes("QPushButton { font-family: \"Caf");
        bytes += char(0xE9);
        bytes += "\"; } /* ";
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

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
