#pragma once

#include <QByteArray>
#include <QString>

// Small functions shared by the decoder-box pages and editors.

// Makes sure every folder of path exists, creating the missing ones in order.
bool generateDirectorys(const QString &path);

// A dotted IPv4 address: four decimal numbers without leading zeros, the
// first 1..255, the others 0..255. A box address is checked with it before
// anything is sent to it or built from it.
bool isValidIPv4(const QString &text);

// A network mask in dotted form: leading ones, then zeros ("255.255.255.0");
// all zeros is no mask.
bool isValidNetmask(const QString &text);

// At most maxBytes of UTF-8 text, cut before a character that would not fit
// whole, so the kept bytes never end in half a character.
QByteArray utf8Prefix(const QByteArray &utf8, int maxBytes);

// Copies text into a zero-filled field of size bytes: at most size - 1 bytes,
// cut at a character boundary, so the field always ends with a NUL.
void boundedCopy(char *field, int size, const QByteArray &text);
