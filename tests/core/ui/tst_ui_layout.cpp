/*
 * Checks two layout helpers on real widgets. The placement tests put a widget beside an anchor by
 * a numeric code and compare its geometry with coordinates worked out by hand. The combo box tests
 * open the list from code, keyboard and mouse, and each time a handler refills the list while the
 * opening is under way. The data functions supply the rows, and the test with the matching name
 * runs once for each row with fresh widgets.
 */
#include <QtTest>

#include "core/ui/UiLayout.h"

#include <QAbstractItemView>
#include <QLineEdit>

class tst_UiLayout : public QObject
{
    Q_OBJECT
private slots:
    void placeWidget_data();
    void placeWidget();
    void absoluteIgnoresAnchor();
    void comboRefillsBeforeOpening_data();
    void comboRefillsBeforeOpening();
};

void tst_UiLayout::placeWidget_data()
{
    // Anchor at (100, 200), 50 x 26, in the same parent.
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<QRect>("expected");
    const int w = 30, h = 10;
    // The code's high digit picks the column and its low digit the row. For 0x11 that is x = 100 -
    // 4 - 30 = 66 and y = 200 - 3 - 10 = 187. On the far sides the anchor's size counts too: 100 +
    // 50 + 4 = 154 and 200 + 26 + 3 = 229.
    QTest::newRow("0x11 left, above") << 0x11u << 4 << 3 << QRect(100 - 4 - w, 200 - 3 - h, w, h);
    QTest::newRow("0x12 left, tops aligned") << 0x12u << 4 << 3 << QRect(66, 200, w, h);
    QTest::newRow("0x14 left, below") << 0x14u << 4 << 3 << QRect(66, 229, w, h);
    QTest::newRow("0x21 aligned, above") << 0x21u << 4 << 3 << QRect(100, 187, w, h);
    QTest::newRow("0x22 on the corner") << 0x22u << 4 << 3 << QRect(100, 200, w, h);
    QTest::newRow("0x24 aligned, below") << 0x24u << 4 << 3 << QRect(100, 229, w, h);
    QTest::newRow("0x41 right, above") << 0x41u << 4 << 3 << QRect(154, 187, w, h);
    QTest::newRow("0x42 right, tops aligned") << 0x42u << 4 << 3 << QRect(154, 200, w, h);
    QTest::newRow("0x44 right, below") << 0x44u << 4 << 3 << QRect(154, 229, w, h);
    // A negative gap pulls the widget back over the anchor: 100 + 50 - 60 = 90.
    QTest::newRow("0x42 negative gap") << 0x42u << -60 << 0 << QRect(90, 200, w, h);
    QTest::newRow("0x88 absolute") << 0x88u << 7 << 9 << QRect(7, 9, w, h);
    // The names the forms use place as their codes say.
    QTest::newRow("kRightOf") << MyUiLayout::kRightOf << 4 << 3 << QRect(154, 200, w, h);
    QTest::newRow("kBelow") << MyUiLayout::kBelow << 4 << 3 << QRect(100, 229, w, h);
    QTest::newRow("kAbove") << MyUiLayout::kAbove << 4 << 3 << QRect(100, 187, w, h);
    // Codes outside the table keep the position (5, 6) and still resize.
    QTest::newRow("0x00 unknown") << 0x00u << 4 << 3 << QRect(5, 6, w, h);
    QTest::newRow("0x13 unknown") << 0x13u << 4 << 3 << QRect(5, 6, w, h);
    QTest::newRow("0x18 unknown") << 0x18u << 4 << 3 << QRect(5, 6, w, h);
    QTest::newRow("0x81 unknown") << 0x81u << 4 << 3 << QRect(5, 6, w, h);
    // The low byte alone would be the valid 0x42, so this row shows that the whole code is
    // compared and higher bits are not dropped.
    QTest::newRow("0x142 unknown") << 0x142u << 4 << 3 << QRect(5, 6, w, h);
}

void tst_UiLayout::placeWidget()
{
    QFETCH(quint32, code);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QRect, expected);
    QWidget parent;
    QLineEdit anchor(&parent);
    anchor.setGeometry(100, 200, 50, 26);
    QLineEdit placed(&parent);
    // The start geometry differs from every expected one, so both a kept position and a changed
    // size show up in the comparison.
    placed.setGeometry(5, 6, 1, 1);
    MyUiLayout layout;
    layout.placeWidget(&placed, &anchor, code, dx, dy, expected.width(), expected.height());
    QCOMPARE(placed.geometry(), expected);
}

void tst_UiLayout::absoluteIgnoresAnchor()
{
    QWidget parent;
    QWidget placed(&parent);
    placed.setGeometry(1, 2, 3, 4);
    // The widget is its own anchor here, and the result still comes from the two offsets alone.
    MyUiLayout::placeWidget(&placed, &placed, MyUiLayout::kAbsolute, 20, 30, 0, 0);
    QCOMPARE(placed.geometry(), QRect(20, 30, 0, 0)); // a zero size is applied as given
    // With no anchor a relative code cannot move the widget: it stays at (20, 30), but the new
    // size 8 x 9 is applied.
    MyUiLayout::placeWidget(&placed, nullptr, 0x42, 1, 1, 8, 9);
    QCOMPARE(placed.geometry(), QRect(20, 30, 8, 9));
}

void tst_UiLayout::comboRefillsBeforeOpening_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("from code") << "code";
    QTest::newRow("keyboard F4") << "f4";
    QTest::newRow("keyboard alt+down") << "altdown";
    QTest::newRow("mouse") << "mouse";
}

void tst_UiLayout::comboRefillsBeforeOpening()
{
    QFETCH(QString, how);
    QWidget window;
    MyComboBox combo(&window);
    combo.addItem(QStringLiteral("stale"));
    combo.setGeometry(10, 10, 120, 26);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int emitted = 0;
    bool listWasHidden = false;
    // The handler replaces the entries while the popup is being opened. It captures locals by
    // reference, which holds because they live as long as the test body.
    connect(&combo, &MyComboBox::SGL_Auto_UpdateComboBox, [&] {
        ++emitted;
        listWasHidden = !combo.view()->isVisible();
        combo.clear();
        combo.addItems({ QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1") });
    });

    if (how == "code")
        combo.showPopup();
    else if (how == "f4")
        QTest::keyClick(&combo, Qt::Key_F4);
    else if (how == "altdown")
        QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    else
        QTest::mouseClick(&combo, Qt::LeftButton);

    // Exactly one signal per opening, whichever way it was asked for; a second one would refill
    // the list twice.
    QCOMPARE(emitted, 1);
    // The flag starts as false, so this also fails when the handler never ran.
    QVERIFY(listWasHidden);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QStringLiteral("ttyUSB0"));
    combo.hidePopup();
}

QTEST_MAIN(tst_UiLayout)
#include "tst_ui_layout.moc"
