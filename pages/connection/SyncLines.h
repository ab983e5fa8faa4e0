#pragma once

#include "link/decode/ReplyPages.h"

#include <QString>
#include <QtGlobal>

// The line the connection page's status list shows for a synchronisation
// event, in the current UI language. port and output are used by the events
// that name a port.
QString syncLineText(SyncEvent kind, quint32 port, bool output);

// The line of an audio-processor read answer; an empty string for
// AudioSyncLine::None.
QString audioSyncLineText(AudioSyncLine line);
