#pragma once

// The whole main window for the app-level tests, header-only.

#include "tests/support/AppTestHome.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/app/AppMessages.h"
#include "core/app/Startup.h"
#include "core/app/Ui_Main.h"

#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "link/protocol/SwitcherCommands.h"
#include "link/transport/SwitcherLink.h"

#include "SimFrames.h"
#include "SimSwitcher.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>

namespace apptest {

// A window test's own program folder (a copy of the runtime tree), English
// texts, the program's style sheet and the device state as with no link;
// nothing is written to the settings at exit.
inline bool prepareEnglishHome(const QTemporaryDir &home)
{
    if (!makeRuntimeHome(home))
        return false;
    saveSettingsOnExit = false;
    Key_LanguageIsEnglish = QStringLiteral("1");
    loadSettingsAndLanguage(true);
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    resetDeviceState();
    return true;
}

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

inline void closeMainWindow(std::unique_ptr<Ui_Main> &window)
{
    window.reset();
    setAppMessageSink({});
}

// Every command queued on the TCP link (the caller has opened
// tcpClientQueues and set activeTransport to 2), and every command its
// answers set off, is answered by the simulator; the answers go through the
// window's own receive drain and reply decoder. Returns the frames sent, in
// order.
inline QList<QByteArray> deliverToSim(Ui_Main &window, sim::SimSwitcher &device)
{
    QList<QByteArray> sent;
    QueueNode node;
    for (int commands = 0; commands < 10000 && takeQueuedSwitcherCommand(node); ++commands) {
        sent.append(node.data);
        tcpClientQueues.noteSent(node.data); // as the transport records its write
        sim::SimFrameSplitter splitter;
        const QVector<sim::SimFrame> units = splitter.feed(node.data, 0);
        if (units.size() != 1)
            continue;
        for (const QByteArray &answer : device.answer(units.at(0)))
            enqueueBytes(tcpClientQueues, TransportQueues::List::Receive,
                         reinterpret_cast<const quint8 *>(answer.constData()), quint32(answer.size()), nullptr, 0);
        window.drainReceiveQueue(tcpClientQueues, ReplyOrigin::Switcher);
    }
    return sent;
}

// The window synchronised with the simulated switcher as over a TCP link
// (see deliverToSim). Returns the command codes that were sent.
inline QSet<quint8> synchroniseWithSim(Ui_Main &window, sim::SimSwitcher &device)
{
    cmdIdentifyDevice();
    QSet<quint8> sent;
    for (const QByteArray &frame : deliverToSim(window, device))
        sent.insert(quint8(frame.at(2)));
    return sent;
}

} // namespace apptest
