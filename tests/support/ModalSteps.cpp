/*
 * Waits for one expected modal window to open and settle, runs the test's steps on it once, then
 * closes it if it is still open. While it waits, and while the steps run, it is registered as a
 * claimant with the modal watch and tells which window is its own. The timer drives the work from
 * inside the window's own event loop, and awaited() turns a window that did not come into a
 * failure text.
 */
#include "ModalSteps.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

ExpectedWindow ExpectedWindow::messageBox(const QString &text)
{
    ExpectedWindow e;
    e.className = "QMessageBox";
    e.text = text;
    return e;
}

ExpectedWindow ExpectedWindow::ofClass(const QByteArray &className)
{
    ExpectedWindow e;
    e.className = className;
    return e;
}

ExpectedWindow ExpectedWindow::exactly(QWidget *window)
{
    ExpectedWindow e;
    e.window = window;
    return e;
}

// Each field that is set must fit, and empty ones are ignored. Title and text match as substrings,
// the object name must be equal, and subclasses of the named class count too.
bool ExpectedWindow::matches(QWidget *w) const
{
    if (!w || (!window.isNull() && w != window))
        return false;
    if (!className.isEmpty() && !w->inherits(className.constData()))
        return false;
    if (!objectName.isEmpty() && w->objectName() != objectName)
        return false;
    if (!title.isEmpty() && !w->windowTitle().contains(title))
        return false;
    if (text.isEmpty())
        return true;
    if (auto *box = qobject_cast<QMessageBox *>(w))
        return box->text().contains(text);
    for (QLabel *label : w->findChildren<QLabel *>())
        if (label->text().contains(text))
            return true;
    return false;
}

// messageBox("Reset?") is described as: QMessageBox saying "Reset?".
QString ExpectedWindow::describe() const
{
    QStringList parts;
    if (window)
        parts << QStringLiteral("the window %1").arg(modalwatch::describe(window));
    if (!className.isEmpty())
        parts << QString::fromLatin1(className);
    if (!objectName.isEmpty())
        parts << QStringLiteral("named ") + objectName;
    if (!title.isEmpty())
        parts << QStringLiteral("titled \"%1\"").arg(title);
    if (!text.isEmpty())
        parts << QStringLiteral("saying \"%1\"").arg(text);
    return parts.isEmpty() ? QStringLiteral("any modal window") : parts.join(QLatin1Char(' '));
}

ModalSteps::ModalSteps(ExpectedWindow expected, std::function<void(QWidget *modal)> steps)
    : expected_(std::move(expected)), steps_(std::move(steps))
{
    // Windows already open now are left out, so an older box with the same text is not mistaken
    // for the expected one.
    for (QWidget *w : modalwatch::openModalWindows())
        before_ << w;
    modalwatch::addClaimant(this);
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &ModalSteps::poll);
    timer_.start();
}

ModalSteps::~ModalSteps()
{
    modalwatch::removeClaimant(this);
}

bool ModalSteps::claims(QWidget *window) const
{
    // During the steps only their own window is claimed; a further box they open is not, even if
    // it matches.
    if (running_)
        return window == running_;
    return !ran_ && !before_.contains(window) && expected_.matches(window);
}

void ModalSteps::poll()
{
    QWidget *found = nullptr;
    for (QWidget *w : modalwatch::openModalWindows()) {
        if (!before_.contains(w) && expected_.matches(w)) {
            found = w;
            break;
        }
    }
    // A new or vanished candidate restarts the settling. At 20 ms a poll, five steady polls after
    // the first sighting take about 100 ms, and one move sets the count back to 0.
    if (found != candidate_) {
        candidate_ = found;
        settledPolls_ = 0;
        candidateSince_.start();
        if (found)
            candidateGeometry_ = found->geometry();
        return;
    }
    if (!found)
        return;
    // The window has its final place and size once it is exposed and its
    // geometry held over a few turns of its loop; a window that never says
    // it is exposed gets its steps after a while all the same.
    const bool exposed = found->windowHandle() && found->windowHandle()->isExposed();
    if (exposed && found->geometry() == candidateGeometry_)
        ++settledPolls_;
    else
        settledPolls_ = 0;
    candidateGeometry_ = found->geometry();
    if (settledPolls_ < 5 && candidateSince_.elapsed() < 5000)
        return;

    // Stopped and marked before the steps, which may run an event loop of their own; otherwise a
    // poll in there could start them again.
    timer_.stop();
    ran_ = true;
    running_ = found;
    // The steps may close and delete the window, so it is checked through a guarded pointer
    // afterwards.
    QPointer<QWidget> open(found);
    steps_(found);
    running_ = nullptr;
    if (open && open->isVisible())
        open->close();
}

QString ModalSteps::awaited(int boundMs)
{
    // Waiting keeps the event loop turning, which poll() needs. An empty result means that the
    // steps were started.
    if (ran_ || QTest::qWaitFor([this] { return ran_; }, boundMs))
        return QString();
    const QString shot = modalwatch::saveScreenshot(QApplication::activeWindow(), QStringLiteral("missing-window"));
    // The last two texts go in with one call, so a "%4" inside a listed window title is not taken
    // for a placeholder.
    return QStringLiteral("expected %1, which did not open within %2 s; open instead: %3%4")
        .arg(expected_.describe())
        .arg(boundMs / 1000.0)
        .arg(modalwatch::describeOpenWindows(),
             shot.isEmpty() ? QString() : QStringLiteral(" (screenshot: ") + shot + QLatin1Char(')'));
}
