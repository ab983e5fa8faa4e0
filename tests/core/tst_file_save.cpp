/*
 * Runs the file functions against real files, links, FIFOs and folders in temporary directories,
 * then looks at what is left on disk as well as at the result. A save given a root follows a link
 * whose target stays inside that root and refuses one that leads out. A save without a root
 * replaces the name itself, so a link's target is untouched. The last tests cover reading, where a
 * size limit applies and only regular files are accepted, directly or through a link.
 */
#include <QtTest>

#include "core/FileSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The whole-file writer: replaces a file only when every byte is written,
// reports failures, and keeps saves with a root inside it.
class tst_FileSave : public QObject
{
    Q_OBJECT

private:
    // The marker keeps a missing file from being taken for an empty one.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // QVERIFY contains a plain return, so this helper must return void, and a failure leaves only
    // the helper. The file is closed at the end of the scope, which gets the bytes written before
    // the caller goes on.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void writesNewAndReplacesOld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.bin");
        QString error;
        QVERIFY(saveFileWhole(path, "first", &error));
        QCOMPARE(contents(path), QByteArray("first"));
        // Empty content is a valid save: the old bytes must go, and the file must remain.
        QVERIFY(saveFileWhole(path, QByteArray(), &error));
        QCOMPARE(contents(path), QByteArray());
        QVERIFY(saveFileWhole(path, "second", &error, dir.path()));
        QCOMPARE(contents(path), QByteArray("second"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.bin"});
    }

    void missingFolderIsReported()
    {
        QTemporaryDir dir;
        QString error;
        // The folders of a path are not made by a save, so a missing one is an error.
        QVERIFY(!saveFileWhole(dir.filePath("no/such/folder/a.bin"), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!saveFileWhole(QString(), "x", &error));
    }

    void folderInTheWayIsReported()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("a.bin"));
        QString error;
        QVERIFY(!saveFileWhole(dir.filePath("a.bin"), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(dir.filePath("a.bin")).isDir());
    }

    void unwritableFolderKeepsOldFile()
    {
        // Permission bits do not hold root back, so the save would succeed and the test would
        // prove nothing.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        const QString path = dir.filePath("a.bin");
        write(path, "old");
        // The folder is locked, not the file. The old file is still writable, so writing straight
        // into it would succeed and lose "old".
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QString error;
        QVERIFY(!saveFileWhole(path, "new", &error));
        // The folder is unlocked before the remaining checks, because a failing one returns and
        // QTemporaryDir could not then remove the file.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), QByteArray("old"));
    }

    void symbolicLinks_data()
    {
        QTest::addColumn<QString>("linkTo");     // relative to the outside folder or the root
        QTest::addColumn<bool>("targetOutside");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("saved");
        QTest::newRow("inside, existing")   << "real.ini" << false << true  << true;
        // A link whose target does not exist yet is followed too: the save creates new.ini inside
        // the root and keeps the link.
        QTest::newRow("inside, dangling")   << "new.ini"  << false << false << true;
        QTest::newRow("outside, existing")  << "victim"   << true  << true  << false;
        QTest::newRow("outside, dangling")  << "created"  << true  << false << false;
    }
    void symbolicLinks()
    {
        QFETCH(QString, linkTo);
        QFETCH(bool, targetOutside);
        QFETCH(bool, targetExists);
        QFETCH(bool, saved);
        QTemporaryDir root, outside;
        const QString target = (targetOutside ? outside.path() : root.path()) + "/" + linkTo;
        if (targetExists)
            write(target, "target");
        const QString link = root.filePath("config.ini");
        QVERIFY(QFile::link(target, link));

        QString error;
        // With the root given, the link is resolved first and its target decides whether the save
        // goes ahead.
        QCOMPARE(saveFileWhole(link, "saved", &error, root.path()), saved);
        QCOMPARE(QFileInfo(link).isSymLink(), true); // the link itself stays
        if (saved) {
            QCOMPARE(contents(target), QByteArray("saved"));
        } else {
            QVERIFY(error.contains(root.path()));
            // A refused save must neither create nor remove the target outside.
            QCOMPARE(QFileInfo::exists(target), targetExists);
            if (targetExists)
                QCOMPARE(contents(target), QByteArray("target"));
        }
        // Without a root (a name the operator chose) the link itself is
        // replaced by the saved file; whatever it pointed at is untouched.
        QVERIFY(saveFileWhole(link, "free", &error));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(contents(link), QByteArray("free"));
        // The target exists if it was there at first or if the save with the root made it. For
        // "inside, dangling" that is false || true, with the content "saved". For "outside,
        // dangling" both are false.
        QCOMPARE(QFileInfo::exists(target), targetExists || saved);
        if (QFileInfo::exists(target))
            QCOMPARE(contents(target), QByteArray(saved ? "saved" : "target"));
    }

    // Operator saves through a file dialog: the chosen name is replaced,
    // never written through, whatever stands there.
    void chosenNameIsReplaced_data()
    {
        QTest::addColumn<QString>("standing"); // what is at the chosen name
        QTest::newRow("nothing") << "";
        QTest::newRow("file") << "file";
        QTest::newRow("link to a file outside") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("link to a FIFO") << "fifo";
    }
    void chosenNameIsReplaced()
    {
        QFETCH(QString, standing);
        QTemporaryDir dir, outside;
        const QString name = dir.filePath("link.bin");
        const QString victim = outside.filePath("victim");
        if (standing == "file")
            write(name, "old");
        if (standing == "link") {
            write(victim, "victim");
            QVERIFY(QFile::link(victim, name));
        }
        if (standing == "dangling")
            QVERIFY(QFile::link(victim, name));
        if (standing == "fifo") {
            // Opening a FIFO for writing normally waits for a reader. A save that wrote through
            // the link would hang here instead of failing.
            QCOMPARE(::mkfifo(QFile::encodeName(victim).constData(), 0600), 0);
            QVERIFY(QFile::link(victim, name));
        }
        QString error;
        QVERIFY2(saveFileWhole(name, QByteArray(256, '\x5a'), &error), qPrintable(error));
        QVERIFY(!QFileInfo(name).isSymLink());
        QCOMPARE(contents(name), QByteArray(256, '\x5a'));
        if (standing == "link")
            QCOMPARE(contents(victim), QByteArray("victim"));
        if (standing == "dangling")
            QVERIFY(!QFileInfo::exists(victim));
        // The target must still be there and still not be a regular file, so the FIFO was not
        // replaced in place of the link.
        if (standing == "fifo")
            QVERIFY(QFileInfo(victim).exists() && !QFileInfo(victim).isFile());
        // Hidden and system entries are listed too, so a leftover temporary file with a leading
        // dot or a broken link would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"link.bin"});
    }

    void folderLinkOutsideRootIsRefused()
    {
        QTemporaryDir root, outside;
        // Here the link is a folder in the middle of the path and the file name itself is
        // ordinary. Checking only the last part for a link would miss it.
        QVERIFY(QFile::link(outside.path(), root.filePath("UserDefaultEDID")));
        QString error;
        QVERIFY(!saveFileWhole(root.filePath("UserDefaultEDID/a.bin"), "x", &error, root.path()));
        QVERIFY(!QFileInfo::exists(outside.filePath("a.bin")));
    }

    // The program's own folders: made where missing, used only where each
    // folder from the program folder down is a real one.
    void ownFolder_data()
    {
        QTest::addColumn<QString>("standing"); // what stands at Preview/bmp
        QTest::addColumn<bool>("used");
        QTest::newRow("nothing: made") << "none" << true;
        QTest::newRow("a folder") << "folder" << true;
        QTest::newRow("link to a folder outside") << "outside" << false;
        // A link is refused even if it stays inside the program folder. This is stricter than
        // saveFileWhole, which follows such links when given a root.
        QTest::newRow("link to a folder inside") << "inside" << false;
        QTest::newRow("parent a link outside") << "parent outside" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void ownFolder()
    {
        QFETCH(QString, standing);
        QFETCH(bool, used);
        QTemporaryDir home, outside;
        qputenv("MATRIX_CONSOLE_HOME", home.path().toUtf8());
        const QString folder = home.filePath("Preview/bmp");
        // For "parent outside" the name Preview must stay free, because the link is created there
        // below.
        if (standing != "parent outside")
            QVERIFY(QDir().mkpath(home.filePath("Preview")));
        if (standing == "folder")
            QVERIFY(QDir().mkpath(folder));
        if (standing == "outside")
            QVERIFY(QFile::link(outside.path(), folder));
        if (standing == "inside") {
            QVERIFY(QDir().mkpath(home.filePath("elsewhere")));
            QVERIFY(QFile::link(home.filePath("elsewhere"), folder));
        }
        if (standing == "parent outside")
            QVERIFY(QFile::link(outside.path(), home.filePath("Preview")));
        if (standing == "file")
            write(folder, "x");
        QString error;
        const QString made = makeOwnFolder("/Preview/bmp", &error);
        // Unset before the first check on the result, since a failing check returns and would
        // leave the variable set for later tests.
        qunsetenv("MATRIX_CONSOLE_HOME");
        QCOMPARE(!made.isEmpty(), used);
        if (used) {
            QCOMPARE(made, folder);
            QVERIFY(QFileInfo(folder).isDir());
            return;
        }
        // The message names the first folder that is not a real one: Preview if the parent is the
        // link, otherwise Preview/bmp.
        QVERIFY2(error.contains(QDir::toNativeSeparators(standing == "parent outside" ? home.filePath("Preview") : folder)),
                 qPrintable(error));
        // With the parent linked outside, a plain mkpath would have made bmp in there before any
        // check, so the outside folder must still be empty.
        QVERIFY(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        // A path with ".." is refused even though this one would end up directly below the program
        // folder.
        QVERIFY(makeOwnFolder("/Preview/../x").isEmpty());
    }

    void linkLoopIsRefused()
    {
        QTemporaryDir dir;
        // The first argument is the target, so a points to b and b points back to a. Following the
        // links without a bound would not end.
        QVERIFY(QFile::link(dir.filePath("b"), dir.filePath("a")));
        QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("b")));
        QString error;
        QVERIFY(!saveFileWhole(dir.filePath("a"), "x", &error, dir.path()));
        QVERIFY(!error.isEmpty());
        // A name the operator chose is replaced, loop or not.
        QVERIFY(saveFileWhole(dir.filePath("a"), "x", &error));
        QCOMPARE(contents(dir.filePath("a")), QByteArray("x"));
    }

    void readAtMost_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty")       << 0   << 10  << true;
        QTest::newRow("below")       << 9   << 10  << true;
        // The limit is inclusive: 10 bytes pass with a limit of 10, and 11 do not.
        QTest::newRow("exactly")     << 10  << 10  << true;
        QTest::newRow("one over")    << 11  << 10  << false;
        QTest::newRow("far over")    << 5000 << 10 << false;
    }
    void readAtMost()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString path = dir.filePath("f");
        write(path, QByteArray(size, 'x'));
        // The output may change only on success, so a caller keeps its old data when the file is
        // too large.
        QByteArray out("untouched");
        bool tooLarge = false;
        QCOMPARE(readFileAtMost(path, limit, out, &tooLarge), ok);
        QCOMPARE(tooLarge, !ok);
        QCOMPARE(out, ok ? QByteArray(size, 'x') : QByteArray("untouched"));
        QVERIFY(!readFileAtMost(dir.filePath("missing"), limit, out, &tooLarge));
        // A missing file is a failure of another kind. The flag must be cleared here, as the rows
        // over the limit have just set it to true.
        QVERIFY(!tooLarge);
    }

    // Names that are not regular files are refused at once: a FIFO would
    // otherwise hold the reader until some writer came.
    void notARegularFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a FIFO") << "fifo link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("character device") << "device";
        QTest::newRow("link to a file") << "file link";
    }
    void notARegularFileIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath("fifo.bin");
        if (kind.startsWith("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("fifo.bin"));
        // This device delivers bytes without end, so reading it to the end would not finish.
        if (kind == "device")
            path = "/dev/zero";
        if (kind == "file link")
            write(dir.filePath("real"), "abc");
        // "fifo link" matches both this test and the one for the prefix "fifo", so the FIFO is
        // made first and the link then points to it.
        if (kind.endsWith("link")) {
            const QString link = dir.filePath("link.bin");
            QVERIFY(QFile::link(kind == "file link" ? dir.filePath("real") : path, link));
            path = link;
        }
        // A link is judged by its target, so a link to a regular file is accepted while a link to
        // a FIFO is not.
        const bool regular = kind == "file link";
        QByteArray out;
        QCOMPARE(readFileAtMost(path, 100, out), regular);
        QCOMPARE(isReadableRegularFile(path), regular);
        QFile file;
        QString why;
        QCOMPARE(openRegularFile(path, file, &why), regular);
        // After a refusal the file object must be closed and the reason filled in. After success
        // the reason stays empty.
        QCOMPARE(file.isOpen(), regular);
        QCOMPARE(why.isEmpty(), regular);
        if (regular)
            QCOMPARE(file.readAll(), QByteArray("abc"));
    }
};

QTEST_GUILESS_MAIN(tst_FileSave)
#include "tst_file_save.moc"
