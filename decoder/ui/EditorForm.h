#pragma once

#include <QString>

class QComboBox;
class QTableWidget;
class QValidator;
class QObject;

// Pieces the subtitle and banner editors' forms share.

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Decimal number of a text field; text that is no number counts as 0.
int formNumber(const QString &text);

// The editors' list: whole rows, one at a time, not editable, 16-pixel text
// in 30-pixel rows, the last column taking the rest.
void setupEditorTable(QTableWidget *table);

// The alignment choices with the box's codes as item data (1 left, 2 centre,
// 4 right; 16 top, 32 centre, 64 bottom), centre selected.
void addAlignmentItems(QComboBox *horizontal, QComboBox *vertical);

// Accepts whole numbers without leading zeros ("0", "12").
QValidator *wholeNumberValidator(QObject *parent);
