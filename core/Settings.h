#pragma once

#include "core/KeyValueFile.h"

#include <QString>

// The program's settings: each is one process-wide text with a built-in value,
// saved to and read from "/APP/ConfigFile/config.ini". A switch is on only when
// its value is exactly the text its user compares with; numbers are parsed by
// their users.
//
// This list is the only place a setting is written down: one row per setting,
// in the line order of config.ini (which is matched by position), X(variable,
// built-in value) or X4(array, four built-in values). The variables, their
// built-in values and ConfigKeyTable are all made from it; a new setting is
// one new row at the end.
#define MC_SETTINGS(X, X4) \
    /* "1": texts from language-English.ini, else language-Other.ini */                             \
    X(Key_LanguageIsEnglish, "1")                                                                   \
    /* exactly "0": start without the login window */                                               \
    X(Key_UI_Login, "1")                                                                            \
    /* exactly "1": the page is shown as a tab (this and the next eight) */                         \
    X(Key_UI_Matrix, "1")                                                                           \
    X(Key_UI_SignalConfig, "1")                                                                     \
    X(Key_UI_TV_Wall, "1")                                                                          \
    X(Key_UI_System, "1")                                                                           \
    X(Key_UI_OSD, "1")                                                                              \
    X(Key_UI_Multiview, "1")                                                                        \
    X(Key_UI_Peripheral, "1")                                                                       \
    X(Key_UI_AudioProcessor, "1")                                                                   \
    X(Key_UI_Preview, "1")                                                                          \
    /* the initial password until config.ini is read or first written, then hashed (Passwords.h) */ \
    X(Spassword_Admin, MC_INITIAL_PASSWORD)                                                         \
    X(Spassword_User, MC_INITIAL_PASSWORD)                                                          \
    /* serial port name */                                                                          \
    X(SP_Name, "ttyUSB0")                                                                           \
    X(SP_BaudRate, "9600")                                                                          \
    X(SP_DataBit, "8")                                                                              \
    /* 0 none, 2 even, 3 odd, 4 space, 5 mark */                                                    \
    X(SP_Parity, "0")                                                                               \
    /* 1 one, 3 one and a half, 2 two */                                                            \
    X(SP_StopBit, "1")                                                                              \
    /* 0 none, 1 hardware, 2 software */                                                            \
    X(SP_FlowControl, "0")                                                                          \
    X(SP_RemoteIp, "192.168.0.247")                                                                 \
    X(SP_RemotePort, "2000")                                                                        \
    X(SP_RemoteSubmask, "255.255.255.0")                                                            \
    X(SP_RemoteGateway, "192.168.0.1")                                                              \
    /* colours: "r,g,b,a", each 0..255 */                                                           \
    X(SItem_Default_BG, "128,128,128,255")                                                          \
    X(SItem_Default_FG, "255,0,0,255")                                                              \
    X(SItem_Splicing_BG, "0,255,0,255")                                                             \
    X(SItem_Splicing_FG, "255,255,0,255")                                                           \
    X(SItem_Splicing_Frame, "0,0,255,255")                                                          \
    X(SItem_Splicing_HighLight, "255,0,0,255")                                                      \
    X(SItem_Splicing_SingleExit_Frame, "0,255,255,255")                                             \
    X(SItem_Splicing_SingleExit_HighLight, "255,0,0,255")                                           \
    X(SMV_Scene_Default_BG, "0,0,0,255")                                                            \
    X4(SMV_Item_Window_BG, "100,149,237,255", "153,50,204,255", "72,209,204,255", "218,165,32,255") \
    X(SMV_Item_WindowName_FG, "255,255,255,255")                                                    \
    X(SMV_Item_WindowStretchBorder_BG, "255,255,255,255")                                           \
    X(SMV_Item_AuxLine_BG, "255,255,255,255")                                                       \
    X(SMV_Item_AuxCoordinate_FG, "255,0,0,255")                                                     \
    X(SMV_Item_MouseRect_BG, "255,255,0,255")                                                       \
    X(SMV_Item_WindowNameSize, "60")                                                                \
    X(SMV_Item_AuxCoordinate_TextSize, "36")                                                        \
    /* bit 0 multicast search, bit 1 broadcast search */                                            \
    X(PREVIEW_Searchmode, "3")

#define MC_DECLARE_SETTING(name, value) extern QString name;
#define MC_DECLARE_SETTING4(name, v0, v1, v2, v3) extern QString name[4];
MC_SETTINGS(MC_DECLARE_SETTING, MC_DECLARE_SETTING4)
#undef MC_DECLARE_SETTING
#undef MC_DECLARE_SETTING4

#define MC_COUNT_SETTING(name, value) +1
#define MC_COUNT_SETTING4(name, v0, v1, v2, v3) +4
constexpr int kConfigKeyCount = 0 MC_SETTINGS(MC_COUNT_SETTING, MC_COUNT_SETTING4);
#undef MC_COUNT_SETTING
#undef MC_COUNT_SETTING4

// Binds every setting to its key ("SMV_Item_Window_BG[0]" for an array
// element); the order is the line order of config.ini.
extern const KeyBinding ConfigKeyTable[kConfigKeyCount];

// "/APP/ConfigFile/config.ini" and the two language files below the program
// directory.
QString configFilePath();
QString englishLanguageFilePath();
QString otherLanguageFilePath();

// The language file named by Key_LanguageIsEnglish: the English one when it is
// exactly "1", the other one for any other value.
QString currentLanguageFilePath();

// Reads config.ini into ConfigKeyTable (unless languageOnly), then the current
// language file into LanguageKeyTable; when that file is missing the other one
// is read and Key_LanguageIsEnglish is set to name it, and with neither present
// the flag becomes "1". Does nothing at all when config.ini does not exist.
// Once config.ini has been read (or could not be), both passwords are held
// hashed (Passwords.h): a plain one of an older file is hashed, and a hashed
// entry this program would not have written (isSoundPasswordHash) gives the
// initial password and a status line.
// An entry a file lacks (readKeyValueFile finds entries away from their place
// by key) takes its built-in value: the built-in setting, or the built-in
// text in the language of the file read.
void loadSettingsAndLanguage(bool languageOnly);

// Writes ConfigKeyTable to config.ini (mode 0600) and LanguageKeyTable to the
// current language file, each written whole and then renamed into place,
// never outside the program folder. A password still held in the clear (the
// first start's defaults) is replaced by its protected form first. Returns
// false when either file could not be written (the old one then stays as it
// was).
bool saveSettingsAndLanguage();

// The first start (no config.ini): writes config.ini with the values in
// memory. The current language file is read when it exists and written only
// when it does not. False when a file could not be written.
bool saveFirstStartSettings();
