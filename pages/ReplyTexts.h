#pragma once

#include "link/decode/ReplyPages.h"

#include <QString>
#include <QtGlobal>

// The words of what the reply decoding reports, in the current UI language.

// The line the connection page's status list shows for a synchronisation
// event, in the current UI language. port and output are used by the events
// that name a port.
QString syncLineText(SyncEvent kind, quint32 port, bool output);

// The text of a device message; an empty string for DeviceMessage::None.
QString deviceMessageText(DeviceMessage message);

// The line of an audio-processor read answer; an empty string for
// AudioSyncLine::None.
QString audioSyncLineText(AudioSyncLine line);
