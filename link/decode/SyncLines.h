#pragma once

#include "core/UiTexts.h"

#include <QString>
#include <QtGlobal>

// Words of the lines the synchronisation adds to the connection page's status
// list.
namespace decode {

inline QString portText(quint32 port) { return QString::number(port + 1); }

inline QString sideWord(bool output) { return output ? S_OutPut : S_Input; }

} // namespace decode
