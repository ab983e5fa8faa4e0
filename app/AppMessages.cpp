/*
 * Routes each message to the installed sink or, while that is empty, the message box.
 */
#include "app/AppMessages.h"

#include "core/ui/MessageBoxes.h"

namespace {
AppMessageSink &messageSink()
{
    // Constructed on first use, so initialisation order cannot matter.
    static AppMessageSink sink;
    return sink;
}
} // namespace

void showAppMessage(const QString &text, QWidget *parent)
{
    if (messageSink())
        messageSink()(text, parent);
    else
        showMessage(text, parent);
}

void setAppMessageSink(AppMessageSink sink)
{
    messageSink() = std::move(sink);
}
