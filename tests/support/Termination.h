#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace termination {

// Sends this process SIGTERM in 200 ms and runs the event loop until the
// program's termination handler (installTerminationHandler) ends it;
// `requested` starts when the signal goes. A hang ends the loop with 1 after
// 10 s instead of stalling the test.
inline int execUntilTerminated(QElapsedTimer &requested)
{
    QTimer::singleShot(200, [&requested] {
        requested.start();
        ::kill(::getpid(), SIGTERM);
    });
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang.start(10000);
    return QCoreApplication::exec();
}

} // namespace termination
