#include "core/Settings.h"

#include "core/AppPaths.h"
#include "core/Passwords.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

// The passwords start as the installation's initial password (a build
// setting, not a literal here) and are held in protected form once config.ini
// has been read or first written.
#define MC_DEFINE_SETTING(name, value) QString name = QStringLiteral(value);
#define MC_DEFINE_SETTING4(name, v0, v1, v2, v3) \
    QString name[4] = {QStringLiteral(v0), QStringLiteral(v1), QStringLiteral(v2), QStringLiteral(v3)};
MC_SETTINGS(MC_DEFINE_SETTING, MC_DEFINE_SETTING4)
#undef MC_DEFINE_SETTING
#undef MC_DEFINE_SETTING4

#define MC_BIND_SETTING(name, value) {#name, &name},
#define MC_BIND_SETTING4(name, v0, v1, v2, v3) \
    {#name "[0]", &name[0]}, {#name "[1]", &name[1]}, {#name "[2]", &name[2]}, {#name "[3]", &name[3]},
const KeyBinding ConfigKeyTable[kConfigKeyCount] = {
    MC_SETTINGS(MC_BIND_SETTING, MC_BIND_SETTING4)
};
#undef MC_BIND_SETTING
#undef MC_BIND_SETTING4

namespace {

#define MC_BUILT_IN_SETTING(name, value) value,
#define MC_BUILT_IN_SETTING4(name, v0, v1, v2, v3) v0, v1, v2, v3,
const char *const kConfigBuiltIn[kConfigKeyCount] = {MC_SETTINGS(MC_BUILT_IN_SETTING, MC_BUILT_IN_SETTING4)};
#undef MC_BUILT_IN_SETTING
#undef MC_BUILT_IN_SETTING4

QString builtInSetting(int index)
{
    return QString::fromUtf8(kConfigBuiltIn[index]);
}

// An entry that a language file lacks takes the built-in text of that
// file's own language, so a damaged Chinese file never turns English.
void readLanguageFile(const QString &path)
{
    const UiLanguage language =
        path == otherLanguageFilePath() ? UiLanguage::Chinese : UiLanguage::English;
    readKeyValueFile(path, LanguageKeyTable,
                     [language](int index) { return builtInUiText(index, language); });
}

// The passwords are held hashed from the moment config.ini has been read,
// whether it could be read or not, so that no later save (above all not the
// one at exit) spends time hashing: a plain password (the built-in initial
// one, or one of an older file) is hashed now, and a hashed entry this
// program would not have written is not obeyed: the initial password
// applies in its place. One text is hashed once, even when both accounts
// hold it.
void settlePasswords()
{
    const struct
    {
        QString *value;
        const char *key;
    } entries[] = {{&Spassword_Admin, "Spassword_Admin"}, {&Spassword_User, "Spassword_User"}};
    QHash<QString, QString> hashed;
    for (const auto &entry : entries) {
        if (isSoundPasswordHash(*entry.value))
            continue;
        QString plain = *entry.value;
        if (isHashedPassword(plain)) {
            reportStatusWarning(QStringLiteral("Damaged: \"%1\" in \"%2\" is no password hash this program writes; "
                                               "the initial password applies.")
                                    .arg(QLatin1String(entry.key), QDir::toNativeSeparators(configFilePath())));
            plain = initialPassword();
        }
        auto made = hashed.constFind(plain);
        if (made == hashed.constEnd())
            made = hashed.insert(plain, hashPassword(plain));
        *entry.value = *made;
    }
}

bool writeConfigFile()
{
    // They leave this program only in protected form. Once config.ini has
    // been read they are held hashed already; only the first start's
    // defaults are hashed here.
    settlePasswords();
    return writeKeyValueFile(configFilePath(), ConfigKeyTable, programDirectory(), /*ownerOnly=*/true);
}

bool writeLanguageFile()
{
    return writeKeyValueFile(currentLanguageFilePath(), LanguageKeyTable, programDirectory());
}

} // namespace

QString configFilePath()
{
    return programPath(QStringLiteral("/APP/ConfigFile/config.ini"));
}

QString englishLanguageFilePath()
{
    return programPath(QStringLiteral("/APP/ConfigFile/language-English.ini"));
}

QString otherLanguageFilePath()
{
    return programPath(QStringLiteral("/APP/ConfigFile/language-Other.ini"));
}

QString currentLanguageFilePath()
{
    return Key_LanguageIsEnglish == QLatin1String("1") ? englishLanguageFilePath()
                                                       : otherLanguageFilePath();
}

void loadSettingsAndLanguage(bool languageOnly)
{
    if (!QFile::exists(configFilePath()))
        return;
    if (!languageOnly) {
        readKeyValueFile(configFilePath(), ConfigKeyTable, builtInSetting);
        settlePasswords();
    }

    const bool english = Key_LanguageIsEnglish == QLatin1String("1");
    const QString current = english ? englishLanguageFilePath() : otherLanguageFilePath();
    const QString other = english ? otherLanguageFilePath() : englishLanguageFilePath();
    if (QFile::exists(current)) {
        readLanguageFile(current);
    } else if (QFile::exists(other)) {
        readLanguageFile(other);
        Key_LanguageIsEnglish = english ? QStringLiteral("0") : QStringLiteral("1");
    } else {
        Key_LanguageIsEnglish = QStringLiteral("1");
    }
}

bool saveSettingsAndLanguage()
{
    const bool configOk = writeConfigFile();
    const bool languageOk = writeLanguageFile();
    return configOk && languageOk;
}

bool saveFirstStartSettings()
{
    const bool configOk = writeConfigFile();
    // The language file may well be there without config.ini (kept by the
    // operator, or laid down by an installation): it holds the operator's
    // port and layout names, so it is read, never replaced.
    const QString language = currentLanguageFilePath();
    if (QFileInfo::exists(language)) {
        readLanguageFile(language);
        return configOk;
    }
    return writeLanguageFile() && configOk;
}
