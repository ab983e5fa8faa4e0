#pragma once

#include "core/KeyValueFile.h"

#include <QString>

// The program's settings: each is one process-wide text with a built-in value,
// saved to and read from "/APP/ConfigFile/config.ini". A switch is on only when
// its value is exactly the text its user compares with; numbers are parsed by
// their users.
extern QString Key_LanguageIsEnglish;      // "1": texts from language-English.ini, else language-Other.ini
extern QString Key_UI_Login;               // exactly "0": start without the login window
extern QString Key_UI_Matrix;              // exactly "1": the page is shown as a tab (this and the next eight)
extern QString Key_UI_SignalConfig;
extern QString Key_UI_TV_Wall;
extern QString Key_UI_System;
extern QString Key_UI_OSD;
extern QString Key_UI_Multiview;
extern QString Key_UI_Peripheral;
extern QString Key_UI_AudioProcessor;
extern QString Key_UI_Preview;
extern QString Spassword_Admin;            // hashed form (see Passwords.h), or a plain value from an older file
extern QString Spassword_User;
extern QString SP_Name;                    // serial port name
extern QString SP_BaudRate;
extern QString SP_DataBit;
extern QString SP_Parity;                  // 0 none, 2 even, 3 odd, 4 space, 5 mark
extern QString SP_StopBit;                 // 1 one, 3 one and a half, 2 two
extern QString SP_FlowControl;             // 0 none, 1 hardware, 2 software
extern QString SP_RemoteIp;
extern QString SP_RemotePort;
extern QString SP_RemoteSubmask;
extern QString SP_RemoteGateway;
extern QString SItem_Default_BG;           // colours: "r,g,b,a", each 0..255
extern QString SItem_Default_FG;
extern QString SItem_Splicing_BG;
extern QString SItem_Splicing_FG;
extern QString SItem_Splicing_Frame;
extern QString SItem_Splicing_HighLight;
extern QString SItem_Splicing_SingleExit_Frame;
extern QString SItem_Splicing_SingleExit_HighLight;
extern QString SMV_Scene_Default_BG;
extern QString SMV_Item_Window_BG[4];
extern QString SMV_Item_WindowName_FG;
extern QString SMV_Item_WindowStretchBorder_BG;
extern QString SMV_Item_AuxLine_BG;
extern QString SMV_Item_AuxCoordinate_FG;
extern QString SMV_Item_MouseRect_BG;
extern QString SMV_Item_WindowNameSize;
extern QString SMV_Item_AuxCoordinate_TextSize;
extern QString PREVIEW_Searchmode;         // bit 0 multicast search, bit 1 broadcast search

constexpr int kConfigKeyCount = 44;

// Binds every setting to its key; the order is the line order of config.ini,
// which is matched by position.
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
void loadSettingsAndLanguage(bool languageOnly);

// Writes ConfigKeyTable to config.ini (mode 0600) and LanguageKeyTable to the
// current language file, each written whole and then renamed into place. A
// password still held in the clear is replaced by its protected form first.
// Returns false when either file could not be written (the old one then
// stays as it was).
bool saveSettingsAndLanguage();
