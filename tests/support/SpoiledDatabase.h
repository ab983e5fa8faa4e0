#pragma once

// Puts a database file in a state in which no row can be stored: "locked"
// (another connection holds an exclusive transaction until release()),
// "damaged" (4 KiB of garbage), "empty" (zero bytes) or "missing".

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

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
        ok_ = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (ok_ && state == QLatin1String("damaged"))
            ok_ = f.write(QByteArray(4096, '\x5a')) == 4096;
    }
    ~SpoiledDatabase() { release(); }
    SpoiledDatabase(const SpoiledDatabase &) = delete;
    SpoiledDatabase &operator=(const SpoiledDatabase &) = delete;

    bool ok() const { return ok_; }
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
    sqlite3 *lock_ = nullptr;
    bool ok_ = false;
};
