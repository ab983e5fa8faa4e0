// The Matrix page against the simulated switcher: what the operator's clicks
// queue, how the grid pages through a 20 x 40 device, what the route-table
// reply marks, renaming into the name tables and the language file, and the
// layout dialog.
//
// The page is driven in-process; every frame it queues is taken off the
// active link's queue and handed to the simulator, and the simulator's
// answers go through the program's reply decoder, which stores them and
// calls the page (identification: rebuild and route-table read; route
// table: refresh), as in the main window.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

#include "tests/support/AppTestHome.h"
#include "tests/support/ByteTableFrames.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SimDelivery.h"

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "core/ui/UiLayout.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "tests/support/QueuedCommand.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceSerialPort.h"
#include "link/transport/ServiceTcpClient.h"
#include "link/transport/ServiceUdp.h"
#include "link/transport/SwitcherLink.h"

#include <QThread>
#include "link/transport/SwitcherSend.h"
#include "tests/support/RecordingReplyTargets.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_Edid.h"
#include "pages/matrix/Ui_SaveLoad.h"
#include "pages/matrix/Ui_ScenePolling.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWheelEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace sim;

namespace {

using bytetable::bytes;
using bytetable::frame;

// The payload is input first, output second, both counted from zero: switchFrame(19, 34) routes
// the input labelled 20 to the output labelled 35. The same command with 0xFF in the output's
// place switches every output; the tests of the all-outputs list build that frame themselves.
QByteArray switchFrame(quint32 input, quint32 output)
{
    return frame(0x01, bytes({input, output}));
}

// Taking the frames also removes them, so a later check that nothing was queued covers only the
// time since the previous call.
QList<QByteArray> takeFrames() { return simtest::takeQueuedFrames(); }

// The main window's forwarding of the matrix calls, recording the rest.
class MatrixTargets : public RecordingReplyTargets
{
public:
    // Not owned. It has to be set before the decoder gets its first reply, because the overrides
    // below use it without a check.
    Ui_Matrix *page = nullptr;

    void rebuildMatrix() override
    {
        RecordingReplyTargets::rebuildMatrix();
        page->rebuildMatrix();
    }
    void matrixRefreshPage(bool inputsChanged, bool outputsChanged) override
    {
        // The call is recorded first and acted on in the same call. overTheTcpLink() waits on the
        // number of these records, and by the time its wait looks again the page has been
        // refreshed as well.
        RecordingReplyTargets::matrixRefreshPage(inputsChanged, outputsChanged);
        page->routeTableArrived();
        page->refreshMatrixPage(inputsChanged, outputsChanged);
    }
    void refreshExpandInputRow(bool relabel) override
    {
        RecordingReplyTargets::refreshExpandInputRow(relabel);
        page->refreshExpandInputRow(relabel);
    }
    void requestRouteTable() override
    {
        RecordingReplyTargets::requestRouteTable();
        // This queues a new frame while the identification answer is still being decoded.
        // syncWith() delivers only once and the tests then expect an empty queue, so that one
        // delivery has to carry this read and its answer too.
        page->requestRouteTable();
    }
};

// A device with one expand input, listed under switcher input `cardInput`.
SimDeviceModel withExpandInput(int inputs, int outputs, int cardInput)
{
    // cardInput counts from zero like the route table, so a card at 19 is labelled 20 on the page.
    // It must be one of the device's inputs for the grid and the expand column to speak of the
    // same port.
    SimDeviceModel m = SimDeviceModel::make(inputs, outputs);
    SimDeviceModel::ExpandCard card;
    card.inputNumber = quint8(cardInput);
    // The last output counted from zero, 39 for 40 outputs. With outputs at 0 the cast would wrap
    // to 255, so callers pass at least one.
    card.feedOutput = quint8(outputs - 1);
    m.expandCards = {card};
    return m;
}

// Sends the double-click event alone, without the press and release a real mouse produces first.
// Delivery is direct, so whatever the click opens, such as the rename box, is open when this
// returns.
void doubleClick(QWidget *w)
{
    QMouseEvent ev(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// The operator's pick: open the list and click the entry.
void pick(QComboBox *combo, int index)
{
    // Going through the list makes the combo box report a choice by the user. setCurrentIndex()
    // would change the entry without emitting activated(), so it could not stand in for a pick.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QRect item = view->visualRect(view->model()->index(index, 0));
    // The pointer is moved onto the entry before the click because Qt's popup list makes the
    // hovered entry current and accepts that one on release.
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
}

QPushButton *button(Ui_Matrix &page, const char *name)
{
    // Searches by object name at any depth below the page. A name no child carries gives null, and
    // the callers use the result at once, so a button renamed in the page has to be renamed in
    // these tests too.
    return page.findChild<QPushButton *>(QLatin1String(name));
}

// The pointer rests on the widget: the tip shows tip in whole, or no tip
// shows when tip is empty.
void restAndExpectTip(QWidget *widget, const QString &tip)
{
    // A tip left from an earlier step would satisfy the visibility check below, so it has to be
    // gone before the event is sent.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible()); // a tip fades out
    const QPoint at = widget->rect().center();
    // The help event is sent directly instead of waiting for Qt's hover delay. It carries both the
    // position inside the widget and the same point on the screen.
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    if (!tip.isEmpty()) {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    } else {
        // The absence of a tip can't be waited for as its appearance can, so this gives a late one
        // 50 ms to show before checking.
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
    }
    QToolTip::hideText();
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every row of its _data
// function. Each test builds its own page or dialog, but the device record, the name tables and
// the send queues are global; init() puts them into a known state and cleanup() undoes what a test
// wrote, also after a failed check has ended it early.
class tst_MatrixPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();

    void startsWithSixteenBySixteen();
    void pagingToEachCorner_data();
    void pagingToEachCorner();
    void clickQueuesTheShownCell_data();
    void clickQueuesTheShownCell();
    void routeReplyMarksExactlyTheRoutedCells();
    void routeToAllOutputs_data();
    void routeToAllOutputs();
    void expandInputColumn();
    void smallerDeviceAfterPaging_data();
    void smallerDeviceAfterPaging();
    void disconnectShowsResetCounts();
    void requestRouteTableQueuesTheRead();
    void overTheTcpLink();
    void languageSwitchRelabels();
    void severalExpandInputs();

    void renameWritesNameTables_data();
    void renameWritesNameTables();
    void renameKeepsTheClickedPortAcrossPaging();
    void longNamesShowWholeAsTooltip_data();
    void longNamesShowWholeAsTooltip();
    void allsetShowsALongNameWholeAsTooltip_data();
    void allsetShowsALongNameWholeAsTooltip();
    void renameReachesLanguageFile();

    void layoutDialogFillsBothCombos();
    void layoutSaveWithName();
    void layoutAnswerNoSendsNothing();
    void layoutLoadNeverRenames();
    void layoutButtonNeedsALink();
    void layoutEnterInNameFieldKeepsDialog();
    void layoutListsAskOnlyForAPick_data();
    void layoutListsAskOnlyForAPick();

private:
    // Connects the page to the simulator: identification counts, a rebuild
    // and the route-table read answered and stored.
    void syncWith(Ui_Matrix &page, SimSwitcher &sim, int inputs, int outputs);
    void syncWith(Ui_Matrix &page, SimSwitcher &sim, const SimDeviceModel &model);
    // Hands every queued frame to the simulator and stores its route-table
    // answers as the decoder would; returns the frames that were queued.
    QList<QByteArray> deliver(Ui_Matrix &page, SimSwitcher &sim);
    void press(QPushButton *b, int times);
    void checkMarks(Ui_Matrix &page);

    int routeReplies = 0; // "Sync Matrix Message." lines the decoder wrote
    // Row 0 keeps the input names, row 1 the output names; row 2 uses only its first entry, for
    // the one expand input name the tests change.
    QString savedNames[3][160];
    QString savedLayouts[30];
};

void tst_MatrixPage::init()
{
    tcpClientQueues.close();
    serialPortQueues.close();
    // Only the TCP queues are opened again, because TCP is the link made active next and the
    // page's frames go to the active link's queue.
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    // The reset comes before the counts are set because it leaves them at zero, and a page built
    // from zero counts has no grid, as disconnectShowsResetCounts() checks.
    record::resetDeviceState();
    // The counts the program starts with, before any identification.
    record::deviceState.inputCount = DeviceLimits::kStartPorts;
    record::deviceState.outputCount = DeviceLimits::kStartPorts;
    // Renaming writes straight into these global tables, so the names are copied before each test
    // and put back afterwards.
    for (int i = 0; i < 160; ++i) {
        savedNames[0][i] = S_InputName[i];
        savedNames[1][i] = S_OutputName[i];
    }
    savedNames[2][0] = S_ExpandInputName[0];
    for (int i = 0; i < 30; ++i)
        savedLayouts[i] = ScomboBox_Layout[i];
}

void tst_MatrixPage::cleanup()
{
    // Leftover frames are taken while TCP is still the active link and its queues are open, since
    // takeFrames() works on the active link's queue.
    takeFrames();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    for (int i = 0; i < 160; ++i) {
        S_InputName[i] = savedNames[0][i];
        S_OutputName[i] = savedNames[1][i];
    }
    S_ExpandInputName[0] = savedNames[2][0];
    for (int i = 0; i < 30; ++i)
        ScomboBox_Layout[i] = savedLayouts[i];
    // The dialogs opened from the page's buttons outlive it, so they would still be top-level
    // widgets in the next test and disturb its counts. They are collected first and deleted
    // afterwards; a QPointer turns null if its dialog has gone in the meantime, and deleting null
    // does nothing.
    QList<QPointer<QWidget>> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Ui_SaveLoad *>(w) || qobject_cast<Ui_Edid *>(w) || qobject_cast<Ui_ScenePolling *>(w))
            dialogs.append(w);
    }
    for (const QPointer<QWidget> &w : dialogs)
        delete w.data();
}

QList<QByteArray> tst_MatrixPage::deliver(Ui_Matrix &page, SimSwitcher &sim)
{
    // Targets and decoder live for this one call, so nothing the decoder remembers reaches the
    // next delivery. The lasting results are the device record, the page and the routeReplies
    // count.
    MatrixTargets targets;
    targets.page = &page;
    ReplyDecoder decoder(targets);
    const QList<QByteArray> sent = simtest::deliverQueued(sim, decoder);
    // Adds to the running total every status line containing "Matrix". A test that wants the
    // number for one step sets routeReplies to zero first.
    routeReplies += targets.named(QStringLiteral("appendStatusLine")).filter("Matrix").size();
    return sent;
}

// A fresh link to the simulated device: its identification answer sets the
// counts and makes the page rebuild and read the route table.
void tst_MatrixPage::syncWith(Ui_Matrix &page, SimSwitcher &sim, const SimDeviceModel &model)
{
    // The model goes in before the identification is queued, so that the answer describes the new
    // device. The page isn't told about the reset, so it still holds the page numbers of the
    // previous device when the rebuild comes; smallerDeviceAfterPaging() depends on this.
    sim.setModel(model);
    record::resetDeviceState();
    cmdIdentifyDevice();
    deliver(page, sim);
}

void tst_MatrixPage::syncWith(Ui_Matrix &page, SimSwitcher &sim, int inputs, int outputs)
{
    // This form also checks that the counts arrived in the device record. Without that, a lost
    // identification would only show later as a puzzling grid.
    syncWith(page, sim, SimDeviceModel::make(inputs, outputs));
    QCOMPARE(record::deviceState.inputCount, quint32(inputs));
    QCOMPARE(record::deviceState.outputCount, quint32(outputs));
}

void tst_MatrixPage::press(QPushButton *b, int times)
{
    // click() works on a hidden button too, so a test can press an arrow more often than there are
    // pages, or when the page shows no arrow at all, and check that the page number stays in
    // range.
    for (int i = 0; i < times; ++i)
        b->click();
}

// Exactly the cells whose input is routed to their row's output are flat,
// on the page shown now.
void tst_MatrixPage::checkMarks(Ui_Matrix &page)
{
    // The buttons run row by row, with inputs across and outputs down. On a 20 x 40 device at
    // input page 1 and output page 2, cell 35 gives input 16 + 35 % 16 = 19 and output 32 + 35 /
    // 16 = 34. An empty grid has no buttons, so the loop never divides by zero columns.
    const quint32 c = page.columns();
    const quint32 firstIn = c * page.currentInputPage();
    const quint32 firstOut = page.rows() * page.currentOutputPage();
    for (int n = 0; n < page.buttons().size(); ++n) {
        QPushButton *b = page.buttons().at(n);
        const quint32 input = firstIn + quint32(n) % c;
        const quint32 output = firstOut + quint32(n) / c;
        // A page at the edge of the device keeps its full grid: with 20 inputs, columns 4 to 15 of
        // input page 1 stand for inputs 20 to 31, which don't exist.
        const bool inside = input < record::deviceState.inputCount && output < record::deviceState.outputCount;
        // isHidden() tells whether the cell itself was hidden. isVisible() would be false for
        // every cell in the tests that never show the page.
        QCOMPARE(!b->isHidden(), inside);
        // A cell outside the device must not be flat either, so a mark left on a button that is
        // now hidden fails as well.
        const bool routed = inside && record::routedInputOf(output) == input;
        if (b->isFlat() != routed)
            QFAIL(qPrintable(QString("cell %1 (input %2, output %3) flat %4").arg(n).arg(input).arg(output).arg(b->isFlat())));
    }
}

void tst_MatrixPage::startsWithSixteenBySixteen()
{
    // The page is built without any identification, so this grid comes from the start counts that
    // init() put into the record.
    Ui_Matrix page;
    QCOMPARE(record::deviceState.inputCount, 16u);
    QCOMPARE(record::deviceState.outputCount, 16u);
    QCOMPARE(page.columns(), 16u);
    QCOMPARE(page.rows(), 16u);
    QCOMPARE(page.buttons().size(), 256);
    // One corner label, then 16 input names, 16 input numbers, 16 output names and 16 output
    // numbers, 65 in all. The first output name is therefore at 1 + 2 * 16 = 33; other tests use
    // the same sums to find a label.
    QCOMPARE(page.labels().size(), 2 * 16 + 2 * 16 + 1);
    QCOMPARE(page.labels().at(0)->text(), S_OutPut + "\\" + S_Input);
    QCOMPARE(page.labels().at(1)->text(), S_InputName[0]);
    QCOMPARE(page.labels().at(33)->text(), S_OutputName[0]);
    QCOMPARE(page.buttons().at(35)->objectName(), QString("MatrixButton-35"));
    QCOMPARE(page.buttons().at(35)->property("number").toUInt(), 35u);
    // Sixteen ports fit on one page in each direction, so the paging arrows have nothing to do and
    // stay hidden.
    QVERIFY(button(page, "moveUp")->isHidden());
    QVERIFY(button(page, "moveRight")->isHidden());
    QVERIFY(page.findChild<QGroupBox *>("expandGroup")->isHidden());
    QVERIFY(page.findChild<QGroupBox *>("renameBox")->isHidden());
    // Placement: columns at 132 + 66c, rows at 80 + 22r inside the grid group.
    QCOMPARE(page.buttons().at(35)->geometry(), QRect(132 + 66 * 3, 80 + 22 * 2, 66, 22));
    // For 16 x 16 this is 1192 x 436. The cells end at 132 + 66 * 16 = 1188 and 80 + 22 * 16 =
    // 432, which leaves 4 pixels to the right and below.
    QCOMPARE(page.findChild<QGroupBox *>("gridGroup")->geometry(), QRect(2, 2, 66 * 16 + 136, 22 * 16 + 84));
}

void tst_MatrixPage::pagingToEachCorner_data()
{
    QTest::addColumn<int>("rights");
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("lefts");
    QTest::addColumn<int>("ups");
    QTest::addColumn<quint32>("inputPage");
    QTest::addColumn<quint32>("outputPage");
    QTest::addColumn<int>("columnsShown");
    QTest::addColumn<int>("rowsShown");
    // On 20 x 40 the input pages are 0 and 1, the second with 20 - 16 = 4 columns; the output
    // pages are 0 to 2, the last with 40 - 32 = 8 rows. The "past" rows press an arrow more often
    // than there are pages and expect the page number to stop at the edge.
    QTest::newRow("top left") << 0 << 0 << 0 << 0 << 0u << 0u << 16 << 16;
    QTest::newRow("top right") << 1 << 0 << 0 << 0 << 1u << 0u << 4 << 16;
    QTest::newRow("second output page") << 0 << 1 << 0 << 0 << 0u << 1u << 16 << 16;
    QTest::newRow("bottom left") << 0 << 2 << 0 << 0 << 0u << 2u << 16 << 8;
    QTest::newRow("bottom right") << 1 << 2 << 0 << 0 << 1u << 2u << 4 << 8;
    QTest::newRow("past the right edge") << 2 << 0 << 0 << 0 << 1u << 0u << 4 << 16;
    QTest::newRow("past the bottom edge") << 0 << 3 << 0 << 0 << 0u << 2u << 16 << 8;
    QTest::newRow("back to the top left") << 1 << 2 << 1 << 2 << 0u << 0u << 16 << 16;
    QTest::newRow("past the top left") << 0 << 0 << 3 << 3 << 0u << 0u << 16 << 16;
}

void tst_MatrixPage::pagingToEachCorner()
{
    QFETCH(int, rights);
    QFETCH(int, downs);
    QFETCH(int, lefts);
    QFETCH(int, ups);
    QFETCH(quint32, inputPage);
    QFETCH(quint32, outputPage);
    QFETCH(int, columnsShown);
    QFETCH(int, rowsShown);

    Ui_Matrix page;
    SimSwitcher sim;
    syncWith(page, sim, 20, 40);
    QVERIFY(!button(page, "moveRight")->isHidden());
    QVERIFY(!button(page, "moveDown")->isHidden());
    // The order matters for the expected pages: right and down go first, so that the left and up
    // presses have something to undo.
    press(button(page, "moveRight"), rights);
    press(button(page, "moveDown"), downs);
    press(button(page, "moveLeft"), lefts);
    press(button(page, "moveUp"), ups);
    QCOMPARE(page.currentInputPage(), inputPage);
    QCOMPARE(page.currentOutputPage(), outputPage);

    const QList<QLabel *> &labels = page.labels();
    const int c = int(page.columns()), r = int(page.rows());
    int names = 0, rows = 0;
    for (int j = 0; j < c; ++j) {
        // On a partly filled page the surplus labels are hidden but stay in the list, so positions
        // are still counted with the full c and r.
        if (labels.at(1 + j)->isHidden())
            continue;
        ++names;
        // Names come from the table by the zero-based port, numbers are shown from one: on input
        // page 1, column 3 shows S_InputName[19] and the number 20.
        QCOMPARE(labels.at(1 + j)->text(), S_InputName[16 * inputPage + quint32(j)]);
        QCOMPARE(labels.at(1 + c + j)->text(), QString::number(16 * inputPage + quint32(j) + 1));
    }
    for (int k = 0; k < r; ++k) {
        if (labels.at(1 + 2 * c + k)->isHidden())
            continue;
        ++rows;
        QCOMPARE(labels.at(1 + 2 * c + k)->text(), S_OutputName[16 * outputPage + quint32(k)]);
        QCOMPARE(labels.at(1 + 2 * c + r + k)->text(), QString::number(16 * outputPage + quint32(k) + 1));
    }
    // The loops above check only labels that are shown, so without these counts a page with every
    // label hidden would pass.
    QCOMPARE(names, columnsShown);
    QCOMPARE(rows, rowsShown);
    checkMarks(page);
    QVERIFY(takeFrames().isEmpty()); // paging sends nothing
}

void tst_MatrixPage::clickQueuesTheShownCell_data()
{
    QTest::addColumn<int>("rights");
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("cell");
    QTest::addColumn<quint32>("input");
    QTest::addColumn<quint32>("output");
    QTest::newRow("first cell") << 0 << 0 << 0 << 0u << 0u;
    QTest::newRow("last cell of the first page") << 0 << 0 << 255 << 15u << 15u;
    // Row 2, column 3 of the grid: input 16 + 3 = 19 and output 2 * 16 + 2 = 34. The same button
    // on the first pages would mean input 3 and output 2, so this row fails if either page number
    // is left out.
    QTest::newRow("MatrixButton-35 at pages 1, 2") << 1 << 2 << 35 << 19u << 34u;
    QTest::newRow("right edge") << 1 << 0 << 3 << 19u << 0u;
    // Row 7 is the last one filled on output page 2, because 32 + 7 = 39 is the last of the 40
    // outputs.
    QTest::newRow("bottom right corner") << 1 << 2 << 7 * 16 + 3 << 19u << 39u;
    QTest::newRow("second output page") << 0 << 1 << 16 * 5 + 9 << 9u << 21u;
}

void tst_MatrixPage::clickQueuesTheShownCell()
{
    QFETCH(int, rights);
    QFETCH(int, downs);
    QFETCH(int, cell);
    QFETCH(quint32, input);
    QFETCH(quint32, output);

    Ui_Matrix page;
    // The page is shown because the click below is a real mouse click on a widget that has to be
    // visible.
    page.show();
    SimSwitcher sim;
    syncWith(page, sim, 20, 40);
    press(button(page, "moveRight"), rights);
    press(button(page, "moveDown"), downs);

    QPushButton *b = page.buttons().at(cell);
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
    const QList<QByteArray> sent = deliver(page, sim);
    QCOMPARE(sent, QList<QByteArray>{switchFrame(input, output)});
    // Checked in the simulator's own route table too, so the frame was not only queued but
    // understood as this input and output.
    QCOMPARE(sim.model().routes.at(int(output)), quint8(input));
    // The reply marks the clicked cell, and only the cells routed on this page.
    QVERIFY(b->isFlat());
    checkMarks(page);
}

void tst_MatrixPage::routeReplyMarksExactlyTheRoutedCells()
{
    Ui_Matrix page;
    SimSwitcher sim;
    syncWith(page, sim, 20, 40);
    // Output 5 carries input 2; output 37 input 18; everything else input 19.
    sim.editModel([](SimDeviceModel &m) {
        // The routes change inside the device without a frame, so the page still shows the old
        // ones until it asks for the table below.
        for (int o = 0; o < 40; ++o)
            m.routes[o] = 19;
        m.routes[5] = 2;
        m.routes[37] = 18;
    });
    // The read that syncWith() caused has already been counted, so the count starts again for the
    // single request that follows.
    routeReplies = 0;
    page.requestRouteTable();
    QCOMPARE(deliver(page, sim), QList<QByteArray>{frame(0x12, QByteArray(1, '\0'))});
    QCOMPARE(routeReplies, 1); // "Sync Matrix Message."
    QCOMPARE(record::routedInputOf(5), 2u);
    QCOMPARE(record::routedInputOf(37), 18u);

    // The expected cells are written out by hand as row * 16 + column. checkMarks() takes its
    // expectation from the device record, so on its own it would not notice a record and a page
    // that are wrong in the same way.
    struct Case { int rights, downs; std::set<int> flat; };
    const Case cases[] = {
        {0, 0, {5 * 16 + 2}},                                           // row 5, column 2
        {1, 0, {0 * 16 + 3, 1 * 16 + 3, 2 * 16 + 3, 3 * 16 + 3, 4 * 16 + 3, 6 * 16 + 3,
                7 * 16 + 3, 8 * 16 + 3, 9 * 16 + 3, 10 * 16 + 3, 11 * 16 + 3, 12 * 16 + 3,
                13 * 16 + 3, 14 * 16 + 3, 15 * 16 + 3}},                 // input 19 everywhere but row 5
        {0, 2, {}},                                                     // outputs 32..39, inputs 0..15
        {1, 2, {0 * 16 + 3, 1 * 16 + 3, 2 * 16 + 3, 3 * 16 + 3, 4 * 16 + 3, 5 * 16 + 2,
                6 * 16 + 3, 7 * 16 + 3}},                               // output 37 carries input 18
    };
    for (const Case &k : cases) {
        // Two presses left and three up lead back to the first pages from anywhere on this device,
        // since extra presses stop at the edge. Each case thus starts from the same place.
        press(button(page, "moveLeft"), 2);
        press(button(page, "moveUp"), 3);
        press(button(page, "moveRight"), k.rights);
        press(button(page, "moveDown"), k.downs);
        std::set<int> flat;
        for (int n = 0; n < page.buttons().size(); ++n) {
            if (page.buttons().at(n)->isFlat())
                flat.insert(n);
        }
        QCOMPARE(flat, k.flat);
        checkMarks(page);
    }
}

void tst_MatrixPage::allsetShowsALongNameWholeAsTooltip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tooltip");
    // The long name doesn't fit the closed list and must get a tip; the short one fits and must
    // get none.
    QTest::newRow("long") << "Conference Room Camera Left" << true;
    QTest::newRow("short") << "Cam" << false;
}

// The Allset list is narrower than a long input name: the closed list cuts it
// and shows it whole when the pointer rests on it.
void tst_MatrixPage::allsetShowsALongNameWholeAsTooltip()
{
    QFETCH(QString, name);
    QFETCH(bool, tooltip);
    Ui_Matrix page;
    page.show();
    // The window has to be on screen before the test goes on, so that the list has its real width
    // for the cut and a tip can appear.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *combo = page.findChild<MyComboBox *>("allOutputsCombo");
    QVERIFY(combo);
    const QString kept = S_InputName[0];
    // Written into the table behind the page's back: the entry below can show the new name only if
    // opening the list reads the table again.
    S_InputName[0] = name;
    combo->showPopup(); // refilled just before its list opens
    combo->hidePopup();
    combo->setCurrentIndex(0);
    QCOMPARE(combo->currentText(), name);
    // currentText() stays the whole name in both rows; only shownText() is cut. The two differ
    // exactly in the row where a tip is expected.
    QCOMPARE(combo->shownText() != name, tooltip);

    restAndExpectTip(combo, tooltip ? name : QString());
    S_InputName[0] = kept;
}

void tst_MatrixPage::routeToAllOutputs_data()
{
    QTest::addColumn<int>("expandInputs");
    QTest::addColumn<int>("entry");
    QTest::addColumn<quint32>("source");
    QTest::newRow("first input") << 0 << 0 << 0u;
    QTest::newRow("last input") << 0 << 19 << 19u;
    // The expand input follows the 20 ordinary inputs as entry 20. Choosing it must send the
    // switcher input its card sits on, 7, and not the entry's own index.
    QTest::newRow("expand input entry") << 1 << 20 << 7u;
}

void tst_MatrixPage::routeToAllOutputs()
{
    QFETCH(int, expandInputs);
    QFETCH(int, entry);
    QFETCH(quint32, source);

    Ui_Matrix page;
    SimSwitcher sim;
    if (expandInputs)
        syncWith(page, sim, withExpandInput(20, 40, 7));
    else
        syncWith(page, sim, 20, 40);
    auto *combo = page.findChild<QComboBox *>("allOutputsCombo");
    QVERIFY(combo);
    // Changed after the page was built, so finding it in the list proves that opening the list
    // fills it afresh.
    S_InputName[4] = "Camera";
    combo->showPopup(); // refilled just before its list opens
    combo->hidePopup();
    QCOMPARE(combo->count(), 20 + expandInputs);
    QCOMPARE(combo->itemText(4), QString("Camera"));
    if (expandInputs)
        QCOMPARE(combo->itemText(20), S_ExpandInputName[0]);

    // The signal is emitted directly in place of a pick. The page gets the entry number as the
    // argument, and the list's own current entry doesn't change.
    emit combo->activated(entry);
    const QList<QByteArray> sent = deliver(page, sim);
    QCOMPARE(sent, QList<QByteArray>{frame(0x01, bytes({source, 0xFF}))});
    for (quint32 o = 0; o < 40; ++o)
        QCOMPARE(record::routedInputOf(o), source);
    checkMarks(page);
}

void tst_MatrixPage::expandInputColumn()
{
    Ui_Matrix page;
    page.show();
    SimSwitcher sim;
    syncWith(page, sim, withExpandInput(20, 40, 19));
    QCOMPARE(record::deviceState.expandInputCount, 1u);
    QCOMPARE(record::deviceState.expandInputCard.inputNumber, 19u);

    auto *group = page.findChild<QGroupBox *>("expandGroup");
    QVERIFY(group->isVisible());
    // With a single expand input there is nothing to step through, so the step button stays
    // hidden.
    QVERIFY(button(page, "expandPrevious")->isHidden());
    QCOMPARE(page.expandInputButtons().size(), 16);
    QCOMPARE(page.expandInputButtons().at(3)->objectName(), QString("EIButton-3"));
    QCOMPARE(page.expandInputButtons().at(3)->property("number").toUInt(), 3u);
    QCOMPARE(page.findChild<QLabel *>("expandNumberLabel")->text(), QString("20"));
    QCOMPARE(page.findChild<QLabel *>("expandNameLabel")->text(), S_ExpandInputName[0]);

    // Identity routing: output 19 carries input 19, the card.
    press(button(page, "moveDown"), 1);
    // The page now shows outputs 16 to 31, so output 19 is at 19 - 16 = 3 in the column.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(page.expandInputButtons().at(i)->isFlat(), i == 3);

    // Routing the card to output 16 + 5 from the expand column.
    QTest::mouseClick(page.expandInputButtons().at(5), Qt::LeftButton);
    QCOMPARE(deliver(page, sim), QList<QByteArray>{switchFrame(19, 21)});
    // Position 5 is output 21. Output 19 keeps its route, so both cells are marked: one input can
    // feed several outputs.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(page.expandInputButtons().at(i)->isFlat(), i == 3 || i == 5);

    // Bottom page: 8 outputs (32..39, output 39 carries input 19), the rest
    // of the column hidden and raised.
    press(button(page, "moveDown"), 1);
    for (int i = 0; i < 16; ++i) {
        // Positions 0 to 7 stand for outputs 32 to 39 and 7 is output 39. The hidden rest must be
        // unmarked too, although positions 3 and 5 carried marks on the page before.
        QCOMPARE(page.expandInputButtons().at(i)->isHidden(), i >= 8);
        QCOMPARE(page.expandInputButtons().at(i)->isFlat(), i == 7);
    }
    // Back up: the marks follow the page.
    press(button(page, "moveUp"), 2);
    // Outputs 0 to 15 are shown again, and none of them carries input 19.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(page.expandInputButtons().at(i)->isFlat(), false);
}

void tst_MatrixPage::smallerDeviceAfterPaging_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<quint32>("inputPage");
    QTest::addColumn<quint32>("outputPage");
    QTest::newRow("8 x 8") << 8 << 8 << 0u << 0u;
    QTest::newRow("16 x 16") << 16 << 16 << 0u << 0u;
    // The page has been at input page 1 and output page 2. With 17 ports each way page 1 still
    // exists and holds one port, so the input page stays and the output page drops from 2 to 1.
    QTest::newRow("17 x 17") << 17 << 17 << 1u << 1u;
    // Forty inputs would allow input page 2, but the page shown stays at 1: a rebuild only brings
    // a page number back into range and doesn't move it otherwise.
    QTest::newRow("40 x 20") << 40 << 20 << 1u << 1u;
    QTest::newRow("1 x 1") << 1 << 1 << 0u << 0u;
    QTest::newRow("no ports") << 0 << 0 << 0u << 0u;
}

void tst_MatrixPage::smallerDeviceAfterPaging()
{
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    QFETCH(quint32, inputPage);
    QFETCH(quint32, outputPage);

    Ui_Matrix page;
    SimSwitcher sim;
    syncWith(page, sim, 20, 40);
    press(button(page, "moveRight"), 1);
    press(button(page, "moveDown"), 2);
    QCOMPARE(page.currentOutputPage(), 2u);

    // The same page object is identified again with another device, as when the operator connects
    // to a smaller one without restarting the program.
    syncWith(page, sim, inputs, outputs);
    QCOMPARE(page.currentInputPage(), inputPage);
    QCOMPARE(page.currentOutputPage(), outputPage);
    QCOMPARE(page.columns(), quint32(qMin(inputs, 16)));
    QCOMPARE(page.rows(), quint32(qMin(outputs, 16)));
    QCOMPARE(page.buttons().size(), qMin(inputs, 16) * qMin(outputs, 16));
    checkMarks(page);
    // The page shown is not empty, and the visible cell queues a port the
    // device has.
    int shown = 0;
    // Ends up as the last visible button in list order, the bottom right cell of the part that is
    // filled.
    QPushButton *last = nullptr;
    for (QPushButton *b : page.buttons()) {
        if (!b->isHidden()) {
            ++shown;
            last = b;
        }
    }
    QCOMPARE(shown > 0, inputs > 0 && outputs > 0);
    if (last) {
        last->click();
        const QList<QByteArray> sent = deliver(page, sim);
        QCOMPARE(sent.size(), 1);
        // The last port on the page is the smaller of the device's count and the page's end, less
        // one. For 40 x 20 on pages 1 and 1 that is min(40, 32) - 1 = 31 and min(20, 32) - 1 = 19;
        // for 8 x 8 on the first pages it is 7 and 7.
        const quint32 lastIn = qMin(quint32(inputs), 16 * (inputPage + 1)) - 1;
        const quint32 lastOut = qMin(quint32(outputs), 16 * (outputPage + 1)) - 1;
        QCOMPARE(sent.at(0), switchFrame(lastIn, lastOut));
    }
    // Paging stays within the smaller device.
    press(button(page, "moveRight"), 3);
    press(button(page, "moveDown"), 3);
    checkMarks(page);
}

void tst_MatrixPage::disconnectShowsResetCounts()
{
    Ui_Matrix page;
    SimSwitcher sim;
    syncWith(page, sim, 20, 40);
    press(button(page, "moveRight"), 1);
    press(button(page, "moveDown"), 2);

    // The record is reset before the page hears of the disconnect, because the page takes its
    // counts from the record when it rebuilds.
    record::resetDeviceState();
    page.SLT_ConnectStatus(false);
    QCOMPARE(page.columns(), 0u);
    QCOMPARE(page.rows(), 0u);
    QCOMPARE(page.currentInputPage(), 0u);
    QCOMPARE(page.currentOutputPage(), 0u);
    QVERIFY(page.buttons().isEmpty());
    // Only the corner label is left: the names and numbers go with the counts, 2 * 0 + 2 * 0 + 1.
    QCOMPARE(page.labels().size(), 1);
    QVERIFY(button(page, "moveDown")->isHidden());
    // With no columns, rows, buttons or expand inputs, paging and refreshing must simply do
    // nothing; a late call after a disconnect could reach the page in this state.
    press(button(page, "moveDown"), 1);
    press(button(page, "moveRight"), 1);
    page.refreshMatrixPage(true, true);
    page.refreshExpandInputRow(true);
    QVERIFY(takeFrames().isEmpty());

    // A connect does not rebuild by itself; the identification does.
    page.SLT_ConnectStatus(true);
    QCOMPARE(page.columns(), 0u);
    syncWith(page, sim, 20, 40);
    QCOMPARE(page.buttons().size(), 256);
}

void tst_MatrixPage::requestRouteTableQueuesTheRead()
{
    Ui_Matrix page;
    page.requestRouteTable();
    // The read needs no identification before it: the page queues one 0x12 frame with a single
    // zero byte.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x12, QByteArray(1, '\0'))});
}

void tst_MatrixPage::languageSwitchRelabels()
{
    Ui_Matrix page;
    SimSwitcher sim;
    syncWith(page, sim, 20, 40);
    press(button(page, "moveRight"), 1);
    // The button pointers are kept to prove that a language switch only changes texts. A rebuilt
    // grid would hold other buttons, and the operator's page could be lost.
    const QList<QPushButton *> before = page.buttons();
    // cleanup() restores the name tables but not this word, so the test puts it back itself.
    const QString oldInput = S_Input;
    S_Input = "Eingang";
    // Entry 16 is the first column of input page 1, which is the page shown, so label 1 must pick
    // it up.
    S_InputName[16] = "Kamera";
    page.applyLanguageTexts(false, true); // after a language switch: the grid stays
    QCOMPARE(page.buttons(), before);
    QCOMPARE(page.currentInputPage(), 1u);
    QCOMPARE(page.labels().at(0)->text(), S_OutPut + "\\Eingang");
    QCOMPARE(page.labels().at(1)->text(), QString("Kamera"));
    checkMarks(page);
    S_Input = oldInput;

    // Without keepGrid the grid is rebuilt from the counts, page kept in range.
    record::setDeviceCounts(8, 8, 8, 8, 30);
    page.applyLanguageTexts(false, false);
    QCOMPARE(page.columns(), 8u);
    // Eight inputs fill only page 0, so the input page drops from 1 to 0 with the rebuild.
    QCOMPARE(page.currentInputPage(), 0u);
    checkMarks(page);
}

// The device reports at most one expand input, but the page pages through
// any number; every name lookup beyond the one held uses entry 0.
void tst_MatrixPage::severalExpandInputs()
{
    Ui_Matrix page;
    page.show();
    SimSwitcher sim;
    sim.setModel(SimDeviceModel::make(20, 40));
    // The counts are written straight into the record instead of coming from an identification,
    // since no device answer could give two expand inputs.
    record::setDeviceCounts(20, 40, 20, 40, 30);
    record::deviceState.expandInputCount = 2;
    record::deviceState.expandInputCard.inputNumber = 5;
    // Called directly, the rebuild queues no route-table read; takeFrames() further down finds
    // only the switch frame.
    page.rebuildMatrix();
    QVERIFY(button(page, "expandNext")->isVisible());
    QVERIFY(button(page, "expandPrevious")->isVisible());
    // Two expand inputs have the indexes 0 and 1, so the extra presses must stop at 1.
    press(button(page, "expandNext"), 3);
    QCOMPARE(page.currentExpandInput(), 1u);
    QCOMPARE(page.findChild<QLabel *>("expandNameLabel")->text(), S_ExpandInputName[0]);
    doubleClick(page.findChild<QLabel *>("expandNameLabel"));
    auto *edit = page.findChild<QLineEdit *>("renameEdit");
    edit->setText("Second");
    QTest::keyClick(edit, Qt::Key_Return);
    // The rename was made while index 1 was shown, and it lands in entry 0, the same entry its
    // label was read from.
    QCOMPARE(S_ExpandInputName[0], QString("Second"));
    press(button(page, "expandPrevious"), 3);
    QCOMPARE(page.currentExpandInput(), 0u);

    auto *combo = page.findChild<QComboBox *>("allOutputsCombo");
    page.SLT_AutoAddSource();
    // Twenty inputs and two expand inputs. Both extra entries take their name from entry 0, so
    // entry 21 reads "Second".
    QCOMPARE(combo->count(), 22);
    QCOMPARE(combo->itemText(21), QString("Second"));
    emit combo->activated(21);
    // Entry 21 is the second expand input, and its source is the input number of the one card held
    // in the record, 5.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x01, bytes({5, 0xFF}))});

    // One expand input fewer: the index comes back into range.
    press(button(page, "expandNext"), 1);
    // Index 1 is shown when the count drops to 1, so rebuilding the row has to bring the index
    // back to 0.
    record::deviceState.expandInputCount = 1;
    page.buildExpandInputRow(1);
    QCOMPARE(page.currentExpandInput(), 0u);
    QVERIFY(button(page, "expandNext")->isHidden());
}

// The same over the real TCP transport to the simulator on 127.0.0.1: the
// identification rebuilds the page, a click reaches the device and its
// route-table answer marks the cell.
void tst_MatrixPage::overTheTcpLink()
{
    // The acting link steps back so that the real link created below is the one that sends the
    // page's frames.
    acting.become(LinkState::None);
    Ui_Matrix page;
    SimSwitcher sim(SimDeviceModel::make(20, 40));
    QVERIFY(sim.listenTcp());
    MatrixTargets targets;
    targets.page = &page;
    ReplyDecoder decoder(targets);
    // A link of its own, the newest: what the page queues wakes it.
    SwitcherLink link;
    // The link is declared after the page, the targets and the decoder that these handlers capture
    // by reference, so it is destroyed first and no signal can reach them once they are gone.
    connect(&link, &SwitcherLink::frameSent, this, [&](const QByteArray &f) { decoder.commandSent(f); });
    connect(&link, &SwitcherLink::switcherFramesReady, this, [&] {
        std::deque<QueueNode> frames;
        // One signal can stand for several frames, so everything received is taken at once and
        // decoded in order of arrival.
        if (linktest::takeAllReceived(tcpClientQueues, frames)) {
            for (const QueueNode &n : frames)
                decoder.decodeDeviceReply(n.data);
        }
    });
    connect(&link, &SwitcherLink::tcpConnectResult, this, [&](bool ok, int) {
        // The identification is queued only once the connection stands; its answer starts the
        // rebuild and the first route-table read.
        if (ok)
            cmdIdentifyDevice();
    });
    link.connectTcp(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), QString::number(sim.tcpPort()));

    // Identification, rebuild for 20 x 40, route table read and shown.
    QTRY_COMPARE_WITH_TIMEOUT(targets.named("matrixRefreshPage").size(), 1, 10000);
    QCOMPARE(page.columns(), 16u);
    QVERIFY(!button(page, "moveRight")->isHidden());
    checkMarks(page);

    press(button(page, "moveRight"), 1);
    press(button(page, "moveDown"), 2);
    page.buttons().at(35)->click();
    // The recorded refreshes add up over the test: the first came from the identification, the
    // second from this click, the third will come from the all-outputs choice. Waiting for the
    // exact number ties each check to its own answer.
    QTRY_COMPARE_WITH_TIMEOUT(targets.named("matrixRefreshPage").size(), 2, 10000);
    QCOMPARE(sim.framesWithCommand(0x01).size(), 1);
    QCOMPARE(sim.framesWithCommand(0x01).at(0).bytes, switchFrame(19, 34));
    QVERIFY(page.buttons().at(35)->isFlat());
    checkMarks(page);

    auto *combo = page.findChild<QComboBox *>("allOutputsCombo");
    emit combo->activated(3);
    QTRY_COMPARE_WITH_TIMEOUT(targets.named("matrixRefreshPage").size(), 3, 10000);
    QCOMPARE(sim.framesWithCommand(0x01).at(1).bytes, frame(0x01, bytes({3, 0xFF})));
    // The choice put input 3, labelled 4, on every output, while the page shows inputs 16 to 19.
    for (QPushButton *b : page.buttons())
        QVERIFY(!b->isFlat()); // input 4 is not on this input page
    // Only the input page changes. Output page 2 is still shown, so cell 3 now means input 3 on
    // output 32.
    press(button(page, "moveLeft"), 1);
    checkMarks(page);
    QCOMPARE(page.buttons().at(3)->isFlat(), true);
}

// ---- Renaming -------------------------------------------------------------------

void tst_MatrixPage::renameWritesNameTables_data()
{
    QTest::addColumn<int>("kind"); // 0 input, 1 output, 2 expand input
    QTest::addColumn<int>("pagesAcross");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("windowListSignals");
    QTest::newRow("first input") << 0 << 0 << 0 << "Camera" << 0 << "Camera" << 1;
    // The entry is 16 * page + position, here 16 * 1 + 3 = 19; for the output on page 2 it is 32 +
    // 7 = 39.
    QTest::newRow("fourth input on page 1") << 0 << 1 << 3 << "Stage" << 19 << "Stage" << 1;
    QTest::newRow("output on page 2") << 1 << 2 << 7 << "Screen" << 39 << "Screen" << 0;
    QTest::newRow("output on page 0") << 1 << 0 << 15 << "Wall" << 15 << "Wall" << 0;
    QTest::newRow("expand input") << 2 << 0 << 0 << "Preview" << 0 << "Preview" << 1;
    // Each line break character becomes one blank, so the pair \r\n gives two blanks and the
    // single \n one.
    QTest::newRow("line breaks become blanks") << 0 << 0 << 2 << "A\r\nB\nC" << 2 << "A  B C" << 1;
    // An empty entry closes the box and leaves the table alone. The signal still comes once for an
    // input, so it doesn't depend on the name having changed; outputs don't emit it in any row.
    QTest::newRow("empty keeps the name") << 0 << 0 << 1 << "" << 1 << "Input2" << 1;
    QTest::newRow("empty output keeps the name") << 1 << 1 << 1 << "" << 17 << "Output18" << 0;
}

void tst_MatrixPage::renameWritesNameTables()
{
    QFETCH(int, kind);
    QFETCH(int, pagesAcross);
    QFETCH(int, number);
    QFETCH(QString, typed);
    QFETCH(int, entry);
    QFETCH(QString, stored);
    QFETCH(int, windowListSignals);

    // Set before the page is built, so that the rows with an empty entry have a known name to keep
    // and the labels already show it.
    S_InputName[1] = "Input2";
    S_OutputName[17] = "Output18";
    Ui_Matrix page;
    page.show();
    SimSwitcher sim;
    syncWith(page, sim, withExpandInput(20, 40, 19));
    // The spy is created after the identification, so it counts only signals from the rename
    // itself.
    QSignalSpy windowList(&page, &Ui_Matrix::SGL_Refresh_DispalyWindowList);

    const int c = int(page.columns());
    QLabel *label = nullptr;
    QString *table = nullptr;
    if (kind == 0) {
        press(button(page, "moveRight"), pagesAcross);
        label = page.labels().at(1 + number);
        table = S_InputName;
    } else if (kind == 1) {
        press(button(page, "moveDown"), pagesAcross);
        // Output names start after the corner label, the input names and the input numbers, hence
        // 1 + 2 * c.
        label = page.labels().at(1 + 2 * c + number);
        table = S_OutputName;
    } else {
        label = page.findChild<QLabel *>("expandNameLabel");
        table = S_ExpandInputName;
    }
    const QString before = label->text();
    doubleClick(label);
    auto *box = page.findChild<QGroupBox *>("renameBox");
    auto *edit = page.findChild<QLineEdit *>("renameEdit");
    QVERIFY(box->isVisible());
    QCOMPARE(page.findChild<QLabel *>("renameLabel")->text(), before);
    QCOMPARE(edit->toolTip(), STIPS_EnterKeyFinishInputAndClose);
    // The old name is shown beside the field and not filled in, which is why pressing Enter on an
    // empty field can mean that the name is kept.
    QVERIFY(edit->text().isEmpty());

    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(table[entry], stored);
    QCOMPARE(label->text(), stored);
    QVERIFY(box->isHidden());
    QCOMPARE(windowList.count(), windowListSignals);
    // A further Enter renames nothing.
    edit->setText("Again");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(table[entry], stored);
    // Names belong to the program: renaming sends nothing to the device.
    QVERIFY(takeFrames().isEmpty());
}

void tst_MatrixPage::longNamesShowWholeAsTooltip_data()
{
    QTest::addColumn<int>("label"); // 1: input 1's name, 33: output 1's name
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tooltip");
    QTest::newRow("input, long") << 1 << "Conference Room Camera Left" << true;
    QTest::newRow("input, one long word") << 1 << "Supercalifragilistic" << true;
    // A name can wrap at the blank, and two short lines fit the label. The single long word above
    // can't wrap, so it is cut although it is shorter than the other long name.
    QTest::newRow("input, two short lines") << 1 << "Cam Left" << false;
    QTest::newRow("output, long") << 33 << "Conference Room Projector" << true;
    QTest::newRow("output, short") << 33 << "Desk" << false;
}

// A name longer than its label is cut short there and shown whole when the
// pointer rests on it; a name that fits has no tooltip.
void tst_MatrixPage::longNamesShowWholeAsTooltip()
{
    QFETCH(int, label);
    QFETCH(QString, name);
    QFETCH(bool, tooltip);
    Ui_Matrix page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QLabel *shown = page.labels().at(label);
    doubleClick(shown);
    auto *edit = page.findChild<QLineEdit *>("renameEdit");
    QVERIFY(edit && edit->isVisible());
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
    // The label keeps the whole name in text() even where the display is cut, so this check can't
    // replace the tooltip check below.
    QCOMPARE(shown->text(), name);

    restAndExpectTip(shown, tooltip ? name : QString());
}

void tst_MatrixPage::renameKeepsTheClickedPortAcrossPaging()
{
    Ui_Matrix page;
    page.show();
    SimSwitcher sim;
    syncWith(page, sim, 20, 40);
    const QString old3 = S_InputName[3], old19 = S_InputName[19];
    // The port is fixed at the moment of the double-click. After paging, the same label stands for
    // input 19, and working out the port only on Enter would overwrite that name.
    doubleClick(page.labels().at(1 + 3)); // input 4 on the first page
    press(button(page, "moveRight"), 1);  // now showing inputs 17..20
    auto *edit = page.findChild<QLineEdit *>("renameEdit");
    edit->setText("Desk");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(S_InputName[3], QString("Desk"));
    QCOMPARE(S_InputName[19], old19);
    QCOMPARE(page.labels().at(1 + 3)->text(), old19); // the label shown is not touched
    press(button(page, "moveLeft"), 1);
    QCOMPARE(page.labels().at(1 + 3)->text(), QString("Desk"));

    const QString old39 = S_OutputName[39];
    // Label 40 stands for output 7 when clicked and for output 39 after two presses down. The name
    // must go to entry 7.
    doubleClick(page.labels().at(1 + 2 * 16 + 7)); // output 8 on the first page
    press(button(page, "moveDown"), 2);
    edit->setText("Back");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(S_OutputName[7], QString("Back"));
    QCOMPARE(S_OutputName[39], old39);
    Q_UNUSED(old3);
}

void tst_MatrixPage::renameReachesLanguageFile()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(apptest::makeRuntimeHome(home));
    // Selects the English language file, the one the line count at the end compares with.
    Key_LanguageIsEnglish = "1";

    Ui_Matrix page;
    page.show();
    SimSwitcher sim;
    syncWith(page, sim, withExpandInput(20, 40, 19));
    auto *edit = page.findChild<QLineEdit *>("renameEdit");
    const struct { QLabel *label; const char *text; } renames[] = {
        {page.labels().at(1 + 5), "Lectern"},
        {page.labels().at(1 + 2 * 16 + 9), "Projector\nLeft"},
        {page.findChild<QLabel *>("expandNameLabel"), "Decoder"},
    };
    for (const auto &r : renames) {
        doubleClick(r.label);
        edit->setText(QString::fromUtf8(r.text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The names are only in memory until this writes them to the language file inside the
    // temporary folder.
    QVERIFY(saveSettingsAndLanguage());
    const QByteArray file = apptest::readAll(currentLanguageFilePath());
    QVERIFY(currentLanguageFilePath().startsWith(home.path()));
    // The leading \n and the closing \r\n pin the whole line, so a name with something before or
    // after it on the same line would not match.
    QVERIFY(file.contains("\nS_InputName[5]=Lectern\r\n"));
    // The file holds one entry per line, so the line break typed into the name has to have become
    // a blank; otherwise "Left" would stand on a line of its own.
    QVERIFY(file.contains("\nS_OutputName[9]=Projector Left\r\n"));
    QVERIFY(file.contains("\nS_ExpandInputName[0]=Decoder\r\n"));
    // The same number of lines as the file supplied with the program shows that entries were
    // replaced in place, with none added, lost or split.
    QCOMPARE(apptest::lineCount(currentLanguageFilePath()),
             apptest::lineCount(QStringLiteral(MC_BIN_DIR) + "/APP/ConfigFile/language-English.ini"));
    // The folder disappears with the QTemporaryDir at the end of this test, so later tests must
    // not be pointed at it.
    qunsetenv("MATRIX_CONSOLE_HOME");
}

// ---- Layout dialog -----------------------------------------------------------------

void tst_MatrixPage::layoutDialogFillsBothCombos()
{
    // The lists follow the device's scene count up to the 30 layout names there are: 31 scenes
    // still give 30 entries, and no scenes give empty lists.
    const struct { quint32 scenes; int items; } rows[] = {{8, 8}, {30, 30}, {0, 0}, {31, 30}};
    for (const auto &r : rows) {
        record::deviceState.sceneCount = r.scenes;
        Ui_SaveLoad dialog;
        QCOMPARE(dialog.saveCombo()->count(), r.items);
        QCOMPARE(dialog.loadCombo()->count(), r.items);
        for (int i = 0; i < r.items; ++i) {
            QCOMPARE(dialog.saveCombo()->itemText(i), QString("Layout-%1").arg(i + 1));
            QCOMPARE(dialog.loadCombo()->itemText(i), QString("Layout-%1").arg(i + 1));
        }
        QCOMPARE(dialog.size(), QSize(656, 148));
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    }
}

void tst_MatrixPage::layoutSaveWithName()
{
    record::deviceState.sceneCount = 8;
    SimSwitcher sim;
    Ui_SaveLoad dialog;
    dialog.show();
    MessageBoxDriver driver;
    // Queued before the pick because the question comes up during it, and the driver has to have
    // its answer ready by then.
    driver.queueAnswers({MessageBoxDriver::Yes, MessageBoxDriver::Yes});

    dialog.nameEdit()->setText("Stage");
    pick(dialog.saveCombo(), 2);
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().at(0).text, SMSG_SaveMessage);
    // The payload is the zero-based position in the list: the third layout is sent as 2.
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x02, QByteArray(1, '\x02'))});
    QCOMPARE(dialog.saveCombo()->itemText(2), QString("Stage"));
    QCOMPARE(dialog.loadCombo()->itemText(2), QString("Stage"));
    // The field is cleared once its name has been used, so the next save can't give another layout
    // the same name by accident.
    QVERIFY(dialog.nameEdit()->text().isEmpty());
    QCOMPARE(ScomboBox_Layout[2], QString("Stage"));

    // An empty name field saves the layout and keeps its name.
    pick(dialog.saveCombo(), 0);
    QCOMPARE(takeFrames(), QList<QByteArray>{frame(0x02, QByteArray(1, '\0'))});
    QCOMPARE(ScomboBox_Layout[0], QString("Layout-1"));
    QCOMPARE(driver.unexpectedCount(), 0);
    Q_UNUSED(sim);
}

void tst_MatrixPage::layoutAnswerNoSendsNothing()
{
    record::deviceState.sceneCount = 8;
    Ui_SaveLoad dialog;
    dialog.show();
    MessageBoxDriver driver;
    driver.queueAnswers({MessageBoxDriver::No, MessageBoxDriver::No});
    dialog.nameEdit()->setText("Stage");
    pick(dialog.saveCombo(), 2);
    pick(dialog.loadCombo(), 3);
    QCOMPARE(driver.boxes().size(), 2);
    QCOMPARE(driver.boxes().at(1).text, SMSG_LoadMessage);
    QVERIFY(takeFrames().isEmpty());
    // After a No the typed name stays, so the operator can try again without typing it a second
    // time.
    QCOMPARE(dialog.nameEdit()->text(), QString("Stage"));
    QCOMPARE(dialog.saveCombo()->itemText(2), QString("Layout-3"));
    QCOMPARE(ScomboBox_Layout[2], QString("Layout-3"));
}

void tst_MatrixPage::layoutLoadNeverRenames()
{
    record::deviceState.sceneCount = 8;
    Ui_SaveLoad dialog;
    dialog.show();
    MessageBoxDriver driver;
    driver.queueAnswer(MessageBoxDriver::Yes);
    // The name field is filled on purpose: a load must neither use the text nor clear it.
    dialog.nameEdit()->setText("Stage");
    pick(dialog.loadCombo(), 0);
    // The recall, then the read that brings the grid up to the device.
    QCOMPARE(takeFrames(), (QList<QByteArray>{frame(0x03, QByteArray(1, '\0')), frame(0x12, QByteArray(1, '\0'))}));
    QCOMPARE(dialog.nameEdit()->text(), QString("Stage"));
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(dialog.saveCombo()->itemText(i), QString("Layout-%1").arg(i + 1));
        QCOMPARE(dialog.loadCombo()->itemText(i), QString("Layout-%1").arg(i + 1));
        QCOMPARE(ScomboBox_Layout[i], QString("Layout-%1").arg(i + 1));
    }
}

void tst_MatrixPage::layoutButtonNeedsALink()
{
    // Counts the save/load dialogs on screen, whichever page opened them, so the test can tell an
    // opened dialog from one that only exists.
    auto dialogs = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<Ui_SaveLoad *>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    record::deviceState.sceneCount = 4;
    QTemporaryDir home;
    // The scene-polling dialog opened later writes files, and this sends them to the test's own
    // folder.
    qputenv("MATRIX_CONSOLE_HOME", home.path().toUtf8());
    // Created on the heap because the page is deleted in the middle of the test, while its dialogs
    // are still open.
    auto *page = new Ui_Matrix;
    acting.become(LinkState::None);
    {
        // Without a link the button opens nothing and says why.
        MessageBoxDriver boxes;
        boxes.queueAnswer(MessageBoxDriver::Ok);
        button(*page, "saveLoadButton")->click();
        QCOMPARE(dialogs(), 0);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().at(0).text, SMSG_ConnectFirst);
    }

    acting.become(LinkState::Tcp);
    button(*page, "saveLoadButton")->click();
    // Each click opens a dialog of its own; an open one is not reused.
    button(*page, "saveLoadButton")->click();
    QCOMPARE(dialogs(), 2);
    Ui_SaveLoad *dialog = nullptr;
    // Both dialogs are alike, so it doesn't matter that the loop keeps the last one it finds.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<Ui_SaveLoad *>(w))
            dialog = d;
    }
    QVERIFY(dialog);
    // The dialog has to delete itself when closed, since it outlives the page and nothing else
    // would release it.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->saveCombo()->count(), 4);
    MessageBoxDriver driver;
    driver.queueAnswer(MessageBoxDriver::Yes);
    pick(dialog->loadCombo(), 1);
    QCOMPARE(takeFrames(), (QList<QByteArray>{frame(0x03, QByteArray(1, '\x01')), frame(0x12, QByteArray(1, '\0'))}));

    // The EDID and scene-polling buttons open their own dialogs.
    button(*page, "edidButton")->click();
    button(*page, "scenePollingButton")->click();
    QCOMPARE(dialogs(), 2);
    QList<QPointer<QWidget>> others;
    for (QWidget *w : QApplication::topLevelWidgets())
        if ((qobject_cast<Ui_Edid *>(w) || qobject_cast<Ui_ScenePolling *>(w)) && w->isVisible())
            others.append(w);
    QCOMPARE(others.size(), 2);
    // Closed here, while the scene-polling dialog writes into this test's folder.
    for (const QPointer<QWidget> &w : others)
        delete w.data();
    qunsetenv("MATRIX_CONSOLE_HOME");

    // The dialogs outlive their page.
    delete page;
    QCOMPARE(dialogs(), 2);
    QPointer<Ui_SaveLoad> closing(dialog);
    dialog->close();
    // Deletion on close happens later, from the event loop, so the test has to wait for it. The
    // second dialog is left for cleanup().
    QTRY_VERIFY(closing.isNull());
}

void tst_MatrixPage::layoutEnterInNameFieldKeepsDialog()
{
    // The operator types a name and presses Enter: nothing is asked or
    // sent, and the dialog stays open with the name for the next save.
    record::deviceState.sceneCount = 8;
    Ui_SaveLoad dialog;
    dialog.show();
    // Keys sent to the window reach the field only while the window is active and the field has
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    MessageBoxDriver driver;
    QTest::mouseClick(dialog.nameEdit(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.nameEdit()));
    // Typed into the window and not into the field directly, so that each key takes the way of a
    // real one: to the focus widget and, if that leaves it unused, on to the dialog, where Enter
    // could press a default button.
    for (const char c : QByteArray("Stage"))
        QTest::keyClick(dialog.windowHandle(), c);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    // Qt has separate codes for the main Enter key and the one on the number pad, so both are
    // tried.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Enter);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Stage"));
    QVERIFY(driver.boxes().isEmpty());
    QVERIFY(takeFrames().isEmpty());
}

void tst_MatrixPage::layoutListsAskOnlyForAPick_data()
{
    QTest::addColumn<bool>("loadList");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("questions");
    // The wheel and the arrow keys change the entry of a closed list by default. Here each list
    // entry stands for an action on the device, so only a pick from the open list may lead to a
    // question.
    QTest::newRow("wheel down over Save") << false << "wheel down" << 0;
    QTest::newRow("wheel up over Save") << false << "wheel up" << 0;
    QTest::newRow("wheel over Load") << true << "wheel down" << 0;
    QTest::newRow("Down key on the closed Save list") << false << "key down" << 0;
    QTest::newRow("Save picked, answered NO") << false << "pick" << 1;
    QTest::newRow("Load picked, answered NO") << true << "pick" << 1;
}

void tst_MatrixPage::layoutListsAskOnlyForAPick()
{
    QFETCH(bool, loadList);
    QFETCH(QString, gesture);
    QFETCH(int, questions);
    record::deviceState.sceneCount = 8;
    Ui_SaveLoad dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QComboBox *combo = loadList ? dialog.loadCombo() : dialog.saveCombo();
    MessageBoxDriver driver;
    // The setup needs one Yes, so that the list really shows Layout-3 before the gesture is tried.
    driver.queueAnswers({MessageBoxDriver::Yes, MessageBoxDriver::No});
    pick(combo, 2); // Layout-3 saved or loaded: the list shows it
    QTRY_COMPARE(driver.boxes().size(), 1);
    QCOMPARE(takeFrames().size(), loadList ? 2 : 1); // a load reads the routes back
    // Forgets the question of the setup, so the counts below cover the gesture alone.
    driver.clear();
    // Rows that expect no question get an answer as well: an unwanted box is then closed and
    // counted instead of blocking the test.
    driver.queueAnswer(MessageBoxDriver::No);
    if (gesture.startsWith(QLatin1String("wheel"))) {
        // One notch of an ordinary wheel is 120, negative towards the user. On an unprotected list
        // a notch down would move from entry 2 to entry 3.
        const int delta = gesture.endsWith(QLatin1String("down")) ? -120 : 120;
        const QPointF at = combo->rect().center();
        QWheelEvent wheel(at, combo->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
    } else if (gesture == QLatin1String("key down")) {
        combo->setFocus();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Down);
    } else {
        pick(combo, 5);
    }
    QTRY_COMPARE(driver.boxes().size(), questions);
    // Where no question is expected, the check above passes at once. The short wait and the second
    // check catch a box that opens late.
    QTest::qWait(20);
    QCOMPARE(driver.boxes().size(), questions);
    // This holds for a refused pick too: entry 5 was chosen, and after the No the list is back on
    // entry 2, the layout last saved or loaded.
    QCOMPARE(combo->currentIndex(), 2); // still the layout it showed
    QVERIFY(takeFrames().isEmpty());
}

// Provides main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MatrixPage)
#include "tst_matrix_page.moc"
