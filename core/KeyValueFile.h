#pragma once

#include <QString>

#include <cstddef>

// One entry of a key table: the key exactly as the file spells it (ASCII,
// case-sensitive) and the process-wide text variable that holds its value.
struct KeyBinding {
    const char *key;
    QString *target;
};

// Reads a key-value file ("key=value" lines, UTF-8) into a key table. Lines
// are matched by position, not looked up by key: the k-th non-empty line
// belongs to the k-th entry. A line that holds the entry's key followed at
// once by "=" (anywhere in the line) gives the entry everything after the
// first "=" of the line, less its line end; any other non-empty line is used
// up and leaves the entry as it was. Empty lines are skipped, lines past the
// table's end ignored. A missing or unreadable file changes nothing.
void readKeyValueFile(const QString &path, const KeyBinding *table, int count);

// Writes every entry of the table, in table order, as key "=" value CR LF,
// UTF-8 without byte-order mark. The file is written whole to a temporary file
// next to it and then renamed over it, so a failed or interrupted save leaves
// the previous file as it was. The folder is created when it is missing. A
// CR or LF inside a value is written as a blank: a line break would split the
// entry and shift every later line. `ownerOnly` gives the file mode 0600.
// Returns false (and leaves the old file) when the file could not be written.
bool writeKeyValueFile(const QString &path, const KeyBinding *table, int count,
                       bool ownerOnly = false);

template <std::size_t N>
inline void readKeyValueFile(const QString &path, const KeyBinding (&table)[N])
{
    readKeyValueFile(path, table, int(N));
}

template <std::size_t N>
inline bool writeKeyValueFile(const QString &path, const KeyBinding (&table)[N],
                              bool ownerOnly = false)
{
    return writeKeyValueFile(path, table, int(N), ownerOnly);
}

// Prepares a file to be written anew: makes sure its folder exists, with all
// missing parents. The file itself is left alone, since writeKeyValueFile
// replaces it whole; removing it first would leave no file at all when the
// write that follows fails. Returns false when the folder cannot be made.
bool resetFile(const QString &path);
