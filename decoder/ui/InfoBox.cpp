#include "decoder/ui/InfoBox.h"

#include <QMessageBox>

void showInfoBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
