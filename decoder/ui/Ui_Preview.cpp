#include "decoder/ui/Ui_Preview.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/StatusWarnings.h"
#include "core/ui/Pictures.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "core/UiTexts.h"
#include "decoder/media/playThread.h"
#include "core/FileRead.h"
#include "decoder/net/FileTcpThread.h"
#include "decoder/net/DatagramReader.h"
#include "decoder/net/JsonChannel.h"
#include "decoder/net/SearchThread.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/FileHead.h"
#include "decoder/protocol/JsonMessages.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/CameraDialg.h"
#include "decoder/ui/InfoBox.h"
#include "decoder/ui/ProgressDialog.h"
#include "decoder/ui/UpdateDlg.h"
#include "decoder/ui/WallOsdDlg.h"
#include "decoder/ui/WallTableLogoDlg.h"
#include "decoder/ui/PictureLabel.h"
#include "decoder/ui/bgpicture.h"
#include "decoder/ui/itemformat.h"
#include "link/state/DeviceState.h"
#include "link/transport/SwitcherSend.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QApplication>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRow = 26;
// The picture's place at its full size, and the narrowest it gets when the
// page is narrower than its natural width (the height follows, 5:4).
constexpr int kVideoWidth = 720;
constexpr int kVideoHeight = 576;
constexpr int kMinVideoWidth = 560;
constexpr int kFieldGap = 10;

// Address order: the dot-separated parts compared as numbers, left to right.
bool addressBefore(const SearchNodeVencAttrNode &a, const SearchNodeVencAttrNode &b)
{
    const QStringList pa = boxText(a.node.ip).split(QLatin1Char('.'));
    const QStringList pb = boxText(b.node.ip).split(QLatin1Char('.'));
    for (int i = 0; i < qMin(pa.size(), pb.size()); ++i) {
        const uint x = pa[i].toUInt();
        const uint y = pb[i].toUInt();
        if (x != y)
            return x < y;
    }
    return pa.size() < pb.size();
}

QByteArray fieldBytes(const char *field, int size) { return QByteArray(field, int(qstrnlen(field, uint(size)))); }

// The longest prefix of text, cut between characters, whose UTF-8 form
// fits maxBytes.
QString cutToBytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        const int step = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const int size = text.mid(i, step).toUtf8().size();
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += step;
    }
    return text.left(i);
}

constexpr int kRates[] = {128, 256, 512, 1000, 2000, 4000, 6000, 8000, 10000, 12000};

static_assert(Ui_Preview::kMaxBoxes == SearchThread::kMaxBoxes, "the page keeps what one search may find");

// A box on the local network answers a connect well within this.
constexpr int kBackgroundConnectMs = 5000;

} // namespace

Ui_Preview::Ui_Preview() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Preview"));
    registerBoxMessageTypes();
    std::memset(&selected_, 0, sizeof selected_);
    // The database file is looked for once; a page made without it keeps
    // its subtitle editor closed and says why (see onosdchange).
    if (!GlobalData::instance()->initDatabasePath())
        reportStatusWarning(QStringLiteral("The decoder-box database \"%1\" is missing or cannot be used: "
                                           "subtitles cannot be kept or applied.")
                                .arg(QDir::toNativeSeparators(GlobalData::databaseFilePath())));
    search_ = new SearchThread(this);
    player_ = new playThread(this);
    placer_ = new MyUiLayout;
    osdDlg_ = new WallOsdDlg(GlobalData::instance()->previewDbPath(), this);
    osdDlg_->setObjectName(QStringLiteral("WallOsdDlg"));
    updateDlg_ = new UpdateDlg(upgradeTargets_, this);
    // The animation reads its file as it plays: opened once here, and only
    // when it is a regular file.
    auto *busyFile = new QFile(this);
    openPictureFile(programPath(QStringLiteral("/APP/Image/loading.gif")), *busyFile);
    busyMovie_ = new QMovie(busyFile, QByteArray(), this);
    camera_ = new CameraDialg;
    picture_ = new bgpicture;
    banner_ = new WallTableLogoDlg(GlobalData::instance()->previewDbPath());
    buildForm();
    initFormatChoices(encInChoices_, encIn_, QStringLiteral("RES-I"));
    initFormatChoices(encOutChoices_, encOut_, QStringLiteral("RES-O"));
    initFormatChoices(devOutChoices_, devOut_, QStringLiteral("DEC-Out"));
    refusedValues_ = new CountLog(QStringLiteral("preview page: %1 box value(s) out of range ignored"), this);
    json_ = new JsonChannel(this);
    uploadBusy_ = new ProgressDialog;

    connect(searchButton_, &QPushButton::clicked, this, &Ui_Preview::searchip);
    connect(modifyButton_, &QPushButton::clicked, this, &Ui_Preview::modifyclick);
    connect(osdButton_, &QPushButton::clicked, this, &Ui_Preview::onosdchange);
    connect(upgradeButton_, &QPushButton::clicked, this, &Ui_Preview::onupgrade);
    connect(search_, &SearchThread::signalGetNode, this, &Ui_Preview::onsearchreturn, Qt::QueuedConnection);
    connect(search_, &SearchThread::signalGetVoAttr, this, &Ui_Preview::onvoreturn, Qt::DirectConnection);
    connect(search_, &SearchThread::searchFinish, this, &Ui_Preview::onfinish, Qt::QueuedConnection);
    connect(list_, &QListWidget::itemClicked, this, &Ui_Preview::onitemclick);
    connect(list_, &QListWidget::itemDoubleClicked, this, &Ui_Preview::playvideo);
    // A row reached with the keys does what a click does (a click is
    // already served by itemClicked, with its Shift choice).
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (current && QGuiApplication::mouseButtons() == Qt::NoButton
            && current->data(Qt::UserRole).toString() != selectedIp())
            onitemclick(current);
    });
    list_->installEventFilter(this);
    // Key presses reach the focused field first; the page watches them on
    // their way there to count only a Ctrl pressed and released alone.
    qApp->installEventFilter(this);
    connect(dev_, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString fits = cutToBytes(text, int(sizeof selected_.node.userDefInfo.name) - 1);
        if (fits != text) {
            const int cursor = dev_->cursorPosition();
            dev_->setText(fits);
            dev_->setCursorPosition(qMin(cursor, fits.size()));
        }
    });
    player_->setPictureSize(video_->contentsRect().size());
    // Pictures are converted only while the picture area is on screen: not
    // behind another tab, not in a minimised window.
    player_->setPicturesWanted(video_->isShown());
    connect(video_, &PictureLabel::shownChanged, player_, &playThread::setPicturesWanted);
    // The player's signals come from the GUI thread already, in the order
    // its run produced them: a picture is never shown after the word that
    // the stream was lost.
    connect(player_, &playThread::frameReady, this, &Ui_Preview::onFrameReady);
    connect(player_, &playThread::streamLost, this, &Ui_Preview::onStreamLost);
    connect(player_, &playThread::openFailed, this, &Ui_Preview::onOpenFailed);
    connect(player_, &playThread::threadFinished, this, &Ui_Preview::onchangethread, Qt::QueuedConnection);
    connect(json_, &JsonChannel::datagramReceived, this, &Ui_Preview::recvjson);
    connect(this, &Ui_Preview::freshrate, this, &Ui_Preview::onfreshrate);
    connect(previewSelect_, QOverload<int>::of(&QComboBox::activated), this, &Ui_Preview::SLT_PreviewSelect);
    connect(resetButton_, &QPushButton::clicked, this, &Ui_Preview::onreset);
    connect(pictureButton_, &QPushButton::clicked, this, &Ui_Preview::onpicturechange);
    connect(cameraButton_, &QPushButton::clicked, this, &Ui_Preview::oncamerachange);
    for (auto signal : {&CameraDialg::signaladd, &CameraDialg::signalremove, &CameraDialg::signalplay,
                        &CameraDialg::signalstop, &CameraDialg::signalrefresh})
        connect(camera_, signal, this, &Ui_Preview::onosdsend);
    connect(picture_, &bgpicture::signalpath, this, &Ui_Preview::onfileselect);
    connect(picture_, &bgpicture::signaldelbg, this, &Ui_Preview::onosdsend);
    connect(this, &Ui_Preview::backgroundUploaded, picture_, &bgpicture::onUploadResult);
    connect(uploadBusy_, &ProgressDialog::signalWatchdog, this, [this] { endBackgroundUpload(false, UploadEnd::Failed); });
}

Ui_Preview::~Ui_Preview()
{
    qApp->removeEventFilter(this);
    disconnect(search_, nullptr, this, nullptr);
    disconnect(player_, nullptr, this, nullptr);
    search_->stopSearch();
    search_->closeSockets();
    // The player's objects are freed only after its thread has ended.
    player_->stopVideo();
    player_->wait();
    delete placer_;
    if (backgroundUpload_) {
        disconnect(backgroundUpload_, nullptr, this, nullptr);
        backgroundUpload_->stop();
        delete backgroundUpload_;
    }
    delete uploadBusy_;
    // The editor stops its uploads; the upgrade dialog stops the upgrades
    // still running and waits for them, before the targets it reads go.
    delete osdDlg_;
    delete updateDlg_;
    delete camera_;
    delete picture_;
    delete banner_;
}

void Ui_Preview::buildForm()
{
    using L = MyUiLayout;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("label_Title"));
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSize(10);
    title_->setFont(bold);
    title_->setTextFormat(Qt::PlainText);
    L::placeWidget(title_, nullptr, L::kAbsolute, 10, 10, 720, kRow);

    previewSelectLabel_ = new QLabel(this);
    previewSelectLabel_->setObjectName(QStringLiteral("label_PreviewSelect"));
    L::placeWidget(previewSelectLabel_, title_, L::kRightOf, 4, 0, 100, kRow);
    previewSelect_ = new MyComboBox(this);
    previewSelect_->setObjectName(QStringLiteral("comboBox_PreviewSelect"));
    previewSelect_->setView(new QListView(previewSelect_));
    L::placeWidget(previewSelect_, previewSelectLabel_, L::kRightOf, 0, 0, 200, kRow);

    video_ = new PictureLabel(this);
    video_->setObjectName(QStringLiteral("label_Video"));
    video_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid black; }"));
    L::placeWidget(video_, title_, L::kBelow, 0, 10, kVideoWidth, kVideoHeight);
    // Said over the last picture when the stream breaks off.
    streamState_ = new QLabel(video_);
    streamState_->setObjectName(QStringLiteral("label_StreamState"));
    streamState_->setTextFormat(Qt::PlainText);
    streamState_->setAlignment(Qt::AlignCenter);
    streamState_->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(0, 0, 0, 160); "
                                               "border: none; font-size: 16pt; padding: 12px; }"));
    streamState_->setGeometry(0, video_->height() / 2 - 30, video_->width(), 60);
    streamState_->hide();

    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("groupBox_Boxes"));
    // The tip stands above the group box, in line with the video's top, so
    // it stays clear of the preview-source choice on the title's row.
    L::placeWidget(group_, video_, L::kRightOf, 10, 0, 700, 576);
    group_->move(group_->x(), video_->y() + 36);
    tip_ = new QLabel(this);
    tip_->setObjectName(QStringLiteral("label_Tip"));
    L::placeWidget(tip_, group_, L::kAbove, 0, 10, 700, kRow);

    list_ = new QListWidget(group_);
    list_->setObjectName(QStringLiteral("listWidget_Boxes"));
    L::placeWidget(list_, nullptr, L::kAbsolute, 4, 10, 340, 320);

    searchButton_ = makeButton(group_, QStringLiteral("Search"), "pushButton_Search");
    modifyButton_ = makeButton(group_, QStringLiteral("Modify"), "pushButton_Modify");
    osdButton_ = makeButton(group_, QStringLiteral("OSD"), "pushButton_OSD");
    pictureButton_ = makeButton(group_, QStringLiteral("BGpicture"), "pushButton_Picture");
    upgradeButton_ = makeButton(group_, QStringLiteral("Upgrade"), "pushButton_Upgrade");
    resetButton_ = makeButton(group_, QStringLiteral("Reset"), "pushButton_Reset");
    cameraButton_ = makeButton(group_, QStringLiteral("IP Camera"), "pushButton_Camera");
    cameraButton_->hide();
    L::placeWidget(searchButton_, list_, L::kBelow, 0, 10, 160, kRow);
    L::placeWidget(modifyButton_, searchButton_, L::kRightOf, 20, 0, 160, kRow);
    L::placeWidget(pictureButton_, searchButton_, L::kBelow, 0, 10, 160, kRow);
    L::placeWidget(osdButton_, modifyButton_, L::kBelow, 0, 10, 160, kRow);
    L::placeWidget(upgradeButton_, pictureButton_, L::kBelow, 0, 10, 160, kRow);
    L::placeWidget(resetButton_, upgradeButton_, L::kRightOf, 20, 0, 160, kRow);
    L::placeWidget(cameraButton_, osdButton_, L::kBelow, 0, 10, 160, kRow);

    static const char *const kLabelNames[9] = {"label_Dev",   "label_Ip",    "label_Mask",
                                               "label_Mac",   "label_Gate",  "label_EncIn",
                                               "label_EncOut", "label_Rate", "label_DevOut"};
    static const char *const kLabelTexts[9] = {"DEV:",  "IP:",    "MASK:", "MAC:",    "GATE:",
                                               "RES-I:", "RES-O:", "RATE:", "DEC-Out:"};
    QWidget *fields[9];
    dev_ = new QLineEdit(group_);
    ip_ = new QLineEdit(group_);
    mask_ = new QLineEdit(group_);
    mac_ = new QLineEdit(group_);
    mac_->setReadOnly(true);
    gate_ = new QLineEdit(group_);
    encIn_ = new QComboBox(group_);
    encIn_->setEnabled(false);
    encOut_ = new QComboBox(group_);
    rate_ = new QComboBox(group_);
    devOut_ = new QComboBox(group_);
    devOut_->setEnabled(false);
    dev_->setObjectName(QStringLiteral("lineEdit_Dev"));
    ip_->setObjectName(QStringLiteral("lineEdit_Ip"));
    mask_->setObjectName(QStringLiteral("lineEdit_Mask"));
    mac_->setObjectName(QStringLiteral("lineEdit_Mac"));
    gate_->setObjectName(QStringLiteral("lineEdit_Gate"));
    encIn_->setObjectName(QStringLiteral("comboBox_EncIn"));
    encOut_->setObjectName(QStringLiteral("comboBox_EncOut"));
    rate_->setObjectName(QStringLiteral("comboBox_Rate"));
    devOut_->setObjectName(QStringLiteral("comboBox_DevOut"));
    fields[0] = dev_;
    fields[1] = ip_;
    fields[2] = mask_;
    fields[3] = mac_;
    fields[4] = gate_;
    fields[5] = encIn_;
    fields[6] = encOut_;
    fields[7] = rate_;
    fields[8] = devOut_;
    for (int i = 0; i < 9; ++i) {
        fieldLabels_[i] = new QLabel(QLatin1String(kLabelTexts[i]), group_);
        fieldLabels_[i]->setObjectName(QLatin1String(kLabelNames[i]));
        if (i == 0)
            L::placeWidget(fieldLabels_[i], list_, L::kRightOf, kFieldGap, 0, 100, kRow);
        else
            L::placeWidget(fieldLabels_[i], fieldLabels_[i - 1], L::kBelow, 0, kFieldGap, 100, kRow);
        L::placeWidget(fields[i], fieldLabels_[i], L::kRightOf, 0, 0, 160, kRow);
    }
    const QStringList formats = {QStringLiteral("1920X1080@60"), QStringLiteral("1920X1080@50"),
                                 QStringLiteral("1280X720@60"), QStringLiteral("1280X720@50"), QString()};
    encOut_->addItems(formats);
    encIn_->addItems(formats);
    devOut_->addItems({QStringLiteral("1920X1080@60"), QStringLiteral("3840X2160@30"), QString()});
    for (int r : kRates)
        rate_->addItem(QStringLiteral("%1 kbps").arg(r));
    rate_->addItem(QString());
    encOut_->setCurrentIndex(4);
    encIn_->setCurrentIndex(4);
    devOut_->setCurrentIndex(2);
    rate_->setCurrentIndex(10);
    // Tab walks the form as it is read: the list, its buttons row by row,
    // then the fields top to bottom.
    QWidget *order[] = {previewSelect_, list_,  searchButton_, modifyButton_, pictureButton_, osdButton_,
                        upgradeButton_, resetButton_, dev_,    ip_,           mask_,          mac_,
                        gate_,          encIn_, encOut_,       rate_,         devOut_};
    for (int i = 0; i + 1 < int(std::size(order)); ++i)
        setTabOrder(order[i], order[i + 1]);

    title_->setText(QStringLiteral("Player"));
    tip_->setText(QStringLiteral("doubleclick to preview"));
    previewSelectLabel_->setText(Slabel_PreviewSelect);

    // The room the form uses with the full picture. On a narrower screen the
    // picture gives up width first (down to kMinVideoWidth), so the settings
    // stay in view without scrolling sideways; below that the tab scrolls.
    naturalSize_ = QSize(group_->geometry().right() + 11, group_->geometry().bottom() + 11);
    setMinimumSize(naturalSize_.width() - (kVideoWidth - kMinVideoWidth), naturalSize_.height());

    busy_ = new QLabel(this);
    busy_->setObjectName(QStringLiteral("label_Busy"));
    busy_->setAlignment(Qt::AlignCenter);
    L::placeWidget(busy_, nullptr, L::kAbsolute, width() / 2, height() / 2, 70, 70);
    busy_->lower();
}

void Ui_Preview::applyLanguageTexts(bool, bool)
{
    searchButton_->setText(SpushButton_Search);
    modifyButton_->setText(SpushButton_Modify1);
    pictureButton_->setText(SpushButton_Picture);
    osdButton_->setText(bannerToggle_ ? SpushButton_OSD_Banner : SpushButton_OSD);
    cameraButton_->setText(SpushButton_Camera);
    upgradeButton_->setText(SpushButton_Upgrade);
    resetButton_->setText(SpushButton_Reset);
    title_->setText(showingPictures_ ? playingIp_ : Slabel_Preview_Player);
    sayStream(streamWord_);
    fieldLabels_[0]->setText(Slabel_Preview_Dev);
    fieldLabels_[2]->setText(Slabel_Preview_Mask);
    fieldLabels_[4]->setText(Slabel_Preview_Gate);
    fieldLabels_[5]->setText(slabel_Preview_Resi);
    fieldLabels_[6]->setText(slabel_Preview_Reso);
    fieldLabels_[7]->setText(Slabel_Preview_Rate);
    fieldLabels_[8]->setText(Slabel_Preview_Resdec);
    tip_->setText(M_Tip_Doubleclick);
    previewSelectLabel_->setText(Slabel_PreviewSelect);
    for (itemformat *row : list_->findChildren<itemformat *>())
        row->applyLanguageTexts();
    camera_->applyLanguageTexts();
    picture_->applyLanguageTexts();
    banner_->applyLanguageTexts();
    osdDlg_->applyLanguageTexts();
    updateDlg_->applyLanguageTexts();
}

QString Ui_Preview::selectedIp() const { return boxText(selected_.node.ip); }

void Ui_Preview::initFormatChoices(FormatChoices &choices, QComboBox *combo, const QString &name)
{
    choices.combo = combo;
    for (int i = 0; i < combo->count(); ++i)
        choices.index.insert(combo->itemText(i), i);
    choices.unlisted = new CountLog(name + QStringLiteral(": %1 format(s) beyond the first ")
                                        + QString::number(kMaxAddedFormats) + QStringLiteral(" not listed"),
                                    this);
}

void Ui_Preview::chooseFormat(FormatChoices &choices, const QString &text)
{
    // Selects the entry with exactly this text, appending it first when
    // missing and the list still has room.
    auto at = choices.index.constFind(text);
    if (at == choices.index.constEnd()) {
        if (choices.added >= kMaxAddedFormats) {
            choices.unlisted->add();
            return;
        }
        choices.combo->addItem(text);
        ++choices.added;
        at = choices.index.insert(text, choices.combo->count() - 1);
    }
    choices.combo->setCurrentIndex(*at);
}

void Ui_Preview::searchip()
{
    // A second press while boxes are answering leaves the list and the
    // running search alone; its end lists what answered.
    if (search_->isSearching())
        return;
    list_->clear();
    boxes_.clear();
    boxIndex_.clear();
    boxLimitNoted_ = false;
    std::memset(&selected_, 0, sizeof selected_);
    picture_->setTargetBox(QString());
    json_->setPeer(QHostAddress());
    clearFields();
    const int mode = PREVIEW_Searchmode.toInt();
    search_->startSearch(mode);
    qDebug() << "searchmode" << mode;
    busy_->setMovie(busyMovie_);
    if (!busyMovie_->isValid()) {
        qDebug() << "gif is not valid";
        return;
    }
    busy_->raise();
    busyMovie_->start();
}

void Ui_Preview::onsearchreturn(const SearchNode &node)
{
    const QByteArray ip = fieldBytes(node.ip, sizeof node.ip);
    if (boxIndex_.contains(ip))
        return;
    if (boxes_.size() >= kMaxBoxes) {
        // Whoever answers a search gets a place: a flood of made-up boxes
        // must not grow the list for ever.
        if (!boxLimitNoted_)
            reportStatusWarning(QStringLiteral("Search: more than %1 decoder boxes answered; "
                                               "only the first %1 are listed.")
                                    .arg(kMaxBoxes));
        boxLimitNoted_ = true;
        return;
    }
    qDebug() << boxText(node.ip) << boxText(node.mac);
    SearchNodeVencAttrNode entry;
    std::memset(&entry, 0, sizeof entry);
    entry.node = node;
    boxIndex_.insert(ip, boxes_.size());
    boxes_.append(entry);
    search_->queryBox(fieldBytes(node.mac, sizeof node.mac), ip, node.viaBroadcast != 0);
}

void Ui_Preview::onvoreturn(const VoAttrNode &attr)
{
    qDebug() << "voreturn" << boxText(attr.ip) << boxText(attr.mac) << attr.width << attr.height;
    const auto at = boxIndex_.constFind(fieldBytes(attr.ip, sizeof attr.ip));
    if (at != boxIndex_.constEnd())
        boxes_[*at].attr = attr;
}

void Ui_Preview::onfinish()
{
    qDebug() << boxes_.size();
    std::stable_sort(boxes_.begin(), boxes_.end(), addressBefore);
    boxIndex_.clear();
    for (int i = 0; i < boxes_.size(); ++i)
        boxIndex_.insert(fieldBytes(boxes_.at(i).node.ip, sizeof boxes_.at(i).node.ip), i);
    for (const SearchNodeVencAttrNode &b : qAsConst(boxes_)) {
        if (std::strcmp(b.attr.ip, b.node.ip) != 0 || b.node.devType != 3)
            continue;
        auto *item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, boxText(b.node.ip));
        item->setSizeHint(QSize(320, kRow + 4));
        list_->setItemWidget(item, new itemformat(boxText(b.node.ip), b.node.linkSpeed));
    }
    QTimer::singleShot(10, this, &Ui_Preview::stopBusy);
}

void Ui_Preview::stopBusy()
{
    if (!busyMovie_->isValid()) {
        qDebug() << "gif is not valid";
        return;
    }
    busyMovie_->stop();
    busy_->clear();
    busy_->lower();
}

void Ui_Preview::onitemclick(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString address = item->data(Qt::UserRole).toString();
    qDebug() << address;
    const bool shift = shiftHeld_ || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    for (int i = 0; i < list_->count(); ++i) {
        auto *row = qobject_cast<itemformat *>(list_->itemWidget(list_->item(i)));
        if (!row)
            continue;
        row->setPressed(false);
        if (!shift)
            row->setChecked(false);
    }
    if (auto *row = qobject_cast<itemformat *>(list_->itemWidget(item)))
        row->setChecked(true);

    readBox(address);
}

void Ui_Preview::clearFields()
{
    dev_->clear();
    ip_->clear();
    mac_->clear();
    mask_->clear();
    gate_->clear();
    rate_->setCurrentIndex(rate_->count() - 1);
    encOut_->setCurrentIndex(encOut_->findText(QString()));
    encIn_->setCurrentIndex(encIn_->findText(QString()));
    devOut_->setCurrentIndex(devOut_->findText(QString()));
}

void Ui_Preview::readBox(const QString &address)
{
    for (const SearchNodeVencAttrNode &b : qAsConst(boxes_)) {
        if (boxText(b.node.ip) != address)
            continue;
        clearFields();
        // A format no box can have is not shown, so Modify never sends it back.
        const bool formatOk = boxFormatInRange(b.attr.width, b.attr.height, b.attr.rate);
        const QString format = formatOk ? formatText(int(b.attr.width), int(b.attr.height), int(b.attr.rate)) : QString();
        if (formatOk)
            chooseFormat(devOutChoices_, format);
        else
            refusedValues_->add();
        qDebug() << format;
        selected_ = b;
        picture_->setTargetBox(address);
        json_->setPeer(QHostAddress(address));
        json_->send(jsonCommand(boxjson::kGetUserBoardInfo), address);
        dev_->setText(QString::fromUtf8(fieldBytes(b.node.userDefInfo.name, sizeof b.node.userDefInfo.name)));
        ip_->setText(address);
        mask_->setText(boxText(b.node.mask));
        mac_->setText(boxText(b.node.mac));
        gate_->setText(boxText(b.node.gateway));
        json_->send(jsonCommand(boxjson::kGetVencAttr), address);
        if (b.node.devType == 2 && formatOk)
            chooseFormat(encOutChoices_, format);
        json_->send(jsonCommand(boxjson::kGetViInfo), address);
        osdDlg_->setDialogTarget(0, 0, address);
        banner_->setDialogTarget(0, 0, address);
    }
}

void Ui_Preview::playvideo(QListWidgetItem *item)
{
    if (item) {
        if (auto *row = qobject_cast<itemformat *>(list_->itemWidget(item)))
            row->setPressed(false);
    }
    const QString ip = selectedIp();
    if (!isValidIPv4(ip))
        return;
    // Built from a checked address only, so the URL carries nothing else.
    const QString url = playThread::previewUrl(ip);
    qDebug() << "double click";
    if (player_->isReceiving() && player_->url() == url)
        return;
    if (!player_->isStopped() && player_->url() == url) {
        // The box is still being reached: a double click gives up.
        player_->stopVideo();
        showNoPicture();
        qDebug() << "stopVideo";
        return;
    }
    // Another box, or none playing: one step from the old picture to the
    // new stream. The title names the box once its first picture is shown.
    player_->stopVideo();
    showNoPicture();
    player_->setPictureSize(video_->contentsRect().size());
    player_->startVideo(url);
    playingIp_ = ip;
    sayStream(StreamWord::Connecting);
    qDebug() << "startVideo";
}

void Ui_Preview::showNoPicture()
{
    video_->setPicture(QImage());
    sayStream(StreamWord::None);
    title_->setText(Slabel_Preview_Player);
    playingIp_.clear();
    showingPictures_ = false;
}

void Ui_Preview::sayStream(StreamWord word)
{
    streamWord_ = word;
    switch (word) {
    case StreamWord::None:
        streamState_->hide();
        return;
    case StreamWord::Connecting:
        streamState_->setText(M_Preview_Connecting + QStringLiteral(": ") + playingIp_);
        break;
    case StreamWord::Retrying:
        streamState_->setText(M_Preview_NoStreamFrom + QLatin1Char(' ') + playingIp_ + QStringLiteral(", ")
                              + M_Preview_Retrying);
        break;
    case StreamWord::Lost:
        streamState_->setText(M_Preview_StreamLost + QStringLiteral(": ") + playingIp_);
        break;
    }
    streamState_->show();
    streamState_->raise();
}

void Ui_Preview::onOpenFailed(const QString &url)
{
    // Said until the first picture: a box that is still being reached
    // looks different from one that does not serve its stream.
    if (showingPictures_ || url != playThread::previewUrl(playingIp_))
        return;
    sayStream(StreamWord::Retrying);
}

void Ui_Preview::onStreamLost(const QString &url)
{
    if (url != playThread::previewUrl(playingIp_))
        return;
    // The last picture stays, dimmed, under what happened; the title no
    // longer names a box that sends nothing. A new double click retries.
    player_->takeFrame(); // a last picture still waiting is not shown any more
    // A copy: the player writes its pictures again once they are let go of.
    QImage dimmed = video_->picture().copy();
    if (!dimmed.isNull()) {
        QPainter painter(&dimmed);
        painter.fillRect(dimmed.rect(), QColor(0, 0, 0, 150));
        painter.end();
        video_->setPicture(std::move(dimmed));
    }
    sayStream(StreamWord::Lost);
    title_->setText(Slabel_Preview_Player);
    showingPictures_ = false;
}

void Ui_Preview::onchangethread()
{
    const QString ip = selectedIp();
    if (!isValidIPv4(ip))
        return;
    const QString url = playThread::previewUrl(ip);
    showNoPicture();
    player_->startVideo(url);
    playingIp_ = ip;
    sayStream(StreamWord::Connecting);
    qDebug() << "startVideo on changethread" << url;
}

void Ui_Preview::onFrameReady()
{
    QImage image = player_->takeFrame();
    if (image.isNull())
        return;
    if (!showingPictures_) {
        showingPictures_ = true;
        sayStream(StreamWord::None);
        title_->setText(playingIp_);
    }
    // The player scaled the picture to the label already: it is drawn as
    // it is.
    video_->setPicture(std::move(image));
}

void Ui_Preview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPictureToWidth(width());
}

void Ui_Preview::fitPictureToWidth(int pageWidth)
{
    if (naturalSize_.isEmpty())
        return;
    const int videoWidth = qBound(kMinVideoWidth, kVideoWidth - (naturalSize_.width() - pageWidth), kVideoWidth);
    const int videoHeight = videoWidth * kVideoHeight / kVideoWidth;
    if (video_->width() == videoWidth)
        return;
    video_->resize(videoWidth, videoHeight);
    streamState_->setGeometry(0, videoHeight / 2 - 30, videoWidth, 60);
    const int shift = videoWidth + 10 - group_->x() + video_->x();
    group_->move(group_->x() + shift, group_->y());
    tip_->move(tip_->x() + shift, tip_->y());
    // The player scales to what the label now holds; a picture already shown
    // is scaled down with the next one.
    if (player_)
        player_->setPictureSize(video_->contentsRect().size());
    video_->setPicture(video_->picture());
}

void Ui_Preview::onosdsend(const QJsonObject &object)
{
    if (selectedIp().isEmpty())
        return;
    json_->send(object, selectedIp());
}

void Ui_Preview::recvjson(const QByteArray &datagram, const QHostAddress &sender)
{
    // Replies are taken from any port of the selected box's address (its
    // editors answer from throwaway sockets), never from another address.
    const QHostAddress box(selectedIp());
    bool ok = false;
    const quint32 from = sender.toIPv4Address(&ok);
    if (selectedIp().isEmpty() || !ok || box.isNull() || from != box.toIPv4Address())
        return;
    JsonReply r;
    if (!parseJsonReply(datagram, r))
        return;
    if (r.formatRefused || r.bitrateRefused)
        refusedValues_->add();
    switch (r.cmd) {
    case JsonReply::GetVencAttr:
        if (r.hasBitrate) {
            bitrate_ = r.bitrate;
            emit freshrate();
        }
        if (selected_.node.devType == 2 || !r.hasFormat)
            return;
        if (r.width == 1920 && r.height == 1080 && r.fps == 60)
            encOut_->setCurrentIndex(0);
        else if (r.width == 1920 && r.height == 1080 && r.fps == 50)
            encOut_->setCurrentIndex(1);
        else if (r.width == 1280 && r.height == 720 && r.fps == 60)
            encOut_->setCurrentIndex(2);
        else if (r.width == 1280 && r.height == 720 && r.fps == 50)
            encOut_->setCurrentIndex(3);
        else
            chooseFormat(encOutChoices_, formatText(r.width, r.height, r.fps));
        break;
    case JsonReply::GetViInfo:
        if (r.hasFormat)
            chooseFormat(encInChoices_, formatText(r.width, r.height, r.fps));
        break;
    case JsonReply::GetUserBoardInfo:
        if (r.hasName) {
            dev_->setText(r.name.isEmpty() ? QStringLiteral("N/A") : r.name);
            boundedCopy(selected_.node.userDefInfo.name, int(sizeof selected_.node.userDefInfo.name),
                        dev_->text().toUtf8());
        }
        break;
    case JsonReply::GetRtspConfig:
        for (const QString &url : qAsConst(r.urls))
            camera_->addCameraUrl(url);
        break;
    case JsonReply::Other:
        break;
    }
}

void Ui_Preview::onfreshrate()
{
    for (int i = 0; i < int(std::size(kRates)); ++i)
        if (kRates[i] == bitrate_)
            rate_->setCurrentIndex(i);
}

void Ui_Preview::modifyclick()
{
    const QString boxIp = selectedIp();
    if (!isValidIPv4(boxIp)) {
        showInfoBox(M_Tip, M_Tip_SelectBoxFirst);
        return;
    }
    qDebug() << "modifyclick";
    if (ip_->text().isEmpty() || mask_->text().isEmpty() || mac_->text().isEmpty() || gate_->text().isEmpty())
        return;
    // A box given an address it cannot use drops off the network: the new
    // settings are checked before anything goes out.
    if (!networkFieldsValid()) {
        showInfoBox(M_Tip, SMSG_Network_Param_Fail);
        return;
    }
    const QByteArray ip = fieldBytes(selected_.node.ip, sizeof selected_.node.ip);
    const QByteArray mac = fieldBytes(selected_.node.mac, sizeof selected_.node.mac);
    const bool viaBroadcast = selected_.node.viaBroadcast != 0;
    int w = 0, h = 0, r = 0;
    if (!devOut_->currentText().isEmpty() && splitFormatText(devOut_->currentText(), w, h, r)
        && (quint32(w) != selected_.attr.width || quint32(h) != selected_.attr.height
            || quint32(r) != selected_.attr.rate)) {
        qDebug() << "res change";
        search_->sendSetVoResolution(mac, ip, quint32(w), quint32(h), quint32(r), viaBroadcast);
    }
    if (!encOut_->currentText().isEmpty() && splitFormatText(encOut_->currentText(), w, h, r))
        json_->send(jsonSetVencFormat(w, h, r), boxIp);
    bool networkChanged = false;
    if (ip_->text() != boxText(selected_.node.ip)) {
        qDebug() << "ip change";
        networkChanged = true;
    }
    if (mask_->text() != boxText(selected_.node.mask)) {
        qDebug() << "mask change";
        networkChanged = true;
    }
    if (gate_->text() != boxText(selected_.node.gateway)) {
        qDebug() << "gateway change";
        networkChanged = true;
    }
    if (mac_->text() != boxText(selected_.node.mac))
        qDebug() << "mac change";
    if (!rate_->currentText().isEmpty()) {
        const QStringList parts = rate_->currentText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 2) {
            const int bitrate = parts[0].toInt();
            if (bitrate != bitrate_)
                json_->send(jsonSetVencBitrate(bitrate), boxIp);
        }
    }
    const QString storedName =
        QString::fromUtf8(fieldBytes(selected_.node.userDefInfo.name, sizeof selected_.node.userDefInfo.name));
    if (dev_->text() != storedName) {
        qDebug() << dev_->text() << storedName;
        UserDefInfo info;
        boundedCopy(info.name, int(sizeof info.name), dev_->text().toUtf8());
        boundedCopy(info.extraText, int(sizeof info.extraText), QByteArrayLiteral("N/A"));
        search_->sendSetUserDefInfo(ip, mac, info, viaBroadcast);
        // The name now stored in the box: the next Modify sends it only when
        // it changes again.
        std::memcpy(selected_.node.userDefInfo.name, info.name, sizeof info.name);
        for (SearchNodeVencAttrNode &b : boxes_)
            if (std::strcmp(b.node.ip, selected_.node.ip) == 0)
                std::memcpy(b.node.userDefInfo.name, info.name, sizeof info.name);
    }
    if (networkChanged) {
        search_->sendSetNetwork(mac, ip_->text().toUtf8(), mask_->text().toUtf8(), gate_->text().toUtf8(),
                                QByteArrayLiteral("0.0.0.0"), viaBroadcast);
        QMessageBox::information(this, M_Tip, M_Tip_Research, QMessageBox::Ok);
    }
}

bool Ui_Preview::networkFieldsValid() const
{
    // Only what the operator changed is checked: a box found with settings of
    // its own can still be renamed.
    const bool ipOk = ip_->text() == boxText(selected_.node.ip) || isValidIPv4(ip_->text());
    const bool maskOk = mask_->text() == boxText(selected_.node.mask) || isValidNetmask(mask_->text());
    const bool gateOk = gate_->text() == boxText(selected_.node.gateway) || isValidIPv4(gate_->text())
                        || gate_->text() == QLatin1String("0.0.0.0");
    return ipOk && maskOk && gateOk;
}

void Ui_Preview::onreset()
{
    const QString ip = selectedIp();
    if (!isValidIPv4(ip))
        return;
    if (!askInfoYesNo(M_Tip, M_Tip_Resetsure))
        return;
    // The box restarts instead of answering; only a send that never left
    // is known to have failed.
    const bool sent = json_->send(jsonCommand(boxjson::kReset), ip);
    showInfoBox(M_Tip, sent ? M_Success : M_Fail);
    // What the box holds now, read as a click on its row reads it.
    if (sent && selectedIp() == ip)
        readBox(ip);
}

void Ui_Preview::onpicturechange()
{
    if (!isValidIPv4(selectedIp()))
        return;
    if (picture_->isVisible()) {
        picture_->hide();
        return;
    }
    picture_->show();
    // In front of the main window, which the operator just clicked.
    picture_->raise();
    picture_->activateWindow();
}

void Ui_Preview::oncamerachange()
{
    camera_->setWindowTitle(Ui_Camera_Win);
    camera_->setCameraBox(selectedIp());
    camera_->refreshCameraList();
    camera_->exec();
}

void Ui_Preview::onosdchange()
{
    const QString ip = selectedIp();
    if (!isValidIPv4(ip))
        return;
    if (bannerToggle_) {
        openBannerDialog();
        return;
    }
    if (GlobalData::instance()->previewDbPath().isEmpty()) {
        // Without the file every subtitle would be lost at once.
        showInfoBox(M_Tip, M_Tip_SubtitleDbMissing + QStringLiteral(": ") + QDir::toNativeSeparators(GlobalData::databaseFilePath()));
        return;
    }
    osdDlg_->exec();
}

void Ui_Preview::openBannerDialog()
{
    if (!isValidIPv4(selectedIp()))
        return;
    if (GlobalData::instance()->previewDbPath().isEmpty()) {
        // Without the file every banner would be lost at once.
        showInfoBox(M_Tip, M_Tip_BannerDbMissing + QStringLiteral(": ") + QDir::toNativeSeparators(GlobalData::databaseFilePath()));
        return;
    }
    banner_->exec();
}

void Ui_Preview::onupgrade()
{
    upgradeTargets_.clear();
    for (int i = 0; i < list_->count(); ++i) {
        auto *row = qobject_cast<itemformat *>(list_->itemWidget(list_->item(i)));
        if (!row || !row->isChecked())
            continue;
        const QString address = list_->item(i)->data(Qt::UserRole).toString();
        for (const SearchNodeVencAttrNode &b : qAsConst(boxes_)) {
            if (boxText(b.node.ip) != address)
                continue;
            upgradeTargets_.append(UpgradeTarget{
                address, QString::fromUtf8(fieldBytes(b.node.userDefInfo.name, sizeof b.node.userDefInfo.name)),
                b.node.devType, b.node.devModel});
            break;
        }
    }
    if (upgradeTargets_.isEmpty())
        return;
    // While an earlier run goes on the dialog keeps its rows, so that it
    // shows how those boxes fare; the operator hears why the boxes just
    // ticked are not there, and the dialog opens all the same.
    if (!updateDlg_->fillUpgradeTable())
        showInfoBox(M_Tip, M_Up_Busy);
    updateDlg_->exec();
}


QStringList Ui_Preview::upgradingBoxes() const
{
    return updateDlg_->upgradingBoxes();
}

QStringList Ui_Preview::stopUpgrades()
{
    return updateDlg_->stopUpgrades();
}

void Ui_Preview::onfileselect(const QString &path)
{
    qDebug() << path;
    if (path.isEmpty())
        return;
    if (backgroundUpload_) {
        qDebug() << "background upload already running";
        return;
    }
    backgroundBox_ = selectedIp();
    if (!isValidIPv4(backgroundBox_)) {
        emit backgroundUploaded(false, M_Tip_SelectBoxFirst);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        emit backgroundUploaded(false, uploadFailureText(M_Tip_UploadFailed, backgroundBox_, false));
        return;
    }
    // The picture goes from a thread of its own, one connection for the file;
    // the page waits under the busy overlay and reports the real outcome.
    backgroundUpload_ = new FileTcpThread;
    connect(backgroundUpload_, &FileTcpThread::finish, this, &Ui_Preview::onBackgroundSent, Qt::QueuedConnection);
    backgroundUpload_->addJob({kFileTypeBackground, path, QByteArrayLiteral("logo.jpg"), FileHeadLength::TailOnly});
    backgroundUpload_->setConnectTimeoutMs(kBackgroundConnectMs);
    backgroundUpload_->setFinishWhenEmpty(1);
    backgroundUpload_->startUpload(backgroundBox_, kUploadPort);
    const qint64 bytes = QFileInfo(path).size();
    uploadBusy_->setWatchdogMs(int(qMin<qint64>(20000 + bytes / 256, 30 * 60 * 1000)));
    const QPoint centre = mapToGlobal(rect().center());
    uploadBusy_->setGeometry(centre.x() - 50, centre.y() - 50, 100, 100);
    uploadBusy_->startAnimation();
    uploadBusy_->open();
}

void Ui_Preview::onBackgroundSent(bool success, UploadEnd end)
{
    if (sender() != backgroundUpload_)
        return; // a thread given up already
    endBackgroundUpload(success, end);
}

void Ui_Preview::endBackgroundUpload(bool success, UploadEnd end)
{
    if (!backgroundUpload_)
        return;
    // Only the thread's first signal is the file's outcome.
    disconnect(backgroundUpload_, nullptr, this, nullptr);
    backgroundUpload_->stop();
    backgroundUpload_->deleteLater();
    backgroundUpload_ = nullptr;
    uploadBusy_->stopAnimation();
    uploadBusy_->reject();
    uploadBusy_->hide();
    qDebug() << "background upload" << (success ? "sent" : "failed") << backgroundBox_;
    emit backgroundUploaded(success, success ? QString()
                                             : uploadFailureText(M_Tip_UploadFailed, backgroundBox_,
                                                                 end == UploadEnd::Unconfirmed));
}

void Ui_Preview::fillPreviewSources()
{
    previewSelect_->clear();
    for (quint32 i = 0; i < deviceState.inputCount && i < DeviceLimits::kPorts; ++i)
        previewSelect_->addItem(S_InputName[i]);
    for (quint32 i = 0; i < deviceState.expandInputCount && i < 1; ++i)
        previewSelect_->addItem(S_ExpandInputName[i]);
    for (quint32 i = 0; i < deviceState.outputCount && i < DeviceLimits::kPorts; ++i)
        previewSelect_->addItem(S_OutputName[i]);
}

void Ui_Preview::requestPreviewSource()
{
    cmdReadPreviewSource();
    emit SGL_UpdateEmit();
}

void Ui_Preview::showPreviewSource(quint32 source)
{
    if (source < quint32(previewSelect_->count()))
        previewSelect_->setCurrentIndex(int(source));
}

void Ui_Preview::SLT_PreviewSelect(int position)
{
    const quint32 inputs = deviceState.inputCount;
    const quint32 expand = deviceState.expandInputCount;
    const quint32 outputs = deviceState.outputCount;
    if (position < 0 || quint32(position) >= inputs + expand + outputs)
        return;
    const quint32 index = quint32(position);
    quint32 source = 0;
    if (index < inputs)
        source = index;
    else if (expand != 0 && index == inputs)
        source = deviceState.expandInputCard.inputNumber;
    else {
        const quint32 output = index - inputs - expand;
        if (output >= DeviceLimits::kPorts)
            return;
        source = routeTable[output];
    }
    // The choice stays in the list box; the device's answer stores it.
    cmdSetPreviewSource(index);
    emit SGL_UpdateEmit();
    cmdSwitch(source, deviceState.expandInputCard.feedOutputPort);
    emit SGL_UpdateEmit();
}

void Ui_Preview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        shiftHeld_ = true;
    QWidget::keyPressEvent(event);
}

void Ui_Preview::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        shiftHeld_ = false;
    QWidget::keyReleaseEvent(event);
}

bool Ui_Preview::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Ctrl+click is a multiple choice in the list and Ctrl+wheel a zoom,
    // not the choice of the editor: a mouse press or a wheel turn anywhere
    // between Ctrl's press and release spoils it.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::Wheel)
        ctrlAlone_ = false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == list_ && type == QEvent::KeyPress
        && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Return on a row does what a double click does.
        if (QListWidgetItem *item = list_->currentItem()) {
            if (item->data(Qt::UserRole).toString() != selectedIp())
                onitemclick(item);
            playvideo(item);
        }
        return true;
    }
    // A key event passes every widget from the focused one up to the
    // window; it is counted once, where it was sent first.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget != QApplication::focusWidget() || (widget != this && !isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    if (key->isAutoRepeat())
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::KeyPress) {
        // Ctrl+A and the like are shortcuts, not the choice of the editor.
        ctrlAlone_ = key->key() == Qt::Key_Control && (key->modifiers() & ~Qt::ControlModifier) == 0;
    } else if (key->key() == Qt::Key_Control) {
        if (ctrlAlone_)
            setBannerToggle(!bannerToggle_);
        ctrlAlone_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

void Ui_Preview::setBannerToggle(bool on)
{
    bannerToggle_ = on;
    osdButton_->setText(on ? SpushButton_OSD_Banner : SpushButton_OSD);
}
