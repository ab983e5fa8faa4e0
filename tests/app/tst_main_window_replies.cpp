// The main window's part of the reply decoding: received frames reach the
// decoder through the receive drain, the decoder reaches the pages, and the
// echo of sent commands and the time-out reports tell it which action
// commands are outstanding.
#include <QPushButton>
#include "link/state/write/DeviceRecord.h"
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/decode/ReplyDecoder.h"
#include "link/protocol/SwitcherFrame.h"
#include "pages/connection/Ui_System.h"
#include "pages/connection/Ui_Uart_Network.h"
#include "pages/wall/Ui_OSD.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/MainWindowKit.h"
#include "tests/support/SwitcherTestKit.h"
#include "tests/support/ActingLink.h"

#include <memory>

namespace {

using switchertest::frame;

} // namespace

class tst_MainWindowReplies : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QStringList messages;
    std::unique_ptr<Ui_Main> window;
    // The test acts as the TCP link; what it "receives" goes on that link's
    // receive list, where the window's reply pump takes it.
    linktest::ActingLink acting{LinkState::None};
    TransportQueues &received = tcpClientQueues;

    void deliver(const QList<QByteArray> &frames)
    {
        for (const QByteArray &f : frames)
            received.enqueue(TransportQueues::List::Receive, reinterpret_cast<const quint8 *>(f.constData()),
                             quint32(f.size()), nullptr, 0);
        linktest::decodeReceived(apptest::replyPumpOf(*window));
    }

    // The transport wrote a command: its echo reaches the window through the
    // receive list, as the real transports put it there.
    void sent(const QByteArray &command)
    {
        received.setSentEchoes(true);
        QVERIFY(received.noteSent(command));
        linktest::decodeReceived(apptest::replyPumpOf(*window));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        window = apptest::openMainWindow(messages);
        QVERIFY(window->findChild<ReplyDecoder *>(QStringLiteral("replyDecoder")));
        QCOMPARE(&apptest::replyPumpOf(*window).decoder(), &apptest::replyDecoderOf(*window));
    }

    void cleanupTestCase() { apptest::closeMainWindow(window); }

    void init()
    {
        acting.become(LinkState::Tcp);
        record::resetDeviceState();
        messages.clear();
    }

    void identificationReachesThePages()
    {
        deliver({frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00" "00"),
                 frame(0x11, "0504")});
        QCOMPARE(record::deviceState.inputCount, 16u);
        QCOMPARE(record::routeTable[1], 4u);
        QVERIFY(window->connectionPage()->linkStatusOk());
        QVERIFY(window->connectionPage()->statusText().contains(QStringLiteral("Sync Matrix Message.")));
        QVERIFY(window->tabIndexOf(apptest::pageOf<Ui_OSD>(*window)) >= 0);
    }

    void deviceWithoutOsdLosesTheTab()
    {
        deliver({frame(0x95, "00" "10" "10" "10" "10" "1e" "01000000" "00" "00" "00" "00")});
        QCOMPARE(record::deviceState.osdSupported, quint8(0));
        QCOMPARE(window->tabIndexOf(apptest::pageOf<Ui_OSD>(*window)), -1);
        record::resetDeviceState();
        deliver({frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00" "00")});
        QVERIFY(window->tabIndexOf(apptest::pageOf<Ui_OSD>(*window)) >= 0);
    }

    void mismatchedDeviceIsReported()
    {
        deliver({frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00")});
        QCOMPARE(messages, QStringList({SMSG_MachineNotMatch}));
        QVERIFY(!window->connectionPage()->linkStatusOk());
        QCOMPARE(record::deviceState.inputCount, 0u);
    }

    void stopSyncButtonStopsTheReadPass()
    {
        apptest::stopSyncButtonOf(*window)->click();
        QCOMPARE(record::stopSyncRequested, quint8(1));
        deliver({frame(0x95, "00" "10" "10" "10" "10" "1e" "00000000" "00" "00" "00" "00")});
        QCOMPARE(record::deviceState.inputCount, 16u);
        QCOMPARE(record::stopSyncRequested, quint8(1));
    }

    void boardAddressAnswerNeedsItsCommand()
    {
        QSignalSpy status(apptest::pageOf<Ui_System>(*window), &Ui_System::SGL_Update_BoardAddressAdjustStatus);
        QSignalSpy admin(apptest::pageOf<Ui_System>(*window), &Ui_System::SGL_Update_AdminMessage);
        deliver({frame(0x20, "01")});
        QCOMPARE(status.count(), 0);

        const QByteArray command = frame(0x20, "01");
        sent(command);
        QVERIFY(apptest::replyDecoderOf(*window).isOutstanding(0x20));
        deliver({frame(0x20, "01")});
        QCOMPARE(status.count(), 1);
        QCOMPARE(admin.count(), 1);
        QCOMPARE(admin.first().first().toString(), SMSG_BoardAddrAdjustSuccess);
        deliver({frame(0x20, "01")}); // a repeated answer does nothing
        QCOMPARE(status.count(), 1);

        // After the time-out report a late answer is not taken.
        sent(command);
        window->SLT_WaitReplyTimeoutMessage(command);
        QVERIFY(!apptest::replyDecoderOf(*window).isOutstanding(0x20));
        QCOMPARE(admin.count(), 2);
        QCOMPARE(admin.last().first().toString(), SMSG_BoardAddrAdjustFail);
        deliver({frame(0x20, "01")});
        QCOMPARE(admin.count(), 2);
    }

    // The GUI may fall behind the link: the echo of a command and its reply
    // are then detached in one go, and the reply still finds its command.
    void replyDetachedTogetherWithItsEcho()
    {
        QSignalSpy status(apptest::pageOf<Ui_System>(*window), &Ui_System::SGL_Update_BoardAddressAdjustStatus);
        const QByteArray command = frame(0x20, "01");
        received.setSentEchoes(true);
        QVERIFY(received.noteSent(command));
        received.enqueue(TransportQueues::List::Receive, reinterpret_cast<const quint8 *>(command.constData()),
                         quint32(command.size()), nullptr, 0);
        linktest::decodeReceived(apptest::replyPumpOf(*window));
        QCOMPARE(status.count(), 1);
        QVERIFY(!apptest::replyDecoderOf(*window).isOutstanding(0x20));

        // A reply that came before the write it would answer is not taken.
        received.enqueue(TransportQueues::List::Receive, reinterpret_cast<const quint8 *>(command.constData()),
                         quint32(command.size()), nullptr, 0);
        QVERIFY(received.noteSent(command));
        linktest::decodeReceived(apptest::replyPumpOf(*window));
        QCOMPARE(status.count(), 1);
        QVERIFY(apptest::replyDecoderOf(*window).isOutstanding(0x20));
        window->SLT_WaitReplyTimeoutMessage(command);
    }

    void osdLabelAnswerAndLinkDown()
    {
        QSignalSpy sync(apptest::pageOf<Ui_System>(*window), &Ui_System::SGL_Update_OSDSyncStatus);
        sent(frame(0x8A, "0100"));
        QVERIFY(apptest::replyDecoderOf(*window).isOutstanding(0x8A));
        // The link goes down before the answer.
        emit window->link().linkStatusChanged(false);
        QVERIFY(!apptest::replyDecoderOf(*window).isOutstanding(0x8A));
        sent(frame(0x8A, "0100"));
        deliver({frame(0x8A, "0100")});
        QCOMPARE(sync.count(), 1);
        QCOMPARE(sync.first().at(1).toBool(), true);
    }
};

QTEST_MAIN(tst_MainWindowReplies)
#include "tst_main_window_replies.moc"
