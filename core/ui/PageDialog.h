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
// which is also left out of the Tab chain; Escape closes the dialog.
void settlePageDialog(MyFramelessDialog &dialog, QWidget *content, const QString &title);

// Shows a dialog settled above: without a parent, not modal, deleted when
// it is closed.
void openPageDialog(MyFramelessDialog &dialog);
