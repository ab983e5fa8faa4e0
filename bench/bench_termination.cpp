// How long the program takes to end on SIGTERM, against the two seconds the
// operator waits: the program started offscreen in a runtime folder of its
// own, asked to end once it shows its first window, timed by the process
// that waits for it. The tests only check that it ends (tst_startup); the
// figure is measured here. Twenty runs, one in the short mode.
#include "BenchShort.h"
#include "tests/support/AppTestHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from SIGTERM to the end of one run; -1 when the program did
// not show its window or did not end.
qint64 oneRun()
{
    QTemporaryDir home;
    if (!apptest::makeRuntimeHome(home))
        return -1;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MATRIX_CONSOLE_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "mc.startup.info=true");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(MC_BIN_DIR "/matrix-console"), QStringList());
    if (!program.waitForStarted(30000))
        return -1;
    QByteArray log;
    while (!log.contains("showing ") && program.state() == QProcess::Running && program.waitForReadyRead(60000))
        log += program.readAll();
    if (!log.contains("showing ")) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return ending.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = bench::shortMode(argc, argv) ? 1 : 20;
    QCoreApplication app(argc, argv);
    std::vector<qint64> ms;
    for (int i = 0; i < runs; ++i) {
        const qint64 one = oneRun();
        if (one < 0) {
            std::printf("run %d: the program did not show its window or did not end\n", i + 1);
            return bench::finish(false);
        }
        ms.push_back(one);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("end after SIGTERM over %d runs: median %lld ms, longest %lld ms (the operator waits 2000 ms)\n",
                runs, static_cast<long long>(ms.at(ms.size() / 2)), static_cast<long long>(ms.back()));
    return bench::finish(true);
}
