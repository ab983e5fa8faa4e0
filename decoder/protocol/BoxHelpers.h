#pragma once

#include <QByteArray>
#include <QString>

// Small helpers shared by the decoder-box pages, editors and threads.

// True when the whole text is a dotted IPv4 address: four decimal numbers
// without leading zeros, the first 1 to 255, the others 0 to 255. A box
// address is checked with it before anything is sent to it or built from it.
bool isValidIPv4(const QString &text);

// Copies at most size - 1 bytes of text into a zero-filled field of size
// bytes, so the field always ends with a NUL.
void boundedCopy(char *field, int size, const QByteArray &text);
