#!/usr/bin/env python3
"""Checks the project's sources against the layer table.

    check_layers.py <source root> <layer table> [<stamp file>]
                    [--qt-include <folder>] [--build-dir <folder>]
                    [--opened <object folder or dependency file>...]

Without --opened it looks at every source-like file of the tree (build
folders and hidden folders aside) and fails when one sits in a folder the
table does not list. The build runs it before it compiles.

With --opened it reads the dependency files the compiler wrote as it
compiled (-MD -MF; the build keeps a copy of each, "<depfile>.opened",
cmake/keep_depfile.sh) and fails when a translation unit opened a header
of a folder its own folder may not reach, or a header of a Qt module its
folder must do without. What the compiler opened is what counts: any
spelling of an include, an include through a macro, a .inl, a generated
header (a header in the build folder counts for the source folder it is
made for). Each problem names the include line that pulled the header in
(file:line; the line naming a macro where the header came through one).
The build runs it after it builds each library and program.

Both modes exit with 1 on a problem, naming each, and touch the stamp file
when all is well.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
INCLUDE_MACRO = re.compile(r'^\s*#\s*include\s+([A-Za-z_]\w*)')
# Everything the project compiles or could: sources and headers of C and
# C++, Designer forms and resource lists (MC_SOURCE_PATTERNS of
# cmake/SourceLists.cmake, which lists them all).
SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.ui', '.qrc')
WITHOUT = ' without'
OPENED = '.opened'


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


class Reach:
    """Which folders a folder's translation units may open headers from: what
    its line allows, and what each allowed folder's own line allows in turn
    (a header may include what its own folder may)."""

    def __init__(self, rules):
        self.rules = rules
        self.cache = {}

    def direct(self, folder, header_folder):
        rule = rule_for(self.rules, folder)
        return rule is not None and may_include(rule, folder, header_folder)

    def reaches(self, folder, header_folder):
        key = (folder, header_folder)
        if key not in self.cache:
            seen, pending, found = {folder}, [folder], False
            while pending and not found:
                current = pending.pop()
                if self.direct(current, header_folder):
                    found = True
                    break
                rule = rule_for(self.rules, current)
                for item in (rule[2] if rule else ()):
                    step = item[:-3] if item.endswith('/**') else item
                    if step not in seen and step != '*':
                        seen.add(step)
                        pending.append(step)
            self.cache[key] = found
        return self.cache[key]


class QtHeaders:
    """Which Qt module a header belongs to, and which modules each module's
    headers pull in, as the installed Qt lays them out."""

    def __init__(self, folder):
        self.folder = os.path.realpath(folder)
        self.modules = {}   # module -> the modules its headers include
        for module in sorted(os.listdir(folder)):
            path = os.path.join(folder, module)
            if module.startswith('Qt') and os.path.isdir(path):
                self.modules[module] = self._depends(path, module)

    @staticmethod
    def _depends(path, module):
        try:
            with open(os.path.join(path, module + 'Depends'), encoding='utf-8') as f:
                return set(re.findall(r'#include\s*<(Qt\w+)/', f.read())) - {module}
        except OSError:
            return set()

    def module_of_path(self, path):
        """The module of a header file under the Qt include folder, if any."""
        if not path.startswith(self.folder + '/'):
            return None
        first = path[len(self.folder) + 1:].split('/', 1)[0]
        return first if first in self.modules else None

    def refused(self, module, forbidden):
        """The forbidden module the header's module is or pulls in."""
        if module in forbidden:
            return module
        for other in sorted(self.modules.get(module, ())):
            if other in forbidden:
                return other
        return None


def is_build_folder(root, base, d, build):
    path = os.path.join(base, d)
    if build and os.path.realpath(path) == build:
        return True
    return base == root and any(os.path.exists(os.path.join(path, mark)) for mark in ('CMakeCache.txt', 'CMakeFiles'))


def source_files(root, build_dir):
    """Every source-like file below root, outside hidden folders and build
    folders (the given one, and any top folder that CMake has configured)."""
    build = os.path.realpath(build_dir) if build_dir else None
    for base, dirs, files in os.walk(root):
        dirs[:] = [d for d in sorted(dirs) if not d.startswith('.') and not is_build_folder(root, base, d, build)]
        for name in sorted(files):
            if name.endswith(SUFFIXES):
                yield base, name


def check_tree(root, table_shown, rules, build_dir):
    problems = []
    for base, name in source_files(root, build_dir):
        shown = os.path.relpath(os.path.join(base, name), root)
        folder = os.path.dirname(shown)
        if rule_for(rules, folder) is None:
            problems.append(f'{shown}: its folder {folder or "."} is not in {table_shown}')
    return problems


def read_depfile(path):
    """The object and the files of a Make-style dependency file, the source
    first."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read().replace('\\\r\n', ' ').replace('\\\n', ' ')
    head, sep, rest = text.partition(': ')
    if not sep:
        return None, []
    names, current, i = [], '', 0
    while i < len(rest):
        c = rest[i]
        if c == '\\' and i + 1 < len(rest) and rest[i + 1] in ' #':
            current += rest[i + 1]
            i += 2
            continue
        if c == '$' and rest[i + 1:i + 2] == '$':
            current += '$'
            i += 2
            continue
        if c.isspace():
            if current:
                names.append(current)
            current = ''
        else:
            current += c
        i += 1
    if current:
        names.append(current)
    return head.strip(), names


def depfiles(items):
    for item in items:
        if os.path.isdir(item):
            for base, _, files in os.walk(item):
                for name in sorted(files):
                    if name.endswith(OPENED):
                        yield os.path.join(base, name)
        elif os.path.isfile(item):
            yield item


class Opened:
    """Checks the files a translation unit opened against the table."""

    def __init__(self, root, rules, qt_rules, qt, build_dir):
        self.root = os.path.realpath(root)
        self.build = os.path.realpath(build_dir) if build_dir else None
        self.rules = rules
        self.qt_rules = qt_rules
        self.qt = qt
        self.reach = Reach(rules)
        self.includes = {}  # file -> [(line number, name, quoted)]

    def place(self, path):
        """(shown name, folder) of a project file, or None for a file of
        elsewhere (the system, Qt, a library). A file in the build folder
        counts for the folder of sources it is made for: the longest part
        of its path there that the table names."""
        if self.build and (path == self.build or path.startswith(self.build + '/')):
            rel = os.path.relpath(path, self.build)
            parts = os.path.dirname(rel).split('/') if os.path.dirname(rel) else []
            for n in range(len(parts), 0, -1):
                folder = '/'.join(parts[:n])
                if rule_for(self.rules, folder):
                    return os.path.relpath(path, self.root), folder
            return None
        if path.startswith(self.root + '/'):
            rel = os.path.relpath(path, self.root)
            return rel, os.path.dirname(rel)
        return None

    def include_lines(self, path):
        if path not in self.includes:
            found = []
            try:
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            found.append((number, m.group(1) or m.group(2), m.group(1) is not None))
            except OSError:
                pass
            self.includes[path] = found
        return self.includes[path]

    def macro_line(self, path):
        """The first include line of the file that names a macro, if any."""
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE_MACRO.match(line)
                    if m:
                        return number, m.group(1)
        except OSError:
            pass
        return None, None

    def chain(self, source, target, opened):
        """The include lines from the source to the target through the files
        the unit opened: [(file, line, name, next file)], or None where no
        line names it (an include through a macro)."""
        by_tail = {}
        for p in opened:
            by_tail.setdefault(os.path.basename(p), []).append(p)
        previous = {source: None}
        pending = [source]
        while pending:
            current = pending.pop(0)
            if current == target:
                steps = []
                while previous[current] is not None:
                    before, number, name = previous[current]
                    steps.append((before, number, name, current))
                    current = before
                return list(reversed(steps))
            for number, name, quoted in self.include_lines(current):
                beside = os.path.normpath(os.path.join(os.path.dirname(current), name))
                candidates = [beside] if quoted and beside in opened else \
                    [p for p in by_tail.get(os.path.basename(name), ()) if p.endswith('/' + os.path.normpath(name))]
                for nxt in candidates:
                    if nxt not in previous:
                        previous[nxt] = (current, number, f'"{name}"' if quoted else f'<{name}>')
                        pending.append(nxt)
        return None

    def edge_allowed(self, step):
        """Whether one include line of the chain is one its file's folder may
        write (a line of a file outside the project, or to one, is Qt's or a
        library's business)."""
        before, opens = self.place(step[0]), self.place(step[3])
        if before is None or opens is None:
            return True
        return not opens[0].startswith('..') and self.reach.direct(before[1], opens[1])

    def blame(self, source, target, opened, qt):
        """The include line to blame for the target, as (file, line, name,
        file it opened): along the chain from the source, the first line of
        a project file that opens a project header its folder may not
        include, or for a Qt header the last line of a project file before
        the chain leaves the project; None where no line names the target
        (an include through a macro)."""
        steps = self.chain(source, target, opened)
        if not steps:
            return None
        found = steps[0]
        for step in steps:
            placed, opens = self.place(step[0]), self.place(step[3])
            if placed is None:
                break
            found = step
            if not qt and opens is not None and not self.reach.direct(placed[1], opens[1]):
                break
        return found

    def shown(self, path):
        placed = self.place(path)
        if placed:
            return placed[0]
        module = self.qt.module_of_path(path) if self.qt else None
        if module:
            return f'{module}/{os.path.basename(path)}'
        return path

    def check(self, depfile, cwd, problems, seen):
        """Adds the problems of one translation unit; seen holds the include
        lines (and unplaced openings) already told."""
        _, names = read_depfile(depfile)
        if not names:
            return
        paths = [os.path.realpath(name if os.path.isabs(name) else os.path.join(cwd, name)) for name in names]
        source = paths[0]
        placed = self.place(source) if os.path.exists(source) else None
        if placed is None:
            return   # a source no longer built, or none of the project's
        shown, folder = placed
        if rule_for(self.rules, folder) is None:
            problems.append(f'{shown}: its folder {folder or "."} is not in the table')
            return
        qt_rule = rule_for(self.qt_rules, folder)
        forbidden = set(qt_rule[2]) if qt_rule and self.qt else set()
        opened = set(paths)
        for path in paths[1:]:
            header = self.place(path)
            if header is not None:
                header_folder = header[1]
                if not header[0].startswith('..') and self.reach.direct(folder, header_folder):
                    continue
                # Reached through other headers: each include line on the way
                # must be one its own file's folder may write. Only where no
                # line names it (a macro) does the folders' reach decide.
                steps = self.chain(source, path, opened)
                if steps is not None:
                    if not header[0].startswith('..') and all(self.edge_allowed(step) for step in steps):
                        continue
                elif not header[0].startswith('..') and self.reach.reaches(folder, header_folder):
                    continue
                step = self.blame(source, path, opened, False)
                where_folder = self.place(step[0])[1] if step else folder
                self.tell(problems, seen, step, source, path,
                          f'{where_folder or "."} may not include from {header_folder or "."}')
                continue
            module = self.qt.module_of_path(path) if forbidden else None
            refused = module and self.qt.refused(module, forbidden)
            if not refused:
                continue
            step = self.blame(source, path, opened, True)
            direct = self.qt.module_of_path(os.path.realpath(step[3])) if step else None
            if step and direct:
                module = direct
                refused = self.qt.refused(direct, forbidden) or refused
            through = '' if refused == module else f', which pulls in {refused}'
            self.tell(problems, seen, step, source, path,
                      f'{folder} must build without {refused}', f' of {module}{through}')

    def tell(self, problems, seen, step, source, target, why, what=''):
        if step is None:
            key = (source, target)
            text = f'{self.place(source)[0]}: opens {self.shown(target)} through no include line that names it'
            number, macro = self.macro_line(source)
            if macro:
                text = f'{self.place(source)[0]}:{number}: includes {macro}, which opens {self.shown(target)}'
        else:
            before, number, name, _ = step
            key = (before, number)
            text = f'{self.place(before)[0]}:{number}: includes {name}{what}'
            if os.path.realpath(step[3]) != target and not what:
                text += f', which opens {self.shown(target)}'
            if before != source:
                text += f' (compiling {self.place(source)[0]})'
        if key not in seen:
            seen.add(key)
            problems.append(f'{text}, but {why}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('root')
    parser.add_argument('table')
    parser.add_argument('stamp', nargs='?')
    parser.add_argument('--qt-include')
    parser.add_argument('--build-dir')
    parser.add_argument('--opened', nargs='+')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    rules, qt_rules = read_table(args.table)
    table_shown = os.path.relpath(os.path.abspath(args.table), root)
    if args.opened is None:
        problems = check_tree(root, table_shown, rules, args.build_dir)
        heading = 'Sources in folders the layers do not list'
    else:
        qt = None
        if qt_rules:
            if not args.qt_include or not os.path.isdir(os.path.join(args.qt_include, 'QtCore')):
                sys.exit(f'{args.table} forbids Qt modules: give the Qt include folder (--qt-include)')
            qt = QtHeaders(args.qt_include)
            for entry, _, modules in qt_rules:
                for module in modules:
                    if module not in qt.modules:
                        sys.exit(f'{args.table}: {entry} names {module}, which {args.qt_include} lacks')
        check = Opened(root, rules, qt_rules, qt, args.build_dir)
        cwd = args.build_dir or os.getcwd()
        problems, seen = [], set()
        for depfile in depfiles(args.opened):
            check.check(depfile, cwd, problems, seen)
        heading = 'Headers opened across the layers'
    if problems:
        print(f'{heading} ({table_shown}, docs/ARCHITECTURE.md):', file=sys.stderr)
        for p in problems:
            print('  ' + p, file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, 'w'):
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
