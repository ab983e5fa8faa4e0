/*
 * Converts between what an audio page shows and the numbers behind it: volumes in dB, crosspoint
 * button numbers and entries of a source list. The functions keep no state; those that can refuse
 * return false or -1, and write their result after the checks have passed. sourceInputOf and
 * sourceEntryOf map opposite ways over one SourceList.
 */
#include "pages/peripheral/AudioValues.h"

#include <cmath>

namespace audiovalues {

const char *const kSensitivityTexts[kSensitivityLevels] = {
    " 0dB", " 6dB", "12dB", "18dB", "24dB", "30dB", "36dB", "42dB", "48dB",
};

namespace {
constexpr float kMinDb = -72.0f;
constexpr float kMaxDb = 12.0f;
} // namespace

bool parseVolumeText(const QString &text, float &db)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    // Written so that NaN fails both comparisons.
    if (!ok || !(value >= kMinDb && value <= kMaxDb))
        return false;
    db = value;
    return true;
}

int sliderPosition(float db)
{
    // NaN is taken out first because converting it to int is undefined. -3.7 dB gives -3.
    if (std::isnan(db))
        return 0;
    const float clamped = qBound(kMinDb, db, kMaxDb);
    return int(std::trunc(clamped));
}

QString volumeText(float db)
{
    return QString::number(double(db), 'f', 1);
}

bool crosspointOf(int n, quint32 &input, quint32 &output)
{
    if (n < 0 || n >= 42)
        return false;
    input = quint32(n % 7);
    output = quint32(n / 7);
    return true;
}

bool sourceInputOf(int entry, const SourceList &list, quint32 &input)
{
    if (entry < 0)
        return false;
    const quint32 e = quint32(entry);
    if (e < list.inputCount) {
        input = e;
        return true;
    }
    if (e < list.inputCount + list.expandCount) {
        input = list.expandCardInput;
        return true;
    }
    return false;
}

int sourceEntryOf(quint32 routedInput, const SourceList &list)
{
    if (routedInput == 0xFF || routedInput == 0xFFFFFFFFu)
        return -1;
    // Switcher inputs win: with 16 inputs, an expand card on input 9 shows as entry 9, not 16.
    if (routedInput < list.inputCount)
        return int(routedInput);
    if (list.expandCount > 0 && routedInput == list.expandCardInput)
        return int(list.inputCount);
    return -1;
}

} // namespace audiovalues
