/*
 * Checks the file format for ten scene polling groups and the two decisions made from such data:
 * which scenes a group names on a given device, and whether polling may start. sample() supplies
 * groups whose bytes sit at the edges of the layout, and serialising serves both as the thing
 * under test and as the way two sets of groups are compared. A file is accepted by its exact size
 * of 340 bytes, and a refused load leaves the caller's groups unchanged.
 */
#include <QtTest>

#include "link/files/ScenePollingFile.h"

#include <QTemporaryDir>

#include <sys/stat.h>

Q_DECLARE_METATYPE(ScenePollingFileResult)
Q_DECLARE_METATYPE(PollingStartCheck)
Q_DECLARE_METATYPE(QVector<quint32>)

namespace {

ScenePollingGroups sample()
{
    // Groups not set here stay zero from the braces. A used member byte holds its scene number
    // plus one, so 0 is free to mean no scene.
    ScenePollingGroups g{};
    // Group 1 holds scenes 2 and 5 (bytes 2 and 5 hold 3 and 6), 30 seconds.
    g[0].members[2] = 3;
    g[0].members[5] = 6;
    g[0].setSeconds(30);
    // The last member of the last group and its seconds fill the end of the file, so an offset
    // that drifts from group to group shows here. 86400 is also the longest time startCheck()
    // accepts.
    g[9].members[29] = 30;
    g[9].setSeconds(86400);
    // Four different bytes, so that a swapped byte order cannot go unnoticed.
    g[4].setSeconds(0x01020304);
    return g;
}

bool sameGroups(const ScenePollingGroups &a, const ScenePollingGroups &b)
{
    return serialiseScenePollingFile(a) == serialiseScenePollingFile(b);
}

// QVERIFY returns from this helper alone when it fails: the test is marked as failed, but the
// caller goes on to its next statement.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class tst_ScenePollingFile : public QObject
{
    Q_OBJECT

private slots:
    // Import refuses a FIFO at once (an ordinary open would wait for a
    // writer); export replaces a link at the chosen name and leaves the
    // file it pointed at alone.
    void fifoAndLinkAtTheName()
    {
        QTemporaryDir dir, outside;
        const QString fifo = dir.filePath("fifo.dat");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ScenePollingGroups groups = sample();
        QCOMPARE(loadScenePollingFile(fifo, groups), ScenePollingFileResult::Unreadable);
        QVERIFY(sameGroups(groups, sample()));
        const QString victim = outside.filePath("victim");
        {
            QFile v(victim);
            QVERIFY(v.open(QIODevice::WriteOnly));
            v.write("precious");
        }
        const QString link = dir.filePath("link.dat");
        QVERIFY(QFile::link(victim, link));
        QString error;
        QVERIFY2(saveScenePollingFile(link, sample(), &error), qPrintable(error));
        QVERIFY(!QFileInfo(link).isSymLink());
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("precious"));
    }

    void layoutByteByByte()
    {
        const QByteArray b = serialiseScenePollingFile(sample());
        QCOMPARE(b.size(), 340);
        // Each group takes 34 bytes: 30 members, then the seconds as four bytes with the highest
        // first. Group 9 starts at 9 * 34 = 306 and its seconds at 336, where 86400 is 00 01 51
        // 80. Each replacement has the length of what it replaces, so the array stays at 340
        // bytes.
        QByteArray expected(340, '\0');
        expected[2] = 3;
        expected[5] = 6;
        expected.replace(30, 4, QByteArray::fromHex("0000001E"));
        expected[9 * 34 + 29] = 30;
        expected.replace(9 * 34 + 30, 4, QByteArray::fromHex("00015180"));
        expected.replace(4 * 34 + 30, 4, QByteArray::fromHex("01020304"));
        QCOMPARE(b.toHex(), expected.toHex());
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ScenePollingFileResult>("result");
        const QByteArray good = serialiseScenePollingFile(sample());
        QTest::newRow("340 bytes") << good << ScenePollingFileResult::Ok;
        QTest::newRow("all zero") << QByteArray(340, '\0') << ScenePollingFileResult::Ok;
        QTest::newRow("339 bytes") << good.left(339) << ScenePollingFileResult::WrongSize;
        QTest::newRow("341 bytes") << good + "x" << ScenePollingFileResult::WrongSize;
        QTest::newRow("empty") << QByteArray() << ScenePollingFileResult::WrongSize;
        QTest::newRow("34 bytes, one group") << good.left(34) << ScenePollingFileResult::WrongSize;
    }
    void parse()
    {
        QFETCH(QByteArray, file);
        QFETCH(ScenePollingFileResult, result);
        ScenePollingGroups groups{};
        // Group 3 starts non-zero so that both outcomes can be seen: an accepted file must
        // overwrite it, a refused one must keep it.
        groups[3].members[0] = 1;
        groups[3].setSeconds(7);
        const ScenePollingGroups before = groups;
        QCOMPARE(parseScenePollingFile(file, groups), result);
        if (result == ScenePollingFileResult::Ok)
            QCOMPARE(serialiseScenePollingFile(groups), file);
        else
            QVERIFY(sameGroups(groups, before)); // a refused import changes nothing
    }

    void fileRoundTripAndRefusals()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("baseSP.bin");
        ScenePollingGroups groups = sample();
        QString error;
        QVERIFY(saveScenePollingFile(path, groups, &error, dir.path()));
        ScenePollingGroups back{};
        QVERIFY(loadScenePollingFile(path, back) == ScenePollingFileResult::Ok);
        QVERIFY(sameGroups(back, groups));

        QVERIFY(loadScenePollingFile(dir.filePath("none.bin"), back) == ScenePollingFileResult::Missing);
        writeFile(dir.filePath("big.bin"), QByteArray(100000, '\1'));
        QVERIFY(loadScenePollingFile(dir.filePath("big.bin"), back) == ScenePollingFileResult::WrongSize);
        writeFile(dir.filePath("short.bin"), QByteArray(339, '\1'));
        QVERIFY(loadScenePollingFile(dir.filePath("short.bin"), back) == ScenePollingFileResult::WrongSize);
        // back still holds the groups from the first load, so none of the three refusals above
        // wrote to it.
        QVERIFY(sameGroups(back, groups));
    }

    void scenesOfGroup_data()
    {
        QTest::addColumn<QByteArray>("members"); // first bytes of the group
        QTest::addColumn<quint32>("sceneCount");
        QTest::addColumn<QVector<quint32>>("scenes");
        QTest::addColumn<bool>("fits");
        QTest::newRow("scenes 2 and 5") << QByteArray::fromHex("000003000006") << 6u << QVector<quint32>{2, 5} << true;
        QTest::newRow("bytes past the count ignored")
            << QByteArray::fromHex("01000000000000000009") << 6u << QVector<quint32>{0} << true;
        // 7 stands for scene 6, but a count of 6 allows only 0 to 5. The scene is still listed; it
        // is groupFitsDevice() that turns it down.
        QTest::newRow("value above the count") << QByteArray::fromHex("07") << 6u << QVector<quint32>{6} << false;
        QTest::newRow("no scenes on the device") << QByteArray::fromHex("01") << 0u << QVector<quint32>{} << true;
        // Each of the 30 bytes is 30, which gives scene 29. The count of 40 is cut to the 30
        // members there are, and repeated scenes stay in the list.
        QTest::newRow("count above 30 limited")
            << QByteArray(30, '\x1E') << 40u << QVector<quint32>(30, 29) << true;
    }
    void scenesOfGroup()
    {
        QFETCH(QByteArray, members);
        QFETCH(quint32, sceneCount);
        QFETCH(QVector<quint32>, scenes);
        QFETCH(bool, fits);
        ScenePollingGroup g{};
        for (int i = 0; i < members.size(); ++i)
            g.members[i] = quint8(members[i]);
        // The slot has the same name as the function under test and hides it inside the class, so
        // the leading :: is needed.
        QCOMPARE(::scenesOfGroup(g, sceneCount), scenes);
        QCOMPARE(groupFitsDevice(g, sceneCount), fits);
    }

    void startCheck_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("rows");
        QTest::addColumn<PollingStartCheck>("result");
        QTest::newRow("ok") << 0 << "10" << 3 << PollingStartCheck::Ok;
        QTest::newRow("last group") << 9 << "5" << 1 << PollingStartCheck::Ok;
        QTest::newRow("group 10") << 10 << "10" << 3 << PollingStartCheck::GroupIdError;
        QTest::newRow("group 11") << 11 << "10" << 3 << PollingStartCheck::GroupIdError;
        QTest::newRow("group -1") << -1 << "10" << 3 << PollingStartCheck::GroupIdError;
        QTest::newRow("4 s") << 0 << "4" << 3 << PollingStartCheck::PollingTimeError;
        QTest::newRow("86400 s") << 0 << "86400" << 3 << PollingStartCheck::Ok;
        QTest::newRow("86401 s") << 0 << "86401" << 3 << PollingStartCheck::PollingTimeError;
        QTest::newRow("empty text") << 0 << "" << 3 << PollingStartCheck::PollingTimeError;
        // Too large for 32 bits, so it must be refused rather than wrapped to some time within 5
        // to 86400.
        QTest::newRow("huge") << 0 << "99999999999" << 3 << PollingStartCheck::PollingTimeError;
        QTest::newRow("no rows") << 0 << "10" << 0 << PollingStartCheck::PollingItemError;
    }
    void startCheck()
    {
        QFETCH(int, group);
        QFETCH(QString, time);
        QFETCH(int, rows);
        QFETCH(PollingStartCheck, result);
        quint32 seconds = 0;
        QCOMPARE(checkPollingStart(group, time, rows, &seconds), result);
        if (result == PollingStartCheck::Ok)
            QCOMPARE(seconds, time.toUInt());
    }
};

QTEST_GUILESS_MAIN(tst_ScenePollingFile)
#include "tst_scene_polling_file.moc"
