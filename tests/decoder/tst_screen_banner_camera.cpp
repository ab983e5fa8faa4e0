// Pictures of the banner editor, the camera list and its help page on a real
// X server (Xvfb, 1920 x 1080), with the program's style sheet and English
// texts. Written to MC_ARTIFACT_DIR as banner-editor.png, camera-list.png
// and camera-tips.png.
#include "tests/support/AppTestHome.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "app/Startup.h"
#include "decoder/ui/CameraDialg.h"
#include "decoder/ui/WallTableLogoDlg.h"

#include "tests/support/Screenshots.h"
#include "tests/support/Utf8TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

class tst_BannerCameraScreenshot : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        if (!screenshots::onXServer())
            QSKIP("needs an X server (CTest runs this test under xvfb-run)");
        QVERIFY(apptest::makeRuntimeHome(home));
        saveSettingsOnExit = false;
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    }

    void bannerEditor()
    {
        WallTableLogoDlg dlg(programPath(QStringLiteral("/Preview/database/NodeDeck.db")));
        dlg.applyLanguageTexts();
        dlg.setDialogTarget(0, 0, QStringLiteral("192.168.1.10"));
        auto *id = dlg.findChild<QLineEdit *>("idLineEdit");
        auto *text = dlg.findChild<QTextEdit *>("textEdit");
        const QStringList banners = {QStringLiteral("Control room A"), QString::fromUtf8("欢迎光临"),
                                     QStringLiteral("Visitors please register at the desk")};
        for (int i = 0; i < banners.size(); ++i) {
            id->setText(QString::number(i + 1));
            text->setPlainText(banners.at(i));
            QTest::mouseClick(dlg.findChild<QPushButton *>("addBtn"), Qt::LeftButton);
        }
        auto *table = dlg.findChild<QTableWidget *>("osdTable");
        QCOMPARE(table->rowCount(), 3);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 3)).center());
        QCOMPARE(id->text(), QStringLiteral("1"));
        // The editor's close button shows its glyph, not an empty square.
        auto *close = dlg.findChild<QToolButton *>("newSFrameExBtn");
        QVERIFY(close);
        QVERIFY(!close->icon().isNull());
        QVERIFY(!close->icon().pixmap(20, 20).isNull());
        const QImage shot = screenshots::grabScreenWith(dlg);
        QVERIFY(!shot.isNull());
        QVERIFY(screenshots::distinctColours(shot, dlg.frameGeometry()) > 8);
        QVERIFY(shot.save(screenshots::artifactPath(QStringLiteral("banner-editor.png"))));
    }

    void cameraList()
    {
        CameraDialg dlg;
        dlg.applyLanguageTexts();
        dlg.addCameraUrl(QStringLiteral("rtsp://admin:Secr3t@192.168.1.65:554/stream/main/101"));
        dlg.addCameraUrl(QStringLiteral("rtsp://192.168.1.66:8554/ch0/1"));
        auto *list = dlg.findChild<QListWidget *>("listWidget");
        QCOMPARE(list->item(0)->text(), QStringLiteral("rtsp://admin:******@192.168.1.65:554/stream/main/101"));
        list->setCurrentRow(0);
        QVERIFY(dlg.findChild<QPushButton *>("btn_ref")->isHidden());
        const QImage shot = screenshots::grabScreenWith(dlg);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(screenshots::artifactPath(QStringLiteral("camera-list.png"))));

        // The help page: the URL forms an operator types for cameras,
        // recorders and encoder nodes, then the note on sub streams.
        const QString help = tips::helpHtml();
        const QStringList forms = {
            QStringLiteral("/Streaming/Channels/101?transportmode=unicast&amp;profile=Profile_1"),
            QStringLiteral("/Streaming/Channels/102?transportmode=unicast&amp;profile=Profile_1"),
            QStringLiteral("/Streaming/Channels/201"),
            QStringLiteral("/Streaming/Channels/202"),
            QStringLiteral("/Streaming/tracks/101?starttime="),
            QStringLiteral("&amp;endtime="),
            QStringLiteral("/cam/realmonitor?channel=1&amp;subtype=0"),
            QStringLiteral("/cam/realmonitor?channel=1&amp;subtype=1"),
            QStringLiteral("rtsp://192.168.1.65:8554/ch0/0"),
            QStringLiteral("rtsp://192.168.1.65:8554/ch0/1"),
            QStringLiteral("子码流"),
        };
        for (const QString &form : forms)
            QVERIFY2(help.contains(form), qPrintable(form));
        QTimer::singleShot(0, &dlg, [] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, mctest::kTryBoundMs);
            QWidget *page = QApplication::activeModalWidget();
            QVERIFY(page && page->objectName() == QLatin1String("tips"));
            QTest::qWait(300);
            const QImage tipsShot = screenshots::grabScreenWith(*page);
            QVERIFY(tipsShot.save(screenshots::artifactPath(QStringLiteral("camera-tips.png"))));
            page->close();
        });
        QTest::mouseClick(dlg.findChild<QPushButton *>("btn_tip"), Qt::LeftButton);
    }
};

MC_UTF8_TEST_MAIN(tst_BannerCameraScreenshot)
#include "tst_screen_banner_camera.moc"
