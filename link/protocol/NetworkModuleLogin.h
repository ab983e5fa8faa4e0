#pragma once

#include <QByteArray>
#include <QString>

// The network module's login (user name and password) is sent with every
// addressed module command. It is a setting of this installation, kept in its
// own file, which the installer writes and the program only reads:
// "APP/ConfigFile/netmodule.ini" below the program folder, key=value lines,
// CR LF, UTF-8, best readable by its owner only.
//
// Each value is at most five single-byte (Latin-1) characters without NUL;
// a shorter one is padded with NUL bytes on the wire.
constexpr int kModuleLoginFieldBytes = 5;

// The installation default of both values, used while the file does not
// exist or does not hold a valid value.
constexpr const char *kDefaultModuleLoginUser = "admin";
constexpr const char *kDefaultModuleLoginPassword = "admin";

QString networkModuleLoginPath();

// Current values (the defaults until a file was loaded).
QString moduleLoginUser();
QString moduleLoginPassword();

// Whether a value can be sent: at most five Latin-1 characters, no NUL.
bool isValidModuleLoginValue(const QString &value);

// Reads the file (the settings' key-value form: lines matched in order,
// "moduleLoginUser" then "moduleLoginPassword"). A missing file, a missing
// line or a value that cannot be sent leaves the installation default; a
// missing or unusable value, and a file that others than its owner may read
// (still used), are reported in the status log.
void loadNetworkModuleLogin(const QString &path = networkModuleLoginPath());

// The 12 login bytes of a module command: user, NUL, password, NUL, each
// value padded with NUL to five bytes. False when a value cannot be sent.
bool moduleLoginBytes(QByteArray &out);
