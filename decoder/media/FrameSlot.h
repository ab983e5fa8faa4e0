#pragma once

#include <QImage>
#include <QMutex>

// Hands decoded pictures from the player thread to the GUI. It holds one
// picture at most: when the GUI has not taken the last one yet, the new one
// replaces it and the drop is counted, so a slow GUI never makes pictures pile
// up. Each run of the player has a number; once a newer run has begun, a
// picture of an older one is refused, so a box switched away from never
// shows under the next one's name.
class FrameSlot
{
public:
    // True when the slot was empty, i.e. the GUI must be told. False, and
    // the picture dropped, when `run` is no longer the current run.
    bool put(QImage image, quint64 run = 0)
    {
        QMutexLocker lock(&mutex_);
        if (run != run_)
            return false;
        const bool wasEmpty = !full_;
        if (full_)
            ++dropped_;
        image_ = std::move(image);
        full_ = true;
        return wasEmpty;
    }
    // The waiting picture (null when none) and the slot is empty again.
    QImage take()
    {
        QMutexLocker lock(&mutex_);
        full_ = false;
        return std::exchange(image_, QImage());
    }
    // A new run begins: what an older one left is dropped.
    void beginRun(quint64 run)
    {
        QMutexLocker lock(&mutex_);
        run_ = run;
        full_ = false;
        image_ = QImage();
    }
    quint64 dropped() const
    {
        QMutexLocker lock(&mutex_);
        return dropped_;
    }

private:
    mutable QMutex mutex_;
    QImage image_;
    bool full_ = false;
    quint64 run_ = 0;
    quint64 dropped_ = 0;
};
