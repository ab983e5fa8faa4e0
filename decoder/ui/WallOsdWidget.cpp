#include "decoder/ui/WallOsdWidget.h"

#include "core/AppPaths.h"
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

const char *const kSliderStyle =
    "QSlider::groove:horizontal{height:10px;background:#c8c8c8;border-radius:5px;}"
    "QSlider::sub-page:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #2f7bea,stop:1 #5fa0ff);"
    "border-radius:5px;}"
    "QSlider::handle:horizontal{width:24px;height:24px;margin:-7px 0;background:#ffffff;"
    "border:2px solid #2f7bea;border-radius:12px;}";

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

WallOsdWidget::WallOsdWidget(const QString &dbPath, QWidget *parent) : QFrame(parent), dbPath_(dbPath)
{
    appliedOsd_ = emptyOsdInfo();
    buildForm();

    progress_ = new ProgressDialog;
    connect(progress_, &ProgressDialog::signalWatchdog, this, &WallOsdWidget::onBusyWatchdog);
    applyTimer_.setSingleShot(true);

    connect(osdTable_, &QTableWidget::itemClicked, this, &WallOsdWidget::onCellItemClicked);
    connect(pushButton_2_, &QPushButton::clicked, this, &WallOsdWidget::onColorBtnClicked);
    connect(pushButton_3_, &QPushButton::clicked, this, &WallOsdWidget::onColorBtnClicked1);
    connect(speedSlider_, &QSlider::valueChanged, this, &WallOsdWidget::onSpeedChanged);
    connect(newSFrameExBtn_, &QToolButton::clicked, this, &WallOsdWidget::signalExit);
    connect(delBtn_, &QPushButton::clicked, this, &WallOsdWidget::onDelete);
    connect(applyBtn_, &QPushButton::clicked, this, &WallOsdWidget::onApply);
    connect(showBtn_, &QPushButton::clicked, this, &WallOsdWidget::onShow);
    connect(hideBtn_, &QPushButton::clicked, this, &WallOsdWidget::onHide);
    connect(addBtn_, &QPushButton::clicked, this, &WallOsdWidget::onAdd);
    connect(updateBtn_, &QPushButton::clicked, this, &WallOsdWidget::onUpdate);
    connect(clearBtn_, &QPushButton::clicked, this, &WallOsdWidget::onClear);
    connect(&applyTimer_, &QTimer::timeout, this, &WallOsdWidget::onTimerOut);
}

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
    const EditorFrame frame = buildEditorFrame(this);
    newSFrameExBtn_ = frame.close;
    QHBoxLayout *groups = frame.groups;

    // The list.
    groupBox_2_ = named(new QGroupBox(QStringLiteral("字幕列表"), this), "groupBox_2");
    auto *listLayout = new QVBoxLayout(groupBox_2_);
    osdTable_ = named(new QTableWidget(0, 2, groupBox_2_), "osdTable");
    osdTable_->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("内容")});
    osdTable_->setColumnWidth(0, 50);
    setupEditorTable(osdTable_);
    osdTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listLayout->addWidget(osdTable_);
    auto *listButtons = new QHBoxLayout;
    delBtn_ = named(new QPushButton(QStringLiteral("删除"), groupBox_2_), "delBtn");
    delBtn_->setFixedSize(100, 32);
    applyBtn_ = named(new QPushButton(QStringLiteral("应用"), groupBox_2_), "applyBtn");
    applyBtn_->setMinimumSize(100, 28);
    hideBtn_ = named(new QPushButton(QStringLiteral("隐藏"), groupBox_2_), "hideBtn");
    hideBtn_->setMinimumSize(100, 28);
    listButtons->addWidget(delBtn_);
    listButtons->addWidget(applyBtn_);
    listButtons->addWidget(hideBtn_);
    listLayout->addLayout(listButtons);
    groups->addWidget(groupBox_2_, 1);

    // The fields.
    groupBox_ = named(new QGroupBox(QStringLiteral("字幕信息"), this), "groupBox");
    const EditorGrid form(groupBox_);
    QGridLayout *grid = form.layout();
    auto label = [&form](const QString &text, const char *name) { return form.label(text, name); };
    auto edit = [&form](const QString &text, const char *name) { return form.edit(text, name); };
    auto pair = [&form](int row, QWidget *labelA, QWidget *fieldA, QWidget *labelB, QWidget *fieldB) {
        form.pair(row, labelA, fieldA, labelB, fieldB);
    };
    auto pairAndCheck = [&form](int row, QWidget *labelA, QWidget *fieldA, QWidget *labelB, QWidget *fieldB,
                                QWidget *check) { form.pairAndCheck(row, labelA, fieldA, labelB, fieldB, check); };

    label_10_ = label(QStringLiteral("编号"), "label_10");
    idLineEdit_ = edit(QStringLiteral("0"), "idLineEdit");
    form.wide(0, label_10_, idLineEdit_);

    label_5_ = label(QStringLiteral("OSD文字"), "label_5");
    label_5_->setMinimumWidth(140);
    textEdit_ = named(new QTextEdit(groupBox_), "textEdit");
    textEdit_->setAcceptRichText(false);
    form.wide(1, label_5_, textEdit_);

    label_3_ = label(QStringLiteral("水平对齐"), "label_3");
    comboBox_3_ = named(new QComboBox(groupBox_), "comboBox_3");
    label_4_ = label(QStringLiteral("垂直对齐"), "label_4");
    comboBox_4_ = named(new QComboBox(groupBox_), "comboBox_4");
    addAlignmentItems(comboBox_3_, comboBox_4_);
    pair(2, label_3_, comboBox_3_, label_4_, comboBox_4_);

    widthLabel_ = label(QStringLiteral("宽"), "widthLabel");
    wEdit_ = edit(QStringLiteral("1920"), "wEdit");
    heightLabel_ = label(QStringLiteral("高"), "heightLabel");
    hEdit_ = edit(QStringLiteral("200"), "hEdit");
    pair(3, widthLabel_, wEdit_, heightLabel_, hEdit_);

    label_6_ = label(QStringLiteral("X坐标"), "label_6");
    xEdit_ = edit(QStringLiteral("0"), "xEdit");
    xEdit_->setValidator(wholeNumberValidator(xEdit_));
    label_7_ = label(QStringLiteral("Y坐标"), "label_7");
    yEdit_ = edit(QStringLiteral("0"), "yEdit");
    yEdit_->setValidator(wholeNumberValidator(yEdit_));
    pair(4, label_6_, xEdit_, label_7_, yEdit_);

    label_8_ = label(QStringLiteral("字体选择"), "label_8");
    m_fontSelBox_ = named(new QComboBox(groupBox_), "m_fontSelBox");
    m_fontSelBox_->addItem(QStringLiteral("Arail"), 0);
    m_fontSelBox_->addItem(QStringLiteral("楷体"), 1);
    m_fontSelBox_->addItem(QStringLiteral("行楷"), 2);
    label_12_ = label(QStringLiteral("字体大小(px)"), "label_12");
    fontEdit_ = edit(QStringLiteral("48"), "fontEdit");
    checkBox_2_ = named(new QCheckBox(QStringLiteral("加粗"), groupBox_), "checkBox_2");
    pairAndCheck(5, label_8_, m_fontSelBox_, label_12_, fontEdit_, checkBox_2_);

    label_13_ = label(QStringLiteral("字体颜色"), "label_13");
    pushButton_2_ = named(new QPushButton(groupBox_), "pushButton_2");
    setColourButton(pushButton_2_, QStringLiteral("#FFFFFF"));
    label_14_ = label(QStringLiteral("背景色"), "label_14");
    pushButton_3_ = named(new QPushButton(groupBox_), "pushButton_3");
    setColourButton(pushButton_3_, QStringLiteral("#0000FF"));
    checkBox_ = named(new QCheckBox(QStringLiteral("透明"), groupBox_), "checkBox");
    pairAndCheck(6, label_13_, pushButton_2_, label_14_, pushButton_3_, checkBox_);

    label_2_ = label(QStringLiteral("运动方向"), "label_2");
    directionComboBox_ = named(new QComboBox(groupBox_), "directionComboBox");
    directionComboBox_->addItem(QStringLiteral("从右到左"));
    directionComboBox_->addItem(QStringLiteral("从左到右"));
    speedSlider_ = named(new QSlider(Qt::Horizontal, groupBox_), "speedSlider");
    speedSlider_->setRange(0, 10);
    speedSlider_->setValue(0);
    speedSlider_->setStyleSheet(QString::fromLatin1(kSliderStyle));
    speedSlider_->setMinimumHeight(28); // room for the handle, which overhangs the groove
    speedLabel_ = label(QStringLiteral("移动速度 (0)"), "speedLabel");
    grid->addWidget(label_2_, 7, 0);
    grid->addWidget(directionComboBox_, 7, 1, 1, 2);
    grid->addWidget(speedLabel_, 7, 3);
    grid->addWidget(speedSlider_, 7, 4, 1, 4);

    auto *formButtons = new QHBoxLayout;
    addBtn_ = named(new QPushButton(QStringLiteral("添加"), groupBox_), "addBtn");
    updateBtn_ = named(new QPushButton(QStringLiteral("更新"), groupBox_), "updateBtn");
    clearBtn_ = named(new QPushButton(QStringLiteral("清除"), groupBox_), "clearBtn");
    showBtn_ = named(new QPushButton(QStringLiteral("显示"), groupBox_), "showBtn");
    clearBtn_->hide();
    showBtn_->hide();
    formButtons->addStretch(1);
    formButtons->addWidget(addBtn_);
    formButtons->addWidget(updateBtn_);
    formButtons->addWidget(clearBtn_);
    formButtons->addWidget(showBtn_);
    grid->addLayout(formButtons, 8, 0, 1, 8);
    groups->addWidget(groupBox_, 2);
}

void WallOsdWidget::applyLanguageTexts()
{
    groupBox_2_->setTitle(Ui_Z_Groupout);
    osdTable_->setHorizontalHeaderLabels({Table_Id, Table_Content});
    delBtn_->setText(Ui_Z_Del);
    applyBtn_->setText(Ui_Z_Apply);
    hideBtn_->setText(Ui_Z_Clear);
    groupBox_->setTitle(Ui_Z_Groupin);
    label_10_->setText(Ui_Z_Id);
    label_5_->setText(Ui_Z_Content);
    label_3_->setText(Ui_Z_Hali);
    label_4_->setText(Ui_Z_Vali);
    widthLabel_->setText(Ui_Z_W);
    heightLabel_->setText(Ui_Z_H);
    label_6_->setText(Ui_Z_X);
    label_7_->setText(Ui_Z_Y);
    label_8_->setText(Ui_Z_Font);
    label_12_->setText(Ui_Z_Fontsize);
    checkBox_2_->setText(Ui_Z_Checkboxbold);
    label_13_->setText(Ui_Z_Color);
    label_14_->setText(Ui_Z_Bcolor);
    checkBox_->setText(Ui_Z_Checkboxtran);
    label_2_->setText(Ui_Z_Direction);
    speedLabel_->setText(Ui_Z_Speed);
    addBtn_->setText(Ui_Z_Add);
    updateBtn_->setText(Ui_Z_Ref);
    comboBox_3_->setItemText(0, Combox_Ali_L);
    comboBox_3_->setItemText(1, Combox_Ali_C);
    comboBox_3_->setItemText(2, Combox_Ali_R);
    comboBox_4_->setItemText(0, Combox_Ali_T);
    comboBox_4_->setItemText(1, Combox_Ali_C);
    comboBox_4_->setItemText(2, Combox_Ali_B);
    directionComboBox_->setItemText(0, Combox_Z_Direction_RL);
    directionComboBox_->setItemText(1, Combox_Z_Direction_LR);
}

void WallOsdWidget::setSubtitleTarget(int, int targetValue, const QString &ip)
{
    targetValue_ = targetValue;
    ip_ = ip;
    reloadOsdList();
    fillOsdTable();
}

void WallOsdWidget::reloadOsdList()
{
    osdList_.clear();
    SQLiteDB::MatrixOutputOsdTable(dbPath_).getList(ip_, osdList_);
    idLineEdit_->setText(QString::number(osdList_.size()));
}

void WallOsdWidget::fillOsdTable()
{
    osdTable_->clearContents();
    osdTable_->setRowCount(0);
    int next = 0;
    for (const OSDInfo &r : osdList_) {
        const int row = osdTable_->rowCount();
        osdTable_->insertRow(row);
        auto *idItem = new QTableWidgetItem(QString::number(r.id));
        idItem->setData(Qt::UserRole, QVariant::fromValue(r));
        osdTable_->setItem(row, 0, idItem);
        // Text from the database is shown as it is, never interpreted.
        osdTable_->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(r.content)));
        osdTable_->setRowHeight(row, 30);
        if (r.id >= 0 && r.id >= next)
            next = r.id == INT_MAX ? r.id : r.id + 1;
    }
    idLineEdit_->setText(QString::number(next));
}

int WallOsdWidget::checkIdInput() const
{
    if (osdTable_->rowCount() >= kMaxRows)
        return 5;
    if (idLineEdit_->text().trimmed().isEmpty())
        return 3;
    // Negative numbers get the same duplicate check as any other.
    const int v = formNumber(idLineEdit_->text());
    for (const OSDInfo &r : osdList_)
        if (r.id == v)
            return 1;
    return 0;
}

OSDInfo WallOsdWidget::recordFromForm() const
{
    OSDInfo r = emptyOsdInfo();
    r.id = formNumber(idLineEdit_->text());
    r.targetValue = targetValue_;
    r.x = formNumber(xEdit_->text());
    r.y = formNumber(yEdit_->text());
    r.font_size = formNumber(fontEdit_->text());
    r.width = formNumber(wEdit_->text());
    r.height = formNumber(hEdit_->text());
    r.font_id = m_fontSelBox_->currentData().toInt();
    r.opacity = checkBox_->isChecked() ? 1 : 0;
    r.direction = directionComboBox_->currentIndex();
    r.speed = speedSlider_->value();
    r.h_align = comboBox_3_->currentData().toInt();
    r.v_align = comboBox_4_->currentData().toInt();
    boundedCopy(r.content, sizeof r.content, textEdit_->toPlainText().toUtf8());
    boundedCopy(r.color, sizeof r.color, pushButton_2_->text().toUtf8());
    boundedCopy(r.bg_color, sizeof r.bg_color, pushButton_3_->text().toUtf8());
    boundedCopy(r.ip, sizeof r.ip, ip_.toUtf8());
    r.bold = checkBox_2_->isChecked() ? 1 : 0;
    return r;
}

void WallOsdWidget::onAdd()
{
    switch (checkIdInput()) {
    case 1:
        showInfoBox(tipTitle(), M_Tip_Snnumber);
        return;
    case 3:
        showInfoBox(tipTitle(), M_Tip_Snnull);
        return;
    case 5:
        showInfoBox(tipTitle(), M_Tip_Over);
        return;
    default:
        break;
    }
    if (!saveOsdInfo(recordFromForm()))
        return;
    fillOsdTable();
}

void WallOsdWidget::onUpdate()
{
    const bool hasId = !idLineEdit_->text().trimmed().isEmpty();
    const int v = formNumber(idLineEdit_->text());
    bool exists = false;
    for (const OSDInfo &r : osdList_)
        exists = exists || r.id == v;
    if (!hasId || !exists) {
        showInfoBox(tipTitle(), M_Tip_Noexist);
        return;
    }
    if (!saveOsdInfo(recordFromForm()))
        return;
    fillOsdTable();
}

bool WallOsdWidget::saveOsdInfo(const OSDInfo &record)
{
    const int rc = SQLiteDB::MatrixOutputOsdTable(dbPath_).save(record);
    if (rc != 0) {
        // The form keeps what was typed: the operator can try again once
        // the database is back, instead of losing the subtitle unseen.
        qDebug() << "WallOsdWidget: save of subtitle" << record.id << "failed" << rc;
        showInfoBox(tipTitle(), M_Tip_RowNotStored);
        return false;
    }
    osdList_.clear();
    SQLiteDB::MatrixOutputOsdTable(dbPath_).getList(ip_, osdList_);
    return true;
}

void WallOsdWidget::deleteOsdInfo(int id)
{
    const int rc = SQLiteDB::MatrixOutputOsdTable(dbPath_).remove(id, ip_);
    if (rc != 0)
        qDebug() << "WallOsdWidget: removal of subtitle" << id << "failed" << rc;
    osdList_.clear();
    SQLiteDB::MatrixOutputOsdTable(dbPath_).getList(ip_, osdList_);
}

void WallOsdWidget::onDelete()
{
    const int row = osdTable_->currentRow();
    if (row < 0 || !osdTable_->item(row, 0))
        return;
    deleteOsdInfo(formNumber(osdTable_->item(row, 0)->text()));
    fillOsdTable();
}

void WallOsdWidget::onCellItemClicked(QTableWidgetItem *item)
{
    if (!item)
        return;
    const QTableWidgetItem *idItem = osdTable_->item(item->row(), 0);
    if (!idItem || !idItem->data(Qt::UserRole).canConvert<OSDInfo>())
        return;
    const OSDInfo r = idItem->data(Qt::UserRole).value<OSDInfo>();
    if (!idLineEdit_->text().trimmed().isEmpty() && r.id == formNumber(idLineEdit_->text()))
        return; // the row being edited: keep the edits in progress
    loadRecordIntoForm(r);
}

void WallOsdWidget::loadRecordIntoForm(const OSDInfo &r)
{
    idLineEdit_->setText(QString::number(r.id));
    textEdit_->setPlainText(QString::fromUtf8(r.content));
    xEdit_->setText(QString::number(r.x));
    yEdit_->setText(QString::number(r.y));
    wEdit_->setText(QString::number(r.width));
    hEdit_->setText(QString::number(r.height));
    fontEdit_->setText(QString::number(r.font_size));
    setComboByData(m_fontSelBox_, r.font_id);
    setComboByData(comboBox_3_, r.h_align);
    setComboByData(comboBox_4_, r.v_align);
    directionComboBox_->setCurrentIndex(r.direction == 1 ? 1 : 0);
    checkBox_->setChecked(r.opacity != 0);
    checkBox_2_->setChecked(r.bold != 0);
    setColourButton(pushButton_2_, QString::fromUtf8(r.color));
    setColourButton(pushButton_3_, QString::fromUtf8(r.bg_color));
    // Loading a row must not send a speed change to the box.
    disconnect(speedSlider_, &QSlider::valueChanged, this, &WallOsdWidget::onSpeedChanged);
    speedSlider_->setValue(r.speed);
    connect(speedSlider_, &QSlider::valueChanged, this, &WallOsdWidget::onSpeedChanged);
}

void WallOsdWidget::setColourButton(QPushButton *button, const QString &text)
{
    button->setText(text);
    // Only a colour text goes into the style sheet; anything else read from
    // the database leaves the look as it was.
    if (QColor::isValidColor(text) && text.startsWith(QLatin1Char('#')))
        button->setStyleSheet(QStringLiteral("QPushButton{background-color:") + text + QStringLiteral(";}"));
}

void WallOsdWidget::chooseColour(QPushButton *button, const QString &title,
                                 void (WallOsdWidget::*slot)(const QColor &))
{
    QColorDialog dialog(QColor(button->text()), this);
    dialog.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    dialog.setWindowTitle(title);
    connect(&dialog, &QColorDialog::colorSelected, this, slot);
    dialog.exec();
}

void WallOsdWidget::onColorBtnClicked()
{
    chooseColour(pushButton_2_, QStringLiteral("设置字体颜色"), &WallOsdWidget::onColorSelected);
}

void WallOsdWidget::onColorSelected(const QColor &colour)
{
    setColourButton(pushButton_2_, colorToHex(colour, false));
}

void WallOsdWidget::onColorBtnClicked1()
{
    chooseColour(pushButton_3_, QStringLiteral("设置背景颜色"), &WallOsdWidget::onColorSelected1);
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
    const bool fits = w > 0 && h > 0 && w <= kCanvasWidth && h <= kCanvasHeight && x + w <= kCanvasWidth
                      && y + h <= kCanvasHeight;
    if (fits)
        return 0;
    showInfoBox(tipTitle(), M_Tip_Toolong);
    return 1;
}

int WallOsdWidget::pauseForBitmapBytes(qint64 bytes)
{
    struct Step { qint64 above; int pauseMs; };
    static constexpr Step kSteps[] = {
        {31457280, 8000}, // 30 MiB
        {20971520, 5000}, // 20 MiB
        {10485760, 3000}, // 10 MiB
        {5242880, 2000},  // 5 MiB
    };
    for (const Step &s : kSteps)
        if (bytes > s.above)
            return s.pauseMs;
    return 1000;
}

QString WallOsdWidget::bitmapFileName(const OSDInfo &info)
{
    return QStringLiteral("wall_osd_%1_%2.bmp").arg(info.id).arg(info.targetValue);
}

void WallOsdWidget::onApply()
{
    const int row = osdTable_->currentRow();
    if (row < 0) {
        showInfoBox(tipTitle(), M_Tip_Selectsubtitle);
        return;
    }
    const QTableWidgetItem *idItem = osdTable_->item(row, 0);
    if (!idItem || !idItem->data(Qt::UserRole).canConvert<OSDInfo>()) {
        showInfoBox(tipTitle(), M_Tip_Nosubtitle);
        return;
    }
    // The subtitle as stored, not the form's current values.
    OSDInfo record = idItem->data(Qt::UserRole).value<OSDInfo>();
    if (checkOSDInfoValid(record) != 0)
        return;
    renderSubtitle(record);
}

void WallOsdWidget::renderSubtitle(const OSDInfo &record)
{
    CreatTextBmp renderer;
    if (!renderer.render(record.width, record.height, subtitleFontFile(record.font_id), record.font_size,
                         QString::fromUtf8(record.content), QColor(QString::fromUtf8(record.color)),
                         QColor(QString::fromUtf8(record.bg_color)), record.opacity != 0, alignmentOf(record),
                         record.bold != 0)) {
        showInfoBox(QStringLiteral("提示"), renderer.refusal());
        return;
    }

    const QString folder = programPath(QStringLiteral("/Preview/bmp/"));
    if (!generateDirectorys(folder))
        qDebug() << "WallOsdWidget: bitmap folder missing" << folder;
    bitmapPath_ = folder + bitmapFileName(record);
    renderer.save(bitmapPath_);

    if (startUploads(record, QStringList{ip_}, bitmapPath_)) {
        appliedOsd_ = record;
        if (pendingUploads_ > 0)
            showBusy(true);
    }
}

bool WallOsdWidget::startUploads(const OSDInfo &, const QStringList &targets, const QString &path)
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
        connect(thread, &FileTcpThread::finish, this, &WallOsdWidget::sendFinish, Qt::QueuedConnection);
        thread->addJob({kFileTypeSubtitleBitmap, path, QByteArrayLiteral("osd.bmp")});
        thread->setServer(target, kUploadPort);
        thread->setFinishWhenEmpty(1);
        if (!thread->isStarted())
            thread->startUpload(target, kUploadPort);
        thread->setFinishWhenEmpty(1);
        uploadThreads_.append(thread);
    }
    return true;
}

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
        uploadUnconfirmed_ = end == UploadEnd::Unconfirmed;
    }
    if (pendingUploads_ > 0)
        return;
    if (uploadFailed_) {
        showBusy(false);
        showInfoBox(tipTitle(), uploadFailedText(ip_, uploadUnconfirmed_));
        return;
    }
    applyTimer_.start(pauseForBitmapBytes(QFileInfo(bitmapPath_).size()));
}

void WallOsdWidget::onTimerOut()
{
    applyTimer_.stop();
    sendOsdInfo(QStringList{ip_}, appliedOsd_);
    showBusy(false);
}

void WallOsdWidget::sendOsdInfo(const QStringList &targets, const OSDInfo &record)
{
    for (const QString &target : targets)
        sendOsdJson(osdmsg::setOsdInfo(record.direction, record.speed, record.x, record.y), target);
    sendOsdStatus(1);
}

void WallOsdWidget::sendOsdStatus(int status)
{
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
    speedLabel_->setText(QStringLiteral("移动速度") + QStringLiteral(" (") + QString::number(value)
                         + QStringLiteral(")"));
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
    progress_->setWatchdogMs(int(qMin<qint64>(20000 + bytes / 256 + pauseForBitmapBytes(bytes), 30 * 60 * 1000)));
    const QPoint centre = mapToGlobal(rect().center());
    progress_->setGeometry(centre.x() - 50, centre.y() - 50, 100, 100);
    progress_->startAnimation();
    progress_->open();
}

void WallOsdWidget::abandonUploads()
{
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
    const bool uploading = !uploadThreads_.isEmpty();
    abandonUploads();
    if (uploading)
        showInfoBox(tipTitle(), uploadFailedText(ip_));
}
