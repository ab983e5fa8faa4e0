#include "pages/wall/model/RgbaColor.h"

#include <QVector>

namespace {

// Digits of text[from, to) read as a number: leading zeros are only zeros
// ("0255" is 255). A value above 255 is no colour component; the scan stops
// counting once past it, so a long run of digits cannot overflow.
bool component(const QString &text, int from, int to, int &value)
{
    int v = 0;
    for (int i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        v = v * 10 + (c.unicode() - '0');
        if (v > 255)
            return false;
    }
    value = v;
    return true;
}

} // namespace

bool parseRgbaColor(const QString &text, RgbaColor &colour)
{
    QVector<int> commas;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(','))
            commas.append(i);
    if (commas.size() != 3)
        return false;
    const int bounds[5] = {-1, commas[0], commas[1], commas[2], text.size()};
    int v[4] = {};
    for (int k = 0; k < 4; ++k)
        if (!component(text, bounds[k] + 1, bounds[k + 1], v[k]))
            return false;
    colour = RgbaColor{v[0], v[1], v[2], v[3]};
    return true;
}

RgbaColor rgbaColorOr(const QString &text, const RgbaColor &fallback)
{
    RgbaColor c = fallback;
    parseRgbaColor(text, c);
    return c;
}
