// A person on the Preview tab works on the box the search found: opens the
// background-picture window and applies a picture, resets the box, and types
// a network mask the box could not use. Every click and key goes through the
// window system (PreviewE2EKit.h), message boxes included; the simulated box,
// with its upload port, sits at the far end of the test's own network.
// Leaves preview_box_actions_1920x1080.png and _1366x768.png in
// MC_ARTIFACT_DIR.
#include <QtTest>

#include "PreviewE2EKit.h"
#include "core/UiTexts.h"
#include "decoder/ui/bgpicture.h"

#include <QLineEdit>
#include <QMessageBox>

#include <memory>

using namespace boxtest;

class tst_ScreenBoxActionsE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    FarBox far;
    QStringList messages;

    QList<simdecoder::ReceivedUpload> uploads()
    {
        return far.peer->call([](SimWholeBox &b) { return b.uploads().uploads(); });
    }
    int jsonCount(const QString &cmd)
    {
        int n = 0;
        for (const QJsonObject &o : far.box().jsonReceived())
            n += o.value(QStringLiteral("cmd")).toString() == cmd;
        return n;
    }

private slots:
    void initTestCase()
    {
        const QString why = e2e::setUpScreenAndBox(far, QStringLiteral("10.79.23"), QStringLiteral("mdB0"),
                                                   QStringLiteral("mdB1"));
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(e2e::prepareProgram(home, &messages));
    }

    void cleanupTestCase()
    {
        setAppMessageSink({});
        far.peer.reset();
    }

    void pictureResetAndRefusedMask()
    {
        Ui_Main window;
        QCOMPARE(e2e::openPreviewAndSearch(window, far.boxIp), QString());
        Ui_Preview *page = apptest::pageOf<Ui_Preview>(window);
        auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        QVERIFY(e2e::click(list->viewport(), list->visualItemRect(list->item(0)).center()));
        QTRY_COMPARE(page->currentBitrate(), 2000);

        // The picture window, a picture, Apply: the box receives logo.jpg and
        // only then does the window say so.
        QVERIFY(e2e::click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Picture"))));
        bgpicture *bg = page->pictureWidget();
        QTRY_VERIFY(bg->isVisible());
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 160));
        const QString path = home.path() + QStringLiteral("/hall.jpg");
        QVERIFY(picture.save(path, "JPG"));
        bg->loadPicture(path); // what the file dialog hands over
        QCOMPARE(e2e::screenshotsAtBothSizes(window, bg, QStringLiteral("preview_box_actions")), QString());
        auto *apply = bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply"));
        QCOMPARE(e2e::answered(QStringLiteral("OK"), [&] { return e2e::click(apply); }), M_Tip_Sendsucces);
        QCOMPARE(uploads().size(), 1);
        QCOMPARE(uploads().at(0).name, QByteArray("logo.jpg"));
        QCOMPARE(uploads().at(0).length, 68u);
        QVERIFY(uploads().at(0).complete);
        // Out of the way of the page's buttons, then closed by its button.
        bg->move(window.frameGeometry().right() - bg->frameGeometry().width() - 20,
                 window.frameGeometry().bottom() - bg->frameGeometry().height() - 20);
        QTest::qWait(200);
        QVERIFY(e2e::click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Picture"))));
        QTRY_VERIFY(!bg->isVisible());

        // Reset, confirmed with YES, then the word that it went out.
        auto *reset = page->findChild<QPushButton *>(QStringLiteral("pushButton_Reset"));
        const QString answered = e2e::resetConfirmed(reset);
        QVERIFY2(answered.isEmpty(), qPrintable(answered));
        QTRY_COMPARE(jsonCount(QStringLiteral("lytchcmdreset")), 1);

        // A mask with a hole, typed: refused, nothing goes to the box.
        auto *mask = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Mask"));
        QVERIFY(e2e::click(mask));
        QVERIFY(e2e::keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        QVERIFY(e2e::type(QStringLiteral("255.0.255.0")));
        QTRY_COMPARE(mask->text(), QStringLiteral("255.0.255.0"));
        const int sent = far.box().jsonReceived().size();
        auto *modify = page->findChild<QPushButton *>(QStringLiteral("pushButton_Modify"));
        QCOMPARE(e2e::answered(QStringLiteral("OK"), [&] { return e2e::click(modify); }), SMSG_Network_Param_Fail);
        QTest::qWait(300);
        QCOMPARE(far.box().jsonReceived().size(), sent);
        QVERIFY(far.box().networkRequests().isEmpty());
        QVERIFY(messages.isEmpty());
        window.close();
    }
};

QTEST_MAIN(tst_ScreenBoxActionsE2E)
#include "tst_screen_box_actions_e2e.moc"
