/*
 * Builds the request frames for the audio card, finds the length of its answers in a byte stream,
 * and decodes them into an AudioCard. Each builder returns a frame together with a descriptor of
 * the answer to wait for, or an empty result when an argument is out of range. On the way back,
 * audioAnswerLength cuts a frame from the stream and decodeAudioProcessorFrame checks it, stores
 * the values and reports which part of the page to refresh. Byte 1 holds the class and byte 3 the
 * operation in every frame, and 16-bit fields go low byte first.
 */
#include "link/protocol/AudioProcessor.h"

#include "link/protocol/CommandDescriptor.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>

using namespace AudioFrame;

namespace {

// Bounded little-endian reader: a read past the end fails, it never yields a
// zero or touches bytes outside the frame.
class LeReader
{
public:
    // A null pointer is given length 0, so every read on it fails instead of dereferencing it.
    LeReader(const quint8 *p, int n) : p_(p), n_(p ? n : 0) {}
    bool u8(quint8 &v)
    {
        if (n_ - i_ < 1)
            return false;
        v = p_[i_++];
        return true;
    }
    bool u16(quint16 &v)
    {
        if (n_ - i_ < 2)
            return false;
        // The shift binds tighter than the OR: bytes 1E FB give 0xFB1E. The position moves only on
        // success.
        v = quint16(p_[i_] | p_[i_ + 1] << 8);
        i_ += 2;
        return true;
    }
    int pos() const { return i_; }

private:
    const quint8 *p_;
    int n_;
    int i_ = 0;
};

// A request with the descriptor every audio command uses: one expected prefix, the request's first expectLen bytes with
// the operation byte replaced by the answer's, and a report when it is missing.
SwitcherBuilt audioBuilt(const QByteArray &frame, int expectLen, quint8 answerOp, quint8 waitReply,
                         quint32 replyTimeoutMs, quint32 gapMs)
{
    QByteArray expected = frame.left(expectLen);
    // Only the operation byte differs between a request and the start of its answer. Writing to
    // the copy detaches it, so the request frame keeps its own operation. expectLen must therefore
    // be at least 4.
    expected[3] = char(answerOp);
    CommandDescriptor d;
    d.setPattern0(reinterpret_cast<const quint8 *>(expected.constData()), quint32(expected.size()));
    d.patternCount = 1;
    d.acceptAnyReply = 0;
    d.waitReply = waitReply;
    d.replyTimeoutMs = replyTimeoutMs;
    d.gapMs = gapMs;
    d.reportTimeout = 1;
    return {frame, d};
}

SwitcherBuilt buildRead(const AudioReadRow &row)
{
    QByteArray f;
    f.append(char(kStart)).append(char(kClassRead)).append(char(0)).append(char(kOpRead));
    f.append(char(row.group)).append(char(row.first)).append(char(row.last)).append(char(row.parameter));
    // Reads of input and output values carry two zero bytes per channel, the same space the answer
    // fills with values: channels 0 to 7 add 16 bytes. A matrix read is sent as the header alone.
    if (row.group != kGroupMatrix) {
        const int channels = std::abs(int(row.last) - int(row.first)) + 1;
        f.append(QByteArray(2 * channels, '\0'));
    }
    return audioBuilt(f, kReadHeaderBytes, kOpAnswer, row.waitReply, row.replyTimeoutMs, row.gapMs);
}

// The two channel bytes have two uses: a matrix write puts input and output there, while other
// writes put the channel in the first and 0 in the second, which decodeAck reads back as one
// 16-bit channel.
QByteArray writeFrame(quint16 reg, quint16 parameter, quint8 ch0, quint8 ch1, quint8 v0, quint8 v1)
{
    QByteArray f;
    f.append(char(kStart)).append(char(kClassWrite)).append(char(0)).append(char(kOpWrite));
    f.append(char(reg & 0xFF)).append(char(reg >> 8));
    f.append(char(parameter & 0xFF)).append(char(parameter >> 8));
    f.append(char(ch0)).append(char(ch1)).append(char(v0)).append(char(v1));
    return f;
}

SwitcherBuilt buildWrite(const AudioWriteRow &row, quint32 channel, quint16 value)
{
    // Checked before the channel is narrowed to one byte, where a larger number would silently
    // address another channel.
    if (channel >= row.channelCount)
        return {};
    const QByteArray f = writeFrame(row.reg, row.parameter, quint8(channel), 0, quint8(value & 0xFF),
                                    quint8(value >> 8));
    // The first 10 bytes run up to the channel and leave out the value, so an acknowledgement
    // matches even if the card reports a different value from the one sent.
    return audioBuilt(f, 10, kOpAck, 1, row.replyTimeoutMs, 0);
}

SwitcherBuilt buildFlag(const AudioWriteRow &row, quint32 channel, quint32 value)
{
    // The limit is tested on the full 32 bits; after narrowing, 65537 would pass as 1.
    if (channel >= row.channelCount || value > row.valueLimit)
        return {};
    return buildWrite(row, channel, quint16(value));
}

SwitcherBuilt buildVolume(const AudioWriteRow &row, quint32 channel, float db)
{
    quint16 wire = 0;
    // A volume outside the range, or NaN, yields the empty result and no frame.
    if (channel >= row.channelCount || !encodeAudioVolume(db, wire))
        return {};
    return buildWrite(row, channel, wire);
}

// The class byte alone tells loading from saving. The whole frame is expected back, preset number
// included, so the acknowledgement of another preset does not match.
SwitcherBuilt buildPreset(quint8 cls, quint32 preset)
{
    if (preset >= quint32(kPresetCount))
        return {};
    QByteArray f;
    f.append(char(kStart)).append(char(cls)).append(char(0)).append(char(kOpWrite));
    f.append(char(preset)).append(char(0));
    return audioBuilt(f, kPresetFrameBytes, kOpAck, 1, kAudioPresetTimeoutMs, 0);
}

// Any value other than 1 counts as off.
quint8 flagOf(quint16 v) { return v == 1 ? 1 : 0; }

// Stores one received value of an input parameter; false (nothing stored)
// for a parameter that inputs do not have or a sensitivity beyond level 8.
bool storeInput(AudioInputState &s, quint16 parameter, quint16 v)
{
    switch (parameter) {
    case kParamVolume: s.volumeDb = decodeAudioVolume(v); return true;
    case kParamMute: s.mute = flagOf(v); return true;
    case kParamSensitivity:
        // The level selects an entry of the page's 0..8 list; a level beyond
        // it is not taken.
        if (v > kMaxSensitivityLevel)
            return false;
        s.sensitivity = qint32(v);
        return true;
    case kParamPhantom: s.phantom = flagOf(v); return true;
    default: return false;
    }
}

// Outputs take volume and mute only; for any other parameter nothing is stored and the caller
// drops the frame.
bool storeOutput(AudioOutputState &s, quint16 parameter, quint16 v)
{
    switch (parameter) {
    case kParamVolume: s.volumeDb = decodeAudioVolume(v); return true;
    case kParamMute: s.mute = flagOf(v); return true;
    default: return false;
    }
}

// The defaults of -1 stand for a change that concerns a whole group; otherwise the first index is
// the channel or input and the second the output.
AudioDecodeResult result(AudioRefresh r, int a = -1, int b = -1, AudioSyncLine line = AudioSyncLine::None)
{
    AudioDecodeResult res;
    res.refresh = r;
    res.a = a;
    res.b = b;
    res.line = line;
    return res;
}

// Handles the acknowledgement of a single write, which repeats the register, parameter, channel
// and value. The card is updated from the value in the acknowledgement, not from the one
// requested.
AudioDecodeResult decodeAck(const quint8 *frame, int size, AudioCard &card)
{
    if (size != kWriteFrameBytes)
        return {};
    // Starts after the four bytes of start, class, zero and operation.
    LeReader r(frame + 4, size - 4);
    quint16 reg = 0, parameter = 0, channel = 0, value = 0;
    if (!r.u16(reg) || !r.u16(parameter))
        return {};
    if (reg == kRegMatrix) {
        // A crosspoint has two one-byte indexes instead of a 16-bit channel, so these bytes are
        // taken directly. The exact size test above covers them.
        const int input = frame[8], output = frame[9], v = frame[10];
        if (input >= kAudioInputCount || output >= kAudioOutputCount)
            return {};
        // The matrix is stored output by output: input 3 of output 2 is at 3 + 2 *
        // kAudioInputCount.
        card.audioMatrix[input + kAudioInputCount * output] = v == 1 ? 1 : 0;
        return result(AudioRefresh::MatrixPoint, input, output);
    }
    if (!r.u16(channel) || !r.u16(value))
        return {};
    if (reg == kRegInputs) {
        if (channel >= kAudioInputCount || !storeInput(card.audioInputs[channel], parameter, value))
            return {};
        // Indexed by parameter number, so its order must follow the parameter constants.
        // storeInput has already turned away every parameter but the four it knows.
        static constexpr AudioRefresh kByParam[] = {AudioRefresh::None, AudioRefresh::InputVolume,
                                                    AudioRefresh::InputMute, AudioRefresh::InputSensitivity,
                                                    AudioRefresh::InputPhantom};
        return result(kByParam[parameter], channel);
    }
    if (reg == kRegOutputs) {
        if (channel >= kAudioOutputCount || !storeOutput(card.audioOutputs[channel], parameter, value))
            return {};
        return result(parameter == kParamVolume ? AudioRefresh::OutputVolume : AudioRefresh::OutputMute, channel);
    }
    return {};
}

// Handles the answer to a group read, which carries the values of a range of channels. The length
// must agree exactly with the range in the header before any value is stored.
AudioDecodeResult decodeAnswer(const quint8 *frame, int size, AudioCard &card)
{
    if (size < kReadHeaderBytes)
        return {};
    const int group = frame[4], first = frame[5], last = frame[6], parameter = frame[7];
    const int channels = std::abs(last - first) + 1;
    const int rowBytes = group == kGroupMatrix ? kMatrixRowBytes : 2;
    if (group < kGroupOutputs || group > kGroupMatrix || size != kReadHeaderBytes + channels * rowBytes)
        return {};
    const quint8 *data = frame + kReadHeaderBytes;
    const int dataBytes = size - kReadHeaderBytes;

    if (group == kGroupMatrix) {
        // The loop runs up to last, so testing last is enough to keep every row within the
        // outputs.
        if (last >= kAudioOutputCount || parameter != kParamCrosspoint)
            return {};
        for (int row = first; row <= last; ++row) {
            const int off = kMatrixRowBytes * (row - first);
            if (off >= dataBytes)
                return {};
            // Only the first byte of a row is used, one bit per input with input 0 lowest: a mask
            // of 0x05 connects inputs 0 and 2 to this output and disconnects the others.
            const quint8 mask = data[off];
            for (int i = 0; i < kAudioInputCount; ++i)
                card.audioMatrix[(kAudioInputCount * row + i) % kAudioMatrixSize] = (mask >> i) & 1;
        }
        return result(AudioRefresh::MatrixButtons, -1, -1, AudioSyncLine::Matrix);
    }

    const bool inputs = group == kGroupInputs;
    const int count = inputs ? kAudioInputCount : kAudioOutputCount;
    // The same bound serves for every index below, as c never passes last.
    if (last >= count)
        return {};
    AudioSyncLine line = AudioSyncLine::None;
    if (inputs) {
        // In parameter order, like the table in decodeAck. A parameter outside 1 to 4 keeps None,
        // and then no value is stored.
        static constexpr AudioSyncLine kLines[] = {AudioSyncLine::None, AudioSyncLine::InputVolume,
                                                   AudioSyncLine::InputMute, AudioSyncLine::InputSensitivity,
                                                   AudioSyncLine::InputPhantom};
        if (parameter >= 1 && parameter <= 4)
            line = kLines[parameter];
    } else {
        if (parameter == kParamVolume)
            line = AudioSyncLine::OutputVolume;
        else if (parameter == kParamMute)
            line = AudioSyncLine::OutputMute;
    }
    // The line doubles as the sign that the parameter is known for this group, so a new parameter
    // needs a line here before its values are taken.
    if (line != AudioSyncLine::None) {
        LeReader r(data, dataBytes);
        for (int c = first; c <= last; ++c) {
            quint16 v = 0;
            if (!r.u16(v))
                break;
            // The result is not needed: a refused sensitivity leaves that channel's old value, and
            // since its two bytes are already consumed the next channel still reads its own.
            if (inputs)
                storeInput(card.audioInputs[c], quint16(parameter), v);
            else
                storeOutput(card.audioOutputs[c], quint16(parameter), v);
        }
    }
    return result(inputs ? AudioRefresh::AllInputs : AudioRefresh::AllOutputs, -1, -1, line);
}

} // namespace

// Volumes travel as hundredths of a decibel in 16-bit two's complement: 6 dB is 600, or 0x0258,
// and -12.5 dB is -1250, sent as 64286, or 0xFB1E. wire is left alone when the volume is refused.
bool encodeAudioVolume(float db, quint16 &wire)
{
    // Written so that NaN fails the test too.
    if (!(db >= kMinVolumeDb && db <= kMaxVolumeDb))
        return false;
    // Adding 65536 to a negative value gives its two's complement pattern while staying positive,
    // since converting a negative float to an unsigned integer is undefined. Any fraction of a
    // hundredth is dropped by the conversion.
    float x = db * 100.0f;
    if (x < 0.0f)
        x += 65536.0f;
    // x is now within 0 .. 65536, so the conversion is defined. 65536 is
    // reached only by tiny negative values that round up to it in single
    // precision; its low 16 bits send them as 0 dB.
    const quint32 t = quint32(x);
    wire = quint16(t & 0xFFFF);
    return true;
}

float decodeAudioVolume(quint16 wire)
{
    // Reverses the encoding: 0xFB1E is 64286, less 65536 is -1250, which gives -12.5 dB.
    const int v = wire >= 0x8000 ? int(wire) - 65536 : int(wire);
    return float(v) / 100.0f;
}

// These reads differ only in their table row, which supplies the group, channel range, parameter
// and timing.
SwitcherBuilt buildAudioReadMatrix() { return buildRead(kAudioReadMatrix); }
SwitcherBuilt buildAudioReadInputVolumes() { return buildRead(kAudioReadInputVolumes); }
SwitcherBuilt buildAudioReadInputMutes() { return buildRead(kAudioReadInputMutes); }
SwitcherBuilt buildAudioReadInputSensitivities() { return buildRead(kAudioReadInputSensitivities); }
SwitcherBuilt buildAudioReadInputPhantoms() { return buildRead(kAudioReadInputPhantoms); }
SwitcherBuilt buildAudioReadOutputVolumes() { return buildRead(kAudioReadOutputVolumes); }
SwitcherBuilt buildAudioReadOutputMutes() { return buildRead(kAudioReadOutputMutes); }

SwitcherBuilt buildAudioSetInputVolume(quint32 input, float db) { return buildVolume(kAudioInputVolume, input, db); }
SwitcherBuilt buildAudioSetInputMute(quint32 input, quint8 on) { return buildFlag(kAudioInputMute, input, on); }
// The level takes the flag path too, because the row's valueLimit supplies the upper bound for
// either kind of value.
SwitcherBuilt buildAudioSetInputSensitivity(quint32 input, quint32 level) { return buildFlag(kAudioInputSensitivity, input, level); }
SwitcherBuilt buildAudioSetInputPhantom(quint32 input, quint8 on) { return buildFlag(kAudioInputPhantom, input, on); }
SwitcherBuilt buildAudioSetOutputVolume(quint32 output, float db) { return buildVolume(kAudioOutputVolume, output, db); }
SwitcherBuilt buildAudioSetOutputMute(quint32 output, quint8 on) { return buildFlag(kAudioOutputMute, output, on); }

SwitcherBuilt buildAudioSetMatrixPoint(quint32 input, quint32 output, quint8 value)
{
    if (input >= quint32(kAudioInputCount) || output >= quint32(kAudioOutputCount))
        return {};
    // Input and output fill the two channel bytes, in the order decodeAck reads them. Both were
    // checked above, so the narrowing loses nothing.
    const QByteArray f = writeFrame(kRegMatrix, kParamCrosspoint, quint8(input), quint8(output), value, 0);
    // As in buildWrite, 10 bytes identify the crosspoint but not its value.
    return audioBuilt(f, 10, kOpAck, 1, kAudioMatrixPointTimeoutMs, 0);
}

SwitcherBuilt buildAudioLoadPreset(quint32 preset) { return buildPreset(kClassLoadPreset, preset); }
SwitcherBuilt buildAudioSavePreset(quint32 preset) { return buildPreset(kClassSavePreset, preset); }

namespace {

// What a write (register, parameter) or a read (group, parameter) is about,
// named as a request and as its acknowledgement or answer.
struct AudioFrameNames
{
    quint16 key;       // register of a write, group of a read
    quint16 parameter;
    const char *request;
    const char *answer;
};

// Kept apart from the read names because a register and a group are separate number ranges, so the
// same key could mean different things in each.
constexpr AudioFrameNames kWriteNames[] = {
    {kRegInputs, kParamVolume, "cmdAudioSetInputVolume", "AudioInputVolume"},
    {kRegInputs, kParamMute, "cmdAudioSetInputMute", "AudioInputMute"},
    {kRegInputs, kParamSensitivity, "cmdAudioSetInputSensitivity", "AudioInputSensitivity"},
    {kRegInputs, kParamPhantom, "cmdAudioSetInputPhantom", "AudioInputPhantom"},
    {kRegOutputs, kParamVolume, "cmdAudioSetOutputVolume", "AudioOutputVolume"},
    {kRegOutputs, kParamMute, "cmdAudioSetOutputMute", "AudioOutputMute"},
    {kRegMatrix, kParamCrosspoint, "cmdAudioSetMatrixPoint", "AudioMatrixPoint"},
};

constexpr AudioFrameNames kReadNames[] = {
    {kGroupInputs, kParamVolume, "cmdAudioReadInputVolumes", "AudioInputVolumes"},
    {kGroupInputs, kParamMute, "cmdAudioReadInputMutes", "AudioInputMutes"},
    {kGroupInputs, kParamSensitivity, "cmdAudioReadInputSensitivities", "AudioInputSensitivities"},
    {kGroupInputs, kParamPhantom, "cmdAudioReadInputPhantoms", "AudioInputPhantoms"},
    {kGroupOutputs, kParamVolume, "cmdAudioReadOutputVolumes", "AudioOutputVolumes"},
    {kGroupOutputs, kParamMute, "cmdAudioReadOutputMutes", "AudioOutputMutes"},
    {kGroupMatrix, kParamCrosspoint, "cmdAudioReadMatrix", "AudioMatrix"},
};

// The array size is deduced, so a new row needs no count to be changed. A pair that is not listed
// gives null.
template <size_t N>
const char *lookUpName(const AudioFrameNames (&names)[N], quint16 key, quint16 parameter, bool answer)
{
    for (const AudioFrameNames &n : names)
        if (n.key == key && n.parameter == parameter)
            return answer ? n.answer : n.request;
    return nullptr;
}

} // namespace

// Names a frame in either direction from its class, operation and, for reads and writes, its key
// and parameter. The names are string literals, so the caller must not free them. Null means the
// frame is too short or not recognised.
const char *audioFrameName(const QByteArray &frame)
{
    const auto *b = reinterpret_cast<const quint8 *>(frame.constData());
    const int size = frame.size();
    if (size < 4 || b[0] != kStart)
        return nullptr;
    const quint8 cls = b[1];
    const quint8 op = b[3];
    // Picks between the request name and the answer name; each class below still checks that the
    // operation is one that belongs to it.
    const bool answer = op == kOpAck || op == kOpAnswer;
    switch (cls) {
    case kClassLoadPreset:
        if (op == kOpWrite || op == kOpAck)
            return answer ? "AudioLoadPreset" : "cmdAudioLoadPreset";
        return nullptr;
    case kClassSavePreset:
        if (op == kOpWrite || op == kOpAck)
            return answer ? "AudioSavePreset" : "cmdAudioSavePreset";
        return nullptr;
    case kClassWrite:
        if ((op != kOpWrite && op != kOpAck) || size < kReadHeaderBytes)
            return nullptr;
        // Register and parameter are 16 bits wide in a write, low byte first, whereas a read has a
        // one-byte group and parameter at bytes 4 and 7.
        return lookUpName(kWriteNames, quint16(b[4] | b[5] << 8), quint16(b[6] | b[7] << 8), answer);
    case kClassRead:
        if ((op != kOpRead && op != kOpAnswer) || size < kReadHeaderBytes)
            return nullptr;
        return lookUpName(kReadNames, b[4], b[7], answer);
    default:
        return nullptr;
    }
}

// Finds how long the answer starting at p is from as few bytes as possible. 0 means more bytes are
// needed to tell, -1 that no answer starts here, and a positive result is the full length, which
// may exceed what is available. Each step checks the byte count before it looks further, so the
// function can be called again as data arrives.
int audioAnswerLength(const quint8 *p, int available)
{
    if (!p || available < 1)
        return 0;
    if (p[0] != kStart)
        return -1;
    if (available < 2)
        return 0;
    const quint8 cls = p[1];
    const bool preset = cls == kClassLoadPreset || cls == kClassSavePreset;
    if (!preset && cls != kClassWrite && cls != kClassRead)
        return -1;
    if (available < 4)
        return 0;
    // Acknowledgements have a fixed length per class, so four bytes are enough to know it.
    if (p[3] == kOpAck)
        return preset ? kPresetFrameBytes : kWriteFrameBytes;
    if (p[3] != kOpAnswer)
        return -1;
    // The link frames a read answer by its group and channel range whatever
    // the class says; the decoder then ignores a preset class.
    if (available < 5)
        return 0;
    const quint8 group = p[4];
    if (group < kGroupOutputs || group > kGroupMatrix)
        return -1;
    if (available < 7)
        return 0;
    // The absolute difference keeps the length positive whichever end comes first: 0 to 7 and 7 to
    // 0 are both 8 channels. decodeAnswer uses the same formula, and the two must agree or framed
    // answers would be dropped there.
    const int channels = std::abs(int(p[6]) - int(p[5])) + 1;
    return kReadHeaderBytes + channels * (group == kGroupMatrix ? kMatrixRowBytes : 2);
}

// Entry point for one complete frame. An empty result means that the frame called for nothing; the
// read and write classes share one path, where the operation byte alone selects the decoder.
AudioDecodeResult decodeAudioProcessorFrame(const quint8 *frame, int size, AudioCard &card)
{
    if (!frame || size < 4 || frame[0] != kStart)
        return {};
    const quint8 cls = frame[1];
    if (cls == kClassLoadPreset) {
        // Only the load acknowledgement of a preset the operator confirmed on
        // this connection starts the re-read of the whole card.
        if (size != kPresetFrameBytes || !card.presetLoadPending)
            return {};
        return result(AudioRefresh::ReadAllAudio);
    }
    // The acknowledgement of a preset save ends here as well, as saving changes none of the stored
    // values.
    if (cls != kClassWrite && cls != kClassRead)
        return {};
    if (frame[3] == kOpAck)
        return decodeAck(frame, size, card);
    if (frame[3] == kOpAnswer)
        return decodeAnswer(frame, size, card);
    return {};
}
