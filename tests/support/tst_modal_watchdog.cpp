// The test suite's own guard against windows nobody answers: steps wait for
// the window they name while a busy window comes first; a window expected
// but never shown is named with what was open instead; an unexpected
// question fails its test within the watchdog's bound, with its text, and
// the test program goes on; SIGTERM ends a test process even after the
// program's own handler has served its one request. The last two run this
// program again as a child (MC_WATCHDOG_CHILD set) and read its output.
#include <QtTest>

#include "app/Startup.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/ModalWatchdog.h"
#include "tests/support/Termination.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>

#include <csignal>
#include <cstdio>

namespace {

const char *const kChild = "MC_WATCHDOG_CHILD";

// A busy window the way the program shows one while it works: modal,
// opened without a loop of its own.
struct BusyWindow
{
    QProgressDialog dialog{QStringLiteral("Checking the image"), QString(), 0, 0};
    BusyWindow()
    {
        dialog.setWindowTitle(QStringLiteral("Busy"));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setMinimumDuration(0);
        dialog.open();
    }
};

struct ChildRun
{
    bool ended = false;
    int exitCode = -1;
    qint64 ms = 0;
    QString output;
};

// Runs the given test functions of this program in a child process, with
// the watchdog's bound and deadline given.
ChildRun runChild(const QStringList &functions, const QByteArray &boundMs, const QByteArray &deadlineMs,
                  const std::function<void(QProcess &)> &meanwhile = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    env.insert(QStringLiteral("MC_TEST_MODAL_BOUND_MS"), QString::fromLatin1(boundMs));
    env.insert(QStringLiteral("MC_TEST_DEADLINE_MS"), QString::fromLatin1(deadlineMs));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), functions);
    ChildRun run;
    if (!child.waitForStarted(30000))
        return run;
    if (meanwhile)
        meanwhile(child);
    run.ended = child.waitForFinished(120000);
    run.ms = clock.elapsed();
    if (!run.ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    run.output = QString::fromUtf8(child.readAll());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

} // namespace

class tst_ModalWatchdog : public QObject
{
    Q_OBJECT

    static bool inChild() { return !qEnvironmentVariableIsEmpty(kChild); }

private slots:
    // The question comes while a busy window is up, as when the program
    // checks an image before it asks: the steps wait for the question, and
    // the busy window stays as the program left it.
    void stepsWaitForTheirWindow()
    {
        if (inChild())
            QSKIP("run by the parent");
        QString asked;
        ModalSteps confirm(ExpectedWindow::messageBox(QStringLiteral("Upgrade")), [&](QWidget *box) {
            auto *question = qobject_cast<QMessageBox *>(box);
            QVERIFY(question);
            asked = question->text();
            question->button(QMessageBox::Yes)->click();
        });
        BusyWindow busy;
        QVERIFY(QTest::qWaitForWindowExposed(&busy.dialog));
        QTest::qWait(500); // the job behind the busy window takes its time
        const auto answer = QMessageBox::question(nullptr, QStringLiteral("Question"), QStringLiteral("Upgrade now?"));
        QCOMPARE(answer, QMessageBox::Yes);
        MC_VERIFY_STEPS_RAN(confirm);
        QCOMPARE(asked, QStringLiteral("Upgrade now?"));
        QVERIFY(busy.dialog.isVisible());
    }

    // A window that never comes: the failure names it and what was open.
    void missingWindowIsNamed()
    {
        if (inChild())
            QSKIP("run by the parent");
        BusyWindow busy;
        ModalSteps never(ExpectedWindow::messageBox(QStringLiteral("Delete the box?")), [](QWidget *) {});
        const QString why = never.awaited(300);
        QVERIFY2(why.contains(QStringLiteral("saying \"Delete the box?\"")), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("QProgressDialog \"Busy\": Checking the image")), qPrintable(why));
        QVERIFY(!never.ran());
    }

    // A question nobody expects fails its test within the watchdog's bound
    // with its text; the window is closed and the next test runs.
    void unexpectedQuestionFailsTheTest()
    {
        if (inChild())
            QSKIP("run by the parent");
        const ChildRun run = runChild({"childOpensAnUnexpectedQuestion", "childGoesOn"}, "2000", "0");
        QVERIFY2(run.ended, qPrintable(run.output));
        QVERIFY2(run.exitCode == 1, qPrintable(run.output)); // one failed test function
        QVERIFY2(run.output.contains(QStringLiteral("FAIL!  : tst_ModalWatchdog::childOpensAnUnexpectedQuestion()")),
                 qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("QMessageBox \"Unexpected\": Is anybody there?")),
                 qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("PASS   : tst_ModalWatchdog::childGoesOn()")),
                 qPrintable(run.output));
        qInfo("the child failed on the question and ended after %lld ms (bound 2000 ms)", run.ms);
    }

    // SIGTERM ends a test process held by a window, also after the
    // program's termination handler has served its one request.
    void terminationEndsTheTestProcess()
    {
        if (inChild())
            QSKIP("run by the parent");
        const ChildRun run = runChild({"childWaitsInAQuestion"}, "600000", "0", [](QProcess &child) {
            QString seen;
            while (!seen.contains(QStringLiteral("question open")) && child.waitForReadyRead(60000))
                seen = QString::fromUtf8(child.peek(child.bytesAvailable()));
            ::kill(pid_t(child.processId()), SIGTERM);
        });
        QVERIFY2(run.ended, qPrintable(run.output));
        QVERIFY2(run.exitCode == 128 + SIGTERM, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("test process ended by SIGTERM")), qPrintable(run.output));
    }

    // A test process that is still running at its deadline (set a little
    // before CTest's time-out) says where it was and ends with a failure.
    void deadlineEndsAHungTest()
    {
        if (inChild())
            QSKIP("run by the parent");
        const ChildRun run = runChild({"childHangs"}, "600000", "2000");
        QVERIFY2(run.ended, qPrintable(run.output));
        QVERIFY2(run.exitCode == 1, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("FAIL!  : test process still running after 2 s, in childHangs(); "
                                                    "modal windows: QMessageBox \"Hanging\": Held for ever")),
                 qPrintable(run.output));
    }

    void childHangs()
    {
        if (!inChild())
            QSKIP("run in a child by deadlineEndsAHungTest");
        ModalSteps held(ExpectedWindow::messageBox(), [](QWidget *) {
            for (;;)
                QTest::qWait(1000);
        });
        QMessageBox::information(nullptr, QStringLiteral("Hanging"), QStringLiteral("Held for ever"));
    }

    void childOpensAnUnexpectedQuestion()
    {
        if (!inChild())
            QSKIP("run in a child by unexpectedQuestionFailsTheTest");
        QMessageBox::question(nullptr, QStringLiteral("Unexpected"), QStringLiteral("Is anybody there?"));
    }

    void childGoesOn()
    {
        if (!inChild())
            QSKIP("run in a child by unexpectedQuestionFailsTheTest");
        QVERIFY(modalwatch::openModalWindows().isEmpty());
    }

    void childWaitsInAQuestion()
    {
        if (!inChild())
            QSKIP("run in a child by terminationEndsTheTestProcess");
        installTerminationHandler();
        QElapsedTimer requested;
        QCOMPARE(termination::execUntilTerminated(requested), 0);
        QTimer::singleShot(0, [] {
            std::printf("question open\n");
            std::fflush(stdout);
        });
        QMessageBox::question(nullptr, QStringLiteral("Waiting"), QStringLiteral("Nobody answers this"));
        QFAIL("the question ended without SIGTERM ending the process");
    }
};

QTEST_MAIN(tst_ModalWatchdog)
#include "tst_modal_watchdog.moc"
