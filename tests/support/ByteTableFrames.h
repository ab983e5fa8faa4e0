#pragma once

// Switcher frames written out from the byte tables, independently of the
// program's frame builder, for the tests that check what a page queued:
// 7B 7B CMD LEN payload SUM 7D 7D, LEN the low 8 bits of the payload length,
// SUM the low 8 bits of the sum of every other byte. Header-only.

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>

namespace bytetable {

inline QByteArray frame(quint8 cmd, const QByteArray &payload)
{
    QByteArray f("\x7B\x7B", 2);
    f.append(char(cmd));
    f.append(char(payload.size() & 0xFF));
    f.append(payload);
    quint32 sum = 0x7D + 0x7D;
    for (char c : f)
        sum += quint8(c);
    f.append(char(sum & 0xFF));
    f.append("\x7D\x7D", 2);
    return f;
}

// Each value's low byte.
inline QByteArray bytes(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        out.append(char(v));
    return out;
}

} // namespace bytetable
