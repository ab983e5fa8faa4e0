#pragma once

// Answers the program's file dialogs from a test, header-only.
//
// A file dialog runs its own event loop, so the test answers it from a timer
// that keeps firing inside that loop: the next visible QFileDialog gets the
// queued path (an empty path cancels it), again on later polls while it
// stays open. Each dialog seen is recorded with its title, folder and
// filters; a dialog with no answer queued is cancelled.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class FileDialogDriver : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString folder;
        QStringList filters;
        bool unexpected = false;
    };

    FileDialogDriver()
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    void queuePath(const QString &path) { paths_.append(path); }
    const QList<Seen> &seen() const { return seen_; }
    int pending() const { return paths_.size(); }

private:
    struct Answering
    {
        QPointer<QFileDialog> dialog;
        QString path;
        int attempts = 0;
    };

    Answering &answeringFor(QFileDialog *dialog)
    {
        for (Answering &known : answering_)
            if (known.dialog == dialog)
                return known;
        seen_.append({dialog->windowTitle(), dialog->directory().absolutePath(), dialog->nameFilters(),
                      paths_.isEmpty()});
        answering_.append({dialog, paths_.isEmpty() ? QString() : paths_.takeFirst(), 0});
        return answering_.last();
    }

    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            Answering &a = answeringFor(dialog);
            // The dialog may still be listing its folder and refuse the
            // first accept: it is asked again, and cancelled in the end.
            if (a.path.isEmpty() || ++a.attempts > 100) {
                dialog->reject();
                continue;
            }
            // Typed into the name field, as the operator would: selectFile
            // leaves the field alone once it has the focus.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(a.path);
            else
                dialog->selectFile(a.path);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, which checks the name
        }
    }

    QTimer timer_;
    QStringList paths_;
    QList<Seen> seen_;
    QList<Answering> answering_;
};
