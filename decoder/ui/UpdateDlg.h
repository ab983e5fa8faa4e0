#pragma once

#include "decoder/net/UpdateClient.h"
#include "decoder/ui/UpgradeTarget.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <optional>

class ProgressDialog;
class QProgressBar;
class QThread;
class QTableWidgetItem;

namespace Ui {
class UpdateDlg;
}

// What one upgrade report does to its box's row: the status text and the
// progress bar value.
struct UpgradeRowState
{
    QString text;
    int progress = 0;
};
UpgradeRowState upgradeRowState(const UpgradeResult &result);

// Firmware upgrade of the boxes ticked on the Preview page: one row per box,
// an image file chosen by the operator and checked whole (its version texts
// and SHA-256 shown for confirmation), then one UpdateClient per box, all at
// once, each report landing in the row of its own box. The SHA-256 of an
// image of gigabytes takes seconds: it is computed in a thread of its own
// under the busy overlay, which the operator can cancel, and the
// confirmation comes when it is done.
//
// The page owns the target list and the dialog; it refills the list, calls
// fillUpgradeTable and opens the dialog. While upgrades run the table keeps
// its rows (a refill is refused) and closing the dialog only hides it: the
// upgrades go on and the page shows them again when the dialog reopens.
// Destroying the dialog stops the upgrades still running and waits for
// their threads, which end within a fraction of a second.
class UpdateDlg : public QDialog
{
    Q_OBJECT
public:
    UpdateDlg(const UpgradeTargetList &targets, QWidget *parent = nullptr, quint16 boxPort = kUpgradePort);
    ~UpdateDlg() override;

    // One row per target; false (and the table unchanged) while any upgrade
    // of the last run is still going.
    bool fillUpgradeTable();
    void applyLanguageTexts();
    bool isUpgrading() const;
    // The boxes whose upgrade runs now, in row order.
    QStringList upgradingBoxes() const;
    // Stops every running upgrade and waits for them (each ends within a
    // fraction of a second); returns the boxes they left half-upgraded.
    QStringList stopUpgrades();
    QString imagePath() const { return imagePath_; }

public slots:
    void onOpenFile();
    void startUpdate();

private:
    struct Row
    {
        QString ip;
        QProgressBar *bar = nullptr;
        QTableWidgetItem *status = nullptr;
        UpdateClient *client = nullptr;
        // The last report, told again in the language chosen after it.
        std::optional<UpgradeResult> last;
    };

    // The hash job: its file, the result and the cancel flag, shared with
    // its thread.
    struct ImageHash
    {
        QString path;
        FirmwareImage image;
        std::atomic<bool> cancel{false};
        QByteArray sha256;
    };

    void onUpdateResult(UpdateClient *client, const UpgradeResult &result);
    void onImageHashed(const std::shared_ptr<ImageHash> &job);
    void cancelImageHash();
    void showHashBusy(bool on);
    void dropClients();
    bool confirmImage(const FirmwareImage &image, const QByteArray &sha256);
    // The line under the file name: the versions, modules and SHA-256 of
    // the image confirmed last, in the language chosen now.
    void showImageInfo();

    Ui::UpdateDlg *ui;
    const UpgradeTargetList &targets_;
    quint16 boxPort_;
    QString imagePath_;
    QVector<Row> rows_;
    FirmwareImage infoImage_;
    QByteArray infoSha256_; // empty while the line is empty
    ProgressDialog *hashBusy_ = nullptr;
    QThread *hashThread_ = nullptr;
    std::shared_ptr<ImageHash> hashJob_;
};
