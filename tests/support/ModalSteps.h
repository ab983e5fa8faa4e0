#pragma once

// Steps a test takes in a modal window the program is about to open.
//
// A modal window runs its own event loop, and the click that opened it
// returns only once it is closed. The steps for such a window are therefore
// handed over before that click, naming the window expected (its class,
// object name, title or text): they run inside its loop once that window is
// up, shown and settled, and afterwards the window is closed if it is still
// open (also when a check in the steps failed). Other windows, a busy or
// progress window that comes and goes first among them, do not take the
// steps. The wait for the window spins no event loop of its own; a window
// nobody expects is failed and closed by the watchdog (ModalWatchdog.h).
//
//     ModalSteps confirm(ExpectedWindow::messageBox(), [&](QWidget *box) {
//         QVERIFY(e2e::clickButton(box, QStringLiteral("YES")));
//     });
//     QVERIFY(click(upgradeButton));
//     MC_VERIFY_STEPS_RAN(confirm);

#include "ModalWatchdog.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// The window a test waits for; every criterion given must hold.
struct ExpectedWindow
{
    QByteArray className;    // the window inherits this class
    QString objectName;
    QString title;           // the window title holds this text
    QString text;            // a message box's text (any label's text otherwise) holds this
    QPointer<QWidget> window;  // this very window

    static ExpectedWindow messageBox(const QString &text = QString());
    static ExpectedWindow ofClass(const QByteArray &className);
    static ExpectedWindow exactly(QWidget *window);

    bool matches(QWidget *w) const;
    QString describe() const;
};

class ModalSteps : public QObject, private modalwatch::Claimant
{
public:
    ModalSteps(ExpectedWindow expected, std::function<void(QWidget *modal)> steps);
    ~ModalSteps() override;

    // The steps have started in the expected window.
    bool ran() const { return ran_; }

    // Empty once the steps have run; otherwise waits up to `boundMs` for
    // them, then names the window expected and what was open instead, with
    // a picture of the screen in MC_ARTIFACT_DIR.
    QString awaited(int boundMs = modalwatch::boundMs());

private:
    void poll();
    bool claims(QWidget *window) const override;

    ExpectedWindow expected_;
    std::function<void(QWidget *)> steps_;
    QList<QPointer<QWidget>> before_;  // modal windows already open: never these
    QPointer<QWidget> candidate_;      // the expected window, up but not yet settled
    QRect candidateGeometry_;
    int settledPolls_ = 0;
    QElapsedTimer candidateSince_;
    QPointer<QWidget> running_;        // the window the steps are running in
    QTimer timer_;
    bool ran_ = false;
};

// Fails the test when the steps did not run, naming what was open instead.
#define MC_VERIFY_STEPS_RAN(steps)                                                                                     \
    do {                                                                                                               \
        const QString mcStepsMissing_ = (steps).awaited();                                                             \
        QVERIFY2(mcStepsMissing_.isEmpty(), qPrintable(mcStepsMissing_));                                              \
    } while (false)
