#include "core/Settings.h"

#include "core/AppPaths.h"
#include "core/Passwords.h"
#include "core/UiTexts.h"

#include <QFile>

// The passwords start as the installation's initial password (a build
// setting, not a literal here) and are saved in protected form at the first
// save.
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
    if (!languageOnly)
        readKeyValueFile(configFilePath(), ConfigKeyTable);

    const bool english = Key_LanguageIsEnglish == QLatin1String("1");
    const QString current = english ? englishLanguageFilePath() : otherLanguageFilePath();
    const QString other = english ? otherLanguageFilePath() : englishLanguageFilePath();
    if (QFile::exists(current)) {
        readKeyValueFile(current, LanguageKeyTable);
    } else if (QFile::exists(other)) {
        readKeyValueFile(other, LanguageKeyTable);
        Key_LanguageIsEnglish = english ? QStringLiteral("0") : QStringLiteral("1");
    } else {
        Key_LanguageIsEnglish = QStringLiteral("1");
    }
}

bool saveSettingsAndLanguage()
{
    // An older settings file held the passwords in the clear; they leave this
    // program only in protected form.
    for (QString *password : {&Spassword_Admin, &Spassword_User}) {
        if (!isHashedPassword(*password))
            *password = hashPassword(*password);
    }
    const bool configOk = writeKeyValueFile(configFilePath(), ConfigKeyTable, /*ownerOnly=*/true);
    const bool languageOk = writeKeyValueFile(currentLanguageFilePath(), LanguageKeyTable);
    return configOk && languageOk;
}
