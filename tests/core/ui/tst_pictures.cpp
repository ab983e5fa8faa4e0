// The picture helpers of the windows and boxes.
#include <QtTest>

#include "core/StatusWarnings.h"
#include "core/ui/Pictures.h"

#include <sys/stat.h>

class tst_Pictures : public QObject
{
    Q_OBJECT

private slots:
    void pictures();
    void notAFileGivesNoPictureAndOneLine();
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

QTEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
