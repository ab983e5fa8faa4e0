// The decoder-box database on a real SQLite file made from the program's own
// schema by the build, and the small helpers the box editors share.
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/ui/EditorForm.h"
#include "decoder/storage/DecoderDatabase.h"

#include "core/StatusWarnings.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

OSDInfo record(int id, const char *ip, const QByteArray &content = "Hello")
{
    OSDInfo r = emptyOsdInfo();
    r.id = id;
    r.x = 10;
    r.y = 880;
    r.font_size = 48;
    r.width = 1920;
    r.height = 200;
    r.font_id = 1;
    r.opacity = 1;
    r.direction = 1;
    r.speed = 3;
    r.h_align = 4;
    r.v_align = 64;
    r.bold = 1;
    boundedCopy(r.content, sizeof r.content, content);
    boundedCopy(r.color, sizeof r.color, "#ffffff");
    boundedCopy(r.bg_color, sizeof r.bg_color, "#0000ff");
    boundedCopy(r.ip, sizeof r.ip, ip);
    return r;
}

bool sameRecord(const OSDInfo &a, const OSDInfo &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A second connection to the file, as another program would hold it.
struct OtherConnection
{
    sqlite3 *db = nullptr;
    explicit OtherConnection(const QString &path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~OtherConnection() { sqlite3_close(db); }
    int exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    int count()
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM dp_output_osd;", -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    }
};

} // namespace

class tst_DecoderDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void roundTripKeepsEveryField();
    void listOfUnknownBoxIsNoRowsAndUntouched();
    void saveReplacesPerBox();
    void removeReturnsStatementResult();
    void longTextsAreCutAtCharacterBoundary();
    void addressAndTextNeverChangeTheStatement();
    void missingFileIsRefusedNotCreated();
    void emptyPathFailsEveryStatement();
    void lockedFileTimesOutAndKeepsRows();
    void failedInsertKeepsOldRow();
    void transactionsFromManyThreadsAreSerialised();
    void databaseThatIsNoFileHereIsRefused_data();
    void databaseThatIsNoFileHereIsRefused();
    void databasePathIsFoundOnce();
    void fileSwappedWhileRunningIsRefusedAtEveryOpen_data();
    void fileSwappedWhileRunningIsRefusedAtEveryOpen();
    void colorToHexTable_data();
    void colorToHexTable();
    void ipv4Table_data();
    void ipv4Table();
    void comboByData();
    void directoriesAreMadeInOrder();
    void utf8PrefixTable_data();
    void utf8PrefixTable();

private:
    QTemporaryDir dir_;
    QString db_;
};

void tst_DecoderDatabase::init()
{
    QVERIFY(dir_.isValid());
    // The database file lies in the program folder, as it must.
    qputenv("MATRIX_CONSOLE_HOME", dir_.path().toUtf8());
    db_ = dir_.filePath(QStringLiteral("NodeDeck.db"));
    QFile::remove(db_);
    QFile::remove(db_ + QStringLiteral("-journal"));
    QVERIFY(QFile::copy(QStringLiteral(MC_BIN_DIR "/Preview/database/NodeDeck.db"), db_));
    QFile(db_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void tst_DecoderDatabase::roundTripKeepsEveryField()
{
    SQLiteDB::MatrixOutputOsdTable table(db_);
    const OSDInfo r = record(3, "192.168.1.10", "Welcome \xe6\xac\xa2\xe8\xbf\x8e 'quoted' \"text\"");
    QCOMPARE(table.save(r), 0);
    QList<OSDInfo> list;
    QCOMPARE(table.getList("192.168.1.10", list), 0);
    QCOMPARE(list.size(), 1);
    QVERIFY(sameRecord(list.at(0), r));
}

void tst_DecoderDatabase::listOfUnknownBoxIsNoRowsAndUntouched()
{
    SQLiteDB::MatrixOutputOsdTable table(db_);
    QList<OSDInfo> list{record(1, "10.0.0.1")};
    QCOMPARE(table.getList("192.168.1.99", list), 8);
    QCOMPARE(list.size(), 1);
}

void tst_DecoderDatabase::saveReplacesPerBox()
{
    SQLiteDB::MatrixOutputOsdTable table(db_);
    QCOMPARE(table.save(record(1, "192.168.1.10", "first")), 0);
    QCOMPARE(table.save(record(1, "192.168.1.10", "second")), 0);
    QCOMPARE(table.save(record(1, "192.168.1.11", "other box")), 0);
    QList<OSDInfo> a, b;
    QCOMPARE(table.getList("192.168.1.10", a), 0);
    QCOMPARE(a.size(), 1);
    QCOMPARE(QByteArray(a.at(0).content), QByteArray("second"));
    QCOMPARE(table.remove(1, "192.168.1.10"), 0);
    a.clear();
    QCOMPARE(table.getList("192.168.1.10", a), 8);
    QCOMPARE(table.getList("192.168.1.11", b), 0);
    QCOMPARE(b.size(), 1);
    QCOMPARE(QByteArray(b.at(0).content), QByteArray("other box"));
}

void tst_DecoderDatabase::removeReturnsStatementResult()
{
    SQLiteDB::MatrixOutputOsdTable table(db_);
    QCOMPARE(table.remove(42, "192.168.1.10"), 0); // nothing to delete is no failure
    OtherConnection other(db_);
    QCOMPARE(other.exec("DROP TABLE dp_output_osd;"), SQLITE_OK);
    QVERIFY(table.remove(1, "192.168.1.10") != 0); // the statement's own failure
}

void tst_DecoderDatabase::longTextsAreCutAtCharacterBoundary()
{
    OtherConnection other(db_);
    const QByteArray ascii(300, 'a');
    QByteArray wide;
    for (int i = 0; i < 200; ++i)
        wide += "\xc3\xa9"; // two bytes each: byte 255 would split one
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(other.db, "INSERT INTO dp_output_osd (id, content, color, bg_color, ip) VALUES (?1, ?2, ?3, ?3, '10.0.0.1');",
                       -1, &st, nullptr);
    for (int id : {1, 2}) {
        const QByteArray &text = id == 1 ? ascii : wide;
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_text(st, 2, text.constData(), text.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, "#ffffff-and-more", -1, SQLITE_STATIC);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);

    QList<OSDInfo> list;
    QCOMPARE(SQLiteDB::MatrixOutputOsdTable(db_).getList("10.0.0.1", list), 0);
    QCOMPARE(list.size(), 2);
    QCOMPARE(QByteArray(list.at(0).content), ascii.left(255));
    QCOMPARE(QByteArray(list.at(0).color), QByteArray("#ffffff-and"));
    QCOMPARE(QByteArray(list.at(1).content), wide.left(254));
    QVERIFY(QString::fromUtf8(list.at(1).content).toUtf8() == wide.left(254));
}

void tst_DecoderDatabase::addressAndTextNeverChangeTheStatement()
{
    SQLiteDB::MatrixOutputOsdTable table(db_);
    QCOMPARE(table.save(record(1, "10.0.0.1")), 0);
    QCOMPARE(table.save(record(2, "10.0.0.2', 'x'); DROP TABLE dp_output_osd; --")), 0);
    QList<OSDInfo> list;
    QCOMPARE(table.getList("x' OR '1'='1", list), 8);
    QCOMPARE(table.remove(1, "10.0.0.1' OR '1'='1"), 0);
    QCOMPARE(table.getList("10.0.0.1", list), 0);
    QCOMPARE(list.size(), 1);
}

void tst_DecoderDatabase::missingFileIsRefusedNotCreated()
{
    const QString missing = dir_.filePath(QStringLiteral("absent/NodeDeck.db"));
    SQLiteDB::MatrixOutputOsdTable table(missing);
    QList<OSDInfo> list;
    QCOMPARE(table.getList("10.0.0.1", list), 1);
    QCOMPARE(table.save(record(1, "10.0.0.1")), 1);
    QCOMPARE(table.remove(1, "10.0.0.1"), 1);
    QVERIFY(!QFile::exists(missing));
    // The lock is released after a failed open: the next transaction runs.
    QCOMPARE(SQLiteDB::MatrixOutputOsdTable(db_).save(record(1, "10.0.0.1")), 0);
}

void tst_DecoderDatabase::emptyPathFailsEveryStatement()
{
    SQLiteDB::MatrixOutputOsdTable table{QString()};
    QList<OSDInfo> list;
    QCOMPARE(table.getList("10.0.0.1", list), 8);
    QVERIFY(table.save(record(1, "10.0.0.1")) != 0);
    QVERIFY(list.isEmpty());
}

void tst_DecoderDatabase::lockedFileTimesOutAndKeepsRows()
{
    SQLiteDB::MatrixOutputOsdTable table(db_);
    QCOMPARE(table.save(record(1, "10.0.0.1", "kept")), 0);
    OtherConnection other(db_);
    QCOMPARE(other.exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
    QList<OSDInfo> list;
    QCOMPARE(table.getList("10.0.0.1", list), int(SQLITE_BUSY));
    QVERIFY(list.isEmpty());
    QCOMPARE(table.save(record(1, "10.0.0.1", "lost")), int(SQLITE_BUSY));
    QCOMPARE(table.remove(1, "10.0.0.1"), int(SQLITE_BUSY));
    QCOMPARE(other.exec("COMMIT;"), SQLITE_OK);
    QCOMPARE(table.getList("10.0.0.1", list), 0);
    QCOMPARE(list.size(), 1);
    QCOMPARE(QByteArray(list.at(0).content), QByteArray("kept"));
}

void tst_DecoderDatabase::failedInsertKeepsOldRow()
{
    SQLiteDB::MatrixOutputOsdTable table(db_);
    QCOMPARE(table.save(record(5, "10.0.0.1", "old")), 0);
    OtherConnection other(db_);
    QCOMPARE(other.exec("CREATE TRIGGER refuse BEFORE INSERT ON dp_output_osd WHEN NEW.content = 'refused' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
             SQLITE_OK);
    QCOMPARE(table.save(record(5, "10.0.0.1", "refused")), int(SQLITE_CONSTRAINT));
    QList<OSDInfo> list;
    QCOMPARE(table.getList("10.0.0.1", list), 0);
    QCOMPARE(list.size(), 1);
    QCOMPARE(QByteArray(list.at(0).content), QByteArray("old"));
    QCOMPARE(other.count(), 1);
}

void tst_DecoderDatabase::transactionsFromManyThreadsAreSerialised()
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            SQLiteDB::MatrixOutputOsdTable table(db_);
            for (int i = 0; i < 25; ++i)
                if (table.save(record(t * 100 + i, "10.0.0.7")) != 0)
                    ++failures;
        });
    }
    for (auto &th : threads)
        th.join();
    QCOMPARE(failures.load(), 0);
    QList<OSDInfo> list;
    QCOMPARE(SQLiteDB::MatrixOutputOsdTable(db_).getList("10.0.0.7", list), 0);
    QCOMPARE(list.size(), 100);
}

// Like the settings files: a link that leads out of the program folder, or
// a name that is no regular file, is not used, and the status log says so.
void tst_DecoderDatabase::databaseThatIsNoFileHereIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file outside") << "outside";
    QTest::newRow("hard link to a file outside") << "hard link";
    QTest::newRow("FIFO") << "fifo";
}

void tst_DecoderDatabase::databaseThatIsNoFileHereIsRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir home, outside;
    qputenv("MATRIX_CONSOLE_HOME", home.path().toUtf8());
    const QString path = GlobalData::databaseFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QString victim = outside.filePath("NodeDeck.db");
    if (kind == "outside") {
        QVERIFY(QFile::copy(db_, victim));
        QVERIFY(QFile::link(victim, path));
    } else if (kind == "hard link") {
        QVERIFY(QFile::copy(db_, victim));
        QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()), 0);
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    takeStatusWarnings();
    GlobalData *g = GlobalData::instance();
    QVERIFY(!g->initDatabasePath());
    QVERIFY(g->previewDbPath().isEmpty());
    const QStringList warnings = takeStatusWarnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).contains("NodeDeck.db"), qPrintable(warnings.at(0)));
    // A second name of the file is refused like a link.
    if (kind != "fifo")
        QVERIFY2(warnings.at(0).contains("\" leads outside \""), qPrintable(warnings.at(0)));
    qunsetenv("MATRIX_CONSOLE_HOME");
}

void tst_DecoderDatabase::databasePathIsFoundOnce()
{
    QTemporaryDir home;
    qputenv("MATRIX_CONSOLE_HOME", home.path().toUtf8());
    GlobalData *g = GlobalData::instance();
    QVERIFY(!g->initDatabasePath());
    QVERIFY(g->previewDbPath().isEmpty());
    const QString path = home.path() + QStringLiteral("/Preview/database/NodeDeck.db");
    QCOMPARE(GlobalData::databaseFilePath(), path);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(QFile::copy(db_, path));
    QVERIFY(g->initDatabasePath());
    QCOMPARE(g->previewDbPath(), path);
    qputenv("MATRIX_CONSOLE_HOME", QByteArray("/nonexistent"));
    QVERIFY(g->initDatabasePath()); // fixed for the rest of the run
    QCOMPARE(g->previewDbPath(), path);
    qunsetenv("MATRIX_CONSOLE_HOME");
}

// The path was fine when the program started; what stands there is looked
// at again at every open. A link out of the program folder or a FIFO is
// refused like a file that cannot be opened, nothing is written where it
// leads, and the status log says why. A link that stays inside is used.
void tst_DecoderDatabase::fileSwappedWhileRunningIsRefusedAtEveryOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("used");
    QTest::newRow("link to a file outside") << "outside" << false;
    QTest::newRow("hard link to a file outside") << "hard link" << false;
    QTest::newRow("journal hard-linked outside") << "journal" << false;
    QTest::newRow("link to a folder outside") << "outside folder" << false;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("link to a file inside") << "inside" << true;
}

void tst_DecoderDatabase::fileSwappedWhileRunningIsRefusedAtEveryOpen()
{
    QFETCH(QString, kind);
    QFETCH(bool, used);
    QTemporaryDir outside;
    SQLiteDB::MatrixOutputOsdTable table(db_);
    QCOMPARE(table.save(record(1, "10.0.0.1", "before")), 0);

    QString victim = outside.filePath("NodeDeck.db");
    QVERIFY(QFile::copy(db_, victim));
    QVERIFY(QFile::remove(db_));
    if (kind == "outside") {
        QVERIFY(QFile::link(victim, db_));
    } else if (kind == "hard link") {
        QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(db_).constData()), 0);
    } else if (kind == "journal") {
        // The file is back as it was; its journal is a second name of an
        // empty file outside.
        QVERIFY(QFile::copy(victim, db_));
        QVERIFY(QFile::remove(victim));
        QFile empty(victim);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(db_ + "-journal").constData()), 0);
    } else if (kind == "outside folder") {
        // The file's own name is a real file, but its folder leads out.
        QVERIFY(QFile::link(outside.path(), dir_.filePath("linked")));
        victim = dir_.filePath("linked/NodeDeck.db");
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(db_).constData(), 0600), 0);
    } else {
        victim = dir_.filePath("kept/NodeDeck.db");
        QVERIFY(QDir().mkpath(dir_.filePath("kept")));
        QVERIFY(QFile::copy(outside.filePath("NodeDeck.db"), victim));
        QVERIFY(QFile::link(victim, db_));
    }
    const QString path = kind == "outside folder" ? victim : db_;
    QFile f(victim);
    const QByteArray before = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();

    takeStatusWarnings();
    SQLiteDB::MatrixOutputOsdTable swapped(path);
    QList<OSDInfo> list;
    QCOMPARE(swapped.save(record(2, "10.0.0.1", "after")), used ? 0 : 1);
    QCOMPARE(swapped.getList("10.0.0.1", list), used ? 0 : 1);
    QCOMPARE(list.size(), used ? 2 : 0);
    QCOMPARE(swapped.remove(1, "10.0.0.1"), used ? 0 : 1);
    const QStringList warnings = takeStatusWarnings();
    if (used) {
        QVERIFY(warnings.isEmpty());
        return;
    }
    QCOMPARE(warnings.size(), 3); // one line a refused open
    QVERIFY2(warnings.at(0).contains("NodeDeck.db"), qPrintable(warnings.at(0)));
    if (kind != "fifo") {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!QFile::exists(victim + "-journal"));
    }
}

void tst_DecoderDatabase::colorToHexTable_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QString>("text");
    QTest::newRow("no alpha") << QColor(255, 0, 128) << false << "#ff0080";
    QTest::newRow("alpha first") << QColor(255, 0, 128, 255) << true << "#ffff0080";
    QTest::newRow("zero padded") << QColor(0, 15, 1, 2) << true << "#02000f01";
    QTest::newRow("white") << QColor(Qt::white) << false << "#ffffff";
}

void tst_DecoderDatabase::colorToHexTable()
{
    QFETCH(QColor, colour);
    QFETCH(bool, alpha);
    QFETCH(QString, text);
    QCOMPARE(colorToHex(colour, alpha), text);
}

void tst_DecoderDatabase::ipv4Table_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("box") << "192.168.1.10" << true;
    QTest::newRow("ten") << "10.0.0.1" << true;
    QTest::newRow("top") << "255.255.255.255" << true;
    QTest::newRow("first zero") << "0.1.2.3" << false;
    QTest::newRow("leading zero") << "192.168.01.1" << false;
    QTest::newRow("three parts") << "192.168.1" << false;
    QTest::newRow("256") << "192.168.1.256" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("trailing dot") << "1.2.3.4." << false;
    QTest::newRow("space") << "1.2.3.4 " << false;
    QTest::newRow("sign") << "1.2.+3.4" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("name") << "box.local" << false;
    QTest::newRow("long number") << "1.2.3.0004" << false;
}

void tst_DecoderDatabase::ipv4Table()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidIPv4(text), valid);
}

void tst_DecoderDatabase::comboByData()
{
    QComboBox combo;
    combo.addItem("left", 1);
    combo.addItem("centre", 2);
    combo.addItem("right", 4);
    combo.addItem("right again", 4);
    setComboByData(&combo, 4);
    QCOMPARE(combo.currentIndex(), 2);
    setComboByData(&combo, 3);
    QCOMPARE(combo.currentIndex(), 0);
    setComboByData(nullptr, 1); // no combo: nothing happens
}

void tst_DecoderDatabase::directoriesAreMadeInOrder()
{
    const QString deep = dir_.filePath(QStringLiteral("a/b/c"));
    QVERIFY(generateDirectorys(deep));
    QVERIFY(QDir(deep).exists());
    QVERIFY(generateDirectorys(deep)); // existing: nothing to do
    const QString blocked = dir_.filePath(QStringLiteral("file"));
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!generateDirectorys(blocked + QStringLiteral("/sub")));
}

void tst_DecoderDatabase::utf8PrefixTable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("fits") << QByteArray("abc") << 3 << QByteArray("abc");
    QTest::newRow("ascii cut") << QByteArray("abcd") << 3 << QByteArray("abc");
    QTest::newRow("two-byte straddles") << QByteArray("a\xc3\xa9") << 2 << QByteArray("a");
    QTest::newRow("three-byte straddles") << QByteArray("ab\xe6\xac\xa2") << 4 << QByteArray("ab");
    QTest::newRow("four-byte whole") << QByteArray("\xf0\x9f\x98\x80z") << 4 << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("zero") << QByteArray("abc") << 0 << QByteArray();
}

void tst_DecoderDatabase::utf8PrefixTable()
{
    QFETCH(QByteArray, text);
    QFETCH(int, max);
    QFETCH(QByteArray, kept);
    QCOMPARE(utf8Prefix(text, max), kept);
    char field[4];
    boundedCopy(field, sizeof field, text);
    QCOMPARE(field[3], '\0');
    QCOMPARE(QByteArray(field), utf8Prefix(text, 3));
}

QTEST_MAIN(tst_DecoderDatabase)
#include "tst_decoder_database.moc"
