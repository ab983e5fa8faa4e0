#include "link/ReplyDecoder.h"

#include "link/NetworkModule.h"

// The switcher and audio-processor reply decoders plug in here; until they
// do, those frames are only echoed to the debug console.
void decodeReceivedFrame(QObject *window, ReplyOrigin origin, const QByteArray &frame)
{
    Q_UNUSED(window);
    if (origin == ReplyOrigin::NetworkModule)
        decodeNetworkModuleReply(frame);
}
