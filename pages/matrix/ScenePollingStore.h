#pragma once

#include "link/files/ScenePollingFile.h"

#include <QString>

// The scene-polling groups of this run of the program. They belong to the
// operator, not to the device: a disconnect, which clears what the device
// reported, leaves them alone, so that a dialog closed afterwards does not
// write an emptied table over "baseSP.bin". Every scene-polling dialog works
// on this one table.
ScenePollingGroups &scenePollingTable();

// The group selected last in any dialog, 0..9, or -1 before the first
// selection. It is kept with the groups for the whole run, so that a dialog
// opened again starts on it; a dialog that is open keeps its own group, so
// that two dialogs can poll two groups apart.
int &scenePollingGroupIndex();

// "/UserScenePollingConfig/baseSP.bin" below the program folder.
QString baseScenePollingPath();

// A dialog opens: when no other one is open, the table is read from
// "baseSP.bin" (a missing file gives an empty table; a file of another size
// is refused and the table emptied), unless the last write of the table
// failed, in which case the table in memory is newer than the file. Returns
// the result of the read, Ok when nothing was read.
ScenePollingFileResult openScenePollingTable();

// A dialog closes: the table is written to "baseSP.bin" whole (the folder is
// made when missing). An empty table is not written over a file that was
// refused at opening: nothing was edited, and the file may still be the
// operator's to mend. False, with the reason, when the write failed.
bool closeScenePollingTable(QString *errorText);
