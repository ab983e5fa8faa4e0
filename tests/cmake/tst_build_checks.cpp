// The two checks that keep the build honest about its own layout, each run
// on a small tree of its own in a temporary folder:
// - a source of any kind the project builds or could (.c .cc .cpp .cxx .h
//   .hh .hpp .ui .qrc) that no CMakeLists.txt names stops the configure run
//   (cmake/SourceLists.cmake), in a folder with a library, in a folder that
//   no list looks at, at the top and in cmake/; build folders are left alone;
// - a header from a higher layer, however it was included (any spelling,
//   through a macro, a .inl, a generated header), and a Qt Gui or Widgets
//   header where the folder must do without, fail the layer check that
//   reads what the compiler opened (cmake/check_layers.py --opened, with a
//   table in the form of cmake/layers.txt, on the dependency files of real
//   compiles); a source in a folder the table lacks fails the check of the
//   tree that the build runs before it compiles; and a build whose library
//   opened such a header fails, naming the include line;
// - a page cannot write the device record: what it sees of it is read-only
//   by type, so every form of a write fails to compile.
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
    void openedHeaderFailsBuild_data();
    void openedHeaderFailsBuild();
    void pageCannotWriteRecord_data();
    void pageCannotWriteRecord();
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
    // What the compiler opened counts, however the line names it.
    QTest::newRow("up, through a macro") << QStringLiteral("low/L.cpp") << QByteArray("HIGH_HEADER") << false;
    QTest::newRow("up, an .inl") << QStringLiteral("low/L.cpp") << QByteArray("\"high/H.inl\"") << false;
    QTest::newRow("up, a header generated for a higher folder")
        << QStringLiteral("low/L.cpp") << QByteArray("\"ui_G.h\"") << false;
    QTest::newRow("a header generated for its own folder")
        << QStringLiteral("high/H.cpp") << QByteArray("\"ui_G.h\"") << true;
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
    for (const char *header : {"low/L.h", "middle/M.h", "middle/sub/S.h", "high/H.h", "high/H.inl"})
        QVERIFY(writeFile(dir.filePath(header), "#pragma once\n#include <QString>\n"));
    // A header the build makes for high (as uic does) counts as one of high.
    const QString generated = dir.filePath("build/high/high_autogen/include");
    QVERIFY(writeFile(generated + "/ui_G.h", "#pragma once\n"));
    // Build folders hold generated sources in no listed folder; the check passes them by.
    QVERIFY(writeFile(dir.filePath("build/gen/moc_H.cpp"), "#include <QWidget>\n#include \"high/H.h\"\n"));
    QVERIFY(writeFile(dir.filePath("build-other/CMakeCache.txt"), "\n"));
    QVERIFY(writeFile(dir.filePath("build-other/gen/moc_H.cpp"), "#include <QWidget>\n#include \"high/H.h\"\n"));
    QVERIFY(writeFile(dir.filePath(file), "#include " + include + "\n"));
    // The compiler opens the file itself, or a header through a source beside it.
    const bool header = file.endsWith(QLatin1String("h")) || file.endsWith(QLatin1String(".hh"))
                        || file.endsWith(QLatin1String(".hpp"));
    const bool compiled = header || !file.endsWith(QLatin1String(".ui"));
    QString unit = file;
    if (header) {
        unit = QFileInfo(file).path() + QStringLiteral("/Unit.cpp");
        QVERIFY(writeFile(dir.filePath(unit), "#include \"" + file.toUtf8() + "\"\n"));
    }
    const QString depfile = dir.filePath("build/objects/" + unit + ".o.d.opened");
    if (compiled) {
        QVERIFY(QDir().mkpath(QFileInfo(depfile).path()));
        const QString qt = QStringLiteral(MC_QT_INCLUDE_DIR);
        QStringList arguments{QStringLiteral("-x"), QStringLiteral("c++"), QStringLiteral("-std=c++17"),
                              QStringLiteral("-fPIC"), QStringLiteral("-E"), QStringLiteral("-MD"),
                              QStringLiteral("-MT"), unit + ".o", QStringLiteral("-MF"), depfile,
                              QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-I") + dir.path(),
                              QStringLiteral("-I") + generated, QStringLiteral("-I") + qt,
                              QStringLiteral("-DHIGH_HEADER=\"high/H.h\"")};
        for (const char *module : {"QtCore", "QtGui", "QtWidgets", "QtNetwork", "QtPrintSupport"})
            arguments << QStringLiteral("-I") + qt + QLatin1Char('/') + QLatin1String(module);
        arguments << dir.filePath(unit);
        const Run compile = run(QStringLiteral("c++"), arguments);
        QVERIFY2(compile.exitCode == 0, qPrintable(compile.output));
    }
    const QString script = QStringLiteral(MC_SOURCE_DIR "/cmake/check_layers.py");
    const QString stamp = dir.filePath("stamp");
    const Run tree = run(QStringLiteral("python3"), {script, dir.path(), dir.filePath("layers.txt"), stamp,
                                                     QStringLiteral("--build-dir"), dir.filePath("build")});
    const QString openedStamp = dir.filePath("opened-stamp");
    const Run opened = run(QStringLiteral("python3"),
                           {script, dir.path(), dir.filePath("layers.txt"), openedStamp, QStringLiteral("--qt-include"),
                            QStringLiteral(MC_QT_INCLUDE_DIR), QStringLiteral("--build-dir"), dir.filePath("build"),
                            QStringLiteral("--opened"), dir.filePath("build/objects")});
    const QString output = tree.output + opened.output;
    QVERIFY2((tree.exitCode == 0 && opened.exitCode == 0) == passes, qPrintable(output));
    QCOMPARE(QFile::exists(stamp) && QFile::exists(openedStamp), passes);
    if (!passes) {
        // Named by its include line where the file has one.
        const bool byLine = compiled && !file.contains(QLatin1String("new")) && file.contains(QLatin1Char('/'));
        QVERIFY2(output.contains(byLine ? file + QStringLiteral(":1: includes") : file), qPrintable(output));
    }
}

void tst_BuildChecks::openedHeaderFailsBuild_data()
{
    QTest::addColumn<QByteArray>("source"); // low/L.cpp
    QTest::addColumn<bool>("builds");
    QTest::newRow("its own layer") << QByteArray("#include \"low/L.h\"\nint l() { return 1; }\n") << true;
    QTest::newRow("a higher layer through a macro")
        << QByteArray("#include \"low/L.h\"\n#include HIGH_HEADER\nint l() { return 1; }\n") << false;
}

// The check runs in the build: a library that opened a header of a higher
// layer fails the build after it compiled, with the line, and the next build
// fails again.
void tst_BuildChecks::openedHeaderFailsBuild()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, builds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("CMakeLists.txt"),
                      "cmake_minimum_required(VERSION 3.16)\n"
                      "project(layered LANGUAGES CXX)\n"
                      "find_package(Qt5 REQUIRED COMPONENTS Core)\n"
                      "include(\"" MC_SOURCE_DIR "/cmake/SourceLists.cmake\")\n"
                      "include(\"" MC_SOURCE_DIR "/cmake/Layers.cmake\")\n"
                      "mc_layer_check_target()\n"
                      "add_subdirectory(low)\n"
                      "add_subdirectory(high)\n"
                      "mc_check_all_listed()\n"
                      "mc_check_opened_headers()\n"));
    QVERIFY(writeFile(dir.filePath("cmake/layers.txt"), "low:\nhigh: low\n"));
    QVERIFY(writeFile(dir.filePath("low/CMakeLists.txt"),
                      "mc_library(low L.h L.cpp LINK Qt5::Core)\n"
                      "target_compile_definitions(low PRIVATE HIGH_HEADER=\"high/H.h\")\n"));
    QVERIFY(writeFile(dir.filePath("low/L.h"), "#pragma once\n#include <QString>\n"));
    QVERIFY(writeFile(dir.filePath("low/L.cpp"), source));
    QVERIFY(writeFile(dir.filePath("high/CMakeLists.txt"), "mc_library(high H.h H.cpp LINK low)\n"));
    QVERIFY(writeFile(dir.filePath("high/H.h"), "#pragma once\n#include \"low/L.h\"\n"));
    QVERIFY(writeFile(dir.filePath("high/H.cpp"), "#include \"high/H.h\"\nint h() { return 2; }\n"));
    const QString build = dir.filePath("build");
    const Run configure = run(QStringLiteral("cmake"), {QStringLiteral("-S"), dir.path(), QStringLiteral("-B"), build,
                                                        QStringLiteral("-G"), QStringLiteral("Ninja")});
    QVERIFY2(configure.exitCode == 0, qPrintable(configure.output));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Run r = run(QStringLiteral("cmake"), {QStringLiteral("--build"), build});
        QVERIFY2((r.exitCode == 0) == builds, qPrintable(r.output));
        if (!builds)
            QVERIFY2(r.output.contains(QStringLiteral("low/L.cpp:2: includes HIGH_HEADER, which opens high/H.h")),
                     qPrintable(r.output));
    }
}

void tst_BuildChecks::pageCannotWriteRecord_data()
{
    QTest::addColumn<QByteArray>("code"); // the body of a page's function
    QTest::addColumn<bool>("compiles");
    QTest::newRow("reading a field") << QByteArray("quint32 n = deviceState.inputCount; (void)n;") << true;
    QTest::newRow("a read-only reference") << QByteArray("const OutputPortState &o = outputPort(3); (void)o;")
                                           << true;
    QTest::newRow("reading through an accessor") << QByteArray("(void)multiviewEntry(2).windowCount;") << true;
    QTest::newRow("a page's own copy of a wall cleared") << QByteArray("WallLayout w; resetWallCells(w);") << true;
    QTest::newRow("a field assigned") << QByteArray("deviceState.inputCount = 3;") << false;
    QTest::newRow("incremented") << QByteArray("++deviceState.inputCount;") << false;
    QTest::newRow("through an accessor's result") << QByteArray("outputPort(2).userWidth = 1;") << false;
    QTest::newRow("a writable reference") << QByteArray("DeviceState &d = deviceState; (void)d;") << false;
    QTest::newRow("a writable pointer") << QByteArray("DeviceState *d = &deviceState; (void)d;") << false;
    QTest::newRow("a writable reference, spread over lines")
        << QByteArray("InputPortState\n    &p =\n    inputPort(1);\n(void)p;") << false;
    QTest::newRow("swapped") << QByteArray("DeviceState other{}; std::swap(other, deviceState);") << false;
    QTest::newRow("handed to a helper that writes")
        << QByteArray("auto clear = [](DeviceState &d) { d.inputCount = 0; }; clear(deviceState);") << false;
    QTest::newRow("copied over") << QByteArray("std::memset(&deviceState, 0, sizeof deviceState);") << false;
    QTest::newRow("a route written") << QByteArray("routeTable[1] = 2;") << false;
    QTest::newRow("a flag written") << QByteArray("multiPanelBusy = 0;") << false;
    QTest::newRow("a reset called") << QByteArray("resetDeviceState();") << false;
    QTest::newRow("the record's wall cleared") << QByteArray("resetWallCells();") << false;
    QTest::newRow("the counts set") << QByteArray("setDeviceCounts(1, 1, 1, 1, 1);") << false;
}

// What a page sees of the device record is read-only by its type: every way
// of writing it fails to compile (the writable record, link/state/write,
// is out of the pages' reach: the layer rows above).
void tst_BuildChecks::pageCannotWriteRecord()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, compiles);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("Page.cpp"), "#include \"link/state/DeviceState.h\"\n#include <cstring>\n"
                                                "#include <utility>\nvoid f()\n{\n"
                                                    + code + "\n}\n"));
    const QString qt = QStringLiteral(MC_QT_INCLUDE_DIR);
    const Run r = run(QStringLiteral("c++"),
                      {QStringLiteral("-std=c++17"), QStringLiteral("-fPIC"), QStringLiteral("-fsyntax-only"),
                       QStringLiteral("-I" MC_SOURCE_DIR), QStringLiteral("-I") + qt,
                       QStringLiteral("-I") + qt + QStringLiteral("/QtCore"), dir.filePath("Page.cpp")});
    QVERIFY2((r.exitCode == 0) == compiles, qPrintable(r.output));
}

// The project's own tree, and every header this build's compiles opened.
void tst_BuildChecks::treeKeepsItsLayers()
{
    const QStringList common{QStringLiteral(MC_SOURCE_DIR "/cmake/check_layers.py"), QStringLiteral(MC_SOURCE_DIR),
                             QStringLiteral(MC_SOURCE_DIR "/cmake/layers.txt"), QStringLiteral("--qt-include"),
                             QStringLiteral(MC_QT_INCLUDE_DIR), QStringLiteral("--build-dir"),
                             QStringLiteral(MC_BUILD_DIR)};
    const Run tree = run(QStringLiteral("python3"), common);
    QVERIFY2(tree.exitCode == 0, qPrintable(tree.output));
    const Run opened = run(QStringLiteral("python3"), common + QStringList{QStringLiteral("--opened"),
                                                                           QStringLiteral(MC_BUILD_DIR)});
    QVERIFY2(opened.exitCode == 0, qPrintable(opened.output));
}

QTEST_GUILESS_MAIN(tst_BuildChecks)
#include "tst_build_checks.moc"
