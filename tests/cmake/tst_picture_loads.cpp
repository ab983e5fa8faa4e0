// Every picture the program loads from a path goes through the guarded
// helpers of core/ui/Pictures.h: a direct load by path (a QIcon, QPixmap,
// QImage, QImageReader or QMovie made from a file name, a load() or
// addFile() by name, a url() in a style sheet, an icon file in a form) would
// open a FIFO in a picture's place without the guard and hold the window for
// ever. The rule is checked on sample lines first, then on the whole tree.
#include <QtTest>

namespace {

// The only file that may hand a path to the image code.
const char *const kHelper = "core/ui/Pictures.cpp";
const char *const kProductionFolders[] = {"app", "core", "pages", "decoder", "link", "runtime"};

// A path-like first argument: a built path, a string, or a name that says
// it holds a path or file name. A resource (":/...") is compiled in.
const QString kPathArgument = QStringLiteral(
    R"((?:programPath|QString\b|QStringLiteral|QLatin1String|QDir\b|QFileInfo|tr\s*\(|u?"(?!:/)|)"
    R"(\w*(?:Path|path|Name|name)\s*[,)]|[A-Za-z_]\w*\s*,\s*"[A-Za-z]{3,4}"))");

const QRegularExpression &codeRule()
{
    static const QRegularExpression rule(
        // made from a path: QIcon(path), QImage image(name, "PNG"), new QMovie(file, ...)
        QStringLiteral(R"(\bQ(?:Icon|Pixmap|Image|ImageReader|Movie|PictureIO)\b\s*(?:[A-Za-z_]\w*\s*)?[({]\s*)")
            + kPathArgument
            // loaded by name afterwards
            + QStringLiteral(R"(|\.(?:load|addFile|addPixmap)\s*\(\s*)") + kPathArgument
            + QStringLiteral(R"(|\bQ(?:Icon|Pixmap|Image)::fromTheme\b)")
            // a picture named inside a style sheet
            + QStringLiteral(R"(|"[^"]*\burl\s*\()"));
    return rule;
}

// An icon or picture file named in a designer form.
const QRegularExpression &formRule()
{
    static const QRegularExpression rule(
        QStringLiteral(R"(<(?:normaloff|normalon|disabledoff|disabledon|activeoff|activeon|selectedoff|selectedon|pixmap)\b[^>]*>(?!:/))"));
    return rule;
}

bool flagged(const QString &fileName, const QString &line)
{
    if (fileName.endsWith(QLatin1String(".ui")))
        return formRule().match(line).hasMatch();
    const QString code = line.trimmed();
    if (code.startsWith(QLatin1String("//")) || code.startsWith(QLatin1String("*"))
        || code.startsWith(QLatin1String("/*")))
        return false;
    // The style sheets the program reads at start-up name pictures by url().
    if (fileName.endsWith(QLatin1String(".qss")))
        return code.contains(QRegularExpression(QStringLiteral(R"(\burl\s*\()")));
    return codeRule().match(line).hasMatch();
}

} // namespace

class tst_PictureLoads : public QObject
{
    Q_OBJECT
private slots:
    void ruleTellsDirectLoads_data();
    void ruleTellsDirectLoads();
    void treeLoadsPicturesOnlyThroughTheHelpers();
};

void tst_PictureLoads::ruleTellsDirectLoads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("direct");
    auto row = [](const char *name, const char *file, const char *line, bool direct) {
        QTest::newRow(name) << QString::fromLatin1(file) << QString::fromUtf8(line) << direct;
    };
    row("icon from a built path", "a.cpp",
        R"(setWindowIcon(QIcon(programPath(QStringLiteral("/APP/Image/update.png"))));)", true);
    row("icon from a name", "a.cpp", "button->setIcon(QIcon(iconPath));", true);
    row("image with a format", "a.cpp", R"(image = QImage(saved, "JPG");)", true);
    row("named image from a string", "a.cpp", R"(QImage image("/tmp/a.png");)", true);
    row("pixmap from a file name", "a.cpp", "QPixmap p(fileName);", true);
    row("reader from a path", "a.cpp", "QImageReader reader(path);", true);
    row("animation from a path", "a.cpp", "movie_ = new QMovie(gifPath, QByteArray(), this);", true);
    row("load by name", "a.cpp", "pixmap.load(path);", true);
    row("icon file added", "a.cpp", R"(icon.addFile(QStringLiteral("x.png"));)", true);
    row("theme icon", "a.cpp", R"(QIcon::fromTheme("edit"))", true);
    row("style sheet picture", "a.cpp", R"(setStyleSheet("QLabel { image: url(/x.png); }");)", true);
    row("style sheet file picture", "a.qss", "QCheckBox::indicator { image: url(check.png); }", true);
    row("style sheet file comment", "a.qss", " * No url() images: relative paths would depend on the folder", false);
    row("form icon file", "a.ui", "<normaloff>../img/close.png</normaloff>", true);
    row("form picture file", "a.ui", "<pixmap>img/logo.png</pixmap>", true);
    row("icon from a pixmap", "a.cpp", "button->setIcon(QIcon(picture));", false);
    row("canvas of a size", "a.cpp", "canvas = QImage(int(w), int(h), QImage::Format_RGB32);", false);
    row("empty image", "a.cpp", "return QImage();", false);
    row("reader on an opened file", "a.cpp", "QImageReader reader(&file);", false);
    row("animation on an opened file", "a.cpp", "busyMovie_ = new QMovie(busyFile, QByteArray(), this);", false);
    row("atomic load", "a.cpp", "if (state_->running.load())", false);
    row("a getter named url", "a.cpp", "if (player_->url() == url)", false);
    row("guarded helper", "a.cpp", R"(f.close->setIcon(loadIcon(programPath(QStringLiteral("/TitleBar/Image/Close.png"))));)",
        false);
    row("compiled-in resource", "a.cpp", R"(QIcon(":/img/close.png"))", false);
    row("form resource", "a.ui", "<normaloff>:/img/close.png</normaloff>", false);
    row("comment", "a.cpp", "// QIcon(path) would hang on a FIFO", false);
}

void tst_PictureLoads::ruleTellsDirectLoads()
{
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(bool, direct);
    QCOMPARE(flagged(file, line), direct);
}

void tst_PictureLoads::treeLoadsPicturesOnlyThroughTheHelpers()
{
    const QDir root(QStringLiteral(MC_SOURCE_DIR));
    QStringList found;
    int files = 0;
    for (const char *folder : kProductionFolders) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {"*.cpp", "*.h", "*.ui", "*.qss"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            if (relative == QLatin1String(kHelper))
                continue;
            QFile f(path);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(relative));
            ++files;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i)
                if (flagged(relative, lines.at(i)))
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines.at(i).trimmed());
        }
    }
    QVERIFY(files > 100);
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("Load pictures through core/ui/Pictures.h:\n")
                                         + found.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_PictureLoads)
#include "tst_picture_loads.moc"
