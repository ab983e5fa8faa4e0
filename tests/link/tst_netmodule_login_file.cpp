// The module login of the installation's own file reaches the wire without
// anyone loading it first: the first module command of the process reads it.
// (A process of its own, so that nothing has touched the login before.)
#include <QtTest>

#include "link/transport/CommandQueue.h"
#include "link/protocol/NetworkModule.h"
#include "link/protocol/NetworkModuleLogin.h"

#include <QTemporaryDir>

namespace {
const quint8 kMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
}

class tst_NetmoduleLoginFile : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("MATRIX_CONSOLE_HOME", QFile::encodeName(home_.path()));
        const QString path = networkModuleLoginPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("moduleLoginUser=op\r\nmoduleLoginPassword=pw9\r\n");
    }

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
        QCOMPARE(node.data.mid(9, 12), QByteArray("op\0\0\0\0pw9\0\0\0", 12));
        QCOMPARE(moduleLoginUser(), QStringLiteral("op"));
        QCOMPARE(moduleLoginPassword(), QStringLiteral("pw9"));
        clearNetworkModulePending();
    }
};

QTEST_GUILESS_MAIN(tst_NetmoduleLoginFile)
#include "tst_netmodule_login_file.moc"
