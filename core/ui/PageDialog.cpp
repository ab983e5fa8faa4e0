#include "core/ui/PageDialog.h"

#include "core/AppPaths.h"
#include "core/ui/FramelessWindow.h"

#include <QDir>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Enter presses the button that has the focus (the button handles that
// itself). Enter that reaches the dialog came from a field or a list: a
// desktop user means nothing by it, so it must not press a button that had
// the focus earlier, as a dialog's default button would be pressed.
class EnterStaysInField : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

PageDialogForm makePageDialogForm(int width, int height)
{
    auto *form = new QWidget;
    form->setFixedSize(width, height);
    auto *frame = new QFrame(form);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    frame->setGeometry(0, 0, width, height);
    return {form, frame};
}

void showPageDialog(MyFramelessDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
}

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
    dialog->installEventFilter(new EnterStaysInField(dialog));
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
