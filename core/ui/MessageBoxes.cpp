#include "core/ui/MessageBoxes.h"

#include "core/AppPaths.h"
#include "core/ui/Pictures.h"
#include "core/Conversions.h"
#include "core/ui/FramelessWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Opens centred on the window it belongs to. A page's own position is
// relative to its parent, and a tab page's would put the box in a corner of
// the screen.
class OwnedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // gives the box its final size
        QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (!owner || !owner->isVisible())
            return;
        QRect box(QPoint(0, 0), size());
        box.moveCenter(owner->geometry().center());
        if (const QScreen *screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            box.moveLeft(qBound(area.left(), box.left(), qMax(area.left(), area.right() - box.width() + 1)));
            box.moveTop(qBound(area.top(), box.top(), qMax(area.top(), area.bottom() - box.height() + 1)));
        }
        move(box.topLeft());
    }
};

// Every box carries the program's name, as the main window shows it; before
// there is one, the title of the window the box belongs to.
QString boxTitle(QWidget *parent)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (qobject_cast<MyFramelessWindow *>(w) && !w->windowTitle().isEmpty())
            return w->windowTitle();
    }
    if (parent && !parent->window()->windowTitle().isEmpty())
        return parent->window()->windowTitle();
    return QStringLiteral(" ");
}

// Whether a box must stay on top to be seen: its window, or any other shown
// window of the program, stays on top (the scene polling and EDID dialogs,
// the debug console). A modal box underneath one of them could be neither
// seen nor clicked past.
bool underAWindowOnTop(QWidget *parent)
{
    if (parent && (parent->window()->windowFlags() & Qt::WindowStaysOnTopHint))
        return true;
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
        return w->isVisible() && !w->isMinimized() && (w->windowFlags() & Qt::WindowStaysOnTopHint);
    });
}

// Builds the box, runs it modally and reports whether the yes-role button was
// clicked. The box lives on the heap behind a guard: if the parent goes away
// while the box is open, the box goes with it and is not deleted twice.
bool runBox(const QString &text, QWidget *parent, bool withNo, DefaultAnswer preset = DefaultAnswer::Yes)
{
    QPointer<QMessageBox> box = new OwnedMessageBox(parent);
    box->setWindowTitle(boxTitle(parent));
    if (underAWindowOnTop(parent))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    const QPixmap picture = loadPicture(programPath(QStringLiteral("/APP/Image/MessageShow_pic.png")));
    if (!picture.isNull())
        box->setIconPixmap(picture);

    // The button texts are the program's own and do not follow the language.
    QPushButton *yes = box->addButton(withNo ? QStringLiteral("YES") : QStringLiteral("OK"),
                                      QMessageBox::YesRole);
    QPushButton *no = nullptr;
    if (withNo) {
        no = box->addButton(QStringLiteral("NO"), QMessageBox::NoRole);
        box->setEscapeButton(no);
        if (preset == DefaultAnswer::No)
            box->setDefaultButton(no);
    } else {
        box->setEscapeButton(yes);
    }

    box->exec();
    if (!box)
        return false;
    const bool yesClicked = box->clickedButton() == yes;
    delete box;
    return yesClicked;
}

} // namespace

void showMessage(const QString &text, QWidget *parent)
{
    runBox(text, parent, false);
}

bool askYesNo(const QString &text, QWidget *parent, DefaultAnswer preset)
{
    return runBox(text, parent, true, preset);
}
