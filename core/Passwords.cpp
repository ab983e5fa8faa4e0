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
// Bounds on what a settings file may ask for: a hash text edited by hand must
// not make a login take minutes.
constexpr int kMinIterations = 1;
constexpr int kMaxIterations = 10000000;
constexpr int kMaxHexBytes = 256;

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

bool isHex(const QString &text)
{
    if (text.isEmpty() || text.size() % 2 != 0 || text.size() > 2 * kMaxHexBytes)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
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

bool verifyPassword(const QString &candidate, const QString &stored)
{
    if (!isHashedPassword(stored))
        return constantTimeEqual(candidate.toUtf8(), stored.toUtf8());

    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts.at(0).toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    if (!isHex(parts.at(1)) || !isHex(parts.at(2)))
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(1).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray actual = derive(candidate.toUtf8(), salt, iterations, expected.size());
    return constantTimeEqual(actual, expected);
}
