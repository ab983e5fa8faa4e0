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
