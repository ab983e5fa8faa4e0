#pragma once

// The whole main window for the app-level tests, header-only.

#include "core/Settings.h"
#include "core/app/AppMessages.h"
#include "core/app/Ui_Main.h"

#include <QStringList>

#include <memory>

namespace apptest {

// The main window as start-up leaves it. The program's messages go to
// `messages` instead of a box, and nothing is written to the settings at exit.
// The caller has set up the runtime home first.
inline std::unique_ptr<Ui_Main> openMainWindow(QStringList &messages)
{
    saveSettingsOnExit = false;
    setAppMessageSink([&messages](const QString &text, QWidget *) { messages << text; });
    auto window = std::make_unique<Ui_Main>();
    window->applyLanguageTexts(false);
    return window;
}

inline void closeMainWindow(std::unique_ptr<Ui_Main> &window)
{
    window.reset();
    setAppMessageSink({});
}

} // namespace apptest
