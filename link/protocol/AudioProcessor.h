#pragma once

#include "link/protocol/CommandDescriptor.h"
#include "link/state/DeviceState.h"

#include <QByteArray>
#include <QString>


// The card record and its reset operations are those of the device state
// (deviceState.audioCard, resetAudioStates, resetAudioMatrix).
constexpr int kAudioInputCount = int(DeviceLimits::kAudioInputs);
constexpr int kAudioOutputCount = int(DeviceLimits::kAudioOutputs);
constexpr int kAudioMatrixSize = int(DeviceLimits::kAudioCrosspoints);

// Audio-processor frames: B3, class, 00, operation, then the fields of the
// class. Numbers are little-endian. There is no length byte, checksum or end
// marker: the length follows from the class, the operation and, for read
// answers, the group and channel range.
namespace AudioFrame {
constexpr quint8 kStart = 0xB3;
constexpr quint8 kClassLoadPreset = 0x13;
constexpr quint8 kClassSavePreset = 0x15;
constexpr quint8 kClassWrite = 0x21;
constexpr quint8 kClassRead = 0x22;
constexpr quint8 kOpWrite = 0x00;    // write and preset requests
constexpr quint8 kOpRead = 0x01;     // read requests
constexpr quint8 kOpAck = 0xE0;      // acknowledgement of a write or preset
constexpr quint8 kOpAnswer = 0xE1;   // answer to a read
constexpr quint16 kRegInputs = 0x012B;
constexpr quint16 kRegOutputs = 0x0127;
constexpr quint16 kRegMatrix = 0x00A6;
constexpr quint8 kGroupOutputs = 1;
constexpr quint8 kGroupInputs = 2;
constexpr quint8 kGroupMatrix = 3;
// Parameters, numbered alike in writes and reads.
constexpr quint16 kParamVolume = 1;
constexpr quint16 kParamMute = 2;
constexpr quint16 kParamSensitivity = 3;
constexpr quint16 kParamPhantom = 4;
constexpr quint16 kParamCrosspoint = 1;
constexpr int kWriteFrameBytes = 12;
constexpr int kPresetFrameBytes = 6;
constexpr int kReadHeaderBytes = 8;
constexpr int kMatrixRowBytes = 8; // mask byte of the inputs feeding the row, then 7 unused bytes
constexpr int kPresetCount = 16;
constexpr quint32 kMaxSensitivityLevel = 8;
constexpr float kMinVolumeDb = -72.0f;
constexpr float kMaxVolumeDb = 12.0f;
} // namespace AudioFrame

// One read command as data: what it asks for and how the transport treats it.
struct AudioReadRow
{
    const char *name;
    quint8 group;
    quint8 first;
    quint8 last;
    quint8 parameter;
    quint8 waitReply;
    quint32 replyTimeoutMs;
    quint32 gapMs;
};

// The matrix read is the one audio command that does not wait: its answer is
// decoded whenever it arrives and the next command follows 500 ms later.
constexpr AudioReadRow kAudioReadMatrix = {"matrix", 3, 0, 5, 1, 0, 0, 500};
constexpr AudioReadRow kAudioReadInputVolumes = {"input volumes", 2, 0, 6, 1, 1, 2000, 0};
constexpr AudioReadRow kAudioReadInputMutes = {"input mutes", 2, 0, 6, 2, 1, 2000, 0};
constexpr AudioReadRow kAudioReadInputSensitivities = {"input sensitivities", 2, 0, 6, 3, 1, 2000, 0};
constexpr AudioReadRow kAudioReadInputPhantoms = {"input phantoms", 2, 0, 6, 4, 1, 2000, 0};
constexpr AudioReadRow kAudioReadOutputVolumes = {"output volumes", 1, 0, 5, 1, 1, 2000, 0};
constexpr AudioReadRow kAudioReadOutputMutes = {"output mutes", 1, 0, 5, 2, 1, 2000, 0};

// One write command as data. Every write waits for its acknowledgement and
// reports a missing one.
struct AudioWriteRow
{
    const char *name;
    quint16 reg;
    quint16 parameter;
    quint32 channelCount; // channels accepted: 0 .. channelCount-1
    quint32 valueLimit;   // largest value accepted (volumes are checked in dB instead)
    quint32 replyTimeoutMs;
};

constexpr AudioWriteRow kAudioInputVolume = {"input volume", 0x012B, 1, 7, 0xFFFF, 2000};
constexpr AudioWriteRow kAudioInputMute = {"input mute", 0x012B, 2, 7, 1, 2000};
constexpr AudioWriteRow kAudioInputSensitivity = {"input sensitivity", 0x012B, 3, 7, 8, 2000};
constexpr AudioWriteRow kAudioInputPhantom = {"input phantom", 0x012B, 4, 7, 1, 2000};
constexpr AudioWriteRow kAudioOutputVolume = {"output volume", 0x0127, 1, 6, 0xFFFF, 2000};
constexpr AudioWriteRow kAudioOutputMute = {"output mute", 0x0127, 2, 6, 1, 2000};
constexpr quint32 kAudioMatrixPointTimeoutMs = 1000;
constexpr quint32 kAudioPresetTimeoutMs = 2000;

// Volume on the wire: dB x 100 as a signed 16-bit number. Returns false for a
// value outside -72..+12 dB (NaN and infinities included) and leaves wire
// unchanged. A negative volume that is not a whole hundredth is rounded down,
// a positive one toward zero: the device was always sent values that way.
bool encodeAudioVolume(float db, quint16 &wire);
float decodeAudioVolume(quint16 wire);

// Command builders. Each checks its arguments and builds the frame with its
// descriptor; the result is empty when an argument is out of range. Integer
// arguments are unsigned, so a negative number counts as too large. The
// frames travel on the switcher link (link/transport/AudioSend.h).
SwitcherBuilt buildAudioReadMatrix();
SwitcherBuilt buildAudioReadInputVolumes();
SwitcherBuilt buildAudioReadInputMutes();
SwitcherBuilt buildAudioReadInputSensitivities();
SwitcherBuilt buildAudioReadInputPhantoms();
SwitcherBuilt buildAudioReadOutputVolumes();
SwitcherBuilt buildAudioReadOutputMutes();
SwitcherBuilt buildAudioSetInputVolume(quint32 input, float db);
SwitcherBuilt buildAudioSetInputMute(quint32 input, quint8 on);
SwitcherBuilt buildAudioSetInputSensitivity(quint32 input, quint32 level);
SwitcherBuilt buildAudioSetInputPhantom(quint32 input, quint8 on);
SwitcherBuilt buildAudioSetOutputVolume(quint32 output, float db);
SwitcherBuilt buildAudioSetOutputMute(quint32 output, quint8 on);
// The crosspoint value byte is passed unchecked: the page sends 1 or 0.
SwitcherBuilt buildAudioSetMatrixPoint(quint32 input, quint32 output, quint8 value);
SwitcherBuilt buildAudioLoadPreset(quint32 preset);
SwitcherBuilt buildAudioSavePreset(quint32 preset);

// The name an audio-processor frame is shown with (debug console): a request
// by the builder that makes it ("cmdAudioSetInputMute", "cmdAudioReadMatrix"),
// an acknowledgement or answer by what it reports ("AudioInputMute",
// "AudioMatrix"). nullptr for a frame that does not start with B3 or that no
// builder makes and no answer is known for.
const char *audioFrameName(const QByteArray &frame);

// Length of the audio-processor answer that starts at p, for a framer:
// > 0 the whole frame length, 0 more bytes are needed to tell, -1 not a valid
// answer start. Only the classes 13, 15, 21 and 22, operation E0 or E1 and,
// for E1, groups 1 to 3 are answers.
int audioAnswerLength(const quint8 *p, int available);

// What decoding one frame asks of the audio page and the sync log.
enum class AudioRefresh : quint8 {
    None,
    InputVolume,      // a = input
    InputMute,        // a = input
    InputSensitivity, // a = input
    InputPhantom,     // a = input
    OutputVolume,     // a = output
    OutputMute,       // a = output
    MatrixPoint,      // a = input, b = output
    AllInputs,
    AllOutputs,
    MatrixButtons,
    ReadAllAudio,     // a preset was loaded: read the whole card again
};

enum class AudioSyncLine : quint8 {
    None,
    Matrix,
    InputVolume,
    InputMute,
    InputSensitivity,
    InputPhantom,
    OutputVolume,
    OutputMute,
};

struct AudioDecodeResult
{
    AudioSyncLine line = AudioSyncLine::None; // written before the refresh
    AudioRefresh refresh = AudioRefresh::None;
    int a = -1;
    int b = -1;
};

// Decodes one whole audio-processor frame (byte 0 is B3) into card. A frame
// that is short, too long, of an unknown class, register, group or parameter,
// or addresses a channel beyond the card changes nothing and asks for nothing.
AudioDecodeResult decodeAudioProcessorFrame(const quint8 *frame, int size, AudioCard &card);

