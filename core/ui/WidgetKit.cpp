#include "core/ui/WidgetKit.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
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

QPlainTextEdit *makeLogView(QWidget *parent, const char *name, int maxLines)
{
    auto *log = makeNamed<QPlainTextEdit>(parent, name);
    log->setReadOnly(true);
    log->setMaximumBlockCount(maxLines);
    return log;
}

void appendToLog(QPlainTextEdit *log, const QString &text)
{
    log->moveCursor(QTextCursor::End);
    log->insertPlainText(text);
    log->moveCursor(QTextCursor::StartOfLine);
    log->ensureCursorVisible();
}
