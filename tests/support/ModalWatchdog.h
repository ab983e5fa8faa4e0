#pragma once

// Watches the modal windows of every test that drives windows, so that no
// test hangs on a window nobody answers.
//
// A modal window that holds an event loop of its own (exec()) longer than
// boundMs() while no steps claim it (ModalSteps.h) fails the running test
// with the window's class, title and text, leaves a picture of the screen in
// MC_ARTIFACT_DIR, and is closed, so that the call that opened it returns
// and the test goes on to its end. A window the test shows itself (show(),
// open()) holds no loop of its own and is left alone, as is a busy or
// progress window, which the job it stands for closes.
//
// A test process still running at MC_TEST_DEADLINE_MS (CTest's time-out
// less a margin) names its test function and the windows last seen, and
// ends with a failure before CTest's time-out would end it.
//
// The watchdog starts with the application object (WatchdogStart.cpp, built
// into every test that links mc_test_ui). It also makes SIGTERM end the test
// process at once, whatever handler the program under test installed; a
// test that sends itself SIGTERM to try the program's own handler says so
// first with expectTermination().

#include <QList>
#include <QString>

class QWidget;

namespace modalwatch {

// How long a modal window may hold its loop unclaimed: 60 s, or
// MC_TEST_MODAL_BOUND_MS. Well below CTest's time-out, so that the
// watchdog, not CTest, ends a hang.
int boundMs();

// Starts the watchdog and the SIGTERM handler; later calls do nothing.
void install();

// Something that answers modal windows (ModalSteps): a window it claims is
// not the watchdog's to close.
class Claimant
{
public:
    virtual bool claims(QWidget *window) const = 0;

protected:
    ~Claimant() = default;
};
void addClaimant(const Claimant *claimant);
void removeClaimant(const Claimant *claimant);

// The visible modal windows, newest first: the active one, then the rest.
QList<QWidget *> openModalWindows();

// "QMessageBox "title": text" for one window, and every visible window of
// the process for a failure message ("no window open" when there is none).
QString describe(QWidget *window);
QString describeOpenWindows();

// Saves a picture of the screen (of the window itself without an X server)
// as <test function>-<what>.png in MC_ARTIFACT_DIR; returns its path, or an
// empty text when none could be saved.
QString saveScreenshot(QWidget *window, const QString &what);

// The next SIGTERM this process sends itself goes to the handler the
// program installed, as it would in the program.
void expectTermination();

} // namespace modalwatch
