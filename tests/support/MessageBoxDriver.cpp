/*
 * Polls for an open modal message box and deals with it in a single timer turn: it copies what the
 * box shows, picks the button whose text fits the next queued answer, stores the record and
 * clicks. Queue and records are plain lists, so the driver belongs in the GUI thread, with answers
 * queued before the box opens.
 */
#include "MessageBoxDriver.h"

#include "ModalWatchdog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <algorithm>

namespace {

// Compared for equality with the button texts, so the program has to show these exact English
// capitals for an answer to be found.
QString answerText(MessageBoxDriver::Answer answer)
{
    switch (answer) {
    case MessageBoxDriver::Ok: return QStringLiteral("OK");
    case MessageBoxDriver::Yes: return QStringLiteral("YES");
    case MessageBoxDriver::No: return QStringLiteral("NO");
    }
    return QString();
}

} // namespace

MessageBoxDriver::MessageBoxDriver(QObject *parent)
    : QObject(parent)
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &MessageBoxDriver::poll);
    timer_.start();
}

MessageBoxDriver::~MessageBoxDriver() = default;

void MessageBoxDriver::queueAnswer(Answer answer)
{
    answers_.append(answer);
}

void MessageBoxDriver::queueAnswers(const QList<Answer> &answers)
{
    answers_.append(answers);
}

int MessageBoxDriver::unexpectedCount() const
{
    int n = 0;
    for (const Box &box : boxes_)
        n += box.unexpected ? 1 : 0;
    return n;
}

void MessageBoxDriver::clear()
{
    answers_.clear();
    boxes_.clear();
}

QMessageBox *MessageBoxDriver::openBox()
{
    for (QWidget *w : modalwatch::openModalWindows()) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            return box;
    }
    return nullptr;
}

void MessageBoxDriver::poll()
{
    QMessageBox *box = openBox();
    if (!box)
        return;

    Box seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.textFormat = box->textFormat();
    seen.geometry = box->geometry();
    const auto buttons = box->buttons();
    // buttons() follows the platform's button order; keep the order of adding
    // by sorting on the roles the program uses (yes before no).
    QList<QAbstractButton *> ordered = buttons;
    // Only the recorded order depends on this sort. Being stable, it leaves buttons of equal role
    // in the platform's order.
    std::stable_sort(ordered.begin(), ordered.end(), [box](QAbstractButton *a, QAbstractButton *b) {
        return box->buttonRole(a) < box->buttonRole(b);
    });
    for (QAbstractButton *b : ordered)
        seen.buttons << b->text();

    QAbstractButton *target = nullptr;
    if (!answers_.isEmpty()) {
        // The answer is used up even when the box has no such button, so it does not carry over to
        // the next box.
        const QString wanted = answerText(answers_.takeFirst());
        for (QAbstractButton *b : buttons) {
            if (b->text() == wanted)
                target = b;
        }
    } else {
        seen.unexpected = true;
    }

    if (target) {
        seen.answeredWith = target->text();
        // Recorded before the click, because the click can run program code that looks at the
        // records or opens another box.
        boxes_.append(seen);
        target->click();
    } else {
        // No answer queued, or the wanted button is not there: close the box
        // the way Escape does, and let the test see what happened.
        seen.unexpected = true;
        boxes_.append(seen);
        if (QAbstractButton *escape = box->escapeButton()) {
            escape->click();
        } else {
            box->reject();
        }
    }
}
