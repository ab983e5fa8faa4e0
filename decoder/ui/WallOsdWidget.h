#pragma once

#include "decoder/net/UploadEnd.h"
#include "decoder/protocol/OSDInfo.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class FileTcpThread;
class ProgressDialog;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QToolButton;

// The subtitle editor of one decoder box: the box's numbered subtitles from
// the database, a form to add and change them, and Apply, which renders the
// chosen subtitle into a bitmap, uploads it to the box and, after a pause
// that grows with the file, tells the box where and how to show it.
class WallOsdWidget : public QFrame
{
    Q_OBJECT
public:
    // Most subtitles one box keeps.
    static constexpr int kMaxRows = 10000;
    // The box's output canvas.
    static constexpr qint64 kCanvasWidth = 15360;
    static constexpr qint64 kCanvasHeight = 8640;

    explicit WallOsdWidget(const QString &dbPath, QWidget *parent = nullptr);
    ~WallOsdWidget() override;

    void setSubtitleTarget(int number, int targetValue, const QString &ip);
    void applyLanguageTexts();

    QString ip() const { return ip_; }
    const QList<OSDInfo> &osdList() const { return osdList_; }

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
    void onAdd();
    void onUpdate();
    void onDelete();
    void onCellItemClicked(QTableWidgetItem *item);
    void onColorBtnClicked();
    void onColorSelected(const QColor &colour);
    void onColorBtnClicked1();
    void onColorSelected1(const QColor &colour);
    void onApply();
    void onHide();
    void onShow();
    void onClear();
    void onSpeedChanged(int value);
    void onTimerOut();
    void sendFinish(bool success, UploadEnd end);

private:
    void buildForm();
    void reloadOsdList();
    void fillOsdTable();
    int checkIdInput() const;
    OSDInfo recordFromForm() const;
    bool saveOsdInfo(const OSDInfo &record);
    void deleteOsdInfo(int id);
    void loadRecordIntoForm(const OSDInfo &r);
    void setColourButton(QPushButton *button, const QString &text);
    void chooseColour(QPushButton *button, const QString &title, void (WallOsdWidget::*slot)(const QColor &));

    void renderSubtitle(const OSDInfo &record);
    bool startUploads(const OSDInfo &record, const QStringList &targets, const QString &path);
    void sendOsdInfo(const QStringList &targets, const OSDInfo &record);
    void sendOsdStatus(int status);
    void sendOsdStep(int step);
    void sendClearOsd();
    void showBusy(bool on);
    void onBusyWatchdog();
    void abandonUploads();

    QString dbPath_;
    int targetValue_ = 0;
    QString ip_;
    QList<OSDInfo> osdList_;

    // Apply.
    ProgressDialog *progress_ = nullptr;
    QString bitmapPath_;
    QList<FileTcpThread *> uploadThreads_;
    int pendingUploads_ = 0;
    bool uploadFailed_ = false;
    bool uploadUnconfirmed_ = false; // a failed upload's box never ended the connection
    OSDInfo appliedOsd_;
    QTimer applyTimer_;

    // Form.
    QToolButton *newSFrameExBtn_ = nullptr;
    QGroupBox *groupBox_2_ = nullptr;
    QGroupBox *groupBox_ = nullptr;
    QTableWidget *osdTable_ = nullptr;
    QPushButton *delBtn_ = nullptr;
    QPushButton *applyBtn_ = nullptr;
    QPushButton *hideBtn_ = nullptr;
    QLabel *label_10_ = nullptr;
    QLineEdit *idLineEdit_ = nullptr;
    QLabel *label_5_ = nullptr;
    QTextEdit *textEdit_ = nullptr;
    QLabel *label_3_ = nullptr;
    QComboBox *comboBox_3_ = nullptr;
    QLabel *label_4_ = nullptr;
    QComboBox *comboBox_4_ = nullptr;
    QLabel *widthLabel_ = nullptr;
    QLineEdit *wEdit_ = nullptr;
    QLabel *heightLabel_ = nullptr;
    QLineEdit *hEdit_ = nullptr;
    QLabel *label_6_ = nullptr;
    QLineEdit *xEdit_ = nullptr;
    QLabel *label_7_ = nullptr;
    QLineEdit *yEdit_ = nullptr;
    QLabel *label_8_ = nullptr;
    QComboBox *m_fontSelBox_ = nullptr;
    QLabel *label_12_ = nullptr;
    QLineEdit *fontEdit_ = nullptr;
    QCheckBox *checkBox_2_ = nullptr;
    QLabel *label_13_ = nullptr;
    QPushButton *pushButton_2_ = nullptr;
    QLabel *label_14_ = nullptr;
    QPushButton *pushButton_3_ = nullptr;
    QCheckBox *checkBox_ = nullptr;
    QLabel *label_2_ = nullptr;
    QComboBox *directionComboBox_ = nullptr;
    QLabel *speedLabel_ = nullptr;
    QSlider *speedSlider_ = nullptr;
    QPushButton *addBtn_ = nullptr;
    QPushButton *updateBtn_ = nullptr;
    QPushButton *clearBtn_ = nullptr;
    QPushButton *showBtn_ = nullptr;
};
