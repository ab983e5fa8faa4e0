// A person finds a decoder box on the Preview tab, clicks it, opens the
// subtitle editor with the OSD button, types a subtitle, adds it, picks its
// row and clicks Apply; then closes the editor with Escape. The box (every
// service of a simulated one, at the far end of a veth pair in a network
// namespace the test makes) must have received the rendered bitmap as
// "osd.bmp", byte for byte, and the two JSON messages that show it; the
// subtitle must be a row of the database file. The main window runs in this
// process on the private X server of xvfb-run; every click and key is a
// real one. Leaves pictures of the editor over the tab at 1920x1080 and
// 1366x768 in MC_ARTIFACT_DIR.
#include <QtTest>

#include "PreviewE2EKit.h"
#include "decoder/render/CreatTextBmp.h"
#include "decoder/render/SubtitleFonts.h"
#include "decoder/ui/WallOsdDlg.h"
#include "decoder/ui/WallOsdWidget.h"
#include "tests/support/MessageBoxDriver.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <sqlite3.h>

using namespace boxtest;
using e2e::click;

namespace {

const QString kSubtitle = QStringLiteral("Fire drill at 15:30, please follow the signs");

quint32 le32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The datagrams of the subtitle messages the box got on its JSON port.
QList<QByteArray> subtitleMessages(SimDecoderBox &box)
{
    QList<QByteArray> out;
    for (const SimDecoderBox::Datagram &d : box.received())
        if (d.port == 6004 && (d.payload.contains("\"setosd1") || d.payload.contains("\"clearosd1")))
            out << d.payload;
    return out;
}

// The rows of the subtitle table for one box, read with SQLite itself:
// "id|content" each.
QStringList databaseRows(const QString &file, const QString &ip)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open ") + file};
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray address = ip.toUtf8();
    if (sqlite3_prepare_v2(db, "SELECT id, content FROM dp_output_osd WHERE ip = ?1 ORDER BY id;", -1, &st, nullptr)
            == SQLITE_OK
        && sqlite3_bind_text(st, 1, address.constData(), address.size(), SQLITE_TRANSIENT) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            rows << QStringLiteral("%1|%2").arg(sqlite3_column_int(st, 0))
                        .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

} // namespace

class tst_ScreenSubtitleE2E : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    FarBox far;
    QStringList messages;

private slots:
    void initTestCase()
    {
        SimDecoderBox::Config cfg;
        cfg.name = QStringLiteral("Hall B");
        const QString why = e2e::setUpScreenAndBox(far, QStringLiteral("10.79.3"), QStringLiteral("mdS0"),
                                                   QStringLiteral("mdS1"), cfg);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(e2e::prepareProgram(home, &messages));
    }

    void cleanupTestCase()
    {
        far.peer.reset();
        setAppMessageSink({});
    }

    void typeApplyAndTheBoxShowsIt()
    {
        // A message box nobody expects is recorded and closed, never left
        // waiting.
        MessageBoxDriver unexpected;
        Ui_Main window;
        const QString found = e2e::openPreviewAndSearch(window, far.boxIp);
        QVERIFY2(found.isEmpty(), qPrintable(found));
        Ui_Preview *page = apptest::pageOf<Ui_Preview>(window);
        auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        auto *dlg = page->findChild<WallOsdDlg *>();
        QVERIFY(dlg);

        // A click on the box points the editor at it.
        QVERIFY(click(list->viewport(), list->visualItemRect(list->item(0)).center()));
        QCOMPARE(dlg->editor()->ip(), far.boxIp);
        const int sentBefore = subtitleMessages(far.box()).size();

        ModalSteps inEditor(ExpectedWindow::exactly(dlg), [&](QWidget *modal) {
            QCOMPARE(modal, static_cast<QWidget *>(dlg));
            QVERIFY(dlg->isModal());
            auto *id = dlg->findChild<QLineEdit *>(QStringLiteral("idLineEdit"));
            auto *text = dlg->findChild<QTextEdit *>(QStringLiteral("textEdit"));
            auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("osdTable"));
            QCOMPARE(table->rowCount(), 0);
            QCOMPARE(id->text(), QStringLiteral("0"));

            QVERIFY(click(text->viewport()));
            QVERIFY(e2e::type(kSubtitle));
            QTRY_COMPARE(text->toPlainText(), kSubtitle);
            QVERIFY(click(dlg->findChild<QPushButton *>(QStringLiteral("addBtn"))));
            QTRY_COMPARE(table->rowCount(), 1);
            QCOMPARE(table->item(0, 1)->text(), kSubtitle);
            QCOMPARE(id->text(), QStringLiteral("1"));
            QVERIFY(click(table->viewport(), table->visualItemRect(table->item(0, 1)).center()));
            QTRY_COMPARE(table->currentRow(), 0);

            const QString shots = e2e::screenshotsAtBothSizes(window, dlg, QStringLiteral("preview_subtitle_editor"));
            QVERIFY2(shots.isEmpty(), qPrintable(shots));

            // Apply: render, upload, the pause, then the two messages.
            QVERIFY(click(dlg->findChild<QPushButton *>(QStringLiteral("applyBtn"))));
            QTRY_COMPARE_WITH_TIMEOUT(subtitleMessages(far.box()).size(), sentBefore + 2, 10000);
            QTRY_VERIFY(QApplication::activeModalWidget() == dlg); // the busy overlay is gone

            // Escape closes the editor, as a person leaves it.
            QVERIFY(e2e::keys({QStringLiteral("Escape")}));
            QTRY_VERIFY(!dlg->isVisible());
        });
        QVERIFY(click(page->findChild<QPushButton *>(QStringLiteral("pushButton_OSD"))));
        MC_VERIFY_STEPS_RAN(inEditor);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!dlg->isVisible());

        // The box got one file: the bitmap as rendered here, byte for byte.
        const QList<simdecoder::ReceivedUpload> uploads =
            far.peer->call([](SimWholeBox &b) { return b.uploads().uploads(); });
        QCOMPARE(uploads.size(), 1);
        const simdecoder::ReceivedUpload &up = uploads.at(0);
        QVERIFY(up.complete);
        QCOMPARE(up.type, 0x6802u);
        QCOMPARE(up.name, QByteArray("osd.bmp"));
        QCOMPARE(up.extra, QByteArray());
        const QByteArray &bmp = up.data;
        QCOMPARE(int(up.size), bmp.size());
        QVERIFY(bmp.startsWith("BM"));
        QCOMPARE(int(le32(bmp, 2)), bmp.size());
        QCOMPARE(le32(bmp, 18), 1920u);
        QCOMPARE(qAbs(qint32(le32(bmp, 22))), 200);
        QCOMPARE(int(uchar(bmp.at(28))), 24);
        const QString kept = programPath(QStringLiteral("/Preview/bmp/wall_osd_0_0.bmp"));
        QCOMPARE(apptest::readAll(kept), bmp);
        CreatTextBmp local;
        QVERIFY(local.render(1920, 200, subtitleFontFile(0), 48, kSubtitle, QColor(QStringLiteral("#FFFFFF")),
                             QColor(QStringLiteral("#0000FF")), false, Qt::AlignCenter, false));
        QTemporaryDir scratch;
        QVERIFY(local.save(scratch.filePath(QStringLiteral("local.bmp"))));
        QCOMPARE(apptest::readAll(scratch.filePath(QStringLiteral("local.bmp"))), bmp);

        // Then where and how to show it, and to show it.
        const QList<QByteArray> sent = subtitleMessages(far.box()).mid(sentBefore);
        QCOMPARE(sent, (QList<QByteArray>{R"({"cmd":"setosd1info","direction":0,"step":0,"x":0,"y":0})",
                                          R"({"cmd":"setosd1status","status":1})"}));

        // The subtitle is kept in the database file, under the box's address.
        QCOMPARE(databaseRows(programPath(QStringLiteral("/Preview/database/NodeDeck.db")), far.boxIp),
                 QStringList{QStringLiteral("0|") + kSubtitle});

        for (const MessageBoxDriver::Box &b : unexpected.boxes())
            qWarning("unexpected message: %s", qPrintable(b.text));
        QCOMPARE(unexpected.unexpectedCount(), 0);
        QVERIFY(messages.isEmpty());
        window.close();
    }
};

QTEST_MAIN(tst_ScreenSubtitleE2E)
#include "tst_screen_subtitle_e2e.moc"
