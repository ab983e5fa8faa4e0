// The EDID and scene-polling dialogs as an operator uses them, on a real X
// server: the whole program window synchronised with a simulated switcher,
// both dialogs opened from the Matrix tab by pointer clicks, an EDID read,
// saved and written, two scenes polled, the dialogs closed with Escape.
// The frames handed to the simulator and the simulator's state are checked;
// pictures of both dialogs go to MC_ARTIFACT_DIR (edid-dialog-WxH.png,
// scene-polling-WxH.png).
//
// CTest runs it under xvfb-run at 1920 x 1080 and 1366 x 768; elsewhere it
// is skipped.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WindowSimKit.h"

#include "core/AppPaths.h"
#include "core/Conversions.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/protocol/SwitcherCommands.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "pages/matrix/Ui_Edid.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_ScenePolling.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

QByteArray displayEdid()
{
    QByteArray b(256, '\0');
    const char header[8] = {0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0};
    memcpy(b.data(), header, 8);
    for (int i = 8; i < 255; ++i)
        b[i] = char((i * 29 + 3) & 0xFF);
    b[126] = 1;
    for (int from : {0, 128}) {
        quint8 sum = 0;
        for (int i = from; i < from + 127; ++i)
            sum = quint8(sum + quint8(b[i]));
        b[from + 127] = char(quint8(256 - sum));
    }
    return b;
}

// A press and release of the left button over the middle of w (or at pos),
// delivered to its window as the window system delivers the pointer.
void click(QWidget *w, QPoint pos = QPoint(-1, -1))
{
    if (pos.x() < 0)
        pos = w->rect().center();
    QWidget *top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(top, pos));
}

void key(QWidget *dialog, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(dialog->windowHandle(), k, mods);
}

// Escape closes (and deletes) the dialog on the press: no release follows.
void escape(QWidget *dialog)
{
    QTest::keyPress(dialog->windowHandle(), Qt::Key_Escape);
}

template <class T>
T *newTopLevel(const QSet<QWidget *> &before)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && !before.contains(w))
            return d;
    return nullptr;
}

QSet<QWidget *> topLevels()
{
    QSet<QWidget *> all;
    for (QWidget *w : QApplication::topLevelWidgets())
        all.insert(w);
    return all;
}

// Frames of one command among those sent.
QList<QByteArray> withCommand(const QList<QByteArray> &frames, quint8 command)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames)
        if (quint8(f.at(2)) == command)
            out << f;
    return out;
}

} // namespace

class tst_EdidScenesScreen : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void initTestCase();
    void cleanupTestCase();
    void edidReadSaveWrite();
    void scenePollingRun();

private:
    QList<QByteArray> deliver() { return apptest::pumpThroughSim(*window_, *device_); }
    // Runs the event loop until something is queued, then delivers it.
    QList<QByteArray> deliverWhenQueued();

    QTemporaryDir home_;
    QString screenName_;
    std::unique_ptr<Ui_Main> window_;
    std::unique_ptr<sim::SimSwitcher> device_;
};

void tst_EdidScenesScreen::initTestCase()
{
    if (!screenshots::onXServer())
        QSKIP("needs an X server (CTest runs this test under xvfb-run)");
    QVERIFY(apptest::prepareScreenHome(home_));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    screenName_ = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());

    sim::SimDeviceModel model = sim::SimDeviceModel::make(8, 8);
    model.sceneCount = 6;
    model.outputPorts[1].edid = displayEdid();
    model.scenes[2] = model.routes;
    model.scenes[4] = model.routes;
    for (int o = 0; o < 8; ++o) {
        model.scenes[2][o] = 3;
        model.scenes[4][o] = 5;
    }
    device_ = std::make_unique<sim::SimSwitcher>(model);

    window_ = std::make_unique<Ui_Main>();
    window_->applyLanguageTexts(false);
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    apptest::synchroniseWithSim(*window_, *device_);
    QCOMPARE(record::deviceState.outputCount, 8u);
    QCOMPARE(record::deviceState.sceneCount, 6u);
    apptest::tabsOf(*window_)->setCurrentIndex(window_->tabIndexOf(apptest::pageOf<Ui_Matrix>(*window_)));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTest::qWait(200);
}

void tst_EdidScenesScreen::cleanupTestCase()
{
    window_.reset();
    device_.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
}

QList<QByteArray> tst_EdidScenesScreen::deliverWhenQueued()
{
    QList<QByteArray> got;
    for (int waited = 0; waited < 2000 && got.isEmpty(); waited += 10) {
        QTest::qWait(10);
        got += deliver();
    }
    return got;
}

void tst_EdidScenesScreen::edidReadSaveWrite()
{
    const QSet<QWidget *> before = topLevels();
    click(apptest::pageOf<Ui_Matrix>(*window_)->findChild<QPushButton *>(QStringLiteral("edidButton")));
    auto *dialog = newTopLevel<Ui_Edid>(before);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->size()).contains(dialog->frameGeometry()));
    // Opening reads input 1's EDID mode.
    QCOMPARE(withCommand(deliver(), 0xC2).size(), 1);

    // Output 2 picked from the open list, then Read.
    auto *outputs = dialog->findChild<QComboBox *>(QStringLiteral("outputCombo"));
    click(outputs);
    QTRY_VERIFY(outputs->view()->isVisible());
    QAbstractItemView *list = outputs->view();
    click(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
    QTRY_COMPARE(outputs->currentIndex(), 1);
    click(dialog->findChild<QPushButton *>(QStringLiteral("readButton")));
    const QList<QByteArray> reads = withCommand(deliver(), 0xB8);
    QCOMPARE(reads.size(), 16);
    for (int chunk = 0; chunk < 16; ++chunk)
        QCOMPARE(reads.at(chunk).mid(4, 3), QByteArray::fromHex("0180") + char(16 * chunk));
    auto *view = dialog->findChild<QTextEdit *>(QStringLiteral("hexView"));
    QCOMPARE(view->toPlainText(), toHexText(displayEdid()));

    const QImage shot = screenshots::grabScreenWith(*dialog);
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(screenshots::artifactPath(QStringLiteral("edid-dialog-%1.png").arg(screenName_))));
    // Sixteen lines of sixteen bytes, all of them in the view, each under
    // the column numbers and beside its row number.
    QTextLayout *lines = view->document()->firstBlock().layout();
    QCOMPARE(lines->lineCount(), 16);
    QCOMPARE(lines->lineAt(0).textLength(), 48);
    QVERIFY(view->document()->size().height() <= view->viewport()->height() + 1);
    auto *columns = dialog->findChild<QLabel *>(QStringLiteral("columnHeader"));
    QVERIFY(columns->fontMetrics().horizontalAdvance(columns->text()) <= columns->width());
    QCOMPARE(columns->mapTo(dialog, QPoint(0, 0)).x(), view->viewport()->mapTo(dialog, QPoint(2, 0)).x());

    // Save, then write the image to input 1.
    FileDialogDriver files;
    const QString saved = home_.path() + QStringLiteral("/UserDefaultEDID/display.bin");
    files.queuePath(saved);
    click(dialog->findChild<QPushButton *>(QStringLiteral("saveButton")));
    QTRY_COMPARE(files.seen().size(), 1);
    QCOMPARE(apptest::readAll(saved), displayEdid());

    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Ok);
    click(dialog->findChild<QPushButton *>(QStringLiteral("writeButton")));
    const QList<QByteArray> writes = withCommand(deliver(), 0xB8);
    QCOMPARE(writes.size(), 16);
    QCOMPARE(device_->model().inputPorts[0].edid, displayEdid());
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().at(0).text, QStringLiteral("EDID Write Success."));

    // Enter on a field presses nothing; Escape closes the dialog.
    view->setFocus();
    key(dialog, Qt::Key_Return);
    QVERIFY(deliver().isEmpty());
    QVERIFY(dialog->isVisible());
    QPointer<Ui_Edid> closing(dialog);
    escape(dialog);
    QTRY_VERIFY(closing.isNull());
}

void tst_EdidScenesScreen::scenePollingRun()
{
    const QSet<QWidget *> before = topLevels();
    click(apptest::pageOf<Ui_Matrix>(*window_)->findChild<QPushButton *>(QStringLiteral("scenePollingButton")));
    auto *dialog = newTopLevel<Ui_ScenePolling>(before);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->size()).contains(dialog->frameGeometry()));
    auto *scenes = dialog->findChild<QTableWidget *>(QStringLiteral("sceneTable"));
    auto *polling = dialog->findChild<QTableWidget *>(QStringLiteral("pollingTable"));
    QCOMPARE(scenes->rowCount(), 6);

    // Tick scenes 3 and 5 with the pointer, Add, type 5 seconds, Start.
    for (int row : {2, 4}) {
        QCheckBox *box = scenes->cellWidget(row, 0)->findChild<QCheckBox *>();
        click(box);
        QVERIFY(box->isChecked());
    }
    click(dialog->findChild<QPushButton *>(QStringLiteral("addButton")));
    QCOMPARE(polling->rowCount(), 2);
    auto *time = dialog->findChild<QLineEdit *>(QStringLiteral("timeEdit"));
    click(time);
    key(dialog, Qt::Key_A, Qt::ControlModifier);
    key(dialog, Qt::Key_5);
    QCOMPARE(time->text(), QStringLiteral("5"));
    key(dialog, Qt::Key_Return); // a field's Enter starts nothing
    QVERIFY(!dialog->pollingActive());
    click(dialog->findChild<QPushButton *>(QStringLiteral("startStopButton")));
    QVERIFY(dialog->pollingActive());

    // The first scene at once: the simulator takes it and recalls the scene.
    QCOMPARE(deliverWhenQueued().first(), buildLoadScene(2).frame);
    QCOMPARE(device_->model().routes.mid(0, 8), QVector<quint8>(8, 3));
    QCOMPARE(record::routedInputOf(0), 3u); // its route table came back

    const QImage shot = screenshots::grabScreenWith(*dialog);
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(screenshots::artifactPath(QStringLiteral("scene-polling-%1.png").arg(screenName_))));

    // The next shot of the dialog's timer recalls the second scene.
    QVERIFY(QMetaObject::invokeMethod(dialog, "SLT_SendTimer_Timeout"));
    QCOMPARE(withCommand(deliver(), 0x03), QList<QByteArray>{buildLoadScene(4).frame});
    QCOMPARE(device_->model().routes.mid(0, 8), QVector<quint8>(8, 5));

    click(dialog->findChild<QPushButton *>(QStringLiteral("startStopButton")));
    QVERIFY(!dialog->pollingActive());
    QPointer<Ui_ScenePolling> closing(dialog);
    escape(dialog);
    QTRY_VERIFY(closing.isNull());
    const QByteArray file = apptest::readAll(home_.path() + QStringLiteral("/UserScenePollingConfig/baseSP.bin"));
    QCOMPARE(file.size(), 340);
    QCOMPARE(file.at(2), char(3));
    QCOMPARE(file.at(4), char(5));
    QCOMPARE(file.mid(30, 4), QByteArray::fromHex("00000005"));
}

QTEST_MAIN(tst_EdidScenesScreen)
#include "tst_screen_edid_scenes.moc"
