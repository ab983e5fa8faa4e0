#include "pages/wall/model/RgbaColor.h"

#include <QVector>

namespace {

// Digits of text[from, to) as a component. More than three digits is no
// colour component, whatever their value (it also keeps a long run of
// digits from overflowing).
bool component(const QString &text, int from, int to, int &value)
{
    int v = 0;
    int digits = 0;
    for (int i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        if (++digits > 3)
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    if (v > 255)
        return false;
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
