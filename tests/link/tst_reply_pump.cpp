// The reply pump without a window: frames go from the link's receive lists to
// the reply decoder in arrival order, write echoes in their place, in slices,
// and frames of a link that went down are dropped.

#include <QtTest>

#include "tests/support/ActingLink.h"
#include "link/decode/ReplyDecoder.h"
#include "link/decode/ReplyPump.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/SwitcherLink.h"
#include "tests/support/RecordingReplyTargets.h"
#include "tests/support/SwitcherTestKit.h"

#include <QThread>

#include <functional>
#include <memory>

namespace {

// A peripheral-port answer: the I/O inputs read `mask`.
QByteArray ioFrame(quint8 mask)
{
    QByteArray f = QByteArray::fromHex("7b7b3304008001");
    f.append(char(mask)).append(QByteArray::fromHex("007d7d"));
    return f;
}

void queueReceived(TransportQueues &q, const QByteArray &bytes)
{
    q.enqueue(TransportQueues::List::Receive, reinterpret_cast<const quint8 *>(bytes.constData()),
              quint32(bytes.size()), nullptr, 0);
}

struct Recorder : RecordingReplyTargets
{
    std::function<void(quint8)> onUpdate;
    void peripheralUpdate(quint8 group, quint8 mask) override
    {
        RecordingReplyTargets::peripheralUpdate(group, mask);
        if (onUpdate)
            onUpdate(mask);
    }
};

QStringList updates(std::initializer_list<int> masks)
{
    QStringList l;
    for (int m : masks)
        l << QStringLiteral("peripheralUpdate(1,%1)").arg(m);
    return l;
}

} // namespace

class tst_ReplyPump : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};

    std::unique_ptr<SwitcherLink> link;
    std::unique_ptr<Recorder> pages;
    std::unique_ptr<ReplyDecoder> decoder;
    std::unique_ptr<ReplyPump> pump;

private slots:
    void init()
    {
        link = std::make_unique<SwitcherLink>();
        pages = std::make_unique<Recorder>();
        decoder = std::make_unique<ReplyDecoder>(*pages);
        pump = std::make_unique<ReplyPump>(*link, *decoder);
        // The TCP link as a connect leaves it, without a peer.
        switchertest::resetQueuesAndState(acting);
    }
    void cleanup()
    {
        pump.reset();
        decoder.reset();
        pages.reset();
        link.reset();
        acting.become(LinkState::None);
        tcpClientQueues.close();
        serialPortQueues.close();
    }

    // The link's frames, a module datagram and a write echo all reach the
    // decoder through the pump, each by its own way.
    void decodesWhatTheLinkReceived()
    {
        QSignalSpy echoed(pump.get(), &ReplyPump::switcherFrameReceived);
        QSignalSpy moduleEchoed(pump.get(), &ReplyPump::moduleDatagramReceived);
        tcpClientQueues.setSentEchoes(true);
        const QByteArray command = switchertest::frame(0x20, "01");
        QVERIFY(tcpClientQueues.noteSent(command));
        queueReceived(tcpClientQueues, command); // the answer repeats the command
        queueReceived(tcpClientQueues, ioFrame(7));
        queueReceived(udpQueues, QByteArray::fromHex("ff24000000c0a80114001a2b3c4d5e2c010000") + QByteArray("A")
                                     + QByteArray(16, '\0'));
        pump->drain();
        tcpClientQueues.setSentEchoes(false);
        const QString found = "A,192.168.1.20,00-1A-2B-3C-4D-5E,300";
        QCOMPARE(pages->calls, (QStringList{"systemBoardAddressStatus(0)",
                                            "systemAdminMessage(Board address adjust success.)",
                                            "peripheralUpdate(1,7)",
                                            "moduleFound(" + found + ")"}));
        QCOMPARE(echoed.count(), 2); // the echo of the write is not shown as received
        QCOMPARE(moduleEchoed.count(), 1);
        QVERIFY(!decoder->isOutstanding(0x20));
    }

    // Switcher frames taken before the link went down are not decoded; the
    // module's are, and frames of the next link are again.
    void dropsFramesOfALinkThatWentDown()
    {
        pages->onUpdate = [this](quint8 mask) {
            if (mask == 1)
                pump->linkDown();
        };
        for (quint8 mask : {1, 2, 3})
            queueReceived(tcpClientQueues, ioFrame(mask));
        const quint64 epoch = pump->linkEpoch();
        pump->drain();
        QCOMPARE(pump->linkEpoch(), epoch + 1);
        QCOMPARE(pages->calls, updates({1}));
        QCOMPARE(pump->pendingCount(), 0);

        queueReceived(tcpClientQueues, ioFrame(4));
        pump->drain();
        QCOMPARE(pages->calls, updates({1, 4}));
    }

    // A slow decoding stops after the slice's least number of frames and
    // comes back through the event loop for the rest, in order; a drain asked
    // for while one runs (a box's nested event loop) does not overtake it.
    void decodesInSlicesInArrivalOrder()
    {
        const int total = 3 * ReplyPump::kDrainMinFrames + 5;
        bool nested = false;
        pages->onUpdate = [&](quint8 mask) {
            if (mask == 1) {
                nested = true;
                pump->drain();
                nested = false;
            }
            // Slower than a slice allows per frame: the slice ends after its
            // least number of frames.
            QThread::msleep(1 + ReplyPump::kDrainSliceMs / ReplyPump::kDrainMinFrames);
        };
        QList<int> masks;
        for (int i = 0; i < total; ++i) {
            masks << (i % 200) + 1;
            queueReceived(tcpClientQueues, ioFrame(quint8(masks.last())));
        }
        pump->drain();
        QVERIFY(!nested);
        QCOMPARE(pages->calls.size(), ReplyPump::kDrainMinFrames);
        QTRY_COMPARE(pages->calls.size(), total);
        QStringList expected;
        for (int m : masks)
            expected << QStringLiteral("peripheralUpdate(1,%1)").arg(m);
        QCOMPARE(pages->calls, expected);
    }
};

QTEST_MAIN(tst_ReplyPump)
#include "tst_reply_pump.moc"
