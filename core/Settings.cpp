#include "core/Settings.h"

#include "core/AppPaths.h"
#include "core/Passwords.h"
#include "core/UiTexts.h"

#include <QFile>

QString Key_LanguageIsEnglish = QStringLiteral("1");
QString Key_UI_Login = QStringLiteral("1");
QString Key_UI_Matrix = QStringLiteral("1");
QString Key_UI_SignalConfig = QStringLiteral("1");
QString Key_UI_TV_Wall = QStringLiteral("1");
QString Key_UI_System = QStringLiteral("1");
QString Key_UI_OSD = QStringLiteral("1");
QString Key_UI_Multiview = QStringLiteral("1");
QString Key_UI_Peripheral = QStringLiteral("1");
QString Key_UI_AudioProcessor = QStringLiteral("1");
QString Key_UI_Preview = QStringLiteral("1");
// The installation's initial password; saved in protected form at the first save.
QString Spassword_Admin = QString::fromUtf8(MC_INITIAL_PASSWORD);
QString Spassword_User = QString::fromUtf8(MC_INITIAL_PASSWORD);
QString SP_Name = QStringLiteral("ttyUSB0");
QString SP_BaudRate = QStringLiteral("9600");
QString SP_DataBit = QStringLiteral("8");
QString SP_Parity = QStringLiteral("0");
QString SP_StopBit = QStringLiteral("1");
QString SP_FlowControl = QStringLiteral("0");
QString SP_RemoteIp = QStringLiteral("192.168.0.247");
QString SP_RemotePort = QStringLiteral("2000");
QString SP_RemoteSubmask = QStringLiteral("255.255.255.0");
QString SP_RemoteGateway = QStringLiteral("192.168.0.1");
QString SItem_Default_BG = QStringLiteral("128,128,128,255");
QString SItem_Default_FG = QStringLiteral("255,0,0,255");
QString SItem_Splicing_BG = QStringLiteral("0,255,0,255");
QString SItem_Splicing_FG = QStringLiteral("255,255,0,255");
QString SItem_Splicing_Frame = QStringLiteral("0,0,255,255");
QString SItem_Splicing_HighLight = QStringLiteral("255,0,0,255");
QString SItem_Splicing_SingleExit_Frame = QStringLiteral("0,255,255,255");
QString SItem_Splicing_SingleExit_HighLight = QStringLiteral("255,0,0,255");
QString SMV_Scene_Default_BG = QStringLiteral("0,0,0,255");
QString SMV_Item_Window_BG[4] = {
    QStringLiteral("100,149,237,255"),
    QStringLiteral("153,50,204,255"),
    QStringLiteral("72,209,204,255"),
    QStringLiteral("218,165,32,255"),
};
QString SMV_Item_WindowName_FG = QStringLiteral("255,255,255,255");
QString SMV_Item_WindowStretchBorder_BG = QStringLiteral("255,255,255,255");
QString SMV_Item_AuxLine_BG = QStringLiteral("255,255,255,255");
QString SMV_Item_AuxCoordinate_FG = QStringLiteral("255,0,0,255");
QString SMV_Item_MouseRect_BG = QStringLiteral("255,255,0,255");
QString SMV_Item_WindowNameSize = QStringLiteral("60");
QString SMV_Item_AuxCoordinate_TextSize = QStringLiteral("36");
QString PREVIEW_Searchmode = QStringLiteral("3");

const KeyBinding ConfigKeyTable[kConfigKeyCount] = {
    {"Key_LanguageIsEnglish", &Key_LanguageIsEnglish},
    {"Key_UI_Login", &Key_UI_Login},
    {"Key_UI_Matrix", &Key_UI_Matrix},
    {"Key_UI_SignalConfig", &Key_UI_SignalConfig},
    {"Key_UI_TV_Wall", &Key_UI_TV_Wall},
    {"Key_UI_System", &Key_UI_System},
    {"Key_UI_OSD", &Key_UI_OSD},
    {"Key_UI_Multiview", &Key_UI_Multiview},
    {"Key_UI_Peripheral", &Key_UI_Peripheral},
    {"Key_UI_AudioProcessor", &Key_UI_AudioProcessor},
    {"Key_UI_Preview", &Key_UI_Preview},
    {"Spassword_Admin", &Spassword_Admin},
    {"Spassword_User", &Spassword_User},
    {"SP_Name", &SP_Name},
    {"SP_BaudRate", &SP_BaudRate},
    {"SP_DataBit", &SP_DataBit},
    {"SP_Parity", &SP_Parity},
    {"SP_StopBit", &SP_StopBit},
    {"SP_FlowControl", &SP_FlowControl},
    {"SP_RemoteIp", &SP_RemoteIp},
    {"SP_RemotePort", &SP_RemotePort},
    {"SP_RemoteSubmask", &SP_RemoteSubmask},
    {"SP_RemoteGateway", &SP_RemoteGateway},
    {"SItem_Default_BG", &SItem_Default_BG},
    {"SItem_Default_FG", &SItem_Default_FG},
    {"SItem_Splicing_BG", &SItem_Splicing_BG},
    {"SItem_Splicing_FG", &SItem_Splicing_FG},
    {"SItem_Splicing_Frame", &SItem_Splicing_Frame},
    {"SItem_Splicing_HighLight", &SItem_Splicing_HighLight},
    {"SItem_Splicing_SingleExit_Frame", &SItem_Splicing_SingleExit_Frame},
    {"SItem_Splicing_SingleExit_HighLight", &SItem_Splicing_SingleExit_HighLight},
    {"SMV_Scene_Default_BG", &SMV_Scene_Default_BG},
    {"SMV_Item_Window_BG[0]", &SMV_Item_Window_BG[0]},
    {"SMV_Item_Window_BG[1]", &SMV_Item_Window_BG[1]},
    {"SMV_Item_Window_BG[2]", &SMV_Item_Window_BG[2]},
    {"SMV_Item_Window_BG[3]", &SMV_Item_Window_BG[3]},
    {"SMV_Item_WindowName_FG", &SMV_Item_WindowName_FG},
    {"SMV_Item_WindowStretchBorder_BG", &SMV_Item_WindowStretchBorder_BG},
    {"SMV_Item_AuxLine_BG", &SMV_Item_AuxLine_BG},
    {"SMV_Item_AuxCoordinate_FG", &SMV_Item_AuxCoordinate_FG},
    {"SMV_Item_MouseRect_BG", &SMV_Item_MouseRect_BG},
    {"SMV_Item_WindowNameSize", &SMV_Item_WindowNameSize},
    {"SMV_Item_AuxCoordinate_TextSize", &SMV_Item_AuxCoordinate_TextSize},
    {"PREVIEW_Searchmode", &PREVIEW_Searchmode},
};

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
