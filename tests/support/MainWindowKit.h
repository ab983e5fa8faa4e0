#pragma once

// The whole main window for the app-level tests, header-only.

#include "tests/support/AppTestHome.h"
#include "link/state/DeviceState.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/app/Startup.h"
#include "core/app/AppMessages.h"
#include "core/app/Ui_Main.h"

#include <QStringList>
#include <QTemporaryDir>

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

// The runtime home of a screenshot test: the runtime tree in `home`,
// English texts, the program's style sheet, nothing saved at exit and the
// device state as with no link.
inline bool openStyledHome(const QTemporaryDir &home)
{
    if (!makeRuntimeHome(home))
        return false;
    saveSettingsOnExit = false;
    Key_LanguageIsEnglish = QStringLiteral("1");
    loadSettingsAndLanguage(true);
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    resetDeviceState();
    return true;
}

inline void closeMainWindow(std::unique_ptr<Ui_Main> &window)
{
    window.reset();
    setAppMessageSink({});
}

} // namespace apptest
