/*
 * Hosts the banner editor as the dialog's whole content and hands the target box and language
 * changes on to it.
 */
#include "decoder/ui/WallTableLogoDlg.h"

#include "core/UiTexts.h"
#include "decoder/ui/WallTableLogoWidget.h"

#include <QVBoxLayout>

WallTableLogoDlg::WallTableLogoDlg(const QString &dbPath, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WallTableLogoDlg"));
    setWindowTitle(QStringLiteral("条幅设置"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    widget_ = new WallTableLogoWidget(dbPath, this);
    widget_->setObjectName(QStringLiteral("widget"));
    layout->addWidget(widget_);
}

void WallTableLogoDlg::setDialogTarget(int number, int targetValue, const QString &ip)
{
    widget_->setLabelTarget(number, targetValue, ip);
    // The dialog's own window frame closes it, and nothing here listens to the editor's
    // signalExit, so the editor's close button is hidden.
    widget_->setCloseButtonHidden(true);
}

void WallTableLogoDlg::applyLanguageTexts()
{
    widget_->applyLanguageTexts();
    setWindowTitle(Ui_T_Win);
}
