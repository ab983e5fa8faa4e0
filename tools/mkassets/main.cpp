// Build tool that draws the program's pictures:
//   mkassets OUTDIR   writes them below OUTDIR/APP/Image and OUTDIR/TitleBar/Image
#include "Artwork.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

int makeImages(const QString &outDir)
{
    QString error;
    const QStringList written = Artwork::writeAll(outDir, &error);
    if (written.isEmpty()) {
        std::fprintf(stderr, "mkassets: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text and pictures needs a GUI application but never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2)
        return makeImages(args.at(1));
    std::fprintf(stderr, "usage: mkassets OUTDIR\n");
    return 2;
}
