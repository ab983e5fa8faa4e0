#include "link/protocol/SwitcherCommands.h"

#include "link/protocol/SwitcherFrame.h"

#include "core/Conversions.h"

#include <QByteArray>

#include <cstring>

namespace {

// Parses one operator address and appends it as a plain dotted quad, so the
// AT command can only ever hold digits and dots where an address belongs.
bool appendAddress(QByteArray &out, const QString &text)
{
    quint8 a[4] = {};
    if (!parseIpv4(text, a, int(sizeof a)))
        return false;
    out += QByteArray::number(a[0]) + '.' + QByteArray::number(a[1]) + '.' + QByteArray::number(a[2]) + '.'
        + QByteArray::number(a[3]);
    return true;
}

} // namespace

// Sets the built-in network module's address with its AT command, carried by
// the switcher: AT+WANN=STATIC|DHCP,ip,mask,gateway CR. The reply repeats the
// frame up to all but the last four payload bytes.
SwitcherBuilt buildSetNetworkModuleAddress(quint8 isStatic, const QString &ip, const QString &mask,
                                           const QString &gateway)
{
    QByteArray text("AT+WANN=");
    text += isStatic ? "STATIC" : "DHCP";
    text += ',';
    if (!appendAddress(text, ip))
        return {};
    text += ',';
    if (!appendAddress(text, mask))
        return {};
    text += ',';
    if (!appendAddress(text, gateway))
        return {};
    text += '\r';

    const SwitcherCommandRow &row = switcherCommandRow(SwitcherCommand::SetNetworkModuleAddress);
    if (quint32(text.size()) > row.maxPayload)
        return {};
    quint8 frame[SwitcherFrame::kMaxFrame];
    const quint32 n = buildSwitcherFrame(row.cmd, reinterpret_cast<const quint8 *>(text.constData()),
                                         quint32(text.size()), frame);
    if (n == 0)
        return {};
    SwitcherBuilt built;
    built.descriptor = switcherDescriptor(row, frame, n, quint32(text.size()));
    built.frame = QByteArray(reinterpret_cast<const char *>(frame), int(n));
    return built;
}
