#pragma once

class QComboBox;
class QWidget;

// The one rule of every switcher page for a button that needs the switcher
// link: true while a link is up; otherwise the operator is told to connect
// first (a message box over parent) and the caller does nothing.
bool switcherLinkUpOrSay(QWidget *parent);

// The same rule for a list whose pick changes the device. The list must
// have been made to remember its shown entry (rememberShownEntry) when it was
// built: a refused pick then shows the entry it showed before, so the screen
// never claims a setting the device did not take.
bool switcherLinkUpOrTakeBack(QComboBox *list, QWidget *parent);

// From now on the list knows, at each pick, which entry it showed before.
// Call it before the list's pick is connected to the page.
void rememberShownEntry(QComboBox *list);

// The entry the list showed before the operator's latest pick becomes
// current again (a pick declined for another reason, such as a NO).
void takeBackPick(QComboBox *list);
