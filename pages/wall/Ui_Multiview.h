#pragma once

#include <QWidget>

// The "Multiview" tab: the multiview list and the graphical window editor.
class Ui_Multiview : public QWidget
{
    Q_OBJECT
public:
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
