#pragma once

#include <QString>
#include <QWidget>

// The "Matrix" tab: the routing grid with the expand-input row, renaming and
// the layout, EDID and scene-polling dialogs.
class Ui_Matrix : public QWidget
{
    Q_OBJECT
public:
    Ui_Matrix();

    // keepContents false also rebuilds the page from the device counts.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void rebuildMatrix();
    void refreshMatrixPage(bool inputsChanged, bool outputsChanged);
    void refreshExpandInputRow(bool relabel);
    void requestRouteTable();

signals:
    void SGL_UpdateEmit();
    void SGL_Refresh_DispalyWindowList();
    void SGL_Update_InEdidMode(uint input, int mode);
    void SGL_Update_EdidMessage(QString text);
    void SGL_Update_OutEdid(uint port, QString hexText, uint length);

public slots:
    void SLT_I_Rename();
    void SLT_O_Rename();
    void SLT_EI_Rename();
};
