#pragma once

// FramelessWindow moved to core/ui; the main window still names the old place until its
// includes follow. Delete this folder then.
#include "core/ui/FramelessWindow.h"
