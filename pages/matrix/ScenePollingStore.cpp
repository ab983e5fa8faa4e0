/*
 * Holds one scene-polling table in memory for all dialogs and ties its file to their opening and
 * closing, with two flags that decide when a read or a write is skipped.
 */
#include "pages/matrix/ScenePollingStore.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Store
{
    ScenePollingGroups groups{};
    int groupIndex = -1;
    int openDialogs = 0;
    bool baseRefused = false; // the file was there but could not be taken
    bool unsaved = false;     // the last write failed
};

Store &store()
{
    static Store s;
    return s;
}

bool isEmpty(const ScenePollingGroups &groups)
{
    // One nonzero byte in the serialised form is enough to make the table count as filled.
    return serialiseScenePollingFile(groups) == QByteArray(kScenePollingFileBytes, '\0');
}

} // namespace

ScenePollingGroups &scenePollingTable() { return store().groups; }

int &scenePollingGroupIndex() { return store().groupIndex; }

QString baseScenePollingPath() { return programPath(QStringLiteral("/UserScenePollingConfig/baseSP.bin")); }

ScenePollingFileResult openScenePollingTable()
{
    Store &s = store();
    // The count rises before the unsaved flag is tested, so an opening that reads nothing is still
    // counted and its closing stays balanced.
    if (s.openDialogs++ > 0 || s.unsaved)
        return ScenePollingFileResult::Ok;
    const ScenePollingFileResult result = loadScenePollingFile(baseScenePollingPath(), s.groups);
    s.baseRefused = result == ScenePollingFileResult::WrongSize || result == ScenePollingFileResult::Unreadable;
    if (result != ScenePollingFileResult::Ok)
        s.groups = {};
    return result;
}

bool closeScenePollingTable(QString *errorText)
{
    Store &s = store();
    s.openDialogs = qMax(0, s.openDialogs - 1);
    if (s.baseRefused && isEmpty(s.groups))
        return true;
    const QString path = baseScenePollingPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    s.unsaved = !saveScenePollingFile(path, s.groups, errorText);
    // The refused file has now been replaced, so a later empty table may be written too.
    if (!s.unsaved)
        s.baseRefused = false;
    return !s.unsaved;
}
