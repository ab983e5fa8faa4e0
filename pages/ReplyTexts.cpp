#include "pages/ReplyTexts.h"

#include "core/UiTexts.h"

namespace {

QString portText(quint32 port) { return QString::number(port + 1); }

// "Sync Output-3 <Freeze> Message."
QString outputSwitchLine(quint32 port, const QString &word)
{
    return QStringLiteral("%1 %2-%3 <%4>%5.").arg(S_Sync, S_OutPut, portText(port), word, S_Message);
}

// "Sync Input-2 OSD Content Message."
QString osdLine(quint32 port, bool output, const QString &part)
{
    return QStringLiteral("%1 %2-%3 %4 %5 %6.")
        .arg(S_Sync, output ? S_OutPut : S_Input, portText(port), Ui_OSD_AppName, part, S_Message);
}

QString pageLine(const QString &page) { return QStringLiteral("%1 %2 %3.").arg(S_Sync, page, S_Message); }

} // namespace

// Each line is built in one pass (one arg() over all its words), so a word
// holding "%1" is shown as it is and never taken as a place marker.
QString syncLineText(SyncEvent kind, quint32 port, bool output)
{
    switch (kind) {
    case SyncEvent::Matrix: return pageLine(Ui_Matrix_AppName);
    case SyncEvent::InputPort: return QStringLiteral("%1 %2-%3 %4.").arg(S_Sync, S_Input, portText(port), S_Message);
    case SyncEvent::OutputPort:
        return QStringLiteral("%1 %2-%3 %4.").arg(S_Sync, S_OutPut, portText(port), S_Message);
    case SyncEvent::InputBinds: return QStringLiteral("%1 <%2%3>%4.").arg(S_Sync, S_Input, S_Bind, S_Message);
    case SyncEvent::OutputFreeze: return outputSwitchLine(port, S_Freeze);
    case SyncEvent::OutputMute: return outputSwitchLine(port, S_AudioMute);
    case SyncEvent::OutputBlack: return outputSwitchLine(port, S_Black);
    case SyncEvent::TvWall: return pageLine(Ui_TV_Wall_AppName);
    case SyncEvent::Multiview: return pageLine(Ui_Multiview_AppName);
    case SyncEvent::OsdContent: return osdLine(port, output, SgroupBox_OSD_Content);
    case SyncEvent::OsdAttributes: return osdLine(port, output, SgroupBox_OSD_Attribute);
    }
    return QString();
}

namespace {
// The words of each sync line, read from the current UI texts when the line
// is written, so a language switch shows at once.
struct SyncLineRow
{
    AudioSyncLine line;
    const QString *words[5];
    int wordCount;
};
const SyncLineRow kSyncLines[] = {
    {AudioSyncLine::Matrix, {&S_Sync, &Ui_AudioProcessor_AppName, &SgroupBox_Matrix, &S_Message, nullptr}, 4},
    {AudioSyncLine::InputVolume, {&S_Sync, &Ui_AudioProcessor_AppName, &S_Input, &Slabel_Volume, &S_Message}, 5},
    {AudioSyncLine::InputMute, {&S_Sync, &Ui_AudioProcessor_AppName, &S_Input, &Slabel_Mute, &S_Message}, 5},
    {AudioSyncLine::InputSensitivity, {&S_Sync, &Ui_AudioProcessor_AppName, &S_Input, &Slabel_Sensitivity, &S_Message}, 5},
    {AudioSyncLine::InputPhantom, {&S_Sync, &Ui_AudioProcessor_AppName, &S_Input, &Slabel_Phantom, &S_Message}, 5},
    {AudioSyncLine::OutputVolume, {&S_Sync, &Ui_AudioProcessor_AppName, &S_OutPut, &Slabel_Volume, &S_Message}, 5},
    {AudioSyncLine::OutputMute, {&S_Sync, &Ui_AudioProcessor_AppName, &S_OutPut, &Slabel_Mute, &S_Message}, 5},
};
} // namespace

QString audioSyncLineText(AudioSyncLine line)
{
    for (const SyncLineRow &row : kSyncLines) {
        if (row.line != line)
            continue;
        const QString *const *w = row.words;
        // One pass over the format: a text holding "%1" stays a word and is
        // never taken as a place marker.
        if (row.wordCount == 4)
            return QStringLiteral("%1 %2 %3 %4.").arg(*w[0], *w[1], *w[2], *w[3]);
        return QStringLiteral("%1 %2 %3 %4 %5.").arg(*w[0], *w[1], *w[2], *w[3], *w[4]);
    }
    return QString();
}

QString deviceMessageText(DeviceMessage message)
{
    switch (message) {
    case DeviceMessage::None: break;
    case DeviceMessage::MachineNotMatch: return SMSG_MachineNotMatch;
    case DeviceMessage::BoardAddressAdjusted: return SMSG_BoardAddrAdjustSuccess;
    case DeviceMessage::BoardAddressFailed: return SMSG_BoardAddrAdjustFail;
    case DeviceMessage::EdidWritten: return SMSG_EdidWriteOk;
    case DeviceMessage::ReadDeviceFailed: return SMSG_ReadDeviceFail;
    case DeviceMessage::CommunicationFailed: return SMSG_CommunicationFail;
    }
    return QString();
}
