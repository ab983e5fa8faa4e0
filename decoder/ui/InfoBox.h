#pragma once

#include <QString>

// The decoder-box side's message: an information box without parent, one OK
// button, the text shown as plain text (it may carry a box's data). Runs
// modally and returns when it is closed.
void showInfoBox(const QString &title, const QString &text);

// The same box as a question with the program's YES and NO buttons (their
// texts do not follow the language). True when YES was clicked.
bool askInfoYesNo(const QString &title, const QString &text);

// What the operator reads of an upload to `ip` that did not succeed:
// `failed` (the caller's words for a failed upload) and the box, or, when
// every byte went out but the box never ended the connection, that the box
// did not confirm the upload.
QString uploadFailureText(const QString &failed, const QString &ip, bool unconfirmed);
