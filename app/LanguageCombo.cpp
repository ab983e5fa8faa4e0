/*
 * Offers a language only when its text file exists, checking the disk again on each call, so
 * entries and selection follow the files present.
 */
#include "app/LanguageCombo.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/UiTexts.h"

#include <QComboBox>
#include <QFile>

void fillLanguageCombo(QComboBox *combo, bool build)
{
    const bool haveEnglish = QFile::exists(programPath(QStringLiteral("/APP/ConfigFile/language-English.ini")));
    const bool haveOther = QFile::exists(programPath(QStringLiteral("/APP/ConfigFile/language-Other.ini")));

    if (build) {
        combo->clear();
        if (haveEnglish)
            combo->addItem(ScomboBox_LanguageSelect[0]);
        if (haveOther)
            combo->addItem(ScomboBox_LanguageSelect[1]);
        return;
    }

    if (haveEnglish)
        combo->setItemText(0, ScomboBox_LanguageSelect[0]);
    if (haveOther)
        combo->setItemText(1, ScomboBox_LanguageSelect[1]);
    const int available = int(haveEnglish) + int(haveOther);
    const bool english = Key_LanguageIsEnglish == QLatin1String("1");
    // With both files present and the setting not "1", the index is 1; a language that is alone
    // sits at 0. If the chosen language's file is absent, the selection stays.
    if (english ? haveEnglish : haveOther)
        combo->setCurrentIndex(available == 2 && !english ? 1 : 0);
}
