#pragma once

#include <QString>

// Every file the program reads or writes below its own folder is reached
// through programPath(). The folder is the executable's directory unless the
// environment variable MATRIX_CONSOLE_HOME names another one (tests give each
// run a temporary folder this way). It is looked up anew on every call.
QString programDirectory();

// programDirectory() followed by a relative path that begins with "/",
// for example programPath("/APP/ConfigFile/config.ini").
QString programPath(const QString &relative);
