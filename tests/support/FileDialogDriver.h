#pragma once

// Answers the program's file dialogs from a test, header-only.
//
// A file dialog runs its own event loop, so the test answers it from a timer
// that keeps firing inside that loop: the next visible QFileDialog gets the
// queued path (an empty path cancels it). Each dialog seen is recorded with
// its title and folder; a dialog with no answer queued is cancelled.

#include <QApplication>
#include <QFileDialog>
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
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible() || answered_.contains(dialog))
                continue;
            answered_.append(dialog);
            Seen s{dialog->windowTitle(), dialog->directory().absolutePath(), dialog->nameFilters(), paths_.isEmpty()};
            seen_.append(s);
            const QString path = paths_.isEmpty() ? QString() : paths_.takeFirst();
            if (path.isEmpty()) {
                dialog->reject();
                continue;
            }
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, which checks the name
        }
    }

    QTimer timer_;
    QStringList paths_;
    QList<Seen> seen_;
    QList<QPointer<QFileDialog>> answered_;
};
