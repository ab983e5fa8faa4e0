// Scene-polling tables of any size and content: only 340 bytes are taken,
// a refusal leaves the groups alone, and what is taken writes back the same.
#include "link/files/ScenePollingFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char *>(data), int(size));
    ScenePollingGroups groups{};
    groups[0].members[0] = 1;
    groups[0].setSeconds(5);
    const QByteArray before = serialiseScenePollingFile(groups);
    const ScenePollingFileResult r = parseScenePollingFile(contents, groups);
    if ((r == ScenePollingFileResult::Ok) != (size == size_t(kScenePollingFileBytes)))
        abort();
    const QByteArray after = serialiseScenePollingFile(groups);
    if (after != (r == ScenePollingFileResult::Ok ? contents : before))
        abort();
    // The dialog's rules never index past the group, whatever the counts.
    const quint32 sceneCount = size ? data[0] : 0;
    for (const ScenePollingGroup &g : groups) {
        const QVector<quint32> scenes = scenesOfGroup(g, sceneCount);
        if (groupFitsDevice(g, sceneCount))
            for (quint32 s : scenes)
                if (s >= qMin(sceneCount, DeviceLimits::kScenes))
                    abort();
    }
    return 0;
}
