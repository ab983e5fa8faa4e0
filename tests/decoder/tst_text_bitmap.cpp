// Subtitle bitmaps: picture size, background, text pixels for every font
// style, the refusals and the BMP file, with the fonts the build lays out.
#include "decoder/render/CreatTextBmp.h"
#include "decoder/render/SubtitleFonts.h"

#include "core/UiTexts.h"
#include "tests/support/Utf8TestMain.h"
#include "tests/support/MessageBoxDriver.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>


namespace {

// Counts pixels whose colour differs from `background`. The 0xffffff mask drops the alpha byte on
// both sides, so a fully transparent pixel stored as 0 counts as black, and images with and
// without alpha compare alike.
int pixelsOtherThan(const QImage &img, QRgb background)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != (background & 0xffffff))
                ++n;
    return n;
}

// Latin and Chinese in one string, so a style is tried with both scripts in a single render.
const QString kText = QString::fromUtf8("Ab 字幕测试");

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for its namesake, which runs once per row. Each test builds its own CreatTextBmp, so no
// picture or refusal carries over. The last slot changes the process environment, which the tests
// before it must not see.
class tst_TextBitmap : public QObject
{
    Q_OBJECT
private slots:
    void fontsResolveToRealFaces_data();
    void fontsResolveToRealFaces();
    void eachStyleDrawsText_data();
    void eachStyleDrawsText();
    void oddSizesAreRaisedToEven();
    void backgroundFillAndBlackReplacement();
    void transparentIgnoresBackground();
    void fontLimit_data();
    void fontLimit();
    void emptyOrHugeCanvasIsRefused_data();
    void emptyOrHugeCanvasIsRefused();
    void twoLinesMeasuredAsDrawn();
    void savedBmpIs24BitAndReplacesOldFile();
    void saveWithoutPictureWritesNothing();
    void missingOwnFontFallsBackToSameStyle();
};

void tst_TextBitmap::fontsResolveToRealFaces_data()
{
    QTest::addColumn<int>("fontId");
    // Ids 0 to 6 are the separate styles; 7 and the extra row 9 lie past them and must resolve to
    // the file of id 0.
    for (int id = 0; id <= 7; ++id)
        QTest::newRow(qPrintable(QString::number(id))) << id;
    QTest::newRow("9 is arial") << 9;
}

void tst_TextBitmap::fontsResolveToRealFaces()
{
    QFETCH(int, fontId);
    const QString file = subtitleFontFile(fontId);
    QVERIFY2(QFile::exists(file), qPrintable(file));
    if (fontId > 6)
        QCOMPARE(file, subtitleFontFile(0));
    // An existing file is not enough: a family name must also come back from it before text can be
    // set in that font.
    const QString family = subtitleFontFamily(file);
    QVERIFY(!family.isEmpty());
    QCOMPARE(subtitleFontFamily(file), family); // remembered, not registered again
}

void tst_TextBitmap::eachStyleDrawsText_data()
{
    QTest::addColumn<int>("fontId");
    QTest::addColumn<bool>("bold");
    // Seven styles, each plain and bold, give 14 rows. Ids above 6 are left out because they share
    // the file of id 0.
    for (int id = 0; id <= 6; ++id) {
        QTest::newRow(qPrintable(QStringLiteral("font %1").arg(id))) << id << false;
        QTest::newRow(qPrintable(QStringLiteral("font %1 bold").arg(id))) << id << true;
    }
}

void tst_TextBitmap::eachStyleDrawsText()
{
    QFETCH(int, fontId);
    QFETCH(bool, bold);
    MessageBoxDriver boxes;
    CreatTextBmp r;
    // The arguments are width, height, font file, font size, text, text colour, background,
    // transparent flag, alignment and bold.
    QVERIFY(r.render(640, 120, subtitleFontFile(fontId), 48, kText, Qt::white, QColor(0, 0, 255), false,
                     Qt::AlignCenter, bold));
    QCOMPARE(boxes.boxes().size(), 0);
    QCOMPARE(r.image().size(), QSize(640, 120));
    const QImage &img = r.image();
    QCOMPARE(img.pixel(0, 0) & 0xffffff, 0x0000ffu);
    // Text in the middle, none at the edges.
    QVERIFY(pixelsOtherThan(img, qRgb(0, 0, 255)) > 300);
    // A 48 font centred in 120 rows leaves roughly 30 rows free above it, so ink in the top 10
    // rows would mean misplaced text. The same strip also shows any part the background fill
    // missed.
    QVERIFY(pixelsOtherThan(img.copy(0, 0, 640, 10), qRgb(0, 0, 255)) == 0);
    QVERIFY(pixelsOtherThan(img.copy(0, 0, 20, 120), qRgb(0, 0, 255)) == 0);
}

void tst_TextBitmap::oddSizesAreRaisedToEven()
{
    CreatTextBmp r;
    QVERIFY(r.render(1919, 201, subtitleFontFile(0), 48, "Right", Qt::white, Qt::blue, false,
                     Qt::AlignRight | Qt::AlignBottom, false));
    // An odd size goes up by one, never down: 1919 becomes 1920 and 201 becomes 202. The reported
    // size and the image must agree on it.
    QCOMPARE(r.imageWidth(), 1920);
    QCOMPARE(r.imageHeight(), 202);
    QCOMPARE(r.image().size(), QSize(1920, 202));
    // Right-aligned within 1920: the last column but a margin holds ink.
    QVERIFY(pixelsOtherThan(r.image().copy(1800, 100, 120, 102), qRgb(0, 0, 255)) > 0);
    // The whole word has to fit in the last 220 columns, 1700 to 1919; ink further left would mean
    // the alignment was ignored.
    QVERIFY(pixelsOtherThan(r.image().copy(0, 0, 1700, 202), qRgb(0, 0, 255)) == 0);
}

void tst_TextBitmap::backgroundFillAndBlackReplacement()
{
    CreatTextBmp r;
    QVERIFY(r.render(400, 100, subtitleFontFile(0), 80, "WWW", Qt::black, Qt::black, false, Qt::AlignCenter, true));
    const QImage &img = r.image();
    // Pure black comes out as 0,0,1. qRgb sets alpha to 255, so the expected value is masked in
    // the same way as the pixel.
    QCOMPARE(img.pixel(0, 0) & 0xffffff, qRgb(0, 0, 1) & 0xffffff);
    QCOMPARE(img.pixel(399, 99) & 0xffffff, qRgb(0, 0, 1) & 0xffffff);
    // Text drawn in the replaced black on a white box: solid glyph pixels are 0,0,1.
    QVERIFY(r.render(400, 100, subtitleFontFile(0), 80, "WWW", Qt::black, Qt::white, false, Qt::AlignCenter, true));
    // One fully covered pixel is enough, since glyph edges may be blends with the white box. Both
    // loops test `solid` so that the search ends at the first hit.
    bool solid = false;
    for (int y = 0; y < 100 && !solid; ++y)
        for (int x = 0; x < 400 && !solid; ++x)
            solid = (r.image().pixel(x, y) & 0xffffff) == 0x000001;
    QVERIFY(solid);
}

void tst_TextBitmap::transparentIgnoresBackground()
{
    CreatTextBmp r;
    QVERIFY(r.render(400, 100, subtitleFontFile(1), 60, kText, Qt::yellow, Qt::blue, true, Qt::AlignCenter, false));
    const QImage &img = r.image();
    QVERIFY(img.hasAlphaChannel());
    // Compared without a mask: alpha must be 0 as well as the colour.
    QCOMPARE(img.pixel(0, 0), 0u);
    int blue = 0, ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            ++ink;
            // Yellow has red 255 and blue 0, so blue above red betrays the background. A glyph
            // edge covering a quarter of a blue pixel would give about red 64, blue 191 and be
            // counted here.
            if (qBlue(p) > qRed(p))
                ++blue;
        }
    QVERIFY(ink > 200);
    QCOMPARE(blue, 0);

    // Written flat: untouched pixels 0,0,0, glyphs yellow.
    QTemporaryDir dir;
    const QString path = dir.filePath("t.bmp");
    QVERIFY(r.save(path));
    const QImage back(path);
    QCOMPARE(back.pixel(0, 0) & 0xffffff, 0u);
    QVERIFY(pixelsOtherThan(back, qRgb(0, 0, 0)) > 200);
}

void tst_TextBitmap::fontLimit_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("message");
    // An empty message stands for a render that must succeed. The limits in these rows match 88%
    // of the height, rounded down: 100 gives 88 and 200 gives 176.
    QTest::newRow("100 takes 88") << 100 << 88 << QString();
    QTest::newRow("100 refuses 89") << 100 << 89 << M_Tip_FontTooHigh + QStringLiteral(" :88");
    // The limit comes from the height asked for, not the one raised to even: 99 gives 87, while
    // 100 would have let 88 through.
    QTest::newRow("99 refuses 88") << 99 << 88 << M_Tip_FontTooHigh + QStringLiteral(" :87");
    QTest::newRow("200 refuses 177") << 200 << 177 << M_Tip_FontTooHigh + QStringLiteral(" :176");
}

void tst_TextBitmap::fontLimit()
{
    QFETCH(int, height);
    QFETCH(int, fontSize);
    QFETCH(QString, message);
    // The renderer shows nothing itself: it says why, for the editor to show.
    MessageBoxDriver boxes;
    CreatTextBmp r;
    const bool ok = r.render(600, height, subtitleFontFile(0), fontSize, "Hello", Qt::white, Qt::blue, false,
                             Qt::AlignCenter, false);
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(boxes.boxes().size(), 0);
    QCOMPARE(r.refusal(), message);
    if (ok)
        return;
    // A refused render leaves no picture at all, not a blank one.
    QVERIFY(r.image().isNull());
}

void tst_TextBitmap::emptyOrHugeCanvasIsRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("zero width") << 0 << 100;
    QTest::newRow("negative height") << 100 << -2;
    // Each side fits an int, but the product, 4e18, does not, and at three or four bytes a pixel
    // it passes the signed 64-bit range too.
    QTest::newRow("overflowing") << 2000000000 << 2000000000;
    // INT_MAX is odd, so raising it to even in int arithmetic would overflow.
    QTest::newRow("over the int range") << INT_MAX << 100;
}

void tst_TextBitmap::emptyOrHugeCanvasIsRefused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    MessageBoxDriver boxes;
    CreatTextBmp r;
    QVERIFY(!r.render(width, height, subtitleFontFile(0), 10, "x", Qt::white, Qt::blue, false, Qt::AlignCenter,
                      false));
    QCOMPARE(boxes.boxes().size(), 0);
    // The canvas is judged before the font: for height -2 a font size of 10 is over any height
    // limit too, yet the size message must win.
    QCOMPARE(r.refusal(), M_Tip_Toolong);
    QVERIFY(r.image().isNull());
}

void tst_TextBitmap::twoLinesMeasuredAsDrawn()
{
    // Each line alone fits 100 pixels; both together do not: refused with
    // the height message rather than drawn with the second line cut off.
    {
        MessageBoxDriver boxes;
        CreatTextBmp r;
        // Size 60 is under the limit of 88 for 100 rows, so the font check passes and the refusal
        // has to come from the measured height of both lines.
        QVERIFY(!r.render(400, 100, subtitleFontFile(0), 60, "Top\nBottom", Qt::white, Qt::blue, false,
                          Qt::AlignLeft | Qt::AlignTop, false));
        QCOMPARE(boxes.boxes().size(), 0);
        QVERIFY(r.refusal().startsWith(M_Tip_TextTooHigh));
        QVERIFY(r.image().isNull());
    }
    // Two lines that fit the box are drawn, both of them.
    MessageBoxDriver boxes;
    CreatTextBmp r;
    QVERIFY(r.render(400, 200, subtitleFontFile(0), 60, "Top\nBottom", Qt::white, Qt::blue, false,
                     Qt::AlignLeft | Qt::AlignTop, false));
    QCOMPARE(boxes.boxes().size(), 0);
    QVERIFY(pixelsOtherThan(r.image().copy(0, 0, 400, 60), qRgb(0, 0, 255)) > 0);
    // Rows 70 to 129 hold the second line. The gap after row 59 keeps the tail of the p in "Top"
    // from being taken for it.
    QVERIFY(pixelsOtherThan(r.image().copy(0, 70, 400, 60), qRgb(0, 0, 255)) > 0);
}

void tst_TextBitmap::savedBmpIs24BitAndReplacesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wall_osd_3_0.bmp");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is larger than the new one, which takes 1,163,574 bytes, so anything left of it
    // would show in the size check below.
    old.write(QByteArray(5000000, 'x'));
    old.close();

    CreatTextBmp r;
    QVERIFY(r.render(1919, 201, subtitleFontFile(0), 48, "Hello", Qt::white, QColor(0, 0, 255), false,
                     Qt::AlignCenter, false));
    QVERIFY(r.save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bmp = f.readAll();
    // BMP rows are padded to a multiple of 4 bytes. Here 1920 * 3 = 5760 is already one, so no
    // padding is added.
    const int rowBytes = (1920 * 3 + 3) / 4 * 4;
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    // 54 is the 14-byte file header plus the 40-byte info header, followed directly by the pixel
    // rows.
    QCOMPARE(bmp.size(), 54 + rowBytes * 202);
    const auto *p = reinterpret_cast<const uchar *>(bmp.constData());
    QCOMPARE(qFromLittleEndian<qint32>(p + 18), 1920);
    // A BMP may store its height as negative for rows running top down; either order is accepted.
    QCOMPARE(qAbs(qFromLittleEndian<qint32>(p + 22)), 202);
    QCOMPARE(qFromLittleEndian<quint16>(p + 28), quint16(24));
    QCOMPARE(qFromLittleEndian<quint32>(p + 30), 0u); // uncompressed
    const QImage back(path);
    QCOMPARE(back.pixel(0, 0) & 0xffffff, 0x0000ffu);

    // A failed write leaves no file behind, old or new.
    QVERIFY(!r.save(dir.filePath("missing-folder/osd.bmp")));
    QVERIFY(!QFile::exists(dir.filePath("missing-folder/osd.bmp")));

    // A link at the name is replaced by the picture; the file it led to
    // stays as it was.
    QTemporaryDir outside;
    const QString victim = outside.filePath("wall_osd_5_0.bmp");
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write("outside");
    v.close();
    const QString linked = dir.filePath("wall_osd_5_0.bmp");
    // `r` still holds its picture after the failed save above, so the same render is written again
    // through this link.
    QVERIFY(QFile::link(victim, linked));
    QVERIFY(r.save(linked));
    QVERIFY(!QFileInfo(linked).isSymLink());
    QCOMPARE(QImage(linked).size(), QSize(1920, 202));
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("outside"));
}

void tst_TextBitmap::saveWithoutPictureWritesNothing()
{
    QTemporaryDir dir;
    CreatTextBmp r;
    // Nothing has been rendered, so save must return false before it creates a file.
    QVERIFY(!r.save(dir.filePath("none.bmp")));
    QVERIFY(!QFile::exists(dir.filePath("none.bmp")));
}

void tst_TextBitmap::missingOwnFontFallsBackToSameStyle()
{
    QTemporaryDir home;
    // An empty folder as home means none of the program's own fonts can be found there. The
    // earlier tests have already resolved these ids, so the lookup must follow the variable as it
    // is now.
    qputenv("MATRIX_CONSOLE_HOME", home.path().toUtf8());
    QCOMPARE(subtitleFontFile(0), QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    QCOMPARE(subtitleFontFile(1), QStringLiteral("/usr/share/fonts/truetype/arphic/ukai.ttc"));
    // For ids 6 and 4 only the system folder or the file's existence is checked, not an exact
    // name.
    QVERIFY(subtitleFontFile(6).startsWith(QStringLiteral("/usr/share/fonts/")));
    QVERIFY(QFile::exists(subtitleFontFile(4)));
    CreatTextBmp r;
    QVERIFY(r.render(400, 100, subtitleFontFile(1), 60, kText, Qt::white, Qt::blue, false, Qt::AlignCenter, false));
    QVERIFY(pixelsOtherThan(r.image(), qRgb(0, 0, 255)) > 200);
    // The variable belongs to the whole process, so it is cleared once the last lookup is done.
    qunsetenv("MATRIX_CONSOLE_HOME");
}

// The test class is defined in a .cpp file, so its moc output has to be included below for the
// slots to be found.
MC_UTF8_TEST_MAIN(tst_TextBitmap)
#include "tst_text_bitmap.moc"
