/*
 * Tests the message and yes/no boxes, which block their caller until they are answered. Answers
 * are therefore queued in a driver before the call, and the driver's record of what was shown is
 * compared after it returns. The test of the Return key uses a timer in place of the driver,
 * because there the key press itself must decide the answer. Each test gets an empty home folder
 * and a fresh owner widget.
 */
#include <QtTest>

#include "core/ui/MessageBoxes.h"
#include "core/ui/FramelessWindow.h"
#include "tests/support/MessageBoxDriver.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

using Answer = MessageBoxDriver::Answer;
// Needed for the answer to be a column type in a test table. It has to stand at global scope,
// before the first use.
Q_DECLARE_METATYPE(MessageBoxDriver::Answer)

class tst_MessageBoxes : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        home_.reset(new QTemporaryDir);
        qputenv("MATRIX_CONSOLE_HOME", home_->path().toLocal8Bit());
        // The owner is not shown; it serves as the parent argument where the place of the box does
        // not matter.
        parent_.reset(new QWidget);
        parent_->move(37, 41);
    }
    void cleanup()
    {
        parent_.reset();
        qunsetenv("MATRIX_CONSOLE_HOME");
    }

    // The text must come through unchanged, tags and ampersand included, and an empty text still
    // opens a box.
    void message_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Device disconnected!";
        QTest::newRow("markup shown literally") << "<b>Input 1</b> & <i>2</i>";
        QTest::newRow("empty") << "";
    }
    void message()
    {
        QFETCH(QString, text);
        MessageBoxDriver driver;
        driver.queueAnswer(MessageBoxDriver::Ok);
        showMessage(text, parent_.get());
        QCOMPARE(driver.boxes().size(), 1);
        const MessageBoxDriver::Box box = driver.boxes().at(0);
        // With no main window in existence the title is a single blank, not an empty string.
        QCOMPARE(box.title, QStringLiteral(" "));
        QCOMPARE(box.text, text);
        QCOMPARE(box.textFormat, Qt::PlainText);
        QCOMPARE(box.buttons, QStringList{ "OK" });
        QCOMPARE(box.answeredWith, QStringLiteral("OK"));
        QCOMPARE(driver.unexpectedCount(), 0);
    }

    void question_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("unexpected");
        QTest::newRow("yes") << MessageBoxDriver::Yes << true << false;
        QTest::newRow("no") << MessageBoxDriver::No << false << false;
        // "OK" is not on a question box: the driver escapes it, which is "NO".
        QTest::newRow("escaped") << MessageBoxDriver::Ok << false << true;
    }
    void question()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, result);
        QFETCH(bool, unexpected);
        MessageBoxDriver driver;
        driver.queueAnswer(answer);
        QCOMPARE(askYesNo(QStringLiteral("<b>Reset?</b>"), parent_.get()), result);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text, QStringLiteral("<b>Reset?</b>"));
        QCOMPARE(driver.boxes().at(0).textFormat, Qt::PlainText);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(driver.boxes().at(0).buttons, (QStringList{ "YES", "NO" }));
        QCOMPARE(driver.unexpectedCount(), unexpected ? 1 : 0);
    }

    // Return presses the preset answer: YES unless the question says NO.
    void returnGivesThePresetAnswer_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<bool>("result");
        // Passed as a number and cast back at the call, since the enum is not registered as a
        // table type here.
        QTest::newRow("YES preset") << int(DefaultAnswer::Yes) << true;
        QTest::newRow("NO preset") << int(DefaultAnswer::No) << false;
    }
    void returnGivesThePresetAnswer()
    {
        QFETCH(int, preset);
        QFETCH(bool, result);
        // The question runs its own event loop and does not return until answered, so the key has
        // to come from a timer started beforehand.
        QTimer press;
        press.setInterval(20);
        connect(&press, &QTimer::timeout, [&press] {
            // Until the box is up there is no active modal widget of this type, and the timer
            // simply tries again 20 ms later.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // Stopped before the key is sent, so that Return is pressed once.
                press.stop();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        press.start();
        QCOMPARE(askYesNo(QStringLiteral("Quit?"), parent_.get(), DefaultAnswer(preset)), result);
    }

    // The title comes from the main window even if the owner has its own: the first box belongs to
    // a window called "Other". The leading blank of the drawn title is gone, and the main window
    // need not be shown.
    void titleIsTheMainWindows()
    {
        MyFramelessWindow main;
        main.setTitleText(QStringLiteral(" Matrix Console"));
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other"));
        MessageBoxDriver driver;
        driver.queueAnswers({MessageBoxDriver::Ok, MessageBoxDriver::Yes});
        showMessage(QStringLiteral("one"), &other);
        QVERIFY(askYesNo(QStringLiteral("two"), parent_.get()));
        QCOMPARE(driver.boxes().size(), 2);
        QCOMPARE(driver.boxes().at(0).title, QStringLiteral("Matrix Console"));
        QCOMPARE(driver.boxes().at(1).title, QStringLiteral("Matrix Console"));
    }

    void boxesInTurn()
    {
        MessageBoxDriver driver;
        driver.queueAnswers({ MessageBoxDriver::Ok, MessageBoxDriver::No, MessageBoxDriver::Yes });
        showMessage(QStringLiteral("one"), parent_.get());
        QVERIFY(!askYesNo(QStringLiteral("two"), parent_.get()));
        QVERIFY(askYesNo(QStringLiteral("three"), parent_.get()));
        // Three answers for three boxes leave nothing queued, which makes the next box an
        // unexpected one.
        QCOMPARE(driver.pendingAnswers(), 0);
        QCOMPARE(driver.boxes().size(), 3);
        QCOMPARE(driver.boxes().at(2).text, QStringLiteral("three"));
        // A box nobody expected is closed, not left hanging, and shows up.
        showMessage(QStringLiteral("surprise"), parent_.get());
        QCOMPARE(driver.unexpectedCount(), 1);
    }

    void centredOnTheOwnersWindow_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("pagePos");
        QTest::addColumn<bool>("fromPage");
        QTest::newRow("the window itself") << QRect(37, 41, 600, 400) << QPoint(0, 0) << false;
        QTest::newRow("a page inside it") << QRect(37, 41, 600, 400) << QPoint(0, 48) << true;
        // The page's centre lies about 50 pixels right of and 15 below the window's, so a box
        // centred on the page would miss the tolerance of 3.
        QTest::newRow("a page far inside") << QRect(150, 100, 600, 450) << QPoint(300, 200) << true;
    }

    void centredOnTheOwnersWindow()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, pagePos);
        QFETCH(bool, fromPage);
        QWidget top;
        top.setGeometry(window);
        QWidget page(&top);
        page.setGeometry(QRect(pagePos, QSize(100, 80)));
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        MessageBoxDriver driver;
        // Queued before the box opens: a timer that queued it later could
        // outlive the driver once the box was answered.
        driver.queueAnswer(MessageBoxDriver::Ok);
        // Either the window or a page in it is passed as owner; the expected place is the same for
        // both.
        showMessage(QStringLiteral("where"), fromPage ? &page : &top);
        QCOMPARE(driver.boxes().size(), 1);
        const QPoint offset = driver.boxes().at(0).geometry.center() - top.geometry().center();
        // Within the rounding of two centres and the box's last size adjustment.
        QVERIFY2(qAbs(offset.x()) <= 3 && qAbs(offset.y()) <= 3, qPrintable(QStringLiteral("box centre off by %1,%2")
                                                                .arg(offset.x()).arg(offset.y())));
        // Once the call has returned, no box may remain as a child of its owner, or boxes would
        // pile up while the window lives.
        QVERIFY(page.findChildren<QMessageBox *>().isEmpty());
        QVERIFY(top.findChildren<QMessageBox *>().isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QWidget> parent_;
};

QTEST_MAIN(tst_MessageBoxes)
#include "tst_message_boxes.moc"
