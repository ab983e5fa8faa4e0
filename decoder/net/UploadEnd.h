#pragma once

#include <QMetaType>
#include <QtGlobal>

// How one report of FileTcpThread::finish() came about.
enum class UploadEnd : quint8 {
    Confirmed,   // the box read the whole file and ended the connection in order
    Failed,      // no connection, not sent, or the box reset the connection
    Unconfirmed, // every byte went out, but the box did not end the connection
    QueueDone,   // the last report of a finishWhenEmpty upload: no file
};
Q_DECLARE_METATYPE(UploadEnd)
