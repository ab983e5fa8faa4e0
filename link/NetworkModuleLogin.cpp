/*
 * Keeps the network module's login in memory, loads and saves it as key=value lines, and packs it
 * into the fixed-size bytes a command needs. Loading, setting and packing share
 * isValidModuleLoginValue, so the same limit on length and characters holds on each of these ways.
 * A load replaces the login in memory even when it fails, then with the defaults.
 */
#include "link/NetworkModuleLogin.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr qint64 kMaxFileBytes = 64 * 1024;
constexpr const char *kUserKey = "moduleLoginUser";
constexpr const char *kPasswordKey = "moduleLoginPassword";

struct Login
{
    QString user = QString::fromLatin1(kDefaultModuleLoginUser);
    QString password = QString::fromLatin1(kDefaultModuleLoginPassword);
};

Login &login()
{
    static Login l;
    return l;
}
} // namespace

QString networkModuleLoginPath() { return programPath(QStringLiteral("/APP/ConfigFile/netmodule.ini")); }

QString moduleLoginUser() { return login().user; }
QString moduleLoginPassword() { return login().password; }

// Characters up to 0xFF fit one Latin-1 byte, so the character count is also the byte count; zero
// is refused because moduleLoginBytes pads with it.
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
    // Both values are checked before either is stored, so a bad password leaves the old user in
    // place.
    if (!isValidModuleLoginValue(user) || !isValidModuleLoginValue(password))
        return false;
    login().user = user;
    login().password = password;
    return true;
}

bool loadNetworkModuleLogin(const QString &path)
{
    Login fresh;
    QFile f(path);
    if (!f.exists()) {
        login() = fresh;
        return true;
    }
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) {
        login() = fresh;
        return false;
    }
    // One byte more than the limit is asked for, to notice a file that grew after the size check.
    const QByteArray content = f.read(kMaxFileBytes + 1);
    if (content.size() > kMaxFileBytes) {
        login() = fresh;
        return false;
    }
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The first '=' splits the line: "a=b=c" has key "a" and value "b=c". Spaces around the
        // key are dropped, those in the value count.
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (!isValidModuleLoginValue(value))
            continue;
        if (key == kUserKey)
            fresh.user = value;
        else if (key == kPasswordKey)
            fresh.password = value;
    }
    login() = fresh;
    return true;
}

bool saveNetworkModuleLogin(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file, so the old login stays until commit() succeeds.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The file holds a secret: only its owner may read it, also while it is
    // being written.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
    QByteArray out;
    out += kUserKey;
    out += '=';
    out += login().user.toUtf8();
    out += "\r\n";
    out += kPasswordKey;
    out += '=';
    out += login().password.toUtf8();
    out += "\r\n";
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool moduleLoginBytes(QByteArray &out)
{
    const QString user = moduleLoginUser();
    const QString password = moduleLoginPassword();
    if (!isValidModuleLoginValue(user) || !isValidModuleLoginValue(password))
        return false;
    // The zero fill leaves at least one zero after each field; the password starts at
    // kModuleLoginFieldBytes + 1.
    QByteArray bytes(2 * (kModuleLoginFieldBytes + 1), '\0');
    const QByteArray u = user.toLatin1();
    const QByteArray p = password.toLatin1();
    std::copy(u.begin(), u.end(), bytes.begin());
    std::copy(p.begin(), p.end(), bytes.begin() + kModuleLoginFieldBytes + 1);
    out = bytes;
    return true;
}
