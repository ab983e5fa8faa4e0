#pragma once

#include <QLoggingCategory>

// The log categories of the decoder-box area; every log line there goes
// through one of them (QT_LOGGING_RULES="mc.decoder.*=false" silences the lot).
Q_DECLARE_LOGGING_CATEGORY(lcBoxProtocol) // box messages, firmware images
Q_DECLARE_LOGGING_CATEGORY(lcBoxNet)      // decoder-box sockets: failures, refused datagrams, capped lists
Q_DECLARE_LOGGING_CATEGORY(lcBoxJson)     // every JSON message sent to or received from a box
Q_DECLARE_LOGGING_CATEGORY(lcBoxStorage)  // the subtitle and banner database
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)      // the RTSP player
Q_DECLARE_LOGGING_CATEGORY(lcPreview)     // the Preview page and the decoder-box dialogs
