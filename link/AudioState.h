#pragma once

#include <QtGlobal>

// The audio-processor card as the switcher reports it. Channel numbers are
// 0-based: inputs IN1..IN7 are 0..6, outputs OUT1..OUT6 are 0..5.
// These records belong to the GUI thread: the reply decoding writes them and
// the audio page reads them, so they need no lock.
constexpr int kAudioInputCount = 7;
constexpr int kAudioOutputCount = 6;
constexpr int kAudioMatrixSize = kAudioInputCount * kAudioOutputCount; // 42

struct AudioInputState
{
    float volumeDb = 0.0f;
    quint8 mute = 0;
    quint8 phantom = 0;
    qint32 sensitivity = 0; // level 0..8 as received (level k is 6*k dB)
};

struct AudioOutputState
{
    float volumeDb = 0.0f;
    quint8 mute = 0;
};

struct AudioCard
{
    quint32 in7FeedOutputPort = 0; // output whose audio feeds IN7
    quint8 presetLoadPending = 0;  // set once the operator loaded a preset on this connection
    qint32 audioMatrix[kAudioMatrixSize] = {}; // input i to output j at i + 7*j, 1 connected
    AudioInputState audioInputs[kAudioInputCount];
    AudioOutputState audioOutputs[kAudioOutputCount];
};

// The one card record of the process.
extern AudioCard audioCard;

// inputs true: the seven input records become 0; false: the six output records.
void resetAudioStates(bool inputs);
// All 42 crosspoints become 0.
void resetAudioMatrix();
