#pragma once

#include <QString>

class QWidget;

// The program's one message box: the main window's title, the message
// picture, one "OK" button. Opens centred on the parent's window, above it
// and above every window of the program that stays on top, and returns when
// it is closed.
// The text is always shown as plain text, since it often carries names and
// bytes that came from a device or a file.
void showMessage(const QString &text, QWidget *parent);

// The same box with "YES" and "NO"; true only when "YES" was clicked
// ("NO", Escape or closing the box give false). Return presses "YES", or
// "NO" when the question is one a careless Return must not confirm.
enum class DefaultAnswer { Yes, No };
bool askYesNo(const QString &text, QWidget *parent, DefaultAnswer preset = DefaultAnswer::Yes);
