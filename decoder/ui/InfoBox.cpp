#include "decoder/ui/InfoBox.h"

#include "core/UiTexts.h"

#include <QMessageBox>
#include <QPushButton>

void showInfoBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool askInfoYesNo(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("YES"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("NO"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QString uploadFailureText(const QString &failed, const QString &ip, bool unconfirmed)
{
    return (unconfirmed ? M_Tip_UploadUnconfirmed : failed) + QStringLiteral(": ") + ip;
}
