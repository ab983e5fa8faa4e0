#include "link/protocol/NetworkModuleLogin.h"

#include "core/AppPaths.h"
#include "core/KeyValueFile.h"
#include "core/StatusWarnings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr const char *kUserKey = "moduleLoginUser";
constexpr const char *kPasswordKey = "moduleLoginPassword";

struct Login
{
    QString user = QString::fromLatin1(kDefaultModuleLoginUser);
    QString password = QString::fromLatin1(kDefaultModuleLoginPassword);
};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why a value read from the file cannot be sent, or an empty text.
QString refusal(const QString &value, bool found)
{
    if (!found)
        return QStringLiteral("is missing");
    if (value.size() > kModuleLoginFieldBytes)
        return QStringLiteral("is longer than %1 characters").arg(kModuleLoginFieldBytes);
    if (!isValidModuleLoginValue(value))
        return QStringLiteral("holds a character that is not single-byte text");
    return QString();
}

// Read into scratch values first: a value that cannot be sent keeps the
// installation default instead of reaching the wire. Every doubt about the
// file goes to the status log; the file is used all the same.
Login readLogin(const QString &path)
{
    Login fresh;
    if (!QFileInfo::exists(path))
        return fresh; // no file: the installation default, as documented
    const QFileInfo info(path);
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        reportStatusWarning(QStringLiteral("The network-module login file \"%1\" can be read by other users; "
                                           "it is used all the same. Only its owner should read it (mode 0600).")
                                .arg(shown(path)));
    }

    const QString unset = QStringLiteral("\x01unset");
    QString user = unset, password = unset;
    const KeyBinding table[] = {{kUserKey, &user}, {kPasswordKey, &password}};
    readKeyValueFile(path, table);
    const struct {
        const QString &value;
        QString &into;
        const char *what;
        const char *fallback;
    } fields[] = {{user, fresh.user, "user name", kDefaultModuleLoginUser},
                  {password, fresh.password, "password", kDefaultModuleLoginPassword}};
    for (const auto &field : fields) {
        const QString why = refusal(field.value, field.value != unset);
        if (why.isEmpty()) {
            field.into = field.value;
            continue;
        }
        reportStatusWarning(QStringLiteral("The %1 in the network-module login file \"%2\" %3; "
                                           "the default \"%4\" is used.")
                                .arg(QLatin1String(field.what), shown(path), why, QLatin1String(field.fallback)));
    }
    return fresh;
}

struct LoginState
{
    Login login;
    bool loaded = false;
};

LoginState &state()
{
    static LoginState s;
    return s;
}

Login &login()
{
    // The installation's file is read at the first use of the login (or at
    // the start, which loads it): every module command carries the
    // configured values, with no start-up step that could be forgotten.
    if (!state().loaded) {
        state().loaded = true;
        state().login = readLogin(networkModuleLoginPath());
    }
    return state().login;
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

void loadNetworkModuleLogin(const QString &path)
{
    const Login fresh = readLogin(path);
    state().loaded = true;
    state().login = fresh;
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
