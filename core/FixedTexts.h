#pragma once

#include <QString>
#include <QStringList>

// Texts that never change with the language and never reach a file. Where a
// page maps the position of an entry to a device or setting value, the order
// of a list is that mapping.

// Connect page: serial and network choices. The baud rates also serve each
// command line of the peripheral page.
extern const QStringList ScomboBox_BaudRate;
extern const QStringList ScomboBox_DataBit;
extern const QStringList ScomboBox_Parity;
extern const QStringList ScomboBox_StopBit;
extern const QStringList ScomboBox_FlowControl;
extern const QStringList ScomboBox_NetworkMode;

// System page: the network module's serial port and work mode.
extern const QStringList ScomboBox_NM_BaudRate;
extern const QStringList ScomboBox_NM_DataBit;
extern const QStringList ScomboBox_NM_StopBit;
extern const QStringList ScomboBox_NM_WorkMode;
extern const QStringList ScomboBox_NM_ServerConnectCount;
extern const QStringList ScomboBox_NM_ModbusTCP;

// OSD label font size, audio-processor input sensitivity (the first two begin
// with a blank), signal type by type code 0..9.
extern const QStringList ScomboBox_FontSize;
extern const QStringList ScomboBox_Sensitivity;
extern const QStringList ScomboBox_SignalType;

// TV wall cell menu "Screen Angle" items; output rotation in the More dialog
// for board kinds 0 and 2, and for board kinds 1, 4 and 9.
extern const QStringList SMenu_ScreenAngleList;
extern const QStringList ScomboBox_RotateAngle;
extern const QStringList ScomboBox_RotateMirror;

// EDID modes for inputs of board kinds 0, 1, 2 and 6, and of 4, 5 and 7.
extern const QStringList ScomboBox_EdidMode4K;
extern const QStringList ScomboBox_EdidMode1080P;

// Output formats: entry i is format index i of an output of the board kinds
// (and output types) that use the list.
extern const QStringList ScomboBox_OutputFormat4K60;       // kinds 0, 1, 2, 4, 9
extern const QStringList ScomboBox_OutputFormat4K30;       // kinds 12, 13
extern const QStringList ScomboBox_OutputFormat4K30Fixed;  // kind 14
extern const QStringList ScomboBox_OutputFormat1080P;      // kinds 3, 5
extern const QStringList ScomboBox_OutputFormat1080PFixed; // kind 10
extern const QStringList ScomboBox_OutputFormat1080I;      // kind 7, output type 0 or 4
extern const QStringList ScomboBox_OutputFormatPC;         // kind 11; kinds 7, 8 with output type 3
extern const QStringList ScomboBox_OutputFormatHD;         // kinds 7, 8 with output type 2
extern const QStringList ScomboBox_OutputFormatHD30;       // kind 6
extern const QStringList ScomboBox_OutputFormatSD;         // kinds 7, 8 with output type 1

// The format list of an output, or nullptr when no list serves the board
// kind and output type (kind 8 with type 0 or 4, kinds above 14, ...).
const QStringList *outputFormatList(int boardKind, int outputType);

// The name of output format `index` for the board kind and output type, or an
// empty text when the index is past the list's end or 255 (no signal).
QString outputFormatName(int boardKind, int outputType, int index);

// The debug console's fixed texts.
extern const QString SDebug_AppName;       // "Debug"
extern const QString SDebug_Recv;          // "Recv:"
extern const QString SDebug_Send;          // "Send:"
extern const QString SDebug_Clear;         // "Clear"
extern const QString SDebug_SendButton;    // "Send"
extern const QString SDebug_HexFormat;     // "HEX FORMAT"
extern const QString SDebug_AsciiFormat;   // "ASCII FORMAT"

// The Connect page's status line for a flooding device, after the
// translated "Data Overflow!" and the count: "received frames dropped".
extern const QString SStatus_FramesDropped;

// Style of the EDID dialog's hexadecimal views.
extern const QString edidFontStyle;
