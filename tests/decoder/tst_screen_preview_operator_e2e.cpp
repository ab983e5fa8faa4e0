// An operator on the Preview tab, with the real pointer and keys of the X
// server (PreviewE2EKit.h): a second Search while one runs, the fields after
// a Search, a Modify with no box chosen, a long name, Reset, the keyboard
// alone (rows, Return, Tab), the Ctrl choice of the OSD editor, a row blue
// only while the left button is held on it, what the
// picture area says while a stream is reached, dies under the picture or is
// not served, and the tab's fit at 1920x1080. The
// simulated box and a real RTSP stream sit at the far end of the test's own
// network. Leaves preview_operator_<lang>_1920x1080.png and _1366x768.png
// in MC_ARTIFACT_DIR, in English and Chinese.
#include <QtTest>

#include "PreviewE2EKit.h"
#include "core/UiTexts.h"
#include "decoder/media/playThread.h"
#include "decoder/ui/PictureLabel.h"
#include "decoder/ui/itemformat.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>

using namespace boxtest;

class tst_ScreenPreviewOperatorE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    FarBox far;
    QStringList messages;
    std::unique_ptr<Ui_Main> window;
    Ui_Preview *page = nullptr;
    QListWidget *list = nullptr;

    template <typename T> T *w(const char *name) { return page->findChild<T *>(QLatin1String(name)); }

    int jsonCount(const QString &cmd)
    {
        int n = 0;
        for (const QJsonObject &o : far.box().jsonReceived())
            n += o.value(QStringLiteral("cmd")).toString() == cmd;
        return n;
    }
    // The fixed-layout requests the box received: neither its JSON nor the
    // search itself.
    int settingRequests()
    {
        int n = 0;
        for (const auto &d : far.box().received())
            n += d.port != 6004 && d.payload.size() != 36;
        return n;
    }
    QPoint rowAt() { return list->visualItemRect(list->item(0)).center(); }
    bool clickRow() { return e2e::click(list->viewport(), rowAt()); }

private slots:
    void initTestCase()
    {
        SimDecoderBox::Config cfg;
        cfg.name = QStringLiteral("Hall A");
        QString why = e2e::setUpScreenAndBox(far, QStringLiteral("10.79.28"), QStringLiteral("mdO0"),
                                             QStringLiteral("mdO1"), cfg);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        why = far.startStream(1280, 720);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("preview end-to-end test skipped: ") + why));
        QVERIFY(e2e::prepareProgram(home, &messages));
        window.reset(new Ui_Main);
        QCOMPARE(e2e::openPreviewAndSearch(*window, far.boxIp), QString());
        page = apptest::pageOf<Ui_Preview>(*window);
        list = w<QListWidget>("listWidget_Boxes");
    }

    void cleanupTestCase()
    {
        window.reset();
        far.stopStream();
        far.peer.reset();
        setAppMessageSink({});
    }

    // A second press while the boxes answer leaves the search alone, and
    // its end lists the box; the fields of the box chosen before are gone
    // with the choice, and Modify then says that a box must be chosen.
    void searchAgainAndModifyWithoutBox()
    {
        QVERIFY(clickRow());
        auto *ip = w<QLineEdit>("lineEdit_Ip");
        QTRY_COMPARE(ip->text(), far.boxIp);
        QTRY_COMPARE(w<QLineEdit>("lineEdit_Dev")->text(), QStringLiteral("Hall A"));
        auto *search = w<QPushButton>("pushButton_Search");
        QVERIFY(e2e::click(search));
        QTRY_COMPARE(list->count(), 0);
        QVERIFY(ip->text().isEmpty());
        QVERIFY(w<QLineEdit>("lineEdit_Dev")->text().isEmpty());
        QVERIFY(w<QComboBox>("comboBox_Rate")->currentText().isEmpty());
        QTest::qWait(300);
        QVERIFY(e2e::click(search)); // while the box is still answering
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
        QTest::qWait(500);
        QCOMPARE(list->count(), 1);

        const int requests = settingRequests();
        const int json = far.box().jsonReceived().size();
        QCOMPARE(e2e::answered(QStringLiteral("OK"), [&] { return e2e::click(w<QPushButton>("pushButton_Modify")); }),
                 M_Tip_SelectBoxFirst);
        QCOMPARE(settingRequests(), requests);
        QCOMPARE(far.box().jsonReceived().size(), json);
    }

    // A name longer than the message's 64-byte field is cut in the field,
    // between characters, so what is shown is what the box gets; a second
    // Modify does not send the name again.
    void longNameIsCutInTheField()
    {
        QVERIFY(clickRow());
        auto *dev = w<QLineEdit>("lineEdit_Dev");
        QTRY_COMPARE(dev->text(), QStringLiteral("Hall A"));
        const QString longName = QString::fromUtf8("会议室大屏幕左侧第一台解码器显示控制台甲乙丙丁戊己庚"); // 26 characters
        QCOMPARE(longName.size(), 26);
        QApplication::clipboard()->setText(longName);
        QVERIFY(e2e::click(dev));
        QVERIFY(e2e::keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v")}));
        QTRY_VERIFY(dev->text() != QStringLiteral("Hall A"));
        QCOMPARE(dev->text(), longName.left(21)); // 63 bytes of UTF-8
        QVERIFY(dev->text().toUtf8().size() <= 63);
        const int before = settingRequests();
        QVERIFY(e2e::click(w<QPushButton>("pushButton_Modify")));
        QTRY_COMPARE(far.box().state().name, longName.left(21));
        QCOMPARE(settingRequests(), before + 1);
        QVERIFY(e2e::click(w<QPushButton>("pushButton_Modify")));
        QTest::qWait(500);
        QCOMPARE(settingRequests(), before + 1);
        QVERIFY(messages.isEmpty());
    }

    // Reset: the word that it went out, then the fields show what the box
    // holds now, as a click on its row shows them.
    void resetRereadsTheBox()
    {
        QVERIFY(clickRow());
        auto *dev = w<QLineEdit>("lineEdit_Dev");
        QTRY_VERIFY(!dev->text().isEmpty());
        QVERIFY(e2e::click(dev));
        QVERIFY(e2e::keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        QVERIFY(e2e::type(QStringLiteral("Stale")));
        QTRY_COMPARE(dev->text(), QStringLiteral("Stale"));
        const int asked = jsonCount(QStringLiteral("getuserboardinfo"));
        const QString reset = e2e::resetConfirmed(w<QPushButton>("pushButton_Reset"));
        QVERIFY2(reset.isEmpty(), qPrintable(reset));
        QTRY_COMPARE(jsonCount(QStringLiteral("lytchcmdreset")), 1);
        QTRY_VERIFY(jsonCount(QStringLiteral("getuserboardinfo")) > asked);
        QTRY_COMPARE(dev->text(), QStringLiteral("Hall A")); // the box's name after the reset
    }

    // Tab walks the buttons as they stand on screen, row by row: back from
    // the first field, Shift+Tab meets them from the last to the first.
    void tabFollowsTheButtons()
    {
        QVERIFY(e2e::click(w<QLineEdit>("lineEdit_Dev")));
        QTRY_VERIFY(w<QLineEdit>("lineEdit_Dev")->hasFocus());
        for (const char *next : {"pushButton_Reset", "pushButton_Upgrade", "pushButton_OSD", "pushButton_Picture",
                                 "pushButton_Modify", "pushButton_Search"}) {
            QVERIFY(e2e::keys({QStringLiteral("shift+Tab")}));
            QTRY_VERIFY2(QApplication::focusWidget() == w<QWidget>(next),
                         qPrintable(QStringLiteral("%1 after Tab, not %2")
                                        .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                         : QStringLiteral("nothing"),
                                             QLatin1String(next))));
        }
    }

    // Ctrl+A in a field is a shortcut; Ctrl pressed and released alone
    // flips the editor OSD opens, and the button says which.
    void ctrlAloneChoosesTheBannerEditor()
    {
        QVERIFY(clickRow());
        auto *osd = w<QPushButton>("pushButton_OSD");
        const bool before = page->bannerToggle();
        QCOMPARE(osd->text(), before ? SpushButton_OSD_Banner : SpushButton_OSD);
        QVERIFY(e2e::click(w<QLineEdit>("lineEdit_Mask")));
        QVERIFY(e2e::keys({QStringLiteral("ctrl+a")}));
        QTest::qWait(200);
        QCOMPARE(page->bannerToggle(), before);
        QVERIFY(e2e::keys({QStringLiteral("ctrl")}));
        QTRY_COMPARE(page->bannerToggle(), !before);
        QCOMPARE(osd->text(), !before ? SpushButton_OSD_Banner : SpushButton_OSD);
        QVERIFY(e2e::keys({QStringLiteral("ctrl")}));
        QTRY_COMPARE(page->bannerToggle(), before);
        QCOMPARE(osd->text(), before ? SpushButton_OSD_Banner : SpushButton_OSD);
    }

    // A box row is blue while the left button is held on it, and only
    // then: not after a right click, nor once the pointer leaves it with
    // the button held, nor after the release.
    void rowIsBlueOnlyWhileTheLeftButtonIsHeld()
    {
        auto *row = qobject_cast<itemformat *>(list->itemWidget(list->item(0)));
        QVERIFY(row);
        const auto blue = [row] { return row->styleSheet().contains(QLatin1String("blue")); };
        const QPoint on = list->viewport()->mapToGlobal(rowAt());
        const QPoint off = list->mapToGlobal(QPoint(list->width() + 40, list->height() / 2));
        QVERIFY(!blue());
        QVERIFY(xpointer::xdo(xpointer::at(on) << QStringLiteral("click") << QStringLiteral("3")));
        QVERIFY(!blue());
        QVERIFY(xpointer::xdo(xpointer::at(on) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QTRY_VERIFY(blue());
        QVERIFY(xpointer::xdo(xpointer::at(off)));
        QTRY_VERIFY(!blue());
        QVERIFY(xpointer::xdo(xpointer::at(on)));
        QTRY_VERIFY(blue());
        QVERIFY(xpointer::xdo(xpointer::at(off)));
        QTRY_VERIFY(!blue());
        QVERIFY(xpointer::xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(!blue());
        QVERIFY(xpointer::xdo(xpointer::at(on) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QTRY_VERIFY(blue());
        QVERIFY(xpointer::xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_VERIFY(!blue());
    }

    // With the keys alone: a row chosen with Down reads the box, Return
    // plays it. Then the stream dies: the picture says so, dimmed, and the
    // title no longer names the box; a new Return plays it again.
    void keyboardPlaysAndLostStreamIsShown()
    {
        QVERIFY(e2e::click(w<QPushButton>("pushButton_Search")));
        QTRY_COMPARE(list->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
        QVERIFY(w<QLineEdit>("lineEdit_Ip")->text().isEmpty());
        const int asked = jsonCount(QStringLiteral("getuserboardinfo"));
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QVERIFY(e2e::keys({QStringLiteral("Down")}));
        if (list->currentRow() != 0) // the first key may only show the current row
            QVERIFY(e2e::keys({QStringLiteral("Down")}));
        QTRY_COMPARE(w<QLineEdit>("lineEdit_Ip")->text(), far.boxIp);
        QTRY_VERIFY(jsonCount(QStringLiteral("getuserboardinfo")) > asked);
        QCOMPARE(page->selectedBox().node.ip, far.boxIp.toLatin1());

        auto *title = w<QLabel>("label_Title");
        auto *video = w<PictureLabel>("label_Video");
        auto *state = w<QLabel>("label_StreamState");
        QVERIFY(e2e::keys({QStringLiteral("Return")}));
        // Until the first picture the area says that the box is being reached.
        const QString connecting = M_Preview_Connecting + QStringLiteral(": ") + far.boxIp;
        if (video->picture().isNull()) {
            QCOMPARE(state->text(), connecting);
            QVERIFY(screenshots::grabScreenWith(*window).save(
                screenshots::artifactPath(QStringLiteral("preview_connecting_1920x1080.png"))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!video->picture().isNull(), 15000);
        QTRY_COMPARE(title->text(), far.boxIp);
        QVERIFY(!state->isVisible());
        // The picture arrives at the size it is shown at.
        const QImage shown = video->picture();
        QVERIFY(shown.width() <= video->contentsRect().width() && shown.height() <= video->contentsRect().height());
        QVERIFY(shown.width() >= video->contentsRect().width() - 2);

        far.stopStream();
        QTRY_VERIFY_WITH_TIMEOUT(state->isVisible(), 15000);
        QCOMPARE(state->text(), M_Preview_StreamLost + QStringLiteral(": ") + far.boxIp);
        QVERIFY(title->text() != far.boxIp);
        QVERIFY(!video->picture().isNull()); // the last picture, dimmed
        QTest::qWait(300);
        QVERIFY(screenshots::grabScreenWith(*window).save(
            screenshots::artifactPath(QStringLiteral("preview_stream_lost_1920x1080.png"))));
        auto *player = page->findChild<playThread *>();
        QVERIFY(player->isStopped()); // nothing is retried on its own

        // Return while the box serves no stream: it is tried again, and
        // the area says so until the stream is back and shows.
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(e2e::keys({QStringLiteral("Return")}));
        const QString retrying = M_Preview_NoStreamFrom + QLatin1Char(' ') + far.boxIp + QStringLiteral(", ")
                                 + M_Preview_Retrying;
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), retrying, 10000);
        QVERIFY(state->isVisible());
        QTest::qWait(300);
        QVERIFY(screenshots::grabScreenWith(*window).save(
            screenshots::artifactPath(QStringLiteral("preview_no_stream_1920x1080.png"))));
        QVERIFY(!player->isStopped());
        QCOMPARE(far.startStream(1280, 720), QString());
        QTRY_VERIFY_WITH_TIMEOUT(player->isReceiving(), 15000);
        QTRY_COMPARE(title->text(), far.boxIp);
        QTRY_VERIFY(!state->isVisible());
    }

    // At 1920x1080 the whole tab fits: no horizontal scroll bar. Pictures
    // in both languages, at 1920x1080 and 1366x768.
    void tabFitsAndBothLanguages()
    {
        QScrollArea *scroll = nullptr;
        for (QWidget *p = page->parentWidget(); p && !scroll; p = p->parentWidget())
            scroll = qobject_cast<QScrollArea *>(p);
        window->resize(1920, 1080);
        QTest::qWait(400);
        if (scroll)
            QVERIFY2(!scroll->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("page %1 wide in a view %2 wide")
                                    .arg(page->width())
                                    .arg(scroll->viewport()->width())));
        QVERIFY(page->visibleRegion().boundingRect().width() >= page->minimumWidth());
        QCOMPARE(e2e::screenshotsAtBothSizes(*window, nullptr, QStringLiteral("preview_operator_en")), QString());
        Key_LanguageIsEnglish = QStringLiteral("0");
        loadSettingsAndLanguage(true);
        window->applyLanguageTexts(false);
        QCOMPARE(w<QPushButton>("pushButton_Search")->text(), SpushButton_Search);
        QCOMPARE(e2e::screenshotsAtBothSizes(*window, nullptr, QStringLiteral("preview_operator_zh")), QString());
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        window->applyLanguageTexts(false);
    }
};

QTEST_MAIN(tst_ScreenPreviewOperatorE2E)
#include "tst_screen_preview_operator_e2e.moc"
