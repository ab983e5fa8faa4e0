// The two checks that keep the build honest about its own layout, each run
// on a small tree of its own in a temporary folder:
// - a .cpp, .h or .ui that no CMakeLists.txt names stops the configure run
//   (cmake/SourceLists.cmake), in a folder with a library as well as in a
//   folder that no list looks at;
// - an include of a header from a higher layer fails the layer check that
//   the build runs before it compiles (cmake/check_layers.py with a table in
//   the form of cmake/layers.txt).
#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    p.waitForFinished(timeoutMs);
    r.output = QString::fromUtf8(p.readAll());
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

const QByteArray kProject = "cmake_minimum_required(VERSION 3.16)\n"
                            "project(listed LANGUAGES CXX)\n"
                            "include(\"" MC_SOURCE_DIR "/cmake/SourceLists.cmake\")\n"
                            "add_subdirectory(lib)\n"
                            "mc_check_all_listed(lib extra)\n";
const QByteArray kLibrary = "mc_library(lib A.h A.cpp LINK)\n";

const QByteArray kTable = "low:\n"
                          "middle/sub: low\n"
                          "middle: low\n"
                          "high: low middle/**\n";

} // namespace

class tst_BuildChecks : public QObject
{
    Q_OBJECT
private slots:
    void unlistedFileStopsConfigure_data();
    void unlistedFileStopsConfigure();
    void upwardIncludeFailsLayerCheck_data();
    void upwardIncludeFailsLayerCheck();
    void treeKeepsItsLayers();
};

void tst_BuildChecks::unlistedFileStopsConfigure_data()
{
    QTest::addColumn<QString>("stray");   // file added to the tree, none when empty
    QTest::addColumn<bool>("configures");
    QTest::addColumn<QString>("message"); // what the failed run says
    QTest::newRow("every file named") << QString() << true << QString();
    QTest::newRow("stray source in a library's folder")
        << QStringLiteral("lib/B.cpp") << false << QStringLiteral("Not named in lib/CMakeLists.txt");
    QTest::newRow("stray header in a library's folder")
        << QStringLiteral("lib/B.h") << false << QStringLiteral("Not named in lib/CMakeLists.txt");
    QTest::newRow("stray form in a library's folder")
        << QStringLiteral("lib/B.ui") << false << QStringLiteral("Not named in lib/CMakeLists.txt");
    QTest::newRow("stray source in a folder no list looks at")
        << QStringLiteral("extra/deep/C.cpp") << false << QStringLiteral("Named in no CMakeLists.txt");
}

void tst_BuildChecks::unlistedFileStopsConfigure()
{
    QFETCH(QString, stray);
    QFETCH(bool, configures);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("CMakeLists.txt"), kProject));
    QVERIFY(writeFile(dir.filePath("lib/CMakeLists.txt"), kLibrary));
    QVERIFY(writeFile(dir.filePath("lib/A.h"), "int a();\n"));
    QVERIFY(writeFile(dir.filePath("lib/A.cpp"), "#include \"A.h\"\nint a() { return 1; }\n"));
    QVERIFY(QDir().mkpath(dir.filePath("extra")));
    if (!stray.isEmpty())
        QVERIFY(writeFile(dir.filePath(stray), "\n"));
    const Run r = run(QStringLiteral("cmake"), {QStringLiteral("-S"), dir.path(), QStringLiteral("-B"),
                                                dir.filePath("build"), QStringLiteral("-G"), QStringLiteral("Ninja")});
    QVERIFY2((r.exitCode == 0) == configures, qPrintable(r.output));
    if (!configures) {
        QVERIFY2(r.output.contains(message), qPrintable(r.output));
        QVERIFY2(r.output.contains(QFileInfo(stray).fileName()), qPrintable(r.output));
    }
}

void tst_BuildChecks::upwardIncludeFailsLayerCheck_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("include");
    QTest::addColumn<bool>("passes");
    QTest::newRow("down one layer") << QStringLiteral("middle/M.cpp") << QByteArray("low/L.h") << true;
    QTest::newRow("down two layers") << QStringLiteral("high/H.cpp") << QByteArray("low/L.h") << true;
    QTest::newRow("into a sub-folder reached with **")
        << QStringLiteral("high/H.cpp") << QByteArray("middle/sub/S.h") << true;
    QTest::newRow("own folder") << QStringLiteral("middle/M.cpp") << QByteArray("middle/M.h") << true;
    QTest::newRow("up one layer, from a header")
        << QStringLiteral("low/L2.h") << QByteArray("middle/M.h") << false;
    QTest::newRow("up two layers") << QStringLiteral("low/L.cpp") << QByteArray("high/H.h") << false;
    QTest::newRow("up, by a path beside the file")
        << QStringLiteral("low/L.cpp") << QByteArray("../high/H.h") << false;
    QTest::newRow("sideways into a folder not listed")
        << QStringLiteral("middle/M.cpp") << QByteArray("high/H.h") << false;
    QTest::newRow("source in a folder the table lacks")
        << QStringLiteral("low/new/N.cpp") << QByteArray("low/L.h") << false;
}

void tst_BuildChecks::upwardIncludeFailsLayerCheck()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, include);
    QFETCH(bool, passes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("layers.txt"), kTable));
    for (const char *header : {"low/L.h", "middle/M.h", "middle/sub/S.h", "high/H.h"})
        QVERIFY(writeFile(dir.filePath(header), "#pragma once\n#include <QString>\n"));
    QVERIFY(writeFile(dir.filePath(file), "#include \"" + include + "\"\n"));
    const QString stamp = dir.filePath("stamp");
    const Run r = run(QStringLiteral("python3"), {QStringLiteral(MC_SOURCE_DIR "/cmake/check_layers.py"), dir.path(),
                                                  dir.filePath("layers.txt"), stamp});
    QVERIFY2((r.exitCode == 0) == passes, qPrintable(r.output));
    QCOMPARE(QFile::exists(stamp), passes);
    if (!passes)
        QVERIFY2(r.output.contains(file), qPrintable(r.output));
}

void tst_BuildChecks::treeKeepsItsLayers()
{
    const Run r = run(QStringLiteral("python3"), {QStringLiteral(MC_SOURCE_DIR "/cmake/check_layers.py"),
                                                  QStringLiteral(MC_SOURCE_DIR),
                                                  QStringLiteral(MC_SOURCE_DIR "/cmake/layers.txt")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
}

QTEST_GUILESS_MAIN(tst_BuildChecks)
#include "tst_build_checks.moc"
