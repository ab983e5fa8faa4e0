// A person finds a decoder box on the Preview tab, ticks it, clicks Upgrade,
// picks a firmware image in the file dialog, clicks Upgrade in the dialog and
// YES in the question: the row's bar reaches 100 with the success text, and
// the box (every service of a simulated one, at the far end of a veth pair in
// a network namespace the test makes) holds the image's modules. Then the box
// is made to fail the CRC check of a segment, and the second run shows the
// box's failure in its row; a third run is left going with the box fallen
// silent, and Upgrade on the page says so before it shows the dialog again;
// the window's close button then asks before it stops that upgrade (NO keeps
// it going, YES stops it and the status log names the box). SIGTERM during
// an upgrade ends the program (reported against the two seconds the operator
// waits) and names the box too.
// The main window runs in this process on the private X server of xvfb-run;
// every click and key is a real one, only the file name is typed by the
// file-dialog driver. Leaves pictures of the dialog over the tab at
// 1920x1080 and 1366x768 in MC_ARTIFACT_DIR.
#include <QtTest>

#include "PreviewE2EKit.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"
#include "app/Startup.h"
#include "decoder/ui/UpdateDlg.h"
#include "decoder/ui/itemformat.h"
#include "tests/support/Termination.h"
#include "tests/support/UpgradeTestKit.h"
#include "SimFirmwareImage.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidget>

using namespace boxtest;
using e2e::click;

namespace {

QVector<sim::SimImageModule> imageModules()
{
    return {{"uboot", sim::patternBytes(40000, 11), 1},
            {"kernel", sim::patternBytes(150000, 12), 2},
            {"rootfs", sim::patternBytes(120001, 13), 3}};
}

} // namespace

class tst_ScreenUpgradeE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    QTemporaryDir files;
    FarBox far;
    QStringList messages;
    QString image;

    sim::SimUpgradeRecord boxRecord()
    {
        return far.peer->call([](SimWholeBox &b) { return b.upgrades().record(); });
    }

    // The box's next upgrades fail at this segment, counted from 0.
    void boxFault(sim::SimUpgradeConfig::Fault fault, int segment)
    {
        far.peer->call([fault, segment](SimWholeBox &b) {
            sim::SimUpgradeConfig config;
            config.fault = fault;
            config.faultSegment = segment;
            b.upgrades().setConfig(config);
            b.upgrades().clearRecord();
        });
    }

    // Opens the upgrade dialog from the page and, inside it, starts the
    // upgrade with YES to the question; `then` runs while the dialog is still
    // open, after which Escape closes it.
    void upgradeFromThePage(Ui_Preview *page, UpdateDlg *dlg, bool chooseFile, const std::function<void()> &then)
    {
        ModalSteps inDialog(ExpectedWindow::exactly(dlg), [&](QWidget *modal) {
            QCOMPARE(modal, static_cast<QWidget *>(dlg));
            auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
            QCOMPARE(table->rowCount(), 1);
            QCOMPARE(table->item(0, 1)->text(), far.boxIp);
            if (chooseFile) {
                upgradetest::chooseInNextFileDialog(image);
                QVERIFY(click(dlg->findChild<QPushButton *>(QStringLiteral("pushButton_2"))));
                QTRY_COMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), image);
            }
            QString question;
            // The image's check shows a busy window first; the steps wait
            // for the question.
            ModalSteps confirm(ExpectedWindow::messageBox(), [&](QWidget *box) {
                auto *asked = qobject_cast<QMessageBox *>(box);
                QVERIFY(asked);
                question = asked->text();
                QVERIFY(e2e::clickButton(box, QStringLiteral("YES")));
            });
            QVERIFY(click(dlg->findChild<QPushButton *>(QStringLiteral("pushButton"))));
            MC_VERIFY_STEPS_RAN(confirm);
            QVERIFY2(question.contains(QFileInfo(image).fileName()), qPrintable(question));
            then();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(e2e::keys({QStringLiteral("Escape")}));
            QTRY_VERIFY(!dlg->isVisible());
        });
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Upgrade"))));
        MC_VERIFY_STEPS_RAN(inDialog);
    }

    // The window on its Preview tab with the box found: the page, its box
    // list and its upgrade dialog, or why not.
    struct PreviewParts
    {
        QString why;
        Ui_Preview *page = nullptr;
        QListWidget *list = nullptr;
        UpdateDlg *dlg = nullptr;
    };
    PreviewParts openPreview(Ui_Main &window)
    {
        PreviewParts p;
        p.why = e2e::openPreviewAndSearch(window, far.boxIp);
        if (!p.why.isEmpty())
            return p;
        p.page = apptest::pageOf<Ui_Preview>(window);
        p.list = p.page->findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        p.dlg = p.page->findChild<UpdateDlg *>();
        if (!p.list || !p.dlg)
            p.why = QStringLiteral("no box list or upgrade dialog on the page");
        return p;
    }

    // The status log has named the box as left half-upgraded.
    bool namedAsLeftHalfUpgraded()
    {
        const QStringList warnings = takeStatusWarnings();
        if (warnings.contains(M_Up_LeftMidUpgrade + QStringLiteral(": ") + far.boxIp))
            return true;
        qWarning().noquote() << "status log:" << warnings.join(QLatin1Char('\n'));
        return false;
    }

private slots:
    void initTestCase()
    {
        const QString why = e2e::setUpScreenAndBox(far, QStringLiteral("10.79.4"), QStringLiteral("mdU0"),
                                                   QStringLiteral("mdU1"));
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(e2e::prepareProgram(home, &messages));
        image = upgradetest::writeTestFile(files, QStringLiteral("decoder-fw-3.1.0.bin"),
                                           sim::makeFirmwareImage2("HW-V3", "DEC-4K", "3.1.0", imageModules()));
    }

    void cleanupTestCase()
    {
        far.peer.reset();
        setAppMessageSink({});
    }

    // SIGTERM while a box is mid-upgrade: no question, the program ends and
    // names the box as the close button's YES does.
    // First of the tests: the window's close leaves the application quitting,
    // which no later modal dialog would survive.
    void terminationDuringAnUpgrade()
    {
        installTerminationHandler();
        boxFault(sim::SimUpgradeConfig::Fault::Silent, 3);
        Ui_Main window;
        const PreviewParts parts = openPreview(window);
        QVERIFY2(parts.why.isEmpty(), qPrintable(parts.why));
        QVERIFY(click(parts.list->viewport(), parts.list->visualItemRect(parts.list->item(0)).center()));
        upgradeFromThePage(parts.page, parts.dlg, true, [&] {
            QTRY_COMPARE_WITH_TIMEOUT(boxRecord().segments.size(), 4, 10000);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(parts.dlg->isUpgrading());
        takeStatusWarnings();

        QElapsedTimer requested;
        QCOMPARE(termination::execUntilTerminated(requested), 0);
        const qint64 endedMs = requested.elapsed();
        QVERIFY2(termination::reportEnd(QStringLiteral("mid-upgrade"), endedMs), qPrintable(QString::number(endedMs)));
        QVERIFY(!parts.dlg->isUpgrading());
        QVERIFY(namedAsLeftHalfUpgraded());
        boxFault(sim::SimUpgradeConfig::Fault::None, 0);
    }

    void upgradeThenACrcFailure()
    {
        Ui_Main window;
        const PreviewParts parts = openPreview(window);
        QVERIFY2(parts.why.isEmpty(), qPrintable(parts.why));
        Ui_Preview *page = parts.page;
        QListWidget *list = parts.list;
        UpdateDlg *dlg = parts.dlg;

        // Upgrade with nothing ticked opens nothing.
        {
            ModalSteps none(ExpectedWindow(), [](QWidget *) {});
            QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Upgrade"))));
            QTest::qWait(300);
            QVERIFY(!none.ran());
        }

        // The box ticked by a click on its row.
        QVERIFY(click(list->viewport(), list->visualItemRect(list->item(0)).center()));
        QVERIFY(qobject_cast<itemformat *>(list->itemWidget(list->item(0)))->isChecked());

        auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        const auto status = [table] { return table->item(0, 4)->text(); };
        const auto progress = [table] { return qobject_cast<QProgressBar *>(table->cellWidget(0, 3))->value(); };

        upgradeFromThePage(page, dlg, true, [&] {
            QTRY_COMPARE_WITH_TIMEOUT(progress(), 100, 15000);
            QCOMPARE(status(), M_Up_Succeeded);
            const QString shots = e2e::screenshotsAtBothSizes(window, dlg, QStringLiteral("preview_upgrade_dialog"));
            QVERIFY2(shots.isEmpty(), qPrintable(shots));
        });
        if (QTest::currentTestFailed())
            return;

        // The box holds the image's modules, byte for byte.
        const sim::SimUpgradeRecord done = boxRecord();
        QVERIFY(done.complete);
        QVERIFY2(done.problems.isEmpty(), qPrintable(done.problems.join(QLatin1Char('\n'))));
        QCOMPARE(done.modules.size(), imageModules().size());
        QCryptographicHash all(QCryptographicHash::Sha256);
        for (const sim::SimImageModule &m : imageModules())
            all.addData(m.data);
        QCOMPARE(done.dataSha256, all.result());

        // The box now fails the CRC check of its sixth segment: the row says so.
        boxFault(sim::SimUpgradeConfig::Fault::CrcError, 5);
        upgradeFromThePage(page, dlg, false, [&] {
            QTRY_COMPARE_WITH_TIMEOUT(status(), M_Up_CrcError, 15000);
            QVERIFY(progress() < 100);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!boxRecord().complete);

        // The box falls silent halfway: the dialog closed, the upgrade goes
        // on. Upgrade on the page says so, then shows the dialog with it.
        boxFault(sim::SimUpgradeConfig::Fault::Silent, 10);
        upgradeFromThePage(page, dlg, false, [&] {
            QTRY_COMPARE_WITH_TIMEOUT(boxRecord().segments.size(), 11, 10000);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(dlg->isUpgrading());
        QString told;
        ModalSteps stillRunning(ExpectedWindow::messageBox(), [&](QWidget *box) {
            auto *tip = qobject_cast<QMessageBox *>(box);
            QVERIFY(tip);
            told = tip->text();
            QVERIFY(e2e::clickButton(box, QStringLiteral("OK")));
        });
        ModalSteps reopened(ExpectedWindow::exactly(dlg), [&](QWidget *) {
            QCOMPARE(table->item(0, 1)->text(), far.boxIp);
            QVERIFY(dlg->isUpgrading());
            QVERIFY(e2e::keys({QStringLiteral("Escape")}));
            QTRY_VERIFY(!dlg->isVisible());
        });
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Upgrade"))));
        MC_VERIFY_STEPS_RAN(stillRunning);
        MC_VERIFY_STEPS_RAN(reopened);
        QCOMPARE(told, M_Up_Busy);

        // The window's close button while the box is mid-upgrade asks first;
        // NO (the answer Return gives) keeps the program and the upgrade.
        auto *closeButton = window.findChild<QPushButton *>(QStringLiteral("TitleBarClose"));
        QVERIFY(closeButton);
        QString asked;
        ModalSteps keepGoing(ExpectedWindow::messageBox(), [&](QWidget *box) {
            auto *question = qobject_cast<QMessageBox *>(box);
            QVERIFY(question);
            asked = question->text();
            QVERIFY(e2e::keys({QStringLiteral("Return")}));
        });
        QVERIFY(click(closeButton));
        MC_VERIFY_STEPS_RAN(keepGoing);
        QVERIFY2(asked.startsWith(M_Up_AskQuit) && asked.contains(far.boxIp), qPrintable(asked));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(window.isVisible());
        QVERIFY(dlg->isUpgrading());
        QCOMPARE(page->upgradingBoxes(), QStringList{far.boxIp});

        // YES stops it; the status log names the box left half-upgraded.
        ModalSteps stop(ExpectedWindow::messageBox(), [&](QWidget *box) { QVERIFY(e2e::clickButton(box, QStringLiteral("YES"))); });
        QVERIFY(click(closeButton));
        MC_VERIFY_STEPS_RAN(stop);
        QVERIFY(!dlg->isUpgrading());
        QTRY_COMPARE(table->item(0, 4)->text(), M_Up_Stopped);
        QVERIFY(namedAsLeftHalfUpgraded());
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(tst_ScreenUpgradeE2E)
#include "tst_screen_upgrade_e2e.moc"
