// A picture of the Matrix tab in the main window on a real X server (Xvfb,
// 1920 x 1080) after a synchronisation with a simulated 160 x 160 device
// with an expand input, written to MC_ARTIFACT_DIR as matrix-tab-160x160.png.
// The main window queues its commands as over a TCP link; the simulator's
// answers go onto the link's receive list and through the window's own
// receive drain and reply decoder.
//
// The test starts its own Xvfb before the application object exists and ends
// it at exit; without Xvfb (or when it does not come up) the test is skipped.

#include "../app/AppTestHome.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/app/Startup.h"
#include "core/app/Ui_Main.h"
#include "link/CommandQueue.h"
#include "link/DeviceState.h"
#include "link/QueuedCommand.h"
#include "link/ReplyDecoder.h"
#include "link/SwitcherCommands.h"
#include "pages/matrix/Ui_Matrix.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QtTest>

#include "SimFrames.h"
#include "SimSwitcher.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The X server this test started: its process id and display number.
struct XServer
{
    pid_t pid = -1;
    int display = -1;
    QString why; // why there is none
};

XServer xserver;

// Starts "Xvfb :N -screen 0 1920x1080x24", letting the server choose a free N
// and report it through a pipe (-displayfd), so that parallel tests never
// pick the same display.
XServer startXvfb()
{
    XServer x;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        x.why = QStringLiteral("Xvfb is not installed");
        return x;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        x.why = QStringLiteral("no pipe");
        return x;
    }
    const QByteArray path = program.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        const QByteArray fd = QByteArray::number(fds[1]);
        execl(path.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24",
              "-nolisten", "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        x.why = QStringLiteral("fork failed");
        return x;
    }
    x.pid = pid;
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    QElapsedTimer t;
    t.start();
    while (!number.endsWith('\n') && t.elapsed() < 15000) {
        if (poll(&p, 1, 200) <= 0)
            continue;
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        number.append(c);
    }
    close(fds[0]);
    bool ok = false;
    x.display = number.trimmed().toInt(&ok);
    if (!ok) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        x.pid = -1;
        x.display = -1;
        x.why = QStringLiteral("Xvfb did not start");
    }
    return x;
}

void stopXvfb(XServer &x)
{
    if (x.pid > 0) {
        kill(x.pid, SIGTERM);
        waitpid(x.pid, nullptr, 0);
        x.pid = -1;
    }
}

} // namespace

class tst_MatrixScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void matrixTabAfterSync();
};

void tst_MatrixScreenshot::matrixTabAfterSync()
{
    if (xserver.display < 0)
        QSKIP(qPrintable(xserver.why));
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));

    QTemporaryDir home;
    QVERIFY(apptest::makeRuntimeHome(home));
    saveSettingsOnExit = false;
    Key_LanguageIsEnglish = QStringLiteral("1");
    loadSettingsAndLanguage(true);
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    resetDeviceState();

    Ui_Main window;
    window.applyLanguageTexts(true);
    Ui_Matrix *page = window.matrixPage();
    auto *tabs = window.findChild<QTabWidget *>();
    QVERIFY(tabs);
    tabs->setCurrentWidget(page);

    // The simulated device: 160 x 160, an expand input listed as input 160,
    // output o showing input 5o mod 16, output 5 the expand input and
    // output 10 an input of another page.
    sim::SimDeviceModel model = sim::SimDeviceModel::make(160, 160);
    sim::SimDeviceModel::ExpandCard card;
    card.inputNumber = 159;
    card.feedOutput = 159;
    model.expandCards = {card};
    for (int o = 0; o < 160; ++o)
        model.routes[o] = quint8((o * 5) % 16);
    model.routes[4] = 159;
    model.routes[9] = 40;
    sim::SimSwitcher device(model);

    openTransportQueues(tcpClientQueues);
    activeTransport = 2;
    cmdIdentifyDevice();
    int commands = 0;
    QSet<quint8> sent;
    QueueNode node;
    while (takeQueuedSwitcherCommand(node) && commands < 10000) {
        ++commands;
        sent.insert(quint8(node.data.at(2)));
        window.SLT_UnifyUpdateSend(node.data);
        sim::SimFrameSplitter splitter;
        const QVector<sim::SimFrame> units = splitter.feed(node.data, 0);
        if (units.size() != 1)
            continue;
        for (const QByteArray &answer : device.answer(units.at(0)))
            enqueueBytes(tcpClientQueues, TransportQueues::List::Receive,
                         reinterpret_cast<const quint8 *>(answer.constData()), quint32(answer.size()), nullptr, 0);
        window.drainReceiveQueue(tcpClientQueues, ReplyOrigin::Switcher);
    }
    QVERIFY(sent.contains(0x95));
    QVERIFY(sent.contains(0x12)); // the matrix page's route-table read
    QCOMPARE(deviceState.inputCount, 160u);
    QCOMPARE(deviceState.expandInputCount, 1u);
    QCOMPARE(page->columns(), 16u);
    QCOMPARE(routedInputOf(4), 159u);

    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);

    int flat = 0;
    for (QPushButton *b : page->buttons())
        flat += b->isVisible() && b->isFlat() ? 1 : 0;
    QCOMPARE(flat, 14); // rows 4 and 9 route inputs of other columns
    QVERIFY(!page->findChild<QPushButton *>("moveDown")->isHidden());

    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->size(), QSize(1920, 1080));
    QPixmap shot = screen->grabWindow(0);
    if (shot.isNull())
        shot = window.grab();
    QVERIFY(!shot.isNull());

    QString dir = qEnvironmentVariable("MC_ARTIFACT_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/matrix-tab-160x160.png");
    QVERIFY(shot.save(file, "PNG"));
    qInfo("screenshot: %s", qPrintable(file));

    // Not a blank picture: the grid shows both the on and the off colour.
    const QImage image = shot.toImage();
    const QPoint cellOn = page->buttons().at(0)->mapTo(&window, QPoint(30, 10)) + window.geometry().topLeft();
    const QPoint cellOff = page->buttons().at(1)->mapTo(&window, QPoint(30, 10)) + window.geometry().topLeft();
    QVERIFY(image.pixelColor(cellOn) != image.pixelColor(cellOff));

    activeTransport = 0;
    closeTransportQueues(tcpClientQueues);
    resetDeviceState();
}

int main(int argc, char **argv)
{
    xserver = startXvfb();
    if (xserver.display >= 0) {
        qputenv("DISPLAY", ":" + QByteArray::number(xserver.display));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        tst_MatrixScreenshot test;
        rc = QTest::qExec(&test, argc, argv);
    }
    stopXvfb(xserver);
    return rc;
}

#include "tst_matrix_screenshot.moc"
