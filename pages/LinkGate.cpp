#include "pages/LinkGate.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "link/transport/LinkStatus.h"

bool switcherLinkUpOrSay(QWidget *parent)
{
    if (LinkStatus::isConnected())
        return true;
    showMessage(SMSG_ConnectFirst, parent);
    return false;
}
