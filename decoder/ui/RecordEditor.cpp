#include "decoder/ui/RecordEditor.h"

#include "core/UiTexts.h"
#include "decoder/protocol/OSDInfo.h"
#include "decoder/protocol/OSDMarkInfo.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/EditorForm.h"
#include "decoder/ui/InfoBox.h"

#include <QColor>
#include <QColorDialog>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

template <class Record, class Table>
RecordEditor<Record, Table>::RecordEditor(const QString &dbPath, QWidget *parent) : QFrame(parent), dbPath_(dbPath)
{
}

template <class Record, class Table>
QHBoxLayout *RecordEditor<Record, Table>::buildFrame(const QString &listTitle, const QStringList &headers,
                                                     int carrierColumn, const char *thirdName,
                                                     const QString &thirdText)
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
    return frame.groups;
}

template <class Record, class Table>
void RecordEditor<Record, Table>::setCloseButtonHidden(bool hidden)
{
    closeButton_->setHidden(hidden);
}

template <class Record, class Table>
void RecordEditor<Record, Table>::setTarget(int targetValue, const QString &ip)
{
    targetValue_ = targetValue;
    ip_ = ip;
    reloadList();
    fillTable();
}

template <class Record, class Table>
void RecordEditor<Record, Table>::reloadList()
{
    list_.clear();
    Table(dbPath_).getList(ip_, list_);
}

template <class Record, class Table>
void RecordEditor<Record, Table>::fillTable()
{
    table_->clearContents();
    table_->setRowCount(0);
    for (const Record &r : qAsConst(list_)) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        fillRowCells(row, r);
        if (QTableWidgetItem *carrier = table_->item(row, carrierColumn_))
            carrier->setData(Qt::UserRole, QVariant::fromValue(r));
        table_->setRowHeight(row, 30);
    }
    idEdit_->setText(QString::number(suggestedId()));
}

template <class Record, class Table>
int RecordEditor<Record, Table>::checkIdInput() const
{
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

template <class Record, class Table>
bool RecordEditor<Record, Table>::storeFromForm(bool mustExist)
{
    if (mustExist) {
        const int v = formNumber(idEdit_->text());
        bool exists = false;
        for (const Record &r : list_)
            exists = exists || r.id == v;
        const bool full = table_->rowCount() >= kMaxRows;
        if (idEdit_->text().trimmed().isEmpty() || !exists || (full && !fullListTakesUpdates_)) {
            showInfoBox(M_Tip, M_Tip_Noexist);
            return false;
        }
    } else if (const int code = checkIdInput()) {
        showIdCheckMessage(code);
        return false;
    }
    const Record record = recordFromForm();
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
    reloadList();
    fillTable();
    return true;
}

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
    Record record{};
    if (!currentRecord(record))
        return;
    const int rc = Table(dbPath_).remove(record.id, ip_);
    if (rc != 0)
        qWarning() << metaObject()->className() << "record" << record.id << "not removed:" << rc;
    reloadList();
    removed(record);
    fillTable();
}

template <class Record, class Table>
void RecordEditor<Record, Table>::onCellItemClicked(QTableWidgetItem *item)
{
    if (!item || item->row() < 0)
        return;
    const QTableWidgetItem *carrier = table_->item(item->row(), carrierColumn_);
    if (!carrier || !carrier->data(Qt::UserRole).template canConvert<Record>())
        return;
    const Record r = carrier->data(Qt::UserRole).template value<Record>();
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
    const QString &paint = style.isEmpty() ? text : style;
    button->setText(text);
    if (QColor::isValidColor(paint) || rgba.match(paint).hasMatch())
        button->setStyleSheet(QStringLiteral("QPushButton{background-color:") + paint + QStringLiteral(";}"));
}

template <class Record, class Table>
void RecordEditor<Record, Table>::connectRecordButtons(QPushButton *add, QPushButton *update, QPushButton *colour,
                                                       QPushButton *background)
{
    colourBtn_ = colour;
    backgroundBtn_ = background;
    connect(table_, &QTableWidget::itemClicked, this, &RecordEditor::onCellItemClicked);
    connect(delBtn_, &QPushButton::clicked, this, &RecordEditor::onDelete);
    connect(add, &QPushButton::clicked, this, &RecordEditor::onAdd);
    connect(update, &QPushButton::clicked, this, &RecordEditor::onUpdate);
    connect(colour, &QPushButton::clicked, this, &RecordEditor::onColorBtnClicked);
    connect(background, &QPushButton::clicked, this, &RecordEditor::onColorBtnClicked1);
}

namespace {

// A modal frameless pop-up without parent, starting at the button's colour.
void runColourDialog(const QPushButton *button, const QString &title, QObject *receiver,
                     const std::function<void(const QColor &)> &chosen)
{
    QColorDialog dialog(QColor(button->text()));
    dialog.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QColorDialog::colorSelected, receiver, chosen);
    dialog.exec();
}

} // namespace

template <class Record, class Table>
void RecordEditor<Record, Table>::onColorBtnClicked()
{
    runColourDialog(colourBtn_, QStringLiteral("设置字体颜色"), this, [this](const QColor &c) { onColorSelected(c); });
}

template <class Record, class Table>
void RecordEditor<Record, Table>::onColorBtnClicked1()
{
    runColourDialog(backgroundBtn_, QStringLiteral("设置背景颜色"), this,
                    [this](const QColor &c) { onColorSelected1(c); });
}

template class RecordEditor<OSDInfo, SQLiteDB::MatrixOutputOsdTable>;
template class RecordEditor<OSDMarkInfo, SQLiteDB::MatrixOutputOsdMarkTable>;
