#include "link/ReplyDecoder.h"

// The switcher, audio-processor and network-module reply decoders plug in
// here; until they do, received frames are only echoed to the debug console.
void decodeReceivedFrame(QObject *window, ReplyOrigin origin, const QByteArray &frame)
{
    Q_UNUSED(window);
    Q_UNUSED(origin);
    Q_UNUSED(frame);
}
