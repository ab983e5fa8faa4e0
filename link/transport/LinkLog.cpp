/*
 * Defines the log category the link's transports share, under the name mc.link.
 */
#include "link/transport/LinkLog.h"

Q_LOGGING_CATEGORY(lcLink, "mc.link")
