#pragma once

// What the flood benchmarks measure besides their rates: how long the GUI
// thread was kept from its event loop, and the process's memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

// A field of /proc/self/status in KiB (VmHWM: peak resident set size).
inline long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The worst lateness of a 10 ms timer, measured from inside the loop the
// benchmark floods.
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
