#include "link/protocol/NetworkModuleLogin.h"

#include "core/AppPaths.h"
#include "core/KeyValueFile.h"

#include <algorithm>

namespace {
constexpr const char *kUserKey = "moduleLoginUser";
constexpr const char *kPasswordKey = "moduleLoginPassword";

struct Login
{
    QString user = QString::fromLatin1(kDefaultModuleLoginUser);
    QString password = QString::fromLatin1(kDefaultModuleLoginPassword);
};

// Read into scratch values first: a value that cannot be sent keeps the
// installation default instead of reaching the wire.
Login readLogin(const QString &path)
{
    QString user = QString::fromLatin1(kDefaultModuleLoginUser);
    QString password = QString::fromLatin1(kDefaultModuleLoginPassword);
    const KeyBinding table[] = {{kUserKey, &user}, {kPasswordKey, &password}};
    readKeyValueFile(path, table);
    Login fresh;
    if (isValidModuleLoginValue(user))
        fresh.user = user;
    if (isValidModuleLoginValue(password))
        fresh.password = password;
    return fresh;
}

Login &login()
{
    // The installation's file is read at the first use of the login: every
    // module command carries the configured values, with no start-up step
    // that could be forgotten.
    static Login l = readLogin(networkModuleLoginPath());
    return l;
}
} // namespace

QString networkModuleLoginPath() { return programPath(QStringLiteral("/APP/ConfigFile/netmodule.ini")); }

QString moduleLoginUser() { return login().user; }
QString moduleLoginPassword() { return login().password; }

bool isValidModuleLoginValue(const QString &value)
{
    if (value.size() > kModuleLoginFieldBytes)
        return false;
    for (QChar c : value)
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    return true;
}

bool setModuleLogin(const QString &user, const QString &password)
{
    if (!isValidModuleLoginValue(user) || !isValidModuleLoginValue(password))
        return false;
    login().user = user;
    login().password = password;
    return true;
}

void loadNetworkModuleLogin(const QString &path)
{
    const Login fresh = readLogin(path);
    login() = fresh;
}

bool saveNetworkModuleLogin(const QString &path)
{
    QString user = login().user, password = login().password;
    const KeyBinding table[] = {{kUserKey, &user}, {kPasswordKey, &password}};
    // The file holds a secret: only its owner may read it.
    return writeKeyValueFile(path, table, /*ownerOnly=*/true);
}

bool moduleLoginBytes(QByteArray &out)
{
    const QString user = moduleLoginUser();
    const QString password = moduleLoginPassword();
    if (!isValidModuleLoginValue(user) || !isValidModuleLoginValue(password))
        return false;
    QByteArray bytes(2 * (kModuleLoginFieldBytes + 1), '\0');
    const QByteArray u = user.toLatin1();
    const QByteArray p = password.toLatin1();
    std::copy(u.begin(), u.end(), bytes.begin());
    std::copy(p.begin(), p.end(), bytes.begin() + kModuleLoginFieldBytes + 1);
    out = bytes;
    return true;
}
