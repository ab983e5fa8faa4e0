#pragma once

#include <QSize>
#include <QString>

class MyFramelessDialog;
class QWidget;

// The dialogs a page opens (layout, further settings, ...): a frameless
// dialog holding `content` under the title bar, titled `title` with the
// program's logo, fixed to the content's size plus the title bar, kept on top
// and centred on the primary screen (a screen larger than 1920 x 1080 counts
// as that size).
//
// Keys behave as in any desktop dialog: no push button is an automatic
// default, so Enter in a field never reaches the title bar's close button,
// which is also left out of the Tab chain; Enter presses the push button
// that has the focus; Escape closes the dialog.
void settlePageDialog(MyFramelessDialog &dialog, QWidget *content, const QString &title);

// The content area of such a dialog: a widget of that fixed size with a
// raised box along its edge, for the dialog's controls.
QWidget *makePageDialogContent(int width, int height);

// The file dialogs of the pages and their dialogs: they open in folder (made
// when missing), show filter and return the chosen path, empty on cancel.
// Qt's own dialog is used on every platform, so that it looks the same
// everywhere. A name typed into the save dialog without a suffix gets the
// filter's ("out1" is saved as "out1.bin" under "Bin File(*.bin)").
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter);
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter);

// The suffix of the first "*.ext" pattern of a file-dialog filter, without
// the dot ("bin" for "Bin File(*.bin)"); empty when it has none.
QString filterSuffix(const QString &filter);

// Shows a dialog settled above: without a parent, not modal, deleted when
// it is closed.
void openPageDialog(MyFramelessDialog &dialog);
