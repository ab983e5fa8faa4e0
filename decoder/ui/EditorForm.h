#pragma once

#include <QString>

#include "core/ui/WidgetKit.h"

class QColor;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QValidator;
class QObject;
class QWidget;

// Pieces the subtitle and banner editors' forms share (named widgets come
// from the widget kit).

// Decimal number of a text field; text that is no number counts as 0.
int formNumber(const QString &text);

// "#rrggbb" in lower case; with withAlpha "#aarrggbb".
QString colorToHex(const QColor &colour, bool withAlpha);

// Selects the first entry whose user data equals value, else entry 0.
void setComboByData(QComboBox *combo, int value);

// The editors' list: whole rows, one at a time, not editable, 16-pixel text
// in 30-pixel rows, the last column taking the rest.
void setupEditorTable(QTableWidget *table);

// The alignment choices with the box's codes as item data (1 left, 2 centre,
// 4 right; 16 top, 32 centre, 64 bottom), centre selected.
void addAlignmentItems(QComboBox *horizontal, QComboBox *vertical);

// The alignment choices' texts in the current language.
void setAlignmentTexts(QComboBox *horizontal, QComboBox *vertical);

// Accepts whole numbers without leading zeros ("0", "12").
QValidator *wholeNumberValidator(QObject *parent);

// The editor's frame: a top row holding the close button at the right,
// and under it the row the editor's groups go into.
struct EditorFrame
{
    QToolButton *close = nullptr;
    QHBoxLayout *groups = nullptr;
};
EditorFrame buildEditorFrame(QFrame *editor);

// The editor's field group: a grid of eight columns, a labelled field
// either across the row or in one half of it.
class EditorGrid
{
public:
    explicit EditorGrid(QWidget *group);
    QLabel *label(const QString &text, const char *name) const;
    QLineEdit *edit(const QString &text, const char *name) const;
    // One labelled field across the whole row.
    void wide(int row, QWidget *label, QWidget *field) const;
    // Two labelled fields, each taking half the row.
    void pair(int row, QWidget *labelA, QWidget *fieldA, QWidget *labelB, QWidget *fieldB) const;
    // Two narrower labelled fields and a check box.
    void pairAndCheck(int row, QWidget *labelA, QWidget *fieldA, QWidget *labelB, QWidget *fieldB,
                      QWidget *check) const;
    QGridLayout *layout() const { return grid_; }

private:
    QWidget *group_;
    QGridLayout *grid_;
};
