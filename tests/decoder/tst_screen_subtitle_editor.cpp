// Pictures of the subtitle editor on a real X server (Xvfb, 1920 x 1080),
// with the program's style sheet and English texts: the dialog holding a
// box's subtitles, the same dialog while an Apply runs (busy overlay), and
// the bitmap the box received. Written to MC_ARTIFACT_DIR as
// subtitle-editor.png, subtitle-editor-applying.png and subtitle-bitmap.png.
#include "tests/support/AppTestHome.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/Startup.h"
#include "decoder/ui/ProgressDialog.h"
#include "decoder/ui/WallOsdDlg.h"

#include "tests/support/Utf8TestMain.h"
#include "tests/support/Screenshots.h"

#include "SimJsonRecorder.h"
#include "SimUploadServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <unistd.h>

// One slot walks a single dialog through storing three rows, selecting the second and applying it.
// Each picture depends on the state left by the step before, so the steps can't be reordered.
class tst_SubtitleEditorScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void editorWithSubtitles();
};

void tst_SubtitleEditorScreenshot::editorWithSubtitles()
{
    if (!screenshots::onXServer())
        QSKIP("needs an X server (CTest runs this test under xvfb-run)");

    QTemporaryDir home;
    QVERIFY(apptest::makeRuntimeHome(home));
    saveSettingsOnExit = false;
    Key_LanguageIsEnglish = QStringLiteral("1");
    loadSettingsAndLanguage(true);
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));

    const int pid = int(::getpid());
    // The third octet is the pid's second byte, and the last is its low byte with the lowest bit
    // set, so it is never 0. Pid 4660 (0x1234) gives 127.22.18.53.
    const QString ip = QStringLiteral("127.22.%1.%2").arg((pid >> 8) & 0xff).arg((pid & 0xff) | 1);
    simdecoder::SimUploadServer upload;
    simdecoder::SimJsonRecorder json;
    // The dialog is given an address but no port, so both servers must sit on the fixed ports
    // before Apply is clicked.
    QVERIFY(upload.listen(QHostAddress(ip), 9720));
    QVERIFY(json.listen(QHostAddress(ip), 6004));

    WallOsdDlg dlg(programPath(QStringLiteral("/Preview/database/NodeDeck.db")));
    dlg.applyLanguageTexts();
    dlg.setDialogTarget(0, 0, ip);
    auto *id = dlg.findChild<QLineEdit *>("idLineEdit");
    auto *text = dlg.findChild<QTextEdit *>("textEdit");
    auto *add = dlg.findChild<QPushButton *>("addBtn");
    const QStringList subtitles = {QStringLiteral("Welcome to the control room"),
                                   QString::fromUtf8("欢迎光临 — 今日会议 14:00"),
                                   QStringLiteral("Fire drill at 15:30, please follow the signs")};
    // Ids run from 1 to 3 and each row takes a different font entry (0, 1, 2). Only the first has
    // checkBox_2 ticked, so the styles differ between rows.
    for (int i = 0; i < subtitles.size(); ++i) {
        id->setText(QString::number(i + 1));
        text->setPlainText(subtitles.at(i));
        dlg.findChild<QComboBox *>("m_fontSelBox")->setCurrentIndex(i % 3);
        dlg.findChild<QCheckBox *>("checkBox_2")->setChecked(i == 0);
        QTest::mouseClick(add, Qt::LeftButton);
    }
    auto *table = dlg.findChild<QTableWidget *>("osdTable");
    QCOMPARE(table->rowCount(), 3);
    table->setCurrentCell(1, 0);
    // visualItemRect gives viewport coordinates, so the click must go to the viewport and not to
    // the table itself. Row 1 is the Chinese text, which is also the row that Apply sends.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 1)).center());

    const QImage shot = screenshots::grabScreenWith(dlg);
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(screenshots::artifactPath(QStringLiteral("subtitle-editor.png"))));

    // Apply: the overlay spins over the editor until the settings went out.
    QTest::mouseClick(dlg.findChild<QPushButton *>("applyBtn"), Qt::LeftButton);
    // The bitmap arrives first and the settings follow after a pause, so the overlay is still up
    // when this wait ends.
    QTRY_COMPARE_WITH_TIMEOUT(upload.uploads().size(), 1, 5000);
    auto *overlay = qobject_cast<ProgressDialog *>(QApplication::activeModalWidget());
    QVERIFY(overlay && overlay->isVisible());
    // Must stay well under the pause before the settings, 1 s for a 1920 x 200 bitmap, or the
    // picture would miss the overlay.
    QTest::qWait(200);
    // Window 0 is the whole screen, so the overlay and the dialog beneath it land in one picture.
    const QImage busy = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QVERIFY(busy.save(screenshots::artifactPath(QStringLiteral("subtitle-editor-applying.png"))));
    QTRY_COMPARE_WITH_TIMEOUT(json.datagrams().size(), 2, 5000);
    QTRY_VERIFY(!overlay->isVisible());

    // Decoded from the bytes the server received, not from the local file, so the picture shows
    // what reached the box.
    QImage received;
    QVERIFY(received.loadFromData(upload.uploads().at(0).data, "BMP"));
    QCOMPARE(received.size(), QSize(1920, 200));
    QVERIFY(received.save(screenshots::artifactPath(QStringLiteral("subtitle-bitmap.png"))));
}

MC_UTF8_TEST_MAIN(tst_SubtitleEditorScreenshot)
#include "tst_screen_subtitle_editor.moc"
