#pragma once

#include <QImage>
#include <QMutex>

// Hands decoded pictures from the player thread to the GUI. It holds one
// picture at most: when the GUI has not taken the last one yet, the new one
// replaces it and the drop is counted, so a slow GUI never makes pictures pile
// up.
class FrameSlot
{
public:
    // True when the slot was empty, i.e. the GUI must be told.
    bool put(QImage image)
    {
        QMutexLocker lock(&mutex_);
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
    quint64 dropped() const
    {
        QMutexLocker lock(&mutex_);
        return dropped_;
    }

private:
    mutable QMutex mutex_;
    QImage image_;
    bool full_ = false;
    quint64 dropped_ = 0;
};
