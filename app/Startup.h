#pragma once

#include <QString>

class Ui_Uart_Network;

// Start-up and shut-down of the program.

// True while the settings still have to be saved at exit; the exit save
// clears it.
extern bool saveSettingsOnExit;

// The exit save: once the event loop has ended, start-up saves the settings
// and the current language file, once per run. The windows save nothing as
// they go.
void saveSettingsOnceAtExit();

// Reads the settings and the current language file when config.ini exists
// (true); otherwise writes the built-in ones (false). Then applies the
// application style sheet.
bool loadStartupSettings();

// Shows the start-up warnings kept so far (StatusWarnings.h), and every later
// one, in the Connect page's status log; nullptr keeps them again.
void handStatusWarningsTo(Ui_Uart_Network *page);

// Without a session bus named in the environment, makes sure none is
// started on the program's behalf (see Startup.cpp).
void useNoUnnamedSessionBus();

// Sets the file's bytes, read as Latin-1, as the application's style sheet;
// a missing file leaves the platform's look.
void applyStyleSheetFile(const QString &path);

// Network support and logging of the video library. Its messages go to the
// "mc.ffmpeg" category, silent unless enabled, so a playing preview never
// floods standard error.
void initVideoLibrary();

// SIGTERM and SIGINT end the event loop like closing the window does, so the
// settings are still saved once.
void installTerminationHandler();

// The whole program: start-up, event loop, shut-down. Returns the exit code.
int runMatrixConsole(int argc, char *argv[]);
