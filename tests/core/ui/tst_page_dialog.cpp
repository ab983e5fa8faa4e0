// The page-dialog kit: a settled dialog's size and place, the keys of a
// desktop dialog (Enter in a field presses nothing, Enter on a button
// presses that button, Escape closes), and the file dialogs' folder.

#include "tests/support/FileDialogDriver.h"

#include "core/ui/FramelessWindow.h"
#include "core/ui/PageDialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The first two tests work on a real dialog from makeDialog. The others replace the file dialog
// with a driver that holds the paths to answer with, so no user is needed.
class tst_PageDialog : public QObject
{
    Q_OBJECT

private slots:
    void settledSizeAndPlace();
    void keysOfADesktopDialog();
    void fileDialogsOpenInTheirFolder();
    void savedNameTakesTheFilterSuffix_data();
    void savedNameTakesTheFilterSuffix();

private:
    // A dialog with a field and two buttons, shown and active.
    MyFramelessDialog *makeDialog();
};

// Follows the order the kit expects: fill the content, settle the dialog around it, open it. The
// dialog is on the heap because it deletes itself on closing; callers hold it in a QPointer, which
// turns null when that happens.
MyFramelessDialog *tst_PageDialog::makeDialog()
{
    auto *dialog = new MyFramelessDialog;
    QWidget *content = makePageDialogContent(300, 120);
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("field"));
    field->setGeometry(4, 4, 120, 26);
    auto *first = new QPushButton(QStringLiteral("First"), content);
    first->setObjectName(QStringLiteral("first"));
    first->setGeometry(4, 40, 80, 26);
    auto *second = new QPushButton(QStringLiteral("Second"), content);
    second->setObjectName(QStringLiteral("second"));
    second->setGeometry(90, 40, 80, 26);
    settlePageDialog(*dialog, content, QStringLiteral("Kit"));
    openPageDialog(*dialog);
    return dialog;
}

void tst_PageDialog::settledSizeAndPlace()
{
    QPointer<MyFramelessDialog> dialog = makeDialog();
    // The height given is that of the content alone, so the title bar is added: 120 + 48 = 168,
    // the number used for the position below.
    QCOMPARE(dialog->size(), QSize(300, 120 + kTitleBarHeight));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // Centring counts the screen as at most 1920 by 1080. On a 2560 by 1440 screen the dialog
    // therefore sits at (810, 456), not in the true middle.
    const QSize screen = QGuiApplication::primaryScreen()->size().boundedTo(QSize(1920, 1080));
    QCOMPARE(dialog->pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 168) / 2));
    // This test does not close the dialog, so it has to delete it.
    delete dialog.data();
}

void tst_PageDialog::keysOfADesktopDialog()
{
    QPointer<MyFramelessDialog> dialog = makeDialog();
    // Focus changes and Tab work on the active window, so the checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(dialog.data()));
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("field"));
    auto *first = dialog->findChild<QPushButton *>(QStringLiteral("first"));
    auto *second = dialog->findChild<QPushButton *>(QStringLiteral("second"));
    QSignalSpy firstClicks(first, &QPushButton::clicked);
    QSignalSpy secondClicks(second, &QPushButton::clicked);

    // A button that had the focus before is not pressed by Enter in a field.
    second->setFocus();
    // Moving on from the second button matters: a dialog may remember the last focused button as
    // its default, and Enter would then press it.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    // Both Enter keys are covered by one sum, which is zero as long as neither button was pressed.
    QCOMPARE(firstClicks.count() + secondClicks.count(), 0);
    QVERIFY(dialog->isVisible());

    // Enter on a button presses that one; Tab moves on without the title
    // bar's close button.
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(firstClicks.count(), 1);
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second));
    QTest::keyClick(second, Qt::Key_Enter);
    QCOMPARE(secondClicks.count(), 1);
    QCOMPARE(firstClicks.count(), 1);
    // Return now goes to the dialog itself while the last used button is disabled; its count must
    // stay at 1.
    second->setEnabled(false);
    QTest::keyClick(dialog.data(), Qt::Key_Return);
    QCOMPARE(secondClicks.count(), 1);

    // A full click would also send a release, possibly to a dialog that is already gone.
    QTest::keyPress(dialog.data(), Qt::Key_Escape); // closes on the press
    // Deletion on close is deferred to the event loop, so the pointer is polled until it turns
    // null.
    QTRY_VERIFY(dialog.isNull());
}

// The folder is two levels deep and does not exist yet, so asking for a name must create it.
void tst_PageDialog::fileDialogsOpenInTheirFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/New/Folder");
    FileDialogDriver files;
    // One queued path answers one dialog, in order; the empty one stands for a cancelled dialog,
    // which must come back as an empty name.
    files.queuePath(folder + QStringLiteral("/a.bin"));
    files.queuePath(QString()); // cancelled
    QCOMPARE(askSaveFileName(nullptr, QStringLiteral("Save it"), folder, QStringLiteral("Bin File(*.bin)")),
             folder + QStringLiteral("/a.bin"));
    QVERIFY(QDir(folder).exists());
    QCOMPARE(files.seen().at(0).title, QStringLiteral("Save it"));
    QCOMPARE(files.seen().at(0).folder, folder);
    QCOMPARE(files.seen().at(0).filters, QStringList{QStringLiteral("Bin File(*.bin)")});
    QCOMPARE(askOpenFileName(nullptr, QStringLiteral("Open it"), folder, QStringLiteral("Bin File(*.bin)")),
             QString());
    // The cancelled dialog was really opened, not skipped.
    QCOMPARE(files.seen().size(), 2);
}

// The suffix is added when the typed name has none, so "out1" becomes "out1.bin". A name with
// another suffix, such as "out3.dat", is kept, and a filter without a pattern adds nothing.
void tst_PageDialog::savedNameTakesTheFilterSuffix_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bin, no suffix") << "Bin File(*.bin)" << "out1" << "out1.bin";
    QTest::newRow("bin typed") << "Bin File(*.bin)" << "out2.bin" << "out2.bin";
    QTest::newRow("own suffix kept") << "Bin File(*.bin)" << "out3.dat" << "out3.dat";
    QTest::newRow("txt, no suffix") << "Text File(*.txt)" << "cmds1" << "cmds1.txt";
    QTest::newRow("no pattern") << "All files" << "plain" << "plain";
}

void tst_PageDialog::savedNameTakesTheFilterSuffix()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    FileDialogDriver files;
    files.queuePath(typed); // a bare name, as the operator types it
    // A bare name is taken as lying in the folder passed in, so the result is compared as an
    // absolute path.
    QCOMPARE(askSaveFileName(nullptr, QStringLiteral("Save it"), dir.path(), filter),
             QDir(dir.path()).absoluteFilePath(saved));
}

QTEST_MAIN(tst_PageDialog)
#include "tst_page_dialog.moc"
