// Reader and writer of the key-value files (config.ini and the language files).
#include <QtTest>

#include "core/KeyValueFile.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString alpha, beta, gamma_, delta;
const KeyBinding kTable[] = {
    {"Alpha", &alpha},
    {"Beta", &beta},
    {"Gamma", &gamma_},
    {"Delta", &delta},
};
const QStringList kDefaults = {"a0", "b0", "g0", "d0"};

void resetValues()
{
    for (int i = 0; i < 4; ++i)
        *kTable[i].target = kDefaults.at(i);
}

QStringList values()
{
    QStringList out;
    for (const KeyBinding &b : kTable)
        out << *b.target;
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

class tst_KeyValueFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString path() const { return dir_.filePath(QStringLiteral("kv.ini")); }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        QFile::remove(path());
        resetValues();
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("CR LF") << QByteArray("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\n")
                               << QStringList{"1", "2", "3", "4"};
        QTest::newRow("LF") << QByteArray("Alpha=1\nBeta=2\nGamma=3\nDelta=4\n")
                            << QStringList{"1", "2", "3", "4"};
        QTest::newRow("last line without end") << QByteArray("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4")
                                               << QStringList{"1", "2", "3", "4"};
        QTest::newRow("empty lines anywhere")
            << QByteArray("\r\n\nAlpha=1\r\n\r\n\nBeta=2\nGamma=3\r\n\r\nDelta=4\r\n\r\n")
            << QStringList{"1", "2", "3", "4"};
        QTest::newRow("empty file") << QByteArray() << kDefaults;
        QTest::newRow("text before the key") << QByteArray("xx Alpha=1\r\n##Beta=2\r\n")
                                             << QStringList{"1", "2", "g0", "d0"};
        QTest::newRow("value starts after the first =") << QByteArray("a=b Alpha=1\r\n")
                                                        << QStringList{"b Alpha=1", "b0", "g0", "d0"};
        QTest::newRow("value holding =") << QByteArray("Alpha=x=y==\r\nBeta==\r\n")
                                         << QStringList{"x=y==", "=", "g0", "d0"};
        QTest::newRow("blanks kept") << QByteArray("Alpha= lead\r\nBeta=trail \r\n")
                                     << QStringList{" lead", "trail ", "g0", "d0"};
        QTest::newRow("empty value") << QByteArray("Alpha=\r\nBeta=2\r\n")
                                     << QStringList{"", "2", "g0", "d0"};
        QTest::newRow("lone CR stays in the value") << QByteArray("Alpha=v\r\r\nBeta=w\r")
                                                    << QStringList{"v\r", "w\r", "g0", "d0"};
        QTest::newRow("UTF-8") << QByteArray("Alpha=\xe4\xb8\xad\xe6\x96\x87\r\n")
                               << QStringList{QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"), "b0", "g0", "d0"};
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf" "Alpha=1\r\nBeta=2\r\n")
                                         << QStringList{"1", "2", "g0", "d0"};
        // A missing line: each later line is compared with the entry in front
        // of its own, so nothing after the gap matches.
        QTest::newRow("missing third line") << QByteArray("Alpha=1\r\nBeta=2\r\nDelta=4\r\n")
                                            << QStringList{"1", "2", "g0", "d0"};
        QTest::newRow("line of blanks uses up an entry") << QByteArray("Alpha=1\r\n  \r\nGamma=3\r\nDelta=4\r\n")
                                                         << QStringList{"1", "b0", "3", "4"};
        QTest::newRow("blank before =") << QByteArray("Alpha =1\r\nBeta=2\r\n")
                                        << QStringList{"a0", "2", "g0", "d0"};
        QTest::newRow("case matters") << QByteArray("alpha=1\r\nBeta=2\r\n")
                                      << QStringList{"a0", "2", "g0", "d0"};
        QTest::newRow("lines past the table ignored")
            << QByteArray("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\nAlpha=9\r\n")
            << QStringList{"1", "2", "3", "4"};
        QTest::newRow("overlong line used up")
            << (QByteArray("Alpha=") + QByteArray(200000, 'x') + "\r\nBeta=2\r\nGamma=3\r\n")
            << QStringList{"a0", "2", "3", "d0"};
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QVERIFY(writeBytes(path(), file));
        readKeyValueFile(path(), kTable);
        QCOMPARE(values(), expected);
    }

    void readMissingFileChangesNothing()
    {
        readKeyValueFile(dir_.filePath(QStringLiteral("absent.ini")), kTable);
        QCOMPARE(values(), kDefaults);
    }

    void writeExactBytesAndReadBack()
    {
        alpha = QStringLiteral(" lead");
        beta = QStringLiteral("x=y");
        gamma_ = QStringLiteral("trail ");
        delta = QString::fromUtf8("\xe4\xb8\xad");
        QVERIFY(writeKeyValueFile(path(), kTable));
        QCOMPARE(readAll(path()),
                 QByteArray("Alpha= lead\r\nBeta=x=y\r\nGamma=trail \r\nDelta=\xe4\xb8\xad\r\n"));
        const QStringList written = values();
        resetValues();
        readKeyValueFile(path(), kTable);
        QCOMPARE(values(), written);
    }

    void lineBreakInValueBecomesBlank()
    {
        alpha = QStringLiteral("one\r\ntwo");
        beta = QStringLiteral("three\nfour\r");
        QVERIFY(writeKeyValueFile(path(), kTable));
        QCOMPARE(readAll(path()), QByteArray("Alpha=one  two\r\nBeta=three four \r\nGamma=g0\r\nDelta=d0\r\n"));
        resetValues();
        readKeyValueFile(path(), kTable);
        QCOMPARE(values(), (QStringList{"one  two", "three four ", "g0", "d0"}));
    }

    void writeReplacesWholeFile()
    {
        QVERIFY(writeBytes(path(), QByteArray("Old=1\r\n").repeated(50)));
        QVERIFY(writeKeyValueFile(path(), kTable));
        QCOMPARE(readAll(path()), QByteArray("Alpha=a0\r\nBeta=b0\r\nGamma=g0\r\nDelta=d0\r\n"));
    }

    void writeCreatesMissingFolders()
    {
        const QString deep = dir_.filePath(QStringLiteral("a/b/c/kv.ini"));
        QVERIFY(writeKeyValueFile(deep, kTable));
        QCOMPARE(readAll(deep), QByteArray("Alpha=a0\r\nBeta=b0\r\nGamma=g0\r\nDelta=d0\r\n"));
    }

    void ownerOnlyMode()
    {
        QVERIFY(writeBytes(path(), "Alpha=1\r\n"));
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        QVERIFY(writeKeyValueFile(path(), kTable, /*ownerOnly=*/true));
        QCOMPARE(QFileInfo(path()).permissions() & 0x0777,
                 QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser));
        QVERIFY(writeKeyValueFile(dir_.filePath(QStringLiteral("new.ini")), kTable, true));
        QCOMPARE(QFileInfo(dir_.filePath(QStringLiteral("new.ini"))).permissions() & 0x0777,
                 QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser));
    }

    // A write that fails part-way (here: the file size limit is hit, which
    // stops root as well) leaves the previous file whole and no temporary
    // file behind.
    void failedWriteKeepsOldFile()
    {
        const QString sub = dir_.filePath(QStringLiteral("limit"));
        QVERIFY(QDir().mkpath(sub));
        const QString file = sub + QStringLiteral("/kv.ini");
        const QByteArray old("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\n");
        QVERIFY(writeBytes(file, old));
        alpha = QString(100000, QLatin1Char('z'));

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool ok = writeKeyValueFile(file, kTable);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QCOMPARE(readAll(file), old);
        QCOMPARE(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList{"kv.ini"});
    }

    void readOnlyFolderKeepsOldFile()
    {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const QString sub = dir_.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(sub));
        const QString file = sub + QStringLiteral("/kv.ini");
        const QByteArray old("Alpha=1\r\n");
        QVERIFY(writeBytes(file, old));
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool ok = writeKeyValueFile(file, kTable);
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!ok);
        QCOMPARE(readAll(file), old);
    }
};

QTEST_GUILESS_MAIN(tst_KeyValueFile)
#include "tst_key_value_file.moc"
