#include "pages/matrix/SignalRows.h"

#include "link/state/DeviceState.h"

#include <initializer_list>

namespace signalrows {

namespace {

const char *const kTypeNameTexts[kTypeNames] = {
    "Fiber", "SDI", "HDBST", "DVI", "CVBS", "YPbPr", "VGA", "HDMI", "HDMI-1.4", "HDMI-2.2",
};

// Each value is also the type's index in kTypeNameTexts, so the two must change together. Types 0
// to 2 have no enumerator; no case below tests for them.
enum Type : quint32 { Dvi = 3, Cvbs = 4, YPbPr = 5, Vga = 6, Hdmi = 7, Hdmi14 = 8, Hdmi22 = 9 };

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    out.reserve(int(list.size()));
    for (const char *t : list)
        out.append(QLatin1String(t));
    return out;
}

// The output format lists; the entry index is the format number on the wire.
const QStringList &f14()
{
    static const QStringList l = texts({"1920x1200p60", "1920x1080p60", "1920x1080p50", "1920x1080p30",
                                        "1680x1050p60", "1600x1200p60", "1360x768p60", "1280x1024p60",
                                        "1280x768p60", "1280x720p60", "1280x720p50", "1024x768p60", "USER",
                                        "AUTO"});
    return l;
}

const QStringList &f23()
{
    static const QStringList l = texts({"4096x2160p60", "4096x2160p50", "3840x2160p60", "3840x2160p50",
                                        "3840x2160p30", "3840x2160p25", "3440x1440p60", "2560x1600p60",
                                        "2560x1440p60", "1920x1200p60", "1920x1080p60", "1920x1080p50",
                                        "1920x1080p30", "1680x1050p60", "1600x1200p60", "1360x768p60",
                                        "1280x1024p60", "1280x768p60", "1280x720p60", "1280x720p50",
                                        "1024x768p60", "USER", "AUTO"});
    return l;
}

const QStringList &f16()
{
    // The two entries in front shift every f14 number by 2: "1920x1200p60" is 0 there and 2 here,
    // and "USER" moves from 12 to 14.
    static const QStringList l = texts({"3840x2160p30", "3840x2160p25"}) + f14();
    return l;
}

const QStringList &f12()
{
    // Keeps entries 0 to 11 and so drops "USER" (12) and "AUTO" (13). A format inserted into f14
    // would upset this cut, and f14n with it.
    static const QStringList l = f14().mid(0, 12);
    return l;
}

const QStringList &f14n()
{
    static const QStringList l = texts({"3840x2160p30", "3840x2160p25"}) + f12();
    return l;
}

const QStringList &f14i()
{
    static const QStringList l = texts({"1920x1200p60", "1920x1080p60", "1920x1080i60", "1920x1080p50",
                                        "1920x1080i50", "1920x1080p30", "1680x1050p60", "1600x1200p60",
                                        "1360x768p60", "1280x1024p60", "1280x768p60", "1280x720p60",
                                        "1280x720p50", "1024x768p60"});
    return l;
}

const QStringList &f9()
{
    static const QStringList l = texts({"1920x1200p60", "1920x1080p60", "1680x1050p60", "1600x1200p60",
                                        "1360x768p60", "1280x1024p60", "1280x768p60", "1280x720p60",
                                        "1024x768p60"});
    return l;
}

const QStringList &f7()
{
    static const QStringList l = texts({"1920x1080p60", "1920x1080i60", "1920x1080p50", "1920x1080i50",
                                        "1920x1080p30", "1280x720p60", "1280x720p50"});
    return l;
}

const QStringList &f6()
{
    static const QStringList l = texts({"1920x1080p60", "1920x1080i60", "1920x1080p50", "1920x1080i50",
                                        "1280x720p60", "1280x720p50"});
    return l;
}

const QStringList &f2()
{
    static const QStringList l = texts({"PAL", "NTSC"});
    return l;
}

// A box offering the named types, the record's type chosen (entry 0 when
// none matches).
Choices typeList(std::initializer_list<quint32> types, quint32 current)
{
    Choices c;
    c.enabled = true;
    c.selected = 0;
    for (quint32 t : types) {
        // Tested before the append, when the size is still the index this entry is about to get:
        // with Dvi, Vga, YPbPr, Cvbs and current 5, two entries are in the list at YPbPr, so
        // selected becomes 2.
        if (t == current)
            c.selected = c.entries.size();
        c.entries.append(typeName(t));
        c.values.append(t);
    }
    return c;
}

// A box that only shows the record's type.
Choices fixedType(quint32 current)
{
    Choices c;
    c.entries.append(typeName(current));
    c.values.append(current);
    c.selected = 0;
    return c;
}

Choices unknownKind()
{
    Choices c;
    c.entries.append(QStringLiteral("???"));
    c.values.append(0);
    c.selected = 0;
    return c;
}

} // namespace

QString typeName(quint32 type)
{
    return type < quint32(kTypeNames) ? QLatin1String(kTypeNameTexts[type]) : QStringLiteral("???");
}

int typeOfName(const QString &name)
{
    for (int t = 0; t < kTypeNames; ++t) {
        if (name == QLatin1String(kTypeNameTexts[t]))
            return t;
    }
    return -1;
}

Choices inputTypeChoices(quint32 boardKind, quint32 inputType)
{
    switch (boardKind) {
    case 4:
        return typeList({Dvi, Vga, YPbPr, Cvbs}, inputType);
    case 5:
        return typeList({Vga, YPbPr, Cvbs}, inputType);
    case 0: case 1: case 2: case 3: case 6: case 7:
        return fixedType(inputType);
    default:
        return unknownKind();
    }
}

Choices outputTypeChoices(quint32 boardKind, quint32 outputType)
{
    switch (boardKind) {
    case 0: case 1:
        return typeList({Hdmi, Dvi, Hdmi14, Hdmi22}, outputType);
    case 3: case 10: case 12: case 14:
        return typeList({Hdmi, Dvi}, outputType);
    case 7:
        return typeList({Hdmi, Dvi, Vga, YPbPr, Cvbs}, outputType);
    case 8:
        return typeList({Vga, YPbPr, Cvbs}, outputType);
    case 2: case 4: case 5: case 6: case 9: case 11: case 13:
        return fixedType(outputType);
    default:
        return unknownKind();
    }
}

Choices audioSelectChoices(quint32 boardKind, quint32 inputType, quint32 audioSelect,
                           const QString &embedded, const QString &leftRight)
{
    Choices c;
    if (boardKind == 3 || boardKind == 6) {
        c.entries = QStringList{embedded};
        c.values = {0};
        c.selected = 0;
        return c;
    }
    // Here entry 0 stands for source 1, so the source number must be taken from values and not
    // from the entry index. The reported audioSelect is not consulted.
    if ((boardKind == 4 || boardKind == 5) && (inputType == Cvbs || inputType == YPbPr || inputType == Vga)) {
        c.entries = QStringList{leftRight};
        c.values = {1};
        c.selected = 0;
        return c;
    }
    c.entries = QStringList{embedded, leftRight};
    c.values = {0, 1};
    c.enabled = true;
    // A source number of 2 or more selects nothing, yet the box stays enabled so that one of the
    // two sources can still be picked.
    c.selected = audioSelect < 2 ? int(audioSelect) : -1;
    return c;
}

QStringList formatList(quint32 boardKind, quint32 outputType)
{
    switch (boardKind) {
    case 0: case 1: case 2: case 4: case 9:
        return f23();
    case 3: case 5:
        return f14();
    case 12: case 13:
        return f16();
    case 6:
        return f7();
    case 10:
        return f12();
    case 11:
        return f9();
    case 14:
        return f14n();
    case 7:
        // Kind 7 has its own list for Dvi and Hdmi only; its other types share the answers of kind
        // 8. Vga on kind 7 therefore gives f9, while Dvi on kind 8 gives an empty list.
        if (outputType == Dvi || outputType == Hdmi)
            return f14i();
        Q_FALLTHROUGH();
    case 8:
        if (outputType == Cvbs)
            return f2();
        if (outputType == YPbPr)
            return f6();
        if (outputType == Vga)
            return f9();
        return {};
    default:
        return {};
    }
}

Choices outputFormatChoices(quint32 boardKind, quint32 outputType, quint32 formatIndex,
                            const QString &noSignal)
{
    Choices c;
    c.enabled = true;
    // Must come before the range test below: 255 lies beyond every list, so the box would
    // otherwise be empty instead of showing the no-signal text.
    if (formatIndex == kNoSignalFormat) {
        c.entries = QStringList{noSignal};
        c.values = {kNoSignalFormat};
        c.selected = 0;
        return c;
    }
    const QStringList list = formatList(boardKind, outputType);
    // Also catches an empty list, since any index is at least 0. Kind 3 has 14 formats: index 13
    // selects "AUTO", index 14 returns a box without entries.
    if (formatIndex >= quint32(list.size()))
        return c;
    c.entries = list;
    for (int i = 0; i < list.size(); ++i)
        c.values.append(quint32(i));
    c.selected = int(formatIndex);
    return c;
}

QString timingText(quint32 width, quint32 height, bool interlaced, quint32 rate, const QString &noSignal)
{
    if (width == 0 || height == 0 || rate == 0)
        return noSignal;
    // Gives the same spelling as the format lists: 1920, 1080, interlaced and 50 become
    // "1920x1080i50".
    return QStringLiteral("%1%2%3%4%5")
        .arg(width)
        .arg(QLatin1Char('x'))
        .arg(height)
        .arg(interlaced ? QLatin1Char('i') : QLatin1Char('p'))
        .arg(rate);
}

QStringList rotationChoices(quint32 boardKind)
{
    if (boardKind == 0 || boardKind == 2)
        return texts({"0", "90", "180"});
    // The same rotation number means different things by kind: 1 is 90 degrees for kinds 0 and 2
    // but 180 here, so a number must be read together with its board kind.
    if (isMultiviewBoard(boardKind))
        return texts({"0", "180", "H-Mirror", "V-Mirror"});
    return {};
}

// Read from deviceState at each call, so a count kept by a caller can be out of date once another
// device reports its ports.
quint32 knownInputs() { return qMin(deviceState.inputCount, DeviceLimits::kPorts); }

quint32 knownOutputs() { return qMin(deviceState.outputCount, DeviceLimits::kPorts); }

int testPatternCount(quint32 boardKind)
{
    // Tested first because 0 and 2 would also pass the check below and get 16.
    if (boardKind == 0 || boardKind == 2)
        return 8;
    return boardKind <= 14 ? 16 : -1;
}

} // namespace signalrows
