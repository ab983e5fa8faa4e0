// Reader and writer of the key-value files (config.ini and the language files).
#include <QtTest>

#include "core/KeyValueFile.h"
#include "core/StatusWarnings.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The values live at file scope because the table below holds their addresses. Every test shares
// them, so they are reset before each one.
QString alpha, beta, gamma_, delta;
// The order matters: it is the order in which lines are written, and the place at which the reader
// first expects each key.
const KeyBinding kTable[] = {
    {"Alpha", &alpha},
    {"Beta", &beta},
    {"Gamma", &gamma_},
    {"Delta", &delta},
};
// One value per table entry, in the same order and all different, so a value that lands in the
// wrong entry shows up.
const QStringList kDefaults = {"a0", "b0", "g0", "d0"};

void resetValues()
{
    for (int i = 0; i < 4; ++i)
        *kTable[i].target = kDefaults.at(i);
}

// Reads through the table's pointers, so the list is in table order and can be compared with the
// expected rows directly.
QStringList values()
{
    QStringList out;
    for (const KeyBinding &b : kTable)
        out << *b.target;
    return out;
}

// A file that can't be opened gives a marker text instead of an empty array, so that a missing
// file and an empty one can be told apart.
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

// All tests share one temporary folder that lasts for the whole run. Only kv.ini and the four
// values are reset between them, so a test whose other files could disturb a later one has to
// remove them itself.
class tst_KeyValueFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString path() const { return dir_.filePath(QStringLiteral("kv.ini")); }
    // Passed to each save as the folder it must not write outside of.
    QString root() const { return dir_.path(); }

private slots:
    // Runs before every test function and every data row. When kv.ini is a symbolic link, the
    // removal takes away the link and not the file it leads to.
    void init()
    {
        QVERIFY(dir_.isValid());
        QFile::remove(path());
        resetValues();
    }

    // The test reads without a source of built-in values, so an entry that isn't found must keep
    // what init() gave it: a0, b0, g0 or d0.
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
        // The key may stand anywhere in the line, but the value begins after the first = of the
        // line, not after the key. Here Alpha is matched and gets "b Alpha=1".
        QTest::newRow("value starts after the first =") << QByteArray("a=b Alpha=1\r\n")
                                                        << QStringList{"b Alpha=1", "b0", "g0", "d0"};
        QTest::newRow("value holding =") << QByteArray("Alpha=x=y==\r\nBeta==\r\n")
                                         << QStringList{"x=y==", "=", "g0", "d0"};
        QTest::newRow("blanks kept") << QByteArray("Alpha= lead\r\nBeta=trail \r\n")
                                     << QStringList{" lead", "trail ", "g0", "d0"};
        // An empty value counts as found: it replaces a0 and is not treated as a missing entry.
        QTest::newRow("empty value") << QByteArray("Alpha=\r\nBeta=2\r\n")
                                     << QStringList{"", "2", "g0", "d0"};
        // A lone CR ends a line (files from old editors), it is not a part of
        // the value; else the first entry would swallow the whole file.
        QTest::newRow("lone CR ends a line") << QByteArray("Alpha=v\r\r\nBeta=w\r")
                                             << QStringList{"v", "w", "g0", "d0"};
        QTest::newRow("CR line ends") << QByteArray("Alpha=1\rBeta=2\rGamma=3\rDelta=4\r")
                                      << QStringList{"1", "2", "3", "4"};
        QTest::newRow("mixed line ends") << QByteArray("Alpha=1\rBeta=2\nGamma=3\r\n\rDelta=4")
                                         << QStringList{"1", "2", "3", "4"};
        QTest::newRow("UTF-8") << QByteArray("Alpha=\xe4\xb8\xad\xe6\x96\x87\r\n")
                               << QStringList{QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"), "b0", "g0", "d0"};
        // The literal is split because A is a hex digit: joined, \xbf would take it in as part of
        // the escape. The mark must not become part of the first line's key or value.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf" "Alpha=1\r\nBeta=2\r\n")
                                         << QStringList{"1", "2", "g0", "d0"};
        // Small damage: lines away from their place are found by their key;
        // only an entry that is nowhere keeps its value.
        QTest::newRow("missing third line") << QByteArray("Alpha=1\r\nBeta=2\r\nDelta=4\r\n")
                                            << QStringList{"1", "2", "g0", "4"};
        QTest::newRow("missing first line") << QByteArray("Beta=2\r\nGamma=3\r\nDelta=4\r\n")
                                            << QStringList{"a0", "2", "3", "4"};
        // The second Alpha stands where Beta is expected and pushes the later lines down by one,
        // so Beta, Gamma and Delta are found by key.
        QTest::newRow("doubled line") << QByteArray("Alpha=1\r\nAlpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\n")
                                      << QStringList{"1", "2", "3", "4"};
        QTest::newRow("lines swapped") << QByteArray("Alpha=1\r\nGamma=3\r\nBeta=2\r\nDelta=4\r\n")
                                       << QStringList{"1", "2", "3", "4"};
        QTest::newRow("foreign line inserted") << QByteArray("Alpha=1\r\nOld=x\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\n")
                                               << QStringList{"1", "2", "3", "4"};
        QTest::newRow("out of place with text in front") << QByteArray("Alpha=1\r\n##Gamma=3\r\n")
                                                         << QStringList{"1", "b0", "3", "d0"};
        // Delta belongs on the fourth line. Both of its lines are elsewhere, on the second and
        // third, so the earlier one gives 4.
        QTest::newRow("first of two out of place counts")
            << QByteArray("Alpha=1\r\nDelta=4\r\nDelta=5\r\n") << QStringList{"1", "b0", "g0", "4"};
        // The first line is Alpha's place, so Beta=9 is out of place there. Beta=2 is on the
        // second line, its own, and wins although it comes later.
        QTest::newRow("in place wins over out of place")
            << QByteArray("Beta=9\r\nBeta=2\r\n") << QStringList{"a0", "2", "g0", "d0"};
        QTest::newRow("line of blanks uses up an entry") << QByteArray("Alpha=1\r\n  \r\nGamma=3\r\nDelta=4\r\n")
                                                         << QStringList{"1", "b0", "3", "4"};
        // The = must follow the key directly. This row puts the line out of place, so it shows
        // that the search by key is as strict as the match in place.
        QTest::newRow("blank before = (by key too)") << QByteArray("Beta=2\r\nAlpha =1\r\n")
                                                     << QStringList{"a0", "2", "g0", "d0"};
        QTest::newRow("blank before =") << QByteArray("Alpha =1\r\nBeta=2\r\n")
                                        << QStringList{"a0", "2", "g0", "d0"};
        QTest::newRow("case matters") << QByteArray("alpha=1\r\nBeta=2\r\n")
                                      << QStringList{"a0", "2", "g0", "d0"};
        // The fifth line repeats a key that was already found in its place, so the 9 must not
        // replace the 1.
        QTest::newRow("lines past the table ignored")
            << QByteArray("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\nAlpha=9\r\n")
            << QStringList{"1", "2", "3", "4"};
        // The long line is dropped whole, not cut to a shorter value, so Alpha keeps a0. It still
        // counts as the first line, which leaves Beta and Gamma in their places.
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

    // Entries the file does not hold take their built-in value; what the
    // read found tells a damaged file from a short one.
    void readReportsWhatItFound_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("foundByKey");
        QTest::addColumn<int>("missing");
        // foundByKey counts entries found away from their place, missing those found nowhere.
        QTest::newRow("whole") << QByteArray("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\n")
                               << QStringList{"1", "2", "3", "4"} << false << 0 << 0;
        // A file that just stops early is not damaged: the lines it has are all in place, and the
        // two it lacks take their built-in values.
        QTest::newRow("short, from an older version") << QByteArray("Alpha=1\r\nBeta=2\r\n")
                                                      << QStringList{"1", "2", "G", "D"} << false << 0 << 2;
        QTest::newRow("empty lines only") << QByteArray("\r\n\n\r") << QStringList{"A", "B", "G", "D"} << false << 0 << 4;
        // Without the Beta line, Gamma and Delta each move up one place. That makes two found by
        // key and one missing.
        QTest::newRow("line lost") << QByteArray("Alpha=1\r\nGamma=3\r\nDelta=4\r\n")
                                   << QStringList{"1", "B", "3", "4"} << true << 2 << 1;
        QTest::newRow("line doubled") << QByteArray("Alpha=1\r\nBeta=2\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\n")
                                      << QStringList{"1", "2", "3", "4"} << true << 2 << 0;
        // Both counts are 0 and the file is still damaged, so damage can't be worked out from the
        // counts alone.
        QTest::newRow("line past the end") << QByteArray("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\nx=1\r\n")
                                           << QStringList{"1", "2", "3", "4"} << true << 0 << 0;
        // Alpha's line is too long to use and Gamma and Delta are absent, which makes three
        // missing. Beta is still in its place, so nothing is found by key.
        QTest::newRow("overlong line") << (QByteArray("Alpha=") + QByteArray(100000, 'x') + "\r\nBeta=2\r\n")
                                       << QStringList{"A", "2", "G", "D"} << true << 0 << 3;
    }

    void readReportsWhatItFound()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QFETCH(bool, damaged);
        QFETCH(int, foundByKey);
        QFETCH(int, missing);
        QVERIFY(writeBytes(path(), file));
        // Differs from the built-in values, so an entry that merely kept its old value can't pass
        // for one that was given its built-in one.
        alpha = beta = gamma_ = delta = QStringLiteral("current");
        const QStringList builtIn = {"A", "B", "G", "D"};
        // Taking the warnings empties the list, so the count at the end covers this read alone.
        takeStatusWarnings();
        // The function is called with the entry's index in the table and supplies the value for an
        // entry that the file lacks.
        const KeyValueRead read = readKeyValueFile(path(), kTable, [&](int i) { return builtIn.at(i); });
        QCOMPARE(values(), expected);
        QVERIFY(read.present);
        QVERIFY(!read.refused);
        QCOMPARE(read.damaged, damaged);
        QCOMPARE(read.foundByKey, foundByKey);
        QCOMPARE(read.missing, missing);
        // One warning per damaged file, however many of its entries were moved or lost.
        QCOMPARE(takeStatusWarnings().size(), damaged ? 1 : 0);
    }

    // A save that replaces a file read as damaged first keeps it beside it,
    // says so, and keeps each damaged version under a name of its own.
    void damagedFileKeptBeforeSave()
    {
        const QByteArray damaged("Alpha=1\r\nGamma=3\r\nDelta=4\r\n");
        QVERIFY(writeBytes(path(), damaged));
        // The result is dropped on purpose: the save below has to know of the damage from this
        // earlier read, without being told by its caller.
        readKeyValueFile(path(), kTable);
        takeStatusWarnings();
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        QCOMPARE(readAll(path() + ".damaged"), damaged);
        QCOMPARE(readAll(path()), QByteArray("Alpha=1\r\nBeta=b0\r\nGamma=3\r\nDelta=4\r\n"));
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("kv.ini.damaged"), qPrintable(warnings.first()));

        // Saved once, the file is sound: the next save keeps no copy.
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        QCOMPARE(takeStatusWarnings(), QStringList());

        // A single Beta line stands in Alpha's place, which is enough to count as damage. The name
        // .damaged is taken by now, so this copy must get .damaged.2 and leave the first one
        // alone.
        const QByteArray second("Beta=2\r\n");
        QVERIFY(writeBytes(path(), second));
        readKeyValueFile(path(), kTable);
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        QCOMPARE(readAll(path() + ".damaged"), damaged);
        QCOMPARE(readAll(path() + ".damaged.2"), second);
        // init() doesn't remove these copies, and one left behind would change the name that the
        // next test's copy gets.
        QFile::remove(path() + ".damaged");
        QFile::remove(path() + ".damaged.2");
    }

    // For a link that stays inside the root, the save replaces the file behind it and keeps the
    // link. The copy is named after the link, not after real.ini, and must hold the old bytes
    // itself: a copy that was only another link would show the new content.
    void damagedCopyFollowsTheLink()
    {
        const QString target = dir_.filePath(QStringLiteral("real.ini"));
        const QByteArray damaged("Beta=2\r\n");
        QVERIFY(writeBytes(target, damaged));
        QVERIFY(QFile::link(target, path()));
        readKeyValueFile(path(), kTable);
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        QVERIFY(QFileInfo(path()).isSymLink());
        QCOMPARE(readAll(path() + ".damaged"), damaged);
        QVERIFY(readAll(target).startsWith("Alpha=a0\r\n"));
        QFile::remove(path() + ".damaged");
        QFile::remove(target);
    }

    // Settings and language files are a few KiB; a huge file is not read (it
    // would stall the start) and is kept before a save replaces it.
    void oversizedFileRefused()
    {
        // Nine bytes over the limit, with a valid first line. Alpha must still end up with the
        // built-in value, which shows that not even the usable start of the file is taken.
        QByteArray big = "Alpha=1\r\n";
        big += QByteArray(int(kMaxKeyValueFileBytes), '#');
        QVERIFY(writeBytes(path(), big));
        takeStatusWarnings();
        const KeyValueRead read = readKeyValueFile(path(), kTable, [](int) { return QStringLiteral("built-in"); });
        QVERIFY(read.present && read.refused && read.damaged);
        QCOMPARE(read.missing, 4);
        QCOMPARE(alpha, QStringLiteral("built-in"));
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("larger than 4 MiB"), qPrintable(warnings.first()));
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        // The copy has the full size, so the file is kept whole and not cut at the limit.
        QCOMPARE(QFileInfo(path() + ".damaged").size(), qint64(big.size()));
        QFile::remove(path() + ".damaged");
    }

    // A save never writes outside its root through a symbolic link: the link
    // and what it leads to stay as they were, and the refusal is reported.
    void linkOutsideRootRefused_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("linkedFolder");
        QTest::newRow("link to a file outside") << false << false;
        // Nothing exists at the far end, so a save that followed the link would create a new file
        // outside the root.
        QTest::newRow("dangling link outside") << true << false;
        // Here the file itself is no link but the folder above it is, so checking the last part of
        // the path alone would not be enough.
        QTest::newRow("folder linked outside") << false << true;
    }

    void linkOutsideRootRefused()
    {
        QFETCH(bool, dangling);
        QFETCH(bool, linkedFolder);
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("system.conf"));
        if (!dangling)
            QVERIFY(writeBytes(victim, "keep me\n"));
        const QString inside = dir_.filePath(QStringLiteral("sub"));
        QString file = path();
        if (linkedFolder) {
            QVERIFY(QFile::link(outside.path(), inside));
            file = inside + QStringLiteral("/system.conf");
        } else {
            QVERIFY(QFile::link(victim, file));
        }
        takeStatusWarnings();
        QVERIFY(!writeKeyValueFile(file, kTable, root()));
        QCOMPARE(readAll(victim), dangling ? QByteArray("<missing>") : QByteArray("keep me\n"));
        // The listing includes hidden files, so a temporary file left in the outside folder fails
        // the test too.
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), dangling ? QStringList() : QStringList{"system.conf"});
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith("Not saved"), qPrintable(warnings.first()));
        // Removes the link, not the folder it leads to. init() doesn't clear this name; in the
        // rows that made no such link there is nothing to remove.
        QFile::remove(inside);
    }

    // A folder to be made behind a link that leads out of root is not made.
    void folderOutsideRootNotMade()
    {
        QTemporaryDir outside;
        const QString inside = dir_.filePath(QStringLiteral("away"));
        QVERIFY(QFile::link(outside.path(), inside));
        // The folder "new" doesn't exist yet, so the link has to be noticed before any folders are
        // made, not just when the file is opened.
        QVERIFY(!writeKeyValueFile(inside + QStringLiteral("/new/kv.ini"), kTable, root()));
        QVERIFY(!QFileInfo::exists(outside.filePath(QStringLiteral("new"))));
        // Drops what the refused save reported, so that it isn't counted by a later test.
        takeStatusWarnings();
        QFile::remove(inside);
    }

    void readMissingFileChangesNothing()
    {
        readKeyValueFile(dir_.filePath(QStringLiteral("absent.ini")), kTable);
        QCOMPARE(values(), kDefaults);
    }

    // Fixes the file format byte by byte: table order, CR LF after every line including the last,
    // blanks and further = signs kept, text as UTF-8. Reading the file back must then give the
    // same values.
    void writeExactBytesAndReadBack()
    {
        alpha = QStringLiteral(" lead");
        beta = QStringLiteral("x=y");
        gamma_ = QStringLiteral("trail ");
        delta = QString::fromUtf8("\xe4\xb8\xad");
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        QCOMPARE(readAll(path()),
                 QByteArray("Alpha= lead\r\nBeta=x=y\r\nGamma=trail \r\nDelta=\xe4\xb8\xad\r\n"));
        // Taken before the reset; otherwise the comparison would be against the defaults.
        const QStringList written = values();
        resetValues();
        readKeyValueFile(path(), kTable);
        QCOMPARE(values(), written);
    }

    // Each CR and each LF becomes one blank, so "one\r\ntwo" gets two. Written as they are, they
    // would end the line early: the value would be cut and the lines after it would move out of
    // place.
    void lineBreakInValueBecomesBlank()
    {
        alpha = QStringLiteral("one\r\ntwo");
        beta = QStringLiteral("three\nfour\r");
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        QCOMPARE(readAll(path()), QByteArray("Alpha=one  two\r\nBeta=three four \r\nGamma=g0\r\nDelta=d0\r\n"));
        resetValues();
        readKeyValueFile(path(), kTable);
        QCOMPARE(values(), (QStringList{"one  two", "three four ", "g0", "d0"}));
    }

    void writeReplacesWholeFile()
    {
        // The old content is 350 bytes and the new 39, so any part of the old file that was not
        // cut off would show at the end.
        QVERIFY(writeBytes(path(), QByteArray("Old=1\r\n").repeated(50)));
        QVERIFY(writeKeyValueFile(path(), kTable, root()));
        QCOMPARE(readAll(path()), QByteArray("Alpha=a0\r\nBeta=b0\r\nGamma=g0\r\nDelta=d0\r\n"));
    }

    void writeCreatesMissingFolders()
    {
        const QString deep = dir_.filePath(QStringLiteral("a/b/c/kv.ini"));
        QVERIFY(writeKeyValueFile(deep, kTable, root()));
        QCOMPARE(readAll(deep), QByteArray("Alpha=a0\r\nBeta=b0\r\nGamma=g0\r\nDelta=d0\r\n"));
    }

    void ownerOnlyMode()
    {
        QVERIFY(writeBytes(path(), "Alpha=1\r\n"));
        // Starts with read access for group and others, so the save must narrow the mode of an
        // existing file and not carry it over. The second save below checks a file that didn't
        // exist before.
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        QVERIFY(writeKeyValueFile(path(), kTable, root(), /*ownerOnly=*/true));
        // Qt reports the owner's rights and the current user's rights in separate bits. The mask
        // drops the owner's and keeps user, group and others, so the expected result is 0x0600.
        QCOMPARE(QFileInfo(path()).permissions() & 0x0777,
                 QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser));
        QVERIFY(writeKeyValueFile(dir_.filePath(QStringLiteral("new.ini")), kTable, root(), true));
        QCOMPARE(QFileInfo(dir_.filePath(QStringLiteral("new.ini"))).permissions() & 0x0777,
                 QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser));
    }

    // A write that fails part-way (here: the file size limit is hit, which
    // stops root as well) leaves the previous file whole and no temporary
    // file behind.
    void failedWriteKeepsOldFile()
    {
        // A folder of its own, so that the listing at the end can expect kv.ini and nothing else.
        const QString sub = dir_.filePath(QStringLiteral("limit"));
        QVERIFY(QDir().mkpath(sub));
        const QString file = sub + QStringLiteral("/kv.ini");
        const QByteArray old("Alpha=1\r\nBeta=2\r\nGamma=3\r\nDelta=4\r\n");
        QVERIFY(writeBytes(file, old));
        // Makes the new content far larger than the 4096 bytes allowed below, so the write can't
        // complete.
        alpha = QString(100000, QLatin1Char('z'));

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process. Ignored, it lets the write return an error,
        // which the save can then report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Lowers the soft limit alone. The hard limit stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is stored and checked later, because a failing check leaves the function at
        // once, and the limit would then stay in force for the remaining tests.
        const bool ok = writeKeyValueFile(file, kTable, root());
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
        // The file itself stays writable and only its folder is closed to new files. A save that
        // overwrote the file in place would succeed here, so the expected failure shows that there
        // is no such fallback.
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool ok = writeKeyValueFile(file, kTable, root());
        // Restored before the checks, so that the temporary folder can be deleted at the end even
        // if one of them fails.
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!ok);
        QCOMPARE(readAll(file), old);
    }
};

QTEST_GUILESS_MAIN(tst_KeyValueFile)
#include "tst_key_value_file.moc"
