#include "decoder/ui/EditorForm.h"

#include <QComboBox>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QTableWidget>

int formNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

void setupEditorTable(QTableWidget *table)
{
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setStyleSheet(QStringLiteral("QTableWidget {font-size: 16px;}"));
    table->verticalHeader()->setDefaultSectionSize(30);
}

void addAlignmentItems(QComboBox *horizontal, QComboBox *vertical)
{
    horizontal->addItem(QStringLiteral("左对齐"), 1);
    horizontal->addItem(QStringLiteral("水平居中对齐"), 2);
    horizontal->addItem(QStringLiteral("右对齐"), 4);
    horizontal->setCurrentIndex(1);
    vertical->addItem(QStringLiteral("上对齐"), 16);
    vertical->addItem(QStringLiteral("垂直居中对齐"), 32);
    vertical->addItem(QStringLiteral("下对齐"), 64);
    vertical->setCurrentIndex(1);
}

QValidator *wholeNumberValidator(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)$")), parent);
}
