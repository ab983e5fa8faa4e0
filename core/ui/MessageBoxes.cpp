#include "core/ui/MessageBoxes.h"

#include "core/AppPaths.h"
#include "core/ui/Pictures.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Builds the box, runs it modally and reports whether the yes-role button was
// clicked. The box lives on the heap behind a guard: if the parent goes away
// while the box is open, the box goes with it and is not deleted twice.
bool runBox(const QString &text, QWidget *parent, bool withNo)
{
    QPointer<QMessageBox> box = new QMessageBox(parent);
    if (parent)
        box->move(parent->pos());
    box->setWindowTitle(QStringLiteral(" "));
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

bool askYesNo(const QString &text, QWidget *parent)
{
    return runBox(text, parent, true);
}
