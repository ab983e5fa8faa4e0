#pragma once

// Finding the parts of the main window the way a newcomer would: pages by
// their class, the window's own widgets and objects by their object names.
// Header-only; needs only the program itself.

#include "app/Ui_Main.h"
#include "decoder/ui/Ui_Preview.h"
#include "link/decode/ReplyDecoder.h"
#include "link/decode/ReplyPump.h"
#include "pages/connection/Ui_Debug.h"
#include "pages/connection/Ui_System.h"
#include "pages/matrix/Ui_Matrix.h"
#include "pages/matrix/Ui_SignalConfig.h"
#include "pages/peripheral/Ui_AudioProcessor.h"
#include "pages/peripheral/Ui_Peripheral.h"
#include "pages/wall/Ui_Multiview.h"
#include "pages/wall/Ui_OSD.h"
#include "pages/wall/Ui_TVWall.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace apptest {

// A page of the window by its class: inside the window (a page that is a
// tab), or a window of its own (the debug console, a page whose tab is off).
template <class Page>
Page *pageOf(const Ui_Main &window)
{
    if (Page *page = window.findChild<Page *>())
        return page;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (Page *page = qobject_cast<Page *>(top))
            return page;
    }
    return nullptr;
}

// The window's own parts, by their object names.
inline QTabWidget *tabsOf(const Ui_Main &window) { return window.findChild<QTabWidget *>(QStringLiteral("mainTabs")); }
inline QComboBox *languageComboOf(const Ui_Main &window)
{
    return window.findChild<QComboBox *>(QStringLiteral("languageCombo"));
}
inline QPushButton *stopSyncButtonOf(const Ui_Main &window)
{
    return window.findChild<QPushButton *>(QStringLiteral("stopSyncButton"));
}

// The window's reply pump and reply decoder, found by their object names.
inline ReplyPump &replyPumpOf(const Ui_Main &window)
{
    return *window.findChild<ReplyPump *>(QStringLiteral("replyPump"));
}
inline ReplyDecoder &replyDecoderOf(const Ui_Main &window)
{
    return *window.findChild<ReplyDecoder *>(QStringLiteral("replyDecoder"));
}

} // namespace apptest
