#!/usr/bin/env python3
"""Checks every #include "..." of the source trees against the layer table.

    check_layers.py <source root> <layer table> [<stamp file>]

Exits with 1 and names each offending line when a source includes a header
from a folder its own folder may not reach, or sits in a folder the table
does not list; touches the stamp file when all is well.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = ('.cpp', '.h')


def read_table(path):
    rules = []  # (folder, recursive, [allowed entries])
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                sys.exit(f'{path}:{number}: expected "<folder>: <folders>..."')
            folder, allowed = line.split(':', 1)
            folder = folder.strip()
            recursive = folder.endswith('/**')
            rules.append((folder[:-3] if recursive else folder, recursive, allowed.split()))
    return rules


def covers(entry, recursive, folder):
    return folder == entry or (recursive and folder.startswith(entry + '/'))


def rule_for(rules, folder):
    # The exact folder first, then the nearest recursive entry above it.
    for entry, recursive, allowed in rules:
        if not recursive and entry == folder:
            return entry, recursive, allowed
    best = None
    for entry, recursive, allowed in rules:
        if recursive and covers(entry, True, folder) and (best is None or len(entry) > len(best[0])):
            best = (entry, recursive, allowed)
    return best


def may_include(rule, folder, header_folder):
    entry, recursive, allowed = rule
    if header_folder == folder or covers(entry, recursive, header_folder):
        return True
    for item in allowed:
        if item == '*':
            return True
        if item.endswith('/**'):
            if covers(item[:-3], True, header_folder):
                return True
        elif item == header_folder:
            return True
    return False


def main():
    root, table = sys.argv[1], sys.argv[2]
    stamp = sys.argv[3] if len(sys.argv) > 3 else None
    rules = read_table(table)
    tops = sorted({entry.split('/')[0] for entry, _, _ in rules})
    problems = []
    for top in tops:
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(base, name)
                shown = os.path.relpath(path, root)
                folder = os.path.dirname(shown)
                rule = rule_for(rules, folder)
                if rule is None:
                    problems.append(f'{shown}: its folder {folder} is not in {os.path.relpath(table, root)}')
                    continue
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        name_in = m.group(1)
                        beside = os.path.normpath(os.path.join(base, name_in))
                        if os.path.exists(beside):
                            header = os.path.relpath(beside, root)
                        elif os.path.exists(os.path.join(root, name_in)):
                            header = os.path.normpath(name_in)
                        else:
                            continue  # generated (moc, ui_*.h) or from a library
                        header_folder = os.path.dirname(header)
                        if header.startswith('..') or not may_include(rule, folder, header_folder):
                            problems.append(f'{shown}:{number}: includes {header}, but {folder} '
                                            f'may not include from {header_folder or "."}')
    if problems:
        print('Includes that cross the layers (cmake/layers.txt, docs/ARCHITECTURE.md):', file=sys.stderr)
        for p in problems:
            print('  ' + p, file=sys.stderr)
        return 1
    if stamp:
        with open(stamp, 'w'):
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
