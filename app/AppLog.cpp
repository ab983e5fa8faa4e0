/*
 * Defines the logging categories; warnings and above pass by default.
 */
#include "app/AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "mc.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStartup, "mc.startup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFfmpeg, "mc.ffmpeg", QtWarningMsg)
