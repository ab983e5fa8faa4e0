#pragma once

#include "link/state/DeviceState.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <array>

// Scene-polling tables ("baseSP.bin" and exported "*.bin"): ten groups of 34
// bytes, 340 in all, no header. Group g starts at byte 34 g: 30 membership
// bytes (byte s is s + 1 when scene s belongs to the group, else 0), then the
// polling time in seconds, 4 bytes, most significant first.
constexpr int kScenePollingGroupBytes = 34;
constexpr int kScenePollingFileBytes = kScenePollingGroupBytes * int(DeviceLimits::kScenePollingGroups);
using ScenePollingGroups = std::array<ScenePollingGroup, DeviceLimits::kScenePollingGroups>;

enum class ScenePollingFileResult {
    Ok,
    Missing,    // no such file: the table starts empty
    WrongSize,  // not exactly 340 bytes: refused, the groups stay as they were
    Unreadable, // exists but cannot be read: refused the same way
};

// A fresh table from exactly 340 bytes; groups is written only on Ok, so a
// refused import leaves the caller's groups untouched.
ScenePollingFileResult parseScenePollingFile(const QByteArray &contents, ScenePollingGroups &groups);
ScenePollingFileResult loadScenePollingFile(const QString &path, ScenePollingGroups &groups);

// The 340 bytes, written field by field in file order.
QByteArray serialiseScenePollingFile(const ScenePollingGroups &groups);
bool saveScenePollingFile(const QString &path, const ScenePollingGroups &groups,
                          QString *errorText = nullptr, const QString &root = QString());

// ---- rules the dialog applies to a group -----------------------------------

// The scenes a group lists, in membership-byte order (so ascending): for each
// byte 0..sceneCount-1 (at most 30) that holds v != 0, scene v - 1.
QVector<quint32> scenesOfGroup(const ScenePollingGroup &group, quint32 sceneCount);

// False when a membership byte below sceneCount names a scene at or beyond
// min(sceneCount, 30): the table then does not belong to this device.
bool groupFitsDevice(const ScenePollingGroup &group, quint32 sceneCount);

constexpr quint32 kPollingSecondsMin = 5;
constexpr quint32 kPollingSecondsMax = 86400;

enum class PollingStartCheck { Ok, GroupIdError, PollingTimeError, PollingItemError };

// What Start refuses, in the order the dialog tests it: a group index outside
// 0..9, a time outside 5..86400 seconds (timeText as typed; text that is no
// unsigned decimal reads as 0), an empty polling list.
PollingStartCheck checkPollingStart(int groupIndex, const QString &timeText, int pollingRows,
                                    quint32 *seconds = nullptr);
