#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "core/AppPaths.h"
#include "core/FileRead.h"
#include "core/Settings.h"
#include "core/StatusWarnings.h"
#include "app/AppLog.h"
#include "app/Ui_Login.h"
#include "app/Ui_Main.h"
#include "core/NetworkModuleLogin.h"
#include "link/transport/SwitcherLink.h"
#include "pages/connection/Ui_Uart_Network.h"

#include <QPointer>

bool saveSettingsOnExit = true;

void saveSettingsOnceAtExit()
{
    if (!saveSettingsOnExit)
        return;
    saveSettingsOnExit = false;
    const bool ok = saveSettingsAndLanguage();
    qCInfo(lcStartup) << "settings saved at exit" << (ok ? "ok" : "failed");
}

bool loadStartupSettings()
{
    bool existed = QFile::exists(programPath(QStringLiteral("/APP/ConfigFile/config.ini")));
    if (existed)
        loadSettingsAndLanguage(false);
    else
        saveFirstStartSettings();
    // Read now, so that a doubtful login file is reported at the start.
    loadNetworkModuleLogin();
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    return existed;
}

namespace {
// Far above any style sheet the program ships.
constexpr qint64 kMaxStyleSheetFileBytes = 4 * 1024 * 1024;
} // namespace

void applyStyleSheetFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    // A file that exists but cannot be read (or is no regular file, such as
    // a FIFO that would hold the start for ever) gives the built-in look.
    QByteArray bytes;
    if (!readFileAtMost(path, kMaxStyleSheetFileBytes, bytes))
        reportStatusWarning(QStringLiteral("Not read: \"%1\" is not a readable file of at most %2 MiB; "
                                           "the built-in style is used.")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(kMaxStyleSheetFileBytes / (1024 * 1024)));
    qApp->setStyleSheet(QString::fromLatin1(bytes));
}

namespace {

void ffmpegLog(void *context, int level, const char *format, va_list args)
{
    if (level > av_log_get_level() || !lcFfmpeg().isDebugEnabled())
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, args, line, int(sizeof line), &printPrefix);
    qCDebug(lcFfmpeg).noquote() << QString::fromUtf8(line).trimmed();
}

int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    ssize_t ignored = ::write(terminationPipe[1], &byte, 1);
    (void)ignored;
}

} // namespace

void handStatusWarningsTo(Ui_Uart_Network *page)
{
    if (!page) {
        setStatusWarningSink({});
        return;
    }
    QPointer<Ui_Uart_Network> target(page);
    setStatusWarningSink([target](const QString &text) {
        if (target)
            target->appendStatusLine(text);
    });
}

void useNoUnnamedSessionBus()
{
    // The program needs no message bus. Left unnamed, the X11 platform's
    // accessibility bridge would have the bus library start a session bus
    // of its own (autolaunch), which outlives the program on a headless
    // machine; an address that names no bus stops that. A bus named in the
    // environment is used as before.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

void initVideoLibrary()
{
    // Formats and codecs register themselves since FFmpeg 4; the network
    // layer still needs its global set-up.
    av_log_set_level(48);
    av_log_set_callback(ffmpegLog);
    avformat_network_init();
}

void installTerminationHandler()
{
    if (terminationPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        char byte;
        ssize_t ignored = ::read(terminationPipe[0], &byte, 1);
        (void)ignored;
        qCInfo(lcStartup) << "termination requested";
        // Ends every running event loop, a modal box's or dialog's as well,
        // so a box waiting for the operator does not hold the request.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int runMatrixConsole(int argc, char *argv[])
{
    useNoUnnamedSessionBus();
    initVideoLibrary();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    installTerminationHandler();

    const bool hadSettings = loadStartupSettings();

    // The link outlives the window that uses it and ends before the
    // application object: its threads are stopped in its destructor.
    SwitcherLink link;
    Ui_Main mainWindow(&link);
    handStatusWarningsTo(mainWindow.connectionPage());
    Ui_Login login;
    QObject::connect(&login, &Ui_Login::SGL_AccountLoggedIn, &mainWindow, [&mainWindow](int account) {
        mainWindow.setOperatorAccount(account == 0 ? OperatorAccount::Administrator : OperatorAccount::User);
    });
    QObject::connect(&login, &Ui_Login::SGL_SETUP_UI_MAIN, &mainWindow, &Ui_Main::SLT_SETUP_UI_MAIN);

    if (hadSettings && Key_UI_Login == QLatin1String("0")) {
        // Without a login the operator counts as administrator.
        mainWindow.setOperatorAccount(OperatorAccount::Administrator);
        mainWindow.applyDirectStartTexts();
        mainWindow.showOnScreen();
        qCInfo(lcStartup) << "showing main window";
    } else {
        login.applyLanguageTexts(false);
        login.show();
        qCInfo(lcStartup) << "showing login window";
    }
    const int result = app.exec();
    // The exit save may still warn; the page goes with the window.
    handStatusWarningsTo(nullptr);
    saveSettingsOnceAtExit();
    return result;
}
