// The firmware upgrade dialog driven as an operator would: the file chosen in
// the file dialog, the Upgrade button, the confirmation with the image's
// versions and SHA-256, and the rows of simulated boxes on loopback.

#include <QtTest>

#include "core/UiTexts.h"
#include "decoder/ui/UpdateDlg.h"

#include "tests/support/MessageBoxDriver.h"
#include "tests/support/UpgradeTestKit.h"
#include "SimFirmwareImage.h"
#include "SimUpgradeServer.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>


namespace {

using sim::SimUpgradeConfig;

QByteArray image2Bytes()
{
    return sim::makeFirmwareImage2("HW-V3", "DEV-DECODER", "SW-2.4.1",
                                   {{"boot", sim::patternBytes(30000, 1), 1}, {"app", sim::patternBytes(200000, 2), 2}});
}

// One simulated box on 127.0.0.1 with its faults, a format-2 image file and
// the one-row target list of a dialog for it.
struct OneBox
{
    explicit OneBox(const SimUpgradeConfig &config = SimUpgradeConfig())
        : box(config), path(upgradetest::writeTestFile(dir, "fw.bin", image2Bytes()))
    {
        listening = box.listen(QHostAddress::LocalHost, 0);
    }
    sim::SimUpgradeServer box;
    QTemporaryDir dir;
    QString path;
    UpgradeTargetList targets{{"127.0.0.1", "", 3, 1}};
    bool listening = false;
};

struct DialogParts
{
    QTableWidget *table;
    QPushButton *upgrade;
    QPushButton *browse;
    QLineEdit *path;
};

DialogParts parts(UpdateDlg &dlg)
{
    return {dlg.findChild<QTableWidget *>("tableWidget"), dlg.findChild<QPushButton *>("pushButton"),
            dlg.findChild<QPushButton *>("pushButton_2"), dlg.findChild<QLineEdit *>("lineEdit")};
}

// Browse to `path`, press Upgrade and give `answer` to the confirmation.
void pickAndUpgrade(UpdateDlg &dlg, const QString &path, MessageBoxDriver &driver,
                    MessageBoxDriver::Answer answer = MessageBoxDriver::Yes)
{
    const DialogParts p = parts(dlg);
    upgradetest::chooseInNextFileDialog(path);
    QTest::mouseClick(p.browse, Qt::LeftButton);
    driver.queueAnswer(answer);
    QTest::mouseClick(p.upgrade, Qt::LeftButton);
    // The confirmation comes once the image's SHA-256 is known.
    QTRY_COMPARE_WITH_TIMEOUT(driver.pendingAnswers(), 0, 10000);
}

// A well-formed format-2 image of one module of `moduleBytes` zero bytes,
// written as a sparse file: gigabytes cost no disk.
QString writeSparseImage(QTemporaryDir &dir, quint32 moduleBytes)
{
    QByteArray head(108 + 520, '\0');
    head.replace(0, 8, QByteArray("1.0.0.0\0", 8));
    head.replace(8, 5, "HW-V9");
    const auto put32 = [&head](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char((v >> (8 * i)) & 0xff);
    };
    put32(104, 1);
    put32(108 + 512, moduleBytes);
    const QString path = dir.filePath("huge.bin");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size() || !f.resize(head.size() + qint64(moduleBytes)))
        return QString();
    return path;
}

QString statusOf(QTableWidget *table, int row)
{
    QTableWidgetItem *item = table->item(row, 4);
    return item ? item->text() : QString();
}

int progressOf(QTableWidget *table, int row)
{
    auto *bar = qobject_cast<QProgressBar *>(table->cellWidget(row, 3));
    return bar ? bar->value() : -1;
}

// Every UI text as built in for `language`, as a language file would set it.
void useBuiltInTexts(UiLanguage language)
{
    for (int i = 0; i < kLanguageKeyCount; ++i)
        *LanguageKeyTable[i].target = builtInUiText(i, language);
}

UpgradeResult result(int code, quint32 value, quint32 box = 0, bool final = true)
{
    UpgradeResult r;
    r.code = code;
    r.value = value;
    r.boxResult = box;
    r.final = final;
    return r;
}

} // namespace

class tst_UpdateDialog : public QObject
{
    Q_OBJECT
private slots:
    void statusTexts_data();
    void statusTexts();
    void addedTextsInBothLanguages();
    void tailIsShownAndNotSent();
    void form();
    void noImageChosen();
    void upgradeTwoBoxesOneFails();
    void declinedConfirmationStartsNothing();
    void busyDialogKeepsItsRows();
    void secondRunClearsBars();
    void hashOfAHugeImageCanBeCancelled();
};

void tst_UpdateDialog::statusTexts_data()
{
    QTest::addColumn<UpgradeResult>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("progress");
    QTest::newRow("progress 37") << result(kUpgradeOk, 37, 0, false) << "37%" << 37;
    QTest::newRow("done") << result(kUpgradeOk, 100) << M_Up_Succeeded << 100;
    QTest::newRow("box: mismatch 1") << result(kUpgradeBoxRefused, 0, 1) << M_Up_BoxMismatch << 0;
    QTest::newRow("box: mismatch 2") << result(kUpgradeBoxRefused, 0, 2) << M_Up_BoxMismatch << 0;
    QTest::newRow("box: CRC") << result(kUpgradeBoxRefused, 42, 5) << M_Up_CrcError << 42;
    QTest::newRow("box: type") << result(kUpgradeBoxRefused, 3, 9) << M_Up_MessageTypeError << 3;
    QTest::newRow("box: write") << result(kUpgradeBoxRefused, 3, 10) << M_Up_WriteError << 3;
    QTest::newRow("box: read") << result(kUpgradeBoxRefused, 3, 11) << M_Up_ReadError << 3;
    QTest::newRow("box: other code") << result(kUpgradeBoxRefused, 3, 77) << M_Up_FailedCode + "77" << 3;
    QTest::newRow("version query") << result(kUpgradeVersionQueryFailed, 0) << M_Up_VersionReadError << 0;
    QTest::newRow("unknown protocol") << result(kUpgradeUnknownProtocol, 0, 0x30000) << M_Up_VersionReadError << 0;
    QTest::newRow("file") << result(kUpgradeBadImage, 0) << M_Up_FileReadError << 0;
    QTest::newRow("connect") << result(kUpgradeConnectFailed, 0) << M_Up_ConnectError << 0;
    QTest::newRow("start send") << result(kUpgradeStartSendFailed, 0) << M_Up_ConnectError1 << 0;
    QTest::newRow("start answer") << result(kUpgradeNoStartAnswer, 0) << M_Up_ConnectError2 << 0;
    QTest::newRow("dropped") << result(kUpgradeConnectionDropped, 61) << M_Up_ConnectionLost << 61;
    QTest::newRow("silent") << result(kUpgradeNoAnswer, 12) << M_Up_NoAnswer << 12;
    QTest::newRow("stopped") << result(kUpgradeStopped, 12) << M_Up_Stopped << 12;
    QTest::newRow("unknown code") << result(0x4242, 0) << M_Up_FailedCode + "4242" << 0;
}

void tst_UpdateDialog::statusTexts()
{
    QFETCH(UpgradeResult, result);
    QFETCH(QString, text);
    QFETCH(int, progress);
    const UpgradeRowState s = upgradeRowState(result);
    QCOMPARE(s.text, text);
    QCOMPARE(s.progress, progress);
}

// The texts the program added beyond the box's own follow the language:
// English in the English interface, Chinese in the Chinese one.
void tst_UpdateDialog::addedTextsInBothLanguages()
{
    UpgradeTargetList targets{{"192.0.2.10", "", 3, 1}};
    UpdateDlg dlg(targets);
    auto *cancel = dlg.findChild<QPushButton *>("busyCancel");
    QVERIFY(cancel);
    const struct
    {
        UiLanguage language;
        const char *lost, *silent, *stopped, *code77, *cancel, *done, *mismatch, *start;
    } rows[] = {
        {UiLanguage::English, "Connection lost", "The box does not answer", "Upgrade stopped",
         "Upgrade failed, error code: 77", "Cancel", "Upgrade succeeded, the box has restarted by itself!",
         "The upgrade file does not match the box", "Connection error 2"},
        {UiLanguage::Chinese, "连接已断开", "设备无应答", "升级已中止", "升级失败，错误码：77", "取消",
         "升级成功,机器已自动重启！", "升级包和板子不匹配", "连接错误2"},
    };
    for (const auto &row : rows) {
        useBuiltInTexts(row.language);
        dlg.applyLanguageTexts();
        QCOMPARE(upgradeRowState(result(kUpgradeConnectionDropped, 61)).text, QString::fromUtf8(row.lost));
        QCOMPARE(upgradeRowState(result(kUpgradeNoAnswer, 12)).text, QString::fromUtf8(row.silent));
        QCOMPARE(upgradeRowState(result(kUpgradeStopped, 12)).text, QString::fromUtf8(row.stopped));
        QCOMPARE(upgradeRowState(result(kUpgradeBoxRefused, 3, 77)).text, QString::fromUtf8(row.code77));
        QCOMPARE(cancel->text(), QString::fromUtf8(row.cancel));
        QCOMPARE(upgradeRowState(result(kUpgradeOk, 100)).text, QString::fromUtf8(row.done));
        QCOMPARE(upgradeRowState(result(kUpgradeBoxRefused, 0, 2)).text, QString::fromUtf8(row.mismatch));
        QCOMPARE(upgradeRowState(result(kUpgradeNoStartAnswer, 0)).text, QString::fromUtf8(row.start));
    }
    useBuiltInTexts(UiLanguage::English);
}

// An image with bytes after its last module: the information line and the
// question say how many, the box gets the modules only and the row ends at
// 100 with the success text. After a switch to Chinese the information
// line and the row speak Chinese at once.
void tst_UpdateDialog::tailIsShownAndNotSent()
{
    OneBox one;
    QVERIFY(one.listening);
    const QString path = upgradetest::writeTestFile(one.dir, "tail.bin", image2Bytes() + QByteArray(4, 'T'));
    UpdateDlg dlg(one.targets, nullptr, one.box.port());
    QVERIFY(dlg.fillUpgradeTable());
    MessageBoxDriver driver;
    pickAndUpgrade(dlg, path, driver);
    const QString said = M_Up_Tail + QStringLiteral(": 4");
    QVERIFY2(driver.boxes().at(0).text.contains(said), qPrintable(driver.boxes().at(0).text));
    QVERIFY2(dlg.findChild<QLabel *>("imageInfo")->text().contains(said),
             qPrintable(dlg.findChild<QLabel *>("imageInfo")->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 15000);
    QTableWidget *table = parts(dlg).table;
    QCOMPARE(statusOf(table, 0), M_Up_Succeeded);
    QCOMPARE(progressOf(table, 0), 100);
    QVERIFY(one.box.record().complete);
    QVERIFY2(one.box.record().problems.isEmpty(), qPrintable(one.box.record().problems.join("; ")));

    useBuiltInTexts(UiLanguage::Chinese);
    dlg.applyLanguageTexts();
    const QString info = dlg.findChild<QLabel *>("imageInfo")->text();
    const QString status = statusOf(table, 0);
    useBuiltInTexts(UiLanguage::English);
    QVERIFY2(info.contains(QString::fromUtf8("最后一个模块之后的字节（不发送）: 4")) && info.contains(QString::fromUtf8("硬件版本: ")),
             qPrintable(info));
    QVERIFY2(!info.contains(QLatin1String("version")), qPrintable(info));
    QCOMPARE(status, QString::fromUtf8("升级成功,机器已自动重启！"));
}

void tst_UpdateDialog::form()
{
    UpgradeTargetList targets{{"192.0.2.10", "", 3, 1}, {"192.0.2.11", "", 3, 1}};
    UpdateDlg dlg(targets);
    const DialogParts p = parts(dlg);
    QVERIFY(p.table && p.upgrade && p.browse && p.path);
    QCOMPARE(dlg.windowTitle(), QString("设备固件升级"));
    QCOMPARE(p.upgrade->text(), QString("升级"));
    QCOMPARE(p.table->columnCount(), 5);
    QVERIFY(p.table->isColumnHidden(2));
    QCOMPARE(p.table->columnWidth(1), 300);
    QVERIFY(!p.table->verticalHeader()->isVisible());
    QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));

    QVERIFY(dlg.fillUpgradeTable());
    QCOMPARE(p.table->rowCount(), 2);
    QCOMPARE(p.table->item(0, 0)->text(), QString("1"));
    QCOMPARE(p.table->item(1, 1)->text(), QString("192.0.2.11"));
    QVERIFY(!(p.table->item(1, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(progressOf(p.table, 1), 0);
    QCOMPARE(statusOf(p.table, 1), QString());

    dlg.applyLanguageTexts();
    QCOMPARE(dlg.windowTitle(), Ui_Up_Win);
    QCOMPARE(p.browse->text(), Ui_Up_Viewbtn);
    QCOMPARE(p.table->horizontalHeaderItem(3)->text(), Ui_Up_P);
    QCOMPARE(p.table->horizontalHeaderItem(4)->text(), Ui_Up_S);
}

void tst_UpdateDialog::noImageChosen()
{
    UpgradeTargetList targets{{"127.0.0.1", "", 3, 1}};
    UpdateDlg dlg(targets);
    dlg.fillUpgradeTable();
    MessageBoxDriver driver;
    driver.queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(parts(dlg).upgrade, Qt::LeftButton);
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().at(0).title, M_Error);
    QCOMPARE(driver.boxes().at(0).text, M_Up_BadFile);
    QVERIFY(!dlg.isUpgrading());

    // A file that is not a whole image: the same box, nothing starts.
    QTemporaryDir dir;
    const QString bad = upgradetest::writeTestFile(dir, "bad.bin", image2Bytes().chopped(1));
    upgradetest::chooseInNextFileDialog(bad);
    QTest::mouseClick(parts(dlg).browse, Qt::LeftButton);
    QCOMPARE(parts(dlg).path->text(), bad);
    driver.queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(parts(dlg).upgrade, Qt::LeftButton);
    QCOMPARE(driver.boxes().size(), 2);
    QCOMPARE(driver.boxes().at(1).text, M_Up_BadFile);
    QVERIFY(!dlg.isUpgrading());
}

void tst_UpdateDialog::upgradeTwoBoxesOneFails()
{
    // Box A upgrades, box B reports a CRC error; B is listed first, so the
    // reports must find their rows by box.
    SimUpgradeConfig good;
    SimUpgradeConfig crc;
    crc.fault = SimUpgradeConfig::Fault::CrcError;
    crc.faultSegment = 5;
    sim::SimUpgradeServer boxA(good), boxB(crc);
    const quint16 port = upgradetest::listenOnLoopbacks({&boxA, &boxB});
    if (port == 0)
        QSKIP("loopback addresses 127.0.0.2 and .3 not usable here");

    QTemporaryDir dir;
    const QByteArray bytes = image2Bytes();
    const QString path = upgradetest::writeTestFile(dir, "fw.bin", bytes);
    UpgradeTargetList targets{{"127.0.0.3", "", 3, 1}, {"127.0.0.2", "", 3, 1}};
    UpdateDlg dlg(targets, nullptr, port);
    QVERIFY(dlg.fillUpgradeTable());
    const DialogParts p = parts(dlg);
    MessageBoxDriver driver;
    pickAndUpgrade(dlg, path, driver);
    QCOMPARE(dlg.imagePath(), path);
    QCOMPARE(driver.boxes().size(), 1);
    const QString question = driver.boxes().at(0).text;
    const QString sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    QVERIFY2(question.contains("HW-V3") && question.contains("DEV-DECODER") && question.contains("SW-2.4.1"),
             qPrintable(question));
    QVERIFY2(question.contains(sha), qPrintable(question));
    QVERIFY(dlg.findChild<QLabel *>("imageInfo")->text().contains(sha));
    // Started: still running, or on loopback already reporting.
    QVERIFY(dlg.isUpgrading() || !statusOf(p.table, 0).isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 15000);
    QCOMPARE(statusOf(p.table, 0), M_Up_CrcError);
    QVERIFY(progressOf(p.table, 0) > 0 && progressOf(p.table, 0) < 100);
    QCOMPARE(statusOf(p.table, 1), M_Up_Succeeded);
    QCOMPARE(progressOf(p.table, 1), 100);
    QVERIFY(boxA.record().complete);
    QCOMPARE(boxA.record().modules.value(1).data, sim::patternBytes(200000, 2));
    QCOMPARE(boxB.record().segments.size(), 6);
    QCOMPARE(driver.unexpectedCount(), 0);
}

void tst_UpdateDialog::declinedConfirmationStartsNothing()
{
    OneBox one;
    QVERIFY(one.listening);
    UpdateDlg dlg(one.targets, nullptr, one.box.port());
    dlg.fillUpgradeTable();
    MessageBoxDriver driver;
    pickAndUpgrade(dlg, one.path, driver, MessageBoxDriver::No);
    QCOMPARE(driver.boxes().size(), 1);
    QVERIFY(!dlg.isUpgrading());
    QTest::qWait(100);
    QCOMPARE(one.box.record().connections, 0);
}

void tst_UpdateDialog::busyDialogKeepsItsRows()
{
    SimUpgradeConfig silent;
    silent.fault = SimUpgradeConfig::Fault::Silent;
    silent.faultSegment = 3;
    OneBox one(silent);
    QVERIFY(one.listening);
    sim::SimUpgradeServer &box = one.box;
    UpgradeTargetList &targets = one.targets;
    auto *dlg = new UpdateDlg(targets, nullptr, box.port());
    dlg->fillUpgradeTable();
    const DialogParts p = parts(*dlg);
    MessageBoxDriver driver;
    pickAndUpgrade(*dlg, one.path, driver);
    QTRY_COMPARE_WITH_TIMEOUT(box.record().segments.size(), 4, 5000);
    QTRY_VERIFY(progressOf(p.table, 0) > 0);
    QVERIFY(dlg->isUpgrading());

    // Upgrade again while busy: refused, nothing changes.
    driver.queueAnswer(MessageBoxDriver::Ok);
    QTest::mouseClick(p.upgrade, Qt::LeftButton);
    QCOMPARE(driver.boxes().size(), 2);
    QCOMPARE(driver.boxes().at(1).title, M_Tip);
    QCOMPARE(driver.boxes().at(1).text, M_Up_Busy);
    QCOMPARE(box.record().connections, 1);

    // The page asks for a refill while it runs: the running row stays.
    targets = {{"127.0.0.9", "", 3, 1}, {"127.0.0.8", "", 3, 1}};
    QVERIFY(!dlg->fillUpgradeTable());
    QCOMPARE(p.table->rowCount(), 1);
    QCOMPARE(p.table->item(0, 1)->text(), QString("127.0.0.1"));

    // Closing only hides it; the upgrade goes on.
    dlg->show();
    dlg->close();
    QVERIFY(dlg->isUpgrading());

    // Destroying it (the program's exit) ends the silent upgrade rather than
    // waiting out the box's 30-second limit; CTest's time-out guards a hang.
    delete dlg;
    QCOMPARE(driver.unexpectedCount(), 0);
}

void tst_UpdateDialog::secondRunClearsBars()
{
    SimUpgradeConfig refuse;
    refuse.fault = SimUpgradeConfig::Fault::RefuseSegment;
    refuse.faultSegment = 10;
    OneBox one(refuse);
    QVERIFY(one.listening);
    sim::SimUpgradeServer &box = one.box;
    UpdateDlg dlg(one.targets, nullptr, box.port());
    dlg.fillUpgradeTable();
    const DialogParts p = parts(dlg);
    MessageBoxDriver driver;
    pickAndUpgrade(dlg, one.path, driver);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 10000);
    QCOMPARE(statusOf(p.table, 0), M_Up_WriteError);
    const int reached = progressOf(p.table, 0);
    QVERIFY(reached > 0);

    // The box now refuses at the very first segment; the bar starts from 0
    // and the old text stays until the new report.
    refuse.faultSegment = 0;
    box.setConfig(refuse);
    box.clearRecord();
    // The confirmation comes when the image's hash is done, so the bar and
    // the status are followed through their changes.
    QList<int> bars;
    connect(qobject_cast<QProgressBar *>(p.table->cellWidget(0, 3)), &QProgressBar::valueChanged,
            [&bars](int v) { bars << v; });
    QStringList texts;
    connect(p.table, &QTableWidget::itemChanged, [&texts](QTableWidgetItem *item) {
        if (item->column() == 4)
            texts << item->text();
    });
    driver.queueAnswer(MessageBoxDriver::Yes);
    QTest::mouseClick(p.upgrade, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(driver.pendingAnswers(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 10000);
    QVERIFY(!bars.isEmpty());
    QCOMPARE(bars.first(), 0);
    QVERIFY(!texts.contains(QString()));
    QCOMPARE(box.record().segments.size(), 1);
    QCOMPARE(statusOf(p.table, 0), M_Up_WriteError);
    QVERIFY(progressOf(p.table, 0) < reached);
}

// The SHA-256 of a big image is computed beside the window: the busy
// overlay shows, the window goes on answering, and Cancel ends the check
// without a confirmation and without any connection to the box.
void tst_UpdateDialog::hashOfAHugeImageCanBeCancelled()
{
    OneBox one;
    QVERIFY(one.listening);
    QTemporaryDir dir;
    const QString huge = writeSparseImage(dir, 0xF0000000u);
    QVERIFY(!huge.isEmpty());
    UpdateDlg dlg(one.targets, nullptr, one.box.port());
    dlg.fillUpgradeTable();
    dlg.show();
    const DialogParts p = parts(dlg);
    MessageBoxDriver driver;
    upgradetest::chooseInNextFileDialog(huge);
    QTest::mouseClick(p.browse, Qt::LeftButton);
    QTest::mouseClick(p.upgrade, Qt::LeftButton);
    auto *busy = dlg.findChild<QDialog *>("imageHashBusy");
    QVERIFY(busy);
    QVERIFY(busy->isVisible());
    QVERIFY(driver.boxes().isEmpty());
    // The window thread is free: a zero-time timer fires while the hash runs.
    bool ticked = false;
    QTimer::singleShot(0, &dlg, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(busy->isVisible());
    auto *cancel = busy->findChild<QPushButton *>("busyCancel");
    QVERIFY(cancel && cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!busy->isVisible());
    QTest::qWait(100);
    QVERIFY(driver.boxes().isEmpty());
    QVERIFY(!dlg.isUpgrading());
    QCOMPARE(one.box.record().connections, 0);

    // A small image afterwards goes through as before.
    pickAndUpgrade(dlg, one.path, driver, MessageBoxDriver::No);
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.unexpectedCount(), 0);

    // The program's exit in the middle of a hash (the dialog goes) ends the
    // hash instead of waiting for it; CTest's time-out guards a hang.
    auto *other = new UpdateDlg(one.targets, nullptr, one.box.port());
    other->fillUpgradeTable();
    upgradetest::chooseInNextFileDialog(huge);
    QTest::mouseClick(parts(*other).browse, Qt::LeftButton);
    QTest::mouseClick(parts(*other).upgrade, Qt::LeftButton);
    QVERIFY(other->findChild<QDialog *>("imageHashBusy")->isVisible());
    delete other;
    QTest::qWait(50);
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(one.box.record().connections, 0);
}

QTEST_MAIN(tst_UpdateDialog)
#include "tst_update_dialog.moc"
