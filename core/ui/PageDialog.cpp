#include "core/ui/PageDialog.h"

#include "core/AppPaths.h"
#include "core/ui/FramelessWindow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

void settlePageDialog(MyFramelessDialog &dialog, QWidget *content, const QString &title)
{
    const QSize contentSize = content->size();
    dialog.addContentWidget(content);
    dialog.setTitleText(title);
    // The title bar shows the picture cleaned the way every png is shown.
    dialog.setTitleIcon(programPath(QStringLiteral("/APP/Image/mainui_logo.png")));

    // A dialog makes its first push button the default one, which would let
    // Enter in any field press the title bar's close button.
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
        if (button->objectName() == QLatin1String("TitleBarClose"))
            button->setFocusPolicy(Qt::NoFocus);
    }

    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
    dialog.setFixedSize(contentSize.width(), contentSize.height() + kTitleBarHeight);
    QSize screen(1920, 1080);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->size().boundedTo(screen);
    dialog.move((screen.width() - dialog.width()) / 2, (screen.height() - dialog.height()) / 2);
}

void openPageDialog(MyFramelessDialog &dialog)
{
    dialog.setAttribute(Qt::WA_DeleteOnClose);
    dialog.setModal(false);
    dialog.show();
}
