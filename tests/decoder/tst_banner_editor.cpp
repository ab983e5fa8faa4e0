// Banners: the table dp_output_osd_mark in a real database file, the box
// messages byte for byte, and the banner editor against a recorder of the
// box's JSON port.
//
// The box listens on a loopback address of its own (127.22.x.y, port 6004),
// so parallel tests never meet.
#include "decoder/protocol/BannerMessages.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/OsdMessages.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/WallTableLogoDlg.h"
#include "decoder/ui/WallTableLogoWidget.h"

#include "core/UiTexts.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SpoiledDatabase.h"
#include "tests/support/Utf8TestMain.h"

#include "SimJsonRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

#include <unistd.h>

using simdecoder::SimJsonRecorder;

namespace {

// Spreads the process number over the last two parts of the address. Process 1000 gives 1000 >> 6
// = 15 and (1000 & 63) * 4 + 1 = 161 for n = 0. The factor 4 leaves room for n up to 2 without
// touching the next process's range, and the largest value is 63 * 4 + 1 + 2 = 255.
QString boxAddress(int n)
{
    const int pid = int(::getpid());
    return QStringLiteral("127.22.%1.%2").arg((pid >> 6) & 0xff).arg((pid & 0x3f) * 4 + 1 + n); // n 0..2
}

// A valid banner to start from; tests change single fields afterwards. Fields not set here keep
// what emptyOsdMarkInfo gives them. The alignments 2 and 32 are separate bits that the box message
// adds up to 34.
OSDMarkInfo banner(int id, const QString &ip, const QByteArray &content = "text")
{
    OSDMarkInfo r = emptyOsdMarkInfo();
    r.id = id;
    r.x = 10;
    r.y = 20;
    r.width = 400;
    r.height = 100;
    r.font_size = 48;
    r.h_align = 2;
    r.v_align = 32;
    boundedCopy(r.content, sizeof r.content, content);
    boundedCopy(r.color, sizeof r.color, "#ffffff");
    boundedCopy(r.bg_color, sizeof r.bg_color, "#0000ff");
    boundedCopy(r.ip, sizeof r.ip, ip.toUtf8());
    return r;
}

QByteArray bytes(const QJsonObject &o) { return osdmsg::encode(o); }

} // namespace

// Each test gets a fresh copy of the database, a new dialog pointed at the test's box address and
// a new driver that answers message boxes. The recorder standing in for the box listens for the
// whole run and is only emptied between tests. Most tests fill the form, press a button and then
// compare the stored rows, the message boxes and the recorded datagrams.
class tst_BannerEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableRoundTrip();
    void boxesKeepTheirOwnBanners();
    void failedInsertKeepsTheStoredBanner();
    void contentIsCutAt2559Bytes();
    void messages_data();
    void messages();
    void bannerCheck_data();
    void bannerCheck();

    void pointingShowsTheBoxsBanners();
    void addStoresTheForm();
    void unstorableBannerIsReportedAndKept_data();
    void unstorableBannerIsReportedAndKept();
    void idChecks();
    void updateOfUnknownNumberIsRefused();
    void rowClickLoadsOrKeeps();
    void unknownZoneAndAlignmentSelectFirstItem();
    void applySendsTheStoredBanner();
    void deleteRemovesAndTellsTheBox();
    void clearAndNoCurrentRow();
    void colours();
    void zoneItems();
    void languageTexts();

private:
    // Finds a child of the dialog by object name and type. An unknown name or a wrong type gives
    // null, which the callers use without a check, so renaming a widget in the dialog means
    // changing the names here too.
    template <typename T>
    T *w(const char *name) { return dlg_->findChild<T *>(QString::fromLatin1(name)); }
    // Fills only the number and the text; the other form fields keep what they held before.
    void type(int id, const QString &text);
    void click(const char *button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }
    // Reads the rows from the database file itself, not from the editor's table, so it shows what
    // was really saved.
    QList<OSDMarkInfo> stored(const QString &ip);

    QTemporaryDir home_;
    QString db_;
    QString ip_;
    SimJsonRecorder json_;
    WallTableLogoDlg *dlg_ = nullptr;
    MessageBoxDriver *boxes_ = nullptr;
};

void tst_BannerEditor::initTestCase()
{
    QVERIFY(home_.isValid());
    // The database file lies in the program folder, as it must.
    qputenv("MATRIX_CONSOLE_HOME", home_.path().toUtf8());
    ip_ = boxAddress(0);
    // The port is bound once, before any dialog exists, so no message sent by a test can arrive
    // too early.
    QVERIFY(json_.listen(QHostAddress(ip_), 6004));
}

void tst_BannerEditor::init()
{
    db_ = home_.path() + "/NodeDeck.db";
    // QFile::copy does not overwrite, so the previous test's database has to go first.
    QFile::remove(db_);
    QVERIFY(QFile::copy(QStringLiteral(MC_BIN_DIR "/Preview/database/NodeDeck.db"), db_));
    // The copy takes over the permissions of its source, which may be read-only, while the tests
    // need to write.
    QFile(db_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Datagrams recorded in an earlier test would spoil the counts of this one.
    json_.clear();
    // The driver exists before the dialog, so it is ready for a message box from the first moment
    // on, and cleanup removes the two in the opposite order.
    boxes_ = new MessageBoxDriver;
    dlg_ = new WallTableLogoDlg(db_);
    dlg_->setDialogTarget(0, 0, ip_);
    dlg_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg_));
}

void tst_BannerEditor::cleanup()
{
    delete dlg_;
    // Back to null, so that deleting again without a new dialog does nothing.
    dlg_ = nullptr;
    delete boxes_;
    boxes_ = nullptr;
}

void tst_BannerEditor::type(int id, const QString &text)
{
    w<QLineEdit>("idLineEdit")->setText(QString::number(id));
    w<QTextEdit>("textEdit")->setPlainText(text);
}

QList<OSDMarkInfo> tst_BannerEditor::stored(const QString &ip)
{
    QList<OSDMarkInfo> rows;
    // The result code is dropped: a failed read looks like a box without banners, and a test that
    // takes the first row must know there is one.
    SQLiteDB::MatrixOutputOsdMarkTable(db_).getList(ip, rows);
    return rows;
}

// ---- the table ----

void tst_BannerEditor::tableRoundTrip()
{
    SQLiteDB::MatrixOutputOsdMarkTable table(db_);
    QList<OSDMarkInfo> rows;
    // The code 8 means that no row was found for this address; 0 means that rows were delivered.
    QCOMPARE(table.getList(ip_, rows), 8);
    QVERIFY(rows.isEmpty());

    // Most of the fields that banner() leaves alone get values of their own here, so a swapped or
    // forgotten column shows up. The negative offset checks that the sign survives.
    OSDMarkInfo r = banner(4, ip_, QByteArrayLiteral("Y-m-d H:M:S"));
    r.action = 1;
    r.direction = 1;
    r.font_id = 2;
    r.opacity = 1;
    r.speed = 3;
    r.status = 5;
    r.time_offset = -35;
    r.week = 1;
    r.h_align = 4;
    r.v_align = 64;
    QCOMPARE(table.save(r), 0);
    QCOMPARE(table.getList(ip_, rows), 0);
    QCOMPARE(rows.size(), 1);
    // This refers into the list, so it may only be read until the list is cleared below.
    const OSDMarkInfo &g = rows.at(0);
    QCOMPARE(g.id, 4);
    QCOMPARE(QByteArray(g.content), QByteArray("Y-m-d H:M:S"));
    QCOMPARE(g.x, 10);
    QCOMPARE(g.y, 20);
    QCOMPARE(g.width, 400);
    QCOMPARE(g.height, 100);
    QCOMPARE(g.font_size, 48);
    QCOMPARE(g.font_id, 2);
    QCOMPARE(g.action, 1);
    QCOMPARE(g.direction, 1);
    QCOMPARE(g.opacity, 1);
    QCOMPARE(g.speed, 3);
    QCOMPARE(g.status, 5);
    QCOMPARE(g.time_offset, -35);
    QCOMPARE(g.week, 1);
    QCOMPARE(g.h_align, 4);
    QCOMPARE(g.v_align, 64);
    QCOMPARE(QByteArray(g.color), QByteArray("#ffffff"));
    QCOMPARE(QByteArray(g.bg_color), QByteArray("#0000ff"));
    QCOMPARE(g.ip[0], '\0'); // not read back

    // Saving the same number replaces the row.
    QCOMPARE(table.save(banner(4, ip_, "again")), 0);
    // Emptied before reading again, so the count below holds only what this read delivered.
    rows.clear();
    QCOMPARE(table.getList(ip_, rows), 0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(QByteArray(rows.at(0).content), QByteArray("again"));

    QCOMPARE(table.remove(4, ip_), 0);
    rows.clear();
    // With the only banner removed the answer is again 8, as it was for the untouched database.
    QCOMPARE(table.getList(ip_, rows), 8);

    // A database that cannot be opened.
    QCOMPARE(SQLiteDB::MatrixOutputOsdMarkTable(home_.path() + "/missing.db").save(r), 1);
}

void tst_BannerEditor::boxesKeepTheirOwnBanners()
{
    SQLiteDB::MatrixOutputOsdMarkTable table(db_);
    const QString a = QStringLiteral("192.168.1.10"), b = QStringLiteral("192.168.1.11");
    QCOMPARE(table.save(banner(1, a, "box a")), 0);
    QCOMPARE(table.save(banner(1, b, "box b")), 0);
    // A banner is identified by its number together with the box address, so replacing number 1 of
    // one box must leave number 1 of the other as it was.
    QCOMPARE(table.save(banner(1, a, "box a, changed")), 0);
    QCOMPARE(QByteArray(stored(b).at(0).content), QByteArray("box b"));
    QCOMPARE(table.remove(1, a), 0);
    QVERIFY(stored(a).isEmpty());
    QCOMPARE(stored(b).size(), 1);
}

void tst_BannerEditor::failedInsertKeepsTheStoredBanner()
{
    SQLiteDB::MatrixOutputOsdMarkTable table(db_);
    QCOMPARE(table.save(banner(2, ip_, "kept")), 0);
    {
        // A file whose inserts fail for some rows: the replacement must not
        // lose the row it was to replace.
        SQLiteDB::Transaction t(db_);
        QVERIFY(t.isOpen());
        // The trigger is stored in the database file, so it also acts on the connection that the
        // next save uses. ABORT undoes only the failing INSERT and not earlier statements of the
        // same transaction, so a save that first deletes the old row has to roll back as a whole.
        QCOMPARE(sqlite3_exec(t.handle(),
                              "CREATE TRIGGER refuse BEFORE INSERT ON dp_output_osd_mark "
                              "WHEN NEW.content = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    QVERIFY(table.save(banner(2, ip_, "refused")) != 0);
    const QList<OSDMarkInfo> rows = stored(ip_);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(QByteArray(rows.at(0).content), QByteArray("kept"));
}

void tst_BannerEditor::contentIsCutAt2559Bytes()
{
    QCOMPARE(SQLiteDB::MatrixOutputOsdMarkTable(db_).save(banner(1, ip_, QByteArray(3000, 'a'))), 0);
    // 3000 bytes go in and 2559 come back, without an error from the save.
    QCOMPARE(QByteArray(stored(ip_).at(0).content).size(), 2559);
    // Through the editor, a multi-byte character is never cut in half.
    type(7, QString(1000, QChar(0x5B57))); // 3000 bytes of UTF-8
    click("addBtn");
    QList<OSDMarkInfo> rows = stored(ip_);
    QCOMPARE(rows.size(), 2);
    // Each of these characters takes three bytes, and 2559 / 3 = 853, so 853 whole characters fill
    // the limit exactly. Row 1 is banner 7, after the banner 1 stored above.
    QCOMPARE(QString::fromUtf8(rows.at(1).content), QString(853, QChar(0x5B57)));
}

// ---- messages ----

void tst_BannerEditor::messages_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");
    OSDMarkInfo r = banner(3, ip_, "Hall");
    // A first argument of 0 takes the banner off the screen; the message then carries only the
    // number, the status and the type, no text or geometry.
    QTest::newRow("remove") << bytes(bannermsg::setOsdLabel(0, {r}))
                            << QByteArray(R"({"cmd":"setosdlabel","data":[{"id":3,"status":0,"type":0}]})");
    QTest::newRow("clear") << bytes(bannermsg::clearOsdLabel()) << QByteArray(R"({"cmd":"clearosdlabel","type":0})");
    // The keys come in alphabetical order because QJsonObject sorts them, which makes a comparison
    // byte for byte possible. align is 2 + 32 = 34, and an opaque colour gets ff in front: #0000ff
    // becomes 0xff0000ff.
    QTest::newRow("show text")
        << bytes(bannermsg::setOsdLabel(1, {r}))
        << QByteArray(R"({"cmd":"setosdlabel","data":[{"align":34,"bcolor":"0xff0000ff","direction":0,)"
                      R"("fcolor":"0xffffffff","fontsize":48,"height":100,"id":3,"status":1,"text":"Hall",)"
                      R"("type":0,"width":400,"x":10,"y":20}]})");
    OSDMarkInfo date = r;
    date.action = 1;
    date.time_offset = 80;
    date.week = 1;
    date.opacity = 1;
    date.h_align = 4;
    date.v_align = 0;
    boundedCopy(date.color, sizeof date.color, "#000000");
    // action 1 adds subtype, tiemoffset and week to the message. align is 4 + 16 = 20, where 16
    // stands in for the vertical value 0, and opacity 1 turns the background into 0x00000000
    // although bg_color still holds a blue.
    QTest::newRow("show date, transparent")
        << bytes(bannermsg::setOsdLabel(1, {date}))
        << QByteArray(R"({"cmd":"setosdlabel","data":[{"align":20,"bcolor":"0x00000000","direction":0,)"
                      R"("fcolor":"0xff000000","fontsize":48,"height":100,"id":3,"status":1,"subtype":1,)"
                      R"("text":"Hall","tiemoffset":80,"type":0,"week":1,"width":400,"x":10,"y":20}]})");
    OSDMarkInfo black = r;
    boundedCopy(black.bg_color, sizeof black.bg_color, "#000000");
    black.h_align = 0;
    black.v_align = 0;
    const QJsonObject e = bannermsg::setOsdLabel(1, {black}).value("data").toArray().at(0).toObject();
    // An opaque black background goes out as 0xff010101, one step off pure black. Black text is
    // not shifted, as the row above shows with 0xff000000.
    QTest::newRow("opaque black background") << e.value("bcolor").toString().toUtf8() << QByteArray("0xff010101");
    // Both alignments are 0 here and are replaced by 1 and 16, which gives 17.
    QTest::newRow("left and top by default") << QByteArray::number(e.value("align").toInt()) << QByteArray("17");
}

void tst_BannerEditor::messages()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);
    QCOMPARE(sent, expected);
}

void tst_BannerEditor::bannerCheck_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("height");
    // The text of the message box that is expected; an empty one means the banner passes without a
    // box.
    QTest::addColumn<QString>("refusal");
    // The right edge may lie exactly on 3840: 3640 + 200 = 3840 passes, while 3641 + 200 = 3841 in
    // the next row is refused.
    QTest::newRow("fits") << 0 << QByteArray("a") << 3640 << 200 << 0 << 120 << QString();
    QTest::newRow("one pixel too far") << 0 << QByteArray("a") << 3641 << 200 << 0 << 120 << M_Tip_Toolongbanner;
    QTest::newRow("too wide") << 0 << QByteArray("a") << 0 << 3841 << 0 << 120 << M_Tip_Toolongbanner;
    // The lower limit is 2160, and 2100 + 61 = 2161 is one pixel beyond it.
    QTest::newRow("too low") << 0 << QByteArray("a") << 0 << 200 << 2100 << 61 << M_Tip_Toolongbanner;
    // Added as plain int, INT_MAX + 200 would overflow and could look like a small number, so the
    // check has to be made in a way that still refuses it.
    QTest::newRow("sum would wrap") << 0 << QByteArray("a") << INT_MAX << 200 << 0 << 120 << M_Tip_Toolongbanner;
    // Only the far edge counts: -50 + 200 = 150 lies within the limit.
    QTest::newRow("negative passes") << 0 << QByteArray("a") << -50 << 200 << 0 << 120 << QString();
    // A line break is refused for direction 0 and accepted for direction 1, as the next row shows.
    QTest::newRow("two lines, horizontal") << 0 << QByteArray("a\nb") << 0 << 200 << 0 << 120 << M_Tip_Landscape;
    QTest::newRow("two lines, vertical") << 1 << QByteArray("a\nb") << 0 << 200 << 0 << 120 << QString();
    QTest::newRow("empty") << 0 << QByteArray() << 0 << 200 << 0 << 120 << M_Tip_Cantempty;
}

void tst_BannerEditor::bannerCheck()
{
    QFETCH(int, direction);
    QFETCH(QByteArray, content);
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, y);
    QFETCH(int, height);
    QFETCH(QString, refusal);
    OSDMarkInfo r = banner(1, ip_, content);
    r.direction = direction;
    r.x = x;
    r.width = width;
    r.y = y;
    r.height = height;
    // The answer is queued before the call, because the message box is answered while the check is
    // still running. In the passing rows it stays unused and goes away with the driver.
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    QCOMPARE(WallTableLogoWidget::checkMarkInfoValid(r), refusal.isEmpty() ? 0 : 1);
    QCOMPARE(boxes_->boxes().size(), refusal.isEmpty() ? 0 : 1);
    if (!refusal.isEmpty()) {
        QCOMPARE(boxes_->boxes().at(0).text, refusal);
        QCOMPARE(boxes_->boxes().at(0).title, M_Tip);
    }
}

// ---- the editor ----

void tst_BannerEditor::pointingShowsTheBoxsBanners()
{
    for (int id : {1, 5, 9})
        QCOMPARE(SQLiteDB::MatrixOutputOsdMarkTable(db_).save(banner(id, ip_, "b" + QByteArray::number(id))), 0);
    OSDMarkInfo date = banner(12, ip_, "Y-m-d");
    date.action = 1;
    QCOMPARE(SQLiteDB::MatrixOutputOsdMarkTable(db_).save(date), 0);
    // Same number but another box; it must not turn up among the four rows expected below.
    QCOMPARE(SQLiteDB::MatrixOutputOsdMarkTable(db_).save(banner(1, boxAddress(1), "other")), 0);
    // init already pointed the dialog here while the table was empty, so it is pointed again to
    // read the new rows.
    dlg_->setDialogTarget(0, 0, ip_);
    auto *table = w<QTableWidget>("osdTable");
    QCOMPARE(table->rowCount(), 4);
    // Rows follow the banner numbers, so row 1 is banner 5. Column 1 holds the number, column 2
    // the kind and column 3 the text.
    QCOMPARE(table->item(1, 1)->text(), QString("5"));
    QCOMPARE(table->item(1, 2)->text(), Combox_T_Type);
    QCOMPARE(table->item(3, 2)->text(), Combox_T_Date);
    QCOMPARE(table->item(1, 3)->text(), QString("b5"));
    QVERIFY(table->isColumnHidden(0));
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("0"));
    QVERIFY(w<QToolButton>("newSFrameExBtn")->isHidden());
    QCOMPARE(dlg_->objectName(), QString("WallTableLogoDlg"));

    // Select-all on the hidden first column checks and unchecks every row.
    dlg_->editor()->onTableWidgetHeadClicked(0);
    QCOMPARE(table->item(2, 0)->checkState(), Qt::Checked);
    // The second call on the same column reverses the first.
    dlg_->editor()->onTableWidgetHeadClicked(0);
    QCOMPARE(table->item(2, 0)->checkState(), Qt::Unchecked);
}

// The database cannot take the banner: the operator is told, and the form
// keeps what was typed.
void tst_BannerEditor::unstorableBannerIsReportedAndKept_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("locked") << "locked";
    QTest::newRow("damaged") << "damaged";
    QTest::newRow("missing") << "missing";
    // Swapped in while the editor is open: refused at the open, nothing
    // written where the link leads.
    QTest::newRow("FIFO in its place") << "fifo";
    QTest::newRow("link to a file outside") << "linked outside";
}

void tst_BannerEditor::unstorableBannerIsReportedAndKept()
{
    QFETCH(QString, state);
    // The database is spoiled only now, with the dialog already open, so the failure meets the
    // save and not the loading.
    SpoiledDatabase spoiled(db_, state);
    QVERIFY(spoiled.ok());
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    type(6, QString::fromUtf8("横幅 keep me"));
    click("addBtn");
    spoiled.release();
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_RowNotStored);
    QVERIFY(spoiled.outsideUnchanged());
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 0);
    QCOMPARE(w<QTextEdit>("textEdit")->toPlainText(), QString::fromUtf8("横幅 keep me"));
    // A successful Add sets this field back to 0, so the 6 shows that the form was not reset.
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("6"));
    QCOMPARE(boxes_->unexpectedCount(), 0);
}

void tst_BannerEditor::addStoresTheForm()
{
    // The form's starting values, which are stored below because the test leaves both fields
    // alone.
    QCOMPARE(w<QLineEdit>("wEdit")->text(), QString("200"));
    QCOMPARE(w<QLineEdit>("hEdit")->text(), QString("120"));
    QVERIFY(!w<QComboBox>("comboBox")->isEnabled());
    QVERIFY(w<QComboBox>("m_fontSelBox")->isHidden());
    QVERIFY(w<QComboBox>("m_utcComboBox")->isHidden());
    // The outer blanks and the line break are stripped before storing; the blank between the words
    // stays.
    type(6, QString::fromUtf8("  欢迎 Welcome \n"));
    w<QLineEdit>("xEdit")->setText("100");
    w<QLineEdit>("yEdit")->setText("50");
    // The positions in the lists become stored values: position 1 here gives direction 1, the
    // first horizontal item gives 1 and the third vertical item gives 64.
    w<QComboBox>("comboBox_2")->setCurrentIndex(1);
    w<QComboBox>("comboBox_3")->setCurrentIndex(0);
    w<QComboBox>("comboBox_4")->setCurrentIndex(2);
    w<QCheckBox>("checkBox")->setChecked(true);
    click("addBtn");
    QCOMPARE(boxes_->boxes().size(), 0);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 1);
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("0"));
    const QList<OSDMarkInfo> rows = stored(ip_);
    QCOMPARE(rows.size(), 1);
    const OSDMarkInfo &r = rows.at(0);
    QCOMPARE(r.id, 6);
    QCOMPARE(QString::fromUtf8(r.content), QString::fromUtf8("欢迎 Welcome"));
    QCOMPARE(r.x, 100);
    QCOMPARE(r.y, 50);
    QCOMPARE(r.width, 200);
    QCOMPARE(r.height, 120);
    QCOMPARE(r.font_size, 48);
    QCOMPARE(r.direction, 1);
    QCOMPARE(r.action, 0);
    QCOMPARE(r.h_align, 1);
    QCOMPARE(r.v_align, 64);
    QCOMPARE(r.opacity, 1);
    // The zone list stands on UTC +08:00 from the start, and its value 80 is stored although this
    // banner shows text and no date.
    QCOMPARE(r.time_offset, 80);
    QCOMPARE(r.week, 0);
    QCOMPARE(r.speed, 0);
    QCOMPARE(r.status, 0);
    QCOMPARE(QByteArray(r.color), QByteArray("#ffffff"));
    QCOMPARE(QByteArray(r.bg_color), QByteArray("#0000ff"));
    // Nothing is expected to arrive, so the test allows some time before it looks.
    QTest::qWait(100);
    QCOMPARE(json_.datagrams().size(), 0); // adding talks to nobody
}

void tst_BannerEditor::idChecks()
{
    // Zero is an ordinary number for a banner, so this first Add is accepted without a box.
    type(0, "zero");
    click("addBtn");
    // One answer for each of the three refusals below: the number already in use, the empty number
    // field and the line break in horizontal text.
    boxes_->queueAnswers({MessageBoxDriver::Ok, MessageBoxDriver::Ok, MessageBoxDriver::Ok});
    type(0, "again");
    click("addBtn");
    w<QLineEdit>("idLineEdit")->clear();
    click("addBtn");
    type(1, "line one\nline two");
    click("addBtn");
    QCOMPARE(boxes_->boxes().size(), 3);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Snnumber);
    QCOMPARE(boxes_->boxes().at(1).text, M_Tip_Snnull);
    QCOMPARE(boxes_->boxes().at(2).text, M_Tip_Landscape);
    // Only the very first Add reached the table.
    QCOMPARE(stored(ip_).size(), 1);

    // A negative number gets the duplicate check too: Add never replaces.
    type(-2, "minus");
    click("addBtn");
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    type(-2, "minus again");
    click("addBtn");
    QCOMPARE(boxes_->boxes().last().text, M_Tip_Snnumber);
    QCOMPARE(stored(ip_).size(), 2);

    // 10000 banners: no Add and no Update.
    {
        SQLiteDB::Transaction t(db_);
        // One transaction around all rows, since a commit for each of the 10000 inserts would be
        // very slow.
        QCOMPARE(t.begin(), 0);
        sqlite3_stmt *st = nullptr;
        const QByteArray ip = ip_.toUtf8();
        sqlite3_prepare_v2(t.handle(), "INSERT INTO dp_output_osd_mark (id, content, ip) VALUES (?1, 'row', ?2);", -1,
                           &st, nullptr);
        // 100 to 10099 makes exactly 10000 rows, on top of the two already stored.
        for (int i = 100; i < 10100; ++i) {
            sqlite3_bind_int(st, 1, i);
            // SQLITE_STATIC means that SQLite keeps the pointer without copying, so the byte array
            // has to live until the statement is finalized.
            sqlite3_bind_text(st, 2, ip.constData(), ip.size(), SQLITE_STATIC);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before it can take the next values.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        QCOMPARE(t.commit(), 0);
    }
    // The rows were written past the editor, so the box is pointed at again to make it read them.
    dlg_->setDialogTarget(0, 0, ip_);
    boxes_->clear();
    boxes_->queueAnswers({MessageBoxDriver::Ok, MessageBoxDriver::Ok});
    // Number 20000 is free, so only the number of banners can be the reason for the refusal.
    type(20000, "over");
    click("addBtn");
    // Number 100 is in the database, yet Update answers that it does not exist.
    type(100, "changed");
    click("updateBtn");
    QCOMPARE(boxes_->boxes().size(), 2);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Over);
    QCOMPARE(boxes_->boxes().at(1).text, M_Tip_Noexist);
}

void tst_BannerEditor::updateOfUnknownNumberIsRefused()
{
    type(1, "before");
    click("addBtn");
    // Adding put the number field back to 0, so the number has to be typed again before Update can
    // find the banner.
    type(1, "after");
    w<QLineEdit>("yEdit")->setText("500");
    click("updateBtn");
    QCOMPARE(boxes_->boxes().size(), 0);
    QCOMPARE(QByteArray(stored(ip_).at(0).content), QByteArray("after"));
    QCOMPARE(stored(ip_).at(0).y, 500);
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    type(9, "nine");
    click("updateBtn");
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Noexist);
    QCOMPARE(boxes_->boxes().at(0).title, M_Tip);
    // The refused Update did not insert number 9 as a new banner.
    QCOMPARE(stored(ip_).size(), 1);
}

void tst_BannerEditor::rowClickLoadsOrKeeps()
{
    OSDMarkInfo five = banner(5, ip_, "five");
    five.action = 1;
    five.time_offset = -35;
    five.week = 1;
    five.opacity = 1;
    five.direction = 1;
    boundedCopy(five.color, sizeof five.color, "#ff0000");
    QCOMPARE(SQLiteDB::MatrixOutputOsdMarkTable(db_).save(five), 0);
    dlg_->setDialogTarget(0, 0, ip_);
    auto *table = w<QTableWidget>("osdTable");
    // The rectangle is in viewport coordinates, which is why the clicks below go to the viewport
    // and not to the table itself.
    const QPoint cell = table->visualItemRect(table->item(0, 3)).center();

    // The id field shows 5 already: the form keeps its edits.
    type(5, "edited");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(w<QTextEdit>("textEdit")->toPlainText(), QString("edited"));

    // It shows 0: banner 5 is loaded.
    w<QLineEdit>("idLineEdit")->setText("0");
    // The same click as before; only the number field differs now, and that decides whether the
    // banner is loaded.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("5"));
    QCOMPARE(w<QTextEdit>("textEdit")->toPlainText(), QString("five"));
    QCOMPARE(w<QComboBox>("comboBox")->currentIndex(), 1);
    QCOMPARE(w<QComboBox>("comboBox_2")->currentIndex(), 1);
    // The offset counts tenths of an hour: -35 is three and a half hours behind, shown as -03:30.
    QCOMPARE(w<QComboBox>("m_utcComboBox")->currentText(), QString("UTC -03:30"));
    // The zone list is hidden for text banners and appears once a date banner is loaded.
    QVERIFY(!w<QComboBox>("m_utcComboBox")->isHidden());
    QVERIFY(w<QCheckBox>("checkBox_2")->isHidden());
    QVERIFY(w<QCheckBox>("checkBox")->isChecked());
    QVERIFY(!w<QLabel>("label_5")->toolTip().isEmpty());
    QCOMPARE(w<QPushButton>("pushButton_2")->text(), QString("#ff0000"));
    QCOMPARE(w<QPushButton>("pushButton_2")->styleSheet(), QString("QPushButton{background-color:#ff0000;}"));
    QTest::qWait(100);
    // Loading a banner into the form is local and sends nothing to the box.
    QCOMPARE(json_.datagrams().size(), 0);
}

void tst_BannerEditor::unknownZoneAndAlignmentSelectFirstItem()
{
    OSDMarkInfo odd = banner(2, ip_, "odd");
    // No zone has the value 33 and no alignment the value 7 or 0, so each of the three lists has
    // to fall back to its first item.
    odd.time_offset = 33;
    odd.h_align = 7;
    odd.v_align = 0;
    QCOMPARE(SQLiteDB::MatrixOutputOsdMarkTable(db_).save(odd), 0);
    dlg_->setDialogTarget(0, 0, ip_);
    // The slot is called directly with the item. The number field shows 0 after pointing, so
    // banner 2 is loaded.
    dlg_->editor()->onCellItemClicked(w<QTableWidget>("osdTable")->item(0, 1));
    QCOMPARE(w<QComboBox>("m_utcComboBox")->currentText(), QString("UTC +12:00"));
    QCOMPARE(w<QComboBox>("comboBox_3")->currentIndex(), 0);
    QCOMPARE(w<QComboBox>("comboBox_4")->currentIndex(), 0);
}

void tst_BannerEditor::applySendsTheStoredBanner()
{
    type(3, "Hall");
    w<QLineEdit>("xEdit")->setText("10");
    w<QLineEdit>("yEdit")->setText("20");
    w<QLineEdit>("wEdit")->setText("400");
    w<QLineEdit>("hEdit")->setText("100");
    click("addBtn");
    // Edited after storing: Apply sends the stored values, not these.
    w<QLineEdit>("yEdit")->setText("999");
    // Apply works on the table's current row, and adding a banner does not select one.
    w<QTableWidget>("osdTable")->setCurrentCell(0, 1);
    click("applyBtn");
    // The datagram arrives through the event loop, so the check is repeated until it is there or
    // the time is up.
    QTRY_COMPARE(json_.datagrams().size(), 1);
    // y is the stored 20 and not the 999 in the form. The alignment was never touched, so 34 comes
    // from the form's defaults 2 and 32.
    QCOMPARE(json_.datagrams().at(0).bytes,
             QByteArray(R"({"cmd":"setosdlabel","data":[{"align":34,"bcolor":"0xff0000ff","direction":0,)"
                        R"("fcolor":"0xffffffff","fontsize":48,"height":100,"id":3,"status":1,"text":"Hall",)"
                        R"("type":0,"width":400,"x":10,"y":20}]})"));
    // Apply does not save the edited form on the way.
    QCOMPARE(stored(ip_).at(0).y, 20);
}

void tst_BannerEditor::deleteRemovesAndTellsTheBox()
{
    for (int id : {1, 2, 3}) {
        type(id, QStringLiteral("row %1").arg(id));
        click("addBtn");
    }
    // The second row holds banner 2; row positions start at 0 while the numbers typed above start
    // at 1.
    w<QTableWidget>("osdTable")->setCurrentCell(1, 1);
    click("delBtn");
    QTRY_COMPARE(json_.datagrams().size(), 1);
    // The box is told to drop this one number, so its other banners stay on the screen.
    QCOMPARE(json_.datagrams().at(0).bytes, QByteArray(R"({"cmd":"setosdlabel","data":[{"id":2,"status":0,"type":0}]})"));
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 2);
    const QList<OSDMarkInfo> rows = stored(ip_);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).id, 1);
    QCOMPARE(rows.at(1).id, 3);
}

void tst_BannerEditor::clearAndNoCurrentRow()
{
    type(1, "one");
    click("addBtn");
    click("applyBtn"); // no current row: nothing
    click("delBtn");
    QCOMPARE(stored(ip_).size(), 1);
    click("clearBtn");
    // Still one datagram in total, so the Apply and Delete clicks above sent nothing.
    QTRY_COMPARE(json_.datagrams().size(), 1);
    QCOMPARE(json_.datagrams().at(0).bytes, QByteArray(R"({"cmd":"clearosdlabel","type":0})"));
    // Clear empties the box's screen only; the stored banner remains and can be applied again.
    QCOMPARE(stored(ip_).size(), 1);

    // A box address without the dotted form gets nothing.
    dlg_->setDialogTarget(0, 0, QStringLiteral("127.022.0.1"));
    click("clearBtn");
    QTest::qWait(100);
    // The count stays at one: the leading zero in 022 keeps the address from being accepted.
    QCOMPARE(json_.datagrams().size(), 1);
}

void tst_BannerEditor::colours()
{
    dlg_->editor()->onColorSelected(QColor(255, 0, 0));
    QCOMPARE(w<QPushButton>("pushButton_2")->text(), QString("#ff0000"));
    QCOMPARE(w<QPushButton>("pushButton_2")->styleSheet(), QString("QPushButton{background-color:#ff0000;}"));
    // This slot sets the background colour. Its button shows the same #ff0000 as text, but its
    // style uses the rgba form with full opacity.
    dlg_->editor()->onColorSelected1(QColor(255, 0, 0));
    QCOMPARE(w<QPushButton>("pushButton_3")->text(), QString("#ff0000"));
    QCOMPARE(w<QPushButton>("pushButton_3")->styleSheet(),
             QString("QPushButton{background-color:rgba(255, 0, 0, 255);}"));
    type(1, "red");
    click("addBtn");
    // The form hands the chosen colour to the stored banner in the #rrggbb notation, without the
    // alpha part.
    QCOMPARE(QByteArray(stored(ip_).at(0).bg_color), QByteArray("#ff0000"));
}

void tst_BannerEditor::zoneItems()
{
    auto *zones = w<QComboBox>("m_utcComboBox");
    QCOMPARE(zones->count(), 47);
    QCOMPARE(zones->itemText(0), QString("UTC +12:00"));
    // The item data is what gets stored, in tenths of an hour: 120 for +12:00 and 95 for +09:30.
    // The list runs from the largest offset down to -11:00.
    QCOMPARE(zones->itemData(0).toInt(), 120);
    QCOMPARE(zones->itemText(5), QString("UTC +09:30"));
    QCOMPARE(zones->itemData(5).toInt(), 95);
    QCOMPARE(zones->itemText(8), QString("UTC +08:00"));
    // The list starts on +08:00, which is where the 80 of a newly added banner comes from.
    QCOMPARE(zones->currentIndex(), 8);
    QCOMPARE(zones->itemText(24), QString("UTC +00:00"));
    QCOMPARE(zones->itemText(25), QString("UTC -00:30"));
    QCOMPARE(zones->itemText(31), QString("UTC -03:30"));
    QCOMPARE(zones->itemData(31).toInt(), -35);
    QCOMPARE(zones->itemText(46), QString("UTC -11:00"));
}

void tst_BannerEditor::languageTexts()
{
    // The dialog opens with a built-in Chinese title; the texts from UiTexts appear only after
    // applyLanguageTexts is called.
    QCOMPARE(dlg_->windowTitle(), QString::fromUtf8("条幅设置"));
    dlg_->applyLanguageTexts();
    QCOMPARE(dlg_->windowTitle(), Ui_T_Win);
    QCOMPARE(w<QPushButton>("addBtn")->text(), Ui_T_Add);
    QCOMPARE(w<QPushButton>("updateBtn")->text(), Ui_T_Ref);
    QCOMPARE(w<QComboBox>("comboBox")->itemText(0), Combox_T_Type);
    QCOMPARE(w<QComboBox>("comboBox")->itemText(1), Combox_T_Date);
    QCOMPARE(w<QTableWidget>("osdTable")->horizontalHeaderItem(0)->text(), S_SelectAll);
    QCOMPARE(w<QTableWidget>("osdTable")->horizontalHeaderItem(1)->text(), Table_Id);
    QCOMPARE(w<QLabel>("label_utc")->text(), Ui_T_TimeZone);
    QCOMPARE(w<QCheckBox>("checkBox_2")->text(), Ui_T_Week);
    QCOMPARE(w<QCheckBox>("checkBox")->text(), Ui_T_Checkbox);
}

MC_UTF8_TEST_MAIN(tst_BannerEditor)
#include "tst_banner_editor.moc"
