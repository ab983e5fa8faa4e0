// The picture helpers of the windows and boxes.
#include <QtTest>

#include "core/ui/Pictures.h"

class tst_Pictures : public QObject
{
    Q_OBJECT

private slots:
    void pictures();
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
}

QTEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
