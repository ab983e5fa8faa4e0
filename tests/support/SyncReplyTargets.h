#pragma once

// Recording ReplyTargets whose read steps queue what the pages queue for a
// synchronisation (route table, every port, binds, wall, peripheral states,
// audio card, preview source), then call kick(): with no link object here, it
// wakes the service as the link wakes itself for every queued command.
// Header-only: the sync test and the synchronisation benchmark share it.

#include "link/transport/AudioSend.h"
#include "link/state/write/DeviceRecord.h"
#include "link/state/DeviceState.h"
#include "link/transport/SwitcherSend.h"
#include "tests/support/RecordingReplyTargets.h"

#include <functional>

// Records every call and, for the read steps, queues what the page queues.
class SyncTargets : public RecordingReplyTargets
{
public:
    std::function<void()> kick = [] {}; // the main window's send relay

    void requestRouteTable() override
    {
        RecordingReplyTargets::requestRouteTable();
        cmdReadRouteTable();
        kick();
    }
    void readAllPorts() override
    {
        RecordingReplyTargets::readAllPorts();
        for (quint32 i = 0; i < record::deviceState.inputCount; ++i) {
            cmdReadInputInfo(i);
            kick();
        }
        cmdReadInputBinds();
        kick();
        record::resetMultiviewTable(true);
        for (quint32 o = 0; o < record::deviceState.outputCount; ++o) {
            cmdReadOutputInfo(o);
            kick();
        }
    }
    void requestTvWall() override
    {
        RecordingReplyTargets::requestTvWall();
        cmdReadTvWall();
        kick();
    }
    void readAllIoStates() override
    {
        RecordingReplyTargets::readAllIoStates();
        const quint8 none = 0;
        for (quint8 function = 1; function <= 3; ++function) {
            cmdPeripheralPort(0, 0x80, function, &none, 1, 0);
            kick();
        }
    }
    void audioReadMatrix() override
    {
        RecordingReplyTargets::audioReadMatrix();
        record::resetAudioMatrix();
        cmdAudioReadMatrix();
        kick();
    }
    void readAllAudio() override
    {
        RecordingReplyTargets::readAllAudio();
        record::resetAudioMatrix();
        cmdAudioReadMatrix();
        kick();
        record::resetAudioStates(true);
        for (auto read : {cmdAudioReadInputVolumes, cmdAudioReadInputMutes, cmdAudioReadInputPhantoms,
                          cmdAudioReadInputSensitivities}) {
            read();
            kick();
        }
        record::resetAudioStates(false);
        for (auto read : {cmdAudioReadOutputVolumes, cmdAudioReadOutputMutes}) {
            read();
            kick();
        }
    }
    void requestPreviewSource() override
    {
        RecordingReplyTargets::requestPreviewSource();
        cmdReadPreviewSource();
        kick();
    }
};
