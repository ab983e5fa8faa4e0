#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

// The "Signal Config" tab: per-port signal rows of inputs and outputs and the
// further-settings dialog.
class Ui_SignalConfig : public QWidget, public SignalReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (SignalReplies) ----
    void signalRebuildRows() override;
    void signalReadAllPorts() override;
    void signalRefreshPortRow(bool isInput, quint32 port) override;
    void signalRefreshBindBoxes() override;
    void signalRefreshMuteBox(quint32 port) override;
    void signalRefreshFreezeBox(quint32 port) override;
    void signalRefreshBlackBox(quint32 port) override;
    void signalUpdateOutputMultiviewState(bool isInput, quint32 port) override;
    void signalAllBind() override;
    void signalReportOn() override;
    void signalIr() override;
    void signalNAdd1Backup() override;
    void signalOutputRotate(quint32 port, quint32 rotation) override;
    void signalUserResolution(quint32 port, quint32 width, quint32 height) override;
    void signalOutputMode(quint32 port, quint32 mode) override;

    Ui_SignalConfig();

    // Both flags true only re-labels; either false also rebuilds parts.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void rebuildSignalRows();
    void readAllPorts();
    void refreshPortRow(bool isInput, quint32 port);
    void refreshBindBoxes();
    void refreshMuteBox(quint32 port);
    void refreshFreezeBox(quint32 port);
    void refreshBlackBox(quint32 port);
    void updateOutputMultiviewState(bool isInput, quint32 port);

signals:
    void SGL_UpdateEmit();
    void SGL_UpdateSelect_MV();
    void SGL_JudgeMutex_MVAndSplicing(unsigned int port);
    void SGL_Update_AllBind();
    void SGL_Update_ReportOn();
    void SGL_Update_IR();
    void SGL_Update_NAdd1Backup();
    void SGL_Update_OutputRotate(uint port, uint rotation);
    void SGL_Update_UserResolution(uint port, uint width, uint height);
    void SGL_Update_OutputMode(uint port, uint mode);

public slots:
    void SLT_BTN_ReadAllInput(bool checked = false);
    void SLT_BTN_ReadAllOutput(bool checked = false);
    void SLT_I_Read(bool checked = false);
    void SLT_O_Read(bool checked = false);
    void SLT_I_Bind();
};
