/*
 * Checks the functions that place, size, snap and stack windows on an output, against expected
 * results written as literal numbers. Most tests come in pairs: a _data slot fills a table, and
 * the slot of the same name runs once for each row. The move, stretch and snap tests share the
 * output size W x H, and the handle and stretch tests share the window (100, 100, 400, 200). The
 * one object with state is WindowSnapper, which keeps free rectangles between remember() and
 * toggle(). Tests that use it make their own, and the order of calls inside them matters.
 */
#include <QtTest>

#include "pages/wall/model/MultiviewGeometry.h"

// Lets a test table carry a QVector<int> column, as values travel through QVariant between
// addColumn and QFETCH. It stands ahead of the class so that the specialisation is known before
// those templates are used.
Q_DECLARE_METATYPE(QVector<int>)

namespace {
// M has to follow W by hand, and the expected rectangles below are worked out for these numbers,
// so a change here means new rows.
constexpr double W = 1920, H = 1080, M = 96; // minimum size W / 20
}

class tst_MultiviewGeometry : public QObject
{
    Q_OBJECT

private slots:
    // The last three rows give limits in the wrong order, lo 10 and hi 5, where the lower limit
    // has to win whatever v is.
    void clamp_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("result");
        QTest::newRow("inside") << 5.0 << 0.0 << 10.0 << 5.0;
        QTest::newRow("below") << -1.0 << 0.0 << 10.0 << 0.0;
        QTest::newRow("above") << 11.0 << 0.0 << 10.0 << 10.0;
        // Taking the upper limit first and the lower one last gives this: 7 becomes 5, then 10.
        // The other order would end at 5.
        QTest::newRow("lo wins over hi, v between") << 7.0 << 10.0 << 5.0 << 10.0;
        QTest::newRow("lo wins over hi, v above") << 12.0 << 10.0 << 5.0 << 10.0;
        QTest::newRow("lo wins over hi, v below") << 1.0 << 10.0 << 5.0 << 10.0;
    }
    void clamp()
    {
        QFETCH(double, v);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, result);
        QCOMPARE(clampValue(v, lo, hi), result);
    }

    // The minimum size is a twentieth of the width and the handle a quarter of that minimum, both
    // in whole numbers. The scale maps an output onto a 960 x 540 view.
    void sizesAndScale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("minSize");
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::newRow("1920 x 1080") << 1920 << 1080 << 96 << 24 << true << 0.5 << 0.5;
        QTest::newRow("3840 x 2160") << 3840 << 2160 << 192 << 48 << true << 0.25 << 0.25;
        QTest::newRow("960 x 540") << 960 << 540 << 48 << 12 << true << 1.0 << 1.0;
        // 100 is the smallest side that still gets a scale: 960 / 100 = 9.6 and 540 / 100 = 5.4.
        // The handle is 5 / 4, cut to 1.
        QTest::newRow("100 x 100") << 100 << 100 << 5 << 1 << true << 9.6 << 5.4;
        QTest::newRow("placeholder 1 x 1") << 1 << 1 << 0 << 0 << false << 0.0 << 0.0;
        // One side under 100 is enough to refuse the scale, but the sizes are still worked out: 99
        // / 20 = 4 and 4 / 4 = 1.
        QTest::newRow("width 99") << 99 << 1080 << 4 << 1 << false << 0.0 << 0.0;
        QTest::newRow("height 99") << 1920 << 99 << 96 << 24 << false << 0.0 << 0.0;
        QTest::newRow("zero") << 0 << 0 << 0 << 0 << false << 0.0 << 0.0;
    }
    void sizesAndScale()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, minSize);
        QFETCH(int, handle);
        QFETCH(bool, scaled);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QCOMPARE(minWindowSizeFor(width), minSize);
        QCOMPARE(handleSizeFor(minSize), handle);
        // Start values that no scale can have. When viewScaleFor returns false they must still be
        // -1, so a caller keeps its old scale.
        double x = -1, y = -1;
        QCOMPARE(viewScaleFor(width, height, x, y), scaled);
        QCOMPARE(x, scaled ? sx : -1.0);
        QCOMPARE(y, scaled ? sy : -1.0);
    }

    void placeOnlyLargerThanMinimum()
    {
        // The comparison is strict on both sides: a window exactly at the minimum of 96 is
        // refused, and 97 x 97 is the smallest that passes.
        QVERIFY(!windowLargeEnough(96, 500, 96));
        QVERIFY(!windowLargeEnough(500, 96, 96));
        QVERIFY(windowLargeEnough(97, 97, 96));
        // The drag runs from right to left, yet the rectangle comes out with a positive width: x
        // from 100 to 300, y from 200 to 250.
        QCOMPARE(mouseRectOf(QPointF(300, 200), QPointF(100, 250)), QRectF(100, 200, 200, 50));
    }

    // Handles are numbered row by row from the top left: 0 to 2 along the top, 3 and 4 at the
    // sides, 5 to 7 along the bottom. There is none in the centre.
    void handles_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("handle");
        // Window (100, 100, 400, 200), handle size 24.
        QTest::newRow("top left") << QPointF(101, 101) << 0;
        QTest::newRow("top middle") << QPointF(300, 110) << 1;
        QTest::newRow("top right") << QPointF(499, 101) << 2;
        QTest::newRow("middle left") << QPointF(105, 190) << 3;
        QTest::newRow("middle right") << QPointF(490, 210) << 4;
        QTest::newRow("bottom left") << QPointF(101, 299) << 5;
        QTest::newRow("bottom middle") << QPointF(280, 290) << 6;
        QTest::newRow("bottom right") << QPointF(499, 299) << 7;
        QTest::newRow("inside, no handle") << QPointF(200, 200) << kNoHandle;
        QTest::newRow("outside") << QPointF(50, 50) << kNoHandle;
    }
    void handles()
    {
        QFETCH(QPointF, point);
        QFETCH(int, handle);
        QCOMPARE(handleAt(QRectF(100, 100, 400, 200), 24, point), handle);
        // A side handle is one size deep and two long, centred on its edge: x = 500 - 24 = 476, y
        // = 200 - 24 = 176, height 48. That is why (490, 210) hits handle 4.
        QCOMPARE(handleRect(QRectF(100, 100, 400, 200), 4, 24), QRectF(476, 176, 24, 48));
        // 8 is the first number past the last handle and gives an empty rectangle.
        QCOMPARE(handleRect(QRectF(100, 100, 400, 200), 8, 24), QRectF());
    }

    // A move keeps the window's size and limits only its position.
    void move_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("result");
        QTest::newRow("free") << QRectF(100, 100, 400, 200) << QPointF(50, -20) << QRectF(150, 80, 400, 200);
        QTest::newRow("past the left and top") << QRectF(100, 100, 400, 200) << QPointF(-500, -500)
                                               << QRectF(0, 0, 400, 200);
        // The furthest position is the output size less the window size: 1920 - 400 = 1520 and
        // 1080 - 200 = 880.
        QTest::newRow("past the right and bottom") << QRectF(100, 100, 400, 200) << QPointF(5000, 5000)
                                                   << QRectF(1520, 880, 400, 200);
        // Here the upper limit is negative, 1920 - 2000 = -80, so the lower limit 0 has to win, as
        // in the clamp rows.
        QTest::newRow("larger than the output sticks to 0") << QRectF(0, 0, 2000, 1200) << QPointF(30, 30)
                                                            << QRectF(0, 0, 2000, 1200);
    }
    void move()
    {
        QFETCH(QRectF, window);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, result);
        QCOMPARE(moveWindow(window, delta, W, H), result);
    }

    void stretch_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("result");
        // Window (100, 100, 400, 200) on 1920 x 1080, minimum 96.
        QTest::newRow("0 top left in") << 0 << QPointF(20, 10) << QRectF(120, 110, 380, 190);
        // The left edge would land at -50 and the top at -30. Both stop at 0 while the right edge
        // stays at 500 and the bottom at 300, so the size becomes 500 x 300.
        QTest::newRow("0 top left out past 0 keeps the far edges") << 0 << QPointF(-150, -130) << QRectF(0, 0, 500, 300);
        QTest::newRow("1 top middle") << 1 << QPointF(30, -40) << QRectF(100, 60, 400, 240);
        QTest::newRow("1 top past 0 keeps the bottom") << 1 << QPointF(0, -500) << QRectF(100, 0, 400, 300);
        QTest::newRow("2 top right") << 2 << QPointF(100, 50) << QRectF(100, 150, 500, 150);
        QTest::newRow("3 middle left past 0 keeps the right") << 3 << QPointF(-300, 0) << QRectF(0, 100, 500, 200);
        // A side handle ignores movement along its own edge: the 99 in y has no effect.
        QTest::newRow("3 middle left in") << 3 << QPointF(50, 99) << QRectF(150, 100, 350, 200);
        QTest::newRow("4 middle right to the edge") << 4 << QPointF(5000, 0) << QRectF(100, 100, 1820, 200);
        // 400 - 380 leaves a width of 20, which is raised to 96. The left edge does not move.
        QTest::newRow("4 middle right below minimum") << 4 << QPointF(-380, 0) << QRectF(100, 100, 96, 200);
        QTest::newRow("5 bottom left") << 5 << QPointF(-50, 50) << QRectF(50, 100, 450, 250);
        QTest::newRow("6 bottom middle to the edge") << 6 << QPointF(0, 5000) << QRectF(100, 100, 400, 980);
        QTest::newRow("7 bottom right") << 7 << QPointF(10, -150) << QRectF(100, 100, 410, 96);
        // The left edge follows the mouse to 100 + 500 = 600, beyond the old right edge at 500.
        // The width would be -100 and becomes 96, so the window is carried along instead of
        // turning inside out.
        QTest::newRow("0 left past the opposite edge moves at minimum size")
            << 0 << QPointF(500, 0) << QRectF(600, 100, 96, 200);
        // Numbers outside 0 to 7 leave the window as it was.
        QTest::newRow("no handle") << kNoHandle << QPointF(10, 10) << QRectF(100, 100, 400, 200);
        QTest::newRow("negative handle") << -1 << QPointF(10, 10) << QRectF(100, 100, 400, 200);
    }
    void stretch()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, result);
        QCOMPARE(stretchWindow(QRectF(100, 100, 400, 200), handle, delta, W, H, M), result);
    }

    void stretchAtZeroInSteps()
    {
        // A left edge dragged out past 0 in several steps: the right edge stays at 500.
        QRectF r(100, 100, 400, 200);
        // The left edge goes 100, 60, 20, 0, 0, 0. Adding each full delta to the width would give
        // 600 instead of 500, which a single step cannot show as clearly.
        for (int i = 0; i < 5; ++i)
            r = stretchWindow(r, 3, QPointF(-40, 0), W, H, M);
        QCOMPARE(r, QRectF(0, 100, 500, 200));
        // The same for the top edge, which goes 100, 40, 0 while the bottom stays at 300.
        r = stretchWindow(r, 1, QPointF(0, -60), W, H, M);
        r = stretchWindow(r, 1, QPointF(0, -60), W, H, M);
        QCOMPARE(r, QRectF(0, 0, 500, 300));
    }

    // The output is split at x = 960 and y = 540. On each axis a window snaps to the half it lies
    // in, or to the full length when it crosses the split.
    void snap_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<QRectF>("snapped");
        QTest::newRow("top-left quarter") << QRectF(10, 10, 100, 100) << QRectF(0, 0, 960, 540);
        QTest::newRow("top-right quarter") << QRectF(1000, 10, 100, 100) << QRectF(960, 0, 960, 540);
        QTest::newRow("bottom-left quarter") << QRectF(10, 600, 100, 100) << QRectF(0, 540, 960, 540);
        QTest::newRow("bottom-right quarter") << QRectF(1000, 600, 100, 100) << QRectF(960, 540, 960, 540);
        QTest::newRow("across the vertical line, top") << QRectF(900, 10, 100, 100) << QRectF(0, 0, 1920, 540);
        QTest::newRow("across the vertical line, bottom") << QRectF(900, 600, 100, 100) << QRectF(0, 540, 1920, 540);
        QTest::newRow("across the horizontal line, left") << QRectF(10, 500, 100, 100) << QRectF(0, 0, 960, 1080);
        QTest::newRow("across the horizontal line, right") << QRectF(1000, 500, 100, 100) << QRectF(960, 0, 960, 1080);
        QTest::newRow("across both lines") << QRectF(900, 500, 100, 100) << QRectF(0, 0, 1920, 1080);
        // The right edge is 860 + 100 = 960 and the bottom 440 + 100 = 540. Reaching the split is
        // not crossing it, so this is still the top-left quarter.
        QTest::newRow("touching the centre from the left") << QRectF(860, 440, 100, 100) << QRectF(0, 0, 960, 540);
    }
    void snap()
    {
        QFETCH(QRectF, window);
        QFETCH(QRectF, snapped);
        // The start rectangle must not be a layout itself, since toggle() would then restore
        // instead of snapping.
        QVERIFY(!isSnapLayout(window, W, H));
        QCOMPARE(snapLayoutFor(window, W, H), snapped);
        QVERIFY(isSnapLayout(snapped, W, H));

        // A double click snaps, a second one restores the free rectangle.
        WindowSnapper s;
        // The free rectangle has to be remembered before the first toggle(), or the second one has
        // nothing to go back to. The rows use 100 x 100 windows inside the output, so the limits
        // applied on restoring do not alter them.
        s.remember(1, window, W, H);
        const QRectF first = s.toggle(1, window, W, H, M);
        QCOMPARE(first, snapped);
        s.remember(1, first, W, H); // setting a layout remembers nothing
        QCOMPARE(s.toggle(1, first, W, H, M), window);
    }

    // With nothing remembered, a snapped window goes to a corner of its own at a quarter of each
    // side: 1920 / 4 = 480 and 1080 / 4 = 270. Window 1 starts at x = 1920 - 480 = 1440, window 2
    // at y = 1080 - 270 = 810.
    void restoreWithoutFreeRectangle_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QRectF>("corner");
        QTest::newRow("0") << 0 << QRectF(0, 0, 480, 270);
        QTest::newRow("1") << 1 << QRectF(1440, 0, 480, 270);
        QTest::newRow("2") << 2 << QRectF(0, 810, 480, 270);
        QTest::newRow("3") << 3 << QRectF(1440, 810, 480, 270);
    }
    void restoreWithoutFreeRectangle()
    {
        QFETCH(int, window);
        QFETCH(QRectF, corner);
        WindowSnapper s;
        QCOMPARE(s.toggle(window, QRectF(0, 0, W, H), W, H, M), corner);
    }

    void restoreIsClamped()
    {
        // Remembered on a larger output, restored on a smaller one.
        WindowSnapper s;
        s.remember(0, QRectF(3000, 1500, 800, 30), 3840, 2160);
        // The limits of the current output apply when restoring, not when remembering: x drops
        // from 3000 to 1920 - 800 = 1120, and the height of 30 is raised to 96.
        QCOMPARE(s.toggle(0, QRectF(0, 0, W, H), W, H, M), QRectF(1120, 1050, 800, 96));
        s.clear();
        // After clear() window 0 is back to its default corner, so the remembered rectangle is
        // really gone.
        QCOMPARE(s.toggle(0, QRectF(0, 0, W, H), W, H, M), QRectF(0, 0, 480, 270));
        // For window number 7 the rectangle comes back unchanged, although a known window at this
        // place would snap to the top-left quarter.
        QCOMPARE(s.toggle(7, QRectF(10, 10, 100, 100), W, H, M), QRectF(10, 10, 100, 100));
    }

    void layers_data()
    {
        QTest::addColumn<QVector<int>>("before");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("target");
        QTest::addColumn<QVector<int>>("after");
        // Window 0 leaves layer 0 for layer 3, so the windows on layers 1 to 3 each go down one to
        // close the gap.
        QTest::newRow("0 up to 3") << QVector<int>{0, 1, 2, 3} << 0 << 3 << QVector<int>{3, 0, 1, 2};
        // Moving down works the other way round: the windows on layers 0 to 2 each go up one to
        // make room.
        QTest::newRow("3 down to 0") << QVector<int>{0, 1, 2, 3} << 3 << 0 << QVector<int>{1, 2, 3, 0};
        QTest::newRow("third drawn window from layer 0") << QVector<int>{0, 1, 0} << 2 << 2 << QVector<int>{0, 0, 2};
        QTest::newRow("second drawn window") << QVector<int>{0, 0} << 1 << 1 << QVector<int>{0, 1};
        QTest::newRow("same layer") << QVector<int>{0, 1, 2, 3} << 2 << 2 << QVector<int>{0, 1, 2, 3};
        // The layers are 0 to 3. A target beyond them, or a window number past the end of the
        // list, leaves the list untouched.
        QTest::newRow("layer 4 ignored") << QVector<int>{0, 1} << 0 << 4 << QVector<int>{0, 1};
        QTest::newRow("unknown window ignored") << QVector<int>{0, 1} << 2 << 0 << QVector<int>{0, 1};
    }
    void layers()
    {
        QFETCH(QVector<int>, before);
        QFETCH(int, window);
        QFETCH(int, target);
        QFETCH(QVector<int>, after);
        // The list is changed in place, so the row's before value is what gets compared.
        moveWindowToLayer(before, window, target);
        QCOMPARE(before, after);
    }
    // Looks for the lowest layer that the windows ahead of the given one leave free. The window's
    // own entry does not count, so a single window on layer 0 gets 0.
    void freeLayer_data()
    {
        QTest::addColumn<QVector<int>>("layers");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("free");
        QTest::newRow("third window over 0, 1") << QVector<int>{0, 1, 0} << 2 << 2;
        QTest::newRow("second window over 0") << QVector<int>{0, 0} << 1 << 1;
        QTest::newRow("first window") << QVector<int>{0} << 0 << 0;
        // Layers 3 and 0 are taken, and the search goes up from 0, so it finds 1 and not the layer
        // above the highest window.
        QTest::newRow("gap below") << QVector<int>{3, 0, 0} << 2 << 1;
        // -1 means that no layer from 0 to 3 is left; a caller has to test for it before using the
        // result as a layer.
        QTest::newRow("every layer taken") << QVector<int>{0, 1, 2, 3, 0} << 4 << -1;
    }
    void freeLayer()
    {
        QFETCH(QVector<int>, layers);
        QFETCH(int, window);
        QFETCH(int, free);
        QCOMPARE(firstFreeLayer(layers, window), free);
    }
};

// Runs with a QCoreApplication and no GUI, which is enough for plain rectangles and needs no
// display.
QTEST_GUILESS_MAIN(tst_MultiviewGeometry)
#include "tst_multiview_geometry.moc"
