#include "core/ui/PageDialog.h"

#include "core/AppPaths.h"
#include "core/ui/FramelessWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

void setUpPageDialog(MyFramelessDialog *dialog, QWidget *form, const QString &title)
{
    const QSize formSize = form->size();
    dialog->addContentWidget(form);
    dialog->setTitleText(title);
    // The title bar shows the picture cleaned the way every png is shown.
    dialog->setTitleIcon(programPath(QStringLiteral("/APP/Image/mainui_logo.png")));
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
    dialog->setFixedSize(formSize.width(), formSize.height() + kTitleBarHeight);
    QSize screen(1920, 1080);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->size().boundedTo(screen);
    dialog->move((screen.width() - dialog->width()) / 2, (screen.height() - dialog->height()) / 2);
}

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter)
{
    QDir().mkpath(folder);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter)
{
    QDir().mkpath(folder);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}
