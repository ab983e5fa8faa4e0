#pragma once

#include <QString>

#include <cstddef>
#include <functional>

// One entry of a key table: the key exactly as the file spells it (ASCII,
// case-sensitive) and the process-wide text variable that holds its value.
struct KeyBinding {
    const char *key;
    QString *target;
};

// A settings or language file holds a few tens of KiB; anything larger is
// not one (a wrong file, or damage) and is not read, so a huge file cannot
// stall the start.
constexpr qint64 kMaxKeyValueFileBytes = 4 * 1024 * 1024;

// What a read found.
struct KeyValueRead {
    bool present = false; // something stands at the path
    bool refused = false; // present but not read: cannot be opened, or too large
    bool damaged = false; // refused, or a line stood away from its place
    int foundByKey = 0;   // entries found away from their place
    int missing = 0;      // entries the file does not hold
};

// The built-in value of entry `index`: what an entry the file does not hold
// becomes.
using BuiltInValue = std::function<QString(int index)>;

// Reads a key-value file ("key=value" lines, UTF-8) into a key table. The
// file stays positional, as other tools and older files expect: the k-th
// non-empty line belongs to the k-th entry, and a line that holds the entry's
// key followed at once by "=" (anywhere in the line) gives the entry
// everything after the first "=" of the line, less its line end. LF, CR LF
// and a lone CR all end a line; empty lines are skipped.
//
// Small damage costs no data: where a line does not hold the key expected at
// its place (a line lost, doubled or moved), the entries not matched are
// looked up by their key among the lines that did not match (the text in
// front of the first "=" ends with the key; keys are unique, the first such
// line counts). Only an entry found nowhere takes its built-in value, or
// keeps its current one when no builtIn is given.
//
// A file that is damaged is remembered: before writeKeyValueFile replaces it,
// a copy is kept beside it. A damaged, oversized or unreadable file is
// reported in the status log (StatusWarnings.h). A missing file changes
// nothing.
KeyValueRead readKeyValueFile(const QString &path, const KeyBinding *table, int count,
                              const BuiltInValue &builtIn = {});

// Writes every entry of the table, in table order, as key "=" value CR LF,
// UTF-8 without byte-order mark. The file is written whole to a temporary file
// next to it and then renamed over it, so a failed or interrupted save leaves
// the previous file as it was. The folder is created when it is missing. A
// CR or LF inside a value is written as a blank: a line break would split the
// entry and shift every later line. `ownerOnly` gives the file mode 0600.
//
// Nothing is written outside root (when root is not empty): a path that is,
// or passes through, a symbolic link leading out of root is left alone and
// the save refused. A file read as damaged is first kept as "<path>.damaged"
// (then ".damaged.2", ...); when no copy can be kept, the file is not
// replaced. Refusals and copies are reported in the status log.
// Returns false (and leaves the old file) when the file was not written.
bool writeKeyValueFile(const QString &path, const KeyBinding *table, int count, const QString &root,
                       bool ownerOnly = false);

template <std::size_t N>
inline KeyValueRead readKeyValueFile(const QString &path, const KeyBinding (&table)[N],
                                     const BuiltInValue &builtIn = {})
{
    return readKeyValueFile(path, table, int(N), builtIn);
}

template <std::size_t N>
inline bool writeKeyValueFile(const QString &path, const KeyBinding (&table)[N], const QString &root,
                              bool ownerOnly = false)
{
    return writeKeyValueFile(path, table, int(N), root, ownerOnly);
}
