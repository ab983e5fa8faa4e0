// A picture of the firmware upgrade dialog on a real X server (Xvfb,
// 1920 x 1080) while four simulated boxes on loopback addresses are
// upgraded: one done, one still on its way (the box has stopped answering),
// one refused with a CRC error and one not there at all. Written to
// MC_ARTIFACT_DIR as upgrade-dialog.png.
//
// CTest runs it under xvfb-run; elsewhere it is skipped.

#include <QtTest>

#include "app/Startup.h"
#include "core/UiTexts.h"
#include "decoder/ui/UpdateDlg.h"

#include "tests/support/MessageBoxDriver.h"
#include "tests/support/Screenshots.h"
#include "tests/support/UpgradeTestKit.h"
#include "SimFirmwareImage.h"
#include "SimUpgradeServer.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>


class tst_ScreenUpdateDialog : public QObject
{
    Q_OBJECT
private slots:
    void dialogWithProgress();
    void longVersionTextsKeepTheSize();
};

void tst_ScreenUpdateDialog::dialogWithProgress()
{
    if (!screenshots::onXServer())
        QSKIP("needs an X server (CTest runs this test under xvfb-run)");
    applyStyleSheetFile(QStringLiteral(MC_BIN_DIR "/APP/StyleSheet/default.qss"));

    using sim::SimUpgradeConfig;
    SimUpgradeConfig good, stalls, crc;
    stalls.fault = SimUpgradeConfig::Fault::Silent;
    stalls.faultSegment = 130;
    crc.fault = SimUpgradeConfig::Fault::CrcError;
    crc.faultSegment = 45;
    sim::SimUpgradeServer boxA(good), boxB(stalls), boxC(crc);
    const quint16 port = upgradetest::listenOnLoopbacks({&boxA, &boxB, &boxC});
    if (port == 0)
        QSKIP("loopback addresses 127.0.0.2 to .4 not usable here");

    QTemporaryDir dir;
    const QString path = dir.filePath("decoder-fw-2.4.1.bin");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sim::makeFirmwareImage2("HW-V3", "DEC-4K", "2.4.1",
                                        {{"uboot", sim::patternBytes(300000, 1), 1},
                                         {"kernel", sim::patternBytes(900000, 2), 2},
                                         {"rootfs", sim::patternBytes(800000, 3), 3}}));
    }

    UpgradeTargetList targets{{"127.0.0.2", "", 3, 1}, {"127.0.0.3", "", 3, 1},
                              {"127.0.0.4", "", 3, 1}, {"127.0.0.5", "", 3, 1}};
    UpdateDlg dlg(targets, nullptr, port);
    dlg.applyLanguageTexts();
    QVERIFY(dlg.fillUpgradeTable());
    auto *table = dlg.findChild<QTableWidget *>("tableWidget");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    // The file through the Browse button's dialog, then Upgrade and YES.
    upgradetest::chooseInNextFileDialog(path);
    QTest::mouseClick(dlg.findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
    QCOMPARE(dlg.imagePath(), path);
    MessageBoxDriver driver;
    driver.queueAnswer(MessageBoxDriver::Yes);
    QTest::mouseClick(dlg.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    // The confirmation comes once the image's SHA-256 is known.
    QTRY_COMPARE_WITH_TIMEOUT(driver.pendingAnswers(), 0, 10000);
    // Started: still running, or on loopback already reporting.
    QVERIFY(dlg.isUpgrading() || !table->item(0, 4)->text().isEmpty());

    const auto status = [table](int row) { return table->item(row, 4)->text(); };
    const auto progress = [table](int row) {
        return qobject_cast<QProgressBar *>(table->cellWidget(row, 3))->value();
    };
    QTRY_COMPARE_WITH_TIMEOUT(status(0), M_Up_Succeeded, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(status(2), M_Up_CrcError, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(status(3), M_Up_ConnectError, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(boxB.record().segments.size(), 131, 15000);
    QTRY_VERIFY(progress(1) > 0);
    QCOMPARE(status(1), QString("%1%").arg(progress(1)));
    QVERIFY(progress(2) > 0 && progress(2) < progress(1));

    const QImage shot = screenshots::grabScreenWith(dlg);
    QVERIFY(!shot.isNull());
    const QString file = screenshots::artifactPath(QStringLiteral("upgrade-dialog.png"));
    QVERIFY(shot.copy(dlg.frameGeometry()).save(file));
    qInfo("screenshot: %s", qPrintable(file));
    QCOMPARE(driver.unexpectedCount(), 0);
    // The dialog goes with the box still silent: its upgrade is stopped.
}

// An image whose version texts fill their fields: the information line
// wraps inside the dialog, which keeps its size (and Browse and Upgrade stay
// on screen). The question is asked in the language chosen (English here),
// and the window has its icon.
void tst_ScreenUpdateDialog::longVersionTextsKeepTheSize()
{
    if (!screenshots::onXServer())
        QSKIP("needs an X server (CTest runs this test under xvfb-run)");
    QTemporaryDir dir;
    const QString path = dir.filePath("long-versions.bin");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sim::makeFirmwareImage2("HW-REVISION-C-WITH-LONG-NAME-01", "DECODER-4K-ENCODER-NODE-TYPE-02",
                                        "SOFTWARE-2.4.1-BUILD-20240101-03", {{"kernel", sim::patternBytes(4000, 2), 2}}));
    }
    UpgradeTargetList targets{{"127.0.0.2", "", 3, 1}};
    UpdateDlg dlg(targets, nullptr);
    dlg.applyLanguageTexts();
    QVERIFY(dlg.fillUpgradeTable());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QSize size = dlg.size();
    QCOMPARE(size, QSize(1070, 553));
    QVERIFY(!dlg.windowIcon().isNull());

    upgradetest::chooseInNextFileDialog(path);
    QTest::mouseClick(dlg.findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
    MessageBoxDriver driver;
    driver.queueAnswer(MessageBoxDriver::No);
    QTest::mouseClick(dlg.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    QTRY_COMPARE(driver.boxes().size(), 1);
    const QString question = driver.boxes().at(0).text;
    QVERIFY2(question.startsWith(QStringLiteral("Upgrade file: long-versions.bin")), qPrintable(question));
    QVERIFY2(question.endsWith(QStringLiteral("Number of devices to upgrade: 1\r\nStart the upgrade?")),
             qPrintable(question));
    QVERIFY(!dlg.isUpgrading());
    auto *info = dlg.findChild<QLabel *>("imageInfo");
    QVERIFY(info->text().startsWith(QStringLiteral("Hardware version: HW-REVISION-C-WITH-LONG-NAME-01")));
    QTest::qWait(300);
    QCOMPARE(dlg.size(), size);
    QVERIFY(dlg.findChild<QPushButton *>("pushButton")->geometry().right() < dlg.width());
    const QImage shot = screenshots::grabScreenWith(dlg);
    QVERIFY(shot.copy(dlg.frameGeometry()).save(screenshots::artifactPath(QStringLiteral("upgrade-dialog-long-versions.png"))));
}

QTEST_MAIN(tst_ScreenUpdateDialog)
#include "tst_screen_update_dialog.moc"
