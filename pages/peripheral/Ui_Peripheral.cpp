#include "pages/peripheral/Ui_Peripheral.h"

// The I/O, relay and command-line widgets come with the page's form.

Ui_Peripheral::Ui_Peripheral() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Peripheral"));
}

void Ui_Peripheral::applyLanguageTexts(bool, bool) {}

void Ui_Peripheral::readAllIoStates() {}
void Ui_Peripheral::updateIoInStates(quint8) {}
void Ui_Peripheral::updateIoOutStates(quint8) {}
void Ui_Peripheral::updateRelayStates(quint8) {}
void Ui_Peripheral::SLT_IO_IN_Read() {}
void Ui_Peripheral::SLT_IO_OUT_Read() {}
void Ui_Peripheral::SLT_IO_OUT_Write() {}
void Ui_Peripheral::SLT_Relay_Read() {}
void Ui_Peripheral::SLT_Relay_Write() {}
