#include "link/state/DeviceState.h"

#include <algorithm>
#include <cstring>

DeviceState deviceState;
WallLayout wallLayout;
quint32 routeTable[DeviceLimits::kPorts];

EdidTransferRecord edidTransfer;
MultiPanelBatchRecord multiPanelBatch;
SyncFlagsRecord syncFlags;
quint8 advancedWallMenu = 0;

template <typename T>
static void zero(T &v)
{
    static_assert(std::is_trivially_copyable<T>::value, "only plain records are cleared bytewise");
    std::memset(static_cast<void *>(&v), 0, sizeof v);
}

InputPortState &inputPort(quint32 port) { return deviceState.inputPortStates[portIndex(port)]; }
OutputPortState &outputPort(quint32 port) { return deviceState.outputPortStates[portIndex(port)]; }
MultiviewRecord &multiviewEntry(quint32 entry) { return deviceState.multiviewTable[multiviewIndex(entry)]; }
MultiviewWindow &multiviewWindow(quint32 entry, quint32 window)
{
    return multiviewEntry(entry).windows[windowIndex(window)];
}
OsdPortState &osdPort(bool outputSide, quint32 port)
{
    return deviceState.osdPortStates[osdIndex(outputSide, port)];
}
WallCellRecord &wallCell(quint32 index) { return wallLayout.wallCells[wallIndex(index)]; }
quint32 &routedInputOf(quint32 output) { return routeTable[portIndex(output)]; }
ScenePollingGroup &scenePollingGroup(quint32 group)
{
    return deviceState.scenePollingGroups[limitIndex(group, DeviceLimits::kScenePollingGroups)];
}
qint32 &audioCrosspoint(quint32 input, quint32 output)
{
    const quint32 i = limitIndex(input, DeviceLimits::kAudioInputs);
    const quint32 j = limitIndex(output, DeviceLimits::kAudioOutputs);
    return deviceState.audioCard.audioMatrix[i + DeviceLimits::kAudioInputs * j];
}
AudioInputState &audioInput(quint32 input)
{
    return deviceState.audioCard.audioInputs[limitIndex(input, DeviceLimits::kAudioInputs)];
}
AudioOutputState &audioOutput(quint32 output)
{
    return deviceState.audioCard.audioOutputs[limitIndex(output, DeviceLimits::kAudioOutputs)];
}

void setDeviceCounts(quint32 inputs, quint32 outputs, quint32 maxInputs, quint32 maxOutputs,
                     quint32 scenes)
{
    deviceState.inputCount = std::min(inputs, DeviceLimits::kPorts);
    deviceState.outputCount = std::min(outputs, DeviceLimits::kPorts);
    deviceState.maxInputCount = std::min(maxInputs, DeviceLimits::kPorts);
    deviceState.maxOutputCount = std::min(maxOutputs, DeviceLimits::kPorts);
    deviceState.sceneCount = std::min(scenes, DeviceLimits::kScenes);
}

void resetDeviceState()
{
    zero(syncFlags);
    zero(deviceState);
    zero(wallLayout);
    zero(routeTable);
}

void forgetIdentification()
{
    syncFlags.identified = 0;
    syncFlags.multiviewListFilled = 0;
}

void resetMultiviewTable(bool resetCount)
{
    for (quint32 e = 0; e < DeviceLimits::kMultiviewCards; ++e) {
        MultiviewRecord &m = deviceState.multiviewTable[e];
        zero(m);
        m.cardType = DeviceLimits::kFreeMultiviewPort;
        m.firstOutputPort = DeviceLimits::kFreeMultiviewPort;
        m.width = 3840;
        m.height = 2160;
        m.minWindowSize = m.width / 20;
        for (quint32 k = 0; k < DeviceLimits::kMultiviewWindows; ++k) {
            MultiviewWindow &w = m.windows[k];
            w.id = quint8(k);
            w.layer = quint8(k);
            w.cropWidth = 100;
            w.cropHeight = 100;
        }
    }
    if (resetCount)
        deviceState.multiviewCount = 0;
}

void resetAudioStates(bool inputs)
{
    if (inputs)
        zero(deviceState.audioCard.audioInputs);
    else
        zero(deviceState.audioCard.audioOutputs);
}

void resetAudioMatrix()
{
    zero(deviceState.audioCard.audioMatrix);
}

static void clearInput(InputPortState &s)
{
    const quint8 keptBind = s.bind;
    zero(s);
    s.bind = keptBind;
}

void resetPortStates(bool input, quint8 port)
{
    if (port == 255) {
        for (quint32 p = 0; p < DeviceLimits::kPorts; ++p) {
            if (input)
                clearInput(deviceState.inputPortStates[p]);
            else
                zero(deviceState.outputPortStates[p]);
        }
        return;
    }
    if (input)
        clearInput(inputPort(port));
    else
        zero(outputPort(port));
}

void resetWallCells(WallLayout &wall)
{
    for (quint32 i = 0; i < DeviceLimits::kWallCells; ++i) {
        WallCellRecord &c = wall.wallCells[i];
        zero(c);
        c.cellOutput = i;
    }
    wall.wallRows = 0;
    wall.wallColumns = 0;
    wall.wallCellCount = 0;
}

void resetWallCells() { resetWallCells(wallLayout); }

void copyMultiviewEntry(quint32 dest, quint32 src)
{
    if (dest >= DeviceLimits::kMultiviewEntries || src >= DeviceLimits::kMultiviewEntries)
        return;
    deviceState.multiviewTable[dest] = deviceState.multiviewTable[src];
}

bool anyOutputHasOsd()
{
    const quint32 n = std::min(deviceState.outputCount, DeviceLimits::kPorts);
    for (quint32 p = 0; p < n; ++p) {
        if (deviceState.outputPortStates[p].flags & OutputPortState::FlagCanShowOsd)
            return true;
    }
    return false;
}

bool appendMultiPanelOutput(quint8 output)
{
    if (multiPanelCount >= DeviceLimits::kMultiPanelOutputs)
        return false;
    multiPanelOutputs[multiPanelCount++] = output;
    return true;
}

void linkWentDown()
{
    // The images stay: the EDID dialog shows the last one read.
    edidTransfer.readBusy = 0;
    edidTransfer.writeBusy = 0;
    zero(multiPanelBatch);
}
