// The module login of the installation's own file reaches the wire without
// anyone loading it first: the first module command of the process reads it.
// (A process of its own, so that nothing has touched the login before.)
#include <QtTest>

#include "core/StatusWarnings.h"
#include "link/transport/ModuleExchange.h"
#include "link/protocol/NetworkModuleLogin.h"
#include "link/transport/CommandQueue.h"

#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
const quint8 kMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
}

class tst_NetmoduleLoginFile : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;

private slots:
    // Puts the installer's file in place before any module command runs. The environment variable
    // comes first, because networkModuleLoginPath() answers with a path below that directory.
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("MATRIX_CONSOLE_HOME", QFile::encodeName(home_.path()));
        const QString path = networkModuleLoginPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("moduleLoginUser=op\r\nmoduleLoginPassword=pw9\r\n");
        f.close();
        // Sets the mode explicitly, so that it does not depend on the umask. neverWritten()
        // expects to find exactly this 0644 at the end.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    }

    // Within one run only the first row meets a login that has not been read yet. Naming a single
    // row on the command line makes that command the first of the process.
    void firstCommandCarriesTheFileLogin_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("read parameters") << 0;
        QTest::newRow("save and restart") << 1;
        QTest::newRow("load default") << 2;
    }

    void firstCommandCarriesTheFileLogin()
    {
        QFETCH(int, command);
        QueueNode drop;
        // Empties the send queue, so that the frame taken below is the one this row queues.
        while (udpQueues.tryTakeSend(drop)) {
        }
        bool queued = false;
        switch (command) {
        case 0: queued = nmReadParameters(kMac, 6); break;
        case 1: queued = nmSaveAndRestart(kMac, 6); break;
        default: queued = nmLoadDefault(kMac, 6); break;
        }
        QVERIFY(queued);
        QueueNode node;
        QVERIFY(udpQueues.tryTakeSend(node));
        // The login follows three header bytes and the six of the MAC, hence offset 9. User and
        // password take six bytes each, filled up with NUL: "op" plus four, "pw9" plus three. The
        // explicit length 12 is needed because a QByteArray made from plain text would end at the
        // first NUL.
        QCOMPARE(node.data.mid(9, 12), QByteArray("op\0\0\0\0pw9\0\0\0", 12));
        QCOMPARE(moduleLoginUser(), QStringLiteral("op"));
        QCOMPARE(moduleLoginPassword(), QStringLiteral("pw9"));
        clearNetworkModulePending();
    }

    // A doubtful login file is still used (or falls back to admin/admin)
    // but never silently: each doubt is one line in the status log.
    void doubtsAreReported_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("warnings");
        const int owner = 0600, shared = 0644;
        QTest::newRow("sound") << QByteArray("moduleLoginUser=op\r\nmoduleLoginPassword=pw9\r\n") << owner << "op"
                               << "pw9" << QStringList();
        // "operator" has eight characters. The two values are judged separately: the user falls
        // back to admin while the password pw9 from the same file stays in use.
        QTest::newRow("user too long") << QByteArray("moduleLoginUser=operator\r\nmoduleLoginPassword=pw9\r\n")
                                       << owner << "admin" << "pw9"
                                       << QStringList{"user name", "longer than 5 characters", "admin"};
        QTest::newRow("password missing") << QByteArray("moduleLoginUser=op\r\n") << owner << "op" << "admin"
                                          << QStringList{"password", "is missing"};
        QTest::newRow("empty file") << QByteArray() << owner << "admin" << "admin"
                                    << QStringList{"user name", "password", "is missing"};
        // The three bytes are one character in UTF-8. Its length would fit, but it has no
        // single-byte form to send.
        QTest::newRow("not single-byte") << QByteArray("moduleLoginUser=\xe6\x93\x8d\r\nmoduleLoginPassword=pw9\r\n")
                                         << owner << "admin" << "pw9" << QStringList{"single-byte"};
        // Same content as the sound row; only the mode differs. The login is used and the warning
        // names the mode 0600.
        QTest::newRow("readable by others") << QByteArray("moduleLoginUser=op\r\nmoduleLoginPassword=pw9\r\n")
                                            << shared << "op" << "pw9" << QStringList{"read by other users", "0600"};
    }

    void doubtsAreReported()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, mode);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, warnings);
        const QString path = home_.filePath(QStringLiteral("login.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        f.close();
        // The rows share one file, and truncating it keeps the mode of the row before, so the mode
        // is set anew for each.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        // Throws away warnings from earlier loads, so that the log below belongs to this load
        // alone.
        takeStatusWarnings();
        loadNetworkModuleLogin(path);
        QCOMPARE(moduleLoginUser(), user);
        QCOMPARE(moduleLoginPassword(), password);
        const QString log = takeStatusWarnings().join(QLatin1Char('\n'));
        // Checks both directions: a sound file logs nothing, and a doubtful one logs something.
        // The loop then looks for each fragment anywhere in the joined lines, whatever their
        // order.
        QCOMPARE(log.isEmpty(), warnings.isEmpty());
        for (const QString &w : warnings)
            QVERIFY2(log.contains(w), qPrintable(log));
        QVERIFY(!log.contains(QLatin1String("pw9"))); // the secret stays out of the log
    }

    // A missing file is a normal installation, so it gives the default login without the "is
    // missing" warning that an empty file earns.
    void noFileIsTheQuietDefault()
    {
        takeStatusWarnings();
        loadNetworkModuleLogin(home_.filePath(QStringLiteral("absent.ini")));
        QCOMPARE(moduleLoginUser(), QStringLiteral("admin"));
        QCOMPARE(takeStatusWarnings(), QStringList());
    }

    // The program only reads the file: after the commands that carried its
    // login it holds the installer's bytes with the installer's mode, and a
    // file that is missing stays missing.
    void neverWritten()
    {
        const QString path = networkModuleLoginPath();
        const QByteArray written("moduleLoginUser=op\r\nmoduleLoginPassword=pw9\r\n");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), written);
        f.close();
        QCOMPARE(int(st.st_mode & 0777), 0644);
        // Removes the file that firstCommandCarriesTheFileLogin() relies on, so this test has to
        // stay behind it. Qt Test runs the slots in the order of their declaration.
        QFile::remove(path);
        // The tests before loaded other paths. Loading the standard path with its file gone, and
        // then queueing a command, are the two moments at which a default file could have been
        // created.
        loadNetworkModuleLogin();
        QVERIFY(nmReadParameters(kMac, 6));
        clearNetworkModulePending();
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(tst_NetmoduleLoginFile)
#include "tst_netmodule_login_file.moc"
