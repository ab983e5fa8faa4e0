/*
 * A 100 ms timer in the application's thread looks at the visible modal windows; one that goes
 * unclaimed past boundMs() inside a nested event loop fails the test and is dismissed, and one
 * that outlasts a second bound ends the process. install() puts the SIGTERM handler in place and
 * starts the deadline thread at once, but queues the creation of the timer object until an event
 * loop runs. The timer leaves its description of the windows in lastSeen under a mutex, so the
 * deadline thread can report them without touching a widget. Claimants are held as plain pointers
 * and must be removed before they are destroyed.
 */
#include "ModalWatchdog.h"

#include "Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace modalwatch {

namespace {

// SIGTERM: the handler the program installed, and whether the next signal
// is one the test sent itself for it.
struct sigaction programTermination = {};
// Set by expectTermination() and cleared by the next signal, so it covers one SIGTERM. The type is
// one a signal handler may read and write.
volatile sig_atomic_t terminationExpected = 0;

// Runs in signal context, hence write() and _exit() rather than stdio and exit(). Unless the
// signal is passed on to the program's handler, the process ends with status 143 (128 + 15).
void onTerminationSignal(int signal)
{
    if (terminationExpected) {
        terminationExpected = 0;
        // SIG_DFL and SIG_IGN are marker values, not functions that can be called; with either of
        // them an expected signal ends the process too.
        if (programTermination.sa_handler != SIG_DFL && programTermination.sa_handler != SIG_IGN) {
            programTermination.sa_handler(signal);
            return;
        }
    }
    static const char message[] = "test process ended by SIGTERM\n";
    ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    ::_exit(128 + SIGTERM);
}

// Puts the test's handler back in front of whatever the program installed
// since (installTerminationHandler replaces it).
void keepTerminationHandler()
{
    struct sigaction current = {};
    // Stopping when our handler is already in place also keeps it out of programTermination; saved
    // there, it would be called as the program's handler and end the process.
    if (::sigaction(SIGTERM, nullptr, &current) != 0 || current.sa_handler == onTerminationSignal)
        return;
    // A handler installed with SA_SIGINFO takes three arguments and cannot be called through
    // sa_handler, so it is replaced without being remembered.
    if (!(current.sa_flags & SA_SIGINFO))
        programTermination = current;
    struct sigaction ours = {};
    ours.sa_handler = onTerminationSignal;
    sigemptyset(&ours.sa_mask);
    // System calls interrupted by a signal that is passed on to the program's handler are resumed
    // where the system allows it.
    ours.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &ours, nullptr);
}

// The last look at the windows, for the deadline's message (which another
// thread writes).
std::mutex lastSeenMutex;
// Written by the watchdog's tick and read by the deadline thread; hold lastSeenMutex for both.
QByteArray lastSeen;

// MC_TEST_DEADLINE_MS (CTest's time-out less a margin, tests/CMakeLists.txt):
// a test process still running then names its test function and the windows
// last seen, and ends, so that CTest's time-out never has to.
void startDeadline()
{
    bool ok = false;
    const int deadline = qEnvironmentVariableIntValue("MC_TEST_DEADLINE_MS", &ok);
    if (!ok || deadline <= 0)
        return;
    // A thread of its own still fires when the main thread is blocked and no timer can run. It is
    // detached, so a process that finishes earlier simply ends with it asleep.
    std::thread([deadline] {
        std::this_thread::sleep_for(std::chrono::milliseconds(deadline));
        QByteArray seen;
        {
            std::lock_guard<std::mutex> lock(lastSeenMutex);
            seen = lastSeen;
        }
        const char *function = QTest::currentTestFunction();
        std::fprintf(stderr, "FAIL!  : test process still running after %d s, in %s(); modal windows: %s\n",
                     deadline / 1000, function ? function : "(no test function)",
                     seen.isEmpty() ? "none seen" : seen.constData());
        // _exit() does not flush stdio, so test output still buffered would be lost without this.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(1);
    }).detach();
}

QString shortened(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.size() > 200 ? text.left(200) + QStringLiteral("...") : text;
}

// A busy or progress window runs no loop of its own and is closed by the
// job it stands for (the program's overlay has a watchdog of its own).
bool isBusyWindow(QWidget *w)
{
    // inherits() goes by class name, so the program's own dialog is recognised without its header,
    // and subclasses count as well.
    return w->inherits("QProgressDialog") || w->inherits("ProgressDialog");
}

// The list is built on first use, so registering does not depend on the order in which static
// objects are initialised.
QList<const Claimant *> &claimants()
{
    static QList<const Claimant *> all;
    return all;
}

class Watchdog : public QObject
{
public:
    Watchdog()
    {
        // Nested event loops in this thread deliver the timer too, which is what lets tick() run
        // while exec() blocks the test.
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, &Watchdog::tick);
        timer_.start();
    }

private:
    struct Held
    {
        // Turns null when the window is destroyed, so a new window at the same address does not
        // inherit the old clock.
        QPointer<QWidget> window;
        QElapsedTimer since; // holding an event loop, unclaimed, since
        bool closed = false;
    };

    bool claimed(QWidget *w) const
    {
        for (const Claimant *c : claimants())
            if (c->claims(w))
                return true;
        return false;
    }

    void tick()
    {
        // The program may install its handler at a moment unknown here, so this is repeated on
        // each tick.
        keepTerminationHandler();
        // A window shown by the test itself holds nothing: only count time
        // while some call sits in an event loop of its own.
        const bool inLoop = QThread::currentThread()->loopLevel() > 0;
        const QList<QWidget *> open = openModalWindows();
        // The pointers are compared, not the texts: lastSeen holds what the windows showed when
        // the list last changed.
        if (open != lastOpen_) {
            lastOpen_ = open;
            QStringList seen;
            for (QWidget *w : open)
                seen << describe(w);
            const QByteArray text = seen.join(QStringLiteral("; ")).toUtf8();
            std::lock_guard<std::mutex> lock(lastSeenMutex);
            lastSeen = text;
        }
        // A window that is gone, hidden or claimed loses its entry, so its clock starts from zero
        // if it comes back unclaimed. Leaving the nested loop drops it too, unless it was already
        // dismissed.
        for (auto it = held_.begin(); it != held_.end();) {
            if (!it->window || !open.contains(it->window) || (!inLoop && !it->closed) || claimed(it->window))
                it = held_.erase(it);
            else
                ++it;
        }
        if (!inLoop)
            return;
        for (QWidget *w : open) {
            if (claimed(w) || isBusyWindow(w))
                continue;
            auto it = held_.find(w);
            if (it == held_.end()) {
                Held h;
                h.window = w;
                h.since.start();
                held_.insert(w, h);
                continue;
            }
            // Dismissal restarts the clock, giving the window a second full bound to go away. With
            // 60000 ms the test fails after about 60 s, and the process ends after about 120 s if
            // the window is still there.
            if (!it->closed && it->since.elapsed() > boundMs()) {
                it->closed = true;
                it->since.restart();
                fail(w);
            } else if (it->closed && it->since.elapsed() > boundMs()) {
                const QString text = QStringLiteral("the unanswered window would not close: ") + describe(w);
                std::fprintf(stderr, "%s\n", qPrintable(text));
                std::fflush(stdout);
                std::fflush(stderr);
                ::_exit(1);
            }
        }
    }

    static void fail(QWidget *w)
    {
        // Taken before the window is dismissed, while there is still something to see.
        const QString shot = saveScreenshot(w, QStringLiteral("unanswered-window"));
        const QString where = shot.isEmpty() ? QString() : QStringLiteral(" (screenshot: ") + shot + QLatin1Char(')');
        const QString text = QStringLiteral("a modal window was open for %1 s with nobody answering it: %2%3")
                                 .arg(boundMs() / 1000.0)
                                 .arg(describe(w), where);
        // qFail() records the failure but does not leave the test function, so the window still
        // gets closed below. Outside a test function there is nothing to fail and the text is just
        // logged.
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(text), __FILE__, __LINE__);
        else
            qCritical("%s", qPrintable(text));
        // Closed as Escape would close it; the call that opened it returns.
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            // Clicking the button gives the caller the same answer as a user's Escape. It is null
            // when the box has no such button, and the box is then rejected like other dialogs.
            if (QAbstractButton *escape = box->escapeButton()) {
                escape->click();
                return;
            }
        }
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }

    QTimer timer_;
    QHash<QWidget *, Held> held_;
    QList<QWidget *> lastOpen_;
};

// Owned by the application object and reset when destroyed with it, so install() can make a new
// one for a later application.
Watchdog *watchdog = nullptr;

} // namespace

// The variable is read on each call. Unset, not a number, zero or negative gives 60000.
int boundMs()
{
    bool ok = false;
    const int bound = qEnvironmentVariableIntValue("MC_TEST_MODAL_BOUND_MS", &ok);
    return ok && bound > 0 ? bound : 60000;
}

void install()
{
    if (watchdog || !QCoreApplication::instance())
        return;
    keepTerminationHandler();
    startDeadline();
    // Started from the application's constructor: the timer once its loop runs.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            // Calls queued before the loop started may find the watchdog already made. The type is
            // checked here because the application object is fully constructed by now; without a
            // QApplication there are no widgets to watch.
            if (watchdog || !qobject_cast<QApplication *>(QCoreApplication::instance()))
                return;
            watchdog = new Watchdog;
            watchdog->setParent(qApp);
            QObject::connect(watchdog, &QObject::destroyed, [] { watchdog = nullptr; });
        },
        Qt::QueuedConnection);
}

void addClaimant(const Claimant *claimant)
{
    claimants().append(claimant);
}

void removeClaimant(const Claimant *claimant)
{
    claimants().removeAll(claimant);
}

QList<QWidget *> openModalWindows()
{
    QList<QWidget *> open;
    if (QWidget *active = QApplication::activeModalWidget()) {
        if (active->isVisible())
            open << active;
    }
    // Without a window manager the modal stack may not name every window.
    const auto widgets = QApplication::topLevelWidgets();
    // The active window may turn up here again; contains() keeps it from being listed twice.
    for (QWidget *w : widgets) {
        if (w->isVisible() && w->isModal() && !open.contains(w))
            open << w;
    }
    return open;
}

// The window must not be null. A box titled Update with the text Continue? gives: QMessageBox
// "Update": Continue?
QString describe(QWidget *window)
{
    QString text;
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        text = box->text();
    } else {
        QStringList labels;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                labels << label->text();
        text = labels.join(QStringLiteral(" | "));
    }
    QString name = QString::fromLatin1(window->metaObject()->className());
    if (!window->objectName().isEmpty())
        name += QLatin1Char(' ') + window->objectName();
    // One arg() call fills the three places together, so a %1 inside a title or text is left as it
    // is.
    return QStringLiteral("%1 \"%2\": %3").arg(name, window->windowTitle(), shortened(text));
}

QString describeOpenWindows()
{
    QStringList seen;
    const QList<QWidget *> modal = openModalWindows();
    for (QWidget *w : modal)
        seen << QStringLiteral("modal ") + describe(w);
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->isVisible() && !modal.contains(w) && w->isWindow())
            seen << describe(w);
    return seen.isEmpty() ? QStringLiteral("no window open") : seen.join(QStringLiteral("; "));
}

QString saveScreenshot(QWidget *window, const QString &what)
{
    QString name = QString::fromLatin1(QTest::currentTestFunction() ? QTest::currentTestFunction() : "test");
    if (QTest::currentDataTag())
        name += QLatin1Char('-') + QString::fromUtf8(QTest::currentDataTag());
    name += QLatin1Char('-') + what;
    // Data tags may hold spaces or slashes: the tag "a/b c" becomes "a_b_c" and cannot lead into
    // another directory.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    QPixmap shot;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screenshots::onXServer() && screen)
        shot = screen->grabWindow(0);
    else if (window)
        shot = window->grab();
    const QString path = screenshots::artifactPath(name + QStringLiteral(".png"));
    return !shot.isNull() && shot.save(path, "PNG") ? path : QString();
}

void expectTermination()
{
    // Picks up a handler installed since the last tick. Call this after the program has installed
    // its handler and before sending the signal.
    keepTerminationHandler();
    terminationExpected = 1;
}

} // namespace modalwatch
