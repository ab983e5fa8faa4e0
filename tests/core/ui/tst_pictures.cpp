// The picture helpers of the windows and boxes.
#include <QtTest>

#include "core/StatusWarnings.h"
#include "core/ui/Pictures.h"
#include "tests/support/PictureBombs.h"

#include <sys/resource.h>
#include <sys/stat.h>

class tst_Pictures : public QObject
{
    Q_OBJECT

private slots:
    void pictures();
    void notAFileGivesNoPictureAndOneLine();
    void declaredSizeIsCheckedBeforeDecoding_data();
    void declaredSizeIsCheckedBeforeDecoding();
};

void tst_Pictures::pictures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QStringList names = { "picture.png", "picture.PNG", "picture.old.png" };
    QMap<QString, QByteArray> before;
    for (const QString &name : names) {
        QVERIFY(image.save(dir.filePath(name), "PNG"));
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        before[name] = f.readAll();
    }
    QFile broken(dir.filePath("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    // Only a complete suffix of exactly "png" is cleaned; the file never changes.
    QCOMPARE(resavePng(dir.filePath("picture.png")).size(), QSize(4, 3));
    QVERIFY(resavePng(dir.filePath("picture.PNG")).isNull());
    QVERIFY(resavePng(dir.filePath("picture.old.png")).isNull());
    QVERIFY(resavePng(dir.filePath("broken.png")).isNull());
    QVERIFY(resavePng(dir.filePath("missing.png")).isNull());
    for (const QString &name : names) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before[name]);
    }

    // Every readable picture still loads, a missing or broken one is no error.
    QVERIFY(!loadPicture(dir.filePath("picture.png")).isNull());
    QVERIFY(!loadPicture(dir.filePath("picture.PNG")).isNull());
    QVERIFY(loadPicture(dir.filePath("missing.png")).isNull());
    QVERIFY(loadPicture(dir.filePath("broken.png")).isNull());
    QVERIFY(loadImage(dir.filePath("picture.PNG")).size() == QSize(4, 3));
    QVERIFY(!loadIcon(dir.filePath("picture.png")).isNull());
    QVERIFY(loadIcon(dir.filePath("missing.png")).isNull());
    QVERIFY(takeStatusWarnings().isEmpty()); // missing or broken: no error
}

// A FIFO (whose ordinary open waits for a writer for ever) or a folder in a
// picture's place gives no picture at once, and one status line per name.
void tst_Pictures::notAFileGivesNoPictureAndOneLine()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("Close.png");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("loading.gif");
    QVERIFY(QDir().mkpath(folder));
    takeStatusWarnings();
    QVERIFY(loadPicture(fifo).isNull());
    QVERIFY(loadIcon(fifo).isNull());
    QVERIFY(loadImage(fifo).isNull());
    QVERIFY(resavePng(fifo).isNull());
    QFile file;
    QVERIFY(!openPictureFile(folder, file));
    const QStringList warnings = takeStatusWarnings();
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).contains("Close.png\" is not a"), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(1).contains("loading.gif\" is not a"), qPrintable(warnings.at(1)));
}

// A picture is judged by the size its file declares before it is decoded:
// one larger than any window can show gives no picture and one status line
// per name, whatever it would decode to, and memory stays as it was.
void tst_Pictures::declaredSizeIsCheckedBeforeDecoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("PNG of 16000 x 16000") << "Close.png" << picturebomb::png(16000, 16000) << false;
    QTest::newRow("PNG one column too wide") << "wide.png" << picturebomb::png(1921, 1080) << false;
    QTest::newRow("PNG standing up") << "tall.png" << picturebomb::png(1080, 1920) << false;
    QTest::newRow("PNG as large as a window") << "full.png" << picturebomb::png(1920, 1080) << true;
    QTest::newRow("GIF of 16000 x 16000") << "loading.gif" << picturebomb::gif(16000, 16000) << false;
    QTest::newRow("GIF as large as a window") << "full.gif" << picturebomb::gif(1920, 1080) << true;
}

void tst_Pictures::declaredSizeIsCheckedBeforeDecoding()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    QVERIFY(bytes.size() < 64 * 1024); // small on disk
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    takeStatusWarnings();

    rusage before{};
    QCOMPARE(::getrusage(RUSAGE_SELF, &before), 0);
    const QImage image = loadImage(path);
    const QPixmap picture = loadPicture(path);
    const QIcon icon = loadIcon(path);
    QFile animation;
    const bool opened = openPictureFile(path, animation);
    rusage after{};
    QCOMPARE(::getrusage(RUSAGE_SELF, &after), 0);

    QCOMPARE(!image.isNull(), shown);
    QCOMPARE(!picture.isNull(), shown);
    QCOMPARE(!icon.isNull(), shown);
    QCOMPARE(opened, shown);
    QCOMPARE(animation.isOpen(), shown);
    if (shown) {
        QVERIFY(image.width() <= 1920 && image.height() <= 1080);
        QCOMPARE(animation.pos(), qint64(0)); // read from the start as it plays
    }
    // A picture a window can show is at most 1920 x 1080 x 4 bytes, some
    // 8 MB a copy; the refused ones are never decoded at all.
    const long grownKiB = after.ru_maxrss - before.ru_maxrss;
    QVERIFY2(grownKiB < 128 * 1024, qPrintable(QString::number(grownKiB)));
    const QStringList warnings = takeStatusWarnings();
    if (shown) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        return;
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).contains(name + "\" declares "), qPrintable(warnings.at(0)));
}

QTEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
