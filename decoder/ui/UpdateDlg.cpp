/*
 * Upgrades a list of boxes from one image file and shows each box's progress in a table row. A
 * start reads the image's header fields, hashes the file in a worker thread, asks the operator,
 * and then runs one client per row. The rows tie everything together: fillUpgradeTable must have
 * built them before a start does anything, and each report finds its row through the client
 * pointer stored there. The hash thread and its job are set and cleared as a pair, and while they
 * exist a further start is ignored. Reports are kept in the rows so that a language switch can
 * word them again.
 */
#include "decoder/ui/UpdateDlg.h"

#include "ui_UpdateDlg.h"

#include "core/ui/MessageBoxes.h"
#include "core/ui/Pictures.h"
#include "core/AppPaths.h"
#include "core/UiTexts.h"
#include "decoder/ui/ProgressDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QThread>

namespace {

// The values are the table's column indexes and also index the header texts in applyLanguageTexts,
// so a new column has to be added in both places.
enum Column { ColId = 0, ColIp = 1, ColModel = 2, ColProgress = 3, ColStatus = 4 };

// Blocks until the box is closed. Plain text keeps Qt from reading a message as HTML, and the
// button is added by hand so that its caption stays OK in whatever language Qt runs.
void informBox(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

QString labelled(const QString &label, const QString &value) { return label + QStringLiteral(": ") + value; }

// Words the result code a box gave when it refused. A code without a text of its own is appended
// in decimal: 7 gives the general failure text followed by 7.
QString boxResultText(quint32 code)
{
    switch (code) {
    case 1:
    case 2: return M_Up_BoxMismatch;
    case 5: return M_Up_CrcError;
    case 9: return M_Up_MessageTypeError;
    case 10: return M_Up_WriteError;
    case 11: return M_Up_ReadError;
    default: return M_Up_FailedCode + QString::number(code);
    }
}

// Latin-1 turns each byte into one character, so odd bytes in an image cannot make the decoding
// fail; an empty text becomes a dash.
QString versionText(const QByteArray &text)
{
    return text.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(text);
}

} // namespace

// Depends on nothing but the report, so onUpdateResult uses it for a new report and
// applyLanguageTexts for an old one.
UpgradeRowState upgradeRowState(const UpgradeResult &r)
{
    UpgradeRowState s;
    // The limit is applied while the value is still unsigned: 4000000000 becomes 100, whereas a
    // plain conversion to int would turn it negative.
    s.progress = int(qMin<quint32>(r.value, 100));
    switch (r.code) {
    // This code covers progress as well as the end: a report of 42 that has not succeeded yet
    // reads 42%, and succeeded() decides when the success text takes over.
    case kUpgradeOk:
        if (r.succeeded())
            s.text = M_Up_Succeeded;
        else
            s.text = QString::asprintf("%u%%", r.value);
        break;
    case kUpgradeBoxRefused: s.text = boxResultText(r.boxResult); break;
    case kUpgradeVersionQueryFailed: s.text = M_Up_VersionReadError; break;
    case kUpgradeBadImage: s.text = M_Up_FileReadError; break;
    case kUpgradeConnectFailed: s.text = M_Up_ConnectError; break;
    case kUpgradeStartSendFailed: s.text = M_Up_ConnectError1; break;
    case kUpgradeNoStartAnswer: s.text = M_Up_ConnectError2; break;
    case kUpgradeConnectionDropped: s.text = M_Up_ConnectionLost; break;
    case kUpgradeUnknownProtocol: s.text = M_Up_VersionReadError; break;
    case kUpgradeNoAnswer: s.text = M_Up_NoAnswer; break;
    case kUpgradeStopped: s.text = M_Up_Stopped; break;
    // Unlisted codes are shown in hexadecimal here, so 26 appears as 1a, unlike the decimal codes
    // of boxResultText.
    default: s.text = M_Up_FailedCode + QString::number(r.code, 16); break;
    }
    return s;
}

// The target list is held by reference: it must outlive the dialog, and what the owner changes in
// it takes effect at the next fillUpgradeTable.
UpdateDlg::UpdateDlg(const UpgradeTargetList &targets, QWidget *parent, quint16 boxPort)
    : QDialog(parent), ui(new Ui::UpdateDlg), targets_(targets), boxPort_(boxPort)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(loadIcon(programPath(QStringLiteral("/APP/Image/update.png"))));
    // Long version texts wrap inside the line, and the SHA-256 may break
    // anywhere: the dialog keeps its size whatever the image holds.
    ui->imageInfo->setWordWrap(true);
    ui->imageInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    QTableWidget *table = ui->tableWidget;
    QHeaderView *header = table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The status column takes whatever width is left, so the 200 set for it below is just a
    // starting value.
    header->setStretchLastSection(true);
    table->setColumnWidth(ColId, 60);
    table->setColumnWidth(ColIp, 300);
    table->setColumnWidth(ColModel, 120);
    table->setColumnWidth(ColProgress, 360);
    table->setColumnWidth(ColStatus, 200);
    // The model column is hidden rather than removed, which keeps the indexes of the columns after
    // it.
    table->setColumnHidden(ColModel, true);

    connect(ui->pushButton_2, &QPushButton::clicked, this, &UpdateDlg::onOpenFile);
    connect(ui->pushButton, &QPushButton::clicked, this, &UpdateDlg::startUpdate);

    hashBusy_ = new ProgressDialog(this);
    hashBusy_->setObjectName(QStringLiteral("imageHashBusy"));
    hashBusy_->setCancelVisible(true);
    // Reading gigabytes from a slow disk may take minutes; the operator can
    // always cancel, and the watchdog gives up for someone who walked away.
    hashBusy_->setWatchdogMs(10 * 60 * 1000);
    connect(hashBusy_, &ProgressDialog::signalOnCancel, this, &UpdateDlg::cancelImageHash);
    connect(hashBusy_, &ProgressDialog::signalWatchdog, this, &UpdateDlg::cancelImageHash);
    connect(hashBusy_, &QDialog::rejected, this, &UpdateDlg::cancelImageHash); // Esc
}

// The buttons are cut off first so that no new run can begin during the teardown. The hash thread
// has to be waited for, because deleting a running QThread aborts the program, and disconnecting
// it keeps onImageHashed from being called on a dialog that is going away.
UpdateDlg::~UpdateDlg()
{
    ui->pushButton->disconnect(this);
    ui->pushButton_2->disconnect(this);
    if (hashThread_) {
        // The hash looks at its cancel flag after each piece it reads.
        hashThread_->disconnect(this);
        hashJob_->cancel = true;
        hashThread_->wait();
        delete hashThread_;
    }
    dropClients();
    delete ui;
}

// A client stays in its row after its thread has ended, so having a client does not mean that an
// upgrade is running.
bool UpdateDlg::isUpgrading() const
{
    for (const Row &row : rows_) {
        if (row.client && row.client->isRunning())
            return true;
    }
    return false;
}

QStringList UpdateDlg::upgradingBoxes() const
{
    QStringList boxes;
    for (const Row &row : rows_) {
        if (row.client && row.client->isRunning())
            boxes << row.ip;
    }
    return boxes;
}

QStringList UpdateDlg::stopUpgrades()
{
    // The list is taken before anything stops; afterwards no client would be running and it would
    // come out empty.
    const QStringList left = upgradingBoxes();
    // All are asked first, so they end side by side, not one after another.
    for (Row &row : rows_) {
        if (row.client && row.client->isRunning())
            row.client->stop();
    }
    for (Row &row : rows_) {
        if (row.client && row.client->isRunning())
            row.client->stopAndWait();
    }
    return left;
}

// Disconnecting before the delete keeps reports sent while a client stops out of the table. The
// rows themselves stay and can be given new clients.
void UpdateDlg::dropClients()
{
    for (Row &row : rows_) {
        if (!row.client)
            continue;
        row.client->disconnect(this);
        delete row.client; // stops and waits for an upgrade still running
        row.client = nullptr;
    }
}

bool UpdateDlg::fillUpgradeTable()
{
    // The rows of running upgrades stay, so that their reports keep landing
    // next to their own box.
    if (isUpgrading())
        return false;
    // This must come before rows_ is cleared, since the rows hold the pointers through which the
    // clients are deleted.
    dropClients();
    rows_.clear();
    QTableWidget *table = ui->tableWidget;
    // Going through zero rows makes the table delete its old items and progress bars. The pointers
    // to them in rows_ are gone by then.
    table->setRowCount(0);
    table->setRowCount(targets_.size());
    for (int k = 0; k < targets_.size(); ++k) {
        auto *id = new QTableWidgetItem(QString::number(k + 1));
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        table->setItem(k, ColId, id);
        auto *ip = new QTableWidgetItem(targets_.at(k).ip);
        ip->setFlags(ip->flags() & ~Qt::ItemIsEditable);
        table->setItem(k, ColIp, ip);
        auto *bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        // The table owns the bar and the items from here on; a Row merely borrows them until the
        // next refill.
        table->setCellWidget(k, ColProgress, bar);
        auto *status = new QTableWidgetItem;
        table->setItem(k, ColStatus, status);
        // Entry k of rows_ matches table row k, while the operator sees it numbered from 1.
        rows_.append(Row{targets_.at(k).ip, bar, status, nullptr, std::nullopt});
    }
    return true;
}

void UpdateDlg::applyLanguageTexts()
{
    ui->label->setText(Ui_Up_Tip);
    ui->pushButton_2->setText(Ui_Up_Viewbtn);
    ui->pushButton->setText(Ui_Up_Upbtn);
    QTableWidget *table = ui->tableWidget;
    // The empty text holds the place of the hidden model column, which the loop skips.
    const QString headers[] = {Ui_Up_Id, Ui_Up_IP, QString(), Ui_Up_P, Ui_Up_S};
    for (int c : {int(ColId), int(ColIp), int(ColProgress), int(ColStatus)}) {
        if (QTableWidgetItem *item = table->horizontalHeaderItem(c))
            item->setText(headers[c]);
    }
    setWindowTitle(Ui_Up_Win);
    hashBusy_->setCancelText(M_Up_Cancel);
    showImageInfo();
    // qAsConst keeps the loop from detaching the vector. A row without a report yet is left as it
    // is.
    for (const Row &row : qAsConst(rows_))
        if (row.last)
            row.status->setText(upgradeRowState(*row.last).text);
}

// A cancelled file dialog returns an empty path, which replaces the earlier choice too. The stored
// hash is dropped because it belongs to the previous file, and that empties the info line.
void UpdateDlg::onOpenFile()
{
    const QString path = QFileDialog::getOpenFileName(this, M_Up_File, QString(), QStringLiteral("Image (*.bin)"));
    imagePath_ = path;
    ui->lineEdit->setText(path);
    infoSha256_.clear();
    showImageInfo();
}

void UpdateDlg::showImageInfo()
{
    if (infoSha256_.isEmpty()) {
        ui->imageInfo->clear();
        return;
    }
    const FirmwareImage &image = infoImage_;
    // Version texts are taken from a Format2 image; for another format the three versions show as
    // dashes.
    const bool two = image.format == FirmwareFormat::Format2;
    QStringList summary{
        labelled(M_Up_HardVersion, two ? versionText(image.hardVersion) : QStringLiteral("-")),
        labelled(M_Up_DeviceVersion, two ? versionText(image.deviceVersion) : QStringLiteral("-")),
        labelled(M_Up_SoftVersion, two ? versionText(image.softVersion) : QStringLiteral("-")),
        labelled(M_Up_Modules, QString::number(image.moduleNum))};
    if (image.tailBytes > 0)
        summary << labelled(M_Up_Tail, QString::number(image.tailBytes));
    summary << labelled(QStringLiteral("SHA-256"), QString::fromLatin1(infoSha256_.toHex()));
    ui->imageInfo->setText(summary.join(QStringLiteral("  ")));
}

bool UpdateDlg::confirmImage(const FirmwareImage &image, const QByteArray &sha256)
{
    // Stored before the question is asked, so the info line keeps describing this image even when
    // the operator answers no.
    infoImage_ = image;
    infoSha256_ = sha256;
    showImageInfo();
    const bool two = image.format == FirmwareFormat::Format2;
    const QString hard = two ? versionText(image.hardVersion) : QStringLiteral("-");
    const QString device = two ? versionText(image.deviceVersion) : QStringLiteral("-");
    const QString soft = two ? versionText(image.softVersion) : QStringLiteral("-");
    // Bytes after the last module stay at home; the operator sees how many.
    QStringList lines{labelled(M_Up_File, QFileInfo(imagePath_).fileName()), labelled(M_Up_HardVersion, hard),
                      labelled(M_Up_DeviceVersion, device), labelled(M_Up_SoftVersion, soft),
                      labelled(M_Up_Modules, QString::number(image.moduleNum)) + QStringLiteral(", ")
                          + labelled(M_Up_FileSize, QString::number(image.fileSize))};
    if (image.tailBytes > 0)
        lines << labelled(M_Up_Tail, QString::number(image.tailBytes));
    lines << labelled(QStringLiteral("SHA-256"), QString::fromLatin1(sha256.toHex())) << QString()
          << labelled(M_Up_AskDevices, QString::number(rows_.size())) << M_Up_AskSure;
    const QString question = lines.join(QStringLiteral("\r\n"));
    return askYesNo(question, this);
}

void UpdateDlg::startUpdate()
{
    const FirmwareImage image = readFirmwareImage(imagePath_);
    if (!image.ok()) {
        informBox(this, M_Error, M_Up_BadFile);
        return;
    }
    if (isUpgrading()) {
        informBox(this, M_Tip, M_Up_Busy);
        return;
    }
    // A second click while the hash is running ends here without a message.
    if (rows_.isEmpty() || hashThread_)
        return;
    auto job = std::make_shared<ImageHash>();
    job->path = imagePath_;
    job->image = image;
    hashJob_ = job;
    // The lambda holds its own reference to the job, so the job lives as long as the thread needs
    // it. The hash is written by the worker and read after the thread has finished, which is why
    // the cancel flag is the one atomic member.
    hashThread_ = QThread::create([job] { job->sha256 = firmwareFileSha256(job->path, &job->cancel); });
    hashThread_->setObjectName(QStringLiteral("firmware hash"));
    // With the dialog as context the handler runs in the dialog's thread, and connecting before
    // start() means that even a very short hash is not missed.
    connect(hashThread_, &QThread::finished, this, [this, job] { onImageHashed(job); });
    hashThread_->start();
    showHashBusy(true);
}

void UpdateDlg::showHashBusy(bool on)
{
    if (!on) {
        hashBusy_->stopAnimation();
        hashBusy_->hide();
        return;
    }
    const QPoint centre = mapToGlobal(rect().center());
    // The offsets are half of 160 and 220: with the centre at (500, 400) the overlay's corner lies
    // at (420, 290).
    hashBusy_->setGeometry(centre.x() - 80, centre.y() - 110, 160, 220);
    hashBusy_->startAnimation();
    // open() returns at once, so the event loop goes on and can deliver the thread's finished
    // signal.
    hashBusy_->open();
}

// Just raises the flag. The thread then ends on its own, and onImageHashed does the cleaning up
// and closes the overlay.
void UpdateDlg::cancelImageHash()
{
    if (hashJob_)
        hashJob_->cancel = true;
}

void UpdateDlg::onImageHashed(const std::shared_ptr<ImageHash> &job)
{
    if (job != hashJob_)
        return;
    hashThread_->deleteLater();
    hashThread_ = nullptr;
    hashJob_.reset();
    showHashBusy(false);
    // Tested before the empty hash, so that a cancel is not reported as a bad file.
    if (job->cancel)
        return; // the operator cancelled: nothing starts
    if (job->sha256.isEmpty()) {
        informBox(this, M_Error, M_Up_BadFile);
        return;
    }
    // Whatever happened while the hash ran, the same rules hold as for a
    // start at once.
    if (isUpgrading() || rows_.isEmpty() || job->path != imagePath_)
        return;
    if (!confirmImage(job->image, job->sha256))
        return;

    dropClients();
    for (Row &row : rows_) {
        row.bar->setValue(0);
        auto *client = new UpdateClient(this);
        client->setServer(row.ip, boxPort_);
        client->setFile(imagePath_);
        connect(client, &UpdateClient::updateResultSignal, this,
                [this, client](const UpgradeResult &result) { onUpdateResult(client, result); });
        row.client = client;
    }
    // Starting in a second loop means every row has its client before the first thread runs.
    for (Row &row : rows_)
        row.client->start();
}

// The row is found by client and not by address, so two rows with the same address stay apart and
// a report from a client already dropped changes nothing.
void UpdateDlg::onUpdateResult(UpdateClient *client, const UpgradeResult &result)
{
    qCDebug(lcUpgrade, "pos:%u ", result.value);
    for (Row &row : rows_) {
        if (row.client != client)
            continue;
        const UpgradeRowState state = upgradeRowState(result);
        if (result.code == kUpgradeOk && !result.final)
            qCDebug(lcUpgrade) << "update:" << result.value;
        row.bar->setValue(state.progress);
        row.status->setText(state.text);
        row.last = result;
        return;
    }
}
