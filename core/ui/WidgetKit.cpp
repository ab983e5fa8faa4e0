/*
 * Builds the forms' common widgets and holds the update routines that run on them later. The
 * makers hand back a child of the given parent, which deletes it. The updaters keep no state of
 * their own: each reads what it needs from the widget at the time of the call, so an elided name
 * has to be set again after its field is resized.
 */
#include "core/ui/WidgetKit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>

QLabel *makeLabel(QWidget *parent, const char *name, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &text, const char *name)
{
    return named(new QPushButton(text, parent), name);
}

QComboBox *makeListBox(QWidget *parent, const char *name)
{
    auto *box = makeNamed<QComboBox>(parent, name);
    box->setView(new QListView(box));
    return box;
}

QStringList portNumbers(quint32 count)
{
    QStringList list;
    for (quint32 i = 0; i < count; ++i)
        list << QString::number(i + 1);
    return list;
}

bool setEntriesKeepingPick(QComboBox *box, const QStringList &entries)
{
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown == entries)
        return false;
    // Read before clear(), which resets the current row to -1.
    const int kept = box->currentIndex();
    box->clear();
    box->addItems(entries);
    // With four new entries row 2 stays, while row 5 or no pick (-1) becomes row 0. The box's
    // index signals fire during the refill too, so a listener can see passing values.
    box->setCurrentIndex(kept >= 0 && kept < entries.size() ? kept : (entries.isEmpty() ? -1 : 0));
    return true;
}

void showElided(QLineEdit *field, const QString &name)
{
    // The room the field draws its text in, as its own painting finds it:
    // the style's contents rectangle less the text margins and the two
    // pixels a line edit keeps on either side.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = field->textMargins();
    // A contents width of 100 with no text margins leaves 100 - 4 - 1 = 95 pixels.
    const int room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width()
                     - margins.left() - margins.right() - 2 * 2 - 1;
    const QString shown = field->fontMetrics().elidedText(name, Qt::ElideRight, qMax(0, room));
    field->setText(shown);
    // setText() leaves the cursor at the end, which could scroll the name's start out of view.
    field->setCursorPosition(0);
    field->setToolTip(shown == name ? QString() : name);
}

QPlainTextEdit *makeLogView(QWidget *parent, const char *name, int maxLines)
{
    auto *log = makeNamed<QPlainTextEdit>(parent, name);
    log->setReadOnly(true);
    log->setMaximumBlockCount(maxLines);
    return log;
}

void appendToLog(QPlainTextEdit *log, const QString &text)
{
    // Inserting happens at the cursor and replaces a selection, so both are dropped first.
    log->moveCursor(QTextCursor::End);
    log->insertPlainText(text);
    log->moveCursor(QTextCursor::StartOfLine);
    log->ensureCursorVisible();
}
