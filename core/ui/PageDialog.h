#pragma once

#include <QString>

class MyFramelessDialog;
class QFrame;
class QWidget;

// The form of a page dialog: a widget of the given size, covered by a raised
// box frame that holds the form's widgets at absolute positions.
struct PageDialogForm
{
    QWidget *form;
    QFrame *frame;
};
PageDialogForm makePageDialogForm(int width, int height);

// What every page dialog shares: the form goes in as the content, the title
// bar gets the title and the program's icon, the dialog stays on top, keeps
// the form's size plus the title bar, and opens centred on the primary screen
// (a screen larger than 1920 x 1080 counts as 1920 x 1080). Enter presses
// only the button that has the focus; Escape closes the dialog.
void setUpPageDialog(MyFramelessDialog *dialog, QWidget *form, const QString &title);

// Shows a page dialog the way every page opens one: non-modal, deleted when
// it closes.
void showPageDialog(MyFramelessDialog *dialog);

// The file dialogs of the page dialogs: they open in folder (made when
// missing), show filter and return the chosen path, empty on cancel. Qt's
// own dialog is used on every platform, so that it looks the same everywhere.
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter);
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter);
