#pragma once

#include <QLoggingCategory>

// The log category of the switcher link's transports: sockets that cannot
// be opened, a transport thread slow to end.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
