#pragma once

// The whole main window against the simulated switcher, for the tests that
// show it on the X server (tst_screen_*). Header-only; the test links app and
// mc_sim.

#include "tests/support/AppTestHome.h"
#include "link/state/write/DeviceRecord.h"
#include "tests/support/MainWindowKit.h"

#include "SimFrames.h"
#include "SimSwitcher.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/decode/ReplyDecoder.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace apptest {

// The program's folder in `home` with English texts, the program's style
// sheet and the device state as with no link; nothing is saved at exit.
inline bool prepareScreenHome(const QTemporaryDir &home)
{
    if (!makeRuntimeHome(home))
        return false;
    saveSettingsOnExit = false;
    Key_LanguageIsEnglish = QStringLiteral("1");
    loadSettingsAndLanguage(true);
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    record::resetDeviceState();
    return true;
}

// The main window on the screen at `geometry`, logged in as the
// administrator; null when it never showed.
inline std::unique_ptr<Ui_Main> showMainWindow(const QRect &geometry)
{
    auto window = std::make_unique<Ui_Main>();
    window->applyLanguageTexts(true);
    window->setOperatorAccount(OperatorAccount::Administrator);
    window->setGeometry(geometry);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        window.reset();
    return window;
}

} // namespace apptest
