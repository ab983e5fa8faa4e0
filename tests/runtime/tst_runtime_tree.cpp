// Checks the runtime tree the build lays next to the executable: every file
// the program opens by name is there and usable.
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QRawFont>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QGridLayout>

#include <sqlite3.h>

namespace {

// The argument must start with a slash, since nothing is put between it and the folder:
// "/APP/Image/fail.png" gives MC_BIN_DIR/APP/Image/fail.png.
QString binPath(const QString &relative)
{
    return QStringLiteral(MC_BIN_DIR) + relative;
}

// Filled by collectWarnings and never emptied by it, so a test that wants only its own messages
// clears the list first.
QStringList g_warnings;
// Null until styleSheetsApplyWithoutWarnings installs collectWarnings; the install call returns
// the handler that was active before, and that one is put back afterwards.
QtMessageHandler g_previousHandler = nullptr;

// A message handler is a plain function with no object behind it, which is why its results go into
// variables at file level. Each message is also passed on, so the test log still shows it.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Debug and info output is left out. Qt reports a style sheet it cannot parse as a warning, so
    // that kind lands in the list.
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Gives the column names in the order of the table. A table that does not exist yields no rows,
// and a statement that cannot be prepared returns early, so in both cases the list is empty and
// the caller's comparison fails.
QStringList tableColumns(sqlite3 *db, const char *table)
{
    QStringList columns;
    sqlite3_stmt *stmt = nullptr;
    // The name is pasted between single quotes, so it must be a plain name without quotes of its
    // own; the callers pass literals. cid is the position of a column in its table, and sorting by
    // it keeps the order stable.
    const QByteArray sql = QByteArray("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return columns;
    // The text pointer is good only until the next step or the finalize, so each name is copied
    // into a QString at once.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return columns;
}

// Returns an empty string both for a file that cannot be opened and for one without content;
// callers take empty as failure. Latin-1 turns each byte into exactly one character, so decoding
// itself cannot fail.
QString readLatin1(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

} // namespace

// QtTest runs the private slots one after another. A slot ending in _data fills a table, and the
// slot of the same name without the ending then runs once per row, fetching the columns by name.
// The tests leave the shipped tree unchanged: the one that writes to the database works on a copy.
class tst_RuntimeTree : public QObject
{
    Q_OBJECT

private slots:
    // The two numbers are bounds in pixels: the shorter side must reach minSide and the longer
    // side must not pass maxSide. A login picture of 640 by 360 would pass with 180 and 1280,
    // because 360 >= 180 and 640 <= 1280.
    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("minSide");
        QTest::addColumn<int>("maxSide");
        QTest::newRow("main logo") << "/APP/Image/mainui_logo.png" << 32 << 512;
        QTest::newRow("login logo") << "/APP/Image/loginui_logo.png" << 32 << 512;
        QTest::newRow("login picture") << "/APP/Image/loginui_pic.png" << 180 << 1280;
        QTest::newRow("message icon") << "/APP/Image/MessageShow_pic.png" << 32 << 128;
        QTest::newRow("success") << "/APP/Image/success.png" << 16 << 256;
        QTest::newRow("fail") << "/APP/Image/fail.png" << 16 << 256;
        QTest::newRow("upgrade window") << "/APP/Image/update.png" << 16 << 256;
        QTest::newRow("title app") << "/TitleBar/Image/App.png" << 32 << 512;
        QTest::newRow("title min") << "/TitleBar/Image/MinSize.png" << 16 << 96;
        QTest::newRow("title max") << "/TitleBar/Image/MaxSize.png" << 16 << 96;
        QTest::newRow("title normal") << "/TitleBar/Image/NormalSize.png" << 16 << 96;
        QTest::newRow("title close") << "/TitleBar/Image/Close.png" << 16 << 96;
    }
    // Checks that one picture loads, has a sensible size, shows something and survives being saved
    // and loaded again.
    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(int, minSide);
        QFETCH(int, maxSide);
        QImage image;
        QVERIFY2(image.load(binPath(path), "PNG"), qPrintable(path));
        QVERIFY(qMin(image.width(), image.height()) >= minSide);
        QVERIFY(qMax(image.width(), image.height()) <= maxSide);
        // Something is drawn: not every pixel is the same.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        // Comparing with one pixel is enough: if none differs from the first, all are equal. Both
        // loop conditions test varies, so the search ends at the first difference.
        const QRgb first = argb.pixel(0, 0);
        bool varies = false;
        for (int y = 0; y < argb.height() && !varies; ++y)
            for (int x = 0; x < argb.width() && !varies; ++x)
                varies = argb.pixel(x, y) != first;
        QVERIFY(varies);
        // The program re-saves its pictures before use; that must keep them.
        QImage again;
        QByteArray bytes;
        // The buffer writes straight into bytes, which the reload below reads. It has to be open
        // for writing before the image is saved to it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        QVERIFY(again.loadFromData(bytes, "PNG"));
        // PNG loses nothing, so the pixels must match exactly. The reloaded image may come back in
        // another pixel format, and images of different formats do not compare equal, so both
        // sides are brought to ARGB32.
        QCOMPARE(again.convertToFormat(QImage::Format_ARGB32), argb);
    }

    void titleGlyphsAreLightOnClear_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("min") << "/TitleBar/Image/MinSize.png";
        QTest::newRow("max") << "/TitleBar/Image/MaxSize.png";
        QTest::newRow("normal") << "/TitleBar/Image/NormalSize.png";
        QTest::newRow("close") << "/TitleBar/Image/Close.png";
    }
    void titleGlyphsAreLightOnClear()
    {
        // The glyphs sit on the dark title bar: transparent ground, white strokes.
        QFETCH(QString, path);
        // A file that fails to load gives a null image, and converting that gives a null image
        // again, so the check after the conversion still catches it. It has to come before the
        // first pixel is read.
        const QImage image = QImage(binPath(path)).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        int opaque = 0;
        // Only fully opaque pixels are judged; the half-transparent ones at smoothed edges are
        // passed over. White has a grey value of 255, and a pixel of 200 in all three channels
        // gives 200 and already fails.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    ++opaque;
                    QVERIFY(qGray(image.pixel(x, y)) > 200);
                }
        // Without this count an entirely transparent picture would pass, as the loop above would
        // have found nothing to check.
        QVERIFY(opaque > 10);
    }

    // QMovie supplies the facts about the animation and a separate QImageReader decodes the
    // pixels, so the two can be held against each other.
    void loadingAnimation()
    {
        QMovie movie(binPath("/APP/Image/loading.gif"));
        QVERIFY(movie.isValid());
        QCOMPARE(movie.format(), QByteArray("gif"));
        QVERIFY(movie.frameCount() > 1);
        QVERIFY(movie.loopCount() != 0); // 0 would mean play once
        // Every frame decodes fully; they differ from one another.
        QImageReader reader(binPath("/APP/Image/loading.gif"));
        QVector<QImage> frames;
        // read() returns a null image after the last frame and also when a frame cannot be
        // decoded. A broken frame therefore ends the loop early, and the comparison with the
        // movie's frame count shows it.
        for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
            frames << frame.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(frames.size(), movie.frameCount());
        const QImage &first = frames.first();
        QVERIFY(first.width() >= 32);
        for (int i = 1; i < frames.size(); ++i) {
            QCOMPARE(frames.at(i).size(), first.size());
            // Only neighbours are compared, so an animation may return to an earlier picture, but
            // it may not stand still for a step.
            QVERIFY(frames.at(i) != frames.at(i - 1));
            QVERIFY(reader.nextImageDelay() >= 0);
        }
        // Transparent corners and centre, drawn pixels in between.
        QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(first.pixel(first.width() / 2, first.height() / 2)), 0);
        // The point lies in the middle column, four rows below the top edge. With a width of 48
        // that is pixel (24, 4), while the centre of the same column has to be clear.
        QCOMPARE(qAlpha(first.pixel(first.width() / 2, 4)), 255);
    }

    // Compares names and order of the columns in both tables with the lists written here, so a
    // column that is added, dropped or moved fails the test.
    void database()
    {
        const QByteArray path = QFile::encodeName(binPath("/Preview/database/NodeDeck.db"));
        QVERIFY(QFile::exists(binPath("/Preview/database/NodeDeck.db")));
        sqlite3 *db = nullptr;
        // Opened read-only, so the shipped file cannot be changed and a missing one is not
        // created.
        QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const QStringList osd = tableColumns(db, "dp_output_osd");
        const QStringList mark = tableColumns(db, "dp_output_osd_mark");
        // Closed before the comparisons, because a failed QCOMPARE returns from the function at
        // once.
        sqlite3_close(db);
        QCOMPARE(osd, QStringList({"id", "content", "x", "y", "font_size", "font_id", "color", "bg_color",
                                   "action", "direction", "status", "speed", "width", "height", "opacity",
                                   "bold", "ip", "h_align", "v_align"}));
        // This table is not the first one with extras: it has time_offset and week but no bold,
        // and its ip comes before opacity instead of after it.
        QCOMPARE(mark, QStringList({"id", "content", "x", "y", "font_size", "font_id", "color", "bg_color",
                                    "action", "direction", "status", "speed", "width", "height", "ip",
                                    "opacity", "time_offset", "week", "h_align", "v_align"}));
    }

    void databaseAcceptsRows()
    {
        // The shipped tables take what the program stores, two boxes may share
        // an id, and a copy of the file is writable.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath("NodeDeck.db");
        QVERIFY(QFile::copy(binPath("/Preview/database/NodeDeck.db"), copy));
        // QFile::copy takes over the permissions of the source. Were the shipped file read-only,
        // the copy would be too and the inserts would fail, so the owner's write right is set
        // explicitly.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
        // The columns are named in each insert, so the values need not follow the table's own
        // order. The second row repeats id 1 with another ip and sets only three columns: it goes
        // in only if id alone is not unique and the remaining columns may be left out.
        const char *sql =
            "INSERT INTO dp_output_osd (id, content, x, y, font_size, font_id, color, bg_color, action,"
            " direction, status, speed, width, height, ip, opacity, bold, h_align, v_align)"
            " VALUES (1, 'hello', 0, 0, 48, 0, '#ffffff', '#0000ff', 0, 0, 0, 5, 1920, 200,"
            " '192.168.1.10', 1, 0, 2, 32);"
            "INSERT INTO dp_output_osd (id, content, ip) VALUES (1, 'other box', '192.168.1.11');"
            "INSERT INTO dp_output_osd_mark (id, content, x, y, font_size, font_id, color, bg_color,"
            " action, direction, status, speed, width, height, ip, opacity, time_offset, week, h_align,"
            " v_align) VALUES (3, 'banner', 0, 0, 48, 0, '#ffffff', '#0000ff', 1, 0, 0, 0, 800, 60,"
            " '192.168.1.10', 0, -35, 1, 1, 16);";
        // Stays null when all goes well, hence the fallback to an empty text below; sqlite3_free
        // accepts null. sqlite3_exec stops at the first statement that fails, so the message
        // belongs to that one.
        char *message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        const QString error = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
        // Checked last, so that the message is freed and the database closed even when the inserts
        // failed.
        QVERIFY2(rc == SQLITE_OK, qPrintable(error));
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("0") << QString("/Preview/font/arial.ttf");
        QTest::newRow("1") << QString("/Preview/font/simkai.ttf");
        QTest::newRow("2") << QString("/Preview/font/stxingka.ttf");
        // This name and the ones after it are not ASCII, so the bytes of the literal are decoded
        // as UTF-8 explicitly.
        QTest::newRow("3") << QString::fromUtf8("/Preview/font/方正粗圆简体.ttf");
        QTest::newRow("4") << QString::fromUtf8("/Preview/font/方正大标宋简体.ttf");
        QTest::newRow("5") << QString::fromUtf8("/Preview/font/方正小标宋简体.ttf");
        QTest::newRow("6") << QString::fromUtf8("/Preview/font/兰亭特黑简.ttf");
    }
    // addApplicationFont returns -1 for a file that is missing or is no usable font. A font is
    // then selected by its family name, so one that reports no family would be of no use.
    void fonts()
    {
        QFETCH(QString, path);
        const int id = QFontDatabase::addApplicationFont(binPath(path));
        QVERIFY2(id >= 0, qPrintable(path));
        QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
    }

    void chineseFontsCoverChinese()
    {
        const int id = QFontDatabase::addApplicationFont(binPath("/Preview/font/simkai.ttf"));
        QVERIFY(id >= 0);
        // The family name is asked from the database, because it comes from inside the font file
        // and need not resemble the file name.
        QFont font(QFontDatabase::applicationFontFamilies(id).first());
        QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        // A raw font answers for its own glyphs only. Drawing text with QFont could borrow a
        // missing glyph from another font and hide the gap.
        QVERIFY(raw.supportsCharacter(QChar(0x5B57))); // a common CJK ideograph
    }

    void userFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("config") << "/APP/ConfigFile";
        QTest::newRow("edid") << "/UserDefaultEDID";
        QTest::newRow("device config") << "/UserDeviceConfig";
        QTest::newRow("command lines") << "/UserCmdConfig";
        QTest::newRow("scene polling") << "/UserScenePollingConfig";
        QTest::newRow("bitmaps") << "/Preview/bmp";
        QTest::newRow("converted pictures") << "/Preview/picture";
        QTest::newRow("database") << "/Preview/database";
        QTest::newRow("fonts") << "/Preview/font";
    }
    // isDir() is false for a missing path and for a plain file alike. An empty folder passes.
    void userFolders()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(binPath(path)).isDir(), qPrintable(path));
    }

    // The folder itself must exist, as userFolders checks, but any config.ini lying in it fails
    // this test.
    void noSettingsFileShipped()
    {
        // The program writes its settings at the first start.
        QVERIFY(!QFile::exists(binPath("/APP/ConfigFile/config.ini")));
    }

    // mustName lists pieces of text that have to occur somewhere in the sheet.
    void styleSheets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("mustName");
        QTest::newRow("application") << "/APP/StyleSheet/default.qss"
                                     << QStringList({"QPushButton:flat", "QPushButton:checked", "QTabBar::tab",
                                                     "QGroupBox", "QLineEdit", "QComboBox", "QHeaderView::section",
                                                     "QScrollBar", "QSlider::handle:horizontal:disabled"});
        QTest::newRow("title bar") << "/TitleBar/StyleSheet/SystemTitle.qss"
                                   << QStringList({"#CentralWidget", "#TitleBarIcon", "#TitleBarText",
                                                   "#TitleBarMin", "#TitleBarMax", "#TitleBarClose"});
    }
    void styleSheets()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, mustName);
        QFile file(binPath(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.trimmed().isEmpty());
        // The cast matters where char is signed: a byte of 0xE9 would be -23 there and slip
        // through the comparison, while as quint8 it is 233 and fails.
        for (char c : bytes)
            QVERIFY2(quint8(c) < 128, "style sheets are read as Latin-1 and kept ASCII");
        // This is a plain text search and does not parse the sheet; whether the rules parse and
        // take effect is left to styleSheetsApplyWithoutWarnings.
        for (const QString &name : mustName)
            QVERIFY2(bytes.contains(name.toLatin1()), qPrintable(name));
    }

    // Applies both sheets to a sample window, draws it into a picture and judges the result twice:
    // by the warnings Qt gave on the way and by the colours found at chosen points.
    void styleSheetsApplyWithoutWarnings()
    {
        const QString appSheet = readLatin1(binPath("/APP/StyleSheet/default.qss"));
        const QString titleSheet = readLatin1(binPath("/TitleBar/StyleSheet/SystemTitle.qss"));
        QVERIFY(!appSheet.isEmpty());
        QVERIFY(!titleSheet.isEmpty());

        g_warnings.clear();
        // Installed before the first sheet is set, since parsing problems are reported from then
        // on, and kept until the window has been drawn.
        g_previousHandler = qInstallMessageHandler(collectWarnings);
        qApp->setStyleSheet(appSheet);

        // A window built like the program's: title bar by object names, a tab
        // page with the widgets the pages use.
        QWidget window;
        window.resize(900, 560);
        // Set on the window, this sheet reaches only the window and its children and works
        // together with the application's sheet.
        window.setStyleSheet(titleSheet);
        QWidget *central = new QWidget(&window);
        central->setObjectName("CentralWidget");
        central->setGeometry(0, 0, 900, 560);
        QWidget *titleBar = new QWidget(central);
        titleBar->setGeometry(0, 0, 900, 48);
        QLabel *icon = new QLabel(titleBar);
        icon->setObjectName("TitleBarIcon");
        icon->setGeometry(0, 0, 48, 48);
        icon->setScaledContents(true);
        icon->setPixmap(QPixmap(binPath("/TitleBar/Image/App.png")));
        QLabel *text = new QLabel(" Matrix Console", titleBar);
        text->setObjectName("TitleBarText");
        // The 192 pixels left out are the icon and three buttons of 48 each, which leaves 708 for
        // the text.
        text->setGeometry(48, 0, 900 - 192, 48);
        const char *names[3] = {"TitleBarMin", "TitleBarMax", "TitleBarClose"};
        const char *glyphs[3] = {"/TitleBar/Image/MinSize.png", "/TitleBar/Image/MaxSize.png",
                                 "/TitleBar/Image/Close.png"};
        for (int i = 0; i < 3; ++i) {
            QPushButton *b = new QPushButton(titleBar);
            b->setObjectName(names[i]);
            // The buttons start at 756, 804 and 852, so the last one ends at the right edge, 900.
            b->setGeometry(900 - 144 + 48 * i, 0, 48, 48);
            b->setIcon(QIcon(binPath(glyphs[i])));
        }
        QWidget *content = new QWidget(central);
        content->setGeometry(0, 48, 900, 512);
        QTabWidget *tabs = new QTabWidget(content);
        tabs->setGeometry(0, 0, 900, 512);
        QWidget *page = new QWidget;
        tabs->addTab(page, "Matrix");
        tabs->addTab(new QWidget, "Signal Config");
        tabs->addTab(new QWidget, "Connect");

        QGroupBox *grid = new QGroupBox("Switch", page);
        grid->setGeometry(2, 2, 66 * 6 + 136, 22 * 6 + 84);
        for (int n = 0; n < 36; ++n) {
            QPushButton *cell = new QPushButton(grid);
            cell->setObjectName(QStringLiteral("MatrixButton-%1").arg(n));
            // Column is n % 6 and row is n / 6: cell 7 sits in column 1, row 1, at (198, 102).
            // cellCentre below repeats these numbers, so both must change together.
            cell->setGeometry(132 + 66 * (n % 6), 80 + 22 * (n / 6), 66, 22);
            // In a grid six wide the multiples of 7 form the diagonal 0, 7, 14, 21, 28, 35. Cell 0
            // is thus flat and cell 1 raised, which the colour check relies on.
            cell->setFlat(n % 7 == 0); // one routed input per output
        }
        QPushButton *checkable = new QPushButton("On", page);
        // Must come before setChecked, which has no effect on a button that is not checkable.
        checkable->setCheckable(true);
        checkable->setChecked(true);
        checkable->setGeometry(560, 10, 100, 26);
        QPushButton *raised = new QPushButton("Off", page);
        raised->setGeometry(670, 10, 100, 26);
        QPushButton *disabled = new QPushButton("Disabled", page);
        disabled->setEnabled(false);
        disabled->setGeometry(780, 10, 100, 26);
        QLineEdit *edit = new QLineEdit("192.168.0.247", page);
        edit->setGeometry(560, 50, 150, 26);
        QComboBox *combo = new QComboBox(page);
        combo->addItems({"English", "Other"});
        combo->setGeometry(720, 50, 150, 26);
        QCheckBox *check = new QCheckBox("Loop Send", page);
        check->setChecked(true);
        check->setGeometry(560, 90, 150, 26);
        QSlider *slider = new QSlider(Qt::Horizontal, page);
        // The value stays at its default of 0, which is 72 of 84 steps from the left end, so most
        // of the groove counts as filled. The disabled slider gets the same range to be
        // comparable.
        slider->setRange(-72, 12);
        slider->setGeometry(720, 90, 150, 26);
        QSlider *disabledSlider = new QSlider(Qt::Horizontal, page);
        disabledSlider->setRange(-72, 12);
        disabledSlider->setEnabled(false);
        disabledSlider->setGeometry(560, 400, 150, 26);
        QSpinBox *spin = new QSpinBox(page);
        spin->setGeometry(560, 360, 100, 26);
        QComboBox *disabledCombo = new QComboBox(page);
        disabledCombo->addItem("Disabled");
        disabledCombo->setEnabled(false);
        disabledCombo->setGeometry(670, 360, 150, 26);
        // Thirty rows do not fit into a height of 220, so a vertical scroll bar is styled and
        // drawn as well.
        QTableWidget *table = new QTableWidget(30, 3, page);
        table->setHorizontalHeaderLabels({"All", "Id", "Scene Name"});
        for (int r = 0; r < 30; ++r)
            table->setItem(r, 2, new QTableWidgetItem(QStringLiteral("Layout-%1").arg(r + 1)));
        table->setGeometry(560, 130, 320, 220);
        table->selectRow(2);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drawing happens inside grab(), so warnings raised while painting are still collected
        // before the handler is changed back.
        const QPixmap shot = window.grab();
        qInstallMessageHandler(g_previousHandler);
        qApp->setStyleSheet(QString());

        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
        QVERIFY(!shot.isNull());

        // Flat (on) and raised (off) cells must look clearly different.
        const QImage img = shot.toImage();
        // Takes a point in the widget's own coordinates and moves it to the window's. The picture
        // counts device pixels, so at a ratio of 2 the window point (10, 20) is read at (20, 40).
        auto colourAt = [&](QWidget *w, QPoint p) {
            return img.pixelColor(w->mapTo(&window, p) * img.devicePixelRatio());
        };
        // Sum of the three channel differences, from 0 to 765; alpha is ignored. White against
        // #cccccc gives 3 * 51 = 153.
        auto distance = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        };
        auto cellCentre = [](int n) { return QPoint(132 + 66 * (n % 6) + 33, 80 + 22 * (n / 6) + 11); };
        const QColor on = colourAt(grid, cellCentre(0)), off = colourAt(grid, cellCentre(1));
        QVERIFY2(distance(on, off) > 150, qPrintable(QStringLiteral("on %1 off %2").arg(on.name(), off.name())));
        // A checked checkable button looks "on" like a flat one, an unchecked one "off".
        const QColor checkedColour = colourAt(checkable, QPoint(4, 4));
        // Read near the corner, clear of a centred label, whose pixels would spoil the comparison.
        // The grid cells have no text and can be read at their centre.
        const QColor raisedColour = colourAt(raised, QPoint(4, 4));
        QVERIFY(distance(checkedColour, raisedColour) > 150);
        QVERIFY(distance(checkedColour, on) < 30);
        QVERIFY(distance(raisedColour, off) < 30);
        // A disabled slider (an audio level with no device) does not pass for
        // one that works: its filled part is grey, not the accent.
        const QColor liveFill = colourAt(slider, QPoint(20, 13));
        const QColor deadFill = colourAt(disabledSlider, QPoint(20, 13));
        QVERIFY2(distance(liveFill, deadFill) > 150,
                 qPrintable(QStringLiteral("enabled %1 disabled %2").arg(liveFill.name(), deadFill.name())));

        // With the variable unset or empty no picture is kept. A failed check returns earlier, so
        // the picture is saved only after the checks above have passed.
        const QByteArray artifacts = qgetenv("MC_ARTIFACT_DIR");
        if (!artifacts.isEmpty() && QDir().mkpath(QString::fromLocal8Bit(artifacts)))
            shot.save(QDir(QString::fromLocal8Bit(artifacts)).filePath("runtime_tree_style.png"));
    }
};

QTEST_MAIN(tst_RuntimeTree)
#include "tst_runtime_tree.moc"
