#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

// The "Peripheral" tab: I/O and relay lines and the user command lines.
class Ui_Peripheral : public QWidget, public PeripheralReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (PeripheralReplies) ----
    void peripheralReadAllIoStates() override;
    void peripheralUpdate(quint8 group, quint8 mask) override;

    Ui_Peripheral();

    // Both arguments are ignored.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void readAllIoStates();
    void updateIoInStates(quint8 mask);
    void updateIoOutStates(quint8 mask);
    void updateRelayStates(quint8 mask);

signals:
    void SGL_UpdateEmit();

public slots:
    void SLT_IO_IN_Read();
    void SLT_IO_OUT_Read();
    void SLT_IO_OUT_Write();
    void SLT_Relay_Read();
    void SLT_Relay_Write();
};
