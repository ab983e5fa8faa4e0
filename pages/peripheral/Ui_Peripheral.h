#pragma once

#include <QWidget>

// The "Peripheral" tab: I/O and relay lines and the user command lines.
class Ui_Peripheral : public QWidget
{
    Q_OBJECT
public:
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
