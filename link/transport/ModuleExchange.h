#pragma once

#include "link/protocol/NetworkModule.h"

// The network-module commands in flight: sending them on the module link,
// remembering which answer each one awaits, and taking the answers. The
// frames, the parameter block and the builders are link/protocol's.

// The one submit step: hands a built command to queueNetworkModuleCommand
// and notes it as awaiting its answer. False for a refused command.
bool submitModuleCommand(const ModuleBuilt &built);

// Command forms: each is its build* and the submit step together. They
// return false and queue nothing for a command the builder refuses.
// Queueing wakes the link.
bool nmSearch();
bool nmReadParameters(const quint8 *mac, quint32 macLen);
bool nmSaveAndRestart(const quint8 *mac, quint32 macLen);
// A basic or port write is followed by the save-and-restart command only
// once the module acknowledged the write (see decodeNetworkModuleDatagram).
bool nmWriteBasicConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen);
bool nmWritePortConfig(const quint8 *mac, quint32 macLen, const quint8 *params, quint32 paramLen);
bool nmLoadDefault(const quint8 *mac, quint32 macLen);

// The transport reported that this module command got no answer in time:
// it no longer awaits one, and a write that timed out is not saved.
void networkModuleCommandTimedOut(const QByteArray &frame);
// Forgets every awaited answer (for example when the UDP link restarts).
void clearNetworkModulePending();

// What one module datagram asks of the pages.
struct NetworkModuleReply
{
    enum class Kind {
        None,
        FoundDevice, // a search answer: `found`
        ShowConfig,  // the parameter block asked for: `config`
        Ack,         // `command` acknowledged (`ok`)
        SendQueued,  // a write was confirmed and its save queued: send it
    };
    Kind kind = Kind::None;
    FoundModule found;
    NetworkModuleConfig config;
    quint8 command = 0;
    bool ok = false;
};
// Decodes one datagram taken off the UDP receive list (GUI thread), taking the
// answered request off the pending list; the reply decoder carries the result
// to the pages:
// - 36 bytes: a search answer, reported as a found device;
// - 130 bytes: a parameter block, accepted only while a read of the module
//   whose MAC it carries is awaited; it is then reported (the module search
//   keeps it and the MAC it carries, which the writes address);
// - 4 bytes FF 01 CMD STATUS: acts only while CMD awaits its answer. A write
//   acknowledgement queues the save-and-restart of that module (SendQueued);
//   a save acknowledgement reports success; a restore acknowledgement
//   reports 'K' as success and 'E' as failure.
// Anything else is ignored (Kind::None).
NetworkModuleReply decodeNetworkModuleDatagram(const QByteArray &datagram);
