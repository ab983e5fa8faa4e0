#include "decoder/ui/EditorForm.h"

#include "core/AppPaths.h"
#include "core/UiTexts.h"
#include "core/ui/Pictures.h"

#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QTableWidget>

int formNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

QString colorToHex(const QColor &colour, bool withAlpha)
{
    auto two = [](int v) { return QStringLiteral("%1").arg(v & 0xff, 2, 16, QLatin1Char('0')); };
    QString text = QStringLiteral("#");
    if (withAlpha)
        text += two(colour.alpha());
    return text + two(colour.red()) + two(colour.green()) + two(colour.blue());
}

void setComboByData(QComboBox *combo, int value)
{
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        if (combo->itemData(i).toInt(&ok) == value && ok) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(0);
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

void setAlignmentTexts(QComboBox *horizontal, QComboBox *vertical)
{
    horizontal->setItemText(0, Combox_Ali_L);
    horizontal->setItemText(1, Combox_Ali_C);
    horizontal->setItemText(2, Combox_Ali_R);
    vertical->setItemText(0, Combox_Ali_T);
    vertical->setItemText(1, Combox_Ali_C);
    vertical->setItemText(2, Combox_Ali_B);
}

QValidator *wholeNumberValidator(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)$")), parent);
}

EditorFrame buildEditorFrame(QFrame *editor)
{
    EditorFrame f;
    auto *outer = new QVBoxLayout(editor);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    f.close = named(new QToolButton(editor), "newSFrameExBtn");
    f.close->setFixedSize(28, 28);
    f.close->setIcon(loadIcon(programPath(QStringLiteral("/TitleBar/Image/Close.png"))));
    f.close->setIconSize(QSize(20, 20));
    top->addWidget(f.close);
    outer->addLayout(top);
    f.groups = new QHBoxLayout;
    outer->addLayout(f.groups, 1);
    return f;
}

EditorGrid::EditorGrid(QWidget *group) : group_(group), grid_(new QGridLayout(group)) {}

QLabel *EditorGrid::label(const QString &text, const char *name) const
{
    return named(new QLabel(text, group_), name);
}

QLineEdit *EditorGrid::edit(const QString &text, const char *name) const
{
    auto *e = named(new QLineEdit(group_), name);
    e->setText(text);
    return e;
}

void EditorGrid::wide(int row, QWidget *label, QWidget *field) const
{
    grid_->addWidget(label, row, 0);
    grid_->addWidget(field, row, 1, 1, 7);
}

void EditorGrid::pair(int row, QWidget *labelA, QWidget *fieldA, QWidget *labelB, QWidget *fieldB) const
{
    grid_->addWidget(labelA, row, 0);
    grid_->addWidget(fieldA, row, 1, 1, 3);
    grid_->addWidget(labelB, row, 4);
    grid_->addWidget(fieldB, row, 5, 1, 3);
}

void EditorGrid::pairAndCheck(int row, QWidget *labelA, QWidget *fieldA, QWidget *labelB, QWidget *fieldB,
                              QWidget *check) const
{
    grid_->addWidget(labelA, row, 0);
    grid_->addWidget(fieldA, row, 1, 1, 2);
    grid_->addWidget(labelB, row, 3);
    grid_->addWidget(fieldB, row, 4, 1, 2);
    grid_->addWidget(check, row, 6, 1, 2);
}
