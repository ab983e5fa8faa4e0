#include "pages/wall/Ui_Multiview.h"

// The multiview list and the window editor come with the page's form.

Ui_Multiview::Ui_Multiview() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Multiview"));
}

void Ui_Multiview::applyLanguageTexts(bool firstTime, bool keepContents)
{
    Q_UNUSED(firstTime);
    if (!keepContents)
        refreshMultiviewList();
}

void Ui_Multiview::refreshMultiviewList() {}
void Ui_Multiview::updateMultiviewResolution(quint32) {}
void Ui_Multiview::refreshWindowFromTable(quint32, quint32) {}
void Ui_Multiview::updateWindowGeometry(quint32, quint32) {}
void Ui_Multiview::updateWindowLayer(quint32, quint32) {}
void Ui_Multiview::updateWindowStatus(quint32, quint32) {}
void Ui_Multiview::SLT_Refresh_DispalyWindowList() {}
void Ui_Multiview::SLT_SetMultiview() {}

// ---- replies of the switcher ----------------------------------------------------

void Ui_Multiview::multiviewRefresh(MultiviewRefresh what, quint32 entry, int window)
{
    const quint32 win = window < 0 ? 0 : quint32(window);
    switch (what) {
    case MultiviewRefresh::Resolution: updateMultiviewResolution(entry); break;
    case MultiviewRefresh::Window: refreshWindowFromTable(entry, win); break;
    case MultiviewRefresh::Geometry: updateWindowGeometry(entry, win); break;
    case MultiviewRefresh::Layer: updateWindowLayer(entry, win); break;
    case MultiviewRefresh::Status: updateWindowStatus(entry, win); break;
    }
}
