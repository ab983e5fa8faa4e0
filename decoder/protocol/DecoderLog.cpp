/*
 * Defines the log category objects; their shared "mc.decoder." prefix lets one rule switch them
 * together.
 */
#include "decoder/protocol/DecoderLog.h"

Q_LOGGING_CATEGORY(lcBoxProtocol, "mc.decoder.protocol")
Q_LOGGING_CATEGORY(lcBoxNet, "mc.decoder.net")
Q_LOGGING_CATEGORY(lcBoxJson, "mc.decoder.json")
Q_LOGGING_CATEGORY(lcBoxStorage, "mc.decoder.storage")
Q_LOGGING_CATEGORY(lcPlayer, "mc.decoder.player")
Q_LOGGING_CATEGORY(lcPreview, "mc.decoder.preview")
