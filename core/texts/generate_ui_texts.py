#!/usr/bin/env python3
"""Regenerates the UI text table from ui-texts.tsv.

ui-texts.tsv holds one line per language-file entry, in language-file order:
key, TAB, built-in English text, TAB, Chinese text. Run this after editing it;
it rewrites core/UiTexts.h, core/UiTexts.cpp and the two shipped language
files. The program itself never runs it.

With --out DIR the files are written below DIR instead, at the same places
relative to it (DIR/core/UiTexts.h, ...): tst_generated_tables regenerates
into a temporary folder this way and compares with the committed files.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))

# (group, first key, number of entries); the line order of the language
# files depends on this order, so groups are only ever appended.
GROUPS = [
    ('SharedWords', 'S_HighLow[0]', 81),
    ('PortNames', 'S_InputName[0]', 321),
    ('Login', 'Ui_Login_AppName', 14),
    ('Main', 'Ui_Main_AppName', 5),
    ('Connect', 'Ui_Uart_Network_AppName', 28),
    ('Matrix', 'Ui_Matrix_AppName', 7),
    ('SignalConfig', 'Ui_SignalConfig_AppName', 9),
    ('TvWall', 'Ui_TV_Wall_AppName', 18),
    ('System', 'Ui_System_AppName', 58),
    ('Osd', 'Ui_OSD_AppName', 43),
    ('Multiview', 'Ui_Multiview_AppName', 21),
    ('Peripheral', 'Ui_Peripheral_AppName', 14),
    ('AudioProcessor', 'Ui_AudioProcessor_AppName', 36),
    ('Preview', 'Ui_Preview_AppName', 17),
    ('BackgroundPicture', 'Ui_Picture_Load', 4),
    ('IpCamera', 'Ui_Camera_Add', 7),
    ('Upgrade', 'Ui_Up_Tip', 8),
    ('BannerEditor', 'Ui_T_Groupin', 23),
    ('SubtitleEditor', 'Ui_Z_Groupin', 24),
    ('BannerSubtitleChoices', 'Combox_T_Type', 13),
    ('DecoderBoxMessages', 'M_Tip', 25),
    ('SaveLoad', 'Ui_SaveLoad_AppName', 36),
    ('Edid', 'Ui_Edid_AppName', 6),
    ('ScenePolling', 'Ui_scenepolling_AppName', 11),
    ('More', 'Ui_More_AppName', 26),
    ('Admin', 'Ui_Admin_AppName', 30),
    ('DecoderStorage', 'M_Tip_RowNotStored', 1),
    ('SystemTab', 'S_AudioCardPort', 2),
    ('PreviewOperator', 'M_Preview_StreamLost', 14),
    ('SwitcherPageMessages', 'SMSG_ProductScaleMessage', 2),
    ('BoxJobs', 'M_Up_NoAnswer', 10),
    ('LinkDownJobs', 'SMSG_PollingStoppedLinkDown', 2),
    ('PreviewStream', 'M_Preview_Connecting', 3),
    ('PeripheralPorts', 'SMSG_PortNotOnDevice', 1),
    ('DecoderTexts', 'M_Up_Busy', 22),
]


def load():
    rows = []
    with open(os.path.join(HERE, 'ui-texts.tsv'), encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            parts = line.split('\t')
            if len(parts) != 3:
                sys.exit('ui-texts.tsv:%d: expected 3 columns' % n)
            key, en, zh = parts
            if not re.fullmatch(r'[A-Za-z_][A-Za-z0-9_]*(\[(0|[1-9][0-9]*)\])?', key):
                sys.exit('ui-texts.tsv:%d: bad key %r' % (n, key))
            for text in (en, zh):
                if '\r' in text or '\n' in text:
                    sys.exit('ui-texts.tsv:%d: line break in a text' % n)
            rows.append((key, en, zh))
    keys = [r[0] for r in rows]
    if len(set(keys)) != len(keys):
        sys.exit('duplicate keys')
    return rows


def variables(rows):
    """[(name, [(index or None, english)])] in table order; arrays contiguous."""
    out = []
    seen = set()
    for key, en, _ in rows:
        m = re.fullmatch(r'(\w+)\[(\d+)\]', key)
        name, idx = (m.group(1), int(m.group(2))) if m else (key, None)
        if out and out[-1][0] == name and idx is not None:
            if idx != len(out[-1][1]):
                sys.exit('array %s out of order at %s' % (name, key))
            out[-1][1].append((idx, en))
            continue
        if name in seen:
            sys.exit('variable %s is not contiguous' % name)
        if idx not in (None, 0):
            sys.exit('array %s does not start at 0' % name)
        seen.add(name)
        out.append((name, [(idx, en)]))
    return out


def cxx_literal(text, form='QStringLiteral("%s")'):
    out = []
    for ch in text:
        c = ord(ch)
        if ch == '"' or ch == '\\':
            out.append('\\' + ch)
        elif 0x20 <= c < 0x7f:
            out.append(ch)
        elif c <= 0xffff:
            out.append('\\u%04x' % c)
        else:
            out.append('\\U%08x' % c)
    return form % ''.join(out)


def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    old = None
    if os.path.exists(path):
        with open(path, 'rb') as f:
            old = f.read()
    if old != data:
        with open(path, 'wb') as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser(description='Regenerates the UI text table from ui-texts.tsv.')
    parser.add_argument('--out', default=ROOT,
                        help='folder to write below (default: the source tree)')
    out = parser.parse_args().out
    rows = load()
    keys = [r[0] for r in rows]
    starts = []
    pos = 0
    for name, first, count in GROUPS:
        if keys[pos] != first:
            sys.exit('group %s starts with %s, expected %s' % (name, keys[pos], first))
        starts.append((name, pos, count))
        pos += count
    if pos != len(keys):
        sys.exit('groups cover %d of %d entries' % (pos, len(keys)))

    vars_ = variables(rows)
    n = len(rows)

    h = []
    h.append('// Generated by core/texts/generate_ui_texts.py from core/texts/ui-texts.tsv.')
    h.append('// Edit the data file and run the script; do not edit this file by hand.')
    h.append('#pragma once')
    h.append('')
    h.append('#include "core/KeyValueFile.h"')
    h.append('')
    h.append('#include <QString>')
    h.append('')
    h.append('// Every translatable UI text: one process-wide variable (or array) per key,')
    h.append('// holding its built-in English text until a language file is read.')
    for name, elems in vars_:
        if elems[0][0] is None:
            h.append('extern QString %s;' % name)
        else:
            h.append('extern QString %s[%d];' % (name, len(elems)))
    h.append('')
    h.append('constexpr int kLanguageKeyCount = %d;' % n)
    h.append('')
    h.append('// Binds every UI text to its key; the order is the line order of the')
    h.append('// language files, which are matched by position.')
    h.append('extern const KeyBinding LanguageKeyTable[kLanguageKeyCount];')
    h.append('')
    h.append('// The languages of the two language files: language-English.ini and')
    h.append('// language-Other.ini (Simplified Chinese).')
    h.append('enum class UiLanguage { English, Chinese };')
    h.append('')
    h.append('// The built-in text of LanguageKeyTable[index] in a language: what an entry')
    h.append('// that the language\'s file lacks becomes. Empty for an index out of range.')
    h.append('QString builtInUiText(int index, UiLanguage language);')
    h.append('')
    h.append('// The table falls into groups of consecutive entries, one per window.')
    h.append('struct LanguageGroup {')
    h.append('    const char *name;')
    h.append('    int first; // index of the group\'s first entry in LanguageKeyTable')
    h.append('    int count;')
    h.append('};')
    h.append('')
    h.append('constexpr LanguageGroup kLanguageGroups[] = {')
    for name, first, count in starts:
        h.append('    {"%s", %d, %d},' % (name, first, count))
    h.append('};')
    h.append('constexpr int kLanguageGroupCount = %d;' % len(starts))
    h.append('')
    h.append('enum LanguageGroupStart : int {')
    for name, first, count in starts:
        h.append('    kGroupStart%s = %d,' % (name, first))
    h.append('};')
    h.append('')

    c = []
    c.append('// Generated by core/texts/generate_ui_texts.py from core/texts/ui-texts.tsv.')
    c.append('// Edit the data file and run the script; do not edit this file by hand.')
    c.append('#include "core/UiTexts.h"')
    c.append('')
    for name, elems in vars_:
        if elems[0][0] is None:
            c.append('QString %s = %s;' % (name, cxx_literal(elems[0][1])))
        else:
            c.append('QString %s[%d] = {' % (name, len(elems)))
            for _, en in elems:
                c.append('    %s,' % cxx_literal(en))
            c.append('};')
    c.append('')
    c.append('const KeyBinding LanguageKeyTable[kLanguageKeyCount] = {')
    for key, _, _ in rows:
        c.append('    {"%s", &%s},' % (key, key))
    c.append('};')
    c.append('')
    c.append('namespace {')
    for name, col in (('kBuiltInEnglish', 1), ('kBuiltInChinese', 2)):
        c.append('const char16_t *const %s[kLanguageKeyCount] = {' % name)
        for r in rows:
            c.append('    %s,' % cxx_literal(r[col], 'u"%s"'))
        c.append('};')
    c.append('} // namespace')
    c.append('')
    c.append('QString builtInUiText(int index, UiLanguage language)')
    c.append('{')
    c.append('    if (index < 0 || index >= kLanguageKeyCount)')
    c.append('        return QString();')
    c.append('    return QString::fromUtf16(language == UiLanguage::Chinese ? kBuiltInChinese[index] : kBuiltInEnglish[index]);')
    c.append('}')
    c.append('')

    write_if_changed(os.path.join(out, 'core', 'UiTexts.h'), '\n'.join(h).encode('utf-8'))
    write_if_changed(os.path.join(out, 'core', 'UiTexts.cpp'), '\n'.join(c).encode('utf-8'))

    cfg = os.path.join(out, 'runtime', 'tree', 'APP', 'ConfigFile')
    for fname, col in (('language-English.ini', 1), ('language-Other.ini', 2)):
        data = ''.join('%s=%s\r\n' % (r[0], r[col]) for r in rows).encode('utf-8')
        write_if_changed(os.path.join(cfg, fname), data)


if __name__ == '__main__':
    main()
