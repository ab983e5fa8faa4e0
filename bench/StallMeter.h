#pragma once

// How long the GUI thread was kept from its event loop: the worst lateness of
// a 10 ms timer, measured from inside the loop the benchmark floods.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

struct StallMeter
{
    static constexpr qint64 kTickMs = 10;
    QTimer timer;
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 worstNs = 0;
    qint64 ticks = 0;

    void start()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worstNs = qMax(worstNs, now - lastNs - kTickMs * 1000000);
            lastNs = now;
            ++ticks;
        });
        clock.start();
        lastNs = 0;
        timer.start(int(kTickMs));
    }
};
