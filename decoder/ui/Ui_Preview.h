#pragma once

#include "decoder/net/UploadEnd.h"
#include "decoder/protocol/BoxMessages.h"
#include "decoder/ui/UpgradeTarget.h"
#include "link/decode/ReplyPages.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>

class CameraDialg;
class CountLog;
class FileTcpThread;
class JsonChannel;
class ProgressDialog;
class WallTableLogoDlg;
class bgpicture;
class MyComboBox;
class MyUiLayout;
class PictureLabel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMovie;
class QPushButton;
class SearchThread;
class UpdateDlg;
class WallOsdDlg;
class playThread;

// The "Preview" tab: decoder boxes found on the local network, their live
// stream and settings, and the preview-source choice of the switcher. It
// owns the dialogs that work on the boxes: the subtitle editor, pointed at
// the box last clicked, and the firmware upgrade of the ticked boxes; both
// are made once and opened modally.
class Ui_Preview : public QWidget, public PreviewReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (PreviewReplies) ----

    Ui_Preview();
    ~Ui_Preview() override;

    // Re-sets the page's texts and those of its decoder-box dialogs; both
    // arguments are ignored.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void fillPreviewSources() override;
    void requestPreviewSource() override;
    void showPreviewSource(quint32 source) override;

    // The boxes found by the last search, sorted once it ended.
    const QList<SearchNodeVencAttrNode> &boxes() const { return boxes_; }
    const SearchNodeVencAttrNode &selectedBox() const { return selected_; }
    int currentBitrate() const { return bitrate_; }
    CameraDialg *cameraDialog() const { return camera_; }
    bgpicture *pictureWidget() const { return picture_; }
    // The boxes being upgraded now; stopping returns those left half-upgraded.
    QStringList upgradingBoxes() const;
    QStringList stopUpgrades();
    WallTableLogoDlg *bannerDialog() const { return banner_; }
    // The boxes the last Upgrade click handed to the upgrade dialog.
    const UpgradeTargetList &upgradeTargets() const { return upgradeTargets_; }
    // Boxes kept from one search; further ones are noted in the status log.
    static constexpr int kMaxBoxes = 1024;
    // Formats a box's replies may add to one of the format lists.
    static constexpr int kMaxAddedFormats = 64;

    // Which editor OSD opens: flipped by a Ctrl pressed and released alone
    // while the page has the focus; the OSD button's caption shows it.
    bool bannerToggle() const { return bannerToggle_; }

signals:
    void SGL_UpdateEmit();
    void freshrate();
    // A background picture upload ended: the box took the picture, or not
    // (failure says why, for the operator).
    void backgroundUploaded(bool success, const QString &failure);

public slots:
    void SLT_PreviewSelect(int position);
    void searchip();
    void onsearchreturn(const SearchNode &node);
    void onvoreturn(const VoAttrNode &attr);
    void onfinish();
    void onitemclick(QListWidgetItem *item);
    void playvideo(QListWidgetItem *item);
    void modifyclick();
    void onosdchange();
    void onupgrade();
    void onFrameReady();
    void onchangethread();
    void onosdsend(const QJsonObject &object);
    void onfreshrate();
    void onreset();
    void onpicturechange();
    void oncamerachange();
    void onfileselect(const QString &path);

    // The room the form takes with the picture at its full 720 x 576; a
    // narrower page gives the picture less width (and keeps its shape).
    QSize naturalSize() const { return naturalSize_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private slots:
    void recvjson(const QByteArray &datagram, const QHostAddress &sender);

private:
    void fitPictureToWidth(int width);
    QSize naturalSize_;

    // A format list fed from box replies: entries found through the hash,
    // at most kMaxAddedFormats added after the built-in ones; the rest are
    // counted in the log.
    struct FormatChoices
    {
        QComboBox *combo = nullptr;
        QHash<QString, int> index;
        int added = 0;
        CountLog *unlisted = nullptr;
    };
    void initFormatChoices(FormatChoices &choices, QComboBox *combo, const QString &name);
    void chooseFormat(FormatChoices &choices, const QString &text);

    void buildForm();
    void clearFields();
    // Reads a listed box's settings into the fields and makes it the
    // selected box, as a click on its row does.
    void readBox(const QString &address);
    void showNoPicture();
    void onStreamLost(const QString &url);
    void onOpenFailed(const QString &url);
    // What the picture area says about the stream while it shows no live
    // picture; worded again on a language switch.
    enum class StreamWord { None, Connecting, Retrying, Lost };
    void sayStream(StreamWord word);
    void setBannerToggle(bool on);
    void stopBusy();
    void openBannerDialog();
    QString selectedIp() const;
    bool networkFieldsValid() const;
    void onBackgroundSent(bool success, UploadEnd end);
    void endBackgroundUpload(bool success, UploadEnd end);

    SearchThread *search_;
    playThread *player_;
    JsonChannel *json_;
    MyUiLayout *placer_;
    QMovie *busyMovie_;
    CameraDialg *camera_ = nullptr;
    bgpicture *picture_ = nullptr;
    WallTableLogoDlg *banner_ = nullptr;
    // The background upload in progress, if any, and its box.
    FileTcpThread *backgroundUpload_ = nullptr;
    QString backgroundBox_;
    ProgressDialog *uploadBusy_ = nullptr;
    WallOsdDlg *osdDlg_ = nullptr;
    UpdateDlg *updateDlg_ = nullptr;
    UpgradeTargetList upgradeTargets_;

    QList<SearchNodeVencAttrNode> boxes_;
    QHash<QByteArray, int> boxIndex_; // address -> position in boxes_
    bool boxLimitNoted_ = false;
    FormatChoices encInChoices_, encOutChoices_, devOutChoices_;
    CountLog *refusedValues_ = nullptr;
    SearchNodeVencAttrNode selected_;
    int bitrate_ = 0;
    bool shiftHeld_ = false;
    bool bannerToggle_ = false;
    bool ctrlAlone_ = false;
    // The box whose stream was last started, and whether its pictures show.
    QString playingIp_;
    bool showingPictures_ = false;
    StreamWord streamWord_ = StreamWord::None;

    QLabel *title_ = nullptr;
    QLabel *previewSelectLabel_ = nullptr;
    MyComboBox *previewSelect_ = nullptr;
    PictureLabel *video_ = nullptr;
    QLabel *streamState_ = nullptr;
    QLabel *tip_ = nullptr;
    QGroupBox *group_ = nullptr;
    QListWidget *list_ = nullptr;
    QPushButton *searchButton_ = nullptr;
    QPushButton *modifyButton_ = nullptr;
    QPushButton *osdButton_ = nullptr;
    QPushButton *pictureButton_ = nullptr;
    QPushButton *upgradeButton_ = nullptr;
    QPushButton *resetButton_ = nullptr;
    QPushButton *cameraButton_ = nullptr;
    QLabel *fieldLabels_[9] = {};
    QLineEdit *dev_ = nullptr;
    QLineEdit *ip_ = nullptr;
    QLineEdit *mask_ = nullptr;
    QLineEdit *mac_ = nullptr;
    QLineEdit *gate_ = nullptr;
    QComboBox *encIn_ = nullptr;
    QComboBox *encOut_ = nullptr;
    QComboBox *rate_ = nullptr;
    QComboBox *devOut_ = nullptr;
    QLabel *busy_ = nullptr;
};
