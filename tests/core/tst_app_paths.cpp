/*
 * Checks that programPath builds on MATRIX_CONSOLE_HOME when it is set, and that programDirectory
 * falls back to the executable's folder when it is not.
 */
#include <QtTest>

#include "core/AppPaths.h"

class tst_AppPaths : public QObject
{
    Q_OBJECT
private slots:
    void followsEnvironment()
    {
        qputenv("MATRIX_CONSOLE_HOME", "/tmp/mc-home");
        QCOMPARE(programPath("/APP/ConfigFile/config.ini"), QStringLiteral("/tmp/mc-home/APP/ConfigFile/config.ini"));
        qunsetenv("MATRIX_CONSOLE_HOME");
        QCOMPARE(programDirectory(), QCoreApplication::applicationDirPath());
    }
};

QTEST_MAIN(tst_AppPaths)
#include "tst_app_paths.moc"
