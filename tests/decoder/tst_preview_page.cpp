// The Preview page on its own: the box list, the JSON replies it takes into
// its fields, Shift selection, Modify's JSON, the preview-source choice, and
// how it hosts the subtitle editor and the upgrade dialog; the bounds that
// hold when a box, or anything claiming to be one, answers without end.
// Runs in a network namespace of its own: the "box" is a socket on
// 127.0.0.1:6004 that the page's requests reach, and its replies arrive on
// the page's socket from 127.0.0.1.
#include <QtTest>
#include "link/state/write/DeviceRecord.h"

#include "tests/support/AppTestHome.h"
#include "core/Settings.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"
#include "decoder/media/playThread.h"
#include "decoder/ui/PictureLabel.h"
#include "decoder/net/JsonChannel.h"
#include "decoder/net/SearchThread.h"
#include "decoder/protocol/JsonMessages.h"
#include "decoder/storage/DecoderDatabase.h"
#include "decoder/ui/CameraDialg.h"
#include "decoder/ui/Ui_Preview.h"
#include "decoder/ui/UpdateDlg.h"
#include "decoder/ui/WallOsdDlg.h"
#include "decoder/ui/WallOsdWidget.h"
#include "decoder/ui/WallTableLogoDlg.h"
#include "decoder/ui/WallTableLogoWidget.h"
#include "decoder/ui/itemformat.h"
#include "link/state/DeviceState.h"

#include <QApplication>
#include <QAbstractButton>
#include <QGroupBox>
#include <QComboBox>
#include <QProcess>
#include <QLabel>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTcpServer>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace {

SearchNode node(const char *ip, int devType = 3, int linkSpeed = 3)
{
    SearchNode n;
    std::memset(&n, 0, sizeof n);
    qstrncpy(n.ip, ip, sizeof n.ip);
    qstrncpy(n.mac, "00:11:22:33:44:55", sizeof n.mac);
    qstrncpy(n.mask, "255.0.0.0", sizeof n.mask);
    qstrncpy(n.gateway, "127.0.0.254", sizeof n.gateway);
    n.devType = devType;
    n.linkSpeed = linkSpeed;
    return n;
}

VoAttrNode attr(const char *ip)
{
    VoAttrNode a;
    std::memset(&a, 0, sizeof a);
    qstrncpy(a.ip, ip, sizeof a.ip);
    a.width = 1920;
    a.height = 1080;
    a.rate = 60;
    a.valid = 1;
    return a;
}

// Runs `action` and returns the object name (or, for a message box, the
// text) of the modal window it opened, which is closed at once; empty when
// none opened.
QString modalOpenedBy(const std::function<void()> &action)
{
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll.stop();
        auto *box = qobject_cast<QMessageBox *>(modal);
        seen = box ? box->text() : modal->objectName();
        modal->close();
    });
    poll.start();
    action();
    return seen;
}

const char *const kNoDatabaseChild = "MC_PREVIEW_PAGE_NO_DATABASE";

// The lines of the decoder-box log category, kept while the test runs.
QStringList boxNetLines;
QtMessageHandler previousHandler = nullptr;
void keepBoxNetLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "mc.decoder.net")
        boxNetLines << text;
    previousHandler(type, context, text);
}

// The sum of the counts logged in lines that start with `what`.
quint64 loggedCount(const QString &what)
{
    quint64 n = 0;
    for (const QString &line : qAsConst(boxNetLines))
        if (line.startsWith(what))
            n += QRegularExpression(QStringLiteral("(\\d+)")).match(line.mid(what.size())).captured(1).toULongLong();
    return n;
}

} // namespace

class tst_PreviewPage : public QObject
{
    Q_OBJECT
    bool ready = false;
    QTemporaryDir home;  // the database the subtitle editor uses
    QUdpSocket box;      // 127.0.0.1:6004, hears the page's requests
    QUdpSocket stranger; // another address

    QStringList rows(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->data(Qt::UserRole).toString();
        return out;
    }

    // Fills the page's list as a search would and selects the first row.
    QListWidget *listWith(Ui_Preview &page, const QList<const char *> &ips)
    {
        for (const char *ip : ips) {
            page.onsearchreturn(node(ip));
            page.onvoreturn(attr(ip));
        }
        page.onfinish();
        return page.findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
    }

    QList<QJsonObject> heard(int atLeast)
    {
        QList<QJsonObject> out;
        (void)QTest::qWaitFor([&] {
            while (box.hasPendingDatagrams())
                out << QJsonDocument::fromJson(box.receiveDatagram().data()).object();
            return out.size() >= atLeast;
        }, 2000);
        QTest::qWait(50);
        while (box.hasPendingDatagrams())
            out << QJsonDocument::fromJson(box.receiveDatagram().data()).object();
        return out;
    }

    static constexpr const char *kNoRtspServer = "GStreamer's RTSP server is missing (scripts/deps installs it)";

    // A 640x360 stream at rtsp://127.0.0.1:8554/ch0/N; empty when it runs,
    // else why not.
    static QString startRtspServer(QProcess &server)
    {
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('GstRtspServer', '1.0'); "
                                                          "from gi.repository import GstRtspServer")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            return QString::fromLatin1(kNoRtspServer);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(MC_SOURCE_DIR "/tools/rtsp-server/rtsp_server.py"), QStringLiteral("--address"),
                      QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("8554"),
                      QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--height"),
                      QStringLiteral("360")});
        if (!server.waitForStarted(5000))
            return QStringLiteral("the RTSP server did not start");
        QByteArray out;
        for (int i = 0; i < 75 && !out.contains("ready") && server.state() != QProcess::NotRunning; ++i) {
            server.waitForReadyRead(200);
            out += server.readAllStandardOutput();
        }
        return out.contains("ready") ? QString() : QStringLiteral("the RTSP server did not come up");
    }

    void reply(QUdpSocket &from, const QByteArray &json)
    {
        from.writeDatagram(json, QHostAddress(QStringLiteral("127.0.0.2")), 6004);
    }

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(keepBoxNetLines);
        if (qEnvironmentVariableIsEmpty(kNoDatabaseChild))
            QVERIFY(apptest::makeRuntimeHome(home));
        if (::geteuid() != 0)
            QSKIP("needs root to make its own network namespace (CI runs as root)");
        if (::unshare(CLONE_NEWNET) != 0 || ::system("ip link set lo up") != 0)
            QSKIP("network namespaces are not available here");
        QVERIFY(box.bind(QHostAddress(QStringLiteral("127.0.0.1")), 6004,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        ready = true;
    }

    void init()
    {
        if (!ready)
            QSKIP("no test network");
        while (box.hasPendingDatagrams())
            box.receiveDatagram();
    }

    void listSortedFilteredAndUnique()
    {
        Ui_Preview page;
        page.onsearchreturn(node("192.168.1.10"));
        page.onsearchreturn(node("192.168.1.9"));
        page.onsearchreturn(node("10.0.0.2"));
        page.onsearchreturn(node("10.0.0.2")); // the same box on a second socket
        page.onsearchreturn(node("10.0.0.3"));  // never answers the attribute query
        page.onsearchreturn(node("10.0.0.4", 2)); // another kind of box
        for (const char *ip : {"192.168.1.10", "192.168.1.9", "10.0.0.2", "10.0.0.4", "10.9.9.9"})
            page.onvoreturn(attr(ip));
        page.onfinish();
        QCOMPARE(page.boxes().size(), 5);
        auto *list = page.findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        QCOMPARE(rows(list), (QStringList{"10.0.0.2", "192.168.1.9", "192.168.1.10"}));
        QCOMPARE(itemformat::speedText(3), QStringLiteral("1000M"));
        QCOMPARE(itemformat::speedText(9), QStringLiteral("N/A"));
    }

    void rowClickFillsFieldsAndAsks()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1"});
        QCOMPARE(list->count(), 1);
        page.onitemclick(list->item(0));
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lineEdit_Ip"))->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lineEdit_Mac"))->text(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("comboBox_DevOut"))->currentText(),
                 QStringLiteral("1920X1080@60"));
        const auto got = heard(3);
        QStringList cmds;
        for (const QJsonObject &o : got)
            cmds << o.value(QStringLiteral("cmd")).toString();
        QCOMPARE(cmds, (QStringList{"getuserboardinfo", "getvencattr", "getviinfo"}));
    }

    void jsonRepliesFillFields()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1"});
        page.onitemclick(list->item(0));
        heard(3);
        auto *encOut = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncOut"));
        auto *encIn = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncIn"));
        auto *rate = page.findChild<QComboBox *>(QStringLiteral("comboBox_Rate"));
        auto *dev = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_Dev"));

        reply(box, R"({"cmd":"getvencattr","vencattr":[{"bitrate":4000,"width":1280,"height":720,"fps":50}]})");
        QTRY_COMPARE(page.currentBitrate(), 4000);
        QCOMPARE(rate->currentText(), QStringLiteral("4000 kbps"));
        QCOMPARE(encOut->currentIndex(), 3);

        const int entries = encOut->count();
        for (int i = 0; i < 2; ++i) {
            reply(box, R"({"cmd":"getvencattr","vencattr":[{"bitrate":3000,"width":1920,"height":1080,"fps":30}]})");
            QTRY_COMPARE(encOut->currentText(), QStringLiteral("1920X1080@30"));
        }
        QCOMPARE(encOut->count(), entries + 1);
        QCOMPARE(page.currentBitrate(), 3000);
        QCOMPARE(rate->currentText(), QStringLiteral("4000 kbps")); // no entry for 3000

        reply(box, R"({"cmd":"getviinfo","width":3840,"height":2160,"fps":30})");
        QTRY_COMPARE(encIn->currentText(), QStringLiteral("3840X2160@30"));

        reply(box, R"({"cmd":"getuserboardinfo","name":""})");
        QTRY_COMPARE(dev->text(), QStringLiteral("N/A"));
        QCOMPARE(QByteArray(page.selectedBox().node.userDefInfo.name), QByteArray("N/A"));

        // Another address, and bytes that are no JSON object: ignored.
        reply(stranger, R"({"cmd":"getuserboardinfo","name":"Intruder"})");
        reply(box, "not json");
        reply(box, R"({"cmd":"getuserboardinfo","name":"Hall A"})");
        QTRY_COMPARE(dev->text(), QStringLiteral("Hall A"));
        QTest::qWait(100);
        QCOMPARE(dev->text(), QStringLiteral("Hall A"));
    }

    // The selected box answers with a stream of formats, each new: the
    // lists keep the first ones, select those again when they come back,
    // and count the rest in the log.
    void formatListsCappedUnderAStreamOfReplies()
    {
        constexpr int kDistinct = 200;
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1"});
        page.onitemclick(list->item(0));
        heard(3);
        boxNetLines.clear();
        auto *encOut = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncOut"));
        auto *encIn = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncIn"));
        auto *json = page.findChild<JsonChannel *>();
        QVERIFY(json);
        const int outBefore = encOut->count(), inBefore = encIn->count();
        const quint64 readBefore = json->readTotal();
        int sent = 0;
        for (int i = 0; i < kDistinct; ++i) {
            reply(box, QStringLiteral(R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000,"fps":30,"height":720,"width":%1}]})")
                           .arg(1000 + i)
                           .toUtf8());
            reply(box, QStringLiteral(R"({"cmd":"getviinfo","fps":25,"height":%1,"width":3840})").arg(1000 + i).toUtf8());
            sent += 2;
            if (i % 40 == 39) // read as it comes: nothing lost to a full socket
                QTRY_COMPARE(json->readTotal(), readBefore + quint64(sent));
        }
        QTRY_COMPARE(json->readTotal(), readBefore + quint64(sent));
        QCOMPARE(encOut->count(), outBefore + Ui_Preview::kMaxAddedFormats);
        QCOMPARE(encIn->count(), inBefore + Ui_Preview::kMaxAddedFormats);
        QCOMPARE(encOut->itemText(outBefore), QStringLiteral("1000X720@30"));
        QCOMPARE(encOut->itemText(encOut->count() - 1), QStringLiteral("1063X720@30"));
        QCOMPARE(encIn->itemText(encIn->count() - 1), QStringLiteral("3840X1063@25"));
        // A listed format still selects its entry; a built-in one too.
        reply(box, R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000,"fps":30,"height":720,"width":1010}]})");
        QTRY_COMPARE(encOut->currentText(), QStringLiteral("1010X720@30"));
        reply(box, R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000,"fps":50,"height":720,"width":1280}]})");
        QTRY_COMPARE(encOut->currentIndex(), 3);
        QCOMPARE(encOut->count(), outBefore + Ui_Preview::kMaxAddedFormats);
        QTRY_COMPARE(loggedCount(QStringLiteral("RES-O:")), quint64(kDistinct - Ui_Preview::kMaxAddedFormats));
        QCOMPARE(loggedCount(QStringLiteral("RES-I:")), quint64(kDistinct - Ui_Preview::kMaxAddedFormats));
        QVERIFY(boxNetLines.size() <= 6); // counts, not a line per reply
    }

    // Values no box can have are not shown (so Modify cannot send them
    // back) and are counted in the log.
    void outOfRangeFormatsIgnored()
    {
        Ui_Preview page;
        page.onsearchreturn(node("127.0.0.1"));
        VoAttrNode hostile = attr("127.0.0.1");
        hostile.width = 0xFFFFFFFFu; // -1 as a signed number
        page.onvoreturn(hostile);
        page.onfinish();
        auto *list = page.findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
        QCOMPARE(list->count(), 1);
        boxNetLines.clear();
        page.onitemclick(list->item(0));
        heard(3);
        auto *encOut = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncOut"));
        auto *encIn = page.findChild<QComboBox *>(QStringLiteral("comboBox_EncIn"));
        auto *devOut = page.findChild<QComboBox *>(QStringLiteral("comboBox_DevOut"));
        QCOMPARE(devOut->currentText(), QString());
        const int outBefore = encOut->count(), inBefore = encIn->count();
        const QList<QByteArray> replies = {
            R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000,"width":-1e308,"height":1.5e9,"fps":-0.5}]})",
            R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000,"width":1920,"height":1080,"fps":241}]})",
            R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000,"width":16385,"height":1080,"fps":60}]})",
            R"({"cmd":"getviinfo","width":0,"height":1080,"fps":60})",
            R"({"cmd":"getviinfo","width":1920,"height":1080,"fps":59.94})",
        };
        auto *json = page.findChild<JsonChannel *>();
        const quint64 readBefore = json->readTotal();
        for (const QByteArray &r : replies)
            reply(box, r);
        QTRY_COMPARE(json->readTotal(), readBefore + quint64(replies.size()));
        QCOMPARE(encOut->count(), outBefore);
        QCOMPARE(encIn->count(), inBefore);
        QCOMPARE(encOut->currentText(), QString());
        QCOMPARE(page.currentBitrate(), 2000); // the rest of a reply still counts
        QTRY_COMPARE(loggedCount(QStringLiteral("preview page:")), quint64(replies.size() + 1));
        // The largest format a box can have is taken.
        reply(box, R"({"cmd":"getviinfo","width":16384,"height":16384,"fps":240})");
        QTRY_COMPARE(encIn->currentText(), QStringLiteral("16384X16384@240"));
    }

    // A flood of search replies with distinct valid addresses: the list
    // stops at its bound with one note in the status log, repeats are
    // found by address, and the queries that follow wait their turn.
    void boxListCapped()
    {
        Ui_Preview page;
        takeStatusWarnings();
        const int offered = Ui_Preview::kMaxBoxes + 500;
        for (int i = 0; i < offered; ++i) {
            const QByteArray ip = QStringLiteral("10.%1.%2.%3").arg(i / 60000 + 1).arg(i / 250 % 240).arg(i % 250 + 1).toLatin1();
            page.onsearchreturn(node(ip.constData()));
            page.onsearchreturn(node(ip.constData())); // the same box on the other socket
        }
        QCOMPARE(page.boxes().size(), Ui_Preview::kMaxBoxes);
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).contains(QStringLiteral("1024")), qPrintable(warnings.at(0)));
        auto *search = page.findChild<SearchThread *>();
        QVERIFY(search);
        QVERIFY(search->queriesWaiting() > 0);
        QVERIFY(search->queriesWaiting() <= Ui_Preview::kMaxBoxes);
        // The last box kept still takes its attributes.
        const QByteArray last = page.boxes().last().node.ip;
        page.onvoreturn(attr(last.constData()));
        QCOMPARE(QByteArray(page.boxes().last().attr.ip), last);
        // A new search starts from an empty list and may note again.
        page.searchip();
        QCOMPARE(page.boxes().size(), 0);
        page.onsearchreturn(node("10.0.0.1"));
        QCOMPARE(page.boxes().size(), 1);
    }

    void shiftAddsRows()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"10.0.0.1", "10.0.0.2"});
        auto checked = [&] {
            QList<bool> out;
            for (int i = 0; i < list->count(); ++i)
                out << qobject_cast<itemformat *>(list->itemWidget(list->item(i)))->isChecked();
            return out;
        };
        page.onitemclick(list->item(0));
        QTest::keyPress(&page, Qt::Key_Shift);
        page.onitemclick(list->item(1));
        QTest::keyRelease(&page, Qt::Key_Shift);
        QCOMPARE(checked(), (QList<bool>{true, true}));
        QCOMPARE(QByteArray(page.selectedBox().node.ip), QByteArray("10.0.0.2"));
        page.onitemclick(list->item(0));
        QCOMPARE(checked(), (QList<bool>{true, false}));
    }

    void modifySendsOnlyTheChangedBitrate()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1"});
        page.onitemclick(list->item(0));
        heard(3);
        reply(box, R"({"cmd":"getvencattr","vencattr":[{"bitrate":2000}]})");
        QTRY_COMPARE(page.currentBitrate(), 2000);
        auto *rate = page.findChild<QComboBox *>(QStringLiteral("comboBox_Rate"));
        rate->setCurrentText(QStringLiteral("4000 kbps"));
        page.modifyclick();
        const auto got = heard(1);
        QCOMPARE(got.size(), 1); // ENC-Out is empty: no format
        QCOMPARE(QJsonDocument(got.at(0)).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"bitrate":4000,"cmd":"setvencattr","enctype":0,"id":0})"));
        // With no box selected Modify sends nothing and says why.
        Ui_Preview empty;
        QCOMPARE(modalOpenedBy([&] { empty.modifyclick(); }), M_Tip_SelectBoxFirst);
        QCOMPARE(heard(1).size(), 0);
    }

    void rowClickPointsBannersAndCameraListTakesReplies()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1"});
        page.onitemclick(list->item(0));
        heard(3);
        QCOMPARE(page.bannerDialog()->editor()->ip(), QStringLiteral("127.0.0.1"));
        auto *urls = page.cameraDialog()->findChild<QListWidget *>(QStringLiteral("listWidget"));
        reply(stranger, "{\"cmd\":\"getrtspconfig\",\"urlArray\":[{\"url\":\"rtsp://10.0.0.66/x\"}]}");
        reply(box, QByteArray("{\"cmd\":\"getrtspconfig\",\"urlArray\":[{\"url\":\"rtsp://u:pw@10.0.0.65/a\"},")
                       + "{\"nourl\":1},{\"url\":\"rtsp://10.0.0.65:8554/ch0/0\"}]}");
        QTRY_COMPARE(urls->count(), 2);
        QCOMPARE(urls->item(0)->text(), QStringLiteral("rtsp://u:******@10.0.0.65/a"));
        QCOMPARE(urls->item(0)->data(Qt::UserRole).toString(), QStringLiteral("rtsp://u:pw@10.0.0.65/a"));
        QTest::qWait(100);
        QCOMPARE(urls->count(), 2);
    }

    // The selected box answering the camera query without end: the list
    // stops at its bound and the rest is counted in the log.
    void cameraListCapped()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1"});
        page.onitemclick(list->item(0));
        heard(3);
        boxNetLines.clear();
        auto *urls = page.cameraDialog()->findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *json = page.findChild<JsonChannel *>();
        const quint64 readBefore = json->readTotal();
        constexpr int kReplies = 20, kPerReply = 5;
        for (int i = 0; i < kReplies; ++i) {
            QByteArray r = "{\"cmd\":\"getrtspconfig\",\"urlArray\":[";
            for (int k = 0; k < kPerReply; ++k)
                r += QStringLiteral("%1{\"url\":\"rtsp://10.0.0.65/c%2\"}").arg(k ? "," : "").arg(i * kPerReply + k).toUtf8();
            reply(box, r + "]}");
        }
        QTRY_COMPARE(json->readTotal(), readBefore + kReplies);
        QCOMPARE(urls->count(), CameraDialg::kMaxCameraUrls);
        QCOMPARE(urls->item(urls->count() - 1)->data(Qt::UserRole).toString(), QStringLiteral("rtsp://10.0.0.65/c63"));
        QTRY_COMPARE(loggedCount(QStringLiteral("camera list:")), quint64(kReplies * kPerReply - CameraDialg::kMaxCameraUrls));
    }

    void cameraDialogSends()
    {
        CameraDialg camera;
        QList<QJsonObject> sent;
        for (auto signal : {&CameraDialg::signaladd, &CameraDialg::signalremove, &CameraDialg::signalplay,
                            &CameraDialg::signalstop, &CameraDialg::signalrefresh})
            connect(&camera, signal, this, [&sent](const QJsonObject &o) { sent << o; });
        auto cmds = [&sent] {
            QStringList out;
            for (const QJsonObject &o : sent)
                out << o.value(QStringLiteral("cmd")).toString();
            sent.clear();
            return out;
        };
        auto *del = camera.findChild<QPushButton *>(QStringLiteral("btn_del"));
        auto *start = camera.findChild<QPushButton *>(QStringLiteral("btn_start"));
        del->click(); // nothing listed, nothing chosen
        start->click();
        QCOMPARE(cmds(), QStringList());
        camera.setCameraBox(QStringLiteral("10.0.0.1"));
        camera.addCameraUrl(QStringLiteral("rtsp://10.0.0.65:8554/ch0/0"));
        del->click(); // listed but none chosen
        QCOMPARE(cmds(), QStringList());
        camera.findChild<QListWidget *>(QStringLiteral("listWidget"))->setCurrentRow(0);
        start->click();
        start->click();
        QCOMPARE(cmds(), QStringList{"openwindow"});
        // The URL open on one box does not keep it from starting on another.
        camera.setCameraBox(QStringLiteral("10.0.0.2"));
        start->click();
        QCOMPARE(cmds(), QStringList{"openwindow"});
        QCOMPARE(camera.currentUrl(), QStringLiteral("rtsp://10.0.0.65:8554/ch0/0"));
        camera.setCameraBox(QStringLiteral("10.0.0.1"));
        start->click();
        QCOMPARE(cmds(), QStringList());
        camera.findChild<QPushButton *>(QStringLiteral("btn_stop"))->click();
        start->click();
        QCOMPARE(cmds(), (QStringList{"clearwindows", "openwindow"}));
        // An input cancelled sends no URL but still reads the list again.
        QTimer::singleShot(0, this, [] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, mctest::kTryBoundMs);
            if (QWidget *input = QApplication::activeModalWidget())
                input->close();
        });
        camera.findChild<QPushButton *>(QStringLiteral("btn_add"))->click();
        QCOMPARE(cmds(), QStringList{"getrtspconfig"});
    }

    void previewSourceChoice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("stored");
        // The choice stays in the list box: the record keeps what the
        // device reported until the device answers.
        QTest::newRow("input 3") << 3 << 2 << 99;
        QTest::newRow("expand card") << 8 << 2 << 99;
        QTest::newRow("output 3") << 12 << 2 << 99;
        QTest::newRow("past the end") << 17 << 0 << 99;
    }

    void previewSourceChoice()
    {
        QFETCH(int, index);
        QFETCH(int, updates);
        QFETCH(int, stored);
        record::resetDeviceState();
        record::deviceState.inputCount = 8;
        record::deviceState.expandInputCount = 1;
        record::deviceState.outputCount = 8;
        record::deviceState.expandInputCard.previewSource = 99;
        Ui_Preview page;
        page.fillPreviewSources();
        QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("comboBox_PreviewSelect"))->count(), 17);
        QSignalSpy emitted(&page, &Ui_Preview::SGL_UpdateEmit);
        page.SLT_PreviewSelect(index);
        QCOMPARE(emitted.count(), updates);
        QCOMPARE(int(record::deviceState.expandInputCard.previewSource), stored);
        record::resetDeviceState();
    }

    // A double click on another box while one plays switches in one step:
    // the old picture goes, the new stream is asked for, and the title
    // names a box only once its picture shows. The first box streams from
    // a real RTSP server on 127.0.0.1; nothing serves the second.
    void doubleClickAnotherBoxSwitchesInOneStep()
    {
        QProcess server;
        const QString why = startRtspServer(server);
        if (why == kNoRtspServer)
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));

        Ui_Preview page;
        page.resize(1500, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QListWidget *list = listWith(page, {"127.0.0.1", "127.0.0.9"});
        auto *title = page.findChild<QLabel *>(QStringLiteral("label_Title"));
        auto *video = page.findChild<PictureLabel *>(QStringLiteral("label_Video"));
        auto *player = page.findChild<playThread *>();
        QVERIFY(player);
        auto doubleClick = [&](int row) {
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(0);
        QTRY_VERIFY_WITH_TIMEOUT(!video->picture().isNull(), 15000);
        QCOMPARE(title->text(), QStringLiteral("127.0.0.1"));

        doubleClick(1);
        QVERIFY(video->picture().isNull());
        QVERIFY(title->text() != QStringLiteral("127.0.0.1"));
        QCOMPARE(player->url(), playThread::previewUrl(QStringLiteral("127.0.0.9")));
        QVERIFY(!player->isStopped()); // reaching the second box already
        QTest::qWait(500);
        QVERIFY(video->picture().isNull()); // nothing of the first box comes back

        doubleClick(0);
        QCOMPARE(player->url(), playThread::previewUrl(QStringLiteral("127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(!video->picture().isNull(), 15000);
        QCOMPARE(title->text(), QStringLiteral("127.0.0.1"));
        server.terminate();
        server.waitForFinished(5000);
    }

    // Until its first picture the picture area says what the player does:
    // reaching the box, or that the box did not serve its stream (refused,
    // or a server that never answers) and is tried again; in the language
    // chosen, also after a switch. The first picture takes the words away.
    void streamStateUntilTheFirstPicture_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("served"); // "stream", "refused", "silent" or "sizeless"
        QTest::addColumn<bool>("chinese");
        QTest::newRow("stream") << QStringLiteral("127.0.0.1") << QStringLiteral("stream") << false;
        QTest::newRow("refused") << QStringLiteral("127.0.0.9") << QStringLiteral("refused") << false;
        QTest::newRow("silent server") << QStringLiteral("127.0.0.5") << QStringLiteral("silent") << false;
        // A stream that never tells its picture size cannot be shown.
        QTest::newRow("0x0 stream") << QStringLiteral("127.0.0.6") << QStringLiteral("sizeless") << false;
        QTest::newRow("refused, then Chinese") << QStringLiteral("127.0.0.9") << QStringLiteral("refused") << true;
    }

    void streamStateUntilTheFirstPicture()
    {
        QFETCH(QString, box);
        QFETCH(QString, served);
        QFETCH(bool, chinese);
        QProcess server;
        if (served == QStringLiteral("stream")) {
            const QString why = startRtspServer(server);
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
        }
        if (served == QStringLiteral("sizeless")) {
            server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(MC_SOURCE_DIR "/tools/rtsp-server/sizeless_rtsp.py"), QStringLiteral("--address"),
                          box, QStringLiteral("--port"), QStringLiteral("8554")});
            QVERIFY(server.waitForStarted(5000));
            QVERIFY(server.waitForReadyRead(5000));
            QVERIFY(server.readAllStandardOutput().contains("ready"));
        }
        QTcpServer silent; // takes the connection and never says a word
        if (served == QStringLiteral("silent"))
            QVERIFY(silent.listen(QHostAddress(box), 8554));

        Ui_Preview page;
        page.resize(1500, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QListWidget *list = listWith(page, {qPrintable(box)});
        auto *state = page.findChild<QLabel *>(QStringLiteral("label_StreamState"));
        auto *player = page.findChild<playThread *>();
        QVERIFY(state && player);
        player->setIoTimeout(std::chrono::milliseconds(1000));
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(state->isVisible());
        QCOMPARE(state->text(), QStringLiteral("connecting: ") + box);
        if (served == QStringLiteral("stream")) {
            QTRY_VERIFY_WITH_TIMEOUT(!state->isVisible(), 15000);
            QVERIFY(player->isReceiving());
            server.terminate();
            server.waitForFinished(5000);
            return;
        }
        if (served == QStringLiteral("silent")) {
            // Still reaching it while the open waits for an answer.
            QTest::qWait(600);
            QCOMPARE(state->text(), QStringLiteral("connecting: ") + box);
        }
        const QString retrying = QStringLiteral("no stream from %1, retrying").arg(box);
        QTRY_COMPARE_WITH_TIMEOUT(state->text(), retrying, 5000);
        // Tried again and again: the words stay.
        QTest::qWait(1500);
        QVERIFY(state->isVisible());
        QCOMPARE(state->text(), retrying);
        QVERIFY(!player->isStopped());
        if (chinese) {
            if (!QFile::exists(configFilePath())) { // the languages are read only beside a settings file
                QFile config(configFilePath());
                QVERIFY(config.open(QIODevice::WriteOnly));
            }
            Key_LanguageIsEnglish = QStringLiteral("0");
            loadSettingsAndLanguage(true);
            page.applyLanguageTexts(false, true);
            const QString zh = state->text();
            Key_LanguageIsEnglish = QStringLiteral("1");
            loadSettingsAndLanguage(true);
            QCOMPARE(zh, QString::fromUtf8("未收到视频流 %1, 正在重试").arg(box));
        }
        // A double click gives up; the words go with the attempt.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!state->isVisible());
        QVERIFY(player->wait(3000));
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    // While the picture cannot be seen (the page hidden, as behind another
    // tab, or its window minimised) the stream is still read and decoded,
    // but no picture is converted or handed over; shown again, the pictures
    // come at once.
    void noPicturesWhileUnseen_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("page hidden") << false;
        QTest::newRow("window minimised") << true;
    }

    void noPicturesWhileUnseen()
    {
        QFETCH(bool, minimise);
        QProcess server;
        const QString why = startRtspServer(server);
        if (why == kNoRtspServer)
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QWidget window;
        window.resize(1500, 700);
        auto *page = new Ui_Preview;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QListWidget *list = listWith(*page, {"127.0.0.1"});
        auto *video = page->findChild<PictureLabel *>(QStringLiteral("label_Video"));
        auto *player = page->findChild<playThread *>();
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(!video->picture().isNull(), 15000);
        if (minimise)
            window.showMinimized();
        else
            page->hide();
        QTRY_VERIFY(!video->isShown());
        QTest::qWait(100);
        const quint64 converted = player->stageTimes().converted;
        const quint64 decoded = player->decodedFrames();
        const QImage last = video->picture();
        QTest::qWait(1000);
        QVERIFY2(player->decodedFrames() >= decoded + 10, "the stream is no longer decoded");
        QCOMPARE(player->stageTimes().converted, converted);
        QVERIFY(video->picture() == last);
        if (minimise)
            window.showNormal();
        else
            page->show();
        QTRY_VERIFY(video->isShown());
        QTRY_VERIFY_WITH_TIMEOUT(player->stageTimes().converted > converted, 2000);
        QTRY_VERIFY(video->picture() != last);
        player->stopVideo();
        QVERIFY(player->wait(3000));
        server.terminate();
        server.waitForFinished(5000);
    }

    void rowClickPointsTheSubtitleEditor()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1", "127.0.0.2"});
        auto *dlg = page.findChild<WallOsdDlg *>();
        QVERIFY(dlg);
        QCOMPARE(dlg->editor()->ip(), QString());
        page.onitemclick(list->item(1));
        QCOMPARE(dlg->editor()->ip(), QStringLiteral("127.0.0.2"));
        page.onitemclick(list->item(0));
        QCOMPARE(dlg->editor()->ip(), QStringLiteral("127.0.0.1"));
        QVERIFY(!dlg->isVisible());
    }

    void osdOpensTheSubtitleEditor()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1", "300.0.0.1"});
        const QString editor = QStringLiteral("WallOsdDlg");
        const auto osd = [&] { return modalOpenedBy([&] { page.onosdchange(); }); };
        // No box selected, or an address that is none: nothing opens.
        QCOMPARE(osd(), QString());
        QCOMPARE(list->item(1)->data(Qt::UserRole).toString(), QStringLiteral("300.0.0.1"));
        page.onitemclick(list->item(1));
        QCOMPARE(osd(), QString());
        page.onitemclick(list->item(0));
        QCOMPARE(osd(), editor);
        QVERIFY(!page.findChild<WallOsdDlg *>()->isVisible());
        // A Ctrl pressed and released alone while the page has the focus
        // flips the choice to the banner editor and back; a repeat of a
        // held key, or Ctrl used for a shortcut, flips nothing.
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *dev = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_Dev"));
        dev->setFocus();
        QTRY_VERIFY(dev->hasFocus());
        QTest::keyPress(dev, Qt::Key_Control);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(dev, &repeat);
        QVERIFY(!page.bannerToggle());
        QTest::keyRelease(dev, Qt::Key_Control);
        QVERIFY(page.bannerToggle());
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("pushButton_OSD"))->text(), SpushButton_OSD_Banner);
        QCOMPARE(osd(), QStringLiteral("WallTableLogoDlg"));
        QCOMPARE(page.bannerDialog()->editor()->ip(), QStringLiteral("127.0.0.1"));
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        dev->setFocus();
        QTRY_VERIFY(dev->hasFocus());
        QTest::keyPress(dev, Qt::Key_Control);
        QTest::keyClick(dev, Qt::Key_A, Qt::ControlModifier);
        QTest::keyRelease(dev, Qt::Key_Control);
        QVERIFY(page.bannerToggle());
        QTest::keyPress(dev, Qt::Key_Control);
        QTest::keyRelease(dev, Qt::Key_Control);
        QVERIFY(!page.bannerToggle());
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("pushButton_OSD"))->text(), SpushButton_OSD);
        QCOMPARE(osd(), editor);
    }

    // Ctrl+click (a multiple choice in the list, or a click on a field) and
    // Ctrl+wheel over the preview choose no editor: only a Ctrl with
    // nothing between its press and release does.
    void ctrlWithAClickBetweenFlipsNothing_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("wheel");
        QTest::newRow("row") << QStringLiteral("listWidget_Boxes") << false << false;
        QTest::newRow("row, double") << QStringLiteral("listWidget_Boxes") << true << false;
        QTest::newRow("field") << QStringLiteral("lineEdit_Mask") << false << false;
        QTest::newRow("wheel on the preview") << QStringLiteral("label_Video") << false << true;
    }

    void ctrlWithAClickBetweenFlipsNothing()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, doubleClick);
        QFETCH(bool, wheel);
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1", "127.0.0.2"});
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QWidget *target = page.findChild<QWidget *>(clicked);
        QVERIFY(target);
        if (auto *view = qobject_cast<QListWidget *>(target))
            target = view->viewport();
        const QPoint at = target == list->viewport() ? list->visualItemRect(list->item(1)).center()
                                                     : target->rect().center();
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
        if (wheel) {
            QWheelEvent turn(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                             Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &turn);
        } else if (doubleClick)
            QTest::mouseDClick(target, Qt::LeftButton, Qt::ControlModifier, at);
        else
            QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier, at);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
        QVERIFY(!page.bannerToggle());
        // Ctrl alone after it still flips.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
        QVERIFY(page.bannerToggle());
    }

    void upgradeTakesTheTickedBoxesInRowOrder()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"10.0.0.9", "10.0.0.10", "10.0.0.2"});
        auto *dlg = page.findChild<UpdateDlg *>();
        QVERIFY(dlg);
        const auto upgrade = [&] { return modalOpenedBy([&] { page.onupgrade(); }); };
        QCOMPARE(upgrade(), QString()); // nothing ticked
        QVERIFY(page.upgradeTargets().isEmpty());

        for (int row : {2, 0})
            qobject_cast<itemformat *>(list->itemWidget(list->item(row)))->setChecked(true);
        QCOMPARE(upgrade(), QStringLiteral("UpdateDlg"));
        QStringList ips;
        for (const UpgradeTarget &t : page.upgradeTargets())
            ips << t.ip;
        QCOMPARE(ips, (QStringList{"10.0.0.2", "10.0.0.10"}));
        QCOMPARE(page.upgradeTargets().at(0).devType, 3);
        auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("10.0.0.2"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("10.0.0.10"));
    }

    void dialogTextsFollowTheLanguage()
    {
        Ui_Preview page;
        const QString subtitle = Ui_Z_Win, upgrade = Ui_Up_Win;
        Ui_Z_Win = QStringLiteral("Untertitel");
        Ui_Up_Win = QStringLiteral("Aktualisierung");
        page.applyLanguageTexts(false, true);
        QCOMPARE(page.findChild<WallOsdDlg *>()->windowTitle(), QStringLiteral("Untertitel"));
        QCOMPARE(page.findChild<UpdateDlg *>()->windowTitle(), QStringLiteral("Aktualisierung"));
        Ui_Z_Win = subtitle;
        Ui_Up_Win = upgrade;
    }

    // Without the database file the editor stays closed and the operator is
    // told why, at start in the status log and on OSD in a message. The
    // file is looked for once per process, so this runs in a child.
    void osdWithoutTheDatabaseSaysWhy()
    {
        if (!qEnvironmentVariableIsEmpty(kNoDatabaseChild)) {
            QVERIFY(!QFileInfo::exists(qEnvironmentVariable("MATRIX_CONSOLE_HOME") + "/Preview/database/NodeDeck.db"));
            takeStatusWarnings();
            Ui_Preview page;
            const QStringList warnings = takeStatusWarnings();
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.at(0).contains(QStringLiteral("NodeDeck.db")), qPrintable(warnings.at(0)));
            QListWidget *list = listWith(page, {"127.0.0.1"});
            page.onitemclick(list->item(0));
            const QString said = modalOpenedBy([&] { page.onosdchange(); });
            // In the language chosen (English here), naming the file.
            QCOMPARE(said, M_Tip_SubtitleDbMissing + QStringLiteral(": ") + QDir::toNativeSeparators(GlobalData::databaseFilePath()));
            QVERIFY2(said.startsWith(QStringLiteral("The subtitle database")), qPrintable(said));
            return;
        }
        QTemporaryDir bare;
        QVERIFY(bare.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kNoDatabaseChild), QStringLiteral("1"));
        env.insert(QStringLiteral("MATRIX_CONSOLE_HOME"), bare.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("osdWithoutTheDatabaseSaysWhy")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // In the English interface no text of the page or of its dialogs is
    // Chinese: captions, titles, tips, list entries, table headers and
    // cells (the subtitle fonts' own names aside).
    void noChineseInTheEnglishInterface()
    {
        Ui_Preview page;
        QListWidget *list = listWith(page, {"127.0.0.1"});
        page.applyLanguageTexts(false, true);
        const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        QStringList found;
        QList<QWidget *> widgets = page.findChildren<QWidget *>();
        for (QWidget *w : qAsConst(widgets)) {
            if (!w->isWindow() && w->isHidden())
                continue;
            QStringList texts{w->toolTip()};
            if (w->isWindow())
                texts << w->windowTitle();
            if (auto *label = qobject_cast<QLabel *>(w))
                texts << label->text();
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                texts << button->text();
            if (auto *group = qobject_cast<QGroupBox *>(w))
                texts << group->title();
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                texts << edit->placeholderText();
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                if (combo->objectName() == QLatin1String("m_fontSelBox"))
                    continue; // the fonts' names
                for (int i = 0; i < combo->count(); ++i)
                    texts << combo->itemText(i);
            }
            if (auto *table = qobject_cast<QTableWidget *>(w)) {
                for (int c = 0; c < table->columnCount(); ++c)
                    if (QTableWidgetItem *item = table->isColumnHidden(c) ? nullptr : table->horizontalHeaderItem(c))
                        texts << item->text();
            }
            for (const QString &t : qAsConst(texts))
                if (t.contains(chinese))
                    found << w->metaObject()->className() + QStringLiteral(" ") + w->objectName() + QStringLiteral(": ") + t;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));

        // A switch to Chinese reaches the box rows at once.
        const auto useBuiltIn = [](UiLanguage language) {
            for (int i = 0; i < kLanguageKeyCount; ++i)
                *LanguageKeyTable[i].target = builtInUiText(i, language);
        };
        auto *mode = list->itemWidget(list->item(0))->findChild<QLabel *>(QStringLiteral("label_RowMode"));
        QVERIFY(mode);
        QCOMPARE(mode->text(), QStringLiteral("Preview/Monitor"));
        useBuiltIn(UiLanguage::Chinese);
        page.applyLanguageTexts(false, true);
        const QString chineseMode = mode->text();
        useBuiltIn(UiLanguage::English);
        QCOMPARE(chineseMode, QString::fromUtf8("预览/监看"));
    }

    void textsFollowTheLanguage()
    {
        Ui_Preview page;
        auto *search = page.findChild<QPushButton *>(QStringLiteral("pushButton_Search"));
        const QString before = SpushButton_Search;
        SpushButton_Search = QStringLiteral("Suchen");
        page.applyLanguageTexts(false, true);
        QCOMPARE(search->text(), QStringLiteral("Suchen"));
        SpushButton_Search = before;
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("pushButton_Camera"))->isHidden());
    }
};

QTEST_MAIN(tst_PreviewPage)
#include "tst_preview_page.moc"
