/*
 * Checks the small factory functions that build log views, labels, buttons and list boxes. Each
 * test creates widgets under a local parent, which owns and deletes them, and then looks them up
 * by object name to show that name and parent were both set. The log test also feeds a view line
 * by line to see that old lines are dropped.
 */
#include <QtTest>

#include "core/ui/WidgetKit.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

class tst_WidgetKit : public QObject
{
    Q_OBJECT
private slots:
    void logKeepsOnlyTheLastLines_data();
    void logKeepsOnlyTheLastLines();
    void labelsShowPlainText();
    void widgetsCarryTheirNames();
};

void tst_WidgetKit::logKeepsOnlyTheLastLines_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("appended");
    QTest::newRow("fewer than the bound") << 5 << 3;
    QTest::newRow("exactly the bound") << 5 << 5;
    // After 500 lines only 497 to 500 and the empty last block are left, which makes five.
    QTest::newRow("far beyond the bound") << 5 << 500;
}

void tst_WidgetKit::logKeepsOnlyTheLastLines()
{
    QFETCH(int, maxLines);
    QFETCH(int, appended);
    QWidget parent;
    QPlainTextEdit *log = makeLogView(&parent, "textEdit_Log", maxLines);
    QVERIFY(log->isReadOnly());
    for (int i = 1; i <= appended; ++i)
        appendToLog(log, QStringLiteral("line %1\n").arg(i));
    // Every line ends with a line break, so the last block is the empty one
    // the next line goes into.
    const QStringList kept = log->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(kept.size(), qMin(appended + 1, maxLines));
    QCOMPARE(kept.last(), QString());
    // The newest line sits just before the empty block, so trimming has to take from the top.
    QCOMPARE(kept.at(kept.size() - 2), QStringLiteral("line %1").arg(appended));
}

void tst_WidgetKit::labelsShowPlainText()
{
    QWidget parent;
    QLabel *label = makeLabel(&parent, "label_Name", Qt::AlignCenter);
    label->setText(QStringLiteral("<b>Input 1</b>"));
    // As plain text the tags in the string are shown literally instead of making the text bold.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(parent.findChild<QLabel *>(QStringLiteral("label_Name")), label);
    QCOMPARE(makeLabel(&parent)->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

void tst_WidgetKit::widgetsCarryTheirNames()
{
    QWidget parent;
    QPushButton *button = makeButton(&parent, QStringLiteral("Read"), "pushButton_Read");
    QCOMPARE(button->text(), QStringLiteral("Read"));
    QComboBox *box = makeListBox(&parent, "comboBox_Port");
    QVERIFY(qobject_cast<QListView *>(box->view()));
    QCOMPARE(parent.findChild<QPushButton *>(QStringLiteral("pushButton_Read")), button);
    QCOMPARE(parent.findChild<QComboBox *>(QStringLiteral("comboBox_Port")), box);
    // The helper hands back the pointer it was given with its type kept, so a widget can be
    // created and named in one expression.
    QLabel *made = named(new QLabel(&parent), "label_Made");
    QCOMPARE(parent.findChild<QLabel *>(QStringLiteral("label_Made")), made);
}

QTEST_MAIN(tst_WidgetKit)
#include "tst_widget_kit.moc"
