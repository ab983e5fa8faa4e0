// The scene-polling dialog: the group table and its files ("baseSP.bin",
// export and import), the list edits and their refusals, polling on its
// timer (driven through the timer's slot, so no test waits for seconds),
// the groups across a disconnect, several dialogs at once, and the keys.
//
// Recalls are checked as the frames queued on the active link.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SimDelivery.h"
#include "tests/support/SwitcherTestKit.h"

#include "core/UiTexts.h"
#include "link/files/ScenePollingFile.h"
#include "link/protocol/SwitcherCommands.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "tests/support/QueuedCommand.h"
#include "pages/matrix/ScenePollingStore.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_ScenePolling.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using simtest::takeQueuedFrames;

// The frames queued once the event loop has run (the first shot of a run
// comes from a 0 ms timer): waits until some arrive, at most two seconds.
QList<QByteArray> framesAfterEvents()
{
    // Returns as soon as one 10 ms pass brings frames, so a passing test waits a few passes and
    // not the full 200. When nothing arrives it returns an empty list, and the caller's comparison
    // is what fails.
    QList<QByteArray> got;
    for (int waited = 0; waited < 2000 && got.isEmpty(); waited += 10) {
        QTest::qWait(10);
        got += takeQueuedFrames();
    }
    return got;
}

// The scene is counted from 0 here while the tables show it from 1: recall(0) is the frame for the
// row numbered "1".
QByteArray recall(quint32 scene) { return buildLoadScene(scene).frame; }

// The frames of recalls in order: each recall is followed by the route-table
// read that brings the grid up to the recalled routes.
QList<QByteArray> recalled(std::initializer_list<quint32> sceneList)
{
    QList<QByteArray> out;
    // Two frames go out per scene, so recalled({1, 5}) expects four: recall 1, a route-table read,
    // recall 5, another read. A recall without its read fails the comparison.
    for (quint32 s : sceneList)
        out << recall(s) << buildReadRouteTable().frame;
    return out;
}

// Finds a widget by object name and type. A renamed widget or a wrong T gives null, which most
// callers dereference at once, so the object names used in these tests have to change together
// with the dialog's.
template <class T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QTableWidget *scenes(QWidget *d) { return child<QTableWidget>(d, "sceneTable"); }
QTableWidget *polling(QWidget *d) { return child<QTableWidget>(d, "pollingTable"); }
// click() runs the connected handlers before it returns, so results can be checked on the next
// line. On a disabled button it does nothing, without an error.
void press(QWidget *d, const char *name) { child<QPushButton>(d, name)->click(); }

// The check box sits inside a holder widget set on column 0, not in the table item, so it is
// looked up through cellWidget(). A row without a holder gives null; tick() and ticks() don't test
// for that and must be given rows that are filled.
QCheckBox *tickBox(QTableWidget *table, int row)
{
    QWidget *cell = table->cellWidget(row, 0);
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

// Sets ticks and clears none, so ticks from earlier steps add up: a second call with {2} after {0}
// leaves both rows ticked.
void tick(QTableWidget *table, std::initializer_list<int> rows)
{
    for (int r : rows)
        tickBox(table, r)->setChecked(true);
}

QList<int> ticks(QTableWidget *table)
{
    QList<int> out;
    for (int r = 0; r < table->rowCount(); ++r)
        if (tickBox(table, r)->isChecked())
            out << r;
    return out;
}

// Column 1 (the scene numbers) of every row.
QStringList numbers(QTableWidget *table)
{
    // A missing item becomes an empty string, so the list keeps one entry per row and a
    // half-filled row shows up in the comparison instead of crashing.
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, 1) ? table->item(r, 1)->text() : QString());
    return out;
}

// Groups as a file: group g lists the given 0-based scenes, with seconds.
ScenePollingGroups groupsWith(int g, std::initializer_list<int> sceneList, quint32 seconds)
{
    // The slot is the scene counted from 0 and the value is the same scene counted from 1, with 0
    // for absent. groupsWith(0, {1, 4}, 12) puts 2 in slot 1 and 5 in slot 4, which the table
    // lists as "2", "5". The order inside the braces is lost, because the slot decides the
    // position.
    ScenePollingGroups groups{};
    for (int s : sceneList)
        groups[size_t(g)].members[s] = quint8(s + 1);
    groups[size_t(g)].setSeconds(seconds);
    return groups;
}

} // namespace

// Qt Test runs the private slots in declaration order, with init() and cleanup() around each test
// and each data row. The tests share process-wide state: the group table, the last group index,
// the device record, the scene names and the link's queues. A test that changes more of it needs a
// matching reset in one of those two.
class tst_ScenePollingDialog : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsTheDeviceScenes();
    void groupBytesAndExportRoundTrip();
    void reopenedDialogStartsOnTheLastGroup();
    void importRefusal_data();
    void importRefusal();
    void editRefusals();
    void sceneAddedTwiceStaysUntilLastRow();
    void moveThenRefreshListsAscending();
    void headerTicksAll();
    void startChecks_data();
    void startChecks();
    void pollingRecallsEachSceneInOrder();
    void singleRowRecalledOnceAtStart();
    void groupBeyondTheDeviceEmptiesTheTable();
    void disconnectThenCloseKeepsTheFile();
    void refusedBaseFileIsNotOverwritten();
    void failedWriteIsReported();
    void severalDialogsPollApart();
    void openedFromTheMatrixPage();
    void keysOfTheDialog();

private:
    QString base() const { return home_.path() + QStringLiteral("/UserScenePollingConfig/baseSP.bin"); }
    QString folder() const { return home_.path() + QStringLiteral("/UserScenePollingConfig"); }

    // Temporary home for the run; base() and folder() point below it, so the operator's own groups
    // are not touched.
    QTemporaryDir home_;
    // Copy of the global scene names, put back by cleanup() because a test may rename one.
    QString layoutNames_[30];
};

void tst_ScenePollingDialog::initTestCase()
{
    // A failure here stops the whole run, which is wanted: without the home the tests would read
    // and write in some other folder.
    QVERIFY(apptest::makeRuntimeHome(home_));
    for (int i = 0; i < 30; ++i)
        layoutNames_[i] = ScomboBox_Layout[i];
}

void tst_ScenePollingDialog::init()
{
    // Two removals, because failedWriteIsReported() puts a plain file at this path and may fail
    // before taking it away. The first clears a folder, the second a file; mkpath() could not
    // create the folder while a file holds its name.
    QDir(folder()).removeRecursively();
    QFile::remove(folder());
    QVERIFY(QDir().mkpath(folder()));
    switchertest::resetQueuesAndState(acting);
    // Set after the reset, so that the reset cannot clear it. The expected row counts, the limit
    // in editRefusals() and the out-of-range scene 9 in groupBeyondTheDeviceEmptiesTheTable() all
    // rest on six scenes.
    record::deviceState.sceneCount = 6;
    // The index outlives the dialog that set it. Left alone, a test ending on Group 3 would make
    // the next test's dialog open there instead of on Group 1.
    scenePollingGroupIndex() = -1; // as at the start of a run
}

void tst_ScenePollingDialog::cleanup()
{
    // Dialogs made with plain new, or opened by the matrix page, survive a test that returns early
    // on a failed check. They are collected first and deleted afterwards, and the QPointer turns
    // null if deleting one takes another with it, which makes the second delete harmless.
    QList<QPointer<QWidget>> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Ui_ScenePolling *>(w))
            dialogs.append(w);
    for (const QPointer<QWidget> &w : dialogs)
        delete w.data();
    // Drained once the dialogs are gone, when their polling can't queue more, and before the link
    // is changed to None.
    takeQueuedFrames();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    for (int i = 0; i < 30; ++i)
        ScomboBox_Layout[i] = layoutNames_[i];
}

void tst_ScenePollingDialog::listsTheDeviceScenes()
{
    // Renamed before the dialog is built, because the constructor already fills the scene list.
    // Row 3 must then show the new name while row 0 keeps its default.
    ScomboBox_Layout[3] = QStringLiteral("Stage");
    Ui_ScenePolling dialog;
    QCOMPARE(scenes(&dialog)->rowCount(), 6);
    QCOMPARE(numbers(scenes(&dialog)), (QStringList{"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(scenes(&dialog)->item(0, 2)->text(), QStringLiteral("Layout-1"));
    QCOMPARE(scenes(&dialog)->item(3, 2)->text(), QStringLiteral("Stage"));
    QCOMPARE(scenes(&dialog)->horizontalHeaderItem(0)->text(), QStringLiteral("All"));
    QCOMPARE(polling(&dialog)->horizontalHeaderItem(2)->text(), QStringLiteral("Scene Name"));
    auto *groups = child<QComboBox>(&dialog, "groupCombo");
    // The number of groups is fixed at ten and does not follow the six scenes of the device.
    QCOMPARE(groups->count(), 10);
    QCOMPARE(groups->itemText(9), QStringLiteral("Group 10"));
    QCOMPARE(polling(&dialog)->rowCount(), 0); // no baseSP.bin: empty groups
    QCOMPARE(child<QLineEdit>(&dialog, "timeEdit")->text(), QStringLiteral("0"));
    QCOMPARE(dialog.size(), QSize(888, 656));
}

void tst_ScenePollingDialog::groupBytesAndExportRoundTrip()
{
    auto dialog = std::make_unique<Ui_ScenePolling>();
    // Rows count from 0, so these are scenes 3 and 6.
    tick(scenes(dialog.get()), {2, 5});
    press(dialog.get(), "addButton");
    QCOMPARE(numbers(polling(dialog.get())), (QStringList{"3", "6"}));
    QCOMPARE(ticks(scenes(dialog.get())), (QList<int>{2, 5})); // the ticks stay
    // Typing a time changes just the field; a successful start copies it into the group. The start
    // succeeds because the list has two rows and 30 lies within 5 to 86400.
    child<QLineEdit>(dialog.get(), "timeEdit")->setText(QStringLiteral("30"));
    press(dialog.get(), "startStopButton"); // stores the time
    press(dialog.get(), "startStopButton");
    QVERIFY(!dialog->pollingActive());

    FileDialogDriver files;
    const QString exported = folder() + QStringLiteral("/export.bin");
    // The answer has to be queued before the press, since the file dialog opens and is answered
    // inside the click.
    files.queuePath(exported);
    press(dialog.get(), "exportButton");
    QCOMPARE(files.seen().size(), 1);
    QCOMPARE(files.seen().at(0).title, QStringLiteral("Save Scene Polling file"));
    QCOMPARE(files.seen().at(0).folder, QDir(folder()).absolutePath());
    QCOMPARE(files.seen().at(0).filters, QStringList{QStringLiteral("Bin File(*.bin)")});
    // Ten groups of 34 bytes make 340. In the first group slot 2 holds scene 3 and slot 5 holds
    // scene 6; byte 33, the group's last, is the low byte of the time: 0x1E is 30 seconds.
    QByteArray expected(340, '\0');
    expected[2] = 3;
    expected[5] = 6;
    expected[33] = 0x1E;
    QCOMPARE(apptest::readAll(exported), expected);
    // A name typed without a suffix is saved with the filter's.
    files.queuePath(QStringLiteral("groups1"));
    press(dialog.get(), "exportButton");
    QCOMPARE(apptest::readAll(folder() + QStringLiteral("/groups1.bin")), expected);
    QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("/groups1")));

    // Emptied, then the export imported: the view shows it at once.
    tick(polling(dialog.get()), {0, 1});
    press(dialog.get(), "deleteButton");
    QCOMPARE(polling(dialog.get())->rowCount(), 0);
    // This 7 is not stored, as polling isn't started. The import must replace it with 30, which
    // shows that the time field is refreshed as well as the list.
    child<QLineEdit>(dialog.get(), "timeEdit")->setText(QStringLiteral("7"));
    files.queuePath(exported);
    press(dialog.get(), "importButton");
    // Index 2, because the two exports are entries 0 and 1.
    QCOMPARE(files.seen().at(2).title, QStringLiteral("Select Scene Polling file"));
    QCOMPARE(numbers(polling(dialog.get())), (QStringList{"3", "6"}));
    QCOMPARE(child<QLineEdit>(dialog.get(), "timeEdit")->text(), QStringLiteral("30"));

    // Closing writes baseSP.bin; the next dialog reads it back.
    dialog->close();
    QCOMPARE(apptest::readAll(base()), expected);
    dialog.reset();
    Ui_ScenePolling again;
    QCOMPARE(numbers(polling(&again)), (QStringList{"3", "6"}));
}

void tst_ScenePollingDialog::importRefusal_data()
{
    // 339 and 341 lie one byte either side of the valid 340, so the size check has to be exact.
    // The bytes are non-zero, so that a file wrongly taken in would change the table.
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("339 bytes") << QByteArray(339, '\x01');
    QTest::newRow("341 bytes") << QByteArray(341, '\x01');
    QTest::newRow("empty") << QByteArray();
}

void tst_ScenePollingDialog::importRefusal()
{
    QFETCH(QByteArray, file);
    const QByteArray before = serialiseScenePollingFile(groupsWith(0, {1, 4}, 12));
    QVERIFY(apptest::writeAll(base(), before));
    const QString path = folder() + QStringLiteral("/bad.bin");
    QVERIFY(apptest::writeAll(path, file));
    Ui_ScenePolling dialog;
    // Checked before the import, so that "unchanged" afterwards means these two scenes and not an
    // empty list that was never loaded.
    QCOMPARE(numbers(polling(&dialog)), (QStringList{"2", "5"}));
    FileDialogDriver files;
    files.queuePath(path);
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    press(&dialog, "importButton");
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().at(0).text, SMSG_ImportError_FileSizeError);
    // The refusal must leave three things as they were: the table in memory here, the rows on the
    // next line, and the file after closing.
    QCOMPARE(serialiseScenePollingFile(scenePollingTable()), before);
    QCOMPARE(numbers(polling(&dialog)), (QStringList{"2", "5"}));
    dialog.close();
    QCOMPARE(apptest::readAll(base()), before);
}

void tst_ScenePollingDialog::editRefusals()
{
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groupsWith(0, {0, 1, 2}, 10))));
    Ui_ScenePolling dialog;
    MessageBoxDriver boxes;
    // Six answers for five expected boxes. An unexpected sixth box would be answered and then fail
    // the comparison of the count, instead of blocking the test.
    boxes.queueAnswers({MessageBoxDriver::Ok, MessageBoxDriver::Ok, MessageBoxDriver::Ok, MessageBoxDriver::Ok,
                        MessageBoxDriver::Ok, MessageBoxDriver::Ok});
    press(&dialog, "addButton");                 // nothing ticked
    tick(scenes(&dialog), {0, 3, 4, 5});
    press(&dialog, "addButton");                 // 3 + 4 > 6
    // Four rows are still ticked on the left at this point, so the refusal also shows that Delete
    // looks at the right-hand list alone.
    press(&dialog, "deleteButton");              // nothing ticked on the right
    press(&dialog, "moveUpButton");              // nothing ticked on the right
    tick(polling(&dialog), {0, 2});
    press(&dialog, "moveDownButton");            // two ticked
    QTRY_COMPARE(boxes.boxes().size(), 5);
    QStringList texts;
    for (const MessageBoxDriver::Box &b : boxes.boxes())
        texts << b.text;
    QCOMPARE(texts, (QStringList{
        QStringLiteral("Add failed,no object selected in the left list"),
        QStringLiteral("Add failed,exceeding the maximum supported polling count(>6)"),
        QStringLiteral("Delete failed,no object selected in the right list"),
        QStringLiteral("Move failed,no object selected in the right list"),
        QStringLiteral("Move failed,only one object can be selected from the right list"),
    }));
    // The refused Add is all or nothing: three of its four scenes would have fitted, yet none was
    // added. The table is compared as well as the rows, because the two are changed separately.
    QCOMPARE(numbers(polling(&dialog)), (QStringList{"1", "2", "3"}));
    QCOMPARE(serialiseScenePollingFile(scenePollingTable()),
             serialiseScenePollingFile(groupsWith(0, {0, 1, 2}, 10)));
}

void tst_ScenePollingDialog::sceneAddedTwiceStaysUntilLastRow()
{
    // A group has one slot per scene, so two rows for scene 4 share slot 3. Deleting one of them
    // must leave the slot filled while the other row still lists the scene; clearing it too early
    // would lose the scene on the next refresh or save.
    Ui_ScenePolling dialog;
    tick(scenes(&dialog), {3});
    press(&dialog, "addButton");
    press(&dialog, "addButton");
    QCOMPARE(numbers(polling(&dialog)), (QStringList{"4", "4"}));
    QCOMPARE(scenePollingTable()[0].members[3], quint8(4));
    tick(polling(&dialog), {0});
    press(&dialog, "deleteButton");
    QCOMPARE(numbers(polling(&dialog)), QStringList{"4"});
    QCOMPARE(scenePollingTable()[0].members[3], quint8(4));
    // The remaining row has moved up to row 0 and is unticked, so it needs a tick of its own.
    tick(polling(&dialog), {0});
    press(&dialog, "deleteButton");
    QCOMPARE(polling(&dialog)->rowCount(), 0);
    QCOMPARE(scenePollingTable()[0].members[3], quint8(0));
}

void tst_ScenePollingDialog::moveThenRefreshListsAscending()
{
    // Moving reorders the rows on screen but has no place in the file format, where the slot gives
    // the order. The rows go 1,3,5 to 3,1,5 and back, then to 3,1,5 once more; leaving the group
    // and returning rebuilds them from the slots as 1,3,5.
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groupsWith(0, {0, 2, 4}, 10))));
    Ui_ScenePolling dialog;
    tick(polling(&dialog), {0});
    press(&dialog, "moveDownButton");
    QCOMPARE(numbers(polling(&dialog)), (QStringList{"3", "1", "5"}));
    QCOMPARE(ticks(polling(&dialog)), QList<int>{1}); // the tick moves along
    press(&dialog, "moveUpButton");
    press(&dialog, "moveUpButton");                   // already first: nothing
    QCOMPARE(numbers(polling(&dialog)), (QStringList{"1", "3", "5"}));
    tick(polling(&dialog), {});
    press(&dialog, "moveDownButton");
    auto *groups = child<QComboBox>(&dialog, "groupCombo");
    dialog.SLT_SelectGroup(1);
    QCOMPARE(polling(&dialog)->rowCount(), 0);
    // The slot is called directly, so this checks that it also brings the combo box along.
    QCOMPARE(groups->currentIndex(), 1);
    dialog.SLT_SelectGroup(0);
    QCOMPARE(numbers(polling(&dialog)), (QStringList{"1", "3", "5"}));
}

void tst_ScenePollingDialog::reopenedDialogStartsOnTheLastGroup()
{
    ScenePollingGroups groups = groupsWith(0, {0, 1}, 5);
    groups[3].members[2] = 3;
    groups[3].members[4] = 5;
    groups[3].setSeconds(12);
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groups)));
    {
        Ui_ScenePolling dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *combo = child<QComboBox>(&dialog, "groupCombo");
        QCOMPARE(combo->currentIndex(), 0);
        // Group 4 chosen from the keyboard, as the operator may.
        combo->setFocus();
        // From index 0, three presses reach index 3, which is Group 4. Each press selects a group,
        // so Groups 2 and 3 are shown on the way and must not disturb the table.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), 3);
        QCOMPARE(numbers(polling(&dialog)), (QStringList{"3", "5"}));
        dialog.close();
    }
    // Opened again: on Group 4, with its scenes and time.
    Ui_ScenePolling again;
    QCOMPARE(child<QComboBox>(&again, "groupCombo")->currentIndex(), 3);
    QCOMPARE(again.pollingGroupIndex(), 3);
    QCOMPARE(numbers(polling(&again)), (QStringList{"3", "5"}));
    QCOMPARE(child<QLineEdit>(&again, "timeEdit")->text(), QStringLiteral("12"));
    // Back to Group 1 there: the next dialog starts on it.
    again.SLT_SelectGroup(0);
    // Built while the previous dialog is still open, so the last group has to be recorded when it
    // is selected, not when a dialog closes.
    Ui_ScenePolling third;
    QCOMPARE(child<QComboBox>(&third, "groupCombo")->currentIndex(), 0);
    QCOMPARE(numbers(polling(&third)), (QStringList{"1", "2"}));
}

void tst_ScenePollingDialog::headerTicksAll()
{
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groupsWith(0, {0, 1}, 10))));
    Ui_ScenePolling dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QHeaderView *header = polling(&dialog)->horizontalHeader();
    // A point 5 pixels inside the first section. The header is a scroll area, so the click goes to
    // its viewport; the window is shown first so that the header has its real geometry.
    const QPoint first(header->sectionViewportPosition(0) + 5, header->height() / 2);
    // One of two rows is ticked, the mixed case: the first click must fill in the missing tick,
    // not invert the rows. The second click, with both ticked, clears them.
    tick(polling(&dialog), {1});
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QCOMPARE(ticks(polling(&dialog)), (QList<int>{0, 1}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QCOMPARE(ticks(polling(&dialog)), QList<int>{});
    dialog.SLT_SRC_HHeadClicked(1); // other sections do nothing
    QCOMPARE(ticks(scenes(&dialog)), QList<int>{});
    dialog.SLT_SRC_HHeadClicked(0);
    QCOMPARE(ticks(scenes(&dialog)).size(), 6);
}

void tst_ScenePollingDialog::startChecks_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QString>("message"); // empty: polling starts
    // The rows sit on both sides of each limit: 4 and 5, 86400 and 86401. The empty list comes
    // with a valid time, so that the time can't be the reason for its refusal.
    const QString range = QStringLiteral("The polling time value is error,time range:5~86400");
    QTest::newRow("4 s") << "4" << true << range;
    QTest::newRow("86401 s") << "86401" << true << range;
    QTest::newRow("no time") << "" << true << range;
    QTest::newRow("5 s") << "5" << true << "";
    QTest::newRow("86400 s") << "86400" << true << "";
    QTest::newRow("empty list") << "10" << false << "The polling item is empty";
}

void tst_ScenePollingDialog::startChecks()
{
    QFETCH(QString, time);
    QFETCH(bool, rows);
    QFETCH(QString, message);
    if (rows)
        QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groupsWith(0, {1}, 10))));
    Ui_ScenePolling dialog;
    child<QLineEdit>(&dialog, "timeEdit")->setText(time);
    MessageBoxDriver boxes;
    if (!message.isEmpty())
        boxes.queueAnswer(MessageBoxDriver::Ok);
    press(&dialog, "startStopButton");
    QTRY_COMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
    QCOMPARE(dialog.pollingActive(), message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(boxes.boxes().at(0).text, message);
        // A refused start must not store the typed time. With a file the group keeps its 10
        // seconds; in the empty-list row there is no file, so it stays 0 although "10" was typed.
        QCOMPARE(scenePollingTable()[0].seconds(), rows ? 10u : 0u);
    } else {
        QCOMPARE(scenePollingTable()[0].seconds(), time.toUInt());
    }
}

void tst_ScenePollingDialog::pollingRecallsEachSceneInOrder()
{
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groupsWith(0, {0, 2, 3}, 5))));
    Ui_ScenePolling dialog;
    dialog.show();
    // The first row's name cell is current before Start: still recalled.
    polling(&dialog)->setCurrentCell(0, 2);
    // Selecting a cell must not recall a scene by itself. This also proves the queue empty, so the
    // frames found after Start come from polling.
    QVERIFY(takeQueuedFrames().isEmpty());
    press(&dialog, "startStopButton");
    QVERIFY(dialog.pollingActive());
    QCOMPARE(child<QPushButton>(&dialog, "startStopButton")->text(), QStringLiteral("Stop"));
    // Everything that could change the list or its group is locked during a run, since the shots
    // walk the rows by position. The widget's name is passed as the message, so a failure tells
    // which one stayed enabled.
    for (const char *locked : {"sceneTable", "groupCombo", "addButton", "deleteButton", "moveUpButton",
                               "moveDownButton", "exportButton", "importButton", "timeEdit", "pollingTable"})
        QVERIFY2(!child<QWidget>(&dialog, locked)->isEnabled(), locked);
    QVERIFY(child<QWidget>(&dialog, "minimizeButton")->isEnabled());
    QCOMPARE(framesAfterEvents(), recalled({0})); // the 0 ms first shot
    auto *timer = dialog.findChild<QTimer *>(QStringLiteral("pollingTimer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    // The group's 5 seconds in milliseconds; it is read after the first shot, which used a 0 ms
    // interval.
    QCOMPARE(timer->interval(), 5000);

    // Each further shot recalls the next row, then the list starts over.
    const QList<quint32> expected = {2, 3, 0, 2};
    for (quint32 scene : expected) {
        dialog.SLT_SendTimer_Timeout();
        QCOMPARE(takeQueuedFrames(), recalled({scene}));
    }

    press(&dialog, "startStopButton");
    QVERIFY(!dialog.pollingActive());
    QVERIFY(!timer->isActive());
    QCOMPARE(child<QPushButton>(&dialog, "startStopButton")->text(), QStringLiteral("Start"));
    QVERIFY(child<QWidget>(&dialog, "addButton")->isEnabled());
    // A timeout that arrives after Stop must send nothing, so the slot has to check the running
    // state itself and not rely on the timer being stopped.
    dialog.SLT_SendTimer_Timeout();
    QVERIFY(takeQueuedFrames().isEmpty());
}

void tst_ScenePollingDialog::singleRowRecalledOnceAtStart()
{
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groupsWith(0, {4}, 5))));
    Ui_ScenePolling dialog;
    press(&dialog, "startStopButton");
    QCOMPARE(framesAfterEvents(), recalled({4}));
    // With one row there is nothing to switch to, so later shots stay silent instead of recalling
    // the scene already shown.
    dialog.SLT_SendTimer_Timeout();
    dialog.SLT_SendTimer_Timeout();
    QVERIFY(takeQueuedFrames().isEmpty());
    // A second run recalls it again at once.
    press(&dialog, "startStopButton");
    // The press above stopped the run; this one starts it, and the memory of the single recall
    // must not carry over.
    press(&dialog, "startStopButton");
    QCOMPARE(framesAfterEvents(), recalled({4}));
}

void tst_ScenePollingDialog::groupBeyondTheDeviceEmptiesTheTable()
{
    ScenePollingGroups groups = groupsWith(0, {0}, 10);
    // One scene beyond the device rejects the whole table: scene 1 in the same group and the valid
    // scene 3 in Group 4 go too, and so does the stored time. The result is 340 zero bytes.
    groups[0].members[1] = 9; // scene 9 on a 6-scene device
    groups[3].members[2] = 3;
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groups)));
    Ui_ScenePolling dialog;
    QCOMPARE(polling(&dialog)->rowCount(), 0);
    QCOMPARE(serialiseScenePollingFile(scenePollingTable()), QByteArray(340, '\0'));
}

void tst_ScenePollingDialog::disconnectThenCloseKeepsTheFile()
{
    // With no scenes known, 2 and 6 both exceed the count of 0, which on a connected device would
    // empty the table. Without a link that rule must not apply, or closing the dialog would
    // overwrite the operator's file with empty groups.
    const QByteArray saved = serialiseScenePollingFile(groupsWith(2, {1, 5}, 60));
    QVERIFY(apptest::writeAll(base(), saved));
    auto *dialog = new Ui_ScenePolling;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->SLT_SelectGroup(2);
    QCOMPARE(numbers(polling(dialog)), (QStringList{"2", "6"}));

    // The link goes down: the device state is cleared (no scenes now), the
    // groups stay, and showing a group afterwards empties nothing.
    record::resetDeviceState();
    record::linkWentDown();
    acting.become(LinkState::None);
    dialog->SLT_SelectGroup(2);
    // The view is empty while the table still holds the group; the file comparison at the end
    // tells the two apart.
    QCOMPARE(polling(dialog)->rowCount(), 0);
    // Taken before close(), because the dialog deletes itself and the plain pointer is then no
    // longer usable. The deletion happens in the event loop, hence the retrying check.
    QPointer<Ui_ScenePolling> closing(dialog);
    dialog->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(apptest::readAll(base()), saved);
}

void tst_ScenePollingDialog::refusedBaseFileIsNotOverwritten()
{
    QVERIFY(apptest::writeAll(base(), QByteArray(339, '\x02')));
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    auto dialog = std::make_unique<Ui_ScenePolling>();
    // Compared without waiting: the file is read and refused inside the constructor, so the box
    // has come and gone by now. Its answer was queued before the dialog was made for the same
    // reason.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().at(0).text, SMSG_ImportError_FileSizeError);
    QCOMPARE(polling(dialog.get())->rowCount(), 0);
    dialog->close();
    // The table is empty because the file was refused, not because the operator emptied it, so
    // closing must leave the odd file alone.
    QCOMPARE(apptest::readAll(base()), QByteArray(339, '\x02'));

    // Once the operator has made a group, closing writes it.
    dialog = std::make_unique<Ui_ScenePolling>();
    tick(scenes(dialog.get()), {0});
    press(dialog.get(), "addButton");
    dialog->close();
    QCOMPARE(apptest::readAll(base()).size(), 340);
}

void tst_ScenePollingDialog::failedWriteIsReported()
{
    // The folder is a file: nothing can be written below it.
    QVERIFY(QDir(folder()).removeRecursively());
    QVERIFY(apptest::writeAll(folder(), "not a folder"));
    auto dialog = std::make_unique<Ui_ScenePolling>();
    tick(scenes(dialog.get()), {1});
    press(dialog.get(), "addButton");
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    dialog->close();
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(!boxes.boxes().at(0).text.isEmpty());
    // The table is kept for the next dialog, newer than any file.
    dialog = std::make_unique<Ui_ScenePolling>();
    // No file can be read here, so the "2" can come only from the table kept in memory after the
    // failed write.
    QCOMPARE(numbers(polling(dialog.get())), QStringList{"2"});
    QVERIFY(QFile::remove(folder()));
    QVERIFY(QDir().mkpath(folder()));
    // No edit was made in this dialog, yet closing writes: the changes still count as unsaved
    // until a write succeeds. The file in the way had to go before mkpath() could make the folder.
    dialog->close();
    QCOMPARE(apptest::readAll(base()).size(), 340);
}

void tst_ScenePollingDialog::severalDialogsPollApart()
{
    // The dialogs share one group table, but group, position and timer belong to each dialog.
    // Group 1 runs scenes 0 and 1 at 5 seconds, Group 2 scenes 4 and 5 at 7.
    ScenePollingGroups groups = groupsWith(0, {0, 1}, 5);
    groups[1].members[4] = 5;
    groups[1].members[5] = 6;
    groups[1].setSeconds(7);
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groups)));
    Ui_ScenePolling first;
    Ui_ScenePolling second;
    second.SLT_SelectGroup(1);
    press(&first, "startStopButton");
    QCOMPARE(framesAfterEvents(), recalled({0}));
    QVERIFY(first.pollingActive());
    QVERIFY(!second.pollingActive());
    QVERIFY(child<QWidget>(&second, "addButton")->isEnabled());
    press(&second, "startStopButton");
    QCOMPARE(framesAfterEvents(), recalled({4}));
    first.SLT_SendTimer_Timeout();
    second.SLT_SendTimer_Timeout();
    // Both dialogs queue on the same link, so the frames come in the order of the two slot calls.
    QCOMPARE(takeQueuedFrames(), recalled({1, 5}));
    QCOMPARE(first.findChild<QTimer *>(QStringLiteral("pollingTimer"))->interval(), 5000);
    QCOMPARE(second.findChild<QTimer *>(QStringLiteral("pollingTimer"))->interval(), 7000);
    // Closing one stops only its own polling.
    first.close();
    first.SLT_SendTimer_Timeout();
    second.SLT_SendTimer_Timeout();
    // The second dialog wraps from scene 5 back to 4, unaffected by the close; the late timeout of
    // the closed dialog adds no frames.
    QCOMPARE(takeQueuedFrames(), recalled({4}));
}

void tst_ScenePollingDialog::openedFromTheMatrixPage()
{
    auto page = std::make_unique<Ui_Matrix>();
    // Counts visible dialogs only, so one that is closed but not yet deleted is left out.
    auto count = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<Ui_ScenePolling *>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    acting.become(LinkState::None);
    {
        // Without a link the button opens nothing and says why.
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        page->findChild<QPushButton *>(QStringLiteral("scenePollingButton"))->click();
        QCOMPARE(count(), 0);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
    }
    acting.become(LinkState::Tcp);
    page->findChild<QPushButton *>(QStringLiteral("scenePollingButton"))->click();
    page->findChild<QPushButton *>(QStringLiteral("scenePollingButton"))->click();
    // Two presses give two dialogs: the button opens a new one instead of raising the first.
    QCOMPARE(count(), 2);
    Ui_ScenePolling *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Ui_ScenePolling *>(w))
            dialog = d;
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->isModal());
    tick(scenes(dialog), {2});
    press(dialog, "addButton");
    child<QLineEdit>(dialog, "timeEdit")->setText(QStringLiteral("5"));
    press(dialog, "startStopButton");
    QCOMPARE(framesAfterEvents(), recalled({2}));
    // The page going away closes polling and writes the groups.
    page.reset();
    // The dialog is still read after its page has gone. Delete-on-close leaves the deletion to the
    // event loop, so nothing that processes events may be put between the page's reset and these
    // checks.
    QVERIFY(!dialog->pollingActive());
    QCOMPARE(apptest::readAll(base()).at(2), char(3));
}

void tst_ScenePollingDialog::keysOfTheDialog()
{
    QVERIFY(apptest::writeAll(base(), serialiseScenePollingFile(groupsWith(0, {0}, 5))));
    auto *dialog = new Ui_ScenePolling;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // Keyboard focus needs an active window; without this wait focusWidget() could be null in the
    // loop below.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Tab walks the form in reading order, through each list as one stop.
    scenes(dialog)->setFocus();
    QStringList order;
    // Twelve stops and one press more, to show that the order wraps. Each key goes to whatever has
    // the focus at that moment, and a table must pass Tab on instead of stepping through its
    // cells.
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"groupCombo", "addButton", "deleteButton", "moveUpButton", "moveDownButton",
                                 "exportButton", "importButton", "timeEdit", "startStopButton", "minimizeButton",
                                 "pollingTable", "sceneTable", "groupCombo"}));
    // Space ticks the current row of a list; Enter on Add adds it.
    scenes(dialog)->setFocus();
    // The current cell is in column 1, not on the check box, so Space has to act on the row's
    // tick.
    scenes(dialog)->setCurrentCell(3, 1);
    QTest::keyClick(scenes(dialog), Qt::Key_Space);
    QCOMPARE(ticks(scenes(dialog)), QList<int>{3});
    auto *add = child<QPushButton>(dialog, "addButton");
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    QCOMPARE(numbers(polling(dialog)), (QStringList{"1", "4"}));
    // Enter in the time field starts nothing and closes nothing.
    auto *time = child<QLineEdit>(dialog, "timeEdit");
    time->setFocus();
    time->selectAll();
    // The selected 5 is replaced by the 8, and the field drops the letter.
    QTest::keyClicks(time, QStringLiteral("8x"));
    QCOMPARE(time->text(), QStringLiteral("8"));
    QTest::keyClick(time, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->pollingActive());
    // Enter on Start starts polling.
    auto *start = child<QPushButton>(dialog, "startStopButton");
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Enter);
    QVERIFY(dialog->pollingActive());
    // Scene 0 comes first because Add appended scene 4 below the row loaded from the file.
    QCOMPARE(framesAfterEvents(), recalled({0}));
    // Escape closes the dialog, which ends polling and writes the groups.
    QPointer<Ui_ScenePolling> closing(dialog);
    // Press without release: by the time of a release the dialog is closed and its button may be
    // gone.
    QTest::keyPress(start, Qt::Key_Escape); // closes on the press
    QTRY_VERIFY(closing.isNull());
    const QByteArray saved = apptest::readAll(base());
    QCOMPARE(saved.size(), 340);
    // Slot 3 holds the scene added by keyboard, and byte 33 the 8 seconds, which were stored by
    // starting and not by Enter in the field.
    QCOMPARE(saved.at(3), char(4));
    QCOMPARE(saved.at(33), char(8));
}

// Supplies main() with a QApplication, which the widgets need. The .moc include belongs after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_ScenePollingDialog)
#include "tst_scene_polling_dialog.moc"
