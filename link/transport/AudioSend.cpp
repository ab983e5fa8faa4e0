/*
 * Queues audio-processor commands on the active switcher link and prepares the device record for
 * the replies. Single commands pass a built frame through submitAudio, whose result reflects the
 * builder's check and not delivery. The start functions add record changes: the reads test for a
 * link, empty the cached values and then queue their requests, while the preset load marks its
 * answer as awaited once the command is accepted.
 */
#include "link/transport/AudioSend.h"
#include "link/state/write/DeviceRecord.h"

#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/LinkStatus.h"

namespace {

// The audio forms answer whether their arguments were good; without a link
// the frame is dropped silently, as with every other command.
bool submitAudio(const SwitcherBuilt &built)
{
    submitSwitcherCommand(built);
    return built.ok();
}

} // namespace

bool cmdAudioReadMatrix() { return submitAudio(buildAudioReadMatrix()); }
bool cmdAudioReadInputVolumes() { return submitAudio(buildAudioReadInputVolumes()); }
bool cmdAudioReadInputMutes() { return submitAudio(buildAudioReadInputMutes()); }
bool cmdAudioReadInputSensitivities() { return submitAudio(buildAudioReadInputSensitivities()); }
bool cmdAudioReadInputPhantoms() { return submitAudio(buildAudioReadInputPhantoms()); }
bool cmdAudioReadOutputVolumes() { return submitAudio(buildAudioReadOutputVolumes()); }
bool cmdAudioReadOutputMutes() { return submitAudio(buildAudioReadOutputMutes()); }
bool cmdAudioSetInputVolume(quint32 input, float db) { return submitAudio(buildAudioSetInputVolume(input, db)); }
bool cmdAudioSetInputMute(quint32 input, quint8 on) { return submitAudio(buildAudioSetInputMute(input, on)); }
bool cmdAudioSetInputSensitivity(quint32 input, quint32 level)
{
    return submitAudio(buildAudioSetInputSensitivity(input, level));
}
bool cmdAudioSetInputPhantom(quint32 input, quint8 on) { return submitAudio(buildAudioSetInputPhantom(input, on)); }
bool cmdAudioSetOutputVolume(quint32 output, float db) { return submitAudio(buildAudioSetOutputVolume(output, db)); }
bool cmdAudioSetOutputMute(quint32 output, quint8 on) { return submitAudio(buildAudioSetOutputMute(output, on)); }
bool cmdAudioSetMatrixPoint(quint32 input, quint32 output, quint8 value)
{
    return submitAudio(buildAudioSetMatrixPoint(input, output, value));
}
bool cmdAudioLoadPreset(quint32 preset) { return submitAudio(buildAudioLoadPreset(preset)); }
bool cmdAudioSavePreset(quint32 preset) { return submitAudio(buildAudioSavePreset(preset)); }

bool startAudioMatrixRead()
{
    // Tested here because cmdAudioReadMatrix does not report a missing link; the crosspoints would
    // otherwise be cleared with no reply to refill them.
    if (!LinkStatus::isConnected())
        return false;
    record::resetAudioMatrix();
    return cmdAudioReadMatrix();
}

bool startAudioInputsRead()
{
    if (!LinkStatus::isConnected())
        return false;
    record::resetAudioStates(true);
    for (auto read : {cmdAudioReadInputVolumes, cmdAudioReadInputMutes, cmdAudioReadInputPhantoms,
                      cmdAudioReadInputSensitivities})
        read();
    // The four reads take no arguments and their results are ignored, so true means that the link
    // was up at the test above, not that replies came.
    return true;
}

bool startAudioOutputsRead()
{
    if (!LinkStatus::isConnected())
        return false;
    // false selects the output records, so the input values already held stay as they are.
    record::resetAudioStates(false);
    for (auto read : {cmdAudioReadOutputVolumes, cmdAudioReadOutputMutes})
        read();
    return true;
}

bool startAudioPresetLoad(quint32 preset)
{
    // A refused preset number returns before the flag is touched, so a load already awaited stays
    // awaited.
    if (!cmdAudioLoadPreset(preset))
        return false;
    record::deviceState.audioCard.presetLoadPending = 1;
    return true;
}
