/*
 * Converts the scene-polling table between its fixed byte layout and the group structures, and
 * holds the checks made before a group is used. Loading and saving walk the fields in the same
 * order, which must stay matched. The group checks subtract 1 from a membership byte to get its
 * scene, with 0 meaning no scene.
 */
#include "link/files/ScenePollingFile.h"

#include "core/FileSave.h"
#include "core/FrameReader.h"

#include <QFileInfo>

ScenePollingFileResult parseScenePollingFile(const QByteArray &contents, ScenePollingGroups &groups)
{
    if (contents.size() != kScenePollingFileBytes)
        return ScenePollingFileResult::WrongSize;
    // Filled in full before the assignment at the end, so a failed read cannot leave a
    // half-updated table.
    ScenePollingGroups fresh{};
    FrameReader r(contents);
    for (ScenePollingGroup &g : fresh) {
        for (quint8 &m : g.members)
            if (!r.u8(m))
                return ScenePollingFileResult::WrongSize;
        quint32 seconds = 0;
        if (!r.u32be(seconds))
            return ScenePollingFileResult::WrongSize;
        g.setSeconds(seconds);
    }
    groups = fresh;
    return ScenePollingFileResult::Ok;
}

ScenePollingFileResult loadScenePollingFile(const QString &path, ScenePollingGroups &groups)
{
    // Tested before reading, so that an absent file is told apart from one that exists but cannot
    // be read.
    if (!QFileInfo::exists(path))
        return ScenePollingFileResult::Missing;
    QByteArray contents;
    bool tooLarge = false;
    if (!readFileAtMost(path, kScenePollingFileBytes, contents, &tooLarge))
        return tooLarge ? ScenePollingFileResult::WrongSize : ScenePollingFileResult::Unreadable;
    return parseScenePollingFile(contents, groups);
}

QByteArray serialiseScenePollingFile(const ScenePollingGroups &groups)
{
    QByteArray out;
    out.reserve(kScenePollingFileBytes);
    for (const ScenePollingGroup &g : groups) {
        for (quint8 m : g.members)
            out.append(char(m));
        const quint32 s = g.seconds();
        // Most significant byte first, to match u32be in the parser: 300 seconds is written as 00
        // 00 01 2C.
        out.append(char(s >> 24));
        out.append(char(s >> 16));
        out.append(char(s >> 8));
        out.append(char(s));
    }
    return out;
}

bool saveScenePollingFile(const QString &path, const ScenePollingGroups &groups, QString *errorText,
                          const QString &root)
{
    return saveFileWhole(path, serialiseScenePollingFile(groups), errorText, root);
}

QVector<quint32> scenesOfGroup(const ScenePollingGroup &group, quint32 sceneCount)
{
    QVector<quint32> scenes;
    const quint32 n = qMin(sceneCount, DeviceLimits::kScenes);
    // Zero must be skipped before the subtraction, as 0 - 1 would wrap to a huge unsigned scene
    // number.
    for (quint32 j = 0; j < n; ++j)
        if (group.members[j] != 0)
            scenes.append(quint32(group.members[j]) - 1);
    return scenes;
}

bool groupFitsDevice(const ScenePollingGroup &group, quint32 sceneCount)
{
    const quint32 n = qMin(sceneCount, DeviceLimits::kScenes);
    // With 10 scenes a byte of 10 names scene 9 and fits, while 11 names scene 10 and does not.
    for (quint32 j = 0; j < n; ++j)
        if (group.members[j] != 0 && quint32(group.members[j]) - 1 >= n)
            return false;
    return true;
}

PollingStartCheck checkPollingStart(int groupIndex, const QString &timeText, int pollingRows,
                                    quint32 *seconds)
{
    if (groupIndex < 0 || groupIndex >= int(DeviceLimits::kScenePollingGroups))
        return PollingStartCheck::GroupIdError;
    bool ok = false;
    quint32 t = timeText.toUInt(&ok, 10);
    if (!ok)
        t = 0;
    if (t < kPollingSecondsMin || t > kPollingSecondsMax)
        return PollingStartCheck::PollingTimeError;
    if (pollingRows <= 0)
        return PollingStartCheck::PollingItemError;
    // Written only when every test has passed; the caller may pass null to run the checks alone.
    if (seconds)
        *seconds = t;
    return PollingStartCheck::Ok;
}
