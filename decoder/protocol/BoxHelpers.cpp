#include "decoder/protocol/BoxHelpers.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

bool isValidIPv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const QString &p = parts[i];
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (p.size() > 1 && p[0] == QLatin1Char('0'))
            return false;
        const int v = p.toInt();
        if (v > 255 || (i == 0 && v == 0))
            return false;
    }
    return true;
}

void boundedCopy(char *field, int size, const QByteArray &text)
{
    if (size <= 0)
        return;
    std::memset(field, 0, size_t(size));
    const int n = std::min(size - 1, int(text.size()));
    if (n > 0)
        std::memcpy(field, text.constData(), size_t(n));
}
