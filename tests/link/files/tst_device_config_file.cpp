/*
 * Checks how a device configuration block is parsed from memory, loaded from disk and saved, using
 * temporary directories as the folders. One size table drives all three routes, so parse, load and
 * save must agree on which lengths are acceptable. A refused read must leave the caller's block as
 * it was, and a refused save must give an error text and create no file.
 */
#include <QtTest>

#include "link/files/DeviceConfigFile.h"

#include <QTemporaryDir>

#include <sys/stat.h>

Q_DECLARE_METATYPE(DeviceConfigFileResult)

class tst_DeviceConfigFile : public QObject
{
    Q_OBJECT

private slots:
    // Import refuses a FIFO at once (an ordinary open would wait for a
    // writer); export replaces a link at the chosen name and leaves the
    // file it pointed at alone.
    void fifoAndLinkAtTheName()
    {
        QTemporaryDir dir, outside;
        const QString fifo = dir.filePath("fifo.bin");
        // mkfifo takes a native path, hence encodeName. Its result is checked first because a name
        // that was never created also gives Unreadable, and the FIFO case would then prove
        // nothing.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QByteArray block("untouched");
        QCOMPARE(loadDeviceConfigFile(fifo, block), DeviceConfigFileResult::Unreadable);
        QCOMPARE(block, QByteArray("untouched"));
        const QString victim = outside.filePath("victim");
        {
            QFile v(victim);
            QVERIFY(v.open(QIODevice::WriteOnly));
            v.write("precious");
        }
        const QString link = dir.filePath("link.bin");
        QVERIFY(QFile::link(victim, link));
        QString error;
        QVERIFY2(saveDeviceConfigFile(link, QByteArray(300, 'c'), &error), qPrintable(error));
        QVERIFY(!QFileInfo(link).isSymLink());
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("precious"));
    }

    void sizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<DeviceConfigFileResult>("result");
        QTest::newRow("empty") << 0 << DeviceConfigFileResult::Empty;
        QTest::newRow("1 byte") << 1 << DeviceConfigFileResult::Ok;
        QTest::newRow("240 bytes, one packet") << 240 << DeviceConfigFileResult::Ok;
        QTest::newRow("241 bytes, two packets") << 241 << DeviceConfigFileResult::Ok;
        QTest::newRow("1 MiB") << 1024 * 1024 << DeviceConfigFileResult::Ok;
        QTest::newRow("1 MiB + 1") << 1024 * 1024 + 1 << DeviceConfigFileResult::TooLarge;
    }
    void sizes()
    {
        QFETCH(int, size);
        QFETCH(DeviceConfigFileResult, result);
        QByteArray contents(size, '\0');
        // 7 is odd, so i * 7 modulo 256 runs through all 256 byte values before it repeats: byte
        // 37 is 259 - 256 = 3. Zero bytes and bytes above 127 therefore occur in the longer rows,
        // and a lost or shifted byte shows.
        for (int i = 0; i < size; ++i)
            contents[i] = char(i * 7);

        QByteArray block("untouched");
        QCOMPARE(parseDeviceConfigFile(contents, block), result);
        QCOMPARE(block, result == DeviceConfigFileResult::Ok ? contents : QByteArray("untouched"));

        QTemporaryDir dir;
        const QString path = dir.filePath("device.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        // An accepted parse has already put the contents in block, so it is reset; otherwise the
        // load could do nothing and still pass.
        block = "untouched";
        QCOMPARE(loadDeviceConfigFile(path, block), result);
        QCOMPARE(block, result == DeviceConfigFileResult::Ok ? contents : QByteArray("untouched"));

        // Export writes the block byte for byte and refuses what import refuses.
        const QString out = dir.filePath("export.bin");
        QString error;
        QCOMPARE(saveDeviceConfigFile(out, contents, &error, dir.path()), result == DeviceConfigFileResult::Ok);
        if (result == DeviceConfigFileResult::Ok) {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), contents);
        } else {
            QVERIFY(!error.isEmpty());
            QVERIFY(!QFileInfo::exists(out));
        }
    }

    void missingFileIsUnreadable()
    {
        QTemporaryDir dir;
        QByteArray block;
        QCOMPARE(loadDeviceConfigFile(dir.filePath("none.bin"), block), DeviceConfigFileResult::Unreadable);
    }
};

QTEST_GUILESS_MAIN(tst_DeviceConfigFile)
#include "tst_device_config_file.moc"
