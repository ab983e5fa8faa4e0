#pragma once

#include <QString>
#include <QtGlobal>

// A colour setting's value: red, green, blue and alpha, each 0..255.
struct RgbaColor
{
    int r = 0, g = 0, b = 0, a = 255;
    bool operator==(const RgbaColor &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Parses a colour setting "r,g,b,a": exactly three commas; in each component
// any character other than a digit is skipped (so "0, 0, 255, 255" parses)
// and a component without digits is 0. A component of more than three
// digits, or of 256 or more, refuses the text. On refusal colour is left as
// it was and the result is false.
bool parseRgbaColor(const QString &text, RgbaColor &colour);

// The setting's colour, or fallback when its text does not parse.
RgbaColor rgbaColorOr(const QString &text, const RgbaColor &fallback);
