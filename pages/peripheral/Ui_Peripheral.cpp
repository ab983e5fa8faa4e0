#include "pages/peripheral/Ui_Peripheral.h"

#include "link/protocol/SwitcherCommands.h"

namespace {

// Function codes of the peripheral port command for the three line groups.
enum PeripheralFunction : quint8 { IoIn = 1, IoOut = 2, Relay = 3 };

// A read is a port-0 command with the read flag and one empty data byte.
void queuePeripheralRead(quint8 function)
{
    const quint8 none = 0;
    cmdPeripheralPort(0, 0x80, function, &none, 1, 0);
}

} // namespace

// The I/O, relay and command-line widgets come with the page's form.

Ui_Peripheral::Ui_Peripheral() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Peripheral"));
}

void Ui_Peripheral::applyLanguageTexts(bool, bool) {}

// After identification: IO inputs, IO outputs, then relays. The queue drops
// the reads by itself when no link is up.
void Ui_Peripheral::readAllIoStates()
{
    SLT_IO_IN_Read();
    SLT_IO_OUT_Read();
    SLT_Relay_Read();
}

void Ui_Peripheral::updateIoInStates(quint8) {}
void Ui_Peripheral::updateIoOutStates(quint8) {}
void Ui_Peripheral::updateRelayStates(quint8) {}
void Ui_Peripheral::SLT_IO_IN_Read()
{
    queuePeripheralRead(IoIn);
    emit SGL_UpdateEmit();
}
void Ui_Peripheral::SLT_IO_OUT_Read()
{
    queuePeripheralRead(IoOut);
    emit SGL_UpdateEmit();
}
void Ui_Peripheral::SLT_IO_OUT_Write() {}
void Ui_Peripheral::SLT_Relay_Read()
{
    queuePeripheralRead(Relay);
    emit SGL_UpdateEmit();
}
void Ui_Peripheral::SLT_Relay_Write() {}

// ---- replies of the switcher ----------------------------------------------------

void Ui_Peripheral::peripheralReadAllIoStates() { readAllIoStates(); }

void Ui_Peripheral::peripheralUpdate(quint8 group, quint8 mask)
{
    switch (group) {
    case 1: updateIoInStates(mask); break;
    case 2: updateIoOutStates(mask); break;
    case 3: updateRelayStates(mask); break;
    default: break;
    }
}
