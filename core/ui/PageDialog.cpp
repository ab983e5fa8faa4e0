#include "core/ui/PageDialog.h"

#include "core/AppPaths.h"
#include "core/ui/FramelessWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace {

// Enter that a field, a list or a button passes on to the dialog presses
// the push button that has the focus, as on any desktop, and nothing else.
class EnterPressesFocusedButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget())) {
            if (button->window() == parent() && button->isEnabled())
                button->click();
        }
        return true;
    }
};

} // namespace

QWidget *makePageDialogContent(int width, int height)
{
    auto *page = new QWidget;
    page->setFixedSize(width, height);
    auto *frame = new QFrame(page);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    frame->setGeometry(0, 0, width, height);
    return page;
}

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

    dialog.installEventFilter(new EnterPressesFocusedButton(&dialog));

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

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter)
{
    QDir().mkpath(folder);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString filterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter)
{
    QDir().mkpath(folder);
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets the filter's, before the dialog
    // asks whether to replace an existing file of that name: a file saved
    // as "out1" would never show in the open dialogs, which filter on it.
    dialog.setDefaultSuffix(filterSuffix(filter));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}
