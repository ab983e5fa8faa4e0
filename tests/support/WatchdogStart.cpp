// Built into every test that links mc_test_ui: the modal-window watchdog and
// the SIGTERM handler start with the application object.
#include "tests/support/ModalWatchdog.h"

#include <QCoreApplication>

namespace {
void startModalWatchdog()
{
    modalwatch::install();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startModalWatchdog)
