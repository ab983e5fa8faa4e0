/*
 * Keeps the fixed choice lists and display texts, and picks the output format list for a board.
 * outputFormatList chooses a list from the board kind and, for two kinds, the output type;
 * outputFormatName then reads one entry by its position. The order of the format lists therefore
 * carries meaning: moving or inserting an entry changes the name an index gives. The lists are
 * filled at program start, so code in other source files that runs before main cannot count on
 * them.
 */
#include "core/FixedTexts.h"

const QStringList ScomboBox_BaudRate = {"9600", "19200", "38400", "57600", "115200"};
const QStringList ScomboBox_DataBit = {"5", "6", "7", "8"};
const QStringList ScomboBox_Parity = {"None", "Even", "Odd", "Space", "Mark"};
const QStringList ScomboBox_StopBit = {"1", "1.5", "2"};
const QStringList ScomboBox_FlowControl = {"None", "Hardware", "Software"};
const QStringList ScomboBox_NetworkMode = {"TCP-Client", "TCP-Server", "UDP"};

// Has 14400 in second place, so positions do not carry over from ScomboBox_BaudRate: "38400" is at
// 3 here and at 2 there.
const QStringList ScomboBox_NM_BaudRate = {"9600", "14400", "19200", "38400", "57600", "115200"};
const QStringList ScomboBox_NM_DataBit = {"5", "6", "7", "8"};
// Without "1.5", "2" is at position 1 here but at 2 in ScomboBox_StopBit.
const QStringList ScomboBox_NM_StopBit = {"1", "2"};
const QStringList ScomboBox_NM_WorkMode = {"UDP", "TCP Client", "UDP Server", "TCP Server",
                                           "HTTPD Client", "Web to Serial", "TCP Auto"};
const QStringList ScomboBox_NM_ServerConnectCount = {"1", "2", "3", "4", "5", "6", "7", "8"};
const QStringList ScomboBox_NM_ModbusTCP = {"None", "Modbus TCP"};

const QStringList ScomboBox_FontSize = {"32x32", "64x64", "128x128", "256x256"};
// The leading space in the first two entries makes all of them four characters wide; a comparison
// by text must include it.
const QStringList ScomboBox_Sensitivity = {" 0dB", " 6dB", "12dB", "18dB", "24dB",
                                           "30dB", "36dB", "42dB", "48dB"};
const QStringList ScomboBox_SignalType = {"Fiber", "SDI", "HDBST", "DVI", "CVBS",
                                          "YPbPr", "VGA", "HDMI", "HDMI-1.4", "HDMI-2.2"};

// The three lists below look alike but differ by position: the third entry is "270" here, "180"
// for RotateAngle and "H-Mirror" for RotateMirror.
const QStringList SMenu_ScreenAngleList = {"0", "90", "270"};
const QStringList ScomboBox_RotateAngle = {"0", "90", "180"};
const QStringList ScomboBox_RotateMirror = {"0", "180", "H-Mirror", "V-Mirror"};

const QStringList ScomboBox_EdidMode4K = {"4K60", "4K30", "1080P", "1920x1200", "1680x1050",
                                          "1600x1200", "1440x900", "1360x768", "1280x1024",
                                          "1024x768", "720P", "USER"};
// The 4K list without its first two entries, so a mode sits two places lower: "1024x768" is at 7
// here and at 9 there.
const QStringList ScomboBox_EdidMode1080P = {"1080P", "1920x1200", "1680x1050", "1600x1200",
                                             "1440x900", "1360x768", "1280x1024", "1024x768",
                                             "720P", "USER"};

const QStringList ScomboBox_OutputFormat4K60 = {
    "4096x2160p60", "4096x2160p50", "3840x2160p60", "3840x2160p50", "3840x2160p30",
    "3840x2160p25", "3440x1440p60", "2560x1600p60", "2560x1440p60", "1920x1200p60",
    "1920x1080p60", "1920x1080p50", "1920x1080p30", "1680x1050p60", "1600x1200p60",
    "1360x768p60",  "1280x1024p60", "1280x768p60",  "1280x720p60",  "1280x720p50",
    "1024x768p60",  "USER",         "AUTO"};
const QStringList ScomboBox_OutputFormat4K30 = {
    "3840x2160p30", "3840x2160p25", "1920x1200p60", "1920x1080p60", "1920x1080p50",
    "1920x1080p30", "1680x1050p60", "1600x1200p60", "1360x768p60",  "1280x1024p60",
    "1280x768p60",  "1280x720p60",  "1280x720p50",  "1024x768p60",  "USER",
    "AUTO"};
// The first 14 entries of ScomboBox_OutputFormat4K30, in the same order. Index 14 is "USER" there
// and past the end here.
const QStringList ScomboBox_OutputFormat4K30Fixed = {
    "3840x2160p30", "3840x2160p25", "1920x1200p60", "1920x1080p60", "1920x1080p50",
    "1920x1080p30", "1680x1050p60", "1600x1200p60", "1360x768p60",  "1280x1024p60",
    "1280x768p60",  "1280x720p60",  "1280x720p50",  "1024x768p60"};
const QStringList ScomboBox_OutputFormat1080P = {
    "1920x1200p60", "1920x1080p60", "1920x1080p50", "1920x1080p30", "1680x1050p60",
    "1600x1200p60", "1360x768p60",  "1280x1024p60", "1280x768p60",  "1280x720p60",
    "1280x720p50",  "1024x768p60",  "USER",         "AUTO"};
// ScomboBox_OutputFormat1080P without "USER" and "AUTO"; the positions before them agree and must
// be kept in step.
const QStringList ScomboBox_OutputFormat1080PFixed = {
    "1920x1200p60", "1920x1080p60", "1920x1080p50", "1920x1080p30", "1680x1050p60",
    "1600x1200p60", "1360x768p60",  "1280x1024p60", "1280x768p60",  "1280x720p60",
    "1280x720p50",  "1024x768p60"};
// The interlaced formats stand at 2 and 4 and push the later ones back: "1920x1080p50" is at 3
// here, at 2 in ScomboBox_OutputFormat1080P.
const QStringList ScomboBox_OutputFormat1080I = {
    "1920x1200p60", "1920x1080p60", "1920x1080i60", "1920x1080p50", "1920x1080i50",
    "1920x1080p30", "1680x1050p60", "1600x1200p60", "1360x768p60",  "1280x1024p60",
    "1280x768p60",  "1280x720p60",  "1280x720p50",  "1024x768p60"};
const QStringList ScomboBox_OutputFormatPC = {
    "1920x1200p60", "1920x1080p60", "1680x1050p60", "1600x1200p60", "1360x768p60",
    "1280x1024p60", "1280x768p60",  "1280x720p60",  "1024x768p60"};
const QStringList ScomboBox_OutputFormatHD = {"1920x1080p60", "1920x1080i60", "1920x1080p50",
                                              "1920x1080i50", "1280x720p60",  "1280x720p50"};
// "1920x1080p30" at position 4 is the one addition to ScomboBox_OutputFormatHD; "1280x720p60"
// moves from 4 to 5.
const QStringList ScomboBox_OutputFormatHD30 = {"1920x1080p60", "1920x1080i60", "1920x1080p50",
                                                "1920x1080i50", "1920x1080p30", "1280x720p60",
                                                "1280x720p50"};
const QStringList ScomboBox_OutputFormatSD = {"PAL", "NTSC"};

// The pointer leads to one of the constant lists above, so the caller must not delete it. nullptr
// means that the combination has no list and has to be checked for. outputType counts only for
// board kinds 7 and 8.
const QStringList *outputFormatList(int boardKind, int outputType)
{
    switch (boardKind) {
    case 0: case 1: case 2: case 4: case 9:
        return &ScomboBox_OutputFormat4K60;
    case 12: case 13:
        return &ScomboBox_OutputFormat4K30;
    case 14:
        return &ScomboBox_OutputFormat4K30Fixed;
    case 3: case 5:
        return &ScomboBox_OutputFormat1080P;
    case 10:
        return &ScomboBox_OutputFormat1080PFixed;
    case 11:
        return &ScomboBox_OutputFormatPC;
    case 6:
        return &ScomboBox_OutputFormatHD30;
    case 7: case 8:
        switch (outputType) {
        case 0: case 4:
            // The only difference between kinds 7 and 8: for output types 0 and 4, kind 8 has no
            // list.
            return boardKind == 7 ? &ScomboBox_OutputFormat1080I : nullptr;
        case 1:
            return &ScomboBox_OutputFormatSD;
        case 2:
            return &ScomboBox_OutputFormatHD;
        case 3:
            return &ScomboBox_OutputFormatPC;
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

QString outputFormatName(int boardKind, int outputType, int index)
{
    const QStringList *list = outputFormatList(boardKind, outputType);
    // Refuses a missing list and a position outside it with an empty text. The longest list has 23
    // entries, so 255 would fail the size test too; its own test keeps it refused however long a
    // list grows. Example: index 4 gives "1920x1080p30" for kind 6, but "1280x720p60" for kind 8
    // with output type 2.
    if (!list || index < 0 || index == 255 || index >= list->size())
        return QString();
    return list->at(index);
}

const QString SDebug_AppName = QStringLiteral("Debug");
const QString SDebug_Recv = QStringLiteral("Recv:");
// Differs from SDebug_SendButton by the colon, so the two cannot stand in for each other.
const QString SDebug_Send = QStringLiteral("Send:");
const QString SDebug_Clear = QStringLiteral("Clear");
const QString SDebug_SendButton = QStringLiteral("Send");
const QString SDebug_HexFormat = QStringLiteral("HEX FORMAT");
const QString SDebug_AsciiFormat = QStringLiteral("ASCII FORMAT");

const QString SStatus_FramesDropped = QStringLiteral("received frames dropped");

// The font name contains a space and is therefore quoted inside the style text. The closing
// semicolon lets further declarations be appended directly.
const QString edidFontStyle = QStringLiteral(
    "font-family: \"Courier New\";font-size: 14px;font-style: normal;font-weight: bold;");
