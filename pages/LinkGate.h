#pragma once

class QWidget;

// The one rule of every switcher page for a button that needs the switcher
// link: true while a link is up; otherwise the operator is told to connect
// first (a message box over parent) and the caller does nothing.
bool switcherLinkUpOrSay(QWidget *parent);
