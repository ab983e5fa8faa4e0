// Build tool that creates the decoder-box database from its schema:
//   mkdatabase SCHEMA.sql FILE
// Kept apart from the picture tool so that redrawing pictures never replaces
// a database the developer has filled while trying the program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Builds the database next to its final name and renames it into place, so an
// interrupted build never leaves a half-made file behind.
int makeDatabase(const QString &schemaPath, const QString &dbPath)
{
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "mkdatabase: cannot read %s\n", qPrintable(schemaPath));
        return 1;
    }
    const QByteArray sql = schema.readAll();
    if (!QDir().mkpath(QFileInfo(dbPath).absolutePath())) {
        std::fprintf(stderr, "mkdatabase: cannot create the folder of %s\n", qPrintable(dbPath));
        return 1;
    }
    const QString tmpPath = dbPath + QStringLiteral(".tmp");
    QFile::remove(tmpPath);

    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(tmpPath).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        char *message = nullptr;
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK)
            std::fprintf(stderr, "mkdatabase: %s: %s\n", qPrintable(schemaPath), message ? message : "error");
        sqlite3_free(message);
    } else {
        std::fprintf(stderr, "mkdatabase: cannot create %s\n", qPrintable(tmpPath));
    }
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        QFile::remove(tmpPath);
        return 1;
    }
    QFile::remove(dbPath);
    if (!QFile::rename(tmpPath, dbPath)) {
        std::fprintf(stderr, "mkdatabase: cannot move %s into place\n", qPrintable(dbPath));
        QFile::remove(tmpPath);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkdatabase SCHEMA.sql FILE\n");
        return 2;
    }
    return makeDatabase(args.at(1), args.at(2));
}
