#pragma once

#include "link/protocol/AudioProcessor.h"

// Sending audio-processor commands on the switcher link. Each cmdAudio* form
// builds its command with the matching buildAudio* and queues it on the
// active link; it returns false and queues nothing when an argument is out of
// range (the builder refused). Queueing wakes the link.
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

// The page's reads of the crosspoints, of every input (volumes, mutes,
// phantoms, sensitivities) and of every output (volumes, mutes): the records
// they fill are emptied first, so that a value the card does not answer
// shows as cleared rather than stale, then the reads are queued. False, the
// records unchanged, without a link.
bool startAudioMatrixRead();
bool startAudioInputsRead();
bool startAudioOutputsRead();
// A preset load: the card's answer carries the preset's values, which the
// reply decoder takes only while a load is awaited.
bool startAudioPresetLoad(quint32 preset);
