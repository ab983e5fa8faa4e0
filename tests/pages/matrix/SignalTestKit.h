#pragma once

// Shared by the Signal Config page tests: frames written from the byte
// tables, choosing list entries, the round trip of queued commands through the simulated switcher
// and the program's reply decoder, and a device whose boards are of every
// kind the row tables know.

#include "SimFrames.h"
#include "link/state/write/DeviceRecord.h"
#include "SimSwitcher.h"

#include "link/decode/ReplyDecoder.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "pages/matrix/Ui_SignalConfig.h"
#include "tests/support/RecordingReplyTargets.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QComboBox>
#include <QList>
#include <QStringList>

#include <initializer_list>

namespace signaltest {

// Frames as the simulated switcher writes them, from the byte tables.
inline QByteArray frame(quint8 cmd, const QByteArray &payload)
{
    return sim::switcherFrame(cmd, payload);
}

inline QByteArray bytes(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        out.append(char(v));
    return out;
}

inline QStringList entries(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Chooses entry `index` as the operator does: the box changes, then says so.
inline void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Operates a control as the operator does: entry `index` of a list box, or a
// click of a button or check box (index -1). False when there is no such
// control or entry.
inline bool operate(QWidget *w, int index)
{
    if (index >= 0) {
        auto *box = qobject_cast<QComboBox *>(w);
        if (!box || index >= box->count())
            return false;
        choose(box, index);
        return true;
    }
    auto *button = qobject_cast<QAbstractButton *>(w);
    if (button)
        button->click();
    return button != nullptr;
}

inline QList<QByteArray> takeFrames()
{
    QList<QByteArray> out;
    QueueNode n;
    while (takeQueuedSwitcherCommand(n))
        out.append(n.data);
    return out;
}

// Hands every queued frame to the simulator and its answers to the program's
// decoder, whose signal-page calls reach `page` and every other call the
// recorder; returns the frames that were queued, in order.
inline QList<QByteArray> deliver(Ui_SignalConfig &page, sim::SimSwitcher &device, RecordingReplyTargets &others)
{
    ReplyPages pages = others;
    pages.signal = &page;
    ReplyDecoder decoder(pages);
    QList<QByteArray> sent;
    QueueNode n;
    while (takeQueuedSwitcherCommand(n) && sent.size() < 10000) {
        sent.append(n.data);
        decoder.commandSent(n.data);
        sim::SimFrameSplitter splitter;
        const QVector<sim::SimFrame> units = splitter.feed(n.data, 0);
        if (units.size() != 1)
            continue;
        for (const QByteArray &answer : device.answer(units.at(0)))
            decoder.decodeDeviceReply(answer);
    }
    return sent;
}

// A fresh link to the device: its identification makes the page rebuild its
// rows and read every port.
inline QList<QByteArray> syncWith(Ui_SignalConfig &page, sim::SimSwitcher &device, const sim::SimDeviceModel &model,
                                  RecordingReplyTargets &others)
{
    device.setModel(model);
    record::resetDeviceState();
    cmdIdentifyDevice();
    return deliver(page, device, others);
}

// One port of the mixed device: board kind, type, format or audio source.
struct PortSpec
{
    quint8 kind;
    quint8 type;
    quint8 value; // outputs: format index; inputs: audio source
};

// Inputs 0..15 and outputs 0..15 cover every board kind of the row tables
// (and kinds past them); the rest keep the simulator's defaults.
constexpr PortSpec kMixedInputs[16] = {
    {0, 7, 0}, {1, 1, 1}, {2, 2, 0}, {3, 3, 1}, {4, 6, 0}, {4, 3, 0}, {5, 3, 0}, {5, 4, 0},
    {6, 0, 0}, {7, 7, 1}, {8, 7, 0}, {200, 7, 0}, {1, 11, 0}, {1, 7, 0}, {1, 7, 0}, {1, 7, 7},
};
constexpr PortSpec kMixedOutputs[16] = {
    {0, 9, 10}, {1, 7, 22}, {2, 1, 255}, {3, 3, 13}, {4, 7, 21}, {5, 7, 0}, {6, 0, 6}, {7, 5, 3},
    {8, 4, 1}, {9, 7, 9}, {10, 7, 11}, {11, 3, 8}, {12, 3, 15}, {13, 12, 0}, {14, 7, 13}, {15, 7, 0},
};

inline sim::SimDeviceModel mixedModel(int inputs, int outputs)
{
    sim::SimDeviceModel m = sim::SimDeviceModel::make(inputs, outputs);
    for (int i = 0; i < 16; ++i) {
        sim::SimInputPort &in = m.inputPorts[i];
        in.boardKind = kMixedInputs[i].kind;
        in.inputType = kMixedInputs[i].type;
        in.audioSelect = kMixedInputs[i].value;
        sim::SimOutputPort &out = m.outputPorts[i];
        out.boardKind = kMixedOutputs[i].kind;
        out.outputType = kMixedOutputs[i].type;
        out.formatIndex = kMixedOutputs[i].value;
    }
    m.inputPorts[0].width2 = 3840;
    m.inputPorts[0].height2 = 2160;
    m.inputPorts[0].rate2 = 30;
    m.inputPorts[3].rate = 0;          // no signal
    m.outputPorts[2].rate = 0;
    m.outputPorts[7].progressive = 0;  // interlaced
    m.inputPorts[4].bind = m.inputPorts[5].bind = true;
    m.outputPorts[1].mute = 1;
    m.outputPorts[3].freeze = 1;
    m.outputPorts[5].black = 1;
    return m;
}

} // namespace signaltest
