// What the subtitle editor and the banner editor share, one table of cases
// run against both, each on a real database file: a row the database cannot
// take is reported and stays in the form, and Add refuses a number already
// used (a negative one too) and a missing one. What only one of them does is
// in tst_subtitle_editor and tst_banner_editor.
//
// Adding talks to no box: the dialogs are pointed at a loopback address.
#include "decoder/ui/WallOsdDlg.h"
#include "decoder/ui/WallTableLogoDlg.h"

#include "core/UiTexts.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SpoiledDatabase.h"
#include "tests/support/Utf8TestMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

class tst_RecordEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void unstorableRowIsReportedAndKept_data();
    void unstorableRowIsReportedAndKept();
    void addRefusesUsedAndMissingNumbers_data();
    void addRefusesUsedAndMissingNumbers();

private:
    // Opens the editor named by the current row's "editor" on a fresh copy
    // of the database.
    void openEditor();
    template <typename T>
    T *w(const char *name) { return dlg_->findChild<T *>(QString::fromLatin1(name)); }
    void add(const QString &id, const QString &text);
    int rows() { return w<QTableWidget>("osdTable")->rowCount(); }

    QTemporaryDir home_;
    QString db_;
    std::unique_ptr<QDialog> dlg_;
    std::unique_ptr<MessageBoxDriver> boxes_;
};

void tst_RecordEditor::initTestCase()
{
    QVERIFY(home_.isValid());
    // The database file lies in the program folder, as it must.
    qputenv("MATRIX_CONSOLE_HOME", home_.path().toUtf8());
    QVERIFY(QDir().mkpath(home_.path() + "/Preview/database"));
    QVERIFY(QFile::link(QStringLiteral(MC_BIN_DIR "/Preview/font"), home_.path() + "/Preview/font"));
    db_ = home_.path() + "/Preview/database/NodeDeck.db";
}

void tst_RecordEditor::cleanup()
{
    dlg_.reset();
    boxes_.reset();
}

void tst_RecordEditor::openEditor()
{
    QFETCH(QString, editor);
    QFile::remove(db_);
    QFile::remove(db_ + "-journal");
    QVERIFY(QFile::copy(QStringLiteral(MC_BIN_DIR "/Preview/database/NodeDeck.db"), db_));
    QFile(db_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    boxes_ = std::make_unique<MessageBoxDriver>();
    const QString ip = QStringLiteral("127.0.0.1");
    if (editor == QLatin1String("subtitle")) {
        auto *dlg = new WallOsdDlg(db_);
        dlg->setDialogTarget(0, 0, ip);
        dlg_.reset(dlg);
    } else {
        auto *dlg = new WallTableLogoDlg(db_);
        dlg->setDialogTarget(0, 0, ip);
        dlg_.reset(dlg);
    }
    dlg_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg_.get()));
}

void tst_RecordEditor::add(const QString &id, const QString &text)
{
    w<QLineEdit>("idLineEdit")->setText(id);
    w<QTextEdit>("textEdit")->setPlainText(text);
    QTest::mouseClick(w<QPushButton>("addBtn"), Qt::LeftButton);
}

// The database cannot take the row: the operator is told, and what was typed
// stays in the form for another try.
void tst_RecordEditor::unstorableRowIsReportedAndKept_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("state");
    const QStringList states = {
        "locked", "damaged", "empty", "missing",
        // Swapped in while the editor is open: refused at the open, nothing
        // written where the link leads.
        "fifo", "linked outside",
        // SQLite writes in place: a second name of the file or of its
        // journal would take the rows wherever it stands.
        "hard-linked outside", "journal hard-linked outside"};
    for (const char *editor : {"subtitle", "banner"})
        for (const QString &state : states)
            QTest::addRow("%s, %s", editor, qPrintable(state)) << QString::fromLatin1(editor) << state;
}

void tst_RecordEditor::unstorableRowIsReportedAndKept()
{
    QFETCH(QString, state);
    openEditor();
    SpoiledDatabase spoiled(db_, state);
    QVERIFY(spoiled.ok());
    boxes_->queueAnswer(MessageBoxDriver::Ok);
    add("5", QString::fromUtf8("不要丢失 keep me"));
    spoiled.release();
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, M_Tip_RowNotStored);
    QVERIFY(spoiled.outsideUnchanged());
    QCOMPARE(rows(), 0);
    QCOMPARE(w<QTextEdit>("textEdit")->toPlainText(), QString::fromUtf8("不要丢失 keep me"));
    QCOMPARE(w<QLineEdit>("idLineEdit")->text(), QString("5"));
    QCOMPARE(boxes_->unexpectedCount(), 0);
}

void tst_RecordEditor::addRefusesUsedAndMissingNumbers_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("first");  // stored first
    QTest::addColumn<QString>("second"); // then added
    QTest::addColumn<QString>("refusal"); // empty: stored too
    for (const char *editor : {"subtitle", "banner"}) {
        const QString e = QString::fromLatin1(editor);
        QTest::addRow("%s, used number", editor) << e << "7" << "7" << M_Tip_Snnumber;
        QTest::addRow("%s, used number 0", editor) << e << "0" << "0" << M_Tip_Snnumber;
        QTest::addRow("%s, used negative number", editor) << e << "-2" << "-2" << M_Tip_Snnumber;
        QTest::addRow("%s, missing number", editor) << e << "3" << "" << M_Tip_Snnull;
        QTest::addRow("%s, another number", editor) << e << "3" << "-3" << QString();
    }
}

void tst_RecordEditor::addRefusesUsedAndMissingNumbers()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, refusal);
    openEditor();
    add(first, "first");
    QCOMPARE(rows(), 1);
    if (!refusal.isEmpty())
        boxes_->queueAnswer(MessageBoxDriver::Ok);
    add(second, "second");
    if (refusal.isEmpty()) {
        QCOMPARE(boxes_->boxes().size(), 0);
        QCOMPARE(rows(), 2);
        return;
    }
    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().at(0).text, refusal);
    QCOMPARE(boxes_->boxes().at(0).title, M_Tip);
    QCOMPARE(rows(), 1);
    QCOMPARE(boxes_->unexpectedCount(), 0);
}

MC_UTF8_TEST_MAIN(tst_RecordEditor)
#include "tst_record_editor.moc"
