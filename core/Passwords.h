#pragma once

#include <QString>

// The login passwords are kept as salted PBKDF2-HMAC-SHA256 hashes in one
// self-describing text, "pbkdf2-sha256$ITERATIONS$SALTHEX$HASHHEX", which
// holds no line break and cannot be mistaken for the six-digit plain
// passwords of older settings files.

// Iterations used for new hashes.
constexpr int kPasswordHashIterations = 100000;

// The installation's initial password of both accounts.
QString initialPassword();

// A fresh random salt each call, so equal passwords give different texts.
QString hashPassword(const QString &password);

// True when `stored` is in the hashed form (by its prefix; a damaged hashed
// text is still not a plain password and verifies nothing).
bool isHashedPassword(const QString &stored);

// True when `stored` is a hashed text this program could have written: its
// form, a round count within a small factor of its own, a 32-byte hash.
bool isSoundPasswordHash(const QString &stored);

// Checks a typed password against a stored value: a hashed value by deriving
// the candidate's hash with the stored salt and iterations (a hashed value
// that is not sound verifies nothing), a plain value from an older file by
// comparing the texts. Both comparisons take the same time wherever the
// texts differ.
bool verifyPassword(const QString &candidate, const QString &stored);
