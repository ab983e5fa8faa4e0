/*
 * Opens one empty main window and runs the Qt event loop.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    // Qt requires this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral(" Matrix Console"));
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
