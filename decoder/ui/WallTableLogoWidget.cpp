/*
 * Moves banners between three forms: the widgets the user edits, the OSDMarkInfo record the
 * inherited editor stores, and the JSON messages sent to the box. recordFromForm and
 * loadRecordIntoForm are mirror images, so a field added to one has to be added to the other or an
 * update loses it. Combo box indices are stored directly as record values, which ties the order of
 * the items to the data. Apply and Delete send one complete record to ip_, while Clear sends a
 * command without a record.
 */
#include "decoder/ui/WallTableLogoWidget.h"

#include "core/UiTexts.h"
#include "decoder/net/OsdJsonSender.h"
#include "decoder/protocol/BannerMessages.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/EditorForm.h"
#include "decoder/ui/InfoBox.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// "UTC +08:00" for 80 tenths of an hour, "UTC -03:30" for -35.
QString zoneText(int tenths)
{
    // A tenth of an hour is six minutes, so -35 becomes 210 minutes, or 03:30. The sign is written
    // separately because the hour part alone would lose it: -5 is "UTC -00:30".
    const int minutes = qAbs(tenths) * 6;
    return QStringLiteral("UTC %1%2:%3")
        .arg(tenths < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

WallTableLogoWidget::WallTableLogoWidget(const QString &dbPath, QWidget *parent) : RecordEditor(dbPath, parent)
{
    setObjectName(QStringLiteral("WallTableLogoWidget"));
    fullListTakesUpdates_ = false;
    // This has to come before the connections, because the buttons, combo boxes and table are
    // still null until the form is built.
    buildForm();
    connectRecordButtons();
    connect(applyBtn_, &QPushButton::clicked, this, &WallTableLogoWidget::onApply);
    connect(thirdBtn_, &QPushButton::clicked, this, &WallTableLogoWidget::onClear);
    // Connected only after the combo box is filled, so the index change from adding its first item
    // does not reach the slot. buildForm sets the initial visibility itself.
    connect(comboBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WallTableLogoWidget::onCurrentIndexChanged);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &WallTableLogoWidget::onTableWidgetHeadClicked);
    connect(closeButton_, &QToolButton::clicked, this, &WallTableLogoWidget::signalExit);
}

void WallTableLogoWidget::buildForm()
{
    resize(1124, 717);
    // The banners of the box: the hidden check cell carries the banner.
    QGroupBox *fields = buildFrame(
        QStringLiteral("输出条幅"),
        {QStringLiteral("全选"), QStringLiteral("编号"), QStringLiteral("类型"), QStringLiteral("内容")}, 0,
        "clearBtn", QStringLiteral("清除"), QStringLiteral("条幅信息"));
    table_->setColumnHidden(0, true);
    table_->setColumnWidth(0, 50);
    table_->setColumnWidth(1, 50);
    table_->setColumnWidth(2, 80);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table_->setFrameShape(QFrame::Box);

    const EditorGrid form(fields);
    QGridLayout *grid = form.layout();
    makeIdField(form, QString());
    form.wide(0, idLabel_, idEdit_);

    typeLabel_ = form.label(QStringLiteral("类型"), "label_type");
    comboBox_ = named(new QComboBox(fields), "comboBox");
    // The item order is part of the stored data: index 0 is saved as action 0 for text, index 1 as
    // action 1 for a date. The direction box below works the same way, with 0 for horizontal and 1
    // for vertical.
    comboBox_->addItem(QStringLiteral("文字"));
    comboBox_->addItem(QStringLiteral("日期"));
    // This blocks only the user. setCurrentIndex still works on a disabled box, so loading a date
    // banner switches the type.
    comboBox_->setEnabled(false);
    directionLabel_ = form.label(QStringLiteral("方向"), "label_direction");
    comboBox_2_ = named(new QComboBox(fields), "comboBox_2");
    comboBox_2_->addItem(QStringLiteral("横向"));
    comboBox_2_->addItem(QStringLiteral("竖向"));
    form.pair(1, typeLabel_, comboBox_, directionLabel_, comboBox_2_);

    utcLabel_ = form.label(QStringLiteral("时区"), "label_utc");
    m_utcComboBox_ = named(new QComboBox(fields), "m_utcComboBox");
    // Half-hour steps from UTC +12:00 down to UTC -11:00. Each item carries its tenths of an hour
    // as data, and that number is what gets stored, not the index.
    for (int tenths = 120; tenths >= -110; tenths -= 5)
        m_utcComboBox_->addItem(zoneText(tenths), tenths);
    // Index 8 is 120 - 8 * 5 = 80 tenths, UTC +08:00. Changing the first value or the step of the
    // loop moves this default.
    m_utcComboBox_->setCurrentIndex(8);
    checkBox_2_ = named(new QCheckBox(QStringLiteral("星期"), fields), "checkBox_2");
    grid->addWidget(utcLabel_, 2, 0);
    grid->addWidget(m_utcComboBox_, 2, 1, 1, 3);
    grid->addWidget(checkBox_2_, 2, 4, 1, 4);
    // The type starts as text, which needs no time zone; onCurrentIndexChanged shows the zone for
    // a date.
    utcLabel_->hide();
    m_utcComboBox_->hide();
    checkBox_2_->hide();

    makeContentField(form, QStringLiteral("文字内容"));
    form.wide(3, contentLabel_, textEdit_);
    makeAlignmentFields(form);
    form.pair(4, hAlignLabel_, comboBox_3_, vAlignLabel_, comboBox_4_);
    makePositionFields(form);
    form.pair(5, xLabel_, xEdit_, yLabel_, yEdit_);
    makeSizeFields(form, QStringLiteral("200"), QStringLiteral("120"));
    form.pair(6, wLabel_, wEdit_, hLabel_, hEdit_);
    makeFontFields(form);
    form.pair(7, fontLabel_, m_fontSelBox_, fontSizeLabel_, fontEdit_);
    // Hidden but still created, because applyLanguageTexts sets the label's text without a null
    // check.
    fontLabel_->hide();
    m_fontSelBox_->hide();
    makeColourFields(form, QStringLiteral("#ffffff"), QStringLiteral("#0000ff"));
    form.pairAndCheck(8, colourLabel_, pushButton_2_, bgColourLabel_, pushButton_3_, checkBox_);
    grid->addLayout(makeFormButtons(), 9, 0, 1, 8);
}

void WallTableLogoWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 250));
    QFrame::paintEvent(event);
}

void WallTableLogoWidget::applyLanguageTexts()
{
    listGroup_->setTitle(Ui_T_Groupout);
    fieldGroup_->setTitle(Ui_T_Groupin);
    table_->setHorizontalHeaderLabels({S_SelectAll, Table_Id, Table_Type, Table_Content});
    delBtn_->setText(Ui_T_Del);
    applyBtn_->setText(Ui_T_Apply);
    thirdBtn_->setText(Ui_T_Clear);
    idLabel_->setText(Ui_T_Id);
    typeLabel_->setText(Ui_T_Type);
    directionLabel_->setText(Ui_T_Direction);
    contentLabel_->setText(Ui_T_Content);
    hAlignLabel_->setText(Ui_T_Hali);
    vAlignLabel_->setText(Ui_T_Vali);
    xLabel_->setText(Ui_T_X);
    yLabel_->setText(Ui_T_Y);
    wLabel_->setText(Ui_T_W);
    hLabel_->setText(Ui_T_H);
    fontLabel_->setText(Ui_T_Font);
    fontSizeLabel_->setText(Ui_T_Fontsize);
    colourLabel_->setText(Ui_T_Color);
    bgColourLabel_->setText(Ui_T_Bcolor);
    checkBox_->setText(Ui_T_Checkbox);
    addBtn_->setText(Ui_T_Add);
    updateBtn_->setText(Ui_T_Ref);
    // Replacing the text in place keeps the items and the current index, so a language change does
    // not alter the banner in the form.
    comboBox_->setItemText(0, Combox_T_Type);
    comboBox_->setItemText(1, Combox_T_Date);
    utcLabel_->setText(Ui_T_TimeZone);
    checkBox_2_->setText(Ui_T_Week);
    // The type cells are rewritten from the flag fillRowCells keeps under Qt::UserRole, since
    // their visible text is in the previous language and cannot tell the type.
    for (int row = 0; row < table_->rowCount(); ++row)
        if (QTableWidgetItem *type = table_->item(row, 2))
            type->setText(type->data(Qt::UserRole).toBool() ? Combox_T_Date : Combox_T_Type);
    if (comboBox_->currentIndex() == 1)
        contentLabel_->setToolTip(M_Tip_DateFormat);
    comboBox_2_->setItemText(0, Combox_T_Direction_H);
    comboBox_2_->setItemText(1, Combox_T_Direction_V);
    setAlignmentTexts(comboBox_3_, comboBox_4_);
}

// The first argument is ignored; the base needs just the target value and the address.
void WallTableLogoWidget::setLabelTarget(int, int targetValue, const QString &ip)
{
    setTarget(targetValue, ip);
}

void WallTableLogoWidget::fillRowCells(int row, const OSDMarkInfo &r)
{
    auto *check = new QTableWidgetItem;
    check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
    check->setCheckState(Qt::Unchecked);
    table_->setItem(row, 0, check);
    auto *id = new QTableWidgetItem(QString::number(r.id));
    id->setFlags(id->flags() & ~Qt::ItemIsEditable);
    table_->setItem(row, 1, id);
    auto *type = new QTableWidgetItem(r.action != 0 ? Combox_T_Date : Combox_T_Type);
    type->setData(Qt::UserRole, r.action != 0);
    table_->setItem(row, 2, type);
    // Text from the database is shown as it is, never interpreted.
    table_->setItem(row, 3, new QTableWidgetItem(QString::fromUtf8(r.content)));
}

int WallTableLogoWidget::checkMarkInfoValid(const OSDMarkInfo &info)
{
    // Direction 0 is horizontal and takes a single line. recordFromForm has already trimmed the
    // text, so a line break at either end does not count, only one inside it.
    if (info.direction == 0 && std::strchr(info.content, '\n')) {
        showInfoBox(M_Tip, M_Tip_Landscape);
        return 1;
    }
    // Text of nothing but blanks also ends up here, as trimming leaves it empty.
    if (info.content[0] == '\0') {
        showInfoBox(M_Tip, M_Tip_Cantempty);
        return 1;
    }
    // In 64 bits, so that no position plus size can wrap around into range.
    const qint64 x = info.x, y = info.y, w = info.width, h = info.height;
    // Touching the edge is allowed: x 3640 with width 200 ends at exactly 3840 and passes, while x
    // 3641 is refused.
    if (w > kOutputWidth || h > kOutputHeight || x + w > kOutputWidth || y + h > kOutputHeight) {
        showInfoBox(M_Tip, M_Tip_Toolongbanner);
        return 1;
    }
    return 0;
}

OSDMarkInfo WallTableLogoWidget::recordFromForm() const
{
    // Starting from the empty record gives a defined value to whatever the form does not set.
    OSDMarkInfo r = emptyOsdMarkInfo();
    sharedFieldsFromForm(r);
    r.action = comboBox_->currentIndex();
    r.direction = comboBox_2_->currentIndex();
    r.week = checkBox_2_->isChecked() ? 1 : 0;
    r.time_offset = m_utcComboBox_->currentData().toInt();
    // The limit is in bytes, not characters: a common Chinese character takes three in UTF-8.
    boundedCopy(r.content, sizeof r.content, textEdit_->toPlainText().trimmed().toUtf8());
    return r;
}

void WallTableLogoWidget::onApply()
{
    OSDMarkInfo banner = emptyOsdMarkInfo();
    // Without a current record nothing is sent.
    if (!currentRecord(banner))
        return;
    // The banner as stored, not the form's unsaved values.
    sendOsdJson(bannermsg::setOsdLabel(1, {banner}), ip_);
}

// Sends the same message as onApply, with 0 in place of 1 to take the banner off the box.
void WallTableLogoWidget::removed(const OSDMarkInfo &banner)
{
    sendOsdJson(bannermsg::setOsdLabel(0, {banner}), ip_);
}

// The database and the table are left alone, so a cleared banner can be applied again.
void WallTableLogoWidget::onClear() { sendOsdJson(bannermsg::clearOsdLabel(), ip_); }

void WallTableLogoWidget::loadRecordIntoForm(const OSDMarkInfo &r)
{
    // The form shows the whole banner, so an Update keeps what is stored.
    sharedFieldsToForm(r);
    textEdit_->setPlainText(QString::fromUtf8(r.content));
    // A stored value outside the list, such as 5, falls back to the first item. Passed on
    // unchecked it would leave the box without a selection, and recordFromForm would then store
    // -1. A change of type here also runs onCurrentIndexChanged, which shows or hides the zone.
    comboBox_->setCurrentIndex(r.action >= 0 && r.action < comboBox_->count() ? r.action : 0);
    comboBox_2_->setCurrentIndex(r.direction >= 0 && r.direction < comboBox_2_->count() ? r.direction : 0);
    // Found by the stored tenths rather than by position, matching what recordFromForm reads back.
    setComboByData(m_utcComboBox_, r.time_offset);
    // The box stays hidden, yet it carries the stored weekday flag through to the next
    // recordFromForm.
    checkBox_2_->setChecked(r.week != 0);
}

void WallTableLogoWidget::onCurrentIndexChanged(int index)
{
    checkBox_2_->hide();
    utcLabel_->setVisible(index != 0);
    m_utcComboBox_->setVisible(index != 0);
    if (comboBox_->currentIndex() == 1)
        contentLabel_->setToolTip(M_Tip_DateFormat);
}

void WallTableLogoWidget::onColorSelected(const QColor &colour)
{
    setColourButton(pushButton_2_, colorToHex(colour, false));
}

void WallTableLogoWidget::onColorSelected1(const QColor &colour)
{
    // The background is also passed with its opacity, which QColor gives as 0 to 255:
    // half-transparent blue becomes "rgba(0, 0, 255, 128)".
    const QString rgba = QStringLiteral("rgba(%1, %2, %3, %4)")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.alpha());
    setColourButton(pushButton_3_, colorToHex(colour, false), rgba);
}

void WallTableLogoWidget::onTableWidgetHeadClicked(int column)
{
    // An empty table leaves selectAll_ as it is, so a click without rows does not use up a turn of
    // the toggle.
    if (column != 0 || table_->rowCount() == 0)
        return;
    // The flag alone decides, not the rows' own check marks: the first call checks every row, the
    // next unchecks them all, even if some were changed in between.
    const bool wasOn = selectAll_;
    selectAll_ = !selectAll_;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (QTableWidgetItem *item = table_->item(row, 0))
            item->setCheckState(wasOn ? Qt::Unchecked : Qt::Checked);
}
