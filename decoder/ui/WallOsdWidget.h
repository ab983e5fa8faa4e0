#pragma once

#include "decoder/net/UploadEnd.h"
#include "decoder/protocol/OSDInfo.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/RecordEditor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

class FileTcpThread;
class ProgressDialog;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The subtitle editor of one decoder box: the box's numbered subtitles from
// the database, a form to add and change them, and Apply, which renders the
// chosen subtitle into a bitmap, uploads it to the box and, after a pause
// that grows with the file, tells the box where and how to show it.
class WallOsdWidget : public RecordEditor<OSDInfo, SQLiteDB::MatrixOutputOsdTable>
{
    Q_OBJECT
public:
    // The box's output canvas.
    static constexpr qint64 kCanvasWidth = 15360;
    static constexpr qint64 kCanvasHeight = 8640;

    explicit WallOsdWidget(const QString &dbPath, QWidget *parent = nullptr);
    ~WallOsdWidget() override;

    void setSubtitleTarget(int number, int targetValue, const QString &ip);
    void applyLanguageTexts();

    // 0 when the subtitle box lies on the canvas with a positive size;
    // otherwise 1 after the "too long" message.
    int checkOSDInfoValid(OSDInfo &info);

    // Pause between the upload and the settings: the box first stores the
    // bitmap, which takes longer the larger it is.
    static int pauseForBitmapBytes(qint64 bytes);
    // The bitmap file of a subtitle: "wall_osd_<id>_<targetValue>.bmp".
    static QString bitmapFileName(const OSDInfo &info);

signals:
    void signalExit();

public slots:
    void onColorSelected(const QColor &colour) override;
    void onColorSelected1(const QColor &colour) override;
    void onApply();
    void onHide();
    void onShow();
    void onClear();
    void onSpeedChanged(int value);
    void onTimerOut();
    void sendFinish(bool success, UploadEnd end);

private:
    void buildForm();
    OSDInfo recordFromForm() const override;
    void loadRecordIntoForm(const OSDInfo &r) override;
    void fillRowCells(int row, const OSDInfo &r) override;
    int suggestedId() const override;

    void renderSubtitle(const OSDInfo &record);
    bool startUploads(const QStringList &targets, const QString &path);
    void sendOsdInfo(const QStringList &targets, const OSDInfo &record);
    void sendOsdStatus(int status);
    void sendOsdStep(int step);
    void sendClearOsd();
    void showBusy(bool on);
    void onBusyWatchdog();
    void abandonUploads();

    // Apply.
    ProgressDialog *progress_ = nullptr;
    QString bitmapPath_;
    QList<FileTcpThread *> uploadThreads_;
    int pendingUploads_ = 0;
    bool uploadFailed_ = false;
    bool uploadUnconfirmed_ = false; // a failed upload's box never ended the connection
    OSDInfo appliedOsd_;
    QTimer applyTimer_;

    // The subtitle's own fields (the others are the base's).
    QCheckBox *checkBox_2_ = nullptr; // bold
    QLabel *label_2_ = nullptr;
    QComboBox *directionComboBox_ = nullptr;
    QLabel *speedLabel_ = nullptr;
    QSlider *speedSlider_ = nullptr;
    QPushButton *clearBtn_ = nullptr;
    QPushButton *showBtn_ = nullptr;
};
