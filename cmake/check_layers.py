#!/usr/bin/env python3
"""Checks every #include of the source tree against the layer table.

    check_layers.py <source root> <layer table> [<stamp file>]
                    [--qt-include <folder>] [--build-dir <folder>]

Looks at every source-like file of the tree (build folders and hidden
folders aside) and exits with 1, naming each offending line, when a source
includes a header from a folder its own folder may not reach, includes a
header of a Qt module its folder must do without, or sits in a folder the
table does not list; touches the stamp file when all is well.

A project header counts however it is spelt: "..." beside the file or from
the root, <...> from the root (every library hands the root on). A Qt header
counts in every spelling (<QWidget>, <qwidget.h>, <QtWidgets/QWidget>,
"QtWidgets"): its module is read from the Qt include folder (--qt-include,
the folder holding QtCore, QtGui, ...), and a module whose headers pull in a
forbidden one (QtPrintSupport pulls in QtWidgets) is forbidden with it.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Everything the project compiles or could: sources and headers of C and
# C++, Designer forms and resource lists (MC_SOURCE_PATTERNS of
# cmake/SourceLists.cmake, which lists them all).
SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.ui', '.qrc')
WITHOUT = ' without'


def read_table(path):
    """The folder rules and the Qt rules of the table, each as a list of
    (folder, recursive, [entries])."""
    rules, qt_rules = [], []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                sys.exit(f'{path}:{number}: expected "<folder>: <folders>..." '
                         f'or "<folder> without: <Qt modules>..."')
            folder, entries = line.split(':', 1)
            folder = folder.strip()
            target = rules
            if folder.endswith(WITHOUT):
                folder = folder[:-len(WITHOUT)].strip()
                target = qt_rules
            recursive = folder.endswith('/**')
            target.append((folder[:-3] if recursive else folder, recursive, entries.split()))
    return rules, qt_rules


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


class QtHeaders:
    """Which Qt module a header name belongs to, and which modules each
    module's headers pull in, as the installed Qt lays them out."""

    def __init__(self, folder):
        self.modules = {}   # module -> the modules its headers include
        self.by_name = {}   # bare header name -> module
        for module in sorted(os.listdir(folder)):
            path = os.path.join(folder, module)
            if not module.startswith('Qt') or not os.path.isdir(path):
                continue
            self.modules[module] = self._depends(path, module)
            for name in os.listdir(path):
                self.by_name.setdefault(name, module)

    @staticmethod
    def _depends(path, module):
        try:
            with open(os.path.join(path, module + 'Depends'), encoding='utf-8') as f:
                return set(re.findall(r'#include\s*<(Qt\w+)/', f.read())) - {module}
        except OSError:
            return set()

    def module_of(self, name):
        first = name.split('/', 1)[0]
        if '/' in name and first in self.modules:
            return first
        return self.by_name.get(name)

    def refused(self, module, forbidden):
        """The forbidden module the header's module is or pulls in."""
        if module in forbidden:
            return module
        for other in sorted(self.modules.get(module, ())):
            if other in forbidden:
                return other
        return None


def source_files(root, build_dir):
    """Every source-like file below root, outside hidden folders and build
    folders (the given one, and any top folder that CMake has configured)."""
    build = os.path.realpath(build_dir) if build_dir else None
    for base, dirs, files in os.walk(root):
        kept = []
        for d in sorted(dirs):
            path = os.path.join(base, d)
            if d.startswith('.'):
                continue
            if build and os.path.realpath(path) == build:
                continue
            if base == root and any(os.path.exists(os.path.join(path, mark))
                                    for mark in ('CMakeCache.txt', 'CMakeFiles')):
                continue
            kept.append(d)
        dirs[:] = kept
        for name in sorted(files):
            if name.endswith(SUFFIXES):
                yield base, name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('root')
    parser.add_argument('table')
    parser.add_argument('stamp', nargs='?')
    parser.add_argument('--qt-include')
    parser.add_argument('--build-dir')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    rules, qt_rules = read_table(args.table)
    qt = None
    if qt_rules:
        if not args.qt_include or not os.path.isdir(os.path.join(args.qt_include, 'QtCore')):
            sys.exit(f'{args.table} forbids Qt modules: give the Qt include folder (--qt-include)')
        qt = QtHeaders(args.qt_include)
        for entry, _, modules in qt_rules:
            for module in modules:
                if module not in qt.modules:
                    sys.exit(f'{args.table}: {entry} names {module}, which {args.qt_include} lacks')
    table_shown = os.path.relpath(os.path.abspath(args.table), root)
    problems = []
    for base, name in source_files(root, args.build_dir):
        path = os.path.join(base, name)
        shown = os.path.relpath(path, root)
        folder = os.path.dirname(shown)
        rule = rule_for(rules, folder)
        if rule is None:
            problems.append(f'{shown}: its folder {folder or "."} is not in {table_shown}')
            continue
        qt_rule = rule_for(qt_rules, folder)
        forbidden = set(qt_rule[2]) if qt_rule else set()
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, angled = m.group(1), m.group(2)
                name_in = quoted or angled
                beside = os.path.normpath(os.path.join(base, name_in))
                from_root = os.path.normpath(os.path.join(root, name_in))
                if quoted and os.path.isfile(beside):
                    header = os.path.relpath(beside, root)
                elif os.path.isfile(from_root):
                    header = os.path.relpath(from_root, root)
                else:
                    # Generated (moc, ui_*.h) or from a library: only Qt's count.
                    module = qt.module_of(name_in) if forbidden else None
                    refused = module and qt.refused(module, forbidden)
                    if refused:
                        written = f'"{name_in}"' if quoted else f'<{name_in}>'
                        through = '' if refused == module else f', which pulls in {refused}'
                        problems.append(f'{shown}:{number}: includes {written} of {module}{through}, '
                                        f'but {folder} must build without {refused}')
                    continue
                header_folder = os.path.dirname(header)
                if header.startswith('..') or not may_include(rule, folder, header_folder):
                    problems.append(f'{shown}:{number}: includes {header}, but {folder or "."} '
                                    f'may not include from {header_folder or "."}')
    if problems:
        print('Includes that cross the layers (cmake/layers.txt, docs/ARCHITECTURE.md):', file=sys.stderr)
        for p in problems:
            print('  ' + p, file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, 'w'):
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
