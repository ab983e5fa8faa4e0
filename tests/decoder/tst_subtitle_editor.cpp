// The subtitle editor against a real database file and the simulated box:
// add, change, delete, row loading, the id checks, and Apply from the
// rendered bitmap to the box's upload port and its JSON messages.
//
// The box listens on a loopback address of its own (127.21.x.y), on its real
// ports 9720 and 6004, so parallel tests never meet.
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/ProgressDialog.h"
#include "decoder/ui/WallOsdDlg.h"
#include "decoder/ui/WallOsdWidget.h"

#include "core/StatusWarnings.h"
#include "core/UiTexts.h"
#include "tests/support/Utf8TestMain.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SpoiledDatabase.h"

#include "SimJsonRecorder.h"
#include "SimUploadServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

#include <climits>
#include <unistd.h>

using simdecoder::SimJsonRecorder;
using simdecoder::SimUploadServer;

namespace {

QString boxAddress(int n)
{
    const int pid = int(::getpid());
    return QStringLiteral("127.21.%1.%2").arg((pid >> 6) & 0xff).arg((pid & 0x3f) * 4 + 1 + n); // n 0..2
}

// A file that can't be opened gives the same empty array as an empty file, so a caller that needs
// the file must check for emptiness itself.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The home folder and the two servers last for the whole run, while the database copy, the dialog
// and the message box driver are made anew for each test. Whatever a test changes in the shared
// part (server faults, the bitmap folder) it must put back itself.
class tst_SubtitleEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyBoxStartsAtZero();
    void addStoresTheFormAndAdvancesTheId();
    void unstorableRowIsReportedAndKept_data();
    void unstorableRowIsReportedAndKept();
    void idChecks();
    void tenThousandRowsRefuseAddButNotUpdate();
    void updateReplacesAndUnknownIdIsRefused();
    void deleteRemovesCurrentRow();
    void clickLoadsRowWithoutSending();
    void boxesKeepTheirOwnSubtitles();
    void longContentIsCutAtCharacter();
    void applyWithoutRowSendsNothing();
    void canvasCheck_data();
    void canvasCheck();
    void applyUploadsBitmapThenShowsIt();
    void applyOfUndrawableSubtitleShowsWhy();
    void applyThroughLinkedBitmapFolderIsRefused();
    void applyToUnreachableBoxReportsAndTellsNothing();
    void applyToABoxThatTakesNothingReportsAndTellsNothing_data();
    void applyToABoxThatTakesNothingReportsAndTellsNothing();
    void sliderHideAndInvalidAddress();
    void pauseTable_data();
    void pauseTable();
    void languageTexts();

private:
    // Looks a widget up by object name in the current dialog. A wrong name or type gives null,
    // which the callers dereference directly, so renaming a widget in the dialog means renaming it
    // here. Usable only between init() and cleanup().
    template <typename T>
    T *w(const char *name) { return dlg_->findChild<T *>(QString::fromLatin1(name)); }
    void typeSubtitle(int id, const QString &text);
    QTemporaryDir home_;
    // Path of the copy that init() replaces before each test; the tests also open it directly to
    // check what was stored.
    QString db_;
    QString ip_;
    SimUploadServer upload_;
    SimJsonRecorder json_;
    // Owned here: made in init(), deleted and nulled in cleanup().
    WallOsdDlg *dlg_ = nullptr;
    // Answers the modal message boxes. An answer has to be queued before the click that raises the
    // box, because that click may not return until the box is closed.
    MessageBoxDriver *boxes_ = nullptr;
};

void tst_SubtitleEditor::initTestCase()
{
    QVERIFY(home_.isValid());
    // Must be set before the first dialog is built: the bitmaps are later looked for under this
    // folder, in Preview/bmp.
    qputenv("MATRIX_CONSOLE_HOME", home_.path().toUtf8());
    QVERIFY(QDir().mkpath(home_.path() + "/Preview/database"));
    QVERIFY(QFile::link(QStringLiteral(MC_BIN_DIR "/Preview/font"), home_.path() + "/Preview/font"));
    ip_ = boxAddress(0);
    // Bound once for all tests. setDialogTarget() takes no port, so the servers have to use the
    // fixed ones.
    QVERIFY(upload_.listen(QHostAddress(ip_), 9720));
    QVERIFY(json_.listen(QHostAddress(ip_), 6004));
}

void tst_SubtitleEditor::init()
{
    db_ = home_.path() + "/Preview/database/NodeDeck.db";
    QFile::remove(db_);
    // SQLite would take a leftover rollback journal as belonging to the new copy and could play
    // its old pages back into it.
    QFile::remove(db_ + "-journal");
    QVERIFY(QFile::copy(QStringLiteral(MC_BIN_DIR "/Preview/database/NodeDeck.db"), db_));
    // QFile::copy carries the source's permissions over, so a read-only original would otherwise
    // give a database that refuses every Add.
    QFile(db_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The servers outlive the tests, so the records of the previous one must go before this one
    // counts uploads and datagrams.
    upload_.clear();
    json_.clear();
    boxes_ = new MessageBoxDriver;
    dlg_ = new WallOsdDlg(db_);
    // Selects the box whose rows the editor lists; a test that needs another box calls this again.
    dlg_->setDialogTarget(0, 0, ip_);
    dlg_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg_));
}

void tst_SubtitleEditor::cleanup()
{
    // The dialog goes before the driver, the reverse of init(), so the driver is there for the
    // dialog's whole life.
    delete dlg_;
    dlg_ = nullptr;
    delete boxes_;
    boxes_ = nullptr;
}

// Fills only the id and the text; the other fields keep what they held. Nothing reaches the
// database until addBtn or updateBtn is clicked.
void tst_SubtitleEditor::typeSubtitle(int id, const QString &text)
{
    w<QLineEdit>("idLineEdit")->setText(QString::number(id));
    w<QTextEdit>("textEdit")->setPlainText(text);
}

// The id offered is one above the highest stored, and 0 when the box has no rows. The remaining
// checks pin the form's defaults, which other tests rely on when they leave fields alone.
void tst_SubtitleEditor::emptyBoxStartsAtZero()
{
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 0);
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("0"));
    QVERIFY(w<QToolButton>("newSFrameExBtn")->isHidden());
    QCOMPARE(w<QLineEdit>("wEdit")->text(), QString("1920"));
    QCOMPARE(w<QLineEdit>("hEdit")->text(), QString("200"));
    QCOMPARE(w<QLineEdit>("fontEdit")->text(), QString("48"));
    // The alignment boxes carry their value as item data, which is what gets stored, so the data
    // is compared and not the list position.
    QCOMPARE(w<QComboBox>("comboBox_3")->currentData().toInt(), 2);
    QCOMPARE(w<QComboBox>("comboBox_4")->currentData().toInt(), 32);
    QCOMPARE(w<QPushButton>("pushButton_2")->text(), QString("#FFFFFF"));
    QCOMPARE(w<QPushButton>("pushButton_3")->text(), QString("#0000FF"));
}

// Several fields are moved off their defaults, so a value written to the wrong column shows up.
// Width, height, font size, vertical alignment and background are left alone and must be stored as
// the defaults.
void tst_SubtitleEditor::addStoresTheFormAndAdvancesTheId()
{
    typeSubtitle(0, QString::fromUtf8("欢迎 Welcome"));
    w<QLineEdit>("xEdit")->setText("10");
    w<QLineEdit>("yEdit")->setText("880");
    w<QComboBox>("comboBox_3")->setCurrentIndex(2);
    w<QComboBox>("m_fontSelBox")->setCurrentIndex(1);
    w<QCheckBox>("checkBox_2")->setChecked(true);
    w<QComboBox>("directionComboBox")->setCurrentIndex(1);
    // Calls the slot by name in place of a colour dialog. 255, 128, 0 becomes #ff8000 in the row
    // and in the button's style sheet.
    QMetaObject::invokeMethod(dlg_->editor(), "onColorSelected", Q_ARG(QColor, QColor(255, 128, 0)));
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    QCOMPARE(boxes_->boxes().size(), 0);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 1);
    QCOMPARE(w<QTableWidget>("osdTable")->item(0, 1)->text(), QString::fromUtf8("欢迎 Welcome"));
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("1"));

    QList<OSDInfo> rows;
    // Read back from the file through a separate table object, so the checks see what was stored
    // and not what the editor holds in memory.
    QCOMPARE(SQLiteDB::MatrixOutputOsdTable(db_).getList(ip_, rows), 0);
    QCOMPARE(rows.size(), 1);
    const OSDInfo &r = rows.at(0);
    QCOMPARE(r.id, 0);
    QCOMPARE(QString::fromUtf8(r.content), QString::fromUtf8("欢迎 Welcome"));
    QCOMPARE(r.x, 10);
    QCOMPARE(r.y, 880);
    QCOMPARE(r.width, 1920);
    QCOMPARE(r.height, 200);
    QCOMPARE(r.font_size, 48);
    QCOMPARE(r.font_id, 1);
    // List position 2 was chosen above, but its item data, 4, is what the row holds.
    QCOMPARE(r.h_align, 4);
    QCOMPARE(r.v_align, 32);
    QCOMPARE(r.bold, 1);
    QCOMPARE(r.direction, 1);
    QCOMPARE(r.opacity, 0);
    // Compared byte for byte, so case counts: the picked colour is stored in lower case, while the
    // untouched default background keeps its capitals.
    QCOMPARE(QByteArray(r.color), QByteArray("#ff8000"));
    QCOMPARE(QByteArray(r.bg_color), QByteArray("#0000FF"));
    QCOMPARE(QString::fromUtf8(r.ip), ip_);
    QCOMPARE(w<QPushButton>("pushButton_2")->styleSheet(), QString("QPushButton{background-color:#ff8000;}"));
}

// The database cannot take the row: the operator is told, and what was typed
// stays in the form for another try.
void tst_SubtitleEditor::unstorableRowIsReportedAndKept_data()
{
    // The string goes unchanged to SpoiledDatabase, so a new row needs a state that class knows.
    QTest::addColumn<QString>("state");
    QTest::newRow("locked") << "locked";
    QTest::newRow("damaged") << "damaged";
    QTest::newRow("empty") << "empty";
    QTest::newRow("missing") << "missing";
    // Swapped in while the editor is open: refused at the open, nothing
    // written where the link leads.
    QTest::newRow("FIFO in its place") << "fifo";
    QTest::newRow("link to a file outside") << "linked outside";
    // SQLite writes in place: a second name of the file or of its journal
    // would take the rows wherever it stands.
    QTest::newRow("hard link to a file outside") << "hard-linked outside";
    QTest::newRow("journal hard-linked outside") << "journal hard-linked outside";
}

void tst_SubtitleEditor::unstorableRowIsReportedAndKept()
{
    QFETCH(QString, state);
    // Spoiled only after init() has opened the editor and loaded its rows, so the failure strikes
    // when the row is stored and not when the list is read.
    SpoiledDatabase spoiled(db_, state);
    QVERIFY(spoiled.ok());
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    typeSubtitle(5, QString::fromUtf8("不要丢失 keep me"));
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    spoiled.release();
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_RowNotStored);
    QVERIFY(spoiled.outsideUnchanged());
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 0);
    QCOMPARE(w<QTextEdit>("textEdit")->toPlainText(), QString::fromUtf8("不要丢失 keep me"));
    // A stored row would have moved the id on to 6; staying at 5 lets the operator click Add again
    // without retyping.
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("5"));
    QCOMPARE(boxes_->unexpectedCount(), 0);
}

void tst_SubtitleEditor::idChecks()
{
    typeSubtitle(3, "three");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    typeSubtitle(7, "seven");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    // Highest id plus one: after 3 and 7 comes 8, and the gap from 4 to 6 isn't filled.
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("8"));

    // One answer for each of the two refused Adds below, the duplicate id first and then the empty
    // one.
    boxes_->queueAnswers({MessageBoxDriver::Ok, MessageBoxDriver::Ok});
    typeSubtitle(7, "again");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    w<QLineEdit>("idLineEdit")->clear();
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    QCOMPARE(boxes_->boxes().size(), 2);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Snnumber);
    QCOMPARE(boxes_->boxes().at(0).title, M_Tip);
    QCOMPARE(boxes_->boxes().at(1).text, M_Tip_Snnull);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 2);

    // A negative number gets the same duplicate check.
    typeSubtitle(-2, "minus");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 3);
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("8")); // negative ids do not count
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    typeSubtitle(-2, "minus again");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    QCOMPARE(boxes_->boxes().last().text, M_Tip_Snnumber);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 3);
}

// The limit of 10000 rows per box applies to Add only, since an update doesn't make the list
// longer.
void tst_SubtitleEditor::tenThousandRowsRefuseAddButNotUpdate()
{
    {
        // Written straight to the database in one transaction, because a commit for each of 10000
        // rows would be far slower.
        SQLiteDB::Transaction t(db_);
        QCOMPARE(t.begin(), 0);
        sqlite3_stmt *st = nullptr;
        const QByteArray ip = ip_.toUtf8();
        // Names only three columns, so the others take whatever the table gives by default.
        sqlite3_prepare_v2(t.handle(), "INSERT INTO dp_output_osd (id, content, ip) VALUES (?1, 'row', ?2);", -1, &st,
                           nullptr);
        // Ids 0 to 9999, which makes 10000 the next free one.
        for (int i = 0; i < 10000; ++i) {
            sqlite3_bind_int(st, 1, i);
            // SQLITE_STATIC tells SQLite not to copy the bytes, so the array `ip` must stay
            // unchanged until the statement is finalized.
            sqlite3_bind_text(st, 2, ip.constData(), ip.size(), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        QCOMPARE(t.commit(), 0);
    }
    // The same address again, to make the editor read the rows that were inserted behind its back.
    dlg_->setDialogTarget(0, 0, ip_);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 10000);
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("10000"));
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    // The form holds id 10000, which is unused, so the refusal comes from the row count and not
    // from the duplicate check.
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Over);
    typeSubtitle(42, "changed");
    QTest::mouseClick(w<QPushButton>("updateBtn"), Qt::LeftButton);
    // Still the one box from the refused Add: the update of id 42 went through without a message.
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 10000);
}

// Update finds its row by id: a known id is overwritten in place and the row count stays at 1,
// while an unknown one is refused and not added.
void tst_SubtitleEditor::updateReplacesAndUnknownIdIsRefused()
{
    typeSubtitle(1, "before");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    typeSubtitle(1, "after");
    w<QLineEdit>("yEdit")->setText("500");
    QTest::mouseClick(w<QPushButton>("updateBtn"), Qt::LeftButton);
    QCOMPARE(boxes_->boxes().size(), 0);
    QList<OSDInfo> rows;
    QCOMPARE(SQLiteDB::MatrixOutputOsdTable(db_).getList(ip_, rows), 0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(QByteArray(rows.at(0).content), QByteArray("after"));
    QCOMPARE(rows.at(0).y, 500);

    boxes_->queueAnswer(MessageBoxDriver::Ok);
    typeSubtitle(9, "nine");
    QTest::mouseClick(w<QPushButton>("updateBtn"), Qt::LeftButton);
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Noexist);
}

void tst_SubtitleEditor::deleteRemovesCurrentRow()
{
    for (int id : {1, 2, 3}) {
        typeSubtitle(id, QStringLiteral("row %1").arg(id));
        QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    }
    // Adding a row doesn't make it current, so after three Adds there is still nothing for Delete
    // to act on.
    QTest::mouseClick(w<QPushButton>("delBtn"), Qt::LeftButton); // no current row: nothing
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 3);
    // Row index 1 holds id 2, which is why ids 1 and 3 remain below.
    w<QTableWidget>("osdTable")->setCurrentCell(1, 0);
    QTest::mouseClick(w<QPushButton>("delBtn"), Qt::LeftButton);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 2);
    QList<OSDInfo> rows;
    SQLiteDB::MatrixOutputOsdTable(db_).getList(ip_, rows);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).id, 1);
    QCOMPARE(rows.at(1).id, 3);
}

void tst_SubtitleEditor::clickLoadsRowWithoutSending()
{
    typeSubtitle(4, "four");
    // Moving the slider sends a step message at once, and this test ends by checking that nothing
    // was sent, so its signals are held back while the value is set.
    w<QSlider>("speedSlider")->blockSignals(true);
    w<QSlider>("speedSlider")->setValue(6);
    w<QSlider>("speedSlider")->blockSignals(false);
    w<QCheckBox>("checkBox")->setChecked(true);
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    typeSubtitle(5, "five");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    // Moves the slider and the tick box away from the values stored with id 4, so that finding 6
    // and ticked again proves the click loaded them.
    w<QSlider>("speedSlider")->blockSignals(true);
    w<QSlider>("speedSlider")->setValue(0);
    w<QSlider>("speedSlider")->blockSignals(false);
    w<QCheckBox>("checkBox")->setChecked(false);

    auto *table = w<QTableWidget>("osdTable");
    const QPoint cell = table->visualItemRect(table->item(0, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("4"));
    QCOMPARE(w<QTextEdit>("textEdit")->toPlainText(), QString("four"));
    QCOMPARE(w<QSlider>("speedSlider")->value(), 6);
    QVERIFY(w<QCheckBox>("checkBox")->isChecked());

    // The row being edited: a click keeps the edits in progress.
    w<QTextEdit>("textEdit")->setPlainText("four, edited");
    // Clicking the row already loaded must not read it again, or the text typed just before would
    // be lost.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(w<QTextEdit>("textEdit")->toPlainText(), QString("four, edited"));
    // Gives a stray datagram time to arrive before the count is taken.
    QTest::qWait(200);
    QCOMPARE(json_.datagrams().size(), 0);
}

// Both boxes use id 1, so this also shows that the duplicate check looks only at rows of the same
// address.
void tst_SubtitleEditor::boxesKeepTheirOwnSubtitles()
{
    typeSubtitle(1, "box one");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    const QString other = boxAddress(1);
    dlg_->setDialogTarget(0, 0, other);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 0);
    typeSubtitle(1, "box two");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 1);
    QCOMPARE(w<QTableWidget>("osdTable")->item(0, 1)->text(), QString("box two"));
    dlg_->setDialogTarget(0, 0, ip_);
    QCOMPARE(w<QTableWidget>("osdTable")->rowCount(), 1);
    QCOMPARE(w<QTableWidget>("osdTable")->item(0, 1)->text(), QString("box one"));
}

// Each of these characters takes 3 bytes in UTF-8, so the 255 bytes kept hold exactly 85 of the
// 100.
void tst_SubtitleEditor::longContentIsCutAtCharacter()
{
    const QString text = QString(100, QChar(0x5B57)); // 300 bytes of UTF-8
    typeSubtitle(1, text);
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    QList<OSDInfo> rows;
    SQLiteDB::MatrixOutputOsdTable(db_).getList(ip_, rows);
    QCOMPARE(QByteArray(rows.at(0).content).size(), 255);
    QCOMPARE(QString::fromUtf8(rows.at(0).content), text.left(85));
}

// Apply works on a stored row that is current in the table; the contents of the form alone are not
// enough.
void tst_SubtitleEditor::applyWithoutRowSendsNothing()
{
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(w<QPushButton>("applyBtn"), Qt::LeftButton);
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Selectsubtitle);
    QTest::qWait(100);
    QCOMPARE(upload_.connectionCount(), 0);
    QCOMPARE(json_.datagrams().size(), 0);
}

// The canvas is 15360 x 8640 and its edge belongs to it: 14960 + 400 = 15360 fits, 15000 + 400 =
// 15400 doesn't, nor does 8500 + 200 = 8700 downwards. A width or height of 0 or less is refused
// too.
void tst_SubtitleEditor::canvasCheck_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("result");
    QTest::newRow("fits at the edge") << 14960 << 0 << 400 << 200 << 0;
    QTest::newRow("past the right edge") << 15000 << 0 << 400 << 200 << 1;
    QTest::newRow("whole canvas") << 0 << 0 << 15360 << 8640 << 0;
    QTest::newRow("past the bottom") << 0 << 8500 << 100 << 200 << 1;
    QTest::newRow("zero width") << 0 << 0 << 0 << 200 << 1;
    QTest::newRow("negative height") << 0 << 0 << 100 << -5 << 1;
    // In 32 bits INT_MAX + 100 would come out negative and look as if it fitted, so the sum has to
    // be made in a wider type or avoided.
    QTest::newRow("sum would wrap in 32 bits") << INT_MAX << 0 << 100 << 100 << 1;
}

void tst_SubtitleEditor::canvasCheck()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, result);
    OSDInfo r = emptyOsdInfo();
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    // Queued for every row, but used only where the check refuses; the count below expects one box
    // for result 1 and none for 0.
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    QCOMPARE(dlg_->editor()->checkOSDInfoValid(r), result);
    QCOMPARE(boxes_->boxes().size(), result);
    if (result)
        QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Toolong);
}

// Follows one Apply in order: overlay up, bitmap written and uploaded, a pause, the position
// message, the message that switches the subtitle on, overlay gone.
void tst_SubtitleEditor::applyUploadsBitmapThenShowsIt()
{
    typeSubtitle(3, QString::fromUtf8("字幕 Subtitle"));
    w<QLineEdit>("xEdit")->setText("0");
    w<QLineEdit>("yEdit")->setText("880");
    w<QSlider>("speedSlider")->setValue(3); // sends a step change at once
    // The step message has to arrive before json_ is cleared further down, or it would be counted
    // among the messages of Apply.
    QTRY_COMPARE(json_.datagrams().size(), 1);
    QCOMPARE(json_.datagrams().at(0).bytes, QByteArray(R"({"cmd":"setosd1step","step":3})"));
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    json_.clear();
    // Edited after storing: Apply sends the stored values, not these.
    w<QLineEdit>("yEdit")->setText("100");

    w<QTableWidget>("osdTable")->setCurrentCell(0, 0);
    QTest::mouseClick(w<QPushButton>("applyBtn"), Qt::LeftButton);
    // The click returns with the overlay already up and the upload still to come, so the rest of
    // Apply runs from the event loop that the waits below keep turning.
    auto *overlay = qobject_cast<ProgressDialog *>(QApplication::activeModalWidget());
    QVERIFY(overlay);
    QCOMPARE(overlay->size(), QSize(100, 100));

    // The 3 in the name is the subtitle's id; the linked-folder test expects a 5 there for the
    // same reason.
    const QString bitmap = home_.path() + "/Preview/bmp/wall_osd_3_0.bmp";
    QTRY_COMPARE_WITH_TIMEOUT(upload_.uploads().size(), 1, 5000);
    const simdecoder::ReceivedUpload &u = upload_.uploads().at(0);
    const QByteArray bytes = fileBytes(bitmap);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(u.complete);
    QCOMPARE(u.type, 0x6802u);
    // The box gets this fixed name whatever the local file is called.
    QCOMPARE(u.name, QByteArray("osd.bmp"));
    QCOMPARE(u.size, quint32(bytes.size()));
    // The length field counts 68 bytes more than the bitmap, while the size field above gives the
    // bitmap alone.
    QCOMPARE(u.length, quint32(bytes.size() + 68));
    QVERIFY(u.data == bytes);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(QImage(bitmap).size(), QSize(1920, 200));

    // Settings only after the pause (1 s for a bitmap of this size).
    QCOMPARE(json_.datagrams().size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(json_.datagrams().size(), 2, 5000);
    // y is the stored 880 and not the 100 typed afterwards. The position goes out before the
    // status message that shows the subtitle.
    QCOMPARE(json_.datagrams().at(0).bytes, QByteArray(R"({"cmd":"setosd1info","direction":0,"step":3,"x":0,"y":880})"));
    QCOMPARE(json_.datagrams().at(1).bytes, QByteArray(R"({"cmd":"setosd1status","status":1})"));
    QTRY_VERIFY(!overlay->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(boxes_->boxes().size(), 0);
}

// The renderer refuses a font over 88 % of the box height; the editor shows
// its reason and sends nothing.
void tst_SubtitleEditor::applyOfUndrawableSubtitleShowsWhy()
{
    typeSubtitle(4, "tall");
    w<QLineEdit>("hEdit")->setText("100");
    // With a height of 100 the limit is 88, so 89 is the first size refused; the message ends with
    // the largest size allowed, \":88\".
    w<QLineEdit>("fontEdit")->setText("89");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    w<QTableWidget>("osdTable")->setCurrentCell(0, 0);
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(w<QPushButton>("applyBtn"), Qt::LeftButton);
    QTRY_COMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).title, M_Tip);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_FontTooHigh + QStringLiteral(" :88"));
    QTest::qWait(200);
    QCOMPARE(upload_.connectionCount(), 0);
    QCOMPARE(json_.datagrams().size(), 0);
}

// Preview/bmp is a link to a folder elsewhere holding a file of the
// bitmap's name: Apply neither removes nor writes it, uploads nothing, and
// says why.
void tst_SubtitleEditor::applyThroughLinkedBitmapFolderIsRefused()
{
    const QString folder = home_.path() + "/Preview/bmp";
    // An earlier Apply may have created the real folder, and a link can't be made while something
    // holds that name.
    QDir(folder).removeRecursively();
    QTemporaryDir outside;
    const QString victim = outside.filePath("wall_osd_5_0.bmp");
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the operator's file");
    }
    QVERIFY(QFile::link(outside.path(), folder));
    typeSubtitle(5, "through a link");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    w<QTableWidget>("osdTable")->setCurrentCell(0, 0);
    // Drops warnings left by earlier steps, so that the single one expected below comes from this
    // Apply.
    takeStatusWarnings();
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(w<QPushButton>("applyBtn"), Qt::LeftButton);
    QTRY_COMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_Nofilepath);
    const QStringList warnings = takeStatusWarnings();
    QCOMPARE(warnings.size(), 1);
    // The warning names the link inside the home folder, the path the operator knows, and not the
    // place it leads to.
    QVERIFY2(warnings.at(0).contains(QDir::toNativeSeparators(folder)), qPrintable(warnings.at(0)));
    QCOMPARE(fileBytes(victim), QByteArray("the operator's file"));
    // The listing must hold just the one file, so a temporary or renamed file left through the
    // link would be noticed as well.
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wall_osd_5_0.bmp"});
    QTest::qWait(200);
    QCOMPARE(upload_.connectionCount(), 0);
    QCOMPARE(json_.datagrams().size(), 0);
    QVERIFY(QFile::remove(folder)); // the link, for the tests after this one
}

void tst_SubtitleEditor::applyToUnreachableBoxReportsAndTellsNothing()
{
    const QString nobody = boxAddress(2); // nothing listens there
    // Only the upload port is without a listener. This recorder takes the settings port, so a
    // message sent despite the failed upload would be caught.
    SimJsonRecorder json;
    QVERIFY(json.listen(QHostAddress(nobody), 6004));
    dlg_->setDialogTarget(0, 0, nobody);
    typeSubtitle(1, "lost");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    w<QTableWidget>("osdTable")->setCurrentCell(0, 0);
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(w<QPushButton>("applyBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->boxes().size(), 1, 5000);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_SubtitleUploadFailed + QStringLiteral(": ") + nobody);
    QCOMPARE(boxes_->boxes().at(0).text, QStringLiteral("Subtitle upload failed: ") + nobody); // English chosen
    QVERIFY(!QApplication::activeModalWidget() || !qobject_cast<ProgressDialog *>(QApplication::activeModalWidget()));
    // Longer than the 1 s pause that precedes the settings for a bitmap of this size, so a message
    // merely delayed would still be seen.
    QTest::qWait(1500);
    QCOMPARE(json.datagrams().size(), 0);
}

// Boxes that do not store the bitmap, though every byte of it fits into the
// kernel's buffers: one that reads nothing (and so never ends the
// connection), one that takes the whole file and then resets, one that reads
// the head and closes. The upload fails, the operator hears of it, and the
// subtitle is not switched on.
void tst_SubtitleEditor::applyToABoxThatTakesNothingReportsAndTellsNothing_data()
{
    // mode picks the server's fault, unconfirmed says which of the two messages the operator gets,
    // and complete whether the server ends up with the whole file. A complete file still counts as
    // failed when the connection is reset.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("unconfirmed");
    QTest::addColumn<bool>("complete");
    QTest::newRow("reads nothing") << 0 << true << false;
    QTest::newRow("takes the whole file, then resets") << 1 << false << true;
    QTest::newRow("reads the head, then closes") << 2 << false << false;
}

void tst_SubtitleEditor::applyToABoxThatTakesNothingReportsAndTellsNothing()
{
    QFETCH(int, mode);
    QFETCH(bool, unconfirmed);
    QFETCH(bool, complete);
    typeSubtitle(1, "never shown");
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
    w<QTableWidget>("osdTable")->setCurrentCell(0, 0);
    switch (mode) {
    case 0: upload_.setStalled(true); break;
    case 1: upload_.setResetAfterFile(true); break;
    case 2: upload_.setCloseAfterBytes(88); break;
    }
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(w<QPushButton>("applyBtn"), Qt::LeftButton);
    // Twenty seconds, because the box that reads nothing never ends the connection and the editor
    // has to give up on its own.
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->boxes().size(), 1, 20000);
    QCOMPARE(boxes_->boxes().at(0).text,
             (unconfirmed ? M_Tip_UploadUnconfirmed : M_Tip_SubtitleUploadFailed) + QStringLiteral(": ") + ip_);
    // The server is shared with the tests that follow, so each fault is switched off again
    // whichever one was set.
    upload_.setStalled(false);
    upload_.setResetAfterFile(false);
    upload_.setCloseAfterBytes(-1);
    QTest::qWait(1500);
    // Only the position message is ruled out, as it is the first thing Apply sends after a
    // successful upload.
    for (const auto &d : json_.datagrams())
        QVERIFY2(!d.bytes.contains("setosd1info"), d.bytes.constData());
    QTRY_COMPARE(upload_.uploads().size(), 1);
    QCOMPARE(upload_.uploads().at(0).complete, complete);
}

void tst_SubtitleEditor::sliderHideAndInvalidAddress()
{
    w<QSlider>("speedSlider")->setValue(7);
    QCOMPARE(w<QLabel>("speedLabel")->text(), Ui_Z_Speed + QStringLiteral(" (7)"));
    QTest::mouseClick(w<QPushButton>("hideBtn"), Qt::LeftButton);
    QTRY_COMPARE(json_.datagrams().size(), 2);
    QCOMPARE(json_.datagrams().at(0).bytes, QByteArray(R"({"cmd":"setosd1step","step":7})"));
    QCOMPARE(json_.datagrams().at(1).bytes, QByteArray(R"({"cmd":"clearosd1"})"));

    // 300 doesn't fit in an octet, so this is no address. Moving the slider and clicking hide must
    // then send nothing, and the count stays at the two messages from before.
    dlg_->setDialogTarget(0, 0, "127.21.1.300");
    w<QSlider>("speedSlider")->setValue(2);
    QTest::mouseClick(w<QPushButton>("hideBtn"), Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(json_.datagrams().size(), 2);
}

// The pause grows in steps with the file size, and a limit belongs to the shorter pause: 5 * 1024
// * 1024 = 5242880 bytes still give 1 s, one byte more gives 2 s.
void tst_SubtitleEditor::pauseTable_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("pause");
    // A 54-byte header and 200 lines of 1920 * 3 = 5760 bytes make 1152054 bytes, the size of the
    // default subtitle's bitmap.
    QTest::newRow("1920x200") << qint64(54 + 5760 * 200) << 1000;
    QTest::newRow("exactly 5 MiB") << qint64(5242880) << 1000;
    QTest::newRow("just over 5 MiB") << qint64(5242881) << 2000;
    QTest::newRow("12 MiB") << qint64(12 << 20) << 3000;
    QTest::newRow("25 MiB") << qint64(25 << 20) << 5000;
    QTest::newRow("31 MiB") << qint64(31 << 20) << 8000;
    // A file that isn't there counts as 0 bytes and gets the shortest pause.
    QTest::newRow("missing") << qint64(0) << 1000;
}

void tst_SubtitleEditor::pauseTable()
{
    QFETCH(qint64, bytes);
    QFETCH(int, pause);
    QCOMPARE(WallOsdWidget::pauseForBitmapBytes(bytes), pause);
}

// The dialog is built with Chinese texts and takes the chosen language only when
// applyLanguageTexts() is called, so a new dialog needs that call before it is shown in another
// language.
void tst_SubtitleEditor::languageTexts()
{
    QCOMPARE(dlg_->windowTitle(), QString::fromUtf8("字幕设置"));
    QCOMPARE(w<QPushButton>("applyBtn")->text(), QString::fromUtf8("应用"));
    dlg_->applyLanguageTexts();
    QCOMPARE(dlg_->windowTitle(), Ui_Z_Win);
    QCOMPARE(w<QPushButton>("applyBtn")->text(), Ui_Z_Apply);
    QCOMPARE(w<QPushButton>("hideBtn")->text(), Ui_Z_Clear);
    QCOMPARE(w<QPushButton>("updateBtn")->text(), Ui_Z_Ref);
    // No number follows the text here because the slider hasn't moved;
    // sliderHideAndInvalidAddress() sees \" (7)\" added once it has.
    QCOMPARE(w<QLabel>("speedLabel")->text(), Ui_Z_Speed);
    QCOMPARE(w<QComboBox>("comboBox_4")->itemText(2), Combox_Ali_B);
    QCOMPARE(w<QTableWidget>("osdTable")->horizontalHeaderItem(1)->text(), Table_Content);
    // This button isn't among the texts applyLanguageTexts() replaces, so it keeps the one it was
    // built with.
    QCOMPARE(w<QPushButton>("clearBtn")->text(), QString::fromUtf8("清除"));
}

MC_UTF8_TEST_MAIN(tst_SubtitleEditor)
#include "tst_subtitle_editor.moc"
