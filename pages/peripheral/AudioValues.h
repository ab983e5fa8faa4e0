#pragma once

#include <QString>
#include <QtGlobal>

// The audio page's value tables and mappings without widgets.

namespace audiovalues {

constexpr int kSensitivityLevels = 9;
// Fixed texts of levels 0..8 (6 dB steps); the same in every language.
extern const char *const kSensitivityTexts[kSensitivityLevels];

// A typed volume: a number within -72..+12 dB. Anything else (no number,
// NaN, infinities, out of range) is refused and db is untouched.
bool parseVolumeText(const QString &text, float &db);

// The slider position of a volume: whole dB truncated toward zero, kept
// within the slider's -72..+12 (NaN: 0).
int sliderPosition(float db);

// The volume field's text: one decimal.
QString volumeText(float db);

// Crosspoint button n: input n mod 7, output n div 7. False beyond the 42
// buttons.
bool crosspointOf(int n, quint32 &input, quint32 &output);
constexpr int crosspointIndex(quint32 input, quint32 output) { return int(input + 7 * output); }

// A sensitivity level the page takes: 0..8.
constexpr bool validSensitivity(qint64 level) { return level >= 0 && level < kSensitivityLevels; }

// IN7 source list: the switcher inputs 1..inputCount, then the expand inputs.
struct SourceList
{
    quint32 inputCount = 0;
    quint32 expandCount = 0;
    quint32 expandCardInput = 0; // the switcher input number of the expand-input card
};

// The switcher input an entry of the list routes to IN7; false for an entry
// beyond the list.
bool sourceInputOf(int entry, const SourceList &list, quint32 &input);

// The entry that shows a routed input, or -1 when none does (no input, an
// input beyond the switcher's that is not the expand card's).
int sourceEntryOf(quint32 routedInput, const SourceList &list);

// The output that feeds IN7 as a switch target: only an output the switcher
// has. A fed output of 255 would address every output.
constexpr bool feedOutputUsable(quint32 feed, quint32 outputCount) { return feed < outputCount; }

} // namespace audiovalues
