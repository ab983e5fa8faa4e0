/*
 * Edits the stored subtitles and puts the selected one on a box. Applying runs in stages: the
 * record is rendered to a bitmap, uploaded in a thread, given a pause that grows with the file,
 * and then followed by JSON messages that place and show it. The bitmap path, the applied record
 * and the count of pending uploads carry the state from one stage to the next. A busy dialog
 * covers the wait, and its watchdog abandons the uploads and the pause. The hide button and the
 * speed slider skip these stages and send their message directly.
 */
#include "decoder/ui/WallOsdWidget.h"

#include "core/FileSave.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"
#include "decoder/net/FileTcpThread.h"
#include "decoder/net/OsdJsonSender.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/FileHead.h"
#include "decoder/protocol/OsdMessages.h"
#include "decoder/render/CreatTextBmp.h"
#include "decoder/render/SubtitleFonts.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/EditorForm.h"
#include "decoder/ui/InfoBox.h"
#include "decoder/ui/ProgressDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// The negative margin lets the handle stick out of the groove: 7 is half the difference between
// the 24 pixel handle and the 10 pixel groove. Changing either size also affects the minimum
// height set in buildForm.
const char *const kSliderStyle =
    "QSlider::groove:horizontal{height:10px;background:#c8c8c8;border-radius:5px;}"
    "QSlider::sub-page:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #2f7bea,stop:1 #5fa0ff);"
    "border-radius:5px;}"
    "QSlider::handle:horizontal{width:24px;height:24px;margin:-7px 0;background:#ffffff;"
    "border:2px solid #2f7bea;border-radius:12px;}";

// Horizontally 1 is left and 4 is right, vertically 16 is top and 64 is bottom; other values
// centre. A record with 4 and 16 is drawn at the top right.
Qt::Alignment alignmentOf(const OSDInfo &r)
{
    Qt::Alignment a = r.h_align == 1 ? Qt::AlignLeft : r.h_align == 4 ? Qt::AlignRight : Qt::AlignHCenter;
    a |= r.v_align == 16 ? Qt::AlignTop : r.v_align == 64 ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

QString tipTitle()
{
    return M_Tip;
}

// An upload that failed is no reason to tell the box to show a picture it
// may not have: the operator hears of it instead.
QString uploadFailedText(const QString &ip, bool unconfirmed = false)
{
    return uploadFailureText(M_Tip_SubtitleUploadFailed, ip, unconfirmed);
}

} // namespace

WallOsdWidget::WallOsdWidget(const QString &dbPath, QWidget *parent) : RecordEditor(dbPath, parent)
{
    appliedOsd_ = emptyOsdInfo();
    // The form comes before the connections because it creates the widgets they use. It also sets
    // the slider's first value while nothing listens, so no speed message goes out.
    buildForm();

    // The busy dialog has no parent, so the destructor has to delete it.
    progress_ = new ProgressDialog;
    connect(progress_, &ProgressDialog::signalWatchdog, this, &WallOsdWidget::onBusyWatchdog);
    applyTimer_.setSingleShot(true);

    connectRecordButtons();
    connect(speedSlider_, &QSlider::valueChanged, this, &WallOsdWidget::onSpeedChanged);
    connect(closeButton_, &QToolButton::clicked, this, &WallOsdWidget::signalExit);
    connect(applyBtn_, &QPushButton::clicked, this, &WallOsdWidget::onApply);
    connect(showBtn_, &QPushButton::clicked, this, &WallOsdWidget::onShow);
    connect(thirdBtn_, &QPushButton::clicked, this, &WallOsdWidget::onHide);
    connect(clearBtn_, &QPushButton::clicked, this, &WallOsdWidget::onClear);
    connect(&applyTimer_, &QTimer::timeout, this, &WallOsdWidget::onTimerOut);
}

// The timer and the uploads are ended first, so that neither can continue an apply while the
// widget is being torn down.
WallOsdWidget::~WallOsdWidget()
{
    applyTimer_.stop();
    abandonUploads();
    progress_->stopAnimation();
    progress_->close();
    delete progress_;
}

void WallOsdWidget::buildForm()
{
    resize(1268, 704);
    // The list: the number cell carries the subtitle.
    QGroupBox *fields = buildFrame(QStringLiteral("字幕列表"), {QStringLiteral("编号"), QStringLiteral("内容")}, 0,
                                   "hideBtn", QStringLiteral("隐藏"), QStringLiteral("字幕信息"));
    table_->setColumnWidth(0, 50);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const EditorGrid form(fields);
    QGridLayout *grid = form.layout();
    makeIdField(form, QStringLiteral("0"));
    form.wide(0, idLabel_, idEdit_);
    makeContentField(form, QStringLiteral("OSD文字"));
    form.wide(1, contentLabel_, textEdit_);
    makeAlignmentFields(form);
    form.pair(2, hAlignLabel_, comboBox_3_, vAlignLabel_, comboBox_4_);
    makeSizeFields(form, QStringLiteral("1920"), QStringLiteral("200"));
    form.pair(3, wLabel_, wEdit_, hLabel_, hEdit_);
    makePositionFields(form);
    form.pair(4, xLabel_, xEdit_, yLabel_, yEdit_);
    makeFontFields(form);
    checkBox_2_ = named(new QCheckBox(QStringLiteral("加粗"), fields), "checkBox_2");
    form.pairAndCheck(5, fontLabel_, m_fontSelBox_, fontSizeLabel_, fontEdit_, checkBox_2_);
    makeColourFields(form, QStringLiteral("#FFFFFF"), QStringLiteral("#0000FF"));
    form.pairAndCheck(6, colourLabel_, pushButton_2_, bgColourLabel_, pushButton_3_, checkBox_);

    label_2_ = form.label(QStringLiteral("运动方向"), "label_2");
    directionComboBox_ = named(new QComboBox(fields), "directionComboBox");
    // The order matters: the index is stored as the record's direction, 0 for right to left and 1
    // for left to right, and the language switch renames the entries by index.
    directionComboBox_->addItem(QStringLiteral("从右到左"));
    directionComboBox_->addItem(QStringLiteral("从左到右"));
    speedSlider_ = named(new QSlider(Qt::Horizontal, fields), "speedSlider");
    // QSlider clamps to this range, so a stored speed of 15 would be shown as 10.
    speedSlider_->setRange(0, 10);
    speedSlider_->setValue(0);
    speedSlider_->setStyleSheet(QString::fromLatin1(kSliderStyle));
    speedSlider_->setMinimumHeight(28); // room for the handle, which overhangs the groove
    speedLabel_ = form.label(QStringLiteral("移动速度 (0)"), "speedLabel");
    // The form's grid has eight columns, 0 to 7: the direction box spans columns 1 and 2, the
    // slider 4 to 7, and the button row below all eight.
    grid->addWidget(label_2_, 7, 0);
    grid->addWidget(directionComboBox_, 7, 1, 1, 2);
    grid->addWidget(speedLabel_, 7, 3);
    grid->addWidget(speedSlider_, 7, 4, 1, 4);

    QHBoxLayout *formButtons = makeFormButtons();
    clearBtn_ = named(new QPushButton(QStringLiteral("清除"), fields), "clearBtn");
    showBtn_ = named(new QPushButton(QStringLiteral("显示"), fields), "showBtn");
    clearBtn_->hide();
    showBtn_->hide();
    formButtons->addWidget(clearBtn_);
    formButtons->addWidget(showBtn_);
    grid->addLayout(formButtons, 8, 0, 1, 8);
}

void WallOsdWidget::applyLanguageTexts()
{
    listGroup_->setTitle(Ui_Z_Groupout);
    table_->setHorizontalHeaderLabels({Table_Id, Table_Content});
    delBtn_->setText(Ui_Z_Del);
    applyBtn_->setText(Ui_Z_Apply);
    thirdBtn_->setText(Ui_Z_Clear);
    fieldGroup_->setTitle(Ui_Z_Groupin);
    idLabel_->setText(Ui_Z_Id);
    contentLabel_->setText(Ui_Z_Content);
    hAlignLabel_->setText(Ui_Z_Hali);
    vAlignLabel_->setText(Ui_Z_Vali);
    wLabel_->setText(Ui_Z_W);
    hLabel_->setText(Ui_Z_H);
    xLabel_->setText(Ui_Z_X);
    yLabel_->setText(Ui_Z_Y);
    fontLabel_->setText(Ui_Z_Font);
    fontSizeLabel_->setText(Ui_Z_Fontsize);
    checkBox_2_->setText(Ui_Z_Checkboxbold);
    colourLabel_->setText(Ui_Z_Color);
    bgColourLabel_->setText(Ui_Z_Bcolor);
    checkBox_->setText(Ui_Z_Checkboxtran);
    label_2_->setText(Ui_Z_Direction);
    speedLabel_->setText(Ui_Z_Speed);
    addBtn_->setText(Ui_Z_Add);
    updateBtn_->setText(Ui_Z_Ref);
    setAlignmentTexts(comboBox_3_, comboBox_4_);
    // Renaming the entries in place keeps the current selection, which clearing and refilling the
    // box would lose.
    directionComboBox_->setItemText(0, Combox_Z_Direction_RL);
    directionComboBox_->setItemText(1, Combox_Z_Direction_LR);
}

// The first argument is ignored; the other two go to the inherited setTarget.
void WallOsdWidget::setSubtitleTarget(int, int targetValue, const QString &ip)
{
    setTarget(targetValue, ip);
}

// The table takes over the new items and deletes those they replace, so a row can be filled again
// without cleaning up first.
void WallOsdWidget::fillRowCells(int row, const OSDInfo &r)
{
    table_->setItem(row, 0, new QTableWidgetItem(QString::number(r.id)));
    // Text from the database is shown as it is, never interpreted.
    table_->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(r.content)));
}

// Gaps are not reused: numbers 0, 3 and 5 give 6. An empty list gives 0, negative numbers are
// passed over, and INT_MAX is returned as it is because adding one would overflow.
int WallOsdWidget::suggestedId() const
{
    // One past the highest number in use.
    int next = 0;
    for (const OSDInfo &r : list_)
        if (r.id >= 0 && r.id >= next)
            next = r.id == INT_MAX ? r.id : r.id + 1;
    return next;
}

OSDInfo WallOsdWidget::recordFromForm() const
{
    // Starting from an empty record gives the fields that the form does not cover a defined value.
    OSDInfo r = emptyOsdInfo();
    sharedFieldsFromForm(r);
    r.direction = directionComboBox_->currentIndex();
    r.speed = speedSlider_->value();
    // The limit counts bytes and not characters; a common Chinese character takes three bytes in
    // UTF-8.
    boundedCopy(r.content, sizeof r.content, textEdit_->toPlainText().toUtf8());
    r.bold = checkBox_2_->isChecked() ? 1 : 0;
    return r;
}

void WallOsdWidget::loadRecordIntoForm(const OSDInfo &r)
{
    sharedFieldsToForm(r);
    textEdit_->setPlainText(QString::fromUtf8(r.content));
    // A direction other than 1 is shown as right to left.
    directionComboBox_->setCurrentIndex(r.direction == 1 ? 1 : 0);
    checkBox_2_->setChecked(r.bold != 0);
    // Loading a row must not send a speed change to the box.
    disconnect(speedSlider_, &QSlider::valueChanged, this, &WallOsdWidget::onSpeedChanged);
    speedSlider_->setValue(r.speed);
    // The connection was removed above, so exactly one exists again; a second one would send each
    // speed step twice.
    connect(speedSlider_, &QSlider::valueChanged, this, &WallOsdWidget::onSpeedChanged);
}

// Sets the text colour button; onColorSelected1 does the same for the background colour button.
void WallOsdWidget::onColorSelected(const QColor &colour)
{
    setColourButton(pushButton_2_, colorToHex(colour, false));
}

void WallOsdWidget::onColorSelected1(const QColor &colour)
{
    setColourButton(pushButton_3_, colorToHex(colour, false));
}

// ---- Apply and box messages ----

int WallOsdWidget::checkOSDInfoValid(OSDInfo &info)
{
    // In 64 bits, so that no position plus size can wrap around into range.
    const qint64 x = info.x, y = info.y, w = info.width, h = info.height;
    // Touching the edge is allowed: a subtitle whose x plus width equals kCanvasWidth still fits.
    const bool fits = w > 0 && h > 0 && w <= kCanvasWidth && h <= kCanvasHeight && x + w <= kCanvasWidth
                      && y + h <= kCanvasHeight;
    // Zero means that it fits. For a refusal the operator is told here, so the caller just stops.
    if (fits)
        return 0;
    showInfoBox(tipTitle(), M_Tip_Toolong);
    return 1;
}

// Gives the wait in milliseconds between the end of the upload and the messages that show the
// picture.
int WallOsdWidget::pauseForBitmapBytes(qint64 bytes)
{
    // The bound itself is not included: 5242880 bytes wait 1000 ms, one byte more waits 2000 ms.
    struct Step { qint64 above; int pauseMs; };
    static constexpr Step kSteps[] = {
        {31457280, 8000}, // 30 MiB
        {20971520, 5000}, // 20 MiB
        {10485760, 3000}, // 10 MiB
        {5242880, 2000},  // 5 MiB
    };
    // The first match wins, so the steps must stay sorted from the largest down; the other way
    // round, a 40 MiB file would stop at the 2000 ms step.
    for (const Step &s : kSteps)
        if (bytes > s.above)
            return s.pauseMs;
    return 1000;
}

// Subtitle 3 for target 2 becomes wall_osd_3_2.bmp, so applying the same subtitle again reuses one
// file while others keep their own.
QString WallOsdWidget::bitmapFileName(const OSDInfo &info)
{
    return QStringLiteral("wall_osd_%1_%2.bmp").arg(info.id).arg(info.targetValue);
}

void WallOsdWidget::onApply()
{
    if (table_->currentRow() < 0) {
        showInfoBox(tipTitle(), M_Tip_Selectsubtitle);
        return;
    }
    // The subtitle as stored, not the form's current values.
    OSDInfo record = emptyOsdInfo();
    if (!currentRecord(record)) {
        showInfoBox(tipTitle(), M_Tip_Nosubtitle);
        return;
    }
    if (checkOSDInfoValid(record) != 0)
        return;
    renderSubtitle(record);
}

// Takes the apply from the record to the started upload. A failure on the way shows a message and
// leaves appliedOsd_ as it was.
void WallOsdWidget::renderSubtitle(const OSDInfo &record)
{
    CreatTextBmp renderer;
    // The colours are stored as text such as #FFFFFF and converted here. A refusal by the renderer
    // comes with its own wording.
    if (!renderer.render(record.width, record.height, subtitleFontFile(record.font_id), record.font_size,
                         QString::fromUtf8(record.content), QColor(QString::fromUtf8(record.color)),
                         QColor(QString::fromUtf8(record.bg_color)), record.opacity != 0, alignmentOf(record),
                         record.bold != 0)) {
        showInfoBox(M_Tip, renderer.refusal());
        return;
    }

    // Only a real folder of the program takes the bitmap: through a link,
    // the write (and the removal of a stale picture) would land elsewhere,
    // and a file of the same name there would go up to the box.
    QString why;
    const QString folder = makeOwnFolder(QStringLiteral("/Preview/bmp"), &why);
    if (folder.isEmpty()) {
        reportStatusWarning(why);
        showInfoBox(tipTitle(), M_Tip_Nofilepath);
        return;
    }
    // Kept as a member because sendFinish and showBusy later derive the pause and the watchdog
    // time from the size of this file.
    bitmapPath_ = folder + QLatin1Char('/') + bitmapFileName(record);
    renderer.save(bitmapPath_);

    if (startUploads(QStringList{ip_}, bitmapPath_)) {
        // A copy is kept for onTimerOut, so what is sent after the upload matches the rendered
        // bitmap even if the stored record changes meanwhile.
        appliedOsd_ = record;
        if (pendingUploads_ > 0)
            showBusy(true);
    }
}

// Starts one thread per target. False means that nothing was started, so the caller must not wait
// for a result.
bool WallOsdWidget::startUploads(const QStringList &targets, const QString &path)
{
    if (targets.isEmpty())
        return false;
    if (!QFileInfo(path).isFile()) {
        showInfoBox(tipTitle(), M_Tip_Nofilepath);
        return false;
    }
    pendingUploads_ = targets.size();
    uploadFailed_ = false;
    uploadUnconfirmed_ = false;
    for (const QString &target : targets) {
        auto *thread = new FileTcpThread;
        // The queued connection makes sendFinish run later from the event loop, after this
        // function has set up its counters and list.
        connect(thread, &FileTcpThread::finish, this, &WallOsdWidget::sendFinish, Qt::QueuedConnection);
        // The local name varies with the subtitle, but the name handed over with the job is the
        // same each time.
        thread->addJob({kFileTypeSubtitleBitmap, path, QByteArrayLiteral("osd.bmp")});
        thread->setFinishWhenEmpty(1);
        thread->startUpload(target, kUploadPort);
        uploadThreads_.append(thread);
    }
    return true;
}

// Counts the uploads down and acts on the last one: with two targets the first result takes the
// count from 2 to 1 and returns, the second brings it to 0 and goes on.
void WallOsdWidget::sendFinish(bool success, UploadEnd end)
{
    auto *thread = qobject_cast<FileTcpThread *>(sender());
    if (!thread || !uploadThreads_.contains(thread))
        return; // a thread given up already: its word no longer counts
    // Only a thread's first signal is its file's outcome.
    disconnect(thread, &FileTcpThread::finish, this, &WallOsdWidget::sendFinish);
    uploadThreads_.removeAll(thread);
    thread->stop();
    thread->deleteLater();
    --pendingUploads_;
    if (!success) {
        uploadFailed_ = true;
        // With several failures the last one decides whether the message speaks of an unconfirmed
        // upload.
        uploadUnconfirmed_ = end == UploadEnd::Unconfirmed;
    }
    if (pendingUploads_ > 0)
        return;
    // One failed upload is enough to stop the apply: the pause is not started and no message is
    // sent to show the picture.
    if (uploadFailed_) {
        showBusy(false);
        showInfoBox(tipTitle(), uploadFailedText(ip_, uploadUnconfirmed_));
        return;
    }
    applyTimer_.start(pauseForBitmapBytes(QFileInfo(bitmapPath_).size()));
}

// The last stage of an apply. It uses the record saved when the upload began, not the row selected
// now.
void WallOsdWidget::onTimerOut()
{
    applyTimer_.stop();
    sendOsdInfo(QStringList{ip_}, appliedOsd_);
    showBusy(false);
}

void WallOsdWidget::sendOsdInfo(const QStringList &targets, const OSDInfo &record)
{
    // Direction, speed and position are sent before status 1, the same status that onShow sends.
    for (const QString &target : targets)
        sendOsdJson(osdmsg::setOsdInfo(record.direction, record.speed, record.x, record.y), target);
    sendOsdStatus(1);
}

void WallOsdWidget::sendOsdStatus(int status)
{
    // Without a valid address the message is dropped silently, for example when no box has been
    // chosen yet; the step and clear messages follow the same rule.
    if (isValidIPv4(ip_))
        sendOsdJson(osdmsg::setOsdStatus(status), ip_);
}

void WallOsdWidget::sendOsdStep(int step)
{
    if (isValidIPv4(ip_))
        sendOsdJson(osdmsg::setOsdStep(step), ip_);
}

void WallOsdWidget::sendClearOsd()
{
    if (isValidIPv4(ip_))
        sendOsdJson(osdmsg::clearOsd(), ip_);
}

void WallOsdWidget::onShow()
{
    sendOsdStatus(1);
}

// Sends the clear message, just as onClear does, and not a status of 0.
void WallOsdWidget::onHide()
{
    sendClearOsd();
}

void WallOsdWidget::onClear()
{
    sendClearOsd();
}

void WallOsdWidget::onSpeedChanged(int value)
{
    speedLabel_->setText(Ui_Z_Speed + QStringLiteral(" (") + QString::number(value)
                         + QStringLiteral(")"));
    // A slider reports while it is dragged unless tracking is turned off, so one drag can send
    // several steps.
    sendOsdStep(value);
}

void WallOsdWidget::showBusy(bool on)
{
    if (!on) {
        progress_->stopAnimation();
        progress_->reject();
        progress_->hide();
        return;
    }
    // The watchdog allows for a slow box: the upload at 256 KiB/s at worst,
    // plus the pause, plus a margin.
    const qint64 bytes = QFileInfo(bitmapPath_).size();
    // At 256 KiB/s a millisecond carries about 262 bytes, so dividing by 256 gives slightly more
    // time than needed. A file of 2560000 bytes gets 20000 + 10000 + 1000 = 31000 ms. The cap of
    // 30 minutes also keeps the result within an int.
    progress_->setWatchdogMs(int(qMin<qint64>(20000 + bytes / 256 + pauseForBitmapBytes(bytes), 30 * 60 * 1000)));
    const QPoint centre = mapToGlobal(rect().center());
    progress_->setGeometry(centre.x() - 50, centre.y() - 50, 100, 100);
    progress_->startAnimation();
    progress_->open();
}

void WallOsdWidget::abandonUploads()
{
    // The list is copied and emptied before the threads are stopped, so a finish signal already in
    // the queue no longer finds its thread and sendFinish ignores it.
    const QList<FileTcpThread *> threads = uploadThreads_;
    uploadThreads_.clear();
    pendingUploads_ = 0;
    for (FileTcpThread *t : threads) {
        disconnect(t, &FileTcpThread::finish, this, &WallOsdWidget::sendFinish);
        t->stop();
        t->deleteLater();
    }
}

void WallOsdWidget::onBusyWatchdog()
{
    // The apply took far longer than any box needs: give it up and say so,
    // and send nothing to the box.
    applyTimer_.stop();
    // Read before abandonUploads empties the list. If the watchdog fires during the pause instead,
    // the upload has already succeeded and no upload failure is reported.
    const bool uploading = !uploadThreads_.isEmpty();
    abandonUploads();
    if (uploading)
        showInfoBox(tipTitle(), uploadFailedText(ip_));
}
