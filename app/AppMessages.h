#pragma once

#include <QString>

#include <functional>

class QWidget;

// The message box of the login and the main window. Tests replace the box
// with a sink so that nothing modal opens; the program always shows the box.
void showAppMessage(const QString &text, QWidget *parent);

using AppMessageSink = std::function<void(const QString &text, QWidget *parent)>;
// An empty sink restores the message box.
void setAppMessageSink(AppMessageSink sink);
