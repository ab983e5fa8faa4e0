#pragma once

#include "tests/support/FileDialogDriver.h"
#include "link/state/write/DeviceRecord.h"

// Shared pieces of the System tab tests: the main window synchronised with
// the simulated switcher as over a TCP link, a pump that carries every
// queued command to the simulator and its answers back through the window's
// own receive drain and reply decoder, and a driver for the configuration
// file dialogs. Header-only.

#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/SwitcherTestKit.h"

#include "app/Ui_Main.h"
#include "link/decode/ReplyDecoder.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "pages/connection/Ui_Admin.h"
#include "pages/connection/Ui_System.h"

#include "SimFrames.h"
#include "SimSwitcher.h"
#include "tests/support/ActingLink.h"

#include <QApplication>
#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace systemtest {

template <class T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// What the simulator answers to one frame; a test may drop or change answers.
using AnswerEdit = std::function<QVector<QByteArray>(const QByteArray &frame, QVector<QByteArray> answers)>;

// Carries every queued switcher command to the simulator, as the TCP
// transport would, and every answer through the window. Returns the frames
// sent, oldest first.
inline QList<QByteArray> pump(Ui_Main &window, sim::SimSwitcher &device, const AnswerEdit &edit = {})
{
    QList<QByteArray> sent;
    QueueNode node;
    for (int commands = 0; commands < 20000 && takeQueuedSwitcherCommand(node); ++commands) {
        sent << node.data;
        tcpClientQueues.noteSent(node.data);
        sim::SimFrameSplitter splitter;
        const QVector<sim::SimFrame> units = splitter.feed(node.data, 0);
        QVector<QByteArray> answers;
        if (units.size() == 1)
            answers = device.answer(units.at(0));
        if (edit)
            answers = edit(node.data, answers);
        linktest::decodeReceived(apptest::replyPumpOf(window));
        // Each answer is taken as it comes, as the window takes a stream.
        for (const QByteArray &answer : answers) {
            linktest::putReceived(tcpClientQueues, answer);
            linktest::decodeReceived(apptest::replyPumpOf(window));
        }
    }
    return sent;
}

inline QList<QByteArray> withCommand(const QList<QByteArray> &frames, quint8 cmd)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames)
        if (f.size() > 2 && quint8(f.at(2)) == cmd)
            out << f;
    return out;
}

// The payload of a switcher frame (7B 7B CMD LEN payload SUM 7D 7D).
inline QByteArray payloadOf(const QByteArray &frame)
{
    return frame.size() < 7 ? QByteArray() : frame.mid(4, quint8(frame.at(3)));
}

// The main window linked (as over TCP) to the simulated switcher and
// synchronised with it, the administrator logged in.
struct LinkedWindow
{
    QStringList messages;
    std::unique_ptr<Ui_Main> window;
    linktest::ActingLink acting{LinkState::None};

    void open(sim::SimSwitcher &device)
    {
        window = apptest::openMainWindow(messages);
        // The window's link starts with no switcher link; the test is its
        // TCP transport.
        switchertest::resetQueuesAndState(acting);
        window->setOperatorAccount(OperatorAccount::Administrator);
        apptest::synchroniseWithSim(*window, device);
        pump(*window, device);
        messages.clear();
    }
    void close()
    {
        apptest::closeMainWindow(window);
        acting.become(LinkState::None);
        tcpClientQueues.close();
        record::resetDeviceState();
    }
    Ui_System *page() const { return apptest::pageOf<Ui_System>(*window); }

    // Opens an administrator dialog through the page's Admin button.
    Ui_Admin *openAdmin()
    {
        const QList<Ui_Admin *> before = adminDialogs();
        page()->SLT_BTN_AdminWin(false);
        for (Ui_Admin *d : adminDialogs())
            if (!before.contains(d))
                return d;
        return nullptr;
    }
    static QList<Ui_Admin *> adminDialogs()
    {
        QList<Ui_Admin *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Ui_Admin *>(w))
                if (d->isVisible())
                    out << d;
        return out;
    }
};

} // namespace systemtest
