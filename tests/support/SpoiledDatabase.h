#pragma once

// Puts a database file in a state in which no row can be stored: "locked"
// (another connection holds an exclusive transaction until release()),
// "damaged" (4 KiB of garbage), "empty" (zero bytes), "missing", "fifo" (a
// FIFO in its place), "linked outside" (a link to a copy of the file in a
// folder of its own, outside the program folder; outsideUnchanged() tells
// whether that copy is still as it was), "hard-linked outside" (the same
// copy, as a second name of the file in its place) or "journal hard-linked
// outside" (the file as it was, and an empty file outside as a second name
// of its journal). The program folder is the test's MATRIX_CONSOLE_HOME.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

class SpoiledDatabase
{
public:
    SpoiledDatabase(const QString &path, const QString &state)
    {
        if (state == QLatin1String("locked")) {
            ok_ = sqlite3_open(path.toUtf8().constData(), &lock_) == SQLITE_OK
                  && sqlite3_exec(lock_, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
            return;
        }
        QFile f(path);
        if (state == QLatin1String("missing")) {
            ok_ = f.remove();
            return;
        }
        if (state == QLatin1String("fifo")) {
            ok_ = f.remove() && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
            return;
        }
        if (state == QLatin1String("linked outside")) {
            outside_ = outsideDir_.filePath(QStringLiteral("NodeDeck.db"));
            ok_ = outsideDir_.isValid() && QFile::copy(path, outside_) && f.remove() && QFile::link(outside_, path);
            outsideBytes_ = bytesOf(outside_);
            return;
        }
        if (state == QLatin1String("hard-linked outside")) {
            outside_ = outsideDir_.filePath(QStringLiteral("NodeDeck.db"));
            ok_ = outsideDir_.isValid() && QFile::copy(path, outside_) && f.remove()
                  && ::link(QFile::encodeName(outside_).constData(), QFile::encodeName(path).constData()) == 0;
            outsideBytes_ = bytesOf(outside_);
            return;
        }
        if (state == QLatin1String("journal hard-linked outside")) {
            outside_ = outsideDir_.filePath(QStringLiteral("journal"));
            QFile outside(outside_);
            ok_ = outsideDir_.isValid() && outside.open(QIODevice::WriteOnly);
            outside.close();
            ok_ = ok_ && ::link(QFile::encodeName(outside_).constData(),
                                QFile::encodeName(path + QStringLiteral("-journal")).constData()) == 0;
            outsideBytes_ = bytesOf(outside_);
            return;
        }
        ok_ = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (ok_ && state == QLatin1String("damaged"))
            ok_ = f.write(QByteArray(4096, '\x5a')) == 4096;
    }
    ~SpoiledDatabase() { release(); }
    SpoiledDatabase(const SpoiledDatabase &) = delete;
    SpoiledDatabase &operator=(const SpoiledDatabase &) = delete;

    bool ok() const { return ok_; }
    bool outsideUnchanged() const { return outside_.isEmpty() || bytesOf(outside_) == outsideBytes_; }
    // Ends the other connection's lock (nothing for the other states).
    void release()
    {
        if (!lock_)
            return;
        sqlite3_exec(lock_, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(lock_);
        lock_ = nullptr;
    }

private:
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    sqlite3 *lock_ = nullptr;
    bool ok_ = false;
    QTemporaryDir outsideDir_;
    QString outside_;
    QByteArray outsideBytes_;
};
