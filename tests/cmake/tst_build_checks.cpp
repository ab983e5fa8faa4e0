// The two checks that keep the build honest about its own layout, each run
// on a small tree of its own in a temporary folder:
// - a source of any kind the project builds or could (.c .cc .cpp .cxx .h
//   .hh .hpp .ui .qrc) that no CMakeLists.txt names stops the configure run
//   (cmake/SourceLists.cmake), in a folder with a library, in a folder that
//   no list looks at, at the top and in cmake/; build folders are left alone;
// - an include of a header from a higher layer, in either spelling, and an
//   include of a Qt Gui or Widgets header where the folder must do without
//   fail the layer check that the build runs before it compiles
//   (cmake/check_layers.py with a table in the form of cmake/layers.txt).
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
                            "mc_check_all_listed()\n";
const QByteArray kLibrary = "mc_library(lib A.h A.cpp LINK)\n";

const QByteArray kTable = "low:\n"
                          "middle/sub: low\n"
                          "middle: low\n"
                          "high: low middle/**\n"
                          "low without: QtGui QtWidgets\n"
                          "middle/** without: QtWidgets\n";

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
    QTest::addColumn<QStringList>("stray"); // files added to the tree; the last one is named
    QTest::addColumn<bool>("configures");
    QTest::addColumn<QString>("message");   // what the failed run says
    const QString inLibrary = QStringLiteral("Not named in lib/CMakeLists.txt");
    const QString inNoList = QStringLiteral("Named in no CMakeLists.txt");
    QTest::newRow("every file named") << QStringList() << true << QString();
    for (const char *suffix : {"cpp", "h", "ui", "c", "cc", "cxx", "hh", "hpp", "qrc"})
        QTest::addRow("stray .%s in a library's folder", suffix)
            << QStringList{QStringLiteral("lib/B.") + QLatin1String(suffix)} << false << inLibrary;
    QTest::newRow("stray source in a folder no list looks at")
        << QStringList{QStringLiteral("extra/deep/C.cpp")} << false << inNoList;
    QTest::newRow("stray source at the top") << QStringList{QStringLiteral("T.cpp")} << false << inNoList;
    QTest::newRow("stray header in cmake/") << QStringList{QStringLiteral("cmake/Helper.h")} << false << inNoList;
    QTest::newRow("stray header in a new top folder")
        << QStringList{QStringLiteral("newtop/deep/N.hpp")} << false << inNoList;
    QTest::newRow("a configured build folder beside the tree")
        << QStringList{QStringLiteral("build-other/CMakeCache.txt"), QStringLiteral("build-other/gen/G.cpp")}
        << true << QString();
}

void tst_BuildChecks::unlistedFileStopsConfigure()
{
    QFETCH(QStringList, stray);
    QFETCH(bool, configures);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("CMakeLists.txt"), kProject));
    QVERIFY(writeFile(dir.filePath("lib/CMakeLists.txt"), kLibrary));
    QVERIFY(writeFile(dir.filePath("lib/A.h"), "int a();\n"));
    QVERIFY(writeFile(dir.filePath("lib/A.cpp"), "#include \"A.h\"\nint a() { return 1; }\n"));
    QVERIFY(QDir().mkpath(dir.filePath("extra")));
    for (const QString &file : stray)
        QVERIFY(writeFile(dir.filePath(file), "\n"));
    const Run r = run(QStringLiteral("cmake"), {QStringLiteral("-S"), dir.path(), QStringLiteral("-B"),
                                                dir.filePath("build"), QStringLiteral("-G"), QStringLiteral("Ninja")});
    QVERIFY2((r.exitCode == 0) == configures, qPrintable(r.output));
    if (!configures) {
        QVERIFY2(r.output.contains(message), qPrintable(r.output));
        QVERIFY2(r.output.contains(stray.last()), qPrintable(r.output));
    }
}

void tst_BuildChecks::upwardIncludeFailsLayerCheck_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("include"); // as written after #include
    QTest::addColumn<bool>("passes");
    QTest::newRow("down one layer") << QStringLiteral("middle/M.cpp") << QByteArray("\"low/L.h\"") << true;
    QTest::newRow("down two layers") << QStringLiteral("high/H.cpp") << QByteArray("\"low/L.h\"") << true;
    QTest::newRow("into a sub-folder reached with **")
        << QStringLiteral("high/H.cpp") << QByteArray("\"middle/sub/S.h\"") << true;
    QTest::newRow("own folder") << QStringLiteral("middle/M.cpp") << QByteArray("\"middle/M.h\"") << true;
    QTest::newRow("up one layer, from a header")
        << QStringLiteral("low/L2.h") << QByteArray("\"middle/M.h\"") << false;
    QTest::newRow("up two layers") << QStringLiteral("low/L.cpp") << QByteArray("\"high/H.h\"") << false;
    QTest::newRow("up, by a path beside the file")
        << QStringLiteral("low/L.cpp") << QByteArray("\"../high/H.h\"") << false;
    QTest::newRow("sideways into a folder not listed")
        << QStringLiteral("middle/M.cpp") << QByteArray("\"high/H.h\"") << false;
    QTest::newRow("source in a folder the table lacks")
        << QStringLiteral("low/new/N.cpp") << QByteArray("\"low/L.h\"") << false;
    // Every library hands the top folder on, so <...> reaches the project's headers too.
    QTest::newRow("down, in angle brackets") << QStringLiteral("middle/M.cpp") << QByteArray("<low/L.h>") << true;
    QTest::newRow("up, in angle brackets") << QStringLiteral("low/L.cpp") << QByteArray("<high/H.h>") << false;
    // Every kind of source is read, wherever it sits.
    for (const char *suffix : {"c", "cc", "cxx", "hh", "hpp"})
        QTest::addRow("up, from a .%s", suffix)
            << QStringLiteral("low/X.") + QLatin1String(suffix) << QByteArray("\"high/H.h\"") << false;
    QTest::newRow("form in a folder the table lacks")
        << QStringLiteral("low/new/F.ui") << QByteArray("\"low/L.h\"") << false;
    QTest::newRow("source at the top") << QStringLiteral("T.cpp") << QByteArray("\"low/L.h\"") << false;
    QTest::newRow("source in a top folder the table lacks")
        << QStringLiteral("newtop/N.cpp") << QByteArray("\"low/L.h\"") << false;
    // Qt headers, in every spelling, against the folders' "without" lines.
    QTest::newRow("Qt Core where the GUI is forbidden") << QStringLiteral("low/L.cpp") << QByteArray("<QString>") << true;
    QTest::newRow("Qt Core by its module path") << QStringLiteral("low/L.cpp") << QByteArray("<QtCore/QObject>") << true;
    QTest::newRow("Qt Network where the GUI is forbidden")
        << QStringLiteral("low/L.cpp") << QByteArray("<QUdpSocket>") << true;
    QTest::newRow("widget class header") << QStringLiteral("low/L.cpp") << QByteArray("<QWidget>") << false;
    QTest::newRow("widget header by its module path")
        << QStringLiteral("low/L.h") << QByteArray("<QtWidgets/QWidget>") << false;
    QTest::newRow("widget header by its file name") << QStringLiteral("low/L.cpp") << QByteArray("<qwidget.h>") << false;
    QTest::newRow("widget header in quotes") << QStringLiteral("low/L.cpp") << QByteArray("\"QWidget\"") << false;
    QTest::newRow("the whole widgets module") << QStringLiteral("low/L.cpp") << QByteArray("<QtWidgets>") << false;
    QTest::newRow("picture class header") << QStringLiteral("low/L.cpp") << QByteArray("<QImage>") << false;
    QTest::newRow("picture header by its module path")
        << QStringLiteral("low/L.cpp") << QByteArray("<QtGui/QImage>") << false;
    QTest::newRow("a module that pulls in the widgets")
        << QStringLiteral("low/L.cpp") << QByteArray("<QtPrintSupport/QPrinter>") << false;
    QTest::newRow("pictures where only widgets are forbidden")
        << QStringLiteral("middle/sub/S.cpp") << QByteArray("<QImage>") << true;
    QTest::newRow("widget where only widgets are forbidden")
        << QStringLiteral("middle/sub/S.cpp") << QByteArray("<QWidget>") << false;
    QTest::newRow("widget where no line forbids it") << QStringLiteral("high/H.cpp") << QByteArray("<QWidget>") << true;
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
    // Build folders hold generated sources in no listed folder; the check passes them by.
    QVERIFY(writeFile(dir.filePath("build/gen/moc_H.cpp"), "#include <QWidget>\n#include \"high/H.h\"\n"));
    QVERIFY(writeFile(dir.filePath("build-other/CMakeCache.txt"), "\n"));
    QVERIFY(writeFile(dir.filePath("build-other/gen/moc_H.cpp"), "#include <QWidget>\n#include \"high/H.h\"\n"));
    QVERIFY(writeFile(dir.filePath(file), "#include " + include + "\n"));
    const QString stamp = dir.filePath("stamp");
    const Run r = run(QStringLiteral("python3"),
                      {QStringLiteral(MC_SOURCE_DIR "/cmake/check_layers.py"), dir.path(), dir.filePath("layers.txt"),
                       stamp, QStringLiteral("--qt-include"), QStringLiteral(MC_QT_INCLUDE_DIR),
                       QStringLiteral("--build-dir"), dir.filePath("build")});
    QVERIFY2((r.exitCode == 0) == passes, qPrintable(r.output));
    QCOMPARE(QFile::exists(stamp), passes);
    if (!passes)
        QVERIFY2(r.output.contains(file), qPrintable(r.output));
}

void tst_BuildChecks::treeKeepsItsLayers()
{
    const Run r = run(QStringLiteral("python3"),
                      {QStringLiteral(MC_SOURCE_DIR "/cmake/check_layers.py"), QStringLiteral(MC_SOURCE_DIR),
                       QStringLiteral(MC_SOURCE_DIR "/cmake/layers.txt"), QStringLiteral("--qt-include"),
                       QStringLiteral(MC_QT_INCLUDE_DIR), QStringLiteral("--build-dir"), QStringLiteral(MC_BUILD_DIR)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
}

QTEST_GUILESS_MAIN(tst_BuildChecks)
#include "tst_build_checks.moc"
