#pragma once

#include "decoder/protocol/OSDInfo.h"
#include "decoder/protocol/OSDMarkInfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

struct sqlite3;

// Process-wide place of the decoder-box database file: found once, when the
// preview page is built; a file installed later is not picked up.
class GlobalData : public QObject
{
    Q_OBJECT
public:
    static GlobalData *instance();
    // Sets the path when the file exists below the program folder. True when
    // a path is set (now or earlier).
    bool initDatabasePath();
    // The program folder followed by "/Preview/database/NodeDeck.db".
    static QString databaseFilePath();
    QString previewDbPath() const { return previewDbPath_; }

private:
    GlobalData() = default;
    QString previewDbPath_;
};

// What to open for the database file at path: its real name (links
// followed) when it is a regular file that lies inside the program folder
// and has no other name (no hard link), nor has any of its journals; empty,
// with a sentence for the status log in why, otherwise. Asked at every
// open, so a file swapped for a link or a FIFO while the program runs is
// refused, not written.
QByteArray databaseFileToOpen(const QString &path, QString *why = nullptr);

namespace SQLiteDB {

// Result codes of the table accessors (subtitles and banners alike); any
// other value is SQLite's own code of the statement that failed.
enum : int {
    ResultOk = 0,
    ResultCannotOpen = 1,
    ResultNoRows = 8, // a statement cannot be prepared, or a list found nothing
};

// A writer that finds the file locked waits this long before giving up. The
// editors call from the window thread, which must not stall for longer than
// a moment: a locked file then fails the access and the operator is told.
constexpr int kBusyTimeoutMs = 250;

// One transaction on the database file, from open to close. Every access in
// the process goes through one of these, and one mutex makes them exclusive:
// the constructor takes it (waiting as long as needed) and the destructor
// releases it. Transactions never nest: the mutex is not recursive.
//
// An existing file is opened read-write and is never created: a missing file
// fails the open (ResultCannotOpen) instead of leaving an empty database
// behind, and so does a file that databaseFileToOpen refuses. An empty path opens a private temporary database, in which every
// statement fails for the missing table.
class Transaction
{
public:
    explicit Transaction(const QString &dbPath);
    ~Transaction(); // rolls back what was not committed, closes, unlocks
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3 *handle() const { return db_; }
    // "BEGIN;" — its code (0 on success).
    int begin();
    // "COMMIT;" — 0, or the failed commit's code after a rollback.
    int commit();
    void rollback();

private:
    int exec(const char *sql);
    sqlite3 *db_ = nullptr;
    bool inTransaction_ = false;
};

// Subtitle table dp_output_osd. Every operation is one transaction; every
// value goes in as a bound parameter.
class MatrixOutputOsdTable
{
public:
    explicit MatrixOutputOsdTable(const QString &dbPath);

    // Appends the rows of box ip in table order. 0 when a row was read;
    // ResultNoRows when none matched or the statement cannot be prepared (the
    // list is then unchanged); ResultCannotOpen; or SQLite's code of a failed
    // step or transaction, or of a prepare that found the file locked (the
    // list is then unchanged too).
    int getList(const QString &ip, QList<OSDInfo> &list);
    // Deletes subtitle id of box ip: 0, or the failing statement's code.
    int remove(int id, const QString &ip);
    // Replaces subtitle (id, ip) with record. 0, or the code of the step that
    // failed; on failure the table is left as it was.
    int save(const OSDInfo &record);

    static constexpr const char *kTableName = "dp_output_osd";
    static constexpr const char *kKeyName = "id";

private:
    QString dbPath_;
};

// Banner table dp_output_osd_mark: the same operations and results as the
// subtitle table, over the banner record.
class MatrixOutputOsdMarkTable
{
public:
    explicit MatrixOutputOsdMarkTable(const QString &dbPath);

    // Appends the banners of box ip in table order (their ip field left
    // empty). Results as MatrixOutputOsdTable::getList.
    int getList(const QString &ip, QList<OSDMarkInfo> &list);
    // Deletes banner id of box ip: 0, or the failing statement's code.
    int remove(int id, const QString &ip);
    // Replaces banner (id, ip) with record in one transaction. 0, or the
    // code of the step that failed; a failed insert rolls the delete back,
    // so the stored banner is never lost.
    int save(const OSDMarkInfo &record);

    static constexpr const char *kTableName = "dp_output_osd_mark";
    static constexpr const char *kKeyName = "id";

private:
    QString dbPath_;
};

// Reports a failed statement on standard output in the accessors' format.
void printStatementError(const char *function, int line, const char *sql, const char *what, int code);

} // namespace SQLiteDB
