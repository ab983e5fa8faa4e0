#pragma once
// The simulated switcher's state: everything its answers report and its
// writes change. Plain values; SimSwitcher guards it with a mutex.

#include <QByteArray>
#include <QMap>
#include <QVector>
#include <QtGlobal>

namespace sim {

struct SimInputPort {
    quint8 boardKind = 1;
    quint8 inputType = 0;
    quint8 inputFormat = 0;
    quint8 audioSelect = 0;
    quint8 edidMode = 0;
    quint16 width = 1920, height = 1080;
    quint8 progressive = 1;  // 0 on the wire means interlaced
    quint8 rate = 60;
    quint16 width2 = 0, height2 = 0;
    quint8 progressive2 = 1;
    quint8 rate2 = 0;
    bool bind = false;
    QByteArray edid = QByteArray(256, '\0');  // written in 16-byte chunks by 0xB8
};

struct SimOutputPort {
    quint8 boardKind = 2;
    quint8 flags = 0;        // bit 1: the output belongs to a multiview card in multiview mode
    quint8 outputType = 0;   // 1, 4 or 9 on a multiview board
    quint16 width = 1920, height = 1080;
    quint8 progressive = 1;
    quint8 rate = 60;
    quint8 formatIndex = 0;
    quint8 mute = 0, freeze = 0, black = 0;
    quint8 mode = 0;         // 0 normal, 1 multiview (0xA1)
    quint8 rotation = 0;
    quint16 userWidth = 1920, userHeight = 1080;
    quint8 testPatternOn = 0, testPattern = 0;
    QByteArray edid;         // read by 0xB8; 256 bytes, a valid-looking block by default
    // Per-output wall settings of 0x8F..0x92.
    quint8 spliceRows = 1, spliceColumns = 1, spliceRowPos = 0, spliceColumnPos = 0;
    quint8 bezelLeft = 0, bezelRight = 0, bezelTop = 0, bezelBottom = 0;
    quint8 screenAngle = 0, syncLock = 0;
};

// One 8-byte entry of the wall layout (0x93), in wire order.
struct SimWallEntry {
    quint8 flags = 0, topLeftCell = 0, output = 0;
    quint8 bezelLeft = 0, bezelRight = 0, bezelTop = 0, bezelBottom = 0;
    quint8 input = 0;
};

struct SimMultiviewWindow {
    quint8 id = 0, status = 1, layer = 0;
    quint16 x = 0, y = 0, width = 960, height = 540;
    quint8 cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
};

struct SimMultiviewCard {
    quint16 width = 1920, height = 1080;
    quint8 windowCount = 4;
    quint8 audioSource = 0;
    SimMultiviewWindow windows[4];
};

struct SimOsdPort {
    QByteArray text;                           // at most 800 bytes
    QByteArray attributes = QByteArray(13, '\0');  // the 13-byte block of 0x89 item 0xFF
};

// The attached audio processor (7 inputs, 6 outputs).
struct SimAudioCard {
    quint8 matrix[42] = {};          // input i to output j at i + 7 * j
    qint16 inputVolume[7] = {};      // dB x 100
    quint16 inputMute[7] = {}, inputSensitivity[7] = {}, inputPhantom[7] = {};
    qint16 outputVolume[6] = {};
    quint16 outputMute[6] = {};
};

struct SimDeviceModel {
    // Identification reply.
    int inputs = 16, outputs = 16;
    int maxInputs = 16, maxOutputs = 16;
    int sceneCount = 30;
    quint8 capabilities[4] = {0, 0, 0, 0};  // byte 0 == 0: the device has OSD
    struct ExpandCard { quint8 inputNumber = 0, feedOutput = 0; };
    QVector<ExpandCard> expandCards;          // listed in the first card group
    QVector<quint8> audioCardIn7Feed;         // one entry per audio card: output feeding IN7
    int thirdGroupCount = 0, fourthGroupCount = 0;  // extra card groups (entries of zeros)
    quint8 identifyByte0 = 0;                 // payload byte 0 of the answer (0 accepted)
    int identifyLengthOverride = -1;          // >= 0: cut/pad the answer payload to this LEN

    QVector<quint8> routes;                   // input routed to each output
    QVector<QVector<quint8>> scenes;          // saved route tables
    bool recallAnnouncesRoutes = true;        // false: a recall switches silently
    QVector<SimInputPort> inputPorts;         // at least 160 entries (commands may address any port)
    QVector<SimOutputPort> outputPorts;

    // Wall.
    quint8 wallRows = 1, wallColumns = 1;
    QVector<SimWallEntry> wallCells;
    // Multiview cards by their first output port.
    QMap<int, SimMultiviewCard> multiview;
    // OSD: index = port, for each side.
    QVector<SimOsdPort> osdOutputs, osdInputs;
    int osdResets = 0, osdSyncs = 0;

    // Switch items of 0x49 and further settings.
    quint8 allBind = 0, report = 0, ir = 0, nPlus1 = 0;
    quint8 nPlus1BackupInput = 0;
    quint8 noSignalModeInputs = 0, noSignalModeOutputs = 0;
    quint16 previewSource = 0;

    // Administration.
    QByteArray serialNumber = "SIM-0001";
    QByteArray deviceName = "Simulated switcher";
    QByteArray frontLine1 = "MATRIX", frontLine2 = "READY";
    QByteArray configBlock;                    // answered to a 0x35 read in 240-byte packets
    QByteArray configImport;                   // assembled from 0x35 write packets
    int configImportTotal = 0, configImportNext = 0;
    bool configImportComplete = false;
    QMap<quint16, QByteArray> firmware;        // key: selector bytes (hi, lo); 7 BCD bytes
    QByteArray defaultFirmware = QByteArray::fromHex("20240115103000");
    int factoryResets = 0, boardAddressAdjusts = 0;
    // The wall a factory reset (0xAA) leaves; see factoryReset().
    quint8 factoryWallRows = 1, factoryWallColumns = 1;
    QVector<SimWallEntry> factoryWallCells = {SimWallEntry{}};

    // Built-in network module reached through the switcher (0x9A, 0x9B).
    QByteArray nmVersion = "V1.0.3", nmMac = "001A2B3C4D5E", nmName = "NetModule";
    QByteArray nmMode = "STATIC", nmIp = "192.168.1.20", nmMask = "255.255.255.0", nmGateway = "192.168.1.1";

    // Peripheral port.
    quint8 ioInputs = 0x05, ioOutputs = 0, relays = 0;
    struct SerialLine { quint8 port = 0, destination = 0; QByteArray data; };
    QVector<SerialLine> serialLines;

    SimAudioCard audio;
    QVector<SimAudioCard> audioPresets = QVector<SimAudioCard>(16);

    // A model of `inputs` x `outputs` with identity routing, a 1x1 wall,
    // no cards, 30 scenes.
    static SimDeviceModel make(int inputs, int outputs);
    bool hasAudio() const { return !audioCardIn7Feed.isEmpty(); }
    bool hasExpand() const { return !expandCards.isEmpty(); }
    // Marks outputs first..first+3 as a multiview card in multiview mode
    // (board kind 1, type 1, flags bit 1) and gives it a card record.
    void addMultiviewCard(int firstOutput);
    // Board kinds of ports 0, 1, ... of each side, as a device with cards of
    // several kinds reports them; ports past a list keep their kind.
    void setBoardKinds(const QVector<quint8> &inputKinds, const QVector<quint8> &outputKinds);
    // What a factory reset (0xAA) does to the settings: output o carries
    // input o mod inputs; every output takes the format, switches and wall
    // values of a new port (1920x1080p60, not muted, frozen or black); no
    // input is bound and every EDID mode is 0; the device's switches are off;
    // the wall is the factory wall above. What the hardware is stays: board
    // kinds, port types, the multiview mode and flags, the signals measured on
    // the inputs, EDID contents, names, scenes, OSD and the audio card.
    void factoryReset();
};

}  // namespace sim
