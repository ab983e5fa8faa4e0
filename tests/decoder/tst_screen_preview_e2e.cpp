// A person opens the Preview tab, clicks Search, clicks the decoder box that
// appears, changes its bitrate, clicks Modify and double-clicks the box to
// watch its live picture. The main window runs in this process on the
// private X server of xvfb-run, inside a network namespace the test makes;
// the simulated box and a real RTSP server sit on the far end of a veth
// pair; every click is a real pointer click. Leaves screenshots of the tab
// at 1920x1080 and 1366x768 in MC_ARTIFACT_DIR.
#include <QtTest>

#include "PreviewE2EKit.h"
#include "decoder/media/playThread.h"
#include "decoder/ui/PictureLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

using namespace boxtest;
using e2e::click;
using e2e::doubleClick;
using e2e::keys;

namespace {

int jsonCount(const QList<QJsonObject> &list, const QString &cmd)
{
    int n = 0;
    for (const QJsonObject &o : list)
        n += o.value(QStringLiteral("cmd")).toString() == cmd;
    return n;
}

} // namespace

class tst_ScreenPreviewE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    FarBox far;
    QStringList messages;

private slots:
    void initTestCase()
    {
        SimDecoderBox::Config cfg;
        cfg.name = QStringLiteral("Hall A");
        QString why = e2e::setUpScreenAndBox(far, QStringLiteral("10.79.2"), QStringLiteral("mdE0"),
                                             QStringLiteral("mdE1"), cfg);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        why = far.startStream(1280, 720);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("preview end-to-end test skipped: ") + why));
        QVERIFY(e2e::prepareProgram(home, &messages));
    }

    void cleanupTestCase()
    {
        far.stopStream();
        far.peer.reset();
        setAppMessageSink({});
    }

    void searchClickModifyAndWatch()
    {
        Ui_Main window;
        const QString found = e2e::openPreviewAndSearch(window, far.boxIp);
        QVERIFY2(found.isEmpty(), qPrintable(found));
        Ui_Preview *page = apptest::pageOf<Ui_Preview>(window);
        auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        // Search: the box heard it on the group and on the broadcast port.
        QSet<quint16> heardOn;
        for (const auto &d : far.box().received())
            if (d.payload.size() == 36)
                heardOn << d.port;
        QCOMPARE(heardOn, (QSet<quint16>{8803, 8805}));

        // A click on the row reads the box's settings over JSON.
        const QRect row = list->visualItemRect(list->item(0));
        QVERIFY(click(list->viewport(), row.center()));
        auto *ip = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Ip"));
        auto *dev = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Dev"));
        auto *encOut = page->findChild<QComboBox *>(QStringLiteral("comboBox_EncOut"));
        auto *encIn = page->findChild<QComboBox *>(QStringLiteral("comboBox_EncIn"));
        auto *rate = page->findChild<QComboBox *>(QStringLiteral("comboBox_Rate"));
        auto *devOut = page->findChild<QComboBox *>(QStringLiteral("comboBox_DevOut"));
        QCOMPARE(ip->text(), far.boxIp);
        QTRY_COMPARE(dev->text(), QStringLiteral("Hall A"));
        QTRY_COMPARE(encOut->currentText(), QStringLiteral("1280X720@50"));
        QTRY_COMPARE(rate->currentText(), QStringLiteral("2000 kbps"));
        QTRY_COMPARE(encIn->currentText(), QStringLiteral("1920X1080@60"));
        QCOMPARE(devOut->currentText(), QStringLiteral("1920X1080@60"));
        QVERIFY(jsonCount(far.box().jsonReceived(), QStringLiteral("getuserboardinfo")) >= 1);
        QCOMPARE(page->currentBitrate(), 2000);

        // The bitrate one step up with the keyboard, then Modify.
        QVERIFY(click(rate));
        QVERIFY(keys({QStringLiteral("Down"), QStringLiteral("Return")}));
        QTRY_COMPARE(rate->currentText(), QStringLiteral("4000 kbps"));
        const int sentBefore = far.box().jsonReceived().size();
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Modify"))));
        QTRY_COMPARE(far.box().state().bitrate, 4000);
        const auto sent = far.box().jsonReceived().mid(sentBefore);
        QCOMPARE(jsonCount(sent, QStringLiteral("setvencattr")), 2); // the format, then the bitrate
        QCOMPARE(sent.at(0).value(QStringLiteral("width")).toInt(), 1280);
        QCOMPARE(sent.at(1).value(QStringLiteral("bitrate")).toInt(), 4000);
        QVERIFY(far.box().networkRequests().isEmpty());
        QVERIFY(messages.isEmpty());

        // A double click plays the box's stream.
        auto *video = page->findChild<PictureLabel *>(QStringLiteral("label_Video"));
        auto *title = page->findChild<QLabel *>(QStringLiteral("label_Title"));
        QVERIFY(doubleClick(list->viewport(), row.center()));
        QTRY_COMPARE(title->text(), far.boxIp);
        QTRY_VERIFY_WITH_TIMEOUT(!video->picture().isNull(), 15000);
        const QRect area(video->mapTo(&window, QPoint(0, 0)), video->size());
        QTest::qWait(500);
        QImage first = screenshots::grabScreenWith(window);
        QTest::qWait(700);
        QImage second = screenshots::grabScreenWith(window);
        const QRect onScreen(window.mapToGlobal(area.topLeft()), area.size());
        QVERIFY(second.save(screenshots::artifactPath(QStringLiteral("preview_tab_1920x1080.png"))));
        QVERIFY2(screenshots::distinctColours(second, onScreen) > 8,
                 qPrintable(QStringLiteral("video at %1,%2").arg(onScreen.x()).arg(onScreen.y())));
        QVERIFY2(first.copy(onScreen) != second.copy(onScreen), "the picture does not move");

        // The same tab in a 1366x768 window.
        window.resize(1366, 768);
        QTest::qWait(700);
        const QImage small = screenshots::grabScreenWith(window)
                                 .copy(QRect(window.frameGeometry().topLeft(), QSize(1366, 768)));
        QVERIFY(small.save(screenshots::artifactPath(QStringLiteral("preview_tab_1366x768.png"))));
        QVERIFY(screenshots::distinctColours(small, small.rect()) > 8);

        // A second double click while pictures arrive changes nothing.
        auto *player = page->findChild<playThread *>();
        QVERIFY(player);
        const QPoint rowAt = list->visualItemRect(list->item(0)).center();
        QVERIFY(player->isReceiving());
        QVERIFY(doubleClick(list->viewport(), rowAt));
        const quint64 decoded = player->decodedFrames();
        QTRY_VERIFY(player->decodedFrames() > decoded + 5);
        QVERIFY(player->isRunning());

        // The box's stream stops: the preview gives up; once the stream is
        // back, a double click plays it again.
        far.stopStream();
        QTRY_VERIFY_WITH_TIMEOUT(!player->isRunning(), 15000);
        QCOMPARE(far.startStream(1280, 720), QString());
        QVERIFY(doubleClick(list->viewport(), rowAt));
        QTRY_VERIFY_WITH_TIMEOUT(player->isReceiving(), 15000);
        const quint64 after = player->decodedFrames();
        QTRY_VERIFY(player->decodedFrames() > after + 5);
        window.close();
    }
};

QTEST_MAIN(tst_ScreenPreviewE2E)
#include "tst_screen_preview_e2e.moc"
