/*
 * Converts device text through one process-wide codec pointer, which both directions fetch on each
 * call, so a change of codec affects the next conversion.
 */
#include "link/protocol/DeviceTextCodec.h"

#include <QTextCodec>

namespace {
QTextCodec *&currentCodec()
{
    // Initialised on first use, and returned by reference so that setDeviceTextCodec can replace
    // it.
    static QTextCodec *codec = [] {
        QTextCodec *c = QTextCodec::codecForName(kDefaultDeviceTextCodec);
        return c ? c : QTextCodec::codecForName("ISO-8859-1");
    }();
    return codec;
}
} // namespace

bool setDeviceTextCodec(const QByteArray &name)
{
    QTextCodec *c = QTextCodec::codecForName(name);
    if (!c)
        return false;
    currentCodec() = c;
    return true;
}

QTextCodec *deviceTextCodec() { return currentCodec(); }

QString decodeDeviceText(const quint8 *bytes, int maxBytes)
{
    if (!bytes || maxBytes <= 0)
        return QString();
    // Stops at maxBytes, so a field filled to its end needs no NUL.
    int n = 0;
    while (n < maxBytes && bytes[n] != 0)
        ++n;
    return deviceTextCodec()->toUnicode(reinterpret_cast<const char *>(bytes), n);
}

bool encodeDeviceText(const QString &text, QByteArray &out)
{
    if (text.contains(QChar(0)))
        return false;
    QTextCodec *c = deviceTextCodec();
    if (!c->canEncode(text))
        return false;
    out = c->fromUnicode(text);
    return true;
}
