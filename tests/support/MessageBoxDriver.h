#pragma once

#include <QList>
#include <QRect>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QMessageBox;

// Answers the program's modal message and question boxes from a test.
//
// A box runs its own event loop, so the test cannot answer it after the call
// that opened it. The driver polls with a timer, which keeps firing inside
// that loop: each visible modal QMessageBox it finds is recorded (title,
// text, text format, button texts) and answered with the next queued answer.
// A box that comes when no answer is queued is recorded as unexpected and
// closed as Escape would close it, so a test never hangs on it.
//
//     MessageBoxDriver driver;
//     driver.queueAnswer(MessageBoxDriver::Yes);
//     QVERIFY(askYesNo("Reset?", &page));
//     QCOMPARE(driver.boxes().at(0).text, QString("Reset?"));
class MessageBoxDriver : public QObject
{
    Q_OBJECT
public:
    enum Answer { Ok, Yes, No };

    struct Box
    {
        QString title;
        QString text;
        Qt::TextFormat textFormat = Qt::AutoText;
        QStringList buttons;   // button texts, in the order they were added
        QString answeredWith;  // text of the button clicked, empty when escaped
        bool unexpected = false;
        QRect geometry;        // where the box was open, screen coordinates
    };

    explicit MessageBoxDriver(QObject *parent = nullptr);
    ~MessageBoxDriver() override;

    // Answers for the coming boxes, used in order.
    void queueAnswer(Answer answer);
    void queueAnswers(const QList<Answer> &answers);
    int pendingAnswers() const { return answers_.size(); }

    // Every box seen so far, oldest first.
    const QList<Box> &boxes() const { return boxes_; }
    int unexpectedCount() const;
    void clear();

    // The box that is open now, if any (exposed for tests of their own).
    static QMessageBox *openBox();

private:
    void poll();

    QTimer timer_;
    QList<Answer> answers_;
    QList<Box> boxes_;
};
