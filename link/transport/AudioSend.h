#pragma once

#include "link/protocol/AudioProcessor.h"

// Sending audio-processor commands on the switcher link. Each cmdAudio* form
// builds its command with the matching buildAudio* and queues it on the
// active link; it returns false and queues nothing when an argument is out of
// range (the builder refused). The caller emits its SGL_UpdateEmit afterwards.
bool cmdAudioReadMatrix();
bool cmdAudioReadInputVolumes();
bool cmdAudioReadInputMutes();
bool cmdAudioReadInputSensitivities();
bool cmdAudioReadInputPhantoms();
bool cmdAudioReadOutputVolumes();
bool cmdAudioReadOutputMutes();
bool cmdAudioSetInputVolume(quint32 input, float db);
bool cmdAudioSetInputMute(quint32 input, quint8 on);
bool cmdAudioSetInputSensitivity(quint32 input, quint32 level);
bool cmdAudioSetInputPhantom(quint32 input, quint8 on);
bool cmdAudioSetOutputVolume(quint32 output, float db);
bool cmdAudioSetOutputMute(quint32 output, quint8 on);
// The crosspoint value byte is passed unchecked: the page sends 1 or 0.
bool cmdAudioSetMatrixPoint(quint32 input, quint32 output, quint8 value);
bool cmdAudioLoadPreset(quint32 preset);
bool cmdAudioSavePreset(quint32 preset);
