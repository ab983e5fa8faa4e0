#pragma once

#include <QByteArray>

class QObject;

// Where a received frame came from: the switcher link (serial port or TCP
// client, switcher and audio-processor frames) or the network-module UDP link.
enum class ReplyOrigin { Switcher, NetworkModule };

// The single entry of reply decoding: the main window hands over every frame
// it takes off a receive list, oldest first, in the GUI thread. `window` is the
// main window whose pages the decoding refreshes.
void decodeReceivedFrame(QObject *window, ReplyOrigin origin, const QByteArray &frame);
