#pragma once

#include "tests/support/ModalWatchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace termination {

// What the operator may wait for the program to end on SIGTERM. Tests report
// the time it took against it; they fail only when the program does not end
// within kHangMs, a bound that holds on a busy machine under the sanitizer.
constexpr qint64 kOperatorWaitMs = 2000;
constexpr int kHangMs = 30000;

// Reports how long the end took; false when it did not come (`ms` < 0).
inline bool reportEnd(const QString &what, qint64 ms)
{
    if (ms < 0)
        return false;
    if (ms >= kOperatorWaitMs)
        qWarning("%s: ended %lld ms after SIGTERM, longer than the %lld ms the operator waits", qPrintable(what), ms,
                 kOperatorWaitMs);
    else
        qInfo("%s: ended %lld ms after SIGTERM", qPrintable(what), ms);
    return ms < kHangMs;
}

// Runs the event loop, sends this process SIGTERM once `ready` holds (200 ms
// into the loop without it), and goes on until the program's termination
// handler (installTerminationHandler) ends the loop; `requested` starts when
// the signal goes. A hang ends the loop with 1 after kHangMs instead of
// stalling the test.
inline int execUntilTerminated(QElapsedTimer &requested, const std::function<bool()> &ready = {})
{
    QElapsedTimer looping;
    looping.start();
    QTimer send;
    send.setInterval(20);
    QObject::connect(&send, &QTimer::timeout, [&] {
        if (ready ? !ready() : looping.elapsed() < 200)
            return;
        send.stop();
        requested.start();
        modalwatch::expectTermination();
        ::kill(::getpid(), SIGTERM);
    });
    send.start();
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang.start(kHangMs);
    return QCoreApplication::exec();
}

} // namespace termination
