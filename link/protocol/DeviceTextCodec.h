#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// Names that devices hold (network-module names, search answers) are
// single-byte or double-byte text in one 8-bit code page. One codec, chosen
// here, decodes and encodes all of them. The default is GBK; a name the
// platform does not provide falls back to Latin-1.
constexpr const char *kDefaultDeviceTextCodec = "GBK";

// Chooses the codec by name; returns false (and keeps the current one) when
// the platform has no codec of that name.
bool setDeviceTextCodec(const QByteArray &name);
QTextCodec *deviceTextCodec();

// Decodes at most maxBytes bytes, cut at the first NUL byte.
QString decodeDeviceText(const quint8 *bytes, int maxBytes);
// Encodes text; false when the codec cannot represent all of it or it holds a
// NUL character (which would cut the name on the device).
bool encodeDeviceText(const QString &text, QByteArray &out);
