#include "pages/wall/Ui_OSD.h"

// The OSD form (port choice, text box, attribute widgets) comes with the page.

Ui_OSD::Ui_OSD() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_OSD"));
}

void Ui_OSD::applyLanguageTexts(bool, bool) { resetPage(); }

void Ui_OSD::resetPage() {}
void Ui_OSD::refreshText(quint32, bool) {}
void Ui_OSD::refreshStatus(quint32, bool) {}
void Ui_OSD::refreshTransparency(quint32, bool) {}
void Ui_OSD::refreshTextColor(quint32, bool) {}
void Ui_OSD::refreshBackgroundColor(quint32, bool) {}
void Ui_OSD::refreshFont(quint32, bool) {}
void Ui_OSD::refreshPosition(quint32, bool) {}
void Ui_OSD::refreshAttributes(quint32, bool) {}
void Ui_OSD::SLT_OSD_TextWrite() {}
void Ui_OSD::SLT_AttributeWrite() {}

// ---- replies of the switcher ----------------------------------------------------

void Ui_OSD::osdResetPage() { resetPage(); }

void Ui_OSD::osdRefresh(OsdRefresh what, quint32 port, bool output)
{
    switch (what) {
    case OsdRefresh::Text: refreshText(port, output); break;
    case OsdRefresh::Status: refreshStatus(port, output); break;
    case OsdRefresh::Transparency: refreshTransparency(port, output); break;
    case OsdRefresh::TextColor: refreshTextColor(port, output); break;
    case OsdRefresh::BackgroundColor: refreshBackgroundColor(port, output); break;
    case OsdRefresh::Font: refreshFont(port, output); break;
    case OsdRefresh::Position: refreshPosition(port, output); break;
    case OsdRefresh::Attributes: refreshAttributes(port, output); break;
    }
}
