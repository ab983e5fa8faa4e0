#pragma once

#include <QLoggingCategory>

// Diagnostic categories of the program. All are silent unless enabled, for
// example with QT_LOGGING_RULES="mc.startup.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)     // main window: language switch, tabs
Q_DECLARE_LOGGING_CATEGORY(lcStartup) // start-up and shut-down: which window shows, exit save
Q_DECLARE_LOGGING_CATEGORY(lcFfmpeg)  // messages of the video library
