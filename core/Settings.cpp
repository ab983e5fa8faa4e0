#include "core/Settings.h"

#include "core/AppPaths.h"
#include "core/Passwords.h"
#include "core/UiTexts.h"

#include <QFile>
#include <QFileInfo>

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

bool writeConfigFile()
{
    // An older settings file held the passwords in the clear; they leave this
    // program only in protected form.
    for (QString *password : {&Spassword_Admin, &Spassword_User}) {
        if (!isHashedPassword(*password))
            *password = hashPassword(*password);
    }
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
    if (!languageOnly)
        readKeyValueFile(configFilePath(), ConfigKeyTable, builtInSetting);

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
