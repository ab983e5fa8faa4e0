#pragma once

// What the simulated switcher must receive for one synchronisation: the
// identification, then the read pass the pages queue, as short tokens.
// Header-only: the decoder-level and the whole-window sync tests share it.

#include "SimSwitcher.h"
#include "link/state/write/DeviceRecord.h"

#include <QString>
#include <QStringList>
#include <QTest>

namespace synctest {

// A short name for each command the switcher received: the command code in
// hexadecimal, with the side and port of a port-information read, the
// function of a peripheral command, and group and parameter of an audio read.
inline QString token(const sim::SimRecord &r)
{
    const QByteArray &raw = r.bytes;
    const auto b = [&raw](int i) { return i < raw.size() ? quint8(raw.at(i)) : quint8(0); };
    if (r.kind == sim::SimFrame::Audio)
        return QStringLiteral("audio-%1-%2").arg(b(4)).arg(b(7));
    const quint8 cmd = b(2);
    QString t = QString::number(cmd, 16);
    if (cmd == 0x7F)
        t += (b(5) & 0x40 ? QStringLiteral("-in") : QStringLiteral("-out")) + QString::number(b(4));
    if (cmd == 0x33)
        t += QLatin1Char('-') + QString::number(b(6));
    return t;
}

inline QStringList tokens(const QVector<sim::SimRecord> &records)
{
    QStringList t;
    for (const sim::SimRecord &r : records)
        t << token(r);
    return t;
}

// Identification, route table, every input, the binds, every output, the
// wall, the three peripheral line groups, the audio card (matrix read twice:
// once on its own, once at the head of the full read), the preview source.
inline QStringList expectedOrder(int inputs, int outputs, bool audio, bool expand, bool routeTable = true)
{
    QStringList t{"95"};
    if (routeTable)
        t << "12";
    for (int i = 0; i < inputs; ++i)
        t << QStringLiteral("7f-in%1").arg(i);
    t << "45";
    for (int o = 0; o < outputs; ++o)
        t << QStringLiteral("7f-out%1").arg(o);
    t << "93" << "33-1" << "33-2" << "33-3";
    if (audio) {
        // Matrix (group 3), then the input (group 2) volume, mute, phantom and
        // sensitivity reads, then the output (group 1) volume and mute reads.
        t << "audio-3-1" << "audio-3-1" << "audio-2-1" << "audio-2-2" << "audio-2-4" << "audio-2-3"
          << "audio-1-1" << "audio-1-2";
    }
    if (expand)
        t << "c3";
    return t;
}

// The two switchers both sync tests run against.
inline void addSyncRows()
{
    QTest::addColumn<int>("ports");
    QTest::addColumn<bool>("cards");
    QTest::newRow("16x16") << 16 << false;
    QTest::newRow("160x160 with expand-input and audio cards") << 160 << true;
}

// A switcher of `ports` inputs and outputs; with `cards` also an expand-input
// card (input 160, fed by output 159) and an audio card fed by output 7.
inline sim::SimDeviceModel syncModel(int ports, bool cards)
{
    sim::SimDeviceModel model = sim::SimDeviceModel::make(ports, ports);
    if (cards) {
        model.expandCards.append({160, 159});
        model.audioCardIn7Feed.append(7);
    }
    return model;
}

} // namespace synctest
