#pragma once

class QComboBox;

// Fills the language combo of the login and main windows with the languages
// whose text files are present. With build the combo is filled afresh; without,
// the entries are renamed in the current language and the selection follows
// the language setting (a changed selection runs the language switch through
// the combo's own signal).
void fillLanguageCombo(QComboBox *combo, bool build);
