// The preview page's box actions against the simulated box on the far end
// of a veth pair in network namespaces the test makes: Modify's messages
// byte for byte and its check of the network settings, Reset, the
// background picture upload (success, failures, a picture re-encoded to
// JPEG, no box chosen) and the camera list (refresh, add, delete, start and
// stop).
#include <QtTest>
#include <QImageReader>

#include "BoxNetKit.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "decoder/protocol/FileHead.h"
#include "decoder/ui/CameraDialg.h"
#include "decoder/ui/Ui_Preview.h"
#include "decoder/ui/bgpicture.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/PictureBombs.h"

#include <QComboBox>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <sys/resource.h>

using namespace boxtest;
using simdecoder::ReceivedUpload;

namespace {

const QString kCamera = QStringLiteral("rtsp://admin:Secr3t@cam@10.79.22.50:554/stream/101");

QByteArray text64(const QByteArray &t)
{
    QByteArray f(64, '\0');
    f.replace(0, t.size(), t);
    return f;
}

// Runs f once the dialog that is about to open runs its own loop.
void whenModal(std::function<void()> f)
{
    QTimer::singleShot(0, qApp, [f] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, mctest::kTryBoundMs);
        f();
    });
}

} // namespace

class tst_BoxSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    FarBox far;
    std::unique_ptr<Ui_Preview> page;
    MessageBoxDriver *boxes = nullptr;

    template <typename T>
    T *w(const char *name) { return page->findChild<T *>(QString::fromLatin1(name)); }

    QList<ReceivedUpload> uploads()
    {
        return far.peer->call([](SimWholeBox &b) { return b.uploads().uploads(); });
    }

    QStringList jsonSince(int from)
    {
        QStringList out;
        const auto all = far.box().jsonReceived();
        for (int i = from; i < all.size(); ++i)
            out << QString::fromUtf8(QJsonDocument(all.at(i)).toJson(QJsonDocument::Compact));
        return out;
    }

    QString picture(const QString &name, QSize size, QImage::Format format, const char *kind)
    {
        QImage image(size, format);
        image.fill(QColor(20, 120, 200, 128));
        const QString path = dir.path() + QLatin1Char('/') + name;
        return image.save(path, kind) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        SimDecoderBox::Config cfg;
        cfg.cameraUrls = QStringList{kCamera};
        const QString why = far.setUp(QStringLiteral("10.79.22"), QStringLiteral("mdS0"), QStringLiteral("mdS1"), cfg);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("box settings test skipped: ") + why));
        PREVIEW_Searchmode = QStringLiteral("3");
        page.reset(new Ui_Preview);
        page->show();
        page->searchip();
        auto *list = w<QListWidget>("listWidget_Boxes");
        QTRY_VERIFY_WITH_TIMEOUT(list->count() == 1, 15000);
        page->onitemclick(list->item(0));
        QTRY_COMPARE(page->currentBitrate(), 2000);
    }

    void init()
    {
        if (!page)
            QSKIP("no test network");
        boxes = new MessageBoxDriver;
    }

    void cleanup()
    {
        QCOMPARE(boxes ? boxes->unexpectedCount() : 0, 0);
        delete boxes;
        boxes = nullptr;
        if (page) {
            w<QLineEdit>("lineEdit_Ip")->setText(far.boxIp);
            w<QLineEdit>("lineEdit_Mask")->setText(QStringLiteral("255.255.255.0"));
            w<QLineEdit>("lineEdit_Gate")->setText(QStringLiteral("0.0.0.0"));
        }
    }

    void cleanupTestCase()
    {
        page.reset();
    }

    void headLengthForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<quint32>("length");
        QTest::newRow("subtitle bitmap: tail and file") << int(FileHeadLength::TailAndFile) << 1068u;
        QTest::newRow("background picture: tail only") << int(FileHeadLength::TailOnly) << 68u;
    }

    void headLengthForms()
    {
        QFETCH(int, form);
        QFETCH(quint32, length);
        FileHead head;
        QVERIFY(makeFileHead(kFileTypeBackground, "logo.jpg", 1000, head, FileHeadLength(form)));
        const QByteArray b = buildFileHead(head);
        QCOMPARE(qFromLittleEndian<quint32>(b.constData() + 12), length);
        QCOMPARE(qFromLittleEndian<quint32>(b.constData() + 84), 1000u);
    }

    void modifyNetworkByteForByte()
    {
        const int before = far.box().received().size();
        w<QLineEdit>("lineEdit_Ip")->setText(QStringLiteral("10.79.22.20"));
        boxes->queueAnswer(MessageBoxDriver::Ok);
        page->modifyclick();
        QCOMPARE(boxes->boxes().size(), 1);
        QCOMPARE(boxes->boxes().at(0).text, M_Tip_Research);
        QTRY_COMPARE(far.box().networkRequests().size(), 1);
        QByteArray sent;
        for (const auto &d : far.box().received().mid(before))
            if (d.port == 7000)
                sent = d.payload;
        QByteArray body = QByteArray(1, char(0xFF)) + text64("10.79.22.20") + text64("0.0.0.0") + text64("255.255.255.0")
                          + text64("00:1A:2B:3C:4D:5E") + text64("0.0.0.0") + QByteArray(4, '\0');
        QCOMPARE(sent.size(), 345);
        QCOMPARE(qFromLittleEndian<quint32>(sent.constData() + 4), 0x7604u);
        QCOMPARE(sent.mid(20), body);
    }

    void modifyRefusesBadNetworkSettings_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("address out of range") << "lineEdit_Ip" << "10.79.22.256";
        QTest::newRow("address with a leading zero") << "lineEdit_Ip" << "10.79.22.020";
        QTest::newRow("mask with a hole") << "lineEdit_Mask" << "255.0.255.0";
        QTest::newRow("mask of zeros") << "lineEdit_Mask" << "0.0.0.0";
        QTest::newRow("gateway of three parts") << "lineEdit_Gate" << "10.79.22";
        QTest::newRow("gateway with a letter") << "lineEdit_Gate" << "10.79.22.x";
    }

    void modifyRefusesBadNetworkSettings()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        const int requests = far.box().networkRequests().size();
        const int json = far.box().jsonReceived().size();
        page->findChild<QLineEdit *>(field)->setText(value);
        w<QLineEdit>("lineEdit_Dev")->setText(QStringLiteral("Renamed"));
        boxes->queueAnswer(MessageBoxDriver::Ok);
        page->modifyclick();
        QCOMPARE(boxes->boxes().size(), 1);
        QCOMPARE(boxes->boxes().at(0).text, SMSG_Network_Param_Fail);
        QTest::qWait(300);
        QCOMPARE(far.box().networkRequests().size(), requests);
        QCOMPARE(far.box().jsonReceived().size(), json); // nothing at all went out
        QCOMPARE(far.box().state().name, QStringLiteral("N/A"));
        w<QLineEdit>("lineEdit_Dev")->setText(QStringLiteral("N/A"));
    }

    void resetAsksFirst()
    {
        const int before = far.box().jsonReceived().size();
        boxes->queueAnswer(MessageBoxDriver::No);
        QTest::mouseClick(w<QPushButton>("pushButton_Reset"), Qt::LeftButton);
        QCOMPARE(boxes->boxes().size(), 1);
        QCOMPARE(boxes->boxes().at(0).text, M_Tip_Resetsure);
        QTest::qWait(200);
        QCOMPARE(jsonSince(before), QStringList());

        boxes->queueAnswers({MessageBoxDriver::Yes, MessageBoxDriver::Ok});
        QTest::mouseClick(w<QPushButton>("pushButton_Reset"), Qt::LeftButton);
        QCOMPARE(boxes->boxes().size(), 3);
        QCOMPARE(boxes->boxes().at(2).text, M_Success);
        // Then the box's fields are read again, as a click on its row reads them.
        QTRY_COMPARE(jsonSince(before),
                     (QStringList{R"({"cmd":"lytchcmdreset"})", R"({"cmd":"getuserboardinfo"})",
                                  R"({"cmd":"getvencattr"})", R"({"cmd":"getviinfo"})"}));
    }

    void backgroundPictureUploads()
    {
        bgpicture *bg = page->pictureWidget();
        QTest::mouseClick(w<QPushButton>("pushButton_Picture"), Qt::LeftButton);
        QVERIFY(bg->isVisible());
        const QString jpeg = picture(QStringLiteral("hall.jpg"), QSize(1920, 1080), QImage::Format_RGB32, "JPG");
        QVERIFY(!jpeg.isEmpty());
        bg->loadPicture(jpeg);
        QCOMPARE(bg->picturePath(), jpeg);
        boxes->queueAnswer(MessageBoxDriver::Ok);
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes->boxes().size(), 1, 10000);
        QCOMPARE(boxes->boxes().at(0).text, M_Tip_Sendsucces);
        QTRY_COMPARE(uploads().size(), 1);
        const ReceivedUpload u = uploads().at(0);
        QFile f(jpeg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(u.complete);
        QCOMPARE(u.type, 0x6804u);
        QCOMPARE(u.name, QByteArray("logo.jpg"));
        QCOMPARE(u.length, 68u);
        QCOMPARE(u.size, quint32(bytes.size()));
        QVERIFY(u.data == bytes);

        // A wrong size is refused before anything goes out.
        const QString small = picture(QStringLiteral("small.jpg"), QSize(1280, 720), QImage::Format_RGB32, "JPG");
        bg->loadPicture(small);
        QCOMPARE(bg->picturePath(), small);
        boxes->queueAnswer(MessageBoxDriver::Ok);
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
        QCOMPARE(boxes->boxes().last().text, M_Tip_Select1080p);
        QTest::qWait(200);
        QCOMPARE(uploads().size(), 1);

        // Delete clears the box's picture and the window's.
        const int before = far.box().jsonReceived().size();
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_delete")), Qt::LeftButton);
        QTRY_COMPARE(jsonSince(before), QStringList{R"({"cmd":"clearbgimage"})"});
        QVERIFY(bg->picturePath().isEmpty());
        boxes->queueAnswer(MessageBoxDriver::Ok);
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
        QCOMPARE(boxes->boxes().last().text, M_Tip_Invalidpicture);
        QTest::mouseClick(w<QPushButton>("pushButton_Picture"), Qt::LeftButton);
        QVERIFY(!bg->isVisible());
    }

    // A picture larger than the box takes is refused by the size its file
    // declares, before it is decoded: a 30 KB file may declare 16000 x 16000.
    // Nothing is converted or written beside it, nothing chosen before is
    // sent in its place, and memory stays as it was.
    void pictureLargerThanTheBoxIsRefusedUnread_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("JPEG taller than the box") << "tall.jpg" << QByteArray();
        QTest::newRow("PNG of 16000 x 16000") << "bomb.png" << picturebomb::png(16000, 16000);
        QTest::newRow("GIF of 16000 x 16000") << "bomb.gif" << picturebomb::gif(16000, 16000);
    }

    void pictureLargerThanTheBoxIsRefusedUnread()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir own;
        const QString path = own.filePath(name);
        if (bytes.isEmpty()) {
            QImage image(QSize(1920, 1200), QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(path, "JPG"));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        bgpicture *bg = page->pictureWidget();
        bg->loadPicture(picture(QStringLiteral("chosen.jpg"), QSize(1920, 1080), QImage::Format_RGB32, "JPG"));
        QVERIFY(!bg->picturePath().isEmpty());
        const int sent = uploads().size();
        const int shown = boxes->boxes().size();

        rusage before{};
        QCOMPARE(::getrusage(RUSAGE_SELF, &before), 0);
        boxes->queueAnswer(MessageBoxDriver::Ok);
        bg->loadPicture(path);
        rusage after{};
        QCOMPARE(::getrusage(RUSAGE_SELF, &after), 0);
        QCOMPARE(boxes->boxes().size(), shown + 1);
        QCOMPARE(boxes->boxes().last().text, M_Tip_Select1080p);
        QVERIFY(bg->picturePath().isEmpty());
        QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList{name});
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 128 * 1024, qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));

        boxes->queueAnswer(MessageBoxDriver::Ok);
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
        QCOMPARE(boxes->boxes().last().text, M_Tip_Invalidpicture);
        QCOMPARE(uploads().size(), sent);
    }

    void pictureOtherThanJpegIsReencoded()
    {
        bgpicture *bg = page->pictureWidget();
        const QString png = picture(QStringLiteral("photo.png"), QSize(1920, 1080), QImage::Format_ARGB32, "PNG");
        // The operator's own file of the name a converted copy might take.
        const QString theirs = dir.path() + QStringLiteral("/photo-24bit.jpg");
        QFile t(theirs);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("the operator's own file");
        t.close();
        boxes->queueAnswer(MessageBoxDriver::Ok);
        bg->loadPicture(png);
        // The converted copy lies beside the chosen file, under the next
        // free name, and the message says where.
        const QString beside = dir.path() + QStringLiteral("/photo-24bit-1.jpg");
        QCOMPARE(boxes->boxes().size(), 1);
        QCOMPARE(boxes->boxes().at(0).text, M_Tip_Saveconvertedsuccess + QStringLiteral(": ") + QDir::toNativeSeparators(beside));
        QCOMPARE(bg->picturePath(), beside);
        QCOMPARE(QImageReader(beside).format(), QByteArray("jpeg"));
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("the operator's own file"));
        t.close();

        const int sent = uploads().size();
        boxes->queueAnswer(MessageBoxDriver::Ok);
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes->boxes().size(), 2, 10000);
        QCOMPARE(boxes->boxes().at(1).text, M_Tip_Sendsucces);
        QTRY_COMPARE(uploads().size(), sent + 1);
        const ReceivedUpload u = uploads().last();
        QCOMPARE(u.data.left(2), QByteArray("\xFF\xD8")); // a JPEG
        QCOMPARE(QImage::fromData(u.data).size(), QSize(1920, 1080));
        const QString converted = bg->picturePath();
        bg->on_pushButton_delete_clicked();
        QVERIFY(QFile::exists(converted)); // the operator's copy stays

        // Without another file of its name, the copy takes the plain name.
        const QString other = picture(QStringLiteral("hall.png"), QSize(1920, 1080), QImage::Format_ARGB32, "PNG");
        boxes->queueAnswer(MessageBoxDriver::Ok);
        bg->loadPicture(other);
        QCOMPARE(bg->picturePath(), dir.path() + QStringLiteral("/hall-24bit.jpg"));
    }

    // "Transmission successful" only for a picture the box stored: a box
    // that drops it after taking it all, one that reads the head and closes,
    // and a box whose upload port is down all fail, with the box's address.
    void uploadFailureIsReported_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("takes the picture, then resets") << 0;
        QTest::newRow("reads the head, then closes") << 1;
        QTest::newRow("upload port down") << 2;
    }

    void uploadFailureIsReported()
    {
        QFETCH(int, mode);
        bgpicture *bg = page->pictureWidget();
        far.peer->call([mode](SimWholeBox &b) {
            switch (mode) {
            case 0: b.uploads().setResetAfterFile(true); break;
            case 1: b.uploads().setCloseAfterBytes(88); break;
            default: b.uploads().close(); break;
            }
        });
        const QString jpeg = picture(QStringLiteral("again.jpg"), QSize(1920, 1080), QImage::Format_RGB32, "JPG");
        bg->loadPicture(jpeg);
        boxes->queueAnswer(MessageBoxDriver::Ok);
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes->boxes().size(), 1, 10000);
        far.peer->call([](SimWholeBox &b) {
            b.uploads().setResetAfterFile(false);
            b.uploads().setCloseAfterBytes(-1);
        });
        QCOMPARE(boxes->boxes().at(0).title, M_Error);
        QCOMPARE(boxes->boxes().at(0).text, M_Tip_UploadFailed + QStringLiteral(": ") + far.boxIp);
        QVERIFY(boxes->boxes().at(0).text != M_Tip_Sendsucces);
    }

    void cameraList()
    {
        CameraDialg *camera = page->cameraDialog();
        auto *list = camera->findChild<QListWidget *>(QStringLiteral("listWidget"));
        const int before = far.box().jsonReceived().size();
        bool ran = false;
        whenModal([&] {
            // Refresh: the box's list, password masked, full URL as data.
            (void)QTest::qWaitFor([&] { return list->count() == 1; }, mctest::kTryBoundMs);
            QCOMPARE(list->count(), 1);
            QCOMPARE(list->item(0)->text(), QStringLiteral("rtsp://admin:******@10.79.22.50:554/stream/101"));
            QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), kCamera);

            // Add: the input dialog, then the list read again.
            QTimer::singleShot(0, qApp, [] {
                (void)QTest::qWaitFor([] { return qobject_cast<QInputDialog *>(QApplication::activeModalWidget()); },
                                      mctest::kTryBoundMs);
                auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
                QVERIFY(input);
                input->setTextValue(QStringLiteral("rtsp://10.79.22.51:8554/ch0/0"));
                input->accept();
            });
            QTest::mouseClick(camera->findChild<QPushButton *>(QStringLiteral("btn_add")), Qt::LeftButton);
            (void)QTest::qWaitFor([&] { return list->count() == 2; }, mctest::kTryBoundMs);
            QCOMPARE(list->count(), 2);

            // Start twice, Stop, Start: the second start sends nothing.
            list->setCurrentRow(0);
            auto *start = camera->findChild<QPushButton *>(QStringLiteral("btn_start"));
            QTest::mouseClick(start, Qt::LeftButton);
            QTest::mouseClick(start, Qt::LeftButton);
            QTest::mouseClick(camera->findChild<QPushButton *>(QStringLiteral("btn_stop")), Qt::LeftButton);
            QTest::mouseClick(start, Qt::LeftButton);

            // Delete the first entry by its full URL.
            list->setCurrentRow(0);
            QTest::mouseClick(camera->findChild<QPushButton *>(QStringLiteral("btn_del")), Qt::LeftButton);
            (void)QTest::qWaitFor([&] { return list->count() == 1; }, mctest::kTryBoundMs);
            QCOMPARE(list->count(), 1);
            QCOMPARE(list->item(0)->text(), QStringLiteral("rtsp://10.79.22.51:8554/ch0/0"));
            ran = true;
            camera->reject();
        });
        w<QPushButton>("pushButton_Camera")->click(); // the hidden button's slot
        QVERIFY(ran);
        QCOMPARE(camera->windowTitle(), QStringLiteral("IP Camera"));
        const QString open = QStringLiteral("{\"cmd\":\"openwindow\",\"height\":1080,\"id\":0,\"protocol\":0,"
                                            "\"stream\":0,\"suburl\":\"%1\",\"type\":2,\"url\":\"%2\","
                                            "\"width\":1920,\"x\":0,\"y\":0}")
                                 .arg(QStringLiteral("rtsp://admin:Secr3t@cam@10.79.22.50:554/stream/102"), kCamera);
        const QString added = QStringLiteral("rtsp://10.79.22.51:8554/ch0/0");
        const QString refresh = QStringLiteral("{\"cmd\":\"getrtspconfig\"}");
        QCOMPARE(jsonSince(before),
                 (QStringList{refresh, QStringLiteral("{\"cmd\":\"setrtspconfig\",\"url\":\"%1\"}").arg(added), refresh,
                              open, QStringLiteral("{\"cmd\":\"clearwindows\"}"), open,
                              QStringLiteral("{\"cmd\":\"deletertspconfig\",\"url\":\"%1\"}").arg(kCamera),
                              refresh}));
        QCOMPARE(far.box().state().cameraUrls, QStringList{QStringLiteral("rtsp://10.79.22.51:8554/ch0/0")});
    }

    // The background window left open over a new search, which leaves no box
    // chosen: Apply and Delete ask for a box, as Modify does, and neither
    // sends nor forgets anything.
    void backgroundWindowWithoutABox()
    {
        bgpicture *bg = page->pictureWidget();
        const QString jpeg = picture(QStringLiteral("kept.jpg"), QSize(1920, 1080), QImage::Format_RGB32, "JPG");
        bg->loadPicture(jpeg);
        page->searchip();
        QTRY_VERIFY_WITH_TIMEOUT(w<QListWidget>("listWidget_Boxes")->count() == 1, 15000);
        const int sent = uploads().size();
        const int json = far.box().jsonReceived().size();
        boxes->queueAnswers({MessageBoxDriver::Ok, MessageBoxDriver::Ok});
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
        QTest::mouseClick(bg->findChild<QPushButton *>(QStringLiteral("pushButton_delete")), Qt::LeftButton);
        QCOMPARE(boxes->boxes().size(), 2);
        QCOMPARE(boxes->boxes().at(0).text, M_Tip_SelectBoxFirst);
        QCOMPARE(boxes->boxes().at(1).text, M_Tip_SelectBoxFirst);
        QCOMPARE(bg->picturePath(), jpeg);
        QTest::qWait(300);
        QCOMPARE(uploads().size(), sent);
        QCOMPARE(jsonSince(json), QStringList());
    }
};

QTEST_MAIN(tst_BoxSettings)
#include "tst_box_settings.moc"
