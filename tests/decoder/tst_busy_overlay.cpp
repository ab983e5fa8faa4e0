// The busy overlay and its spinner: bar geometry, timer handling, painting
// while stopped, layout, and the watchdog that frees the program's windows.
#include "decoder/ui/ProgressDialog.h"
#include "decoder/ui/QProgressIndicator.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

int paintedPixels(QWidget &w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) != 0;
    return n;
}

} // namespace

class tst_BusyOverlay : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void timerStartsOnceAndTurns();
    void delayChange();
    void stoppedPaintsNothingUnlessAsked();
    void dialogLayout();
    void watchdogClosesAForgottenOverlay();
    void closedInTimeNoWatchdog();
};

void tst_BusyOverlay::geometry_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("radius");
    QTest::newRow("80") << 80 << 39 << 12 << 27 << 6 << 3;
    QTest::newRow("32 uses the thick factor") << 32 << 15 << 4 << 11 << 3 << 1;
    QTest::newRow("33 uses the thin factor") << 33 << 16 << 5 << 11 << 2 << 1;
}

void tst_BusyOverlay::geometry()
{
    QFETCH(int, side);
    const auto g = QProgressIndicator::geometryFor(side);
    QTEST(g.outer, "outer");
    QTEST(g.inner, "inner");
    QTEST(g.barLength, "length");
    QTEST(g.barWidth, "width");
    QTEST(g.radius, "radius");
}

void tst_BusyOverlay::timerStartsOnceAndTurns()
{
    QProgressIndicator p;
    QCOMPARE(p.animationDelay(), 40);
    QCOMPARE(p.sizeHint(), QSize(80, 80));
    QCOMPARE(p.heightForWidth(57), 57);
    QVERIFY(!p.isAnimated());
    p.startAnimation();
    p.startAnimation();
    QVERIFY(p.isAnimated());
    QTRY_VERIFY(p.angle() != 0);
    QCOMPARE(p.angle() % 30, 0);
    p.stopAnimation();
    QVERIFY(!p.isAnimated());
    const int at = p.angle();
    QTest::qWait(120);
    QCOMPARE(p.angle(), at);
    p.stopAnimation(); // while stopped: nothing but a repaint
    p.startAnimation();
    QCOMPARE(p.angle(), 0);
    p.stopAnimation();
}

void tst_BusyOverlay::delayChange()
{
    QProgressIndicator p;
    p.setAnimationDelay(100);
    QVERIFY(!p.isAnimated());
    QCOMPARE(p.property("delay").toInt(), 100);
    p.startAnimation();
    p.setProperty("delay", 60);
    QVERIFY(p.isAnimated());
    QCOMPARE(p.animationDelay(), 60);
    p.stopAnimation();
}

void tst_BusyOverlay::stoppedPaintsNothingUnlessAsked()
{
    QProgressIndicator p;
    p.resize(80, 80);
    p.setColor(QColor(0, 0xbb, 0x9e));
    QCOMPARE(paintedPixels(p), 0);
    p.setDisplayedWhenStopped(true);
    QVERIFY(p.property("displayedWhenStopped").toBool());
    QVERIFY(paintedPixels(p) > 100);
    p.setDisplayedWhenStopped(false);
    p.startAnimation();
    QVERIFY(paintedPixels(p) > 100);
    p.stopAnimation();
}

void tst_BusyOverlay::dialogLayout()
{
    ProgressDialog d;
    d.resize(100, 100);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.indicator()->geometry(), QRect(10, 10, 80, 80));
    QCOMPARE(d.indicator()->color(), QColor(0x00, 0xBB, 0x9E));
    QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(d.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(d.windowModality(), Qt::ApplicationModal);
    d.hide();
}

void tst_BusyOverlay::watchdogClosesAForgottenOverlay()
{
    ProgressDialog d;
    d.setWatchdogMs(200);
    QSignalSpy fired(&d, &ProgressDialog::signalWatchdog);
    QSignalSpy finished(&d, &QDialog::finished);
    d.resize(100, 100);
    d.startAnimation();
    d.open();
    QVERIFY(d.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(fired.count() > 0, 5000);
    QVERIFY(!d.isVisible());
    QVERIFY(!d.indicator()->isAnimated());
    QCOMPARE(finished.count(), 1);
}

void tst_BusyOverlay::closedInTimeNoWatchdog()
{
    ProgressDialog d;
    d.setWatchdogMs(150);
    QSignalSpy fired(&d, &ProgressDialog::signalWatchdog);
    d.open();
    d.stopAnimation();
    d.reject();
    d.hide();
    QTest::qWait(300);
    QCOMPARE(fired.count(), 0);
}

QTEST_MAIN(tst_BusyOverlay)
#include "tst_busy_overlay.moc"
