#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Small pieces every absolutely laid-out form shares: widgets with their
// object names (tests and style sheets find them by it), labels, list boxes
// and the bounded log view.

// Gives a widget made elsewhere its object name and hands it back.
template <class Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A child widget of parent with its object name.
template <class Widget>
Widget *makeNamed(QWidget *parent, const char *name)
{
    return named(new Widget(parent), name);
}

// A label that shows its text as plain text: names and values come from
// devices, files and the operator, never as markup. Without a name the label
// stays unnamed.
QLabel *makeLabel(QWidget *parent, const char *name = nullptr,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// A push button with its caption and object name.
QPushButton *makeButton(QWidget *parent, const QString &text, const char *name);

// A combo box with a plain list view, so the style sheet reaches its pop-up.
QComboBox *makeListBox(QWidget *parent, const char *name);

// "1".."count": the entries of a port list.
QStringList portNumbers(quint32 count);
// Gives a list new entries (a new device's ports). The pick stays on its row
// when the new list has it, else the first entry; a list that holds these
// entries already is left alone. Returns whether the entries changed.
bool setEntriesKeepingPick(QComboBox *box, const QStringList &entries);

// Shows a name in a display-only field as far as it fits, cut with an
// ellipsis; a cut name is the field's tool tip in whole.
void showElided(QLineEdit *field, const QString &name);

// A read-only plain-text log that keeps only its last maxLines lines, so a
// flood of lines costs neither memory nor scrolling time.
QPlainTextEdit *makeLogView(QWidget *parent, const char *name, int maxLines);

// Puts text at the end of a log (or any plain-text box) as it is and scrolls
// to it.
void appendToLog(QPlainTextEdit *log, const QString &text);
