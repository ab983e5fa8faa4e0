/*
 * Holds the process-wide audio card record and sets its channel records or its crosspoints back to
 * their defaults.
 */
#include "link/AudioState.h"

AudioCard audioCard;

void resetAudioStates(bool inputs)
{
    if (inputs) {
        for (AudioInputState &s : audioCard.audioInputs)
            s = AudioInputState();
    } else {
        for (AudioOutputState &s : audioCard.audioOutputs)
            s = AudioOutputState();
    }
}

void resetAudioMatrix()
{
    for (qint32 &v : audioCard.audioMatrix)
        v = 0;
}
