#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "link/protocol/NetworkModule.h"

// The pure parts of the System tab and its administrator dialog: what the
// network-module form shows of a parameter block, the block parts a write
// sends, the firmware-version port list, the text fields the switcher keeps,
// and the address "Open Website" opens. No widgets here; the page fills and
// reads its fields through these.

// What the two module groups show of one parameter block. A combo index of
// -1 leaves that combo on its current entry (the byte holds no listed value).
struct ModuleFormView
{
    int ipTypeIndex = 0; // 0 dynamic, 1 static
    QString upnpPort, httpPort;
    QString staticIp, gateway, subnetMask;
    QString deviceName;
    int userNameLength = 0; // the login fields are shown masked: only their length
    int passwordLength = 0;
    QString deviceId, deviceIdType;
    QString mac;
    QString baudRate; // the decimal value; the combo selects it when listed
    int dataBitsIndex = -1, parityIndex = -1, stopBitsIndex = -1, flowControlIndex = -1;
    QString localPort, remotePort, remoteIp;
    int modbusIndex = 0;
    bool syncBaudRate = false;
    int workModeIndex = -1;
    QString packLen, packTime;
    int connectCountIndex = -1;
    QString tcpServerStyle;
};
ModuleFormView moduleFormView(const NetworkModuleConfig &block);

// The entries of the module's fixed combos.
QStringList moduleBaudRates();  // "9600" .. "115200"
QStringList moduleDataBits();   // "5" .. "8"
QStringList moduleStopBits();   // "1", "2"
QStringList moduleWorkModes();  // "UDP" .. "TCP Auto"
QStringList moduleModbusModes(); // "None", "Modbus TCP"
QStringList moduleConnectCounts(); // "1" .. "8"

// The field a write stopped at (its label is shown after the format message).
enum class ModuleField { None, DeviceName, Mac, StaticIp, SubnetMask, Gateway, BaudRate, LocalPort, PackTime, PackLen };

struct ModuleBasicInput
{
    QString deviceName;
    QString mac;
    bool isStatic = false;
    QString staticIp, subnetMask, gateway;
};
// Bytes 0..66 of the block to write: the current block with the edited
// fields put in. A dynamic address keeps bytes 9..20 exactly as read.
ModuleField buildModuleBasicBytes(const NetworkModuleConfig &current, const ModuleBasicInput &in, QByteArray &out);

struct ModulePortInput
{
    QString baudRate;
    QString localPort;
    int connectCountIndex = 0; // 0..7
    QString packTime;
    QString packLen;
    QString mac; // must parse, is not written
};
// Bytes 67..129 of the block to write.
ModuleField buildModulePortBytes(const NetworkModuleConfig &current, const ModulePortInput &in, QByteArray &out);

// The longest beginning of text that the device text codec encodes into at
// most maxBytes bytes, encoded, cut between characters (never inside a
// double-byte character). False when the text cannot be encoded at all.
bool encodeDeviceTextCut(const QString &text, int maxBytes, QByteArray &out);
// A fixed text field of the switcher (serial number, device name): the text
// cut as above and padded with zero bytes to exactly `bytes`. False when the
// text cannot be encoded.
bool deviceTextField(const QString &text, int bytes, QByteArray &out);
// A front-panel line: the first `bytes` Latin-1 bytes, zero-padded.
QByteArray latin1Field(const QString &text, int bytes);

// "http://a.b.c.d/" of a dotted IPv4 text, or an empty URL when the text is
// not one (nothing else from a device's answer reaches the browser).
QUrl moduleWebAddress(const QString &ipText);

// Firmware versions: board kinds in combo order.
enum FirmwareKind { FirmwareMain = 0, FirmwareKeyBoard, FirmwareInput, FirmwareOutput, FirmwareControl };
bool firmwareKindHasPorts(int kind);
// Port entries "1".."N" of the Input or Output board; for Output with an
// audio card one more entry: the 1-based number of the port feeding it,
// followed by the card's label in brackets ("15 (Audio card)"), so that it
// is not taken for a second entry of that output.
QStringList firmwarePortEntries(int kind, quint32 inputs, quint32 outputs, bool audioCard, quint32 audioPort,
                                const QString &audioCardLabel);
// The port the entry at index queries.
quint32 firmwarePortOf(int kind, int index, quint32 outputs, bool audioCard, quint32 audioPort);

// A configuration file cut into the packets the switcher takes: count and
// the size of the last one.
struct ConfigPackets
{
    quint32 count = 0;
    quint32 lastBytes = 0;
};
ConfigPackets configPacketsFor(quint32 size);
