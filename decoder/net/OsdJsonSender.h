#pragma once

#include <QJsonObject>
#include <QString>

// Sends one JSON object as one datagram to port 6004 of a box, from a fresh
// unbound UDP socket that is dropped right after; nothing is read back (the
// box's answers reach the preview page's own socket). False when the
// address is not a dotted IPv4 address or the datagram could not be handed
// to the system.
bool sendOsdJson(const QJsonObject &object, const QString &address);
