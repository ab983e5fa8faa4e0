/*
 * Feeds comma-separated colour texts to parseRgbaColor and rgbaColorOr and holds both to one
 * expectation. A row gives the text, whether it parses and the colour it yields. A refused text
 * has to leave the caller's colour untouched in the first function and make the second return its
 * fallback.
 */
#include <QtTest>

#include "pages/wall/model/RgbaColor.h"

// Makes the colour known to Qt's meta-type system, through which addColumn and QFETCH carry it.
Q_DECLARE_METATYPE(RgbaColor)

class tst_RgbaColor : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<RgbaColor>("colour");
        // The default texts of the eight grid and the multiview colour settings.
        QTest::newRow("SItem_Default_BG") << "128,128,128,255" << true << RgbaColor{128, 128, 128, 255};
        QTest::newRow("SItem_Default_FG") << "255,0,0,255" << true << RgbaColor{255, 0, 0, 255};
        QTest::newRow("SItem_Splicing_BG") << "0,255,0,255" << true << RgbaColor{0, 255, 0, 255};
        QTest::newRow("SItem_Splicing_FG") << "255,255,0,255" << true << RgbaColor{255, 255, 0, 255};
        QTest::newRow("SItem_Splicing_Frame: opaque blue") << "0,0,255,255" << true << RgbaColor{0, 0, 255, 255};
        QTest::newRow("SItem_Splicing_SingleExit_Frame") << "0,255,255,255" << true << RgbaColor{0, 255, 255, 255};
        QTest::newRow("SMV_Item_Window_BG[0]") << "100,149,237,255" << true << RgbaColor{100, 149, 237, 255};
        QTest::newRow("SMV_Item_Window_BG[1]") << "153,50,204,255" << true << RgbaColor{153, 50, 204, 255};
        QTest::newRow("spaces around numbers") << " 1 , 2 ,3 , 4 " << true << RgbaColor{1, 2, 3, 4};
        QTest::newRow("other characters skipped") << "r1g,x2,3y,a4" << true << RgbaColor{1, 2, 3, 4};
        // Three commas still give four parts, and a part without digits counts as 0.
        QTest::newRow("empty components are 0") << ",,," << true << RgbaColor{0, 0, 0, 0};
        QTest::newRow("three digits with zeros") << "007,010,255,000" << true << RgbaColor{7, 10, 255, 0};
        QTest::newRow("empty text") << "" << false << RgbaColor{};
        QTest::newRow("two commas") << "1,2,3" << false << RgbaColor{};
        QTest::newRow("four commas") << "1,2,3,4,5" << false << RgbaColor{};
        QTest::newRow("component 256") << "256,0,0,255" << false << RgbaColor{};
        QTest::newRow("component 300") << "0,0,300,255" << false << RgbaColor{};
        // The limit is on the value, not on the digit count: 0255 has four digits but is 255.
        QTest::newRow("leading zeros are zeros") << "0255,0,0,255" << true << RgbaColor{255, 0, 0, 255};
        QTest::newRow("many leading zeros") << "0000000000001,2,3,4" << true << RgbaColor{1, 2, 3, 4};
        QTest::newRow("four digits over 255") << "1000,0,0,255" << false << RgbaColor{};
        // Skipping the spaces joins the digits to 1000, which is over 255.
        QTest::newRow("digits split by spaces count together") << "1 0 0 0,0,0,0" << false << RgbaColor{};
        // Too large for 64 bits, so a sum that wrapped round could land in 0 to 255 by chance.
        QTest::newRow("long run of digits") << "0,0,0,99999999999999999999" << false << RgbaColor{};
        QTest::newRow("minus skipped") << "-1,0,0,255" << true << RgbaColor{1, 0, 0, 255};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(RgbaColor, colour);
        // Differs from every colour in the table, so a target that was written can be told from
        // one left alone. The RgbaColor{} of the refused rows is not compared.
        const RgbaColor before{9, 8, 7, 6};
        RgbaColor c = before;
        QCOMPARE(parseRgbaColor(text, c), ok);
        QVERIFY(c == (ok ? colour : before));
        QVERIFY(rgbaColorOr(text, before) == (ok ? colour : before));
    }
};

QTEST_GUILESS_MAIN(tst_RgbaColor)
#include "tst_rgba_color.moc"
