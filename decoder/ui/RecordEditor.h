#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class EditorGrid;
class QCheckBox;
class QColor;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QToolButton;

// What the subtitle and banner editors share, over their record type and
// database table: the box's numbered records in a list, the number field
// and its checks, Add and Update (one save path), Delete, a click that loads
// a row into the form, and the colour buttons. Each row of the list carries
// its own copy of its record (Qt::UserRole of the carrier cell): Apply,
// Delete and a click take the record from there, never from the cell texts.
// Each editor adds its fields, its own cells and what it tells the box.
//
// Table is a table accessor of decoder/storage (getList, save, remove);
// the two editors' kinds are instantiated in RecordEditor.cpp.
template <class Record, class Table>
class RecordEditor : public QFrame
{
public:
    // Most records one box keeps.
    static constexpr int kMaxRows = 10000;

    QString ip() const { return ip_; }
    const QList<Record> &records() const { return list_; }
    void setCloseButtonHidden(bool hidden);

    // 0 new number, 1 number in the list, 3 field empty, 5 list full.
    int checkIdInput() const;
    // The message for a code of checkIdInput (none for 0).
    static void showIdCheckMessage(int code);

    // Add (a new number) and Update (a number in the list) of the form's
    // record; Delete of the current row's record.
    void onAdd() { storeFromForm(false); }
    void onUpdate() { storeFromForm(true); }
    void onDelete();
    // Loads the clicked row's record into the form, unless the form already
    // holds that number: the edits in progress are kept.
    void onCellItemClicked(QTableWidgetItem *item);
    // The colour dialogs of the text and background buttons; each colour
    // they report goes to onColorSelected and onColorSelected1.
    void onColorBtnClicked();
    void onColorBtnClicked1();
    virtual void onColorSelected(const QColor &colour) = 0;
    virtual void onColorSelected1(const QColor &colour) = 0;

protected:
    RecordEditor(const QString &dbPath, QWidget *parent);

    // The editor's own part.
    virtual Record recordFromForm() const = 0;
    virtual void loadRecordIntoForm(const Record &record) = 0;
    // The cells of a row besides the carrier.
    virtual void fillRowCells(int row, const Record &record) = 0;
    // What the number field offers once the list is shown again.
    virtual int suggestedId() const = 0;
    // Whether a record from the form may be stored; false after a message.
    virtual bool acceptable(const Record &) const { return true; }
    // After a record was removed from the database, before the list is
    // shown again.
    virtual void removed(const Record &) {}

    // The frame: the close button at the top, the list group (its table
    // "osdTable" with the given headers, and the buttons "delBtn",
    // "applyBtn" and a third one) and, beside it, the field group "groupBox",
    // returned with its grid. carrierColumn is the column whose cell carries
    // the record.
    QGroupBox *buildFrame(const QString &listTitle, const QStringList &headers, int carrierColumn,
                          const char *thirdName, const QString &thirdText, const QString &fieldsTitle);

    // The fields both kinds of record have, each call making a few of them
    // in the field group (in the editor's own order, which is the order of
    // the tab key); the editor places them in its grid.
    void makeIdField(const EditorGrid &form, const QString &text);
    void makeContentField(const EditorGrid &form, const QString &labelText);
    void makeAlignmentFields(const EditorGrid &form);
    void makeSizeFields(const EditorGrid &form, const QString &width, const QString &height);
    void makePositionFields(const EditorGrid &form);
    void makeFontFields(const EditorGrid &form);
    void makeColourFields(const EditorGrid &form, const QString &text, const QString &background);
    // Add and Update in a row of their own, after a stretch; the editor may
    // add more buttons to it.
    QHBoxLayout *makeFormButtons();
    // Wires the list and the record buttons to the operations above.
    void connectRecordButtons();

    // The shared fields to and from a record (number, position, size, font,
    // alignment, colours, transparency; the box address and the target).
    void sharedFieldsToForm(const Record &r);
    void sharedFieldsFromForm(Record &r) const;

    // The box whose records are edited: its list read and shown.
    void setTarget(int targetValue, const QString &ip);
    void reloadList();
    void fillTable();
    // The one save path of Add (mustExist false) and Update. False, with the
    // form kept, after a message.
    bool storeFromForm(bool mustExist);
    // The current row's record, as stored.
    bool currentRecord(Record &out) const;

    // A colour button shows the colour's text; style (the text itself when
    // empty), when it is a colour, paints the button (anything else read
    // from the database leaves the look as it was).
    static void setColourButton(QPushButton *button, const QString &text, const QString &style = QString());

    QString dbPath_;
    int targetValue_ = 0;
    QString ip_;
    QList<Record> list_;

    QToolButton *closeButton_ = nullptr;
    QGroupBox *listGroup_ = nullptr;
    QTableWidget *table_ = nullptr;
    QPushButton *delBtn_ = nullptr;
    QPushButton *applyBtn_ = nullptr;
    QPushButton *thirdBtn_ = nullptr;
    int carrierColumn_ = 0;

    // The field group and its shared fields (object names in quotes).
    QGroupBox *fieldGroup_ = nullptr;
    QLabel *idLabel_ = nullptr;          // "label_10"
    QLineEdit *idEdit_ = nullptr;        // "idLineEdit"
    QLabel *contentLabel_ = nullptr;     // "label_5"
    QTextEdit *textEdit_ = nullptr;      // "textEdit"
    QLabel *hAlignLabel_ = nullptr;      // "label_3"
    QComboBox *comboBox_3_ = nullptr;    // horizontal alignment
    QLabel *vAlignLabel_ = nullptr;      // "label_4"
    QComboBox *comboBox_4_ = nullptr;    // vertical alignment
    QLabel *wLabel_ = nullptr;           // "widthLabel"
    QLineEdit *wEdit_ = nullptr;
    QLabel *hLabel_ = nullptr;           // "heightLabel"
    QLineEdit *hEdit_ = nullptr;
    QLabel *xLabel_ = nullptr;           // "label_6"
    QLineEdit *xEdit_ = nullptr;
    QLabel *yLabel_ = nullptr;           // "label_7"
    QLineEdit *yEdit_ = nullptr;
    QLabel *fontLabel_ = nullptr;        // "label_8"
    QComboBox *m_fontSelBox_ = nullptr;  // the font number as item data
    QLabel *fontSizeLabel_ = nullptr;    // "label_12"
    QLineEdit *fontEdit_ = nullptr;
    QLabel *colourLabel_ = nullptr;      // "label_13"
    QPushButton *pushButton_2_ = nullptr; // text colour
    QLabel *bgColourLabel_ = nullptr;    // "label_14"
    QPushButton *pushButton_3_ = nullptr; // background colour
    QCheckBox *checkBox_ = nullptr;      // transparent background
    QPushButton *addBtn_ = nullptr;
    QPushButton *updateBtn_ = nullptr;
    // Whether Update of a listed number still works when the list is full
    // (the subtitle editor's rule; the banner editor refuses it).
    bool fullListTakesUpdates_ = true;
};
