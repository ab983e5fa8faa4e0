#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

// The "Multiview" tab: the multiview list and the graphical window editor.
class Ui_Multiview : public QWidget, public MultiviewReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (MultiviewReplies) ----
    void multiviewRefresh(MultiviewRefresh what, quint32 entry, int window) override;

    Ui_Multiview();

    // keepContents false also refills the multiview list.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void refreshMultiviewList();
    void updateMultiviewResolution(quint32 entry);
    void refreshWindowFromTable(quint32 entry, quint32 window);
    void updateWindowGeometry(quint32 entry, quint32 window);
    void updateWindowLayer(quint32 entry, quint32 window);
    void updateWindowStatus(quint32 entry, quint32 window);

signals:
    void SGL_UpdateEmit();

public slots:
    void SLT_Refresh_DispalyWindowList();
    void SLT_SetMultiview();
};
