/*
 * Keeps one box's numbered records in step between a database table, an in-memory list, a table on
 * screen and an entry form. setTarget chooses the box, then reloadList reads its records and
 * fillTable shows them, attaching a copy of each record to its row. A click hands that copy to the
 * derived editor's form loader, and Add and Update both go through storeFromForm, which checks,
 * saves, then reads and shows everything again. The derived editor has to build the frame, the
 * fields and the form buttons before any of this runs, because the methods use those widgets
 * without testing for null.
 */
#include "decoder/ui/RecordEditor.h"

#include "core/UiTexts.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/OSDInfo.h"
#include "decoder/protocol/OSDMarkInfo.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/EditorForm.h"
#include "decoder/ui/InfoBox.h"

#include <QColor>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// Stores the path and builds nothing: the pure virtual hooks cannot be reached from a base
// constructor. The derived editor builds the widgets, in the order buildFrame, field makers and
// makeFormButtons, connectRecordButtons, and calls setTarget only after that.
template <class Record, class Table>
RecordEditor<Record, Table>::RecordEditor(const QString &dbPath, QWidget *parent) : QFrame(parent), dbPath_(dbPath)
{
}

// Has to run before the make... methods, since it creates fieldGroup_, the parent they give their
// widgets, and before fillTable, which needs table_ and carrierColumn_.
template <class Record, class Table>
QGroupBox *RecordEditor<Record, Table>::buildFrame(const QString &listTitle, const QStringList &headers,
                                                   int carrierColumn, const char *thirdName,
                                                   const QString &thirdText, const QString &fieldsTitle)
{
    const EditorFrame frame = buildEditorFrame(this);
    closeButton_ = frame.close;
    carrierColumn_ = carrierColumn;
    listGroup_ = named(new QGroupBox(listTitle, this), "groupBox_2");
    auto *listLayout = new QVBoxLayout(listGroup_);
    table_ = named(new QTableWidget(0, headers.size(), listGroup_), "osdTable");
    table_->setHorizontalHeaderLabels(headers);
    setupEditorTable(table_);
    listLayout->addWidget(table_);
    auto *listButtons = new QHBoxLayout;
    delBtn_ = named(new QPushButton(QStringLiteral("删除"), listGroup_), "delBtn");
    delBtn_->setFixedSize(100, 32);
    applyBtn_ = named(new QPushButton(QStringLiteral("应用"), listGroup_), "applyBtn");
    applyBtn_->setMinimumSize(100, 28);
    thirdBtn_ = named(new QPushButton(thirdText, listGroup_), thirdName);
    thirdBtn_->setMinimumSize(100, 28);
    listButtons->addWidget(delBtn_);
    listButtons->addWidget(applyBtn_);
    listButtons->addWidget(thirdBtn_);
    listLayout->addLayout(listButtons);
    frame.groups->addWidget(listGroup_, 1);
    fieldGroup_ = named(new QGroupBox(fieldsTitle, this), "groupBox");
    frame.groups->addWidget(fieldGroup_, 2);
    return fieldGroup_;
}

template <class Record, class Table>
void RecordEditor<Record, Table>::makeIdField(const EditorGrid &form, const QString &text)
{
    idLabel_ = form.label(QStringLiteral("编号"), "label_10");
    idEdit_ = form.edit(text, "idLineEdit");
}

template <class Record, class Table>
void RecordEditor<Record, Table>::makeContentField(const EditorGrid &form, const QString &labelText)
{
    contentLabel_ = form.label(labelText, "label_5");
    contentLabel_->setMinimumWidth(140);
    textEdit_ = named(new QTextEdit(fieldGroup_), "textEdit");
    // Pasted formatted text arrives as plain text, so no markup gets into the content.
    textEdit_->setAcceptRichText(false);
}

template <class Record, class Table>
void RecordEditor<Record, Table>::makeAlignmentFields(const EditorGrid &form)
{
    hAlignLabel_ = form.label(QStringLiteral("水平对齐"), "label_3");
    comboBox_3_ = named(new QComboBox(fieldGroup_), "comboBox_3");
    vAlignLabel_ = form.label(QStringLiteral("垂直对齐"), "label_4");
    comboBox_4_ = named(new QComboBox(fieldGroup_), "comboBox_4");
    addAlignmentItems(comboBox_3_, comboBox_4_);
}

template <class Record, class Table>
void RecordEditor<Record, Table>::makeSizeFields(const EditorGrid &form, const QString &width, const QString &height)
{
    wLabel_ = form.label(QStringLiteral("宽"), "widthLabel");
    wEdit_ = form.edit(width, "wEdit");
    hLabel_ = form.label(QStringLiteral("高"), "heightLabel");
    hEdit_ = form.edit(height, "hEdit");
}

template <class Record, class Table>
void RecordEditor<Record, Table>::makePositionFields(const EditorGrid &form)
{
    xLabel_ = form.label(QStringLiteral("X坐标"), "label_6");
    xEdit_ = form.edit(QStringLiteral("0"), "xEdit");
    // The validator restrains typing only; setText, as used by sharedFieldsToForm, can still put
    // in a value it would refuse.
    xEdit_->setValidator(wholeNumberValidator(xEdit_));
    yLabel_ = form.label(QStringLiteral("Y坐标"), "label_7");
    yEdit_ = form.edit(QStringLiteral("0"), "yEdit");
    yEdit_->setValidator(wholeNumberValidator(yEdit_));
}

template <class Record, class Table>
void RecordEditor<Record, Table>::makeFontFields(const EditorGrid &form)
{
    fontLabel_ = form.label(QStringLiteral("字体选择"), "label_8");
    m_fontSelBox_ = named(new QComboBox(fieldGroup_), "m_fontSelBox");
    // The item data, not the name or the position, is what a record stores: choosing 楷体 saves
    // font_id 1, and loading a record with 1 selects it again. Changing these numbers would change
    // the font of records already stored.
    m_fontSelBox_->addItem(QStringLiteral("Arail"), 0);
    m_fontSelBox_->addItem(QStringLiteral("楷体"), 1);
    m_fontSelBox_->addItem(QStringLiteral("行楷"), 2);
    fontSizeLabel_ = form.label(QStringLiteral("字体大小(px)"), "label_12");
    fontEdit_ = form.edit(QStringLiteral("48"), "fontEdit");
}

template <class Record, class Table>
void RecordEditor<Record, Table>::makeColourFields(const EditorGrid &form, const QString &text,
                                                   const QString &background)
{
    colourLabel_ = form.label(QStringLiteral("字体颜色"), "label_13");
    pushButton_2_ = named(new QPushButton(fieldGroup_), "pushButton_2");
    // The button's text is the colour value itself, which sharedFieldsFromForm reads back when
    // saving. A translated caption here would end up in the database.
    setColourButton(pushButton_2_, text);
    bgColourLabel_ = form.label(QStringLiteral("背景色"), "label_14");
    pushButton_3_ = named(new QPushButton(fieldGroup_), "pushButton_3");
    setColourButton(pushButton_3_, background);
    checkBox_ = named(new QCheckBox(QStringLiteral("透明"), fieldGroup_), "checkBox");
}

template <class Record, class Table>
QHBoxLayout *RecordEditor<Record, Table>::makeFormButtons()
{
    // The layout is returned without a parent, so the caller has to insert it into one of its own;
    // the two buttons already belong to fieldGroup_.
    auto *buttons = new QHBoxLayout;
    addBtn_ = named(new QPushButton(QStringLiteral("添加"), fieldGroup_), "addBtn");
    updateBtn_ = named(new QPushButton(QStringLiteral("更新"), fieldGroup_), "updateBtn");
    buttons->addStretch(1);
    buttons->addWidget(addBtn_);
    buttons->addWidget(updateBtn_);
    return buttons;
}

// Leaves out the box address and the target value, which come from setTarget and not from a
// record. Once the number is in idEdit_, onCellItemClicked treats this record as the one being
// edited.
template <class Record, class Table>
void RecordEditor<Record, Table>::sharedFieldsToForm(const Record &r)
{
    idEdit_->setText(QString::number(r.id));
    xEdit_->setText(QString::number(r.x));
    yEdit_->setText(QString::number(r.y));
    wEdit_->setText(QString::number(r.width));
    hEdit_->setText(QString::number(r.height));
    fontEdit_->setText(QString::number(r.font_size));
    setComboByData(m_fontSelBox_, r.font_id);
    setComboByData(comboBox_3_, r.h_align);
    setComboByData(comboBox_4_, r.v_align);
    setColourButton(pushButton_2_, QString::fromUtf8(r.color));
    setColourButton(pushButton_3_, QString::fromUtf8(r.bg_color));
    // Any value but 0 ticks the box, and saving writes 1, so a stored opacity of 5 becomes 1 after
    // an Update.
    checkBox_->setChecked(r.opacity != 0);
}

// Fills only what both kinds of record share; the text in textEdit_ is left to the derived
// recordFromForm. The target and the address come from the last setTarget, so a record is saved
// for the box now shown, whatever box the loaded one named.
template <class Record, class Table>
void RecordEditor<Record, Table>::sharedFieldsFromForm(Record &r) const
{
    r.id = formNumber(idEdit_->text());
    r.targetValue = targetValue_;
    r.x = formNumber(xEdit_->text());
    r.y = formNumber(yEdit_->text());
    r.width = formNumber(wEdit_->text());
    r.height = formNumber(hEdit_->text());
    r.font_size = formNumber(fontEdit_->text());
    r.font_id = m_fontSelBox_->currentData().toInt();
    r.opacity = checkBox_->isChecked() ? 1 : 0;
    r.h_align = comboBox_3_->currentData().toInt();
    r.v_align = comboBox_4_->currentData().toInt();
    // The size passed is that of the record's own field, so it follows the record type if the
    // field is resized.
    boundedCopy(r.color, sizeof r.color, pushButton_2_->text().toUtf8());
    boundedCopy(r.bg_color, sizeof r.bg_color, pushButton_3_->text().toUtf8());
    boundedCopy(r.ip, sizeof r.ip, ip_.toUtf8());
}

template <class Record, class Table>
void RecordEditor<Record, Table>::setCloseButtonHidden(bool hidden)
{
    closeButton_->setHidden(hidden);
}

template <class Record, class Table>
void RecordEditor<Record, Table>::setTarget(int targetValue, const QString &ip)
{
    // Both values are stored before the reload, because reloadList queries by ip_.
    targetValue_ = targetValue;
    ip_ = ip;
    reloadList();
    fillTable();
}

template <class Record, class Table>
void RecordEditor<Record, Table>::reloadList()
{
    // Emptied first so that records of the previous box cannot stay in the list beside the new
    // ones.
    list_.clear();
    Table(dbPath_).getList(ip_, list_);
}

// Rebuilds every row from list_, so reloadList has to come first when the database has changed.
// Emptying the table also drops the current row, and Delete then finds no record until a row is
// current again.
template <class Record, class Table>
void RecordEditor<Record, Table>::fillTable()
{
    table_->clearContents();
    table_->setRowCount(0);
    for (const Record &r : qAsConst(list_)) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        fillRowCells(row, r);
        // insertRow creates no items, so the carrier exists only if fillRowCells has put an item
        // in that column. A row without it can be neither loaded nor deleted.
        if (QTableWidgetItem *carrier = table_->item(row, carrierColumn_))
            carrier->setData(Qt::UserRole, QVariant::fromValue(r));
        table_->setRowHeight(row, 30);
    }
    // Replaces the typed number after every refill, also after an Update. If suggestedId returned
    // a listed number, a click on that row would count as already being edited and would not load
    // it.
    idEdit_->setText(QString::number(suggestedId()));
}

// The order decides which message appears: a full list is reported first, even if the field is
// empty, and emptiness is tested before the text is turned into a number.
template <class Record, class Table>
int RecordEditor<Record, Table>::checkIdInput() const
{
    // With 9999 rows one more record may be added; with 10000 the answer is 5.
    if (table_->rowCount() >= kMaxRows)
        return 5;
    if (idEdit_->text().trimmed().isEmpty())
        return 3;
    // Negative numbers get the same duplicate check: an Add must never
    // silently replace a stored record.
    const int v = formNumber(idEdit_->text());
    for (const Record &r : list_)
        if (r.id == v)
            return 1;
    return 0;
}

template <class Record, class Table>
void RecordEditor<Record, Table>::showIdCheckMessage(int code)
{
    switch (code) {
    case 1:
        showInfoBox(M_Tip, M_Tip_Snnumber);
        break;
    case 3:
        showInfoBox(M_Tip, M_Tip_Snnull);
        break;
    case 5:
        showInfoBox(M_Tip, M_Tip_Over);
        break;
    default:
        break;
    }
}

// Runs the checks, builds the record, lets the derived editor judge it, then saves. Both modes end
// in the same save call, so the number check is all that separates Add from Update here. It looks
// at list_ as last read, not at the database.
template <class Record, class Table>
bool RecordEditor<Record, Table>::storeFromForm(bool mustExist)
{
    if (mustExist) {
        const int v = formNumber(idEdit_->text());
        bool exists = false;
        for (const Record &r : list_)
            exists = exists || r.id == v;
        const bool full = table_->rowCount() >= kMaxRows;
        // An empty field, an unlisted number and a full list that refuses updates share one
        // message. With 10000 rows and a listed number 42, Update goes on if fullListTakesUpdates_
        // is true and stops here if it is false.
        if (idEdit_->text().trimmed().isEmpty() || !exists || (full && !fullListTakesUpdates_)) {
            showInfoBox(M_Tip, M_Tip_Noexist);
            return false;
        }
    } else if (const int code = checkIdInput()) {
        showIdCheckMessage(code);
        return false;
    }
    const Record record = recordFromForm();
    // No message here, because acceptable has already shown its own.
    if (!acceptable(record))
        return false;
    const int rc = Table(dbPath_).save(record);
    if (rc != 0) {
        // The form keeps what was typed: the operator can try again once
        // the database is back, instead of losing the record unseen.
        qWarning() << metaObject()->className() << "record" << record.id << "not stored:" << rc;
        showInfoBox(M_Tip, M_Tip_RowNotStored);
        return false;
    }
    // The list is read back instead of patched, so the rows show what the database holds.
    reloadList();
    fillTable();
    return true;
}

// Leaves out untouched when it returns false, which happens with no current row (row -1), no
// carrier item or a carrier without a record of this type.
template <class Record, class Table>
bool RecordEditor<Record, Table>::currentRecord(Record &out) const
{
    const int row = table_->currentRow();
    const QTableWidgetItem *carrier = row >= 0 ? table_->item(row, carrierColumn_) : nullptr;
    if (!carrier || !carrier->data(Qt::UserRole).template canConvert<Record>())
        return false;
    out = carrier->data(Qt::UserRole).template value<Record>();
    return true;
}

template <class Record, class Table>
void RecordEditor<Record, Table>::onDelete()
{
    // A copy of the row's record, needed because fillTable destroys the items while the number and
    // the hook still use it. The number typed in the form plays no part.
    Record record{};
    if (!currentRecord(record))
        return;
    const int rc = Table(dbPath_).remove(record.id, ip_);
    if (rc != 0)
        qWarning() << metaObject()->className() << "record" << record.id << "not removed:" << rc;
    // The list is read before the removed hook and the table is refilled after it, so the hook
    // sees the new list_ but still the old rows, and suggestedId runs last.
    reloadList();
    removed(record);
    fillTable();
}

template <class Record, class Table>
void RecordEditor<Record, Table>::onCellItemClicked(QTableWidgetItem *item)
{
    if (!item || item->row() < 0)
        return;
    // Any cell of the row will do for the click, as the record is looked up in the carrier column.
    const QTableWidgetItem *carrier = table_->item(item->row(), carrierColumn_);
    if (!carrier || !carrier->data(Qt::UserRole).template canConvert<Record>())
        return;
    const Record r = carrier->data(Qt::UserRole).template value<Record>();
    // With 7 in the field, a click on row 7 changes nothing and a click on row 8 loads it.
    // Clearing the field first makes row 7 load again, dropping the edits.
    if (!idEdit_->text().trimmed().isEmpty() && formNumber(idEdit_->text()) == r.id)
        return; // the record being edited: keep the edits in progress
    loadRecordIntoForm(r);
}

template <class Record, class Table>
void RecordEditor<Record, Table>::setColourButton(QPushButton *button, const QString &text, const QString &style)
{
    // The picker's own form for a colour with alpha, and nothing looser: the
    // text goes into a style sheet.
    static const QRegularExpression rgba(QStringLiteral("^rgba\\(\\d{1,3}, \\d{1,3}, \\d{1,3}, \\d{1,3}\\)$"));
    // The text is shown and saved even when it cannot be painted; only paint decides the look.
    const QString &paint = style.isEmpty() ? text : style;
    button->setText(text);
    // "#ff0000" passes as a Qt colour name. "rgba(0, 0, 0, 128)" is no such name and passes
    // through the pattern, which insists on the space after each comma.
    if (QColor::isValidColor(paint) || rgba.match(paint).hasMatch())
        button->setStyleSheet(QStringLiteral("QPushButton{background-color:") + paint + QStringLiteral(";}"));
}

// Call it once, after all these widgets exist: a second call would connect everything twice and
// run each Add two times. The Apply, third and close buttons are not wired here and are left to
// the derived editor.
template <class Record, class Table>
void RecordEditor<Record, Table>::connectRecordButtons()
{
    connect(table_, &QTableWidget::itemClicked, this, &RecordEditor::onCellItemClicked);
    connect(delBtn_, &QPushButton::clicked, this, &RecordEditor::onDelete);
    connect(addBtn_, &QPushButton::clicked, this, &RecordEditor::onAdd);
    connect(updateBtn_, &QPushButton::clicked, this, &RecordEditor::onUpdate);
    connect(pushButton_2_, &QPushButton::clicked, this, &RecordEditor::onColorBtnClicked);
    connect(pushButton_3_, &QPushButton::clicked, this, &RecordEditor::onColorBtnClicked1);
}

namespace {

// A modal frameless pop-up without parent, starting at the button's colour.
void runColourDialog(const QPushButton *button, const QString &title, QObject *receiver,
                     const std::function<void(const QColor &)> &chosen)
{
    QColorDialog dialog(QColor(button->text()));
    // Set before exec, since changing the flags of a visible window hides it.
    dialog.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    dialog.setWindowTitle(title);
    // The signal comes only when a colour is accepted, so cancelling leaves the button alone. The
    // dialog lives on the stack and exec blocks, so the connection ends with this call.
    QObject::connect(&dialog, &QColorDialog::colorSelected, receiver, chosen);
    dialog.exec();
}

} // namespace

template <class Record, class Table>
void RecordEditor<Record, Table>::onColorBtnClicked()
{
    // The choice goes to the derived editor through a virtual call and nothing is stored here. To
    // be saved, the colour has to become the button's text.
    runColourDialog(pushButton_2_, S_TextColourTitle, this, [this](const QColor &c) { onColorSelected(c); });
}

template <class Record, class Table>
void RecordEditor<Record, Table>::onColorBtnClicked1()
{
    runColourDialog(pushButton_3_, S_BackgroundColourTitle, this,
                    [this](const QColor &c) { onColorSelected1(c); });
}

// The member definitions live in this source file, so each record and table pair needs its own
// instantiation here; an editor over another pair would fail to link without one.
template class RecordEditor<OSDInfo, SQLiteDB::MatrixOutputOsdTable>;
template class RecordEditor<OSDMarkInfo, SQLiteDB::MatrixOutputOsdMarkTable>;
