#pragma once

// Timing of widget work for the GUI benchmarks: a step is run a number of
// times, timed alone and timed with the events (repaints) it causes, and the
// median and worst run of each are printed on one line.

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

struct Figures
{
    double median = 0, worst = 0;
};

using Step = std::function<void(int)>;

// Runs prepare (untimed) and step `runs` times; withPaint times the events
// the step causes too.
inline Figures measure(int runs, const Step &prepare, const Step &step, bool withPaint)
{
    std::vector<double> ms;
    ms.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        if (prepare) {
            prepare(i);
            QApplication::processEvents();
        }
        QElapsedTimer t;
        t.start();
        step(i);
        if (withPaint)
            QApplication::processEvents();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!withPaint)
            QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// One line: `what` padded to labelWidth, then both figures.
inline void report(int labelWidth, const char *what, const Step &step, const Step &prepare, int runs)
{
    const Figures call = measure(runs, prepare, step, false);
    const Figures painted = measure(runs, prepare, step, true);
    std::printf("%-*s call %7.3f ms (worst %7.3f)   with repaint %7.3f ms (worst %7.3f)\n", labelWidth, what,
                call.median, call.worst, painted.median, painted.worst);
}

} // namespace bench
