#include <QtTest>

#include "core/ui/MessageBoxes.h"
#include "tests/support/MessageBoxDriver.h"

#include <QMessageBox>
#include <QWidget>

using Answer = MessageBoxDriver::Answer;
Q_DECLARE_METATYPE(MessageBoxDriver::Answer)

class tst_MessageBoxes : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        home_.reset(new QTemporaryDir);
        qputenv("MATRIX_CONSOLE_HOME", home_->path().toLocal8Bit());
        parent_.reset(new QWidget);
        parent_->move(37, 41);
    }
    void cleanup()
    {
        parent_.reset();
        qunsetenv("MATRIX_CONSOLE_HOME");
    }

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
        QCOMPARE(driver.boxes().at(0).buttons, (QStringList{ "YES", "NO" }));
        QCOMPARE(driver.unexpectedCount(), unexpected ? 1 : 0);
    }

    void boxesInTurn()
    {
        MessageBoxDriver driver;
        driver.queueAnswers({ MessageBoxDriver::Ok, MessageBoxDriver::No, MessageBoxDriver::Yes });
        showMessage(QStringLiteral("one"), parent_.get());
        QVERIFY(!askYesNo(QStringLiteral("two"), parent_.get()));
        QVERIFY(askYesNo(QStringLiteral("three"), parent_.get()));
        QCOMPARE(driver.pendingAnswers(), 0);
        QCOMPARE(driver.boxes().size(), 3);
        QCOMPARE(driver.boxes().at(2).text, QStringLiteral("three"));
        // A box nobody expected is closed, not left hanging, and shows up.
        showMessage(QStringLiteral("surprise"), parent_.get());
        QCOMPARE(driver.unexpectedCount(), 1);
    }

    void opensAtParentAndCleansUp()
    {
        QPoint seenAt;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            if (QMessageBox *box = MessageBoxDriver::openBox())
                seenAt = box->pos();
        });
        probe.start(1);
        MessageBoxDriver driver;
        QTimer::singleShot(50, [&] { driver.queueAnswer(MessageBoxDriver::Ok); });
        showMessage(QStringLiteral("where"), parent_.get());
        QCOMPARE(seenAt, QPoint(37, 41));
        QVERIFY(parent_->findChildren<QMessageBox *>().isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QWidget> parent_;
};

QTEST_MAIN(tst_MessageBoxes)
#include "tst_message_boxes.moc"
