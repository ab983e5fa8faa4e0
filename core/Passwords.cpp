#include "core/Passwords.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QLatin1String kPrefix("pbkdf2-sha256$");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Bounds on what a settings file may ask for: what this program writes,
// within a small factor. A text edited by hand (ten million rounds, a hash
// of 256 bytes, each 32 bytes of which costs the rounds again) is damaged,
// not obeyed: no login may hold the window for long.
constexpr int kMinIterations = kPasswordHashIterations / 4;
constexpr int kMaxIterations = kPasswordHashIterations * 2;
constexpr int kMinSaltBytes = 8;
constexpr int kMaxSaltBytes = 64;

struct StoredHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

QByteArray derive(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt,
                                              iterations, quint64(length));
}

// Compares two byte strings in time that depends only on their lengths, not
// on where they first differ.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    const int n = qMax(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

bool isHex(const QString &text, int minBytes, int maxBytes)
{
    if (text.size() % 2 != 0 || text.size() < 2 * minBytes || text.size() > 2 * maxBytes)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// Reads a hashed text within the bounds above; false for anything else.
bool readStoredHash(const QString &stored, StoredHash &out)
{
    if (!isHashedPassword(stored))
        return false;
    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    out.iterations = parts.at(0).toInt(&ok);
    if (!ok || out.iterations < kMinIterations || out.iterations > kMaxIterations)
        return false;
    if (!isHex(parts.at(1), kMinSaltBytes, kMaxSaltBytes) || !isHex(parts.at(2), kHashBytes, kHashBytes))
        return false;
    out.salt = QByteArray::fromHex(parts.at(1).toLatin1());
    out.hash = QByteArray::fromHex(parts.at(2).toLatin1());
    return true;
}

} // namespace

QString initialPassword()
{
    return QString::fromUtf8(MC_INITIAL_PASSWORD);
}

QString hashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator *rng = QRandomGenerator::system();
    for (int i = 0; i < kSaltBytes; ++i)
        salt[i] = char(rng->bounded(256));
    const QByteArray hash = derive(password.toUtf8(), salt, kPasswordHashIterations, kHashBytes);
    return kPrefix + QString::number(kPasswordHashIterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toHex()) + QLatin1Char('$')
           + QString::fromLatin1(hash.toHex());
}

bool isHashedPassword(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

bool isSoundPasswordHash(const QString &stored)
{
    StoredHash parsed;
    return readStoredHash(stored, parsed);
}

bool verifyPassword(const QString &candidate, const QString &stored)
{
    if (!isHashedPassword(stored))
        return constantTimeEqual(candidate.toUtf8(), stored.toUtf8());
    StoredHash parsed;
    if (!readStoredHash(stored, parsed))
        return false;
    const QByteArray actual = derive(candidate.toUtf8(), parsed.salt, parsed.iterations, kHashBytes);
    return constantTimeEqual(actual, parsed.hash);
}
