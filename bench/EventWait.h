#pragma once

#include <QEventLoop>
#include <QTimer>

// Serves events until the predicate holds or the time is over. The simulated
// peer lives in the bench's own thread: the loop must sleep in the event
// dispatcher, so that the peer answers as soon as a message arrives (a wait
// that sleeps in fixed slices, as QTest::qWaitFor does, adds up to 10 ms to
// every answer and measures itself rather than the code under test).
template <typename Pred>
bool waitFor(Pred pred, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!pred())
        loop.exec();
    return pred();
}
