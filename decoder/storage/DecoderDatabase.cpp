#include "decoder/storage/DecoderDatabase.h"
#include "decoder/protocol/DecoderLog.h"

#include "core/AppPaths.h"
#include "core/FileRead.h"
#include "core/FileSave.h"
#include "core/StatusWarnings.h"
#include "decoder/protocol/BoxHelpers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

GlobalData *GlobalData::instance()
{
    static GlobalData *data = new GlobalData;
    return data;
}

QString GlobalData::databaseFilePath()
{
    return programPath(QStringLiteral("/Preview/database/NodeDeck.db"));
}

bool GlobalData::initDatabasePath()
{
    if (!previewDbPath_.isEmpty())
        return true;
    const QString path = databaseFilePath();
    if (!QFileInfo::exists(path)) {
        qWarning() << "dbfile is not exist " << path;
        return false;
    }
    QString why;
    if (databaseFileToOpen(path, &why).isEmpty()) {
        reportStatusWarning(why);
        return false;
    }
    // The path is kept within 255 bytes of UTF-8; a longer one cannot be
    // stored whole, and a cut path would name another file.
    if (path.toUtf8().size() > 255) {
        qWarning() << "dbfile path too long " << path;
        return false;
    }
    previewDbPath_ = path;
    return true;
}

namespace {

enum class NameKind { Missing, SingleFile, Linked, NoFile };

// What stands at a name, not followed: a link, or a file with more than one
// name (a hard link, which may stand anywhere on the same disk), is Linked.
NameKind nameKind(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? NameKind::Missing : NameKind::NoFile;
    if (S_ISLNK(st.st_mode))
        return NameKind::Linked;
    if (!S_ISREG(st.st_mode))
        return NameKind::NoFile;
    return st.st_nlink > 1 ? NameKind::Linked : NameKind::SingleFile;
}

} // namespace

QByteArray databaseFileToOpen(const QString &path, QString *why)
{
    // Like the settings files: the database must be a regular file inside
    // the program folder, not a link to a file elsewhere, which every save
    // would write.
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return QByteArray();
    };
    const auto leadsOutside = [&refuse](const QString &name) {
        return refuse(QStringLiteral("Not used: \"%1\" leads outside \"%2\"; subtitles and banners cannot be stored.")
                          .arg(QDir::toNativeSeparators(name), QDir::toNativeSeparators(programDirectory())));
    };
    const auto noFile = [&refuse](const QString &name) {
        return refuse(QStringLiteral("Not used: \"%1\" is not a regular file; subtitles and banners cannot be stored.")
                          .arg(QDir::toNativeSeparators(name)));
    };
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return refuse(QStringLiteral("Not used: \"%1\" is missing; subtitles and banners cannot be stored.").arg(shown));
    if (!staysInside(path, programDirectory()))
        return leadsOutside(path);
    if (!isReadableRegularFile(path))
        return noFile(path);
    // The file where it really is: the open below refuses a link in its
    // place, so a link swapped in after this check is not followed either.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty())
        return refuse(QStringLiteral("Not used: \"%1\" cannot be found; subtitles and banners cannot be stored.")
                          .arg(shown));
    // SQLite writes the file and its journals in place, not by replacement:
    // a second name of any of them, wherever it stands, would take every
    // write as well.
    const QString names[] = {real, real + QStringLiteral("-journal"), real + QStringLiteral("-wal"),
                             real + QStringLiteral("-shm")};
    for (const QString &name : names) {
        switch (nameKind(name)) {
        case NameKind::Linked:
            return leadsOutside(name == real ? path : name);
        case NameKind::NoFile:
            return noFile(name == real ? path : name);
        case NameKind::Missing:
        case NameKind::SingleFile:
            break;
        }
    }
    return QFile::encodeName(real);
}

namespace SQLiteDB {

namespace {

// Serialises every transaction of the process from open to close.
QMutex dbMutex;

} // namespace

void printStatementError(const char *function, int line, const char *sql, const char *what, int code)
{
    std::printf("[%s:%d error:] ", function, line);
    std::printf("SQL:%s\n", sql);
    std::printf("[%s:%d error:] ", function, line);
    std::printf("%s ret : %d, \n", what, code);
    std::fflush(stdout);
}

Transaction::Transaction(const QString &dbPath)
{
    dbMutex.lock();
    // The file is looked at anew at every open, not only at start-up: a link
    // or a FIFO put in its place while the program runs is refused like a
    // file that cannot be opened, and nothing is written.
    QByteArray name;
    if (!dbPath.isEmpty()) {
        QString why;
        name = databaseFileToOpen(dbPath, &why);
        if (name.isEmpty()) {
            qWarning() << "sqlite db refused" << why;
            if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
                reportStatusWarning(why);
            dbMutex.unlock();
            return;
        }
    }
    const int flags = dbPath.isEmpty() ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                                       : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        qWarning() << "sqlite db unlock" << rc;
        sqlite3_close(db_); // open may hand back a handle even when it fails
        db_ = nullptr;
        dbMutex.unlock();
        return;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Transaction::~Transaction()
{
    if (!db_)
        return;
    if (inTransaction_)
        rollback();
    sqlite3_close(db_);
    db_ = nullptr;
    dbMutex.unlock();
}

int Transaction::exec(const char *sql)
{
    if (!db_)
        return ResultCannotOpen;
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

int Transaction::begin()
{
    const int rc = exec("BEGIN;");
    inTransaction_ = rc == SQLITE_OK;
    if (rc != SQLITE_OK)
        printStatementError("SQLiteDB::Transaction::begin", __LINE__, "BEGIN;", "exec error", rc);
    return rc;
}

int Transaction::commit()
{
    const int rc = exec("COMMIT;");
    if (rc == SQLITE_OK) {
        inTransaction_ = false;
        return rc;
    }
    printStatementError("SQLiteDB::Transaction::commit", __LINE__, "COMMIT;", "exec error", rc);
    rollback();
    return rc;
}

void Transaction::rollback()
{
    if (db_ && !sqlite3_get_autocommit(db_))
        exec("ROLLBACK;");
    inTransaction_ = false;
}

namespace {

// A prepared statement released on every path. Its failures are reported
// on standard output under the name of the accessor that ran it.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql, const char *function) : sql_(sql), function_(function)
    {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    int prepareResult() const { return rc_; }
    bool prepared(int line = __builtin_LINE()) const
    {
        if (rc_ != SQLITE_OK)
            printStatementError(function_, line, sql_, "prepare error", rc_);
        return rc_ == SQLITE_OK;
    }
    sqlite3_stmt *get() const { return st_; }
    void bind(int i, int v) { sqlite3_bind_int(st_, i, v); }
    // A record's text field: read up to its NUL, never past its size.
    template <size_t N>
    void bind(int i, const char (&field)[N])
    {
        sqlite3_bind_text(st_, i, field, int(strnlen(field, N)), SQLITE_TRANSIENT);
    }
    void bind(int i, const QByteArray &text) { sqlite3_bind_text(st_, i, text.constData(), text.size(), SQLITE_TRANSIENT); }
    // SQLITE_DONE becomes 0; any other outcome is reported and returned.
    int run(int line = __builtin_LINE())
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_DONE)
            return SQLITE_OK;
        printStatementError(function_, line, sql_, "step error", rc);
        return rc;
    }

private:
    const char *sql_;
    const char *function_;
    sqlite3_stmt *st_ = nullptr;
    int rc_ = SQLITE_OK;
};

void readText(sqlite3_stmt *st, int column, char *field, int size)
{
    const unsigned char *text = sqlite3_column_text(st, column);
    const int bytes = sqlite3_column_bytes(st, column);
    boundedCopy(field, size, text ? QByteArray(reinterpret_cast<const char *>(text), bytes) : QByteArray());
}

constexpr const char *kSelectOsd =
    "SELECT id, content, x, y, font_size, font_id, color, bg_color, action, direction, status, speed, "
    "width, height, opacity, bold, ip, h_align, v_align FROM dp_output_osd WHERE ip = ?1;";
constexpr const char *kDeleteOsd = "DELETE FROM dp_output_osd WHERE id = ?1 AND ip = ?2;";
constexpr const char *kInsertOsd =
    "INSERT INTO dp_output_osd (id, content, x, y, font_size, font_id, color, bg_color, action, direction, "
    "status, speed, width, height, ip, opacity, bold, h_align, v_align) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19);";

// Runs a writing statement inside its own transaction: begin, the statement,
// commit; a failure anywhere rolls back and returns that step's code.
template <typename Body>
int inTransaction(const QString &dbPath, Body body)
{
    Transaction t(dbPath);
    if (!t.isOpen())
        return ResultCannotOpen;
    int rc = t.begin();
    if (rc != SQLITE_OK)
        return rc;
    rc = body(t.handle());
    if (rc != SQLITE_OK) {
        t.rollback();
        return rc;
    }
    return t.commit();
}

// The columns subtitles and banners share, first in every select: id,
// content, x, y, font_size, font_id, color, bg_color, action, direction,
// status, speed, width, height, opacity.
template <typename Record>
void readSharedColumns(sqlite3_stmt *s, Record &r)
{
    r.id = sqlite3_column_int(s, 0);
    readText(s, 1, r.content, sizeof r.content);
    r.x = sqlite3_column_int(s, 2);
    r.y = sqlite3_column_int(s, 3);
    r.font_size = sqlite3_column_int(s, 4);
    r.font_id = sqlite3_column_int(s, 5);
    readText(s, 6, r.color, sizeof r.color);
    readText(s, 7, r.bg_color, sizeof r.bg_color);
    r.action = sqlite3_column_int(s, 8);
    r.direction = sqlite3_column_int(s, 9);
    r.status = sqlite3_column_int(s, 10);
    r.speed = sqlite3_column_int(s, 11);
    r.width = sqlite3_column_int(s, 12);
    r.height = sqlite3_column_int(s, 13);
    r.opacity = sqlite3_column_int(s, 14);
}

// The same columns as the first parameters of every insert, with ip in
// place 15 and opacity in 16.
template <typename Record>
void bindSharedColumns(Statement &ins, const Record &r)
{
    ins.bind(1, r.id);
    ins.bind(2, r.content);
    ins.bind(3, r.x);
    ins.bind(4, r.y);
    ins.bind(5, r.font_size);
    ins.bind(6, r.font_id);
    ins.bind(7, r.color);
    ins.bind(8, r.bg_color);
    ins.bind(9, r.action);
    ins.bind(10, r.direction);
    ins.bind(11, r.status);
    ins.bind(12, r.speed);
    ins.bind(13, r.width);
    ins.bind(14, r.height);
    ins.bind(15, r.ip);
    ins.bind(16, r.opacity);
}

// Reads the rows of one box inside a transaction and appends them to list
// only when the whole read succeeded.
template <typename Record, typename ReadRow>
int listRows(const QString &dbPath, const char *sql, const char *function, const QString &ip, QList<Record> &list,
             ReadRow readRow)
{
    QList<Record> rows;
    const int rc = inTransaction(dbPath, [&](sqlite3 *db) {
        Statement st(db, sql, function);
        if (!st.prepared()) {
            // A file locked by another writer is not an empty list.
            const int primary = st.prepareResult() & 0xff;
            return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? st.prepareResult() : int(ResultNoRows);
        }
        st.bind(1, ip.toUtf8());
        int step;
        while ((step = sqlite3_step(st.get())) == SQLITE_ROW)
            rows.append(readRow(st.get()));
        if (step != SQLITE_DONE) {
            printStatementError(function, __LINE__, sql, "step error", step);
            rows.clear();
            return step;
        }
        return rows.isEmpty() ? int(ResultNoRows) : int(SQLITE_OK);
    });
    if (rc == SQLITE_OK)
        list.append(rows);
    return rc;
}

// Deletes row (id, ip) of a table inside a transaction.
int removeRow(const QString &dbPath, const char *sql, const char *function, int id, const QString &ip)
{
    return inTransaction(dbPath, [&](sqlite3 *db) {
        Statement st(db, sql, function);
        if (!st.prepared())
            return st.prepareResult();
        st.bind(1, id);
        st.bind(2, ip.toUtf8());
        return st.run();
    });
}

// Replaces row (id, ip): the delete and the insert in one transaction, so
// the old row goes only when the new one is in. bindRow binds the insert's
// parameters.
template <typename Record, typename BindRow>
int replaceRow(const QString &dbPath, const char *deleteSql, const char *insertSql, const char *function,
               const Record &r, BindRow bindRow)
{
    return inTransaction(dbPath, [&](sqlite3 *db) {
        Statement del(db, deleteSql, function);
        if (!del.prepared())
            return del.prepareResult();
        del.bind(1, r.id);
        del.bind(2, r.ip);
        int rc = del.run();
        if (rc != SQLITE_OK)
            return rc;
        Statement ins(db, insertSql, function);
        if (!ins.prepared())
            return ins.prepareResult();
        bindRow(ins);
        rc = ins.run();
        if (rc != SQLITE_OK) {
            qCDebug(lcBoxStorage) << "exec insert fail";
            return rc;
        }
        qCDebug(lcBoxStorage) << "exec insert success";
        return int(SQLITE_OK);
    });
}

constexpr const char *kSelectMark =
    "SELECT id, content, x, y, font_size, font_id, color, bg_color, action, direction, status, speed, "
    "width, height, opacity, time_offset, week, h_align, v_align FROM dp_output_osd_mark WHERE ip = ?1;";
constexpr const char *kDeleteMark = "DELETE FROM dp_output_osd_mark WHERE id = ?1 AND ip = ?2;";
constexpr const char *kInsertMark =
    "INSERT INTO dp_output_osd_mark (id, content, x, y, font_size, font_id, color, bg_color, action, direction, "
    "status, speed, width, height, ip, opacity, time_offset, week, h_align, v_align) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20);";

} // namespace

MatrixOutputOsdTable::MatrixOutputOsdTable(const QString &dbPath) : dbPath_(dbPath) {}

int MatrixOutputOsdTable::getList(const QString &ip, QList<OSDInfo> &list)
{
    return listRows<OSDInfo>(dbPath_, kSelectOsd, "SQLiteDB::MatrixOutputOsdTable::getList", ip, list,
                             [](sqlite3_stmt *s) {
                                 OSDInfo r = emptyOsdInfo();
                                 readSharedColumns(s, r);
                                 r.bold = sqlite3_column_int(s, 15);
                                 readText(s, 16, r.ip, sizeof r.ip);
                                 r.h_align = sqlite3_column_int(s, 17);
                                 r.v_align = sqlite3_column_int(s, 18);
                                 return r;
                             });
}

int MatrixOutputOsdTable::remove(int id, const QString &ip)
{
    return removeRow(dbPath_, kDeleteOsd, "SQLiteDB::MatrixOutputOsdTable::remove", id, ip);
}

int MatrixOutputOsdTable::save(const OSDInfo &r)
{
    return replaceRow(dbPath_, kDeleteOsd, kInsertOsd, "SQLiteDB::MatrixOutputOsdTable::save", r,
                      [&r](Statement &ins) {
                          bindSharedColumns(ins, r);
                          ins.bind(17, r.bold);
                          ins.bind(18, r.h_align);
                          ins.bind(19, r.v_align);
                      });
}

MatrixOutputOsdMarkTable::MatrixOutputOsdMarkTable(const QString &dbPath) : dbPath_(dbPath) {}

int MatrixOutputOsdMarkTable::getList(const QString &ip, QList<OSDMarkInfo> &list)
{
    return listRows<OSDMarkInfo>(dbPath_, kSelectMark, "SQLiteDB::MatrixOutputOsdMarkTable::getList", ip, list,
                                 [](sqlite3_stmt *s) {
                                     OSDMarkInfo r = emptyOsdMarkInfo();
                                     readSharedColumns(s, r);
                                     r.time_offset = sqlite3_column_int(s, 15);
                                     r.week = sqlite3_column_int(s, 16);
                                     r.h_align = sqlite3_column_int(s, 17);
                                     r.v_align = sqlite3_column_int(s, 18);
                                     return r;
                                 });
}

int MatrixOutputOsdMarkTable::remove(int id, const QString &ip)
{
    return removeRow(dbPath_, kDeleteMark, "SQLiteDB::MatrixOutputOsdMarkTable::remove", id, ip);
}

int MatrixOutputOsdMarkTable::save(const OSDMarkInfo &r)
{
    return replaceRow(dbPath_, kDeleteMark, kInsertMark, "SQLiteDB::MatrixOutputOsdMarkTable::save", r,
                      [&r](Statement &ins) {
                          bindSharedColumns(ins, r);
                          ins.bind(17, r.time_offset);
                          ins.bind(18, r.week);
                          ins.bind(19, r.h_align);
                          ins.bind(20, r.v_align);
                      });
}

} // namespace SQLiteDB
