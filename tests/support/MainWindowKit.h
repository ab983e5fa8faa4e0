#pragma once

// The whole main window for the app-level tests, header-only.

#include "tests/support/AppTestHome.h"
#include "link/state/write/DeviceRecord.h"
#include "link/state/DeviceState.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "tests/support/WindowParts.h"
#include "tests/support/ActingLink.h"

#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "link/transport/SwitcherSend.h"
#include "link/transport/SwitcherLink.h"

#include "SimFrames.h"
#include "SimSwitcher.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace apptest {

// The main window as start-up leaves it. The program's messages go to
// `messages` instead of a box, and nothing is written to the settings at exit.
// The caller has set up the runtime home first.
inline std::unique_ptr<Ui_Main> openMainWindow(QStringList &messages)
{
    saveSettingsOnExit = false;
    setAppMessageSink([&messages](const QString &text, QWidget *) { messages << text; });
    auto window = std::make_unique<Ui_Main>();
    window->applyLanguageTexts(false);
    return window;
}

// The runtime home of a screenshot test: the runtime tree in `home`,
// English texts, the program's style sheet, nothing saved at exit and the
// device state as with no link.
inline bool openStyledHome(const QTemporaryDir &home)
{
    if (!makeRuntimeHome(home))
        return false;
    saveSettingsOnExit = false;
    Key_LanguageIsEnglish = QStringLiteral("1");
    loadSettingsAndLanguage(true);
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    record::resetDeviceState();
    return true;
}

inline void closeMainWindow(std::unique_ptr<Ui_Main> &window)
{
    window.reset();
    setAppMessageSink({});
}

// Hands what the window queued on the TCP link to the simulated switcher and
// each answer to the window's own receive drain and reply decoder, until
// nothing is left (at most `limit` frames); returns the frames sent.
inline QList<QByteArray> pumpThroughSim(Ui_Main &window, sim::SimSwitcher &device, int limit = 10000)
{
    QList<QByteArray> sent;
    QueueNode node;
    while (sent.size() < limit && takeQueuedSwitcherCommand(node)) {
        sent.append(node.data);
        tcpClientQueues.noteSent(node.data); // as the transport records its write
        sim::SimFrameSplitter splitter;
        const QVector<sim::SimFrame> units = splitter.feed(node.data, 0);
        if (units.size() != 1)
            continue;
        for (const QByteArray &answer : device.answer(units.at(0)))
            linktest::putReceived(tcpClientQueues, answer);
        linktest::decodeReceived(replyPumpOf(window));
    }
    return sent;
}

// The window synchronised with the simulated switcher as over a TCP link
// (the caller acts as the TCP link, see ActingLink): the
// identification and every command it sets off are answered by the
// simulator. Returns the command codes that were sent.
inline QSet<quint8> synchroniseWithSim(Ui_Main &window, sim::SimSwitcher &device)
{
    cmdIdentifyDevice();
    QSet<quint8> sent;
    for (const QByteArray &frame : pumpThroughSim(window, device))
        sent.insert(quint8(frame.at(2)));
    return sent;
}

} // namespace apptest
